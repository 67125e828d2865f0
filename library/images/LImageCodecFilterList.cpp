/*
 * Builds the entries of a file panel's type list from the codecs that a vetoer enables. The
 * shorter Init makes one item per codec, with its patterns from GetEnabledExtensions, and sorts
 * them by text. The longer Init runs it first, puts an item for all images in front when loading,
 * and then flattens the list into one string of zero-terminated pairs.
 */
#include "library/images/LImageCodecFilterList.h"

#include <cstring>
#include <new>

template <>
int LListArrayComparePtr<LImageCodecFilterItem*, LImageCodecFilterItem>(LImageCodecFilterItem* const& a,
                                                                        LImageCodecFilterItem* const& b)
{
    // For equal texts the result is -1 whichever comes first, so the order of the arguments
    // decides.
    return std::strcmp(a->text.GetString(), b->text.GetString()) <= 0 ? -1 : 1;
}

bool LImageCodecFilterList::GetEnabledExtensions(LStringLongTemplate<char>& out, LImageCodec codec,
                                                 LImageIOType type, const LImageCodecVetoer& vetoer)
{
    out.Empty();
    // An id outside the table acts as a wildcard here, not as an error.
    const bool all = !codec.IsValid();
    if (!all && !vetoer.IsEnabled(codec, type))
        return false;
    for (int row = 0; row < LImageCodec::GetExtensionCount(); ++row) {
        LImageCodecID rowCodec = kLImageCodecNone;
        const char* extension = LImageCodec::GetExtension(row, &rowCodec);
        if (!all && rowCodec != codec.id)
            continue;
        // Matters for the wildcard, where each row's codec has to be asked about; a single codec
        // has already passed above.
        if (!vetoer.IsEnabled(LImageCodec(rowCodec), type))
            continue;
        // The separator goes before each pattern but the first, so JPEG gives
        // "*.jpg;*.jpeg;*.jpe;*.jfif". An enabled codec without extensions leaves out empty and
        // still returns true.
        if (!out.IsEmpty())
            out.Append(';');
        out.Append('*');
        out.Append(extension);
    }
    return true;
}

bool LImageCodecFilterList::Init(LImageIOType type, const LImageCodecVetoer& vetoer)
{
    m_list.Clear();
    if (type != kLImageIOLoad && type != kLImageIOSave)
        return false;
    for (LImageCodecID id = 0; id <= kLImageCodecLast; ++id) {
        const LImageCodec codec(id);
        if (!vetoer.IsEnabled(codec, type))
            continue;
        LImageCodecFilterItem* item = new (std::nothrow) LImageCodecFilterItem;
        if (!item)
            return false;
        item->codec = id;
        if (!GetEnabledExtensions(item->extensions, codec, type, vetoer)) {
            // The item is not in the list yet, so it has to be freed here.
            delete item;
            return false;
        }
        // The patterns are part of the sort key, which puts "Portable Anymap (*.pbm)" before
        // "Portable Anymap (*.pgm)".
        item->text = codec.GetDescription();
        item->text.Append(" (");
        item->text.Append(item->extensions);
        item->text.Append(')');
        m_list.AddHead(item);
    }
    if (m_list.IsEmpty())
        return false;
    m_list.Sort();
    return true;
}

bool LImageCodecFilterList::Init(LStringLongTemplate<char>& filter, LImageIOType type,
                                 const LImageCodecVetoer& vetoer)
{
    filter.Empty();
    if (!Init(type, vetoer))
        return false;
    if (type == kLImageIOLoad) {
        LImageCodecFilterItem* all = new (std::nothrow) LImageCodecFilterItem;
        if (!all)
            return false;
        all->text = "All images";
        GetEnabledExtensions(all->extensions, LImageCodec(), type, vetoer);
        // Added after the sort, so it stays in front whatever its text.
        m_list.AddHead(all);
    }
    for (LImageCodecFilterItem* item = m_list.GetHead(); item; item = item->next) {
        // An item without patterns would put two zeros side by side and leave its label without a
        // partner.
        if (item->text.IsEmpty() || item->extensions.IsEmpty())
            continue;
        filter.Append(item->text);
        // The zeros are part of the text, so the filter must be read by its length; strlen would
        // stop after the first label.
        filter.Append('\0');
        filter.Append(item->extensions);
        filter.Append('\0');
    }
    return true;
}
