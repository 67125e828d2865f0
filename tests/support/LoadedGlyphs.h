#pragma once

// The layout and the scene read glyph widths from the process-wide glyph
// paths; a program loads them at start-up. Tests load them from the
// source tree once.

#include <string>

#include "app/layout/MVPathManager.h"

namespace mvtest {

inline std::string SourceGlyphFolder()
{
    std::string here(__FILE__);
    for (int i = 0; i < 3; ++i)
        here = here.substr(0, here.rfind('/')); // support, tests, the tree
    return here + "/data/paths";
}

// True when every glyph loaded.
inline bool LoadGlyphs()
{
    static const bool loaded = [] {
        LStringLongTemplate<char> report;
        return MVPathManager::GetInstance().LoadFromFolder(SourceGlyphFolder().c_str(), report);
    }();
    return loaded;
}

} // namespace mvtest
