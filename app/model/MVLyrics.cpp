/*
 * Keeps the lyrics that hang on main notes: finding them by verse or height, attaching and
 * detaching them, and changing their place, text, font and colour. A lyric names its note in
 * binding.note and also sits in that note's lyrics list; the attach calls read the note from the
 * binding, so the binding has to be filled in first. Score-level changes mark the lyric's scene
 * links or set bLayoutDirty, so the next layout picks them up. Fonts and colours resolve in
 * layers: the lyric's own overrides, then the verse's setting, then the score's default.
 */
#include <cmath>
#include <cstring>

#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/model/MVSystem.h"

namespace {

bool MVLyricsSameFont(const LFontAttributes& a, const LFontAttributes& b)
{
    // The tolerance is absolute, so it only absorbs noise on small values: around 10, neighbouring
    // floats lie about 9.5e-7 apart and the test amounts to equality. A NaN size never compares as
    // the same.
    return std::strcmp(a.szFamily, b.szFamily) == 0 && std::fabs(a.size - b.size) <= 1.19e-7f &&
           a.sizeUnit == b.sizeUnit && std::fabs(a.secondFactor - b.secondFactor) <= 1.19e-7f &&
           a.style == b.style;
}

bool MVLyricsSameColor(const LGuiColor& a, const LGuiColor& b)
{
    // Red, green and blue alone decide.
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Tells a real verse font from the filler entries SetLyricFont adds, which have an empty family
// and size 0.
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

// Unlinks the lyric from the note's list; prev is the lyric before it.
bool MVLyricsUnlink(MVNote& note, MVLyric* lyric, MVLyric*& prev)
{
    // prev ends up null both when the lyric was first and when it was not found; the return value
    // tells the two apart.
    prev = nullptr;
    if (!lyric)
        return false;
    for (MVLyric* l = note.lyrics.GetHead(); l; prev = l, l = l->next) {
        if (l != lyric)
            continue;
        if (prev) {
            prev->next = l->next;
        } else {
            // The head has no predecessor to relink, so the list itself has to take it out.
            LListIterator<MVLyric> it(l);
            note.lyrics.Detach(it);
        }
        // A detached lyric must not keep pointing into its old list, as it may be attached again
        // elsewhere.
        lyric->next = nullptr;
        return true;
    }
    prev = nullptr;
    return false;
}

// Where a verse walk starts: the lyric's note, or the first note of its
// stave and voice in the score; null when the note has no voice, cell or
// stave.
MVNote* MVLyricsVerseWalkStart(MVScore& score, MVLyric* lyric, bool fromStaveStart)
{
    MVNote* note = MVLyricsNote(lyric);
    MVVoice* voice = note ? note->voice : nullptr;
    MVCell* cell = voice ? voice->cell : nullptr;
    if (!cell || !cell->stave)
        return nullptr;
    if (!fromStaveStart)
        return note;
    return MVFindFirstNote(score, 0, cell->stave->index, voice->index);
}

// Calls visit for every lyric of the verse on the walk's notes, in list
// order note by note.
template <class Visit>
void MVLyricsVerseWalk(MVScore& score, MVNote* start, unsigned char verse, Visit visit)
{
    if (!start)
        return;
    for (MVScoreNoteVoiceIterator it(*start, &score); it.IsValid(); it.Next()) {
        MVLyric* l = it.Get()->lyrics.GetHead();
        while (l) {
            // Read before the visit, because visit may unlink the lyric and thereby clear its next
            // pointer.
            MVLyric* next = l->next;
            if (l->verse == verse)
                visit(*it.Get(), *l);
            l = next;
        }
    }
}

} // namespace

// The font starts without a family and no field of it counts until its override bit is set; until
// then MVGetLyricFont takes the verse's font.
MVLyric::MVLyric() : font("", 1.0f, 0, 0, 1.0f) {}

MVLyric::~MVLyric()
{
    // The lyric owns its segment links; deleting each one also takes its nodes out of their
    // scenes.
    for (MVNodeLink* l : segmentLinks)
        delete l;
    segmentLinks.SetCount(0);
    link.Clear();
}

// A lyric bound to a note follows that note's position; binding.x counts only without one.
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
    // The cast to const selects the const overload of GetCell.
    return static_cast<const MVBaseNote*>(binding.note)->GetCell();
}

// Marks the lyric's own nodes and those of its segments, and flags the segments as changed. It
// leaves bLayoutDirty alone, which is why the score's setters set that themselves.
void MVLyric::Dirty()
{
    link.Dirty();
    for (MVNodeLink* l : segmentLinks)
        if (l)
            l->Dirty();
    bSegmentsChanged = true;
}

// Returns the lyric of the verse whose y is nearest, above or below, or null when the note has
// none of that verse. On a tie the earlier one in the list wins.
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
        // Close enough to count as a hit, so later lyrics are not compared.
        if (d < 0.0001f)
            break;
    }
    return best;
}

MVLyric* MVNote::SearchLyric(float y) const
{
    MVLyric* best = nullptr;
    float bestDistance = 0;
    for (MVLyric* l = lyrics.GetHead(); l; l = l->next) {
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

MVLyric* MVNote::SearchLyricVerse(unsigned char verse)
{
    for (MVLyric* l = lyrics.GetHead(); l; l = l->next)
        if (l->verse == verse)
            return l;
    return nullptr;
}

const MVLyric* MVNote::SearchLyricVerse(unsigned char verse) const
{
    for (const MVLyric* l = lyrics.GetHead(); l; l = l->next)
        if (l->verse == verse)
            return l;
    return nullptr;
}

bool MVNote::HasLyric(unsigned char verse) const
{
    return SearchLyricVerse(verse) != nullptr;
}

// Picks the verse for a lyric about to be placed at height y, from the nearest neighbours above
// (smaller y) and below. Between verses 1 and 4 it gives 2, the lower number plus one; between 1
// and 2 there is no free number, so the nearer one's verse is taken, the one below on a tie. With
// only verse 2 above it gives 3, with only verse 3 below it gives 2, and without neighbours 1.
unsigned char MVNote::CalculateLyricVerse(float y) const
{
    // above: the nearest lyric over y; below: the nearest at or under it.
    const MVLyric* above = nullptr;
    const MVLyric* below = nullptr;
    float aboveDistance = 0;
    float belowDistance = 0;
    for (const MVLyric* l = lyrics.GetHead(); l; l = l->next) {
        // Verses above 5 have no font or colour of their own and do not take part.
        if (l->verse > 5)
            continue;
        const float d = l->binding.y - y;
        if (d < 0) {
            if (!above || -d < aboveDistance) {
                above = l;
                aboveDistance = -d;
            }
        } else if (d >= 0) {
            if (!below || d < belowDistance) {
                below = l;
                belowDistance = d;
            }
        }
    }
    if (above && below) {
        if (above->verse == below->verse)
            return above->verse;
        const int gap = above->verse > below->verse ? above->verse - below->verse : below->verse - above->verse;
        if (gap == 1)
            return aboveDistance < belowDistance ? above->verse : below->verse;
        return static_cast<unsigned char>((above->verse < below->verse ? above->verse : below->verse) + 1);
    }
    // Counting on from 5 would leave the range, so it wraps to 1.
    if (above)
        return above->verse == 5 ? 1 : static_cast<unsigned char>(above->verse + 1);
    // Verse 0 has no predecessor in an unsigned char; 1 is returned instead of wrapping to 255.
    if (below)
        return below->verse == 0 ? 1 : static_cast<unsigned char>(below->verse - 1);
    return 1;
}

// Only unlinks: lyricCount, the scene nodes and the layout flag stay as they are, whereas
// DetachLyric handles them too. The lyric is not deleted.
MVLyric* MVNote::RemoveLyric(MVLyric* lyric)
{
    MVLyric* prev = nullptr;
    MVLyricsUnlink(*this, lyric, prev);
    return prev;
}

MVLyric* MVGetPreviousLyric(const MVNote& note, unsigned char verse)
{
    MVScoreNoteVoiceConstIterator it(note, nullptr);
    // Steps back before the first look, so lyrics on the note itself are never returned.
    for (it.Prev(); it.IsValid(); it.Prev())
        for (MVLyric* l = it.Get()->lyrics.GetHead(); l; l = l->next)
            if (l->verse == verse)
                return l;
    return nullptr;
}

MVLyric* MVScore::CreateLyric(unsigned char verse)
{
    MVLyric* lyric = new MVLyric;
    lyric->verse = verse;
    return lyric;
}

// Puts the lyric behind after, or at the end of the list when after is null. A lyric not bound to
// a main note is ignored and not counted.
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
    IncreaseBarBodyWidthToFit(*lyric);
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

// Returns the lyric that stood before it, which AttachLyric accepts as after to restore the old
// place. Null for a lyric that was first, whose way back is AttachLyricAtFirst. The lyric itself
// is not deleted.
MVLyric* MVScore::DetachLyric(MVLyric* lyric)
{
    MVNote* note = MVLyricsNote(lyric);
    if (!note)
        return nullptr;
    // The nodes leave the scene and the segment links go with them: a
    // lyric held detached (for undo) keeps no entry in any scene.
    lyric->DetachFromScene();
    bLayoutDirty = true;
    // Lines from earlier syllables may now run on past the note: its bar
    // tells the layout where to look.
    if (note->voice)
        note->voice->MarkChanged();
    MVLyric* prev = nullptr;
    // Counted down only if the lyric really was in the list, and never below zero.
    if (MVLyricsUnlink(*note, lyric, prev) && lyricCount > 0)
        --lyricCount;
    return prev;
}

// Takes out every lyric of the verse from the start note onwards and lists them in walk order.
// They are not deleted; out is then the record of them, and whatever it held before is dropped.
void MVScore::DetachLyricVerse(MVLyric* lyric, LVector<MVLyric*>& out, bool fromStaveStart)
{
    out.SetCount(0);
    MVNote* start = MVLyricsVerseWalkStart(*this, lyric, fromStaveStart);
    if (!start)
        return;
    const unsigned char verse = lyric->verse;
    MVLyricsVerseWalk(*this, start, verse, [this, &out](MVNote& note, MVLyric& l) {
        // A lyric that cannot be recorded stays where it is: the caller
        // could not give it back.
        if (!out.Add(&l))
            return;
        l.DetachFromScene();
        MVLyric* prev = nullptr;
        if (MVLyricsUnlink(note, &l, prev) && lyricCount > 0)
            --lyricCount;
    });
    if (!out.IsEmpty())
        bLayoutDirty = true;
}

// Sets all lyrics of the verse on the walk to height y and records each shift as new minus old: a
// lyric at 10 moved to 12 yields 2. Adding the deltas repeats the move; taking it back needs them
// negated.
void MVScore::MoveLyricVerseVertically(MVLyric* lyric, float y, LVector<float>& deltas, bool fromStaveStart)
{
    deltas.SetCount(0);
    MVNote* start = MVLyricsVerseWalkStart(*this, lyric, fromStaveStart);
    if (!start || !std::isfinite(y))
        return;
    MVLyricsVerseWalk(*this, start, lyric->verse, [this, y, &deltas](MVNote&, MVLyric& l) {
        // Without its delta a lyric could not be moved back.
        if (!deltas.Add(y - l.binding.y))
            return;
        MVCellBinding b = l.binding;
        b.y = y;
        SetLyricBinding(l, b);
    });
}

// Pairs deltas with lyrics purely by walk order, so the start and the verse's lyrics must be the
// same as when the deltas were recorded.
void MVScore::MoveLyricVerseVertically(MVLyric* lyric, const LVector<float>& deltas, bool fromStaveStart)
{
    if (deltas.IsEmpty())
        return;
    MVNote* start = MVLyricsVerseWalkStart(*this, lyric, fromStaveStart);
    if (!start)
        return;
    uint64_t i = 0;
    MVLyricsVerseWalk(*this, start, lyric->verse, [this, &deltas, &i](MVNote&, MVLyric& l) {
        if (i >= deltas.GetCount())
            return;
        // The index advances even for a delta that is skipped as not finite, so the following ones
        // still meet their own lyrics.
        const float d = deltas[i++];
        if (!std::isfinite(d))
            return;
        MVCellBinding b = l.binding;
        b.y += d;
        SetLyricBinding(l, b);
    });
}

// Changes the binding only; a different b.note does not move the lyric into that note's list.
// Shifts under 0.0001 are dropped, and the old binding stays.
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
    // An empty text may have no buffer, and strcmp must not get a null pointer.
    const char* current = lyric.text.GetBuffer() ? lyric.text.GetBuffer() : "";
    if (std::strcmp(current, s ? s : "") == 0)
        return;
    lyric.text = LStringLongTemplate<char>(s ? s : "");
    lyric.Dirty();
    bLayoutDirty = true;
}

void MVScore::AssignLyricString(MVLyric& lyric, LStringLongTemplate<char>& text)
{
    const char* current = lyric.text.GetBuffer() ? lyric.text.GetBuffer() : "";
    const char* given = text.GetBuffer() ? text.GetBuffer() : "";
    const uint64_t length = std::strlen(current);
    if (length == std::strlen(given) && std::memcmp(current, given, length) == 0)
        return;
    // Assigned as an rvalue so that a long text need not be copied; the caller should not count on
    // the content of text afterwards.
    lyric.text = static_cast<LStringLongTemplate<char>&&>(text);
    lyric.Dirty();
    bLayoutDirty = true;
}

// Leaves the override bits alone, so MVGetLyricFont shows only those fields whose bit is already
// set.
void MVScore::SetLyricFont(MVLyric& lyric, const LFontAttributes& font)
{
    if (MVLyricsSameFont(font, lyric.font))
        return;
    lyric.font = font;
    lyric.Dirty();
    bLayoutDirty = true;
}

// Overrides single fields; a null or empty family, a size of 0 or less and a negative style each
// mean that the field stays as it is.
void MVScore::SetLyricFont(MVLyric& lyric, const char* family, float size, int style)
{
    bool given = false;
    if (family && family[0]) {
        lyric.font.SetFamily(family);
        lyric.overrides |= MVLyric::kOverrideFamily;
        given = true;
    }
    // A size that is no number would leave the text without a height.
    if (size > 0 && std::isfinite(size)) {
        lyric.font.size = size;
        lyric.font.sizeUnit = LFontAttributes::kUnitContext;
        lyric.overrides |= MVLyric::kOverrideSize;
        given = true;
    }
    if (style >= 0) {
        lyric.font.style = style;
        lyric.overrides |= MVLyric::kOverrideStyle;
        given = true;
    }
    if (!given)
        return;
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
        // Verses 1 to 5 sit at index verse - 1. The list can be shorter than five or hold fillers,
        // and both lead to the default font.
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
    // Compared with the font in effect so far, hence before the new one is stored.
    if (!MVLyricsSameFont(font, GetLyricFont(verse)))
        bLayoutDirty = true;
    if (verse == 0) {
        verse0LyricFont = font;
        return;
    }
    // Setting verse 3 on an empty list adds three fillers and then overwrites index 2; verses 1
    // and 2 keep showing the default font.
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
        // A colour has no unused value as a font has, so a parallel list of flags tells which
        // entries were set.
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
    // The two lists grow separately and either may run out of memory, so readers check both
    // counts.
    while (verseLyricColorSet.GetCount() < verse)
        if (!verseLyricColorSet.Add(false))
            return;
    if (!MVLyricsSameColor(verseLyricColors[i], colour))
        bLayoutDirty = true;
    verseLyricColors[i] = colour;
    verseLyricColorSet[i] = true;
}

void MVScore::ResetLyricColor(unsigned char verse)
{
    if (verse > 5)
        return;
    if (verse == 0) {
        if (MVLyricsSameColor(verse0LyricColor, defaultLyricColor))
            return;
        verse0LyricColor = defaultLyricColor;
        bLayoutDirty = true;
        return;
    }
    const uint64_t i = verse - 1u;
    if (i >= verseLyricColorSet.GetCount() || !verseLyricColorSet[i])
        return;
    // From here GetLyricColor falls back to the default; what follows only decides whether the
    // layout has to run again.
    verseLyricColorSet[i] = false;
    if (i >= verseLyricColors.GetCount()) {
        bLayoutDirty = true;
        return;
    }
    if (MVLyricsSameColor(verseLyricColors[i], defaultLyricColor))
        return;
    verseLyricColors[i] = defaultLyricColor;
    bLayoutDirty = true;
}

// Starts from a copy of the verse's font and replaces just the overridden fields, so a lyric with
// only its size overridden still follows later changes of the verse's family and style.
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
