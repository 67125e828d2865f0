// The passes after every part was read, over the laid-out score: the
// clearance rule that keeps imported marks off the notes, and
// the placing of dynamics, direction words and chord symbols. Coordinates
// are stave heights: x from the start of the bar body, y down from the top
// stave line.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/layout/MVSlurCurve.h"
#include "app/model/MVSystem.h"

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/model/MVPitch.h"
#include "app/model/MVTuplet.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/layout/MVPathManager.h"
#include "app/scene/MVTempoNodes.h"
#include "app/model/MVTextMeasure.h"

namespace {

constexpr float kMVMusicXMLPassGap = 0.325f;
constexpr float kMVMusicXMLPassNoteGap = 0.65f;
constexpr float kMVMusicXMLHeadClearance = 0.25f;

// What the vertical rule reads as the place of a pitch: its line, moved
// with the tie's offset when the tie uses one.
float MVMusicXMLPassPitchHeight(const MVPitch& pitch)
{
    float h = MVPitchStaveHeightFromPosition(&pitch);
    if (const MVTie* tie = pitch.Marks().tie; tie && tie->yOffset != 0)
        h += tie->yOffset;
    return h;
}

float MVMusicXMLPassStaveHeight(const MVCell& cell)
{
    return cell.stave ? cell.stave->GetStaveHeight() : 1.0f;
}

// The note of the system's top stave nearest the time of note, in the same
// bar; null when that cell is empty.
MVNote* MVMusicXMLNoteAtOnTop(MVScore& s, const MVNote& note)
{
    const MVCell* from = note.GetCell();
    MVCell* top = from && from->bar ? from->bar->GetCell(0) : nullptr;
    if (!top)
        return nullptr;
    MVNote* best = nullptr;
    for (MVVoice& voice : top->voices)
        for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
            if (!best || std::fabs(n->position - note.position) < std::fabs(best->position - note.position))
                best = n;
    return best;
}

// A tempo word or rehearsal mark every part repeats is set once: true when
// the top stave's cell has the same text already.
bool MVMusicXMLDuplicateOnTop(const MVMusicXMLCellText& record, const MVNote& note)
{
    const MVCell* from = note.GetCell();
    const MVCell* top = from && from->bar ? from->bar->GetCell(0) : nullptr;
    if (!top)
        return false;
    for (const MVCellText* t = top->cellTexts.GetHead(); t; t = static_cast<const MVCellText*>(t->next))
        if (std::strcmp(t->text.GetString(), record.text.GetString()) == 0)
            return true;
    return false;
}

} // namespace

float MVMusicXMLToScore::AdjustAttachmentPositionY(const MVScore& s, const MVBaseNote& note, int placement, float y)
{
    if (note.IsRest() || note.pitches.IsEmpty())
        return y;
    const bool above = placement == 0;
    const MVCell* cell = note.GetCell();
    const bool numbered = cell && cell->stave && cell->stave->staffType == MVStaffTypeNumbered;
    // The passes run on the laid-out score: a stem the layout turned
    // towards the mark is cleared like one the file asked for.
    // A beamed note's stem goes the beam's way, whatever the file asked.
    const MVOrientation stem = note.beam && note.GetStemOrientation() != MVOrientationAuto
                                   ? note.GetStemOrientation()
                                   : note.GetStemActualOrientation();
    const bool stemSide = numbered ? !above : (above && stem == MVOrientationUp) || (!above && stem == MVOrientationDown);
    // The pitch on the placement side: highest (smallest height) above,
    // lowest below.
    const MVPitch* outer = nullptr;
    float h = 0;
    for (const MVPitch* p : note.pitches) {
        const float ph = MVMusicXMLPassPitchHeight(*p);
        if (!outer || (above ? ph < h : ph > h)) {
            outer = p;
            h = ph;
        }
    }
    if (stemSide) {
        float length = note.GetStemLength() + 0.125f;
        // Room for a tuplet's number or bracket, unless it shows neither.
        const MVTuplet* tuplet = note.GetTuplet();
        if (tuplet && (tuplet->numberMode != MVTuplet::kNumberNone || tuplet->bracketMode != MVTuplet::kBracketNone))
            length += 0.5f * s.tupletNumberFont.size;
        return above ? std::fmin(y, h - length) : std::fmax(y, h + length);
    }
    return above ? std::fmin(y, h - kMVMusicXMLHeadClearance) : std::fmax(y, h + kMVMusicXMLHeadClearance);
}

float MVMusicXMLToScore::AdjustAttachmentPositionY(const MVScore& s, const MVCell& cell, int placement, float y,
                                                   float x1, float x2)
{
    for (const MVVoice& voice : cell.voices)
        for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
            if (n->position >= x1 && n->position <= x2)
                y = AdjustAttachmentPositionY(s, *n, placement, y);
    return y;
}

float MVMusicXMLToScore::AdjustAttachmentPositionY(const MVScore& s, const MVCell& cell, int placement,
                                                   bool fromStart, float y, float x)
{
    const MVBar* bar = cell.bar;
    const float end = bar ? bar->bodyWidth + bar->extraWidth : x;
    return fromStart ? AdjustAttachmentPositionY(s, cell, placement, y, x, end)
                     : AdjustAttachmentPositionY(s, cell, placement, y, 0.0f, x);
}

void MVMusicXMLToScore::AttachDynamics(MVScore& s)
{
    const MVPathManager& paths = MVPathManager::GetInstance();
    for (const MVMusicXMLLoadedDynamics* loaded = loadedDynamics.GetHead(); loaded; loaded = loaded->next) {
        MVNote* note = loaded->note;
        MVCell* cell = note ? note->GetCell() : nullptr;
        if (!cell)
            continue;
        float x = kMVMusicXMLPassGap;
        for (const MVMusicXMLDynamics* d = loaded->dynamics.GetHead(); d; d = d->next) {
            const LBoundingBox2T<float>& glyph = paths.GetPath(MVDynamicsGlyph(d->type)).bounds;
            const bool below = d->placement != 0;
            float y;
            if (below) {
                y = AdjustAttachmentPositionY(s, *note, 1, MVMusicXMLPassStaveHeight(*cell) + 0.1f);
                y += glyph.GetHeight();
            } else {
                y = AdjustAttachmentPositionY(s, *note, 0, -0.1f);
            }
            const float offset = -x;
            x += glyph.GetWidth();
            if (d->type < 0 || d->type >= kMVDynamicsTypeCount)
                continue;
            MVDynamics* mark = MVScore::CreateDynamics(static_cast<MVDynamicsType>(d->type));
            if (!mark)
                continue;
            mark->binding.x = note->position;
            mark->binding.xOffset = offset;
            mark->binding.y = y;
            mark->binding.note = note;
            s.MoveDynamics(mark, cell, 0);
            if (!mark->cell)
                delete mark;
        }
    }
    loadedDynamics.Clear();
}

void MVMusicXMLToScore::AttachDirectionText(MVScore& s)
{
    // The list runs newest first: take it in reading order.
    LVector<MVMusicXMLCellText*> texts;
    for (MVMusicXMLCellText* t = directionWords.GetHead(); t; t = t->next)
        if (!texts.Add(t))
            break;
    const float stave = s.staveHeight > 0 ? s.staveHeight : 1.0f;
    const MVMusicXMLCellText* previous = nullptr;
    float previousY = 0;
    for (uint64_t i = texts.GetCount(); i-- > 0;) {
        const MVMusicXMLCellText& record = *texts[i];
        MVNote* note = record.note;
        MVCell* cell = note ? note->GetCell() : nullptr;
        if (!cell)
            continue;
        const bool above = record.placement == 0;
        const float size = record.font.size / stave;
        if (record.systemTop && above && cell->stave && cell->stave->index != 0) {
            // Over the system's top stave, on the note there at this time.
            if (!MVMusicXMLDuplicateOnTop(record, *note)) {
                note = MVMusicXMLNoteAtOnTop(s, *note);
                cell = note ? note->GetCell() : nullptr;
            } else {
                cell = nullptr;
            }
            if (!cell)
                continue;
        }
        float y;
        if (record.dynamic) {
            // Where the marks put a dynamic: just before its note, against
            // the stave.
            y = above ? AdjustAttachmentPositionY(s, *note, 0, -0.1f) - size
                      : AdjustAttachmentPositionY(s, *note, 1, MVMusicXMLPassStaveHeight(*cell) + 0.1f);
        } else if (previous && previous->note == note && previous->placement == record.placement) {
            // Texts over one note stack outward from it.
            y = above ? previousY - (previous->font.size / stave + 0.125f) : previousY + size + 0.125f;
        } else if (above) {
            y = AdjustAttachmentPositionY(s, *note, 0, -1.5f);
        } else {
            y = AdjustAttachmentPositionY(s, *note, 1, 1.2f) + size;
        }
        MVCellText* text = MVScore::CreateCellText();
        if (!text)
            continue;
        text->text = record.text.GetString();
        text->binding.x = note->position;
        text->binding.xOffset = record.dynamic ? -kMVMusicXMLPassGap : 0;
        text->binding.y = y;
        text->binding.note = note;
        text->font = record.font;
        s.AttachCellText(text, cell);
        if (!text->cell) {
            delete text;
            continue;
        }
        for (MVMusicXMLRangeMark<MVGuitarLineType>* d = dashLines.GetHead(); d; d = d->next)
            if (d->leadRecord == &record)
                d->lead = text;
        if (record.dynamic)
            continue;
        previous = &record;
        previousY = y;
    }
    directionWords.Clear();
    unboundWords = 0;
    // A note's own sign (an ornament's accidental) sits just outside the
    // ornament, nearer than the words, which keep their room.
    for (const MVMusicXMLCellText* record = noteTexts.GetHead(); record; record = record->next) {
        MVNote* note = record->note;
        MVCell* cell = note ? note->GetCell() : nullptr;
        if (!cell)
            continue;
        const float size = record->font.size / stave;
        const float y = record->placement == 0
            ? std::fmin(-1.0f, AdjustAttachmentPositionY(s, *note, 0, 0.0f) - 0.7f)
            : std::fmax(1.7f, AdjustAttachmentPositionY(s, *note, 1, 1.0f) + 0.7f) + size;
        MVCellText* text = MVScore::CreateCellText();
        if (!text)
            continue;
        text->text = record->text.GetString();
        text->binding.x = note->position;
        // Centred over the head, as the ornament is.
        text->binding.xOffset = -0.5f * MVMeasureStringFloat(record->text.GetString(), record->font, false, false).width /
                                stave;
        text->binding.y = y;
        text->binding.note = note;
        text->font = record->font;
        s.AttachCellText(text, cell);
        if (!text->cell)
            delete text;
    }
    noteTexts.Clear();
}

void MVMusicXMLToScore::AttachFretBoard(MVScore& s)
{
    for (const MVMusicXMLFretBoard* board = fretBoards.GetHead(); board; board = board->next) {
        MVNote* note = board->note;
        MVCell* cell = note ? note->GetCell() : nullptr;
        if (!cell)
            continue;
        MVChord* chord = s.CreateChord(board->chord);
        if (!chord)
            continue;
        chord->binding.x = note->position;
        chord->binding.y = AdjustAttachmentPositionY(s, *note, 0, -0.25f);
        s.MoveChord(chord, cell, 0);
        if (!chord->cell)
            delete chord;
    }
    fretBoards.Clear();
    unboundFretBoards = 0;
}

namespace {

// Marks keep this much air to what they clear.
constexpr float kMVMusicXMLMarkGap = 0.08f;
// A mark moves out at most this far, in stave heights.
constexpr float kMVMusicXMLMostMove = 6.0f;

using MVMusicXMLBox = LBoundingBox2T<float>;

bool MVMusicXMLBoxesMeet(const MVMusicXMLBox& a, const MVMusicXMLBox& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A note's ink in its bar: heads with their stem, and the accidentals.
bool MVMusicXMLAddNoteInk(LVector<MVMusicXMLBox>& out, const MVBaseNote& n)
{
    if (n.pitches.IsEmpty())
        return true;
    MVMusicXMLBox box;
    bool have = false;
    for (const MVPitch* p : n.pitches) {
        MVMusicXMLBox head;
        if (p)
            p->ComputeNoteheadPositionRelative(&head);
        MVCurveObstacleGrow(box, have, head);
    }
    if (!have)
        return true;
    if (!n.IsRest() && n.noteType > MVNoteTypeWhole) {
        const float low = n.pitches[0]->ComputeNoteheadPositionRelative().y;
        const float high = n.pitches[n.pitches.GetCount() - 1]->ComputeNoteheadPositionRelative().y;
        if (n.GetStemOrientation() == MVOrientationDown)
            box.bottom = std::fmax(box.bottom, std::fmax(low, high) + n.GetStemLength());
        else
            box.top = std::fmin(box.top, std::fmin(low, high) - n.GetStemLength());
    }
    const float x = n.GetBarPosition();
    if (!out.Add(MVMusicXMLBox{box.left + x, box.top, box.right + x, box.bottom}))
        return false;
    for (const MVPitch* p : n.pitches) {
        if (!p || p->accidental == MVAccidentalNone || p->velocity == 0)
            continue;
        MVMusicXMLBox acc;
        p->ComputeAccidentalPositionRelative(&acc);
        if (acc.IsEmpty())
            continue;
        const float y = p->ComputeNoteheadPositionRelative().y;
        if (!out.Add(MVMusicXMLBox{acc.left + x, acc.top + y, acc.right + x, acc.bottom + y}))
            return false;
    }
    return true;
}

// A mark to keep clear: its ink in the bar, and where its y is kept.
struct MVMusicXMLPlacedMark {
    MVMusicXMLBox box;
    float* y;
    MVNodeLink* link;
    bool above;
};

// The start of a bar's body from the bar's start, in stave heights.
float MVMusicXMLBodyStart(const MVBar& bar)
{
    return bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

bool MVMusicXMLAddLyricInk(LVector<MVMusicXMLBox>& out, const MVScore& s, const MVNote& n)
{
    const float mm = s.staveHeight;
    for (const MVLyric* l = n.lyrics.GetHead(); l; l = l->next) {
        if (!l->text.GetLength())
            continue;
        const LFontAttributes font = MVGetLyricFont(s, l);
        const MVStringSize size = MVMeasureStringFloat(l->text.GetString(), font, true, true);
        const float a = font.GetAscent();
        const float x = n.position + l->binding.xOffset;
        if (!out.Add(MVMusicXMLBox{x, l->binding.y - a / mm, x + (size.width + 1) / mm,
                                   l->binding.y + (size.height - a) / mm}))
            return false;
    }
    return true;
}

// The dynamics, texts and chord symbols of a cell as they are drawn, and
// over the first stave the bar's printed metronome mark.
bool MVMusicXMLCollectMarks(const MVScore& s, MVCell& cell, LVector<MVMusicXMLPlacedMark>& marks)
{
    const float mm = s.staveHeight;
    const float middle = 0.5f * cell.stave->GetStaveHeight();
    const MVPathManager& paths = MVPathManager::GetInstance();
    for (MVDynamics* d = cell.dynamics.GetHead(); d; d = static_cast<MVDynamics*>(d->next)) {
        const MVMusicXMLBox g = paths.GetPath(MVDynamicsGlyph(d->type)).bounds;
        const float scale = s.dynamicsScale > 0 ? s.dynamicsScale : 1.0f;
        const float x = d->GetBarPosition() + d->binding.xOffset;
        const MVMusicXMLBox box{x + g.left * scale, d->binding.y + g.top * scale, x + g.right * scale,
                                d->binding.y + g.bottom * scale};
        if (!marks.Add(MVMusicXMLPlacedMark{box, &d->binding.y, &d->link, box.bottom < middle + 0.01f}))
            return false;
    }
    for (MVCellText* t = cell.cellTexts.GetHead(); t; t = static_cast<MVCellText*>(t->next)) {
        if (!t->text.GetLength())
            continue;
        const MVStringSize size = MVMeasureStringFloat(t->text, t->font, true, true);
        const float x = t->GetBarPosition() + t->binding.xOffset;
        const MVMusicXMLBox box{x, t->binding.y, x + (size.width + 1) / mm, t->binding.y + size.height / mm};
        if (!marks.Add(MVMusicXMLPlacedMark{box, &t->binding.y, &t->link, box.top < middle}))
            return false;
    }
    for (MVChord* chord = cell.chords.GetHead(); chord; chord = static_cast<MVChord*>(chord->next)) {
        // The symbol's name and chart as the scene draws them.
        MVChordNode node(chord);
        node.UpdateBounds();
        const MVMusicXMLBox b = node.GetBoundingRect();
        if (b.IsEmpty())
            continue;
        const float x = chord->GetBarPosition() + chord->binding.xOffset;
        const MVMusicXMLBox box{x + b.left / mm, chord->binding.y + b.top / mm, x + b.right / mm,
                                chord->binding.y + b.bottom / mm};
        if (!marks.Add(MVMusicXMLPlacedMark{box, &chord->binding.y, &chord->link, box.bottom < middle + 0.01f}))
            return false;
    }
    MVBar& bar = *cell.bar;
    // The metronome mark stands at its offset from the system's top; a
    // hidden one prints nothing and is no obstacle.
    if (cell.stave->index == 0 && bar.bTempoMark && bar.bShowTempoMark && bar.system) {
        MVMetronomeNode node(&bar);
        node.UpdateMark();
        const MVMusicXMLBox b = node.GetBoundingRect();
        if (!b.IsEmpty()) {
            const float x = bar.tempoMarkX - MVMusicXMLBodyStart(bar);
            const float y = bar.tempoMarkY - bar.system->ComputeStaveOffset(0);
            const MVMusicXMLBox box{x + b.left / mm, y + b.top / mm, x + b.right / mm, y + b.bottom / mm};
            if (!marks.Add(MVMusicXMLPlacedMark{box, &bar.tempoMarkY, &bar.links[MVBar::kLinkTempoMark],
                                                box.bottom < middle + 0.01f}))
                return false;
        }
    }
    return true;
}

// The lowest point of the lines of a family under the stave that run over
// x1..x2 of a cell, from y: depth is how far a line's ink hangs below its
// y (a hairpin's opening, an octave line's number).
template <class Mark, class Depth>
float MVMusicXMLLowestLines(const LVector<Mark*>& marks, const MVCell& cell, float x1, float x2, float y,
                            Depth depth)
{
    const float bottom = cell.stave->GetStaveHeight();
    for (const Mark* mark : marks) {
        const auto* a = mark ? mark->GetStart() : nullptr;
        const auto* b = mark ? mark->GetEnd() : nullptr;
        if (!a || !b || !a->cell || !b->cell || a->cell->stave != cell.stave || !a->cell->bar || !b->cell->bar)
            continue;
        if (cell.bar->index < a->cell->bar->index || cell.bar->index > b->cell->bar->index)
            continue;
        const float left = a->cell == &cell ? MVGetBindingBarPosition(a->binding) + a->binding.xOffset : -1e9f;
        const float right = b->cell == &cell ? MVGetBindingBarPosition(b->binding) + b->binding.xOffset : 1e9f;
        if (right < x1 || left > x2 || a->binding.y < bottom)
            continue;
        y = std::fmax(y, std::fmax(a->binding.y, b->binding.y) + depth(*mark));
    }
    return y;
}

// The lowest ink of a cell over x1..x2 of its body: the notes, their
// lyrics and the marks and lines below.
float MVMusicXMLLowestInk(const MVScore& s, MVCell& cell, float x1, float x2)
{
    float lowest = MVMusicXMLToScore::AdjustAttachmentPositionY(s, cell, 1, cell.stave->GetStaveHeight(), x1, x2);
    LVector<MVMusicXMLBox> ink;
    for (const MVVoice& voice : cell.voices)
        for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
            if (!MVMusicXMLAddLyricInk(ink, s, *n))
                return lowest;
    LVector<MVMusicXMLPlacedMark> marks;
    MVMusicXMLCollectMarks(s, cell, marks);
    for (const MVMusicXMLPlacedMark& m : marks)
        if (!m.above && !ink.Add(m.box))
            break;
    for (const MVMusicXMLBox& b : ink)
        if (b.left < x2 && x1 < b.right)
            lowest = std::fmax(lowest, b.bottom);
    lowest = MVMusicXMLLowestLines(s.hairpins, cell, x1, x2, lowest, [](const MVHairpin& h) {
        return std::fmax(h.GetStart()->opening, h.GetEnd()->opening) + 0.02f;
    });
    lowest = MVMusicXMLLowestLines(s.pedalLines, cell, x1, x2, lowest, [](const MVPedalLine&) { return 0.02f; });
    const float number = MVPathManager::GetInstance()
                             .GetPath(MVPathManager::FindGlyph("octave-mark-8vb.txt"))
                             .bounds.GetHeight();
    lowest = MVMusicXMLLowestLines(s.octaveMarks, cell, x1, x2, lowest,
                                   [number](const MVOctaveMark&) { return number; });
    return lowest;
}

// How far a system must move down so that the marks over its first stave
// clear what the system above draws under its last.
float MVMusicXMLRoomUnderPrevious(const MVScore& s, const MVSystem& system, const MVSystem& previous)
{
    const float mm = s.staveHeight;
    const uint32_t last = s.staveCount - 1;
    float need = 0;
    for (uint32_t b = system.firstBar; b < system.firstBar + system.barCount && b < s.barCount; ++b) {
        MVCell* cell = s.bars[b]->GetCell(0);
        if (!cell || !cell->stave)
            continue;
        LVector<MVMusicXMLPlacedMark> marks;
        if (!MVMusicXMLCollectMarks(s, *cell, marks))
            break;
        const float body = cell->pageX + MVMusicXMLBodyStart(*cell->bar) * mm;
        for (const MVMusicXMLPlacedMark& m : marks) {
            if (!m.above)
                continue;
            const float left = body + m.box.left * mm;
            const float right = body + m.box.right * mm;
            const float top = cell->pageY + m.box.top * mm;
            for (uint32_t p = previous.firstBar; p < previous.firstBar + previous.barCount && p < s.barCount; ++p) {
                const MVBar& over = *s.bars[p];
                MVCell* above = over.GetCell(last);
                if (!above || !above->stave)
                    continue;
                const float start = above->pageX + MVMusicXMLBodyStart(over) * mm;
                const float x1 = (left - start) / mm;
                const float x2 = (right - start) / mm;
                if (x2 < -0.5f || x1 > over.bodyWidth + over.extraWidth + 0.5f)
                    continue;
                const float bottom = above->pageY + MVMusicXMLLowestInk(s, *above, x1, x2) * mm;
                need = std::fmax(need, bottom + kMVMusicXMLMarkGap * mm - top);
            }
        }
    }
    return need;
}

} // namespace

void MVMusicXMLToScore::KeepMarksClear(MVScore& s)
{
    if (!(s.staveHeight > 0))
        return;
    for (uint32_t b = 0; b < s.barCount; ++b) {
        MVBar* bar = s.bars[b];
        for (uint32_t c = 0; bar && c < bar->cellCount; ++c)
            if (MVCell* cell = bar->cells[c]; cell && cell->stave && cell->bar == bar) {
                KeepCellMarksClear(s, *cell);
                KeepTupletsUnderTheStaveAbove(s, *cell);
            }
    }
    KeepSlursUnderTheStaveAbove(s);
    if (s.staveCount == 0)
        return;
    // Every system stands where the marks left it; each moves down by what
    // its own marks need, and the ones below move with it.
    s.CommitChange();
    for (uint32_t i = 1; i < s.systemCount; ++i) {
        MVSystem* system = s.systems[i];
        const MVSystem* previous = s.systems[i - 1];
        if (!system || !previous || system->page != previous->page || !system->IsValid() ||
            system->perStaveCount == 0 || system->hidden[0] || !previous->IsValid() ||
            previous->perStaveCount < s.staveCount || previous->hidden[s.staveCount - 1])
            continue;
        const float need = MVMusicXMLRoomUnderPrevious(s, *system, *previous);
        if (!(need > 0))
            continue;
        system->extraSpacingMM[0] += need;
        s.UpdateSystemStaveSpacing(system);
        // A metronome mark stands at its offset from the system's top, which
        // stays: it goes down with its stave.
        for (uint32_t b = system->firstBar; b < system->firstBar + system->barCount && b < s.barCount; ++b)
            if (MVBar* bar = s.bars[b]; bar->bTempoMark) {
                bar->tempoMarkY += need / s.staveHeight;
                bar->links[MVBar::kLinkTempoMark].Dirty();
                bar->MarkChanged();
            }
        s.bLayoutWhole = true;
        s.bLayoutDirty = true;
    }
}

void MVMusicXMLToScore::KeepTupletsUnderTheStaveAbove(MVScore& s, MVCell& cell)
{
    if (cell.stave->index == 0)
        return;
    const float mm = s.staveHeight;
    LFontAttributes font = s.tupletNumberFont;
    font.size *= mm;
    font.sizeUnit = LFontAttributes::kUnitContext;
    for (const MVVoice& voice : cell.voices)
        for (const MVTuplet* t = voice.tuplets.GetHead(); t; t = t->next) {
            const bool number = t->numberMode != MVTuplet::kNumberNone;
            if (t->placement != MVTuplet::kPlacementAbove || !t->first || t->first->GetCell() != &cell ||
                (!number && t->bracketMode == MVTuplet::kBracketNone))
                continue;
            const float start = t->bracketHeights[0] - t->offsets[0];
            const float end = t->bracketHeights[1] - t->offsets[1];
            float top = std::fmin(start, end);
            if (number)
                top = std::fmin(top, 0.5f * (start + end) + t->offsets[3] -
                                         0.5f * MVMeasureStringFloat("3", font, true, true).height / mm);
            const float x1 = t->first->position - 0.5f;
            const float x2 = t->last && t->last->GetCell() == &cell ? t->last->position + 0.5f
                                                                     : cell.bar->bodyWidth + cell.bar->extraWidth;
            // The stave above keeps its low notes and stems clear of it.
            AdjustRangemarkStaveSpacing(s, cell, cell, 0, top - kMVMusicXMLMarkGap, x1, x2);
        }
}

void MVMusicXMLToScore::KeepSlursUnderTheStaveAbove(MVScore& s)
{
    for (const MVSlur* slur : s.slurs) {
        const MVCell* first = slur && slur->start ? slur->start->GetCell() : nullptr;
        const MVCell* last = slur && slur->end ? slur->end->GetCell() : nullptr;
        if (!first || !last || !first->stave || first->stave != last->stave || first->stave->index == 0)
            continue;
        const uint32_t stave = first->stave->index;
        for (uint64_t p = 0; p + 1 < slur->curves.GetCount(); p += 2) {
            const MVSlurPoint* a = slur->curves[p];
            const MVSlurPoint* e = slur->curves[p + 1];
            MVSystem* system = a && e ? a->system : nullptr;
            if (!system || !system->IsValid() || stave >= system->perStaveCount)
                continue;
            LPointTemplate<float> q[4];
            MVComputeSlurPieceCurve(*a, *e, 1.0f, q);
            const float top = system->ComputeStaveOffset(stave);
            constexpr int kSamples = 32;
            for (int i = 0; i <= kSamples; ++i) {
                const LPointTemplate<float> point =
                    LCubicPoint(q[0], q[1], q[2], q[3], static_cast<float>(i) / kSamples);
                const float x = point.x, y = point.y - top;
                // Only where it rises over its stave, into the space above.
                if (y >= 0)
                    continue;
                MVCell* cell = nullptr;
                for (uint32_t b = system->firstBar; b < system->firstBar + system->barCount && b < s.barCount; ++b)
                    if (s.bars[b]->systemX + MVMusicXMLBodyStart(*s.bars[b]) <= x)
                        cell = s.bars[b]->GetCell(stave);
                if (!cell || !cell->bar)
                    continue;
                const float bx = x - cell->bar->systemX - MVMusicXMLBodyStart(*cell->bar);
                // The slur's ink, and a stem's reach either side of its note.
                AdjustRangemarkStaveSpacing(s, *cell, *cell, 0, y - 0.04f - kMVMusicXMLMarkGap, bx - 0.4f, bx + 0.2f);
            }
        }
    }
}

void MVMusicXMLToScore::KeepCellMarksClear(MVScore& s, MVCell& cell)
{
    MVBar& bar = *cell.bar;
    if (!cell.cellTexts.GetHead() && !cell.dynamics.GetHead() && !cell.chords.GetHead() &&
        !(cell.stave->index == 0 && bar.bTempoMark))
        return;
    // What the marks must clear: the notes, the lyrics and the slurs.
    LVector<MVMusicXMLBox> ink;
    for (const MVVoice& voice : cell.voices)
        for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
            if (!MVMusicXMLAddNoteInk(ink, *n) || !MVMusicXMLAddLyricInk(ink, s, *n))
                return;
    // The marks of the cell.
    LVector<MVMusicXMLPlacedMark> marks;
    if (!MVMusicXMLCollectMarks(s, cell, marks))
        return;
    if (bar.system && bar.system->index < s.systemCount) {
        const float originX = bar.systemX + MVMusicXMLBodyStart(bar);
        const float originY = bar.system->ComputeStaveOffset(cell.stave->index);
        // Over the marks' reach, which a long text takes past the bar line.
        float reachLeft = -0.5f, reachRight = bar.bodyWidth + bar.extraWidth + 0.5f;
        for (const MVMusicXMLPlacedMark& m : marks) {
            reachLeft = std::fmin(reachLeft, m.box.left - 0.5f);
            reachRight = std::fmax(reachRight, m.box.right + 0.5f);
        }
        for (const MVSlur* slur : s.slurs) {
            if (!slur)
                continue;
            for (uint64_t p = 0; p + 1 < slur->curves.GetCount(); p += 2) {
                const MVSlurPoint* a = slur->curves[p];
                const MVSlurPoint* e = slur->curves[p + 1];
                if (!a || !e || a->system != bar.system)
                    continue;
                LPointTemplate<float> q[4];
                MVComputeSlurPieceCurve(*a, *e, 1.0f, q);
                // The curve in pieces, each boxed from end to end with the
                // lens' thickness: where it climbs steeply (a long slur's
                // ends) the box holds the whole rise between samples.
                constexpr int kPieces = 64;
                constexpr float kHalf = 0.04f;
                float px = 0, py = 0;
                for (int i = 0; i <= kPieces; ++i) {
                    const LPointTemplate<float> point =
                        LCubicPoint(q[0], q[1], q[2], q[3], static_cast<float>(i) / kPieces);
                    const float x = point.x - originX, y = point.y - originY;
                    const float lastX = i ? px : x, lastY = i ? py : y;
                    px = x;
                    py = y;
                    if (std::fmax(x, lastX) < reachLeft || std::fmin(x, lastX) > reachRight)
                        continue;
                    if (!ink.Add(MVMusicXMLBox{std::fmin(x, lastX) - kHalf, std::fmin(y, lastY) - kHalf,
                                               std::fmax(x, lastX) + kHalf, std::fmax(y, lastY) + kHalf}))
                        return;
                }
            }
        }
    }
    // A mark past the bar line clears the notes of the next bar too.
    if (bar.system && bar.index + 1 < s.barCount && s.bars[bar.index + 1]->system == bar.system) {
        const MVBar& after = *s.bars[bar.index + 1];
        const MVCell* next = after.GetCell(cell.stave->index);
        float reach = -1e9f;
        for (const MVMusicXMLPlacedMark& m : marks)
            reach = std::fmax(reach, m.box.right);
        if (next && reach > bar.bodyWidth + bar.extraWidth) {
            const float shift = after.systemX + MVMusicXMLBodyStart(after) - bar.systemX - MVMusicXMLBodyStart(bar);
            const uint64_t from = ink.GetCount();
            for (const MVVoice& voice : next->voices)
                for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                    if (!MVMusicXMLAddNoteInk(ink, *n))
                        return;
            for (uint64_t i = from; i < ink.GetCount(); ++i) {
                ink[i].left += shift;
                ink[i].right += shift;
            }
        }
    }
    // Nearest the stave first, so that a mark stacked outward stays outward.
    std::stable_sort(marks.begin(), marks.end(), [](const MVMusicXMLPlacedMark& a, const MVMusicXMLPlacedMark& b) {
        return (a.above ? -a.box.bottom : a.box.top) < (b.above ? -b.box.bottom : b.box.top);
    });
    bool moved = false;
    float lowest = -1e9f;
    float highest = 0;
    float left = 1e9f;
    float right = -1e9f;
    for (MVMusicXMLPlacedMark& m : marks) {
        float shift = 0;
        for (int guard = 0; guard < 64 && std::fabs(shift) < kMVMusicXMLMostMove; ++guard) {
            const MVMusicXMLBox box{m.box.left, m.box.top + shift, m.box.right, m.box.bottom + shift};
            float step = 0;
            for (const MVMusicXMLBox& o : ink) {
                const MVMusicXMLBox near{o.left, o.top - kMVMusicXMLMarkGap, o.right, o.bottom + kMVMusicXMLMarkGap};
                if (!MVMusicXMLBoxesMeet(box, near))
                    continue;
                step = m.above ? std::fmin(step, near.top - box.bottom) : std::fmax(step, near.bottom - box.top);
            }
            if (step == 0)
                break;
            shift += step;
        }
        if (shift != 0 && std::fabs(shift) < kMVMusicXMLMostMove + 1) {
            *m.y += shift;
            m.box.top += shift;
            m.box.bottom += shift;
            m.link->Dirty();
            moved = true;
            if (!m.above)
                lowest = std::fmax(lowest, m.box.bottom);
        }
        if (m.above) {
            highest = std::fmin(highest, m.box.top);
            left = std::fmin(left, m.box.left);
            right = std::fmax(right, m.box.right);
        }
        // A later mark clears this one too.
        if (!ink.Add(m.box))
            break;
    }
    if (moved) {
        bar.MarkChanged();
        s.bLayoutDirty = true;
        if (bar.system && lowest > -1e9f)
            AdjustSystemStaveSpacing(s, *bar.system, cell.stave->index, lowest);
    }
    // The stave above keeps its low notes clear of the marks over this one.
    if (highest < 0 && cell.stave->index > 0)
        AdjustRangemarkStaveSpacing(s, cell, cell, 0, highest - kMVMusicXMLMarkGap, left, right);
    // And its lyrics and the marks under it: a text the file sets over
    // this stave stays over it, off the lyric line above.
    MVCell* above = cell.stave->index > 0 ? bar.GetCell(cell.stave->index - 1) : nullptr;
    MVSystem* system = bar.system;
    if (highest < 0 && above && above->stave && system && system->IsValid() &&
        cell.stave->index < system->perStaveCount) {
        // Measured where the staves stand now, after any room made above.
        if (s.bLayoutWhole && s.bLayoutDirty)
            s.CommitChange();
        const float mm = s.staveHeight;
        const float bottom = above->pageY + (MVMusicXMLLowestInk(s, *above, left, right) + kMVMusicXMLMarkGap) * mm;
        const float need = bottom - (cell.pageY + highest * mm);
        if (need > 0) {
            system->extraSpacingMM[cell.stave->index] += need;
            s.UpdateSystemStaveSpacing(system);
            s.bLayoutWhole = true;
            s.bLayoutDirty = true;
            // The staves below moved: the next cells measure them there.
            s.CommitChange();
        }
    }
}
