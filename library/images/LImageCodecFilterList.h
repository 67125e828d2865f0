#pragma once

// The file-type filters of the open and save panels, built from the codec
// and extension tables and a vetoer's choice of codecs.

#include "library/core/LList.h"
#include "library/core/LString.h"
#include "library/images/LImageCodec.h"

struct LImageCodecFilterItem {
    LImageCodecFilterItem* next = nullptr;
    // -1 for the "All images" item.
    LImageCodecID codec = kLImageCodecNone;
    // "Portable Network Graphics (*.png)"
    LStringLongTemplate<char> text;
    // "*.jpg;*.jpeg"
    LStringLongTemplate<char> extensions;
};

// By text, byte-wise; never equal, so that the first of two equal texts
// stays first.
template <>
int LListArrayComparePtr<LImageCodecFilterItem*, LImageCodecFilterItem>(LImageCodecFilterItem* const& a,
                                                                        LImageCodecFilterItem* const& b);

class LImageCodecFilterList {
public:
    // The patterns of one codec, or of every enabled codec when the id is
    // outside the table, in extension-table order; false when the vetoer
    // refuses the codec asked for.
    static bool GetEnabledExtensions(LStringLongTemplate<char>& out, LImageCodec codec, LImageIOType type,
                                     const LImageCodecVetoer& vetoer);

    // One item per enabled codec, sorted by text; false for a type other
    // than load or save, or when no codec is enabled.
    bool Init(LImageIOType type, const LImageCodecVetoer& vetoer);
    // Also renders the panel filter: label, zero, patterns, zero for every
    // item with patterns, an "All images" item first when loading.
    bool Init(LStringLongTemplate<char>& filter, LImageIOType type, const LImageCodecVetoer& vetoer);

    void Clear() { m_list.Clear(); }
    LImageCodecFilterItem* GetHead() const { return m_list.GetHead(); }

private:
    LList<LImageCodecFilterItem> m_list;
};
