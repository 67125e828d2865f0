// The passes after every part was read, over the laid-out score: the
// clearance rule that keeps imported marks off the notes, and
// the placing of dynamics, direction words and chord symbols. Coordinates
// are stave heights: x from the start of the bar body, y down from the top
// stave line.

#include <cmath>
#include <new>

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
