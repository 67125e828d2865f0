/*
 * Builds a score with its default fonts and paper size, takes it apart in an order its elements
 * depend on, and collects edits so that a commit lays out at most once. Setters here store their
 * value, dirty the scene links they affect and, where geometry may change, set bLayoutDirty;
 * nothing is laid out until CommitChange reads the flags. The layout flag is either wide or
 * narrow, and a narrow one relies on layoutNarrowBars to name the bars to look at. Destroyed
 * pitches may be parked until EndDeferredDestruction, which the destructor also runs first.
 */
#include "app/model/MVScore.h"

#include <cmath>
#include <new>

namespace {

LFontAttributes MVScoreFont(float size, int32_t style)
{
    return LFontAttributes(MVGetDefaultFontName(), size, LFontAttributes::kUnitContext, style, 1.0f);
}

} // namespace

MVWatermarkOption::MVWatermarkOption() : font(MVScoreFont(10.0f, 0)) {}

MVScore::MVScore()
    : title(this),
      lyricistText(this, MVTextTypeLyricist, MVScoreFont(5.64f, 0), nullptr, LGuiColor{}),
      composerText(this, MVTextTypeComposer, MVScoreFont(5.64f, 0), nullptr, LGuiColor{}),
      copyrightText(this, MVTextTypeCopyright, MVScoreFont(4.23333f, 0), nullptr, LGuiColor{}),
      partLabelFont(MVScoreFont(0.5f, LFontAttributes::kItalic)),
      tupletNumberFont(MVScoreFont(0.5f, LFontAttributes::kBold | LFontAttributes::kItalic)),
      measureNumberFont(MVScoreFont(0.33f, LFontAttributes::kItalic)),
      guitarLineFont(MVScoreFont(0.5f, LFontAttributes::kItalic)),
      fretNumberFont(MVScoreFont(0.3f, 0)),
      defaultLyricFont(MVScoreFont(2.8224f, 0)),
      // Unused until set: verse 0 follows the default lyric font.
      verse0LyricFont("", 1.0f, 0, 0, 1.0f),
      numberedNotationFont(MVScoreFont(0.8f, LFontAttributes::kBold)),
      chordNameFont(MVScoreFont(0.3f, 0))
{
    // Default member initialisers have already run, so paperSize is 5 here, and the dimensions
    // looked up for it replace the 210 by 297 defaults.
    double width = 0;
    double height = 0;
    LPaperSizeGetPhysicalDimensionsMm(paperSize, width, height);
    pageWidth = static_cast<float>(width);
    pageHeight = static_cast<float>(height);
    // This is null when memory runs out, so code reading voiceColors must allow for that; delete[]
    // in the destructor accepts null.
    voiceColors = new (std::nothrow) LGuiColor[4]();
}

MVScore::~MVScore()
{
    // With deferral switched off, DestroyPitch deletes at once during the rest of the teardown
    // instead of queueing.
    EndDeferredDestruction();
    for (uint32_t i = 0; i < pageCount && i < pageCapacity; ++i)
        if (pages[i])
            pages[i]->link.Clear();
    // Every cell goes: no range mark needs to be looked for cell by cell.
    ReleaseRangeMarkCells();
    for (uint32_t i = 0; i < barCount; ++i) {
        // DestroyBar refuses an attached bar, so the index has to say detached first.
        bars[i]->index = kMVIndexNone;
        DestroyBar(bars[i]);
    }
    bars.Free();
    barCount = 0;
    barCapacity = 0;
    for (uint32_t i = 0; i < staveCount; ++i) {
        // Out of the array first: the stave's unlinking reads the others.
        MVStave* stave = staves[i];
        staves[i] = nullptr;
        stave->index = kMVIndexNone;
        stave->part = nullptr;
        DestroyStave(stave);
    }
    staves.Free();
    staveCount = 0;
    // The pool can hold systems beyond systemCount, so the walk covers the capacity; empty slots
    // are null, which delete accepts.
    for (uint32_t i = 0; i < systemCapacity; ++i)
        delete systems[i];
    systems.Free();
    for (uint32_t i = 0; i < pageCapacity; ++i)
        delete pages[i];
    pages.Free();
    for (MVSlur* mark : slurs)
        delete mark;
    for (MVHairpin* mark : hairpins)
        delete mark;
    for (MVOctaveMark* mark : octaveMarks)
        delete mark;
    for (MVPedalLine* mark : pedalLines)
        delete mark;
    for (MVDrumKitMap* map : drumKitMaps)
        delete map;
    for (MVGlissando* mark : glissandi)
        delete mark;
    for (MVShiftSlide* mark : shiftSlides)
        delete mark;
    for (MVStringArticulation* mark : stringArticulations)
        delete mark;
    for (MVGuitarLine* mark : guitarLines)
        delete mark;
    for (MVVibrato* mark : vibratos)
        delete mark;
    voltaBrackets.Clear();
    similes.Clear();
    delete[] voiceColors;
    voiceColors = nullptr;
    // The part objects still hold their stave arrays; the staves are gone.
    for (MVPart* part = parts.GetHead(); part; part = part->next)
        part->staveCount = 0;
    parts.Clear();
    // The four texts are members and go last, in reverse order.
}

void MVScore::CommitChange()
{
    // This comes before the layout check so that a change to the parts is laid out in the same
    // commit. Assigning true also drops a narrow mark.
    if (bPartsDirty) {
        bLayoutDirty = true;
        for (MVPart* part = parts.GetHead(); part; part = part->next)
            part->labelWidthChanged = true;
        bPartsDirty = false;
        // Labels, indents and stave settings reach every system and bar.
        sceneWholeStamp = MVNodeLink::Tick();
        bLayoutWhole = true;
    }
    if (bLayoutDirty) {
        ComputeLayout();
        // Cleared after the layout, so a mark set while ComputeLayout runs is dropped too.
        bLayoutDirty = false;
    }
    if (nPreviewDepth == 0)
        bUnmodified = false;
}

// Example: on a clean score, naming bar 7 empties the old list, makes the flag narrow and stores
// 7. If SetPageSize then sets the flag to true, a later call for bar 9 finds it wide, MarkNarrow
// cannot narrow it again, and 9 is not stored. A null bar dirties the layout without naming a bar.
void MVScore::MarkLayoutDirtyIn(const MVBar* bar)
{
    if (!bLayoutDirty)
        layoutNarrowBars.SetCount(0);
    bLayoutDirty.MarkNarrow();
    if (!bar || !bLayoutDirty.IsNarrow())
        return;
    // A bar the score does not hold where it says, or no room to name it:
    // the layout looks at every bar.
    if (bar->index >= barCount || bars[bar->index] != bar || !layoutNarrowBars.Add(bar->index))
        bLayoutDirty = true;
}

void MVScore::MarkVoiceLayoutDirty(MVVoice* voice)
{
    if (!voice)
        return;
    voice->MarkChanged();
    // Only a voice that reaches a bar through its cell can be narrowed to that bar; otherwise the
    // whole layout is dirtied.
    if (voice->cell && voice->cell->bar)
        MarkLayoutDirtyIn(voice->cell->bar);
    else
        bLayoutDirty = true;
}

void MVScore::DestroyPitch(MVPitch* pitch)
{
    if (!pitch || pitch->note)
        return;
    if (bDeferDestruction) {
        // The object stays allocated and merely carries this flag until EndDeferredDestruction
        // deletes it.
        pitch->bDestroyed = true;
        deferredPitches.Add(pitch);
        return;
    }
    delete pitch;
}

void MVScore::EndDeferredDestruction()
{
    if (!bDeferDestruction)
        return;
    // Reset before the deletes, so a DestroyPitch call made during them would not append to the
    // list being walked.
    bDeferDestruction = false;
    for (MVBaseNote* note : deferredNotes)
        delete note;
    for (MVPitch* pitch : deferredPitches)
        delete pitch;
    deferredNotes.SetCount(0);
    deferredPitches.SetCount(0);
}

void MVScore::SetPageSize(LPaperSizeID id, float width, float height)
{
    // The size is taken from the caller and not looked up from the id, so the two must be passed
    // in agreement.
    paperSize = id;
    pageWidth = width;
    pageHeight = height;
    for (uint32_t i = 0; i < pageCapacity; ++i)
        if (pages[i])
            pages[i]->link.Dirty();
    bLayoutDirty = true;
}

void MVScore::SetPageAlignment(MVPageAlignmentType alignment)
{
    pageAlignment = alignment;
    for (uint32_t i = 0; i < pageCapacity; ++i)
        if (pages[i])
            pages[i]->link.Dirty();
    bLayoutDirty = true;
}

// The pointer refers to a member of the score: it must not be deleted and is valid only as long as
// the score.
MVText* MVScore::GetScoreText(MVTextType type)
{
    switch (type) {
    case MVTextTypeTitle:
        return &title;
    case MVTextTypeComposer:
        return &composerText;
    case MVTextTypeLyricist:
        return &lyricistText;
    case MVTextTypeCopyright:
        return &copyrightText;
    }
    return nullptr;
}

void MVScore::SetScoreTextColor(MVTextType type, const LGuiColor& colour)
{
    MVText* text = GetScoreText(type);
    if (!text)
        return;
    text->color = colour;
    // A colour leaves the geometry alone, so only the text's scene link is dirtied, not the
    // layout.
    text->link.Dirty();
}

// Gaps and stave heights are summed in units of staveHeight and scaled to millimetres. With the
// default spacings and two staves of height 1, the first adds (3 + 1) * 8 = 32 and the second (2 +
// 1) * 8 = 24, giving 56. Staves of hidden parts count too.
float MVScore::ComputeDefaultSystemHeightMM() const
{
    float total = systemSpacingMM;
    const float unit = staveHeight;
    for (uint32_t i = 0; i < staveCount; ++i) {
        // staveSpacingMM is divided by the unit because the next line multiplies by it again; a
        // zero unit skips the division and leaves just systemSpacingMM as the result.
        const float gap = i == 0 ? systemSpacing : (unit != 0 ? staveSpacingMM / unit : 0) + staveSpacing;
        total += (gap + staves[i]->GetStaveHeight()) * unit;
    }
    return total;
}

// The difference of two offsets is the number of steps between the clefs: treble to bass gives 10
// - (-2) = 12, and treble to treble 8vb gives 5 - (-2) = 7, one octave.
int MVClefStepOffset(MVClefType clef)
{
    switch (clef) {
    case MVClefTreble:
        return -2;
    case MVClefBass:
        return 10;
    case MVClefAlto:
        return 4;
    case MVClefTenor:
        return 6;
    case MVClefTreble8vb:
        return 5;
    default:
        return 0;
    }
}
