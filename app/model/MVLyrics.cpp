#include <cmath>
#include <cstring>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"

namespace {

bool MVLyricsSameFont(const LFontAttributes& a, const LFontAttributes& b)
{
    return std::strcmp(a.szFamily, b.szFamily) == 0 && std::fabs(a.size - b.size) <= 1.19e-7f &&
           a.sizeUnit == b.sizeUnit && std::fabs(a.secondFactor - b.secondFactor) <= 1.19e-7f &&
           a.style == b.style;
}

bool MVLyricsSameColor(const LGuiColor& a, const LGuiColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool MVLyricsFontInUse(const LFontAttributes& font)
{
    return font.szFamily[0] != '\0' && font.size > 0;
}

// Lyrics hang only on main notes.
MVNote* MVLyricsNote(MVLyric* lyric)
{
    if (!lyric || !lyric->binding.note || lyric->binding.note->GetNoteClassType() != MVNoteClassNote)
        return nullptr;
    return static_cast<MVNote*>(lyric->binding.note);
}

} // namespace

MVLyric::MVLyric() : font("", 1.0f, 0, 0, 1.0f) {}

MVLyric::~MVLyric()
{
    for (MVNodeLink* l : segmentLinks)
        delete l;
    segmentLinks.SetCount(0);
    link.Clear();
}

float MVLyric::GetBarPosition() const
{
    return binding.note ? binding.note->GetBarPosition() : binding.x;
}

MVCell* MVLyric::GetCell()
{
    if (!binding.note || binding.note->GetNoteClassType() != MVNoteClassNote)
        return nullptr;
    return binding.note->GetCell();
}

const MVCell* MVLyric::GetCell() const
{
    if (!binding.note || binding.note->GetNoteClassType() != MVNoteClassNote)
        return nullptr;
    return static_cast<const MVBaseNote*>(binding.note)->GetCell();
}

void MVLyric::Dirty()
{
    link.Dirty();
    for (MVNodeLink* l : segmentLinks)
        if (l)
            l->Dirty();
    bSegmentsChanged = true;
}

MVLyric* MVNote::SearchLyric(unsigned char verse, float y)
{
    MVLyric* best = nullptr;
    float bestDistance = 0;
    for (MVLyric* l = lyrics.GetHead(); l; l = l->next) {
        if (l->verse != verse)
            continue;
        const float d = std::fabs(l->binding.y - y);
        if (!best || d < bestDistance) {
            best = l;
            bestDistance = d;
        }
        if (d < 0.0001f)
            break;
    }
    return best;
}

MVLyric* MVScore::CreateLyric(unsigned char verse)
{
    MVLyric* lyric = new MVLyric;
    lyric->verse = verse;
    return lyric;
}

void MVScore::AttachLyric(MVLyric* lyric, MVLyric* after)
{
    MVNote* note = MVLyricsNote(lyric);
    if (!note)
        return;
    if (after)
        note->InsertAfter(lyric, after);
    else
        note->lyrics.AddTail(lyric);
    ++lyricCount;
    lyric->Dirty();
    bLayoutDirty = true;
}

void MVScore::AttachLyricAtFirst(MVLyric* lyric)
{
    MVNote* note = MVLyricsNote(lyric);
    if (!note)
        return;
    note->lyrics.AddHead(lyric);
    ++lyricCount;
    lyric->Dirty();
    bLayoutDirty = true;
}

MVLyric* MVScore::DetachLyric(MVLyric* lyric)
{
    MVNote* note = MVLyricsNote(lyric);
    if (!note)
        return nullptr;
    lyric->link.Clear();
    for (MVNodeLink* l : lyric->segmentLinks)
        if (l)
            l->Clear();
    bLayoutDirty = true;
    MVLyric* prev = nullptr;
    for (MVLyric* l = note->lyrics.GetHead(); l; prev = l, l = l->next) {
        if (l != lyric)
            continue;
        if (prev)
            prev->next = l->next;
        else {
            LListIterator<MVLyric> it(l);
            note->lyrics.Detach(it);
        }
        lyric->next = nullptr;
        if (lyricCount > 0)
            --lyricCount;
        return prev;
    }
    return nullptr;
}

void MVScore::SetLyricBinding(MVLyric& lyric, const MVCellBinding& b)
{
    if (b.note == lyric.binding.note && std::fabs(b.xOffset - lyric.binding.xOffset) < 0.0001f &&
        std::fabs(b.x - lyric.binding.x) < 0.0001f && std::fabs(b.y - lyric.binding.y) < 0.0001f)
        return;
    lyric.binding = b;
    lyric.Dirty();
    bLayoutDirty = true;
}

void MVScore::SetLyricString(MVLyric& lyric, const char* s)
{
    const char* current = lyric.text.GetBuffer() ? lyric.text.GetBuffer() : "";
    if (std::strcmp(current, s ? s : "") == 0)
        return;
    lyric.text = LStringLongTemplate<char>(s ? s : "");
    lyric.Dirty();
    bLayoutDirty = true;
}

void MVScore::SetDefaultLyricFont(const LFontAttributes& font)
{
    if (MVLyricsSameFont(font, defaultLyricFont))
        return;
    defaultLyricFont = font;
    bLayoutDirty = true;
}

const LFontAttributes& MVScore::GetLyricFont(unsigned char verse) const
{
    if (verse >= 1 && verse <= 5) {
        if (verse - 1u < verseLyricFonts.GetCount() && MVLyricsFontInUse(verseLyricFonts[verse - 1u]))
            return verseLyricFonts[verse - 1u];
    } else if (verse == 0 && MVLyricsFontInUse(verse0LyricFont)) {
        return verse0LyricFont;
    }
    return defaultLyricFont;
}

void MVScore::SetLyricFont(unsigned char verse, const LFontAttributes& font)
{
    if (verse > 5)
        return;
    if (!MVLyricsSameFont(font, GetLyricFont(verse)))
        bLayoutDirty = true;
    if (verse == 0) {
        verse0LyricFont = font;
        return;
    }
    while (verseLyricFonts.GetCount() < verse)
        if (!verseLyricFonts.Add(LFontAttributes("", 0.0f, 0, 0, 1.0f)))
            return;
    verseLyricFonts[verse - 1u] = font;
}

void MVScore::SetDefaultLyricColor(const LGuiColor& colour)
{
    if (MVLyricsSameColor(colour, defaultLyricColor))
        return;
    defaultLyricColor = colour;
    bLayoutDirty = true;
}

LGuiColor MVScore::GetLyricColor(unsigned char verse) const
{
    if (verse >= 1 && verse <= 5) {
        const uint64_t i = verse - 1u;
        if (i < verseLyricColors.GetCount() && i < verseLyricColorSet.GetCount() && verseLyricColorSet[i])
            return verseLyricColors[i];
    } else if (verse == 0 && bVerse0ColorSet) {
        return verse0LyricColor;
    }
    return defaultLyricColor;
}

void MVScore::SetLyricColor(unsigned char verse, const LGuiColor& colour)
{
    if (verse > 5)
        return;
    if (verse == 0) {
        if (!MVLyricsSameColor(verse0LyricColor, colour))
            bLayoutDirty = true;
        verse0LyricColor = colour;
        bVerse0ColorSet = true;
        return;
    }
    const uint64_t i = verse - 1u;
    while (verseLyricColors.GetCount() < verse)
        if (!verseLyricColors.Add(defaultLyricColor))
            return;
    while (verseLyricColorSet.GetCount() < verse)
        if (!verseLyricColorSet.Add(false))
            return;
    if (!MVLyricsSameColor(verseLyricColors[i], colour))
        bLayoutDirty = true;
    verseLyricColors[i] = colour;
    verseLyricColorSet[i] = true;
}

LFontAttributes MVGetLyricFont(const MVScore& score, const MVLyric* lyric)
{
    if (!lyric)
        return score.defaultLyricFont;
    LFontAttributes font = score.GetLyricFont(lyric->verse);
    if (lyric->overrides & MVLyric::kOverrideFamily)
        font.SetFamily(lyric->font.szFamily);
    if (lyric->overrides & MVLyric::kOverrideSize) {
        font.size = lyric->font.size;
        font.sizeUnit = LFontAttributes::kUnitContext; // the size is in millimetres
    }
    if (lyric->overrides & MVLyric::kOverrideStyle)
        font.style = lyric->font.style;
    return font;
}

LGuiColor MVGetLyricColor(const MVScore& score, const MVLyric* lyric)
{
    if (!lyric)
        return score.defaultLyricColor;
    if (lyric->overrides & MVLyric::kOverrideColor)
        return lyric->color;
    return score.GetLyricColor(lyric->verse);
}
