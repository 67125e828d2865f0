// The edit road against a full rebuild: random edit sequences on generated
// scores, each applied to two copies. One copy is laid out and its scene
// updated as an editor does (only what changed); its page images are kept
// and only their invalid area is drawn again. The other is laid out whole
// after every edit. Layout, scene tree and pixels must agree exactly. The
// scores: generated ones, the same with a connection of every kind, and
// imported MusicXML (the generator's and the pieces of the tests' data);
// the edits through the model and through the commands as the editor runs
// them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVConnectionCommands.h"
#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVLyricCommands.h"
#include "app/commands/MVPageCommands.h"
#include "app/commands/MVPitchCommands.h"
#include "app/commands/MVRangeMarkCommands.h"
#include "app/commands/MVSignatureCommands.h"
#include "app/commands/MVStaveCommands.h"
#include "app/commands/MVBarExchangeCommands.h"
#include "app/commands/MVTextCommands.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVRangeMark.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "app/scene/MVPickable.h"
#include "app/scene/MVSceneNode.h"
#include "app/tools/MVCellPropertyOperations.h"
#include "app/tools/MVLyricOperations.h"
#include "app/tools/MVMovePitchOperation.h"
#include "platform/core/PClock.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVPageRedraw.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVToolFixtures.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

constexpr unsigned kMVIncrementalDpi = 72;

// Seven digits, as the layout's sums agree; a room left over near zero (a
// bar filling its system to the last bit) counts as none.
std::string MVIncrementalNumber(float v)
{
    if (std::fabs(v) < 1e-5f)
        v = 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.7g", static_cast<double>(v));
    return buffer;
}

// What the layout left, bar by bar, cell by cell, note by note.
std::string MVIncrementalLayoutDump(const MVScore& score)
{
    std::string out = "pages " + std::to_string(score.pageCount) + " systems " + std::to_string(score.systemCount) + "\n";
    for (uint32_t j = 0; j < score.systemCount; ++j) {
        const MVSystem& s = *score.systems[j];
        out += "system " + std::to_string(j) + " page " + std::to_string(s.page ? s.page->index : 999) + " top " +
               MVIncrementalNumber(s.top) + " bars " + std::to_string(s.firstBar) + "+" + std::to_string(s.barCount) +
               " label " + std::to_string(s.partLabelMode) + "\n";
    }
    for (uint32_t b = 0; b < score.barCount; ++b) {
        const MVBar& bar = *score.bars[b];
        out += "bar " + std::to_string(b) + " system " + std::to_string(bar.system ? bar.system->index : 999) + " x " +
               MVIncrementalNumber(bar.systemX) + " widths " + MVIncrementalNumber(bar.clefWidth) + " " +
               MVIncrementalNumber(bar.keyWidth) + " " + MVIncrementalNumber(bar.timeWidth) + " " +
               MVIncrementalNumber(bar.bodyWidth) + " " + MVIncrementalNumber(bar.extraWidth) + " show " +
               std::to_string(bar.showClef) + std::to_string(bar.showKey) + std::to_string(bar.showTime) + " at " +
               MVIncrementalNumber(bar.pageX) + " " + MVIncrementalNumber(bar.pageY) + " number " +
               std::to_string(bar.measureNumber) + "\n";
        for (uint32_t c = 0; c < bar.cellCount; ++c) {
            const MVCell& cell = *bar.cells[c];
            out += " cell " + std::to_string(c) + " at " + MVIncrementalNumber(cell.pageX) + " " +
                   MVIncrementalNumber(cell.pageY) + "\n";
            for (const MVVoice& voice : cell.voices) {
                for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
                    out += "  note " + MVIncrementalNumber(n->position) + " type " + std::to_string(n->noteType) +
                           " stem " + std::to_string(n->stemOrientation) + " " + MVIncrementalNumber(n->stemLength) +
                           " beam " + std::to_string(n->beam != nullptr);
                    for (const MVPitch* p : n->pitches) {
                        out += " p" + std::to_string(p->step) + "/" + std::to_string(p->staffPosition) + "/" +
                               std::to_string(p->flipped) + "/" + MVIncrementalNumber(p->accidentalOffset);
                        if (const MVTie* t = p->Marks().tie)
                            out += " tie " + std::to_string(t->to != nullptr) + " " + std::to_string(t->orientation) +
                                   " " + MVIncrementalNumber(t->length) + " " + MVIncrementalNumber(t->secondLength) +
                                   " " + std::to_string(t->secondCell != nullptr);
                    }
                    for (const MVSlur* slur : n->Marks().slurs) {
                        if (slur->start != n)
                            continue;
                        out += " slur " + std::to_string(slur->placement);
                        for (const MVSlurPoint* q : slur->curves)
                            out += " " + std::to_string(q->system ? q->system->index : 999) + ":" +
                                   MVIncrementalNumber(q->x) + "," + MVIncrementalNumber(q->y) + "," +
                                   MVIncrementalNumber(q->dy);
                    }
                    out += "\n";
                    for (const MVLyric* l = n->lyrics.GetHead(); l; l = l->next) {
                        out += "   lyric " + std::to_string(l->verse) + " '" +
                               (l->text.GetBuffer() ? l->text.GetBuffer() : "") + "' " + std::to_string(l->bHyphen) +
                               std::to_string(l->bExtender) + " y " + MVIncrementalNumber(l->binding.y);
                        for (const MVBindingPosition& p : l->segments)
                            out += " " + std::to_string(p.cell && p.cell->bar ? p.cell->bar->index : 999) + ":" +
                                   MVIncrementalNumber(p.binding.x) + "," + MVIncrementalNumber(p.binding.y) + "," +
                                   MVIncrementalNumber(p.binding.xOffset) + "," + std::to_string(p.binding.note != nullptr);
                        out += "\n";
                    }
                }
                out += "  beams " + std::to_string(voice.beams.GetCount()) + "\n";
                for (const MVTuplet* t = voice.tuplets.GetHead(); t; t = t->next) {
                    out += "  tuplet " + MVIncrementalNumber(t->first ? t->first->position : -1) + "-" +
                           MVIncrementalNumber(t->last ? t->last->position : -1) + " side " +
                           std::to_string(t->placement) + " modes " + std::to_string(t->numberMode) +
                           std::to_string(t->bracketMode) + " level " + std::to_string(t->nestingLevel) + " y " +
                           MVIncrementalNumber(t->bracketHeights[0]) + " " + MVIncrementalNumber(t->bracketHeights[1]);
                    for (const MVTupletPoint& point : t->points)
                        out += " " + MVIncrementalNumber(point.x);
                    out += "\n";
                }
            }
        }
    }
    return out;
}

// A node and its subtree, children sorted, since a node made by an edit may
// stand elsewhere in its container's list than a fresh build puts it
// without drawing any differently.
struct MVIncrementalSceneItem {
    std::string type;
    std::vector<float> numbers; // position, own box, hierarchy box
    std::vector<MVIncrementalSceneItem> children;
};

void MVIncrementalPushBox(std::vector<float>& out, const LBoundingBox2T<float>& b)
{
    const bool empty = b.IsEmpty();
    for (float v : {b.left, b.top, b.right, b.bottom})
        out.push_back(empty ? 0.0f : v);
    out.push_back(empty ? 1.0f : 0.0f);
}

bool MVIncrementalSceneBefore(const MVIncrementalSceneItem& a, const MVIncrementalSceneItem& b)
{
    if (a.type != b.type)
        return a.type < b.type;
    // Ordered by hundredths: the noise of a piece moved as a whole must not
    // turn siblings that share a place (a bar's cells) around.
    for (size_t i = 0; i < a.numbers.size() && i < b.numbers.size(); ++i) {
        const long x = std::lround(a.numbers[i] * 100), y = std::lround(b.numbers[i] * 100);
        if (x != y)
            return x < y;
    }
    if (a.numbers.size() != b.numbers.size())
        return a.numbers.size() < b.numbers.size();
    if (a.children.size() != b.children.size())
        return a.children.size() < b.children.size();
    for (size_t i = 0; i < a.children.size(); ++i) {
        if (MVIncrementalSceneBefore(a.children[i], b.children[i]))
            return true;
        if (MVIncrementalSceneBefore(b.children[i], a.children[i]))
            return false;
    }
    return false;
}

MVIncrementalSceneItem MVIncrementalSceneRead(LSceneNode& node)
{
    MVIncrementalSceneItem item;
    item.type = typeid(node).name();
    item.numbers = {node.GetPositionX(), node.GetPositionY()};
    MVIncrementalPushBox(item.numbers, node.GetBoundingRect());
    if (MVSceneNode* scene = MVSceneNode::From(&node))
        MVIncrementalPushBox(item.numbers, scene->GetHierarchyBounds());
    for (LSceneNode* child = node.GetFirstChild(); child; child = child->GetNextSibling())
        item.children.push_back(MVIncrementalSceneRead(*child));
    // Equal places stay equal when a whole piece is moved, so siblings
    // sort alike in both trees; those alike in place (pages laid on one
    // another) by what they hold.
    std::sort(item.children.begin(), item.children.end(), MVIncrementalSceneBefore);
    return item;
}

std::string MVIncrementalSceneLine(const MVIncrementalSceneItem& item)
{
    std::string out = item.type;
    for (float v : item.numbers)
        out += " " + MVIncrementalNumber(v);
    return out + " (" + std::to_string(item.children.size()) + " children)";
}

// Empty when the trees agree node for node; places and boxes within a
// thousandth of a millimetre, which is what a piece moved as a whole
// (the old place plus the distance) and one placed afresh can differ by.
std::string MVIncrementalSceneDifference(const MVIncrementalSceneItem& a, const MVIncrementalSceneItem& b,
                                         const std::string& path = "")
{
    bool same = a.type == b.type && a.numbers.size() == b.numbers.size() && a.children.size() == b.children.size();
    for (size_t i = 0; same && i < a.numbers.size(); ++i)
        same = std::fabs(a.numbers[i] - b.numbers[i]) <= 1e-3f;
    if (!same) {
        std::string out = path + "\n  edited: " + MVIncrementalSceneLine(a);
        for (const MVIncrementalSceneItem& c : a.children)
            out += "\n    " + MVIncrementalSceneLine(c);
        out += "\n  fresh:  " + MVIncrementalSceneLine(b);
        for (const MVIncrementalSceneItem& c : b.children)
            out += "\n    " + MVIncrementalSceneLine(c);
        return out;
    }
    for (size_t i = 0; i < a.children.size(); ++i) {
        std::string d = MVIncrementalSceneDifference(a.children[i], b.children[i], path + "/" + a.type);
        if (!d.empty())
            return d;
    }
    return "";
}

std::string MVIncrementalSceneDifference(LSceneNode& edited, LSceneNode& fresh)
{
    return MVIncrementalSceneDifference(MVIncrementalSceneRead(edited), MVIncrementalSceneRead(fresh));
}

// Whether a click finds something at points across every bar of every
// system, on each stave's lines and spaces (of two objects drawn over each
// other either may be on top, as the tree's order may differ). Empty when
// both trees answer alike everywhere.
std::string MVIncrementalHitDifference(const MVScore& score, MVRootSceneNode& edited, MVRootSceneNode& fresh)
{
    const LMatrix<float> identity;
    const float u = score.staveHeight;
    for (uint32_t b = 0; b < score.barCount; ++b) {
        const MVBar& bar = *score.bars[b];
        if (!bar.system || !bar.system->page)
            continue;
        const LPointTemplate<float> origin = score.ComputePagePosition(bar.system->page->index);
        const float width = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.bodyWidth + bar.extraWidth;
        for (uint32_t s = 0; s < bar.cellCount; ++s)
            for (float fx = 0.05f; fx < 1; fx += 0.1f)
                for (float fy = -0.5f; fy <= 1.5f; fy += 0.125f) {
                    const float x = origin.x + bar.pageX + fx * width * u;
                    const float y = origin.y + bar.cells[s]->pageY + fy * u;
                    MVPickable* a = edited.IntersectPoint(x, y, identity);
                    MVPickable* f = fresh.IntersectPoint(x, y, identity);
                    const std::string ta = a ? typeid(*a).name() : "none";
                    const std::string tf = f ? typeid(*f).name() : "none";
                    // A point on an object's edge may fall either side by
                    // the noise of a piece moved as a whole: both trees must
                    // then agree a thousandth away.
                    auto onEdge = [&] {
                        for (const float d : {-1e-3f, 1e-3f})
                            for (const bool across : {false, true}) {
                                const float nx = across ? x + d : x, ny = across ? y : y + d;
                                if (!edited.IntersectPoint(nx, ny, identity) == !fresh.IntersectPoint(nx, ny, identity))
                                    return true;
                            }
                        return false;
                    };
                    if (!a != !f && !onEdge())
                        return "bar " + std::to_string(b) + " stave " + std::to_string(s) + " at (" +
                               MVIncrementalNumber(x) + ", " + MVIncrementalNumber(y) + "): edited " + ta + " of bar " +
                               std::to_string(a ? a->GetBarIndex() : -2) + ", fresh " + tf + " of bar " +
                               std::to_string(f ? f->GetBarIndex() : -2);
                }
    }
    return "";
}

// Edit kinds 0-13 change notes, bars, parts and connections; 14-18 lyrics;
// 19-36 go through the commands; 37 and 38 (bars inserted and deleted),
// 39 (the key commands) and 40 (the parts and staves commands) have tests
// of their own.
constexpr unsigned kMVIncrementalNoteKinds = 14;
constexpr unsigned kMVIncrementalAllKinds = 19;
constexpr unsigned kMVIncrementalCommandKinds = 18;
constexpr unsigned kMVIncrementalKeyKind = 39;
constexpr unsigned kMVIncrementalPartsKind = 40;

// One edit, chosen by numbers so that both copies get the same one.
struct MVIncrementalEdit {
    unsigned kind;
    uint32_t a, b, c, d;
};

MVNote* MVIncrementalNoteAt(MVScore& score, uint32_t bar, uint32_t stave, uint32_t index)
{
    MVCell* cell = score.GetCell(bar % score.barCount, stave % score.staveCount);
    const uint64_t count = cell ? cell->voices[0].notes.GetCount() : 0;
    if (!count)
        return nullptr;
    MVNote* note = cell->voices[0].notes.GetHead();
    for (uint64_t i = index % count; i > 0; --i)
        note = static_cast<MVNote*>(note->next);
    return note;
}

// A lyric of the score: the index-th of the first note with lyrics from the
// bar on (the score's first again after its last); null when it has none.
MVLyric* MVIncrementalLyricAt(MVScore& score, uint32_t bar, uint32_t index)
{
    for (uint32_t i = 0; i < score.barCount; ++i) {
        const MVBar& b = *score.bars[(bar + i) % score.barCount];
        for (uint32_t c = 0; c < b.cellCount; ++c)
            for (MVNote* n = b.cells[c]->voices[0].notes.GetHead(); n; n = static_cast<MVNote*>(n->next))
                if (const uint64_t count = n->lyrics.GetCount()) {
                    MVLyric* l = n->lyrics.GetHead();
                    for (uint64_t k = index % count; k > 0; --k)
                        l = l->next;
                    return l;
                }
    }
    return nullptr;
}

// Applies the edit as a command would: through the model's operations,
// then the marks a command sets for what it changed directly.
void MVIncrementalApply(MVScore& score, const MVIncrementalEdit& e)
{
    if (score.barCount == 0)
        return;
    switch (e.kind) {
    case 0: { // pitch
        MVNote* note = MVIncrementalNoteAt(score, e.a, e.b, e.c);
        if (note && note->pitches.GetCount() && !note->IsRest())
            score.SetPitchValue(note->pitches[0], 25 + e.d % 30);
        break;
    }
    case 1: { // duration
        MVNote* note = MVIncrementalNoteAt(score, e.a, e.b, e.c);
        if (note && note->voice) {
            note->noteType = static_cast<MVNoteType>(MVNoteTypeHalf + e.d % 4);
            note->voice->MarkChanged();
            score.bLayoutDirty = true;
        }
        break;
    }
    case 2: { // insert a note
        MVCell* cell = score.GetCell(e.a % score.barCount, e.b % score.staveCount);
        if (!cell)
            break;
        MVNote* note = MVScore::CreateNote();
        score.AttachPitch(MVScore::CreatePitch(28 + e.d % 20, e.d % 3 == 0 ? MVAccidentalSharp : MVAccidentalNone,
                                               kMVDefaultVelocity),
                          note);
        note->noteType = MVNoteTypeEighth;
        note->position = 0.4f + static_cast<float>(e.c % 7) * 0.5f;
        score.AttachNote(note, &cell->voices[0]);
        break;
    }
    case 3: { // delete a note
        MVNote* note = MVIncrementalNoteAt(score, e.a, e.b, e.c);
        if (note && note->voice && note->voice->notes.GetCount() > 1) {
            // As the delete command does: the note leaves its tuplets first;
            // one left with a single note goes with the command.
            LVector<MVTupletAttachment> saved;
            if (note->tuplet)
                score.DetachNoteFromTuplet(note, note->tuplet, saved);
            for (const MVTupletAttachment& record : saved)
                if (record.bDetached)
                    delete record.tuplet;
            score._DetachNote(note);
            score.DestroyNote(note);
        }
        break;
    }
    case 4: { // clef
        static const MVClefType kClefs[] = {MVClefTreble, MVClefBass, MVClefAlto};
        score.SetClef(score.GetCell(e.a % score.barCount, e.b % score.staveCount), kClefs[e.d % 3], false, nullptr);
        break;
    }
    case 5: // key
        score.SetKeySignature(score.GetCell(e.a % score.barCount, e.b % score.staveCount),
                              static_cast<MVKeyType>(e.d % 15), nullptr);
        break;
    case 6: { // time
        MVTimeSignature signature;
        signature.beats = 2 + e.d % 4;
        signature.beatUnit = 4;
        score.SetTimeSignature(score.bars[e.a % score.barCount], signature);
        break;
    }
    case 7: { // a bar added
        MVBar* bar = score.CreateBar(3.0f + static_cast<float>(e.d % 3));
        if (!score.AttachBars(&bar, 1, e.a % (score.barCount + 1)))
            score.DestroyBar(bar);
        break;
    }
    case 8: { // a bar removed
        if (score.barCount < 3)
            break;
        MVBar* bar = score.bars[e.a % score.barCount];
        if (score.DetachBars(bar, 1))
            score.DestroyBar(bar);
        break;
    }
    case 9: { // a part hidden or shown again
        MVPart* part = score.GetPart(e.a % score.GetPartCount());
        if (part)
            score.SetPartVisible(part, !part->visible);
        break;
    }
    case 11: { // a tuplet made over a few notes of a voice, or the newest one taken away
        MVCell* cell = score.GetCell(e.a % score.barCount, e.b % score.staveCount);
        MVVoice* voice = cell ? &cell->voices[0] : nullptr;
        if (!voice)
            break;
        if (MVTuplet* old = voice->tuplets.GetHead(); old && e.d % 3 == 0) {
            score.DetachTuplet(old);
            delete old;
            break;
        }
        const uint64_t count = voice->notes.GetCount();
        if (count < 2)
            break;
        MVNote* first = MVIncrementalNoteAt(score, e.a, e.b, e.c % (count - 1));
        MVNote* last = first;
        for (uint32_t k = 1 + e.d % 2; k > 0 && last->next; --k)
            last = static_cast<MVNote*>(last->next);
        MVTuplet* parent = nullptr;
        if (!score.ComputeNewTuplet(first, last, parent))
            break;
        MVTuplet* tuplet = MVScore::CreateTuplet(32);
        tuplet->actual = 3 + e.d % 3;
        tuplet->normal = 2;
        score.AttachTuplet(tuplet, first, last, parent);
        break;
    }
    case 10: { // a bar made wider or narrower
        MVBar* bar = score.bars[e.a % score.barCount];
        score.SetBarBodyWidth(bar, bar->bodyWidth + (e.d % 2 ? 3.0f : -2.0f));
        score.bLayoutDirty = true;
        break;
    }
    case 12: { // a tie given or taken away
        MVNote* note = MVIncrementalNoteAt(score, e.a, e.b, e.c);
        if (!note || note->pitches.IsEmpty())
            break;
        MVPitch* pitch = note->pitches[e.d % note->pitches.GetCount()];
        delete score.SetPitchTie(pitch, pitch->Marks().tie ? nullptr : score.CreateTie());
        break;
    }
    case 14: { // a few syllables of one verse on notes in a row, joined by hyphens or held
        static const char* const kTexts[] = {"la", "hap", "py", "Hal", "le", "lu", "jah", "oh"};
        MVNote* note = MVIncrementalNoteAt(score, e.a, e.b, e.c);
        const unsigned char verse = static_cast<unsigned char>(e.d % 3);
        for (uint32_t k = 0; note && k < 1 + e.d / 3 % 3; ++k) {
            MVLyric* lyric = score.CreateLyric(verse);
            MVCellBinding binding;
            binding.note = note;
            binding.y = score.GetDefaultLyricYPos(*note, verse);
            score.SetLyricBinding(*lyric, binding);
            score.SetLyricString(*lyric, kTexts[(e.d / 9 + k) % 8]);
            lyric->bHyphen = (e.d / 72 + k) % 3 == 0;
            lyric->bExtender = !lyric->bHyphen && (e.d / 72 + k) % 3 == 1;
            score.AttachLyric(lyric, nullptr);
            MVScoreNoteVoiceIterator it(*note, &score);
            it.Next();
            note = it.Get();
        }
        break;
    }
    case 15: { // a syllable's text changed, now and then to nothing
        static const char* const kTexts[] = {"", "lo", "longer syllable", "i"};
        if (MVLyric* lyric = MVIncrementalLyricAt(score, e.a, e.c))
            score.SetLyricString(*lyric, kTexts[e.d % 4]);
        break;
    }
    case 16: { // a syllable taken away
        if (MVLyric* lyric = MVIncrementalLyricAt(score, e.a, e.c)) {
            score.DetachLyric(lyric);
            delete lyric;
        }
        break;
    }
    case 17: { // a hyphen or an extender switched, as its command does
        if (MVLyric* lyric = MVIncrementalLyricAt(score, e.a, e.c)) {
            if (e.d % 2)
                lyric->bHyphen = !lyric->bHyphen;
            else
                lyric->bExtender = !lyric->bExtender;
            lyric->Dirty();
            score.bLayoutDirty = true;
        }
        break;
    }
    case 18: { // a verse moved up or down
        if (MVLyric* lyric = MVIncrementalLyricAt(score, e.a, e.c)) {
            LVector<float> deltas;
            score.MoveLyricVerseVertically(lyric, lyric->binding.y + (e.d % 2 ? 0.75f : -0.5f), deltas, e.d % 3 == 0);
        }
        break;
    }
    case 19: { // a pitch through its command, now and then undone at once
        MVNote* note = MVIncrementalNoteAt(score, e.a, e.b, e.c);
        if (!note || note->pitches.IsEmpty() || note->IsRest())
            break;
        MVSetPitchValueCommand command(&score, note->pitches[0], 25 + e.d % 30, MVAccidentalNone);
        command.Execute();
        if (e.d % 5 == 0)
            command.Undo();
        break;
    }
    case 20: { // an accidental through its command
        static const MVAccidentalType kAccidentals[] = {MVAccidentalSharp, MVAccidentalFlat, MVAccidentalNatural};
        MVNote* note = MVIncrementalNoteAt(score, e.a, e.b, e.c);
        if (!note || note->pitches.IsEmpty() || note->IsRest())
            break;
        MVSetAccidentalCommand* command =
            MVSetAccidentalExecution(&score, note->pitches[e.d % note->pitches.GetCount()], kAccidentals[e.d % 3]);
        if (command)
            command->Execute();
        delete command;
        break;
    }
    case 21: { // a pitch name shown or hidden through its command
        MVNote* note = MVIncrementalNoteAt(score, e.a, e.b, e.c);
        if (!note || note->pitches.IsEmpty() || note->IsRest())
            break;
        MVDisplayPitchNameCommand command(&score, note->pitches[0], !note->pitches[0]->bShowName);
        command.Execute();
        break;
    }
    case 22: { // a tie turned to a side, or back to the layout's choice
        MVNote* note = MVIncrementalNoteAt(score, e.a, e.b, e.c);
        MVTie* tie = note && note->pitches.GetCount() ? note->pitches[0]->Marks().tie : nullptr;
        if (!tie)
            break;
        MVSetTieOrientationCommand command(&score, tie, static_cast<MVOrientation>(e.d % 3));
        command.Execute();
        break;
    }
    case 23: { // a slur placed above, below or where the layout likes
        if (score.slurs.IsEmpty())
            break;
        MVSlur* slur = score.slurs[e.a % score.slurs.GetCount()];
        MVSetSlurOrientationCommand command(&score, slur, static_cast<MVOrientation>(e.d % 3));
        command.Execute();
        break;
    }
    case 24: { // a dot given or taken away
        MVNote* note = MVIncrementalNoteAt(score, e.a, e.b, e.c);
        if (!note)
            break;
        MVSetDotsCommand command(&score, note, note->dots ? 0 : 1);
        command.Execute();
        break;
    }
    case 25: { // a bar line of another type at the start or the end of a bar
        MVBar* bar = score.bars[e.a % score.barCount];
        MVSetBarLineTypeCommand command(&score, bar, static_cast<MVBarLineType>(e.d % 6), e.c % 2 == 0);
        command.Execute();
        break;
    }
    case 26: { // a repeat marker over a bar line, or none
        MVBar* bar = score.bars[e.a % score.barCount];
        MVSetBarLineRepeatCommand command(&score, bar, static_cast<MVBarLineRepeat>(e.d % 11), 0.5f + (e.c % 4));
        command.Execute();
        break;
    }
    case 27: { // a hyphen or an extender switched through the syllable's command
        MVLyric* lyric = MVIncrementalLyricAt(score, e.a, e.c);
        if (!lyric)
            break;
        const char* text = lyric->text.GetBuffer() ? lyric->text.GetBuffer() : "";
        MVCommand* command = MVSetLyricTextExecution(score, lyric, text, e.d % 2 ? !lyric->bHyphen : lyric->bHyphen,
                                                     e.d % 2 ? lyric->bExtender : !lyric->bExtender);
        if (command)
            command->Execute();
        if (command && e.d % 5 == 0)
            command->Undo();
        delete command;
        break;
    }
    case 28: { // a hairpin moved in its bar or on to the next bar, now and then undone
        if (score.hairpins.IsEmpty())
            break;
        MVHairpin* hairpin = score.hairpins[e.a % score.hairpins.GetCount()];
        MVCell* startCell = hairpin->GetStart()->cell;
        MVCell* endCell = hairpin->GetEnd()->cell;
        if (!startCell || !endCell || !startCell->bar || !endCell->bar)
            break;
        if (e.d % 3 == 0)
            if (MVCell* next = score.GetCell(endCell->bar->index + 1, endCell->stave->index))
                endCell = next;
        MVCellBinding start = hairpin->GetStart()->binding;
        MVCellBinding end = hairpin->GetEnd()->binding;
        start.note = end.note = nullptr;
        start.x = 0.2f + static_cast<float>(e.c % 3) * 0.5f;
        start.y = end.y = e.b % 2 ? 1.4f : -0.6f;
        end.x = std::max(start.x + 0.5f, endCell->bar->bodyWidth - 0.4f - static_cast<float>(e.c % 2));
        MVMoveRangeMarkCommand<MVHairpin> command(&score, hairpin, start, end, startCell, endCell, nullptr);
        command.Execute();
        if (e.d % 5 == 0)
            command.Undo();
        break;
    }
    case 29: { // a bar made wider or narrower through its command, now and then undone
        MVBar* bar = score.bars[e.a % score.barCount];
        MVSetBarBodyWidthCommand command(&score, bar, bar->bodyWidth + (e.d % 2 ? 3.0f : -2.0f));
        command.Execute();
        if (e.d % 5 == 0)
            command.Undo();
        break;
    }
    case 30: { // a system or page break asked for at a bar, or switched off again
        MVBar* bar = score.bars[e.a % score.barCount];
        MVSetBarLayoutControlCommand command(&score, bar, static_cast<int32_t>(1 + e.d % 4));
        command.Execute();
        if (e.d % 5 == 0)
            command.Undo();
        break;
    }
    case 31: { // the title or the composer changed through its command, now and then undone
        static const char* const kTexts[] = {"", "A Title", "A much longer title of the piece"};
        LFontAttributes font = score.title.font;
        font.size = 4.0f + static_cast<float>(e.c % 3);
        if (e.b % 2) {
            MVSetTitleCommand command(&score, kTexts[e.d % 3], font, score.title.color);
            command.Execute();
            if (e.d % 5 == 0)
                command.Undo();
        } else {
            MVSetScoreTextCommand command(score, MVTextTypeComposer, kTexts[e.d % 3], font, score.composerText.color);
            command.Execute();
        }
        break;
    }
    case 32: { // a free text given to a cell, or the newest one's words and place changed
        MVCell* cell = score.GetCell(e.a % score.barCount, e.b % score.staveCount);
        if (!cell)
            break;
        MVCellText* text = cell->cellTexts.GetHead();
        if (!text || e.d % 3 == 0) {
            text = MVScore::CreateCellText();
            text->text = "rit.";
            text->binding.x = 0.3f + static_cast<float>(e.c % 3);
            text->binding.y = -1.5f;
            // Placed by the tool, the command made for its undo; now and
            // then undone at once, which leaves the text to the command.
            score.AttachCellText(text, cell);
            MVCommand* command = MVCreateTextUndo(&score, text);
            if (command && e.d % 2)
                command->Undo();
            delete command;
            break;
        }
        LFontAttributes font = text->font;
        font.size = 3.0f + static_cast<float>(e.c % 3);
        MVSetTextCommand set(&score, text, e.d % 2 ? "a tempo" : "dolce", font, text->colour);
        set.Execute();
        MVCellBinding moved = text->binding;
        moved.x += 0.5f;
        moved.y -= 0.25f;
        MVMoveTextCommand move(&score, text, cell, moved);
        move.Execute();
        if (e.d % 5 == 1)
            move.Undo();
        break;
    }
    case 33: { // the page numbers shown another way
        MVSetPageNumberModeCommand command(&score, static_cast<int32_t>(e.d % 3));
        command.Execute();
        break;
    }
    case 34: { // a measure number moved
        MVBar* bar = score.bars[e.a % score.barCount];
        MVMoveMeasureNumberCommand command(&score, bar, bar->measureNumberX + 0.5f, bar->measureNumberY - 0.25f);
        command.Execute();
        if (e.d % 5 == 0)
            command.Undo();
        break;
    }
    case 35: { // a bar made a rest of several measures, or an ordinary bar again
        MVBar* bar = score.bars[e.a % score.barCount];
        MVSetMultiMeasureRestCommand command(&score, bar, bar->multiRestCount ? 0 : 2 + e.d % 3);
        command.Execute();
        break;
    }
    case 36: { // the bar widths made even through their command, now and then undone
        MVAutoLayoutCommand command(&score, 2 + e.b % 3);
        command.Execute();
        if (e.d % 2 == 0)
            command.Undo();
        break;
    }
    case kMVIncrementalKeyKind: { // a key from a bar on, on one stave or on all, now and then transposing or undone
        MVBar* bar = score.bars[e.a % score.barCount];
        MVCell* cell = bar->GetCell(e.b % score.staveCount);
        const auto key = static_cast<MVKeyType>(e.d % 15);
        const int direction = e.c % 3 == 0 ? 0 : e.c % 3 == 1 ? 1 : -1;
        std::unique_ptr<MVCommand> command;
        if (e.c % 2)
            command.reset(MVSetKeyExecution(score, *bar, key, direction != 0, direction));
        else if (cell)
            command.reset(new MVSetKeyCommand(&score, cell, key, direction != 0, direction * 2));
        if (!command)
            break;
        command->Execute();
        if (e.d % 4 == 0)
            command->Undo();
        break;
    }
    case 37: { // a bar inserted after a bar through the menu's command, now and then undone
        MVBar* bar = score.bars[e.a % score.barCount];
        MVBar* added = score.CreateBar(5.2f);
        if (!added)
            break;
        score.CopyBarProperties(added, bar);
        LVector<MVBar*> bars;
        bars.Add(added);
        std::unique_ptr<MVSwapBarsCommand> command(MVSwapBarsExecution(&score, bar->index + 1, 0, bars));
        ASSERT_TRUE(command);
        command->Execute();
        if (e.d % 3 == 0)
            command->Undo();
        break;
    }
    case 38: { // a bar deleted through the menu's command, now and then undone
        if (score.barCount < 3)
            break;
        LVector<MVBar*> none;
        std::unique_ptr<MVSwapBarsCommand> command(MVSwapBarsExecution(&score, e.a % score.barCount, 1, none));
        ASSERT_TRUE(command);
        command->Execute();
        if (e.d % 3 == 0)
            command->Undo();
        break;
    }
    case kMVIncrementalPartsKind: { // a part or stave moved, renamed, added or taken away, now and then undone
        static const char* const kNames[][2] = {{"Piano", "Pno."}, {"Alto saxophone", "A. Sax."}, {"", ""}};
        MVPart* part = score.GetPart(e.a % score.GetPartCount());
        MVStave* stave = part && part->staveCount ? part->staves[e.c % part->staveCount] : nullptr;
        std::unique_ptr<MVCommand> command;
        switch (e.d % 7) {
        case 0:
            command = std::make_unique<MVMovePartCommand>(&score, part, e.c % 2 ? -1 : 1);
            break;
        case 1:
            command = std::make_unique<MVMoveStaveCommand>(&score, stave, e.c % 2 ? -1 : 1);
            break;
        case 2:
            command.reset(MVSetPartNameExecution(&score, part, kNames[e.c % 3][0], kNames[e.c % 3][1]));
            break;
        case 3:
            command = std::make_unique<MVAppendPartCommand>(&score, MVStaffTypeStandard);
            break;
        case 4:
            command = std::make_unique<MVInsertStaveCommand>(&score, part, static_cast<int>(e.c % 3),
                                                             MVStaffTypeStandard);
            break;
        case 5:
            if (score.staveCount > 1)
                command.reset(MVDeleteStaveExecution(&score, stave));
            break;
        default:
            if (score.GetPartCount() > 1)
                command.reset(MVDeletePartExecution(&score, part));
            break;
        }
        if (!command)
            break;
        command->Execute();
        if (e.b % 3 == 0)
            command->Undo();
        break;
    }
    case 13: { // a slur made, or the newest taken away
        if (e.d % 3 == 0 && !score.slurs.IsEmpty()) {
            MVSlur* slur = score.slurs[score.slurs.GetCount() - 1];
            score.DetachSlur(slur);
            score.DestroySlur(slur);
            break;
        }
        MVNote* from = MVIncrementalNoteAt(score, e.a, e.b, e.c);
        MVNote* to = MVIncrementalNoteAt(score, e.a + e.d % 4, e.b, e.c + e.d);
        if (!from || !to || from == to)
            break;
        mvtest::AttachTestSlur(score, from, to);
        break;
    }
    }
}

// The whole layout again, as after opening the score.
void MVIncrementalFullLayout(MVScore& score)
{
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.bars[b]->cellCount; ++s)
            score.bars[b]->cells[s]->MarkVoicesChanged();
    score.bLayoutDirty = true;
    score.bPartsDirty = true;
    score.CommitChange();
}

// Pixels that differ between two images of one size by more than levels
// in some channel; all of them when the sizes differ.

uint64_t MVIncrementalPixelsDiffering(const PImage* a, const PImage* b, int levels)
{
    const int w = PImageGetWidth(a), h = PImageGetHeight(a);
    if (!a || !b || w != PImageGetWidth(b) || h != PImageGetHeight(b))
        return UINT64_MAX;
    std::vector<uint32_t> pa(static_cast<size_t>(w) * h), pb(pa.size());
    if (!PImageCopyPixels(a, pa.data(), static_cast<uint64_t>(w) * 4) ||
        !PImageCopyPixels(b, pb.data(), static_cast<uint64_t>(w) * 4))
        return UINT64_MAX;
    uint64_t n = 0;
    for (size_t i = 0; i < pa.size(); ++i)
        if (testsupport::ChannelDifference(pa[i], pb[i]) > levels)
            ++n;
    return n;
}

using MVIncrementalScoreMaker = std::function<std::unique_ptr<MVScore>()>;

// Every connection of the model on the first voices: in groups of three
// notes, in turn a tuplet over the three, a slur from the first to the
// last, a tie from the first to the second and a glissando between them;
// ties over every fourth bar line; on every third bar a hairpin and a
// syllable whose hyphen or extender runs over the next bars; a volta
// bracket over two bars.
void MVIncrementalConnect(MVScore& score)
{
    unsigned group = 0;
    for (uint32_t b = 0; b < score.barCount; ++b)
        for (uint32_t s = 0; s < score.bars[b]->cellCount; ++s) {
            MVCell* cell = score.bars[b]->cells[s];
            for (MVNote* n = cell->voices[0].notes.GetHead(); n; ++group) {
                MVNote* second = static_cast<MVNote*>(n->next);
                MVNote* third = second ? static_cast<MVNote*>(second->next) : nullptr;
                if (!third)
                    break;
                const bool pitched = !n->IsRest() && !second->IsRest() && n->pitches.GetCount() && second->pitches.GetCount();
                switch (group % 4) {
                case 0:
                    mvtest::AttachTestTuplet(score, n, third, nullptr);
                    break;
                case 1:
                    mvtest::AttachTestSlur(score, n, third);
                    break;
                case 2:
                    if (pitched) {
                        second->pitches[0]->step = n->pitches[0]->step;
                        mvtest::GiveTestTie(score, n->pitches[0]);
                    }
                    break;
                default:
                    if (pitched)
                        score.AttachGlissando(score.CreateGlissando(MVGlissandoStraight), n->pitches[0],
                                              second->pitches[0]);
                    break;
                }
                n = static_cast<MVNote*>(third->next);
            }
            if (b % 3 == 1) {
                if (MVHairpin* hairpin = score.CreateRangeMark(s % 2 ? MVHairpinClosing : MVHairpinOpening)) {
                    hairpin->GetStart()->binding.x = 0.3f;
                    hairpin->GetStart()->binding.y = 1.4f;
                    hairpin->GetEnd()->binding.x = score.bars[b]->bodyWidth - 0.3f;
                    hairpin->GetEnd()->binding.y = 1.4f;
                    score.AttachRangeMark(hairpin, cell, cell);
                }
                // Each line runs on through the two bars without syllables.
                if (MVNote* n = cell->voices[0].notes.GetHead())
                    mvtest::AddTestLyric(score, n, 1, "la", b % 2 == 0, b % 2 == 1);
            }
            // A tie over the bar line.
            MVCell* next = b % 4 == 0 ? score.GetCell(b + 1, s) : nullptr;
            MVNote* last = cell->voices[0].notes.GetHead();
            while (last && last->next)
                last = static_cast<MVNote*>(last->next);
            MVNote* first = next ? next->voices[0].notes.GetHead() : nullptr;
            if (last && first && !last->IsRest() && !first->IsRest() && last->pitches.GetCount() &&
                first->pitches.GetCount() && !last->pitches[0]->Marks().tie) {
                first->pitches[0]->step = last->pitches[0]->step;
                mvtest::GiveTestTie(score, last->pitches[0]);
            }
            cell->MarkVoicesChanged();
        }
    if (score.barCount > 3) {
        MVVoltaBracket* volta = score.CreateVoltaBracket(1, false);
        volta->startBar = score.GetBar(2);
        volta->endBar = score.GetBar(3);
        volta->startBar->voltaBracket = volta;
        volta->endBar->voltaBracket = volta;
    }
    score.bLayoutDirty = true;
    score.CommitChange();
}

MVIncrementalScoreMaker MVIncrementalGenerated(unsigned bars, unsigned staves, unsigned seed, bool connected)
{
    return [=] {
        std::unique_ptr<MVScore> score = mvtest::MakeGeneratedScore(bars, staves, seed);
        if (connected)
            MVIncrementalConnect(*score);
        return score;
    };
}

MVIncrementalScoreMaker MVIncrementalImported(const std::string& path)
{
    return [path] {
        mvtest::MusicXMLImport import = mvtest::ImportMusicXMLFile(path);
        EXPECT_EQ(import.result, LProcessResultDone) << path << ": " << import.errorText;
        return import.result == LProcessResultDone ? std::move(import.score) : nullptr;
    };
}

std::string MVIncrementalSourceFolder()
{
    std::string here(__FILE__);
    for (int i = 0; i < 3; ++i)
        here = here.substr(0, here.rfind('/')); // the file, scene, app
    return here;
}

// The kept pages, redrawn where they were invalid, against the same pages
// of a fresh scene drawn whole.
void MVIncrementalComparePages(const MVScore& score, const mvtest::PageRedrawView& kept, MVRootSceneNode& fresh,
                               mvtest::PageRedrawView& freshView)
{
    ASSERT_EQ(kept.GetPageCount(), score.pageCount);
    for (uint32_t p = 0; p < score.pageCount; ++p) {
        PImage* page = kept.CopyPage(p);
        PImage* whole = freshView.DrawFresh(fresh, p);
        // A clipped redraw rasterises a few smoothed edge pixels some
        // levels apart from a whole-page draw; anything missing, stale
        // or moved differs in far more pixels, and by far more.
        EXPECT_LE(MVIncrementalPixelsDiffering(page, whole, 8), 16u) << "page " << p;
        EXPECT_EQ(MVIncrementalPixelsDiffering(page, whole, 48), 0u) << "page " << p;
        PImageRelease(page);
        PImageRelease(whole);
    }
}

// Edits applied to two copies of a score in turn: one brought up to date as
// an editor does, the other laid out whole; both must agree after each.
class MVIncrementalPair {
public:
    explicit MVIncrementalPair(const MVIncrementalScoreMaker& make) : m_edited(make()), m_reference(make())
    {
        if (!m_edited || !m_reference)
            return;
        m_view = std::make_unique<mvtest::PageRedrawView>(*m_edited, kMVIncrementalDpi);
        m_root.SetView(m_view.get());
        m_edited->UpdateScene(&m_root);
        m_root.UpdateHierarchyBounds();
        m_view->DrawAll(m_root);
    }
    bool IsReady() const { return m_view != nullptr; }

    void Check(const MVIncrementalEdit& edit) { Check(std::vector<MVIncrementalEdit>{edit}); }

    // The edits in turn, then one commit for all of them.
    void Check(const std::vector<MVIncrementalEdit>& edits)
    {
        for (const MVIncrementalEdit& edit : edits) {
            SCOPED_TRACE("edit " + std::to_string(edit.kind));
            const uint64_t unplaced = MVNodeLink::GetLastUnplacedDirty();
            MVIncrementalApply(*m_edited, edit);
            // A command says where it marked, so that the update visits only
            // there. A stave attached or detached marks every system for the
            // next layout, which is then whole.
            if (edit.kind >= kMVIncrementalAllKinds && edit.kind != kMVIncrementalPartsKind) {
                EXPECT_EQ(MVNodeLink::GetLastUnplacedDirty(), unplaced) << "marked outside a placed scope";
            }
            MVIncrementalApply(*m_reference, edit);
        }
        m_edited->CommitChange();
        m_edited->UpdateScene(&m_root);
        m_root.UpdateHierarchyBounds();
        m_view->Redraw(m_root);
        MVIncrementalFullLayout(*m_reference);

        ASSERT_EQ(MVIncrementalLayoutDump(*m_edited), MVIncrementalLayoutDump(*m_reference));
        // A fresh scene of the same score: built whole, drawn whole.
        MVRootSceneNode fresh;
        mvtest::PageRedrawView freshView(*m_edited, kMVIncrementalDpi);
        fresh.SetView(&freshView);
        m_edited->UpdateScene(&fresh);
        fresh.UpdateHierarchyBounds();
        ASSERT_EQ(MVIncrementalSceneDifference(m_root, fresh), "");
        MVIncrementalComparePages(*m_edited, *m_view, fresh, freshView);
        if (m_hits)
            EXPECT_EQ(MVIncrementalHitDifference(*m_edited, m_root, fresh), "");
    }
    // Clicks across every bar are compared too.
    void CompareHits() { m_hits = true; }
    MVScore& Edited() { return *m_edited; }
    MVRootSceneNode& Root() { return m_root; }

private:
    std::unique_ptr<MVScore> m_edited, m_reference;
    MVRootSceneNode m_root;
    std::unique_ptr<mvtest::PageRedrawView> m_view;
    bool m_hits = false;
};

// Half the edits of a run with commands go through them.
void MVIncrementalRun(const MVIncrementalScoreMaker& make, unsigned seed, unsigned steps, unsigned kinds,
                      bool commands = false)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVIncrementalPair pair(make);
    ASSERT_TRUE(pair.IsReady());
    mvtest::GeneratedScoreRandom random(seed * 7919u + 1);
    for (unsigned step = 0; step < steps; ++step) {
        // Half the lyric runs' edits are lyric edits, so that syllables
        // pile up and their lines meet the other edits.
        unsigned kind = kinds > kMVIncrementalNoteKinds && random.Below(2)
                            ? kMVIncrementalNoteKinds + random.Below(kinds - kMVIncrementalNoteKinds)
                            : random.Below(kinds);
        if (commands && random.Below(2))
            kind = kMVIncrementalAllKinds + random.Below(kMVIncrementalCommandKinds);
        const MVIncrementalEdit edit{kind, random.Next(), random.Next(), random.Next(), random.Next()};
        SCOPED_TRACE("step " + std::to_string(step));
        pair.Check(edit);
        if (testing::Test::HasFailure())
            return;
    }
}

// Given edits in turn.
void MVIncrementalRunEdits(const MVIncrementalScoreMaker& make, const std::vector<MVIncrementalEdit>& edits)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVIncrementalPair pair(make);
    ASSERT_TRUE(pair.IsReady());
    for (size_t i = 0; i < edits.size(); ++i) {
        SCOPED_TRACE("edit number " + std::to_string(i));
        pair.Check(edits[i]);
        if (testing::Test::HasFailure())
            return;
    }
}

} // namespace

TEST(MVIncrementalEdit, RandomEditsGiveWhatAFullRebuildGives)
{
    struct Case {
        unsigned bars, staves, seed, steps;
    };
    for (const Case c : {Case{14, 3, 1, 30}, Case{20, 4, 2, 25}, Case{9, 2, 3, 20}, Case{40, 2, 4, 20}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        MVIncrementalRun(MVIncrementalGenerated(c.bars, c.staves, c.seed, false), c.seed, c.steps,
                         kMVIncrementalNoteKinds);
        if (testing::Test::HasFailure())
            return;
    }
}

// Lyric edits among the others: syllables given, changed, taken away,
// joined and moved, while the bars and systems under them change too.
TEST(MVIncrementalEdit, RandomLyricEditsGiveWhatAFullRebuildGives)
{
    struct Case {
        unsigned bars, staves, seed, steps;
    };
    for (const Case c : {Case{12, 2, 5, 30}, Case{16, 3, 6, 30}, Case{30, 2, 7, 25}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        MVIncrementalRun(MVIncrementalGenerated(c.bars, c.staves, c.seed, false), c.seed, c.steps,
                         kMVIncrementalAllKinds);
        if (testing::Test::HasFailure())
            return;
    }
}

// Scores holding a connection of every kind, edited through the model and
// through the commands.
TEST(MVIncrementalEdit, ConnectedScoresThroughTheCommandsGiveWhatAFullRebuildGives)
{
    struct Case {
        unsigned bars, staves, seed, steps;
    };
    for (const Case c : {Case{16, 3, 8, 30}, Case{30, 2, 9, 30}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        MVIncrementalRun(MVIncrementalGenerated(c.bars, c.staves, c.seed, true), c.seed, c.steps,
                         kMVIncrementalAllKinds, true);
        if (testing::Test::HasFailure())
            return;
    }
}

// Imported MusicXML: the generator's scores for two seeds and the pieces
// of the tests' data.
TEST(MVIncrementalEdit, ImportedScoresThroughTheCommandsGiveWhatAFullRebuildGives)
{
    const std::string source = MVIncrementalSourceFolder();
    testsupport::ScratchFolder folder("mvincremental-");
    ASSERT_FALSE(folder.Path().empty());
    std::vector<std::string> files;
    for (unsigned seed : {4u, 5u}) {
        const std::string file = folder / ("generated" + std::to_string(seed) + ".musicxml").c_str();
        const testsupport::ProgramRun run =
            testsupport::RunProgram({"python3", source + "/../tools/gen-musicxml/gen_musicxml.py", "--bars", "24",
                                     "--staves", "3", "--seed", std::to_string(seed), "-o", file});
        ASSERT_EQ(run.status, 0) << run.output;
        files.push_back(file);
    }
    for (const char* piece : {"piano-piece", "song", "string-quartet"})
        files.push_back(source + "/data/musicxml/pieces/" + piece + ".musicxml");
    unsigned seed = 10;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        MVIncrementalRun(MVIncrementalImported(file), seed++, 25, kMVIncrementalAllKinds, true);
        if (testing::Test::HasFailure())
            return;
    }
}

// Keys set from a bar on through their commands, on one stave or all,
// transposing or not, undone now and then, between edits of notes and
// bars: the command marks only the bars its keys show in.
TEST(MVIncrementalEdit, KeyCommandsGiveWhatAFullRebuildGives)
{
    struct Case {
        unsigned bars, staves, seed;
        bool connected;
    };
    for (const Case c : {Case{24, 3, 21, false}, Case{16, 2, 22, true}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        mvtest::GeneratedScoreRandom random(c.seed);
        std::vector<MVIncrementalEdit> edits;
        for (unsigned i = 0; i < 30; ++i) {
            const unsigned kind = i % 3 == 2 ? random.Below(kMVIncrementalNoteKinds) : kMVIncrementalKeyKind;
            edits.push_back({kind, random.Next(), random.Next(), random.Next(), random.Next()});
        }
        MVIncrementalRunEdits(MVIncrementalGenerated(c.bars, c.staves, c.seed, c.connected), edits);
        if (testing::Test::HasFailure())
            return;
    }
}

// A bar narrowed and widened on a score whose hairpins close, through the
// model and through the command: every hairpin keeps its node.
TEST(MVIncrementalEdit, BarWidthOnAConnectedScoreKeepsEveryMark)
{
    MVIncrementalRunEdits(MVIncrementalGenerated(16, 3, 8, true),
                          {{10, 4, 0, 0, 0}, {10, 7, 0, 0, 1}, {29, 4, 0, 0, 2}, {29, 10, 0, 0, 5}, {29, 1, 0, 0, 3}});
}

// Hairpins moved through their command, in their bar and on to the next:
// the layout lays out the moved one again and leaves those of bars far
// off alone, and the result is still a full rebuild's.
TEST(MVIncrementalEdit, AHairpinMoveLaysOutOnlyWhatReachesItsBars)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    std::unique_ptr<MVScore> score = MVIncrementalGenerated(30, 2, 9, true)();
    ASSERT_GE(score->hairpins.GetCount(), 4u);
    MVHairpin* moved = score->hairpins[0];
    MVHairpin* far = nullptr;
    for (MVHairpin* h : score->hairpins)
        if (h->GetStart()->cell->bar->index > moved->GetEnd()->cell->bar->index + 6)
            far = h;
    ASSERT_TRUE(far);
    const uint64_t farSerial = far->layoutSerial;
    MVIncrementalApply(*score, {28, 0, 1, 1, 3});
    score->CommitChange();
    EXPECT_EQ(moved->layoutSerial, score->connectionSerial);
    EXPECT_EQ(far->layoutSerial, farSerial);

    MVIncrementalRunEdits(MVIncrementalGenerated(30, 2, 9, true),
                          {{28, 0, 1, 1, 3}, {28, 1, 0, 2, 1}, {28, 2, 1, 0, 5}, {28, 0, 0, 1, 6}, {28, 3, 1, 2, 2}});
}

// Pitches and hairpins edited through their commands on a score of many
// systems, where the layout looks only at the bars the commands named: far
// from any hairpin, slur or syllable line and inside them, undone at once
// now and then, and in one commit with an edit of the bars themselves
// (their widths, times, bar lines, bars added and taken away), which the
// layout must then look for everywhere.
TEST(MVIncrementalEdit, NarrowEditsOnALongConnectedScoreGiveWhatAFullRebuildGives)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVIncrementalPair pair(MVIncrementalGenerated(72, 2, 31, true));
    ASSERT_TRUE(pair.IsReady());
    // The pitch command undoes itself when its last number is a multiple
    // of 5, the hairpin command too; bar 0 is far from the last hairpins.
    const std::vector<std::vector<MVIncrementalEdit>> commits = {
        {{19, 70, 0, 1, 3}},
        {{19, 0, 1, 0, 4}},
        {{19, 36, 0, 2, 10}},
        {{0, 37, 1, 1, 8}},
        {{28, 0, 1, 1, 3}},
        {{28, 20, 0, 2, 1}},
        {{28, 20, 0, 2, 5}},
        {{19, 45, 1, 0, 7}, {19, 3, 0, 1, 9}},
        {{19, 12, 0, 0, 2}, {29, 40, 0, 0, 1}},
        {{28, 5, 1, 0, 2}, {29, 61, 0, 0, 3}},
        {{19, 30, 1, 1, 6}, {6, 50, 0, 0, 1}},
        {{19, 8, 0, 2, 4}, {25, 9, 0, 0, 2}},
        {{0, 66, 1, 2, 3}, {7, 22, 0, 0, 1}},
        {{19, 60, 0, 1, 3}},
        {{19, 10, 1, 0, 9}, {8, 11, 0, 0, 0}},
        {{28, 9, 0, 1, 4}},
        {{29, 2, 0, 0, 1}, {19, 2, 0, 0, 3}},
        {{19, 71, 1, 1, 5}},
    };
    for (size_t i = 0; i < commits.size(); ++i) {
        SCOPED_TRACE("commit " + std::to_string(i));
        pair.Check(commits[i]);
        if (testing::Test::HasFailure())
            return;
    }
}

// A root left behind (a view closed without a word to the score) holds
// the logs of stamped bars and systems back no longer than half their
// room: after many narrow commits seen by another root they have never
// filled, and both roots, the one kept up and the one brought up to date
// at last, show what a fresh scene shows.
TEST(MVIncrementalEdit, ARootLeftBehindHoldsTheStampLogsBackNoFurtherThanHalfTheirRoom)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    std::unique_ptr<MVScore> score = MVIncrementalGenerated(72, 2, 31, true)();
    ASSERT_TRUE(score);
    mvtest::PageRedrawView keptView(*score, kMVIncrementalDpi);
    mvtest::PageRedrawView behindView(*score, kMVIncrementalDpi);
    MVRootSceneNode kept, behind;
    kept.SetView(&keptView);
    behind.SetView(&behindView);
    score->UpdateScene(&kept);
    score->UpdateScene(&behind);
    // Commits until they have stamped more bars than the log holds: with
    // the root behind holding it back, it would have filled.
    uint64_t most = 0;
    uint64_t stamped = 0;
    bool restarted = false;
    for (uint32_t i = 0; i < 20000 && stamped <= MVScore::kBarStampLogLimit + 64; ++i) {
        const uint64_t before = score->barStamps.GetCount();
        const uint64_t floor = score->barStampFloor;
        // Pitches in turn over the bars and staves, never undone.
        MVIncrementalApply(*score, {19, (i * 7) % 72, i % 2, i % 3, 1 + i % 4});
        score->CommitChange();
        const uint64_t after = score->barStamps.GetCount();
        restarted = restarted || score->barStampFloor != floor;
        stamped += after > before ? after - before : 0;
        most = std::max(most, after);
        score->UpdateScene(&kept);
    }
    EXPECT_GT(stamped, MVScore::kBarStampLogLimit);
    EXPECT_FALSE(restarted);
    EXPECT_LE(most, MVScore::kBarStampLogLimit / 2 + 64);
    EXPECT_LT(score->systemStampLog.entries.GetCount(), MVScore::kBarStampLogLimit / 2);
    for (MVRootSceneNode* root : {&kept, &behind}) {
        SCOPED_TRACE(root == &kept ? "kept" : "behind");
        score->UpdateScene(root);
        root->UpdateHierarchyBounds();
        MVRootSceneNode fresh;
        mvtest::PageRedrawView freshView(*score, kMVIncrementalDpi);
        fresh.SetView(&freshView);
        score->UpdateScene(&fresh);
        fresh.UpdateHierarchyBounds();
        EXPECT_EQ(MVIncrementalSceneDifference(*root, fresh), "");
    }
}

// The bar widths made even and undone again on imported pieces.
TEST(MVIncrementalEdit, EvenBarWidthsOnImportedPiecesGiveWhatAFullRebuildGives)
{
    for (const char* piece : {"string-quartet", "song", "piano-piece"}) {
        SCOPED_TRACE(piece);
        const std::string file = MVIncrementalSourceFolder() + "/data/musicxml/pieces/" + piece + ".musicxml";
        MVIncrementalRunEdits(MVIncrementalImported(file), {{36, 0, 0, 0, 1}, {36, 0, 1, 0, 2}, {36, 0, 2, 0, 4}});
        if (testing::Test::HasFailure())
            return;
    }
}

// System and page breaks asked for, combined and switched off again on a
// piece of several pages.
TEST(MVIncrementalEdit, LayoutBreaksOnAnImportedPieceGiveWhatAFullRebuildGives)
{
    const std::string file = MVIncrementalSourceFolder() + "/data/musicxml/pieces/string-quartet.musicxml";
    std::vector<MVIncrementalEdit> edits;
    for (uint32_t bar : {3u, 9u, 14u})
        for (uint32_t d = 1; d <= 6; ++d)
            edits.push_back({30, bar, 0, 0, d});
    MVIncrementalRunEdits(MVIncrementalImported(file), edits);
}

// A note dragged in an editor view, so far that it pushes the notes after
// it over bar lines and back: after each move the view's scene is what a
// fresh scene of the score gives, and so do its pages redrawn where it
// asked.
TEST(MVIncrementalEdit, DragsPushingNotesAcrossBarsGiveWhatAFreshSceneGives)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    testsupport::ScratchHome scratch("MVIncrementalEditTest.");
    ASSERT_TRUE(scratch.Made());
    scratch.UseOwnXdgFolders();
    PManualClock clock;
    clock.SetMonotonicTime(1000, 0);
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRunLoopInstallation installation(loop.Get());
    MainDialog main;
    auto view = std::make_unique<MVEditorView>(main, "");
    main.pFocusedView = view.get();
    delete view->pScore;
    view->pScore = MVIncrementalGenerated(24, 3, 12, true)().release();
    view->SetPixelSize(1920, 1080);
    view->SetScale(100 / 25.4f);
    view->ComputeTransformCentered();
    view->UpdateScene();
    MVScore& score = *view->pScore;
    // The root's repaints go to kept page images instead of the view.
    MVRootSceneNode& root = *static_cast<MVRootSceneNode*>(view->pRootNode);
    mvtest::PageRedrawView pages(score, kMVIncrementalDpi);
    root.SetView(&pages);
    root.UpdateHierarchyBounds();
    pages.DrawAll(root);

    // The first note of a system's first bar, with bars after it on its system.
    MVPitch* pitch = nullptr;
    for (uint32_t b = 1; b < score.barCount && !pitch; ++b)
        for (uint32_t s = 0; s < score.staveCount && !pitch; ++s) {
            const MVBar& bar = *score.bars[b];
            MVCell* cell = score.GetCell(b, s);
            MVNote* note = cell ? cell->voices[0].notes.GetHead() : nullptr;
            if (bar.system && bar.system->firstBar == b && bar.system->barCount > 2 && note && !note->IsRest() &&
                note->pitches.GetCount())
                pitch = note->pitches[0];
        }
    ASSERT_TRUE(pitch);
    auto check = [&](const std::string& what) {
        SCOPED_TRACE(what);
        root.UpdateHierarchyBounds();
        pages.Redraw(root);
        MVRootSceneNode fresh;
        mvtest::PageRedrawView freshView(score, kMVIncrementalDpi);
        fresh.SetView(&freshView);
        score.UpdateScene(&fresh);
        fresh.UpdateHierarchyBounds();
        EXPECT_EQ(MVIncrementalSceneDifference(root, fresh), "");
        MVIncrementalComparePages(score, pages, fresh, freshView);
    };
    {
        MVMovePitchOperation op(pitch);
        op.Init(view.get());
        const MVCell& cell = *pitch->note->GetCell();
        const float unit = score.staveHeight;
        const LPointTemplate<float> start{MVMoveBodyStartX(score, cell) + pitch->note->GetBarPosition() * unit,
                                          MVMoveCellY(score, cell) + MVPitchStaveHeightFromPosition(pitch) * unit};
        view->ptCursor = start;
        ASSERT_EQ(op.Start(), MVOperationContinue);
        MVVoice& voice = pitch->note->GetCell()->voices[0];
        const uint64_t held = voice.notes.GetCount();
        bool pushed = false;
        for (const float reach : {1.0f, 6.0f, 25.0f, 60.0f, 12.0f, 0.0f, 60.0f}) {
            view->ptCursor = {start.x + reach * unit, start.y - 0.25f * unit};
            op.EvMouseMove();
            pushed = pushed || voice.notes.GetCount() < held;
            check("reach " + std::to_string(reach));
            if (testing::Test::HasFailure())
                break;
        }
        EXPECT_TRUE(pushed) << "the drag pushes notes into the next bars";
        op.Cancel();
        check("cancelled");
    }
    main.pFocusedView = nullptr;
    view.reset();
}

// The lyrics tool typing a verse over bar and system ends, among the
// lyrics and lines already there: each key changes only the bars it marks,
// and scene, pages and layout are those of a full rebuild.
TEST(MVIncrementalEdit, TypingAVerseGivesWhatAFullRebuildGives)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    testsupport::ScratchHome scratch("MVIncrementalEditTest.");
    ASSERT_TRUE(scratch.Made());
    scratch.UseOwnXdgFolders();
    PManualClock clock;
    clock.SetMonotonicTime(1000, 0);
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRunLoopInstallation installation(loop.Get());
    MainDialog main;
    auto view = std::make_unique<MVEditorView>(main, "");
    main.pFocusedView = view.get();
    delete view->pScore;
    view->pScore = MVIncrementalGenerated(24, 3, 5, true)().release();
    view->SetPixelSize(1920, 1080);
    view->SetScale(100 / 25.4f);
    view->ComputeTransformCentered();
    view->UpdateScene();
    MVScore& score = *view->pScore;
    MVRootSceneNode& root = *static_cast<MVRootSceneNode*>(view->pRootNode);
    mvtest::PageRedrawView pages(score, kMVIncrementalDpi);
    root.SetView(&pages);
    root.UpdateHierarchyBounds();
    pages.DrawAll(root);

    MVNote* first = nullptr;
    for (MVNote* n = score.GetCell(1, 1)->voices[0].notes.GetHead(); n && !first; n = static_cast<MVNote*>(n->next))
        if (!n->IsRest())
            first = n;
    ASSERT_TRUE(first);
    MVCellBinding binding;
    binding.note = first;
    binding.y = score.GetDefaultLyricYPos(*first, 1);
    view->StartOperation(MVCreateLyricTextOperation(1, first->GetCell(), binding));
    ASSERT_NE(view->pOperation, nullptr);
    const uint32_t startSystem = first->GetCell()->bar->system->index;

    const unsigned kSpace = ' ', kHyphen = '-', kExtender = '-' | kLKeyShift;
    const unsigned keys[] = {kSpace, kHyphen, kSpace, kExtender, kHyphen, kHyphen, kSpace};
    uint32_t lastSystem = startSystem;
    for (unsigned i = 0; i < 40 && view->pOperation; ++i) {
        SCOPED_TRACE("syllable " + std::to_string(i));
        const uint64_t unplaced = MVNodeLink::GetLastUnplacedDirty();
        view->EvChar(i % 3 ? "la" : "lulu");
        view->EvKeyDown(LKey(keys[i % (sizeof keys / sizeof keys[0])]));
        EXPECT_EQ(MVNodeLink::GetLastUnplacedDirty(), unplaced) << "marked outside a placed scope";
        if (auto* op = dynamic_cast<MVLyricTextOperation*>(view->pOperation))
            if (op->pCell && op->pCell->bar && op->pCell->bar->system)
                lastSystem = op->pCell->bar->system->index;
        root.UpdateHierarchyBounds();
        pages.Redraw(root);
        MVRootSceneNode fresh;
        mvtest::PageRedrawView freshView(score, kMVIncrementalDpi);
        fresh.SetView(&freshView);
        score.UpdateScene(&fresh);
        fresh.UpdateHierarchyBounds();
        ASSERT_EQ(MVIncrementalSceneDifference(root, fresh), "");
        MVIncrementalComparePages(score, pages, fresh, freshView);
        if (testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(lastSystem, startSystem) << "the verse runs on to the next system";
    view->CancelOperation();
    const std::string typed = MVIncrementalLayoutDump(score);
    MVIncrementalFullLayout(score);
    EXPECT_EQ(typed, MVIncrementalLayoutDump(score));
    main.pFocusedView = nullptr;
    view.reset();
}

// Bars inserted and deleted near the start of a score of many systems and
// pages: every later bar moves to another system or place, and the scene
// carries its nodes there instead of building them again.
TEST(MVIncrementalEdit, BarsInsertedAndDeletedEarlyGiveWhatAFullRebuildGives)
{
    std::vector<MVIncrementalEdit> edits;
    for (uint32_t d : {1u, 3u, 2u, 1u, 0u, 4u})
        edits.push_back(MVIncrementalEdit{37 + d % 2, 10, 0, 0, d});
    // Once with connections of every kind in the bars that move, and a
    // few at other bars.
    edits.push_back(MVIncrementalEdit{37, 0, 0, 0, 1});
    edits.push_back(MVIncrementalEdit{38, 25, 0, 0, 1});
    edits.push_back(MVIncrementalEdit{37, 58, 0, 0, 1});
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "plain");
        MVIncrementalRunEdits(MVIncrementalGenerated(60, 4, 12, connected), edits);
        if (testing::Test::HasFailure())
            return;
    }
}

// Bars inserted and taken out at the start, in the middle and at the end
// of a score of many systems, each now and then undone: the systems after
// the bar take each other's bars, so their nodes are moved, not rebuilt.
// Layout, scene, pixels and what a click finds on every bar must be those
// of a fresh scene after a full layout, with and without connections.
TEST(MVIncrementalEdit, BarsInsertedAndDeletedAnywhereGiveWhatAFullRebuildGives)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "plain");
        MVIncrementalPair pair(MVIncrementalGenerated(90, 3, 21, connected));
        ASSERT_TRUE(pair.IsReady());
        pair.CompareHits();
        // Kind 37 inserts after bar a, 38 deletes bar a; d % 3 == 0 undoes.
        const MVIncrementalEdit edits[] = {
            {37, 0, 0, 0, 1},  {38, 0, 0, 0, 1},  {37, 45, 0, 0, 1}, {37, 45, 0, 0, 0}, {38, 46, 0, 0, 1},
            {38, 44, 0, 0, 3}, {37, 89, 0, 0, 1}, {38, 90, 0, 0, 1}, {38, 88, 0, 0, 0}, {37, 2, 0, 0, 2},
            {38, 1, 0, 0, 2},  {37, 60, 0, 0, 1}, {38, 30, 0, 0, 1}};
        // The bar nodes of the score's second half before each edit, with
        // their systems; those that moved to another system keep theirs.
        unsigned carried = 0;
        for (const MVIncrementalEdit& e : edits) {
            SCOPED_TRACE("kind " + std::to_string(e.kind) + " at " + std::to_string(e.a));
            MVScore& score = pair.Edited();
            std::map<const MVBar*, std::pair<const MVSystem*, const MVSceneNode*>> before;
            for (uint32_t b = score.barCount / 2; b < score.barCount; ++b)
                if (const MVNodeLink::Item* item = score.bars[b]->links[MVBar::kLinkOwn].Find(&pair.Root()))
                    before[score.bars[b]] = {score.bars[b]->system, item->GetNode()};
            pair.Check(e);
            if (testing::Test::HasFailure())
                return;
            // Only bars still in the score: a deleted one is gone.
            for (uint32_t b = 0; b < score.barCount; ++b) {
                const MVBar* bar = score.bars[b];
                const auto was = before.find(bar);
                const MVNodeLink::Item* item = bar->links[MVBar::kLinkOwn].Find(&pair.Root());
                if (was != before.end() && bar->system != was->second.first && item &&
                    item->GetNode() == was->second.second)
                    ++carried;
            }
        }
        EXPECT_GT(carried, 20u);
    }
}

namespace {

// Keeps what the key dialog proposes: the preview as it stands.
class MVIncrementalKeepPreview : public MVEditorPresenter {
public:
    bool RequestName(MVRequestName&) override { return false; }
    int Alert(const MVEditorAlert&) override { return -1; }
    bool EditBend(MVBendInfo&) override { return false; }
    bool Present(MVTransposeKeyDialog&) override { return true; }
};

// A connected score of many pages in one time from its second bar on, so
// that a key or time from an early bar runs far past the shown pages.
std::unique_ptr<MVScore> MVIncrementalLongRunScore()
{
    std::unique_ptr<MVScore> score = MVIncrementalGenerated(120, 3, 31, true)();
    MVTimeSignature common;
    for (uint32_t b = 1; b < score->barCount; ++b)
        if (!(score->bars[b]->timeSignature == common))
            score->SetTimeSignature(score->bars[b], common);
    score->CommitChange();
    return score;
}

// The device point over the middle of the bar's body on its first stave.
LPointTemplate<float> MVIncrementalBarPoint(MVEditorView& view, const MVBar& bar)
{
    MVScore& score = *view.pScore;
    const LPointTemplate<float> origin = score.ComputePagePosition(bar.system->page->index);
    const float u = score.staveHeight;
    const float headers = bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
    return view.mTransform.TransformPoint({origin.x + bar.pageX + (headers + bar.bodyWidth * 0.5f) * u,
                                           origin.y + bar.cells[0]->pageY + 0.5f * u});
}

} // namespace

// Key and time-signature previews at an early bar of a score of many pages,
// with slurs, ties, hairpins and lyrics: a preview changes the bars shown
// and a page more, and shows them as a whole run would; kept, the whole run
// changes and the score, its layout and its scene are those of the command
// over the whole run and a full layout; taken back, the score is as before.
TEST(MVIncrementalEdit, EarlyKeyAndTimePreviewsKeptOrTakenBackGiveWhatAFullRebuildGives)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    testsupport::ScratchHome scratch("MVIncrementalEditTest.");
    ASSERT_TRUE(scratch.Made());
    scratch.UseOwnXdgFolders();
    PManualClock clock;
    clock.SetMonotonicTime(1000, 0);
    PRef<PRunLoop> loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&clock));
    PRunLoopInstallation installation(loop.Get());
    constexpr uint32_t kBar = 2;
    const MVKeyType key = static_cast<MVKeyType>(3);
    MVTimeSignature three;
    three.beats = 3;
    for (const bool time : {false, true}) {
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(std::string(time ? "time" : "key") + (keep ? " kept" : " taken back"));
            MainDialog main;
            auto view = std::make_unique<MVEditorView>(main, "");
            main.pFocusedView = view.get();
            MVIncrementalKeepPreview presenter;
            view->pPresenter = &presenter;
            view->bKeySingleStaffOnly = false;
            delete view->pScore;
            view->pScore = MVIncrementalLongRunScore().release();
            view->SetPixelSize(1920, 1080);
            view->SetScale(100 / 25.4f);
            view->ComputeTransformCentered();
            view->UpdateScene();
            MVScore& score = *view->pScore;
            ASSERT_GT(score.pageCount, view->ComputeLastShownPage() + 3);
            mvtest::ObjectIds ids;
            const std::string before = mvtest::DumpScore(score, ids);
            const std::string layoutBefore = MVIncrementalLayoutDump(score);

            MVCellPropertyPreview* op = nullptr;
            if (time)
                op = new MVSetCellPropertyOperation<MVTimeSignature>(three);
            else
                op = new MVSetCellPropertyOperation<MVKeyType>(key);
            view->StartOperation(op);
            ASSERT_EQ(view->pOperation, op);
            // Over the bar, on to the next and back.
            for (const uint32_t b : {kBar, kBar + 1, kBar}) {
                const LPointTemplate<float> at = MVIncrementalBarPoint(*view, *score.bars[b]);
                view->EvMouseMove(int(at.x), int(at.y));
            }
            ASSERT_TRUE(op->bCutShort) << "the preview stops past the shown pages";
            // The shown pages hold what the whole run shows.
            const uint32_t shown = view->ComputeLastShownPage();
            uint32_t changed = kBar;
            while (changed < score.barCount && score.bars[changed]->system->page->index <= shown + 1 &&
                   (time ? score.bars[changed]->timeSignature == three : score.GetCell(changed, 0)->key == key))
                ++changed;
            EXPECT_LT(changed, score.barCount);
            EXPECT_GT(score.bars[changed]->system->page->index, shown) << "bar " << changed;
            {
                MVRootSceneNode fresh;
                mvtest::PageRedrawView freshView(score, kMVIncrementalDpi);
                fresh.SetView(&freshView);
                score.UpdateScene(&fresh);
                fresh.UpdateHierarchyBounds();
                view->pRootNode->UpdateHierarchyBounds();
                ASSERT_EQ(MVIncrementalSceneDifference(*view->pRootNode, fresh), "");
            }

            if (!keep) {
                view->CancelOperation();
                EXPECT_EQ(mvtest::DumpScore(score, ids), before) << ids.Map();
                EXPECT_EQ(MVIncrementalLayoutDump(score), layoutBefore);
            } else {
                const LPointTemplate<float> at = MVIncrementalBarPoint(*view, *score.bars[kBar]);
                view->EvLButtonDown(int(at.x), int(at.y));
                view->EvLButtonUp(int(at.x), int(at.y));
                EXPECT_EQ(view->pOperation, nullptr);
                ASSERT_EQ(view->commandStack.currentIndex, 0);
                // The same command over the whole run, laid out whole.
                std::unique_ptr<MVScore> reference = MVIncrementalLongRunScore();
                std::unique_ptr<MVCommand> whole;
                if (time)
                    whole.reset(new MVSetTimeSignatureCommand(reference.get(), reference->bars[kBar], three));
                else
                    whole.reset(MVSetKeyExecution(*reference, *reference->bars[kBar], key, true, 0));
                ASSERT_TRUE(whole);
                whole->Execute();
                MVIncrementalFullLayout(*reference);
                mvtest::ObjectIds a, b;
                EXPECT_EQ(mvtest::DumpScore(score, a), mvtest::DumpScore(*reference, b));
                ASSERT_EQ(MVIncrementalLayoutDump(score), MVIncrementalLayoutDump(*reference));
                MVRootSceneNode fresh;
                mvtest::PageRedrawView freshView(score, kMVIncrementalDpi);
                fresh.SetView(&freshView);
                score.UpdateScene(&fresh);
                fresh.UpdateHierarchyBounds();
                view->pRootNode->UpdateHierarchyBounds();
                ASSERT_EQ(MVIncrementalSceneDifference(*view->pRootNode, fresh), "");
                // Undone, the score is as before.
                view->Undo();
                EXPECT_EQ(mvtest::DumpScore(score, ids), before) << ids.Map();
            }
            main.pFocusedView = nullptr;
            view.reset();
            if (testing::Test::HasFailure())
                return;
        }
    }
}

// Octave and pedal lines over several bars, some over system breaks, on a
// score with slurs, ties and hairpins: the range-mark passes look only at
// the marks around the bars an edit touched, and every mark is still where
// a full rebuild puts it.
TEST(MVIncrementalEdit, EditsAmongLongRangeMarksGiveWhatAFullRebuildGives)
{
    auto make = [] {
        std::unique_ptr<MVScore> score = MVIncrementalGenerated(30, 3, 41, true)();
        for (uint32_t b = 0; b + 4 < score->barCount; b += 5)
            for (uint32_t s = 0; s < score->staveCount; ++s) {
                MVCell* from = score->GetCell(b, s);
                MVCell* to = score->GetCell(b + 3 + s % 2, s);
                if (MVOctaveMark* octave = score->CreateRangeMark(s % 2 ? MVOctaveMark8vb : MVOctaveMark8va)) {
                    octave->GetStart()->binding.x = 0.5f;
                    octave->GetStart()->binding.y = -2.0f;
                    octave->GetEnd()->binding.x = 1.5f;
                    octave->GetEnd()->binding.y = -2.0f;
                    score->AttachRangeMark(octave, from, to);
                }
                if (MVPedalLine* pedal = score->CreateRangeMark(MVPedalLineWithLine)) {
                    pedal->GetStart()->binding.x = 0.4f;
                    pedal->GetStart()->binding.y = 6.0f;
                    pedal->GetEnd()->binding.x = 2.0f;
                    pedal->GetEnd()->binding.y = 6.0f;
                    score->AttachRangeMark(pedal, score->GetCell(b + 1, s), score->GetCell(b + 2, s));
                }
            }
        score->CommitChange();
        return score;
    };
    {
        std::unique_ptr<MVScore> score = make();
        bool broken = false;
        for (const MVOctaveMark* m : score->octaveMarks)
            broken = broken || m->points.GetCount() > 2;
        ASSERT_TRUE(broken) << "some line runs over a system break";
    }
    for (const unsigned seed : {42u, 43u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MVIncrementalRun(make, seed, 30, kMVIncrementalAllKinds, true);
        if (testing::Test::HasFailure())
            return;
    }
}

// Parts and staves moved, renamed, added and taken away, now and then
// undone, between edits of notes and bars: the nodes of every stave follow
// it to its new place, and the system nodes draw the new braces and names.
TEST(MVIncrementalEdit, PartAndStaveCommandsGiveWhatAFullRebuildGives)
{
    struct Case {
        unsigned bars, staves, seed;
        bool connected;
    };
    for (const Case c : {Case{18, 4, 31, false}, Case{14, 3, 32, true}}) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        mvtest::GeneratedScoreRandom random(c.seed);
        std::vector<MVIncrementalEdit> edits;
        // Each kind of change once, done and undone, then a random mix.
        for (uint32_t d = 0; d < 14; ++d)
            edits.push_back({kMVIncrementalPartsKind, d / 2, d % 2 ? 0u : 1u, d / 3, d / 2});
        for (unsigned i = 0; i < 24; ++i) {
            const unsigned kind = i % 3 == 2 ? random.Below(kMVIncrementalNoteKinds) : kMVIncrementalPartsKind;
            edits.push_back({kind, random.Next(), random.Next(), random.Next(), random.Next()});
        }
        MVIncrementalRunEdits(MVIncrementalGenerated(c.bars, c.staves, c.seed, c.connected), edits);
        if (testing::Test::HasFailure())
            return;
    }
}

// Slurs from the first note of a bar to the last of a bar two to four
// later, many over a system break, among the connected score's ties and
// syllable lines: edits in the bars between and at either end redo them.
TEST(MVIncrementalEdit, EditsAmongLongSlursGiveWhatAFullRebuildGives)
{
    auto make = [] {
        std::unique_ptr<MVScore> score = MVIncrementalGenerated(30, 3, 51, true)();
        for (uint32_t b = 0; b + 4 < score->barCount; b += 3)
            for (uint32_t s = 0; s < score->staveCount; ++s) {
                MVCell* from = score->GetCell(b, s);
                MVCell* to = score->GetCell(b + 2 + (b + s) % 3, s);
                MVNote* first = from ? from->voices[0].notes.GetHead() : nullptr;
                MVNote* last = to ? to->voices[0].notes.GetHead() : nullptr;
                while (last && last->next)
                    last = static_cast<MVNote*>(last->next);
                if (first && last)
                    mvtest::AttachTestSlur(*score, first, last);
            }
        score->bLayoutDirty = true;
        score->CommitChange();
        return score;
    };
    {
        std::unique_ptr<MVScore> score = make();
        bool broken = false;
        for (const MVSlur* slur : score->slurs)
            broken = broken || slur->curves.GetCount() > 2;
        ASSERT_TRUE(broken) << "some slur runs over a system break";
    }
    // Each end of a long slur edited, then random edits.
    std::vector<MVIncrementalEdit> ends;
    for (uint32_t b : {2u, 4u, 5u, 9u, 12u})
        for (unsigned kind : {0u, 1u, 2u, 3u})
            ends.push_back(MVIncrementalEdit{kind, b, b % 3, 1000, b * 7});
    {
        SCOPED_TRACE("the ends");
        MVIncrementalRunEdits(make, ends);
        if (testing::Test::HasFailure())
            return;
    }
    for (const unsigned seed : {52u, 53u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        MVIncrementalRun(make, seed, 25, kMVIncrementalAllKinds, true);
        if (testing::Test::HasFailure())
            return;
    }
}
