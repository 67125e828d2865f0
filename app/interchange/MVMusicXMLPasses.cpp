// The passes after every part was read, over the laid-out score: the
// clearance rule that keeps imported marks off the notes, and
// the placing of dynamics, direction words and chord symbols. Coordinates
// are stave heights: x from the start of the bar body, y down from the top
// stave line.

#include <algorithm>
#include <cmath>
#include <new>

#include "app/model/MVSystem.h"
#include "app/scene/MVTieSlurNodes.h"

#include "app/interchange/MVMusicXMLToScore.h"
#include "app/model/MVPitch.h"
#include "app/model/MVTuplet.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVPathManager.h"
#include "app/scene/MVTextMeasure.h"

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
    const MVOrientation stem = note.GetStemActualOrientation();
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
        if (note.GetTuplet())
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
        float y;
        if (previous && previous->note == note && previous->placement == record.placement) {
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
        text->binding.xOffset = 0;
        text->binding.y = y;
        text->binding.note = note;
        text->font = record.font;
        s.AttachCellText(text, cell);
        if (!text->cell) {
            delete text;
            continue;
        }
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

} // namespace

void MVMusicXMLToScore::KeepMarksClear(MVScore& s)
{
    if (!(s.staveHeight > 0))
        return;
    for (uint32_t b = 0; b < s.barCount; ++b) {
        MVBar* bar = s.bars[b];
        for (uint32_t c = 0; bar && c < bar->cellCount; ++c)
            if (MVCell* cell = bar->cells[c]; cell && cell->stave && cell->bar == bar)
                KeepCellMarksClear(s, *cell);
    }
}

void MVMusicXMLToScore::KeepCellMarksClear(MVScore& s, MVCell& cell)
{
    if (!cell.cellTexts.GetHead() && !cell.dynamics.GetHead() && !cell.chords.GetHead())
        return;
    MVBar& bar = *cell.bar;
    const float mm = s.staveHeight;
    const float middle = 0.5f * cell.stave->GetStaveHeight();
    // What the marks must clear: the notes, the lyrics and the slurs.
    LVector<MVMusicXMLBox> ink;
    for (const MVVoice& voice : cell.voices)
        for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
            if (!MVMusicXMLAddNoteInk(ink, *n))
                return;
            for (const MVLyric* l = n->lyrics.GetHead(); l; l = l->next) {
                if (!l->text.GetLength())
                    continue;
                const LFontAttributes font = MVGetLyricFont(s, l);
                const MVStringSize size = MVMeasureStringFloat(l->text.GetString(), font, true, true);
                const float a = font.GetAscent();
                const float x = n->position + l->binding.xOffset;
                if (!ink.Add(MVMusicXMLBox{x, l->binding.y - a / mm, x + (size.width + 1) / mm,
                                           l->binding.y + (size.height - a) / mm}))
                    return;
            }
        }
    if (bar.system && bar.system->index < s.systemCount) {
        const float originX = bar.systemX + bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
        const float originY = bar.system->ComputeStaveOffset(cell.stave->index);
        const float end = bar.bodyWidth + bar.extraWidth;
        for (const MVSlur* slur : s.slurs) {
            if (!slur)
                continue;
            for (uint64_t p = 0; p + 1 < slur->curves.GetCount(); p += 2) {
                const MVSlurPoint* a = slur->curves[p];
                const MVSlurPoint* e = slur->curves[p + 1];
                if (!a || !e || a->system != bar.system)
                    continue;
                LPointTemplate<float> q[4];
                MVSlurCurveNode::ComputePieceCurve(*a, *e, 1.0f, q);
                constexpr int kSamples = 32;
                for (int i = 0; i <= kSamples; ++i) {
                    const float t = static_cast<float>(i) / kSamples, u = 1 - t;
                    const float x = u * u * u * q[0].x + 3 * u * u * t * q[1].x + 3 * u * t * t * q[2].x +
                                    t * t * t * q[3].x - originX;
                    const float y = u * u * u * q[0].y + 3 * u * u * t * q[1].y + 3 * u * t * t * q[2].y +
                                    t * t * t * q[3].y - originY;
                    if (x < -0.5f || x > end + 0.5f)
                        continue;
                    if (!ink.Add(MVMusicXMLBox{x - 0.08f, y - 0.06f, x + 0.08f, y + 0.06f}))
                        return;
                }
            }
        }
    }
    // The dynamics and texts of the cell.
    LVector<MVMusicXMLPlacedMark> marks;
    const MVPathManager& paths = MVPathManager::GetInstance();
    for (MVDynamics* d = cell.dynamics.GetHead(); d; d = static_cast<MVDynamics*>(d->next)) {
        const MVMusicXMLBox g = paths.GetPath(MVDynamicsGlyph(d->type)).bounds;
        const float scale = s.dynamicsScale > 0 ? s.dynamicsScale : 1.0f;
        const float x = d->GetBarPosition() + d->binding.xOffset;
        const MVMusicXMLBox box{x + g.left * scale, d->binding.y + g.top * scale, x + g.right * scale,
                                d->binding.y + g.bottom * scale};
        if (!marks.Add(MVMusicXMLPlacedMark{box, &d->binding.y, &d->link, box.bottom < middle + 0.01f}))
            return;
    }
    for (MVCellText* t = cell.cellTexts.GetHead(); t; t = static_cast<MVCellText*>(t->next)) {
        if (!t->text.GetLength())
            continue;
        const MVStringSize size = MVMeasureStringFloat(t->text, t->font, true, true);
        const float x = t->GetBarPosition() + t->binding.xOffset;
        const MVMusicXMLBox box{x, t->binding.y, x + (size.width + 1) / mm, t->binding.y + size.height / mm};
        if (!marks.Add(MVMusicXMLPlacedMark{box, &t->binding.y, &t->link, box.top < middle}))
            return;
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
            return;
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
}
