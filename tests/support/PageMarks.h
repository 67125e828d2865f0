#pragma once

// What a whole scene draws, glyph by glyph: the note-mark and tremolo node
// tests find their marks among everything on the page.

#include <string>
#include <vector>

#include "app/layout/MVPathManager.h"
#include "app/model/MVNote.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/PathDump.h"
#include "tests/support/RecordingPainter.h"

namespace mvtest {

inline const LBoundingBox2T<float> kEverywhere{-1e9f, -1e9f, 1e9f, 1e9f};

inline const MVPathManager::Path& Glyph(const char* file)
{
    return MVPathManager::GetInstance().GetPath(MVPathManager::FindGlyph(file));
}

inline MVSceneNode* NoteNode(const MVBaseNote* note, const MVSceneNode* root)
{
    const MVNodeLink::Item* item = note->links[MVBaseNote::kOwnLink].Find(root);
    return item ? item->GetNode() : nullptr;
}

// The primitives drawn for the whole page whose record starts with prefix.
inline std::vector<testsupport::RecordingPainter::Mark> DrawnPage(MVRootSceneNode& root, const std::string& prefix)
{
    testsupport::RecordingPainter painter;
    root.UpdateHierarchyBounds();
    root.Draw(painter, LMatrix<float>(), kEverywhere);
    return painter.MarksWith(prefix);
}

// The fills of one glyph when the whole page is drawn.
inline std::vector<testsupport::RecordingPainter::Mark> FillsOf(MVRootSceneNode& root, const LGraphicsPath& glyph)
{
    return DrawnPage(root, "FillPath #000000ff " + testsupport::DumpPath(glyph));
}

} // namespace mvtest
