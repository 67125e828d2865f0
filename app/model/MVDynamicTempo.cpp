/*
 * Calculates the tempo that a tempo change leads to and the steps on the way, and looks after the
 * bindings of changes to notes and cells. CalculateTargetTempo gives the goal, and CalculateTempo
 * interpolates towards it. For edits that disturb the bindings, the reset functions record and
 * clear them, and RestoreDynamicTempoBinding puts back those that still hold. Moving the cell
 * texts of one bar to another is done here as well.
 */
#include <cmath>
#include <limits>

#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreQueries.h"
#include "app/model/MVText.h"
#include "library/core/LCharsets.h"

namespace {

struct MVDynamicTempoDefault {
    const char* text;
    // Decides how value is read: as a percentage of the current tempo, or as a tempo in its own
    // right.
    bool bPercent;
    int32_t value;
};

// Indexed by type; a type past the table gets an empty text at 100 %.
constexpr MVDynamicTempoDefault kMVDynamicTempoDefaults[] = {
    {"", false, 120},           {"A Tempo", false, 0},     {"Tempo Primo", false, 0},
    {"rit.", true, 75},         {"rall.", true, 75},       {"accel.", true, 133},
    {"poco rit.", true, 90},    {"poco rall.", true, 90},  {"poco accel.", true, 110},
    {"molto rit.", true, 50},   {"molto rall.", true, 50}, {"molto accel.", true, 150},
};

// A tempo as the unsigned the players use: a negative result (a hostile
// percentage) is 0, one past the range the largest.
uint32_t MVDynamicTempoClamp(double tempo)
{
    // Written as a negation so that a NaN ends here too; casting one to an integer is undefined.
    if (!(tempo > 0))
        return 0;
    // A double holds this limit exactly. The cast below it drops the fraction, so callers round
    // beforehand.
    constexpr double most = std::numeric_limits<uint32_t>::max();
    return tempo >= most ? std::numeric_limits<uint32_t>::max() : static_cast<uint32_t>(tempo);
}

} // namespace

MVDynamicTempoProp::MVDynamicTempoProp(MVDynamicTempoType type)
    : font(MVGetDefaultFontName(), 0.5f, LFontAttributes::kUnitContext, 0, 1.0f)
{
    constexpr uint32_t count = sizeof kMVDynamicTempoDefaults / sizeof kMVDynamicTempoDefaults[0];
    // A negative type becomes a very large index and takes the fallback as well.
    const uint32_t index = static_cast<uint32_t>(type);
    const MVDynamicTempoDefault fallback{"", true, 100};
    const MVDynamicTempoDefault& d = index < count ? kMVDynamicTempoDefaults[index] : fallback;
    utf8strlcpy(text, d.text, sizeof text);
    bPercent = d.bPercent;
    value = d.value;
}

MVTempoData MVDynamicTempo::CalculateTargetTempo(const MVTempoData& before, const MVTempoData& current) const
{
    MVTempoData target;
    // Relies on the enum keeping all gradual changes in one unbroken run from Rit to MoltoAccel.
    if (type >= MVDynamicTempoRit && type <= MVDynamicTempoMoltoAccel) {
        const double value = properties.value;
        // A rit. of 75 % at tempo 90 gives 67.5, which rounds up to 68.
        target.tempo = properties.bPercent ? MVDynamicTempoClamp(std::floor(value / 100.0 * current.tempo + 0.5))
                                           : MVDynamicTempoClamp(value);
        target.beatUnit = current.beatUnit;
    } else if (type == MVDynamicTempoATempo) {
        target = before;
    } else if (type == MVDynamicTempoTempoPrimo) {
        const MVScore* score = MVGetScore(bar);
        // Tempo Primo reads the first bar of the score; without one, the tempo before the change
        // has to do.
        if (!score || score->barCount == 0 || !score->bars[0])
            return before;
        target.tempo = score->bars[0]->tempo;
        target.beatUnit = score->bars[0]->tempoBeatUnit;
    }
    return target;
}

unsigned MVDynamicTempo::CalculateTempo(const MVTempoData& start, const MVTempoData& target, unsigned total,
                                        unsigned elapsed)
{
    // The target counted in the start's beats.
    double goal = target.tempo;
    // A target of 60 with beat unit 2 against a start with unit 1 becomes 60 * 2 / 1 = 120. A unit
    // of 0 skips the conversion, which also avoids dividing by it.
    if (target.beatUnit != 0 && start.beatUnit != 0)
        goal = goal * target.beatUnit / start.beatUnit;
    // A change without length is at its goal at once, and the division by total below must not be
    // reached.
    if (total == 0)
        return MVDynamicTempoClamp(std::floor(goal + 0.5));
    // A straight line from start to goal: from 120 to 60 over 480, an elapsed 240 gives 90. The
    // goal is a double, so a falling tempo gives a negative difference instead of wrapping. An
    // elapsed beyond total would run past the goal.
    const double tempo = start.tempo + (goal - start.tempo) * elapsed / total;
    const double rounded = std::round(tempo);
    // A result that rounds to 0 or less keeps the start tempo, so this path does not bring the
    // tempo to a halt.
    return rounded > 0 ? MVDynamicTempoClamp(rounded) : start.tempo;
}

// --- Note bindings -------------------------------------------------------------

void MVScore::UnbindDynamicTempoFromNote(LVector<MVDynamicTempo*>& out, const MVBaseNote* note)
{
    // Tempo changes are listed per bar, so only the bar of the note is searched.
    const MVCell* cell = note ? note->GetCell() : nullptr;
    if (!cell || !cell->bar)
        return;
    for (MVDynamicTempo* tempo = cell->bar->dynamicTempos.GetHead(); tempo;
         tempo = static_cast<MVDynamicTempo*>(tempo->next)) {
        if (tempo->binding.note != note)
            continue;
        out.Add(tempo);
        tempo->binding.note = nullptr;
        tempo->link.Dirty();
    }
}

void MVScore::ResetBarDynamicTempoBinding(LVector<MVDynamicTempoBindingNote>& out, MVBar* bar)
{
    if (!bar)
        return;
    MVCell* first = bar->GetCell(0);
    for (MVDynamicTempo* tempo = bar->dynamicTempos.GetHead(); tempo;
         tempo = static_cast<MVDynamicTempo*>(tempo->next)) {
        // The record has to be taken before the next lines overwrite the note and the cell, since
        // restoring depends on both.
        out.Add(MVDynamicTempoBindingNote{tempo, tempo->binding.note, tempo->cell});
        tempo->binding.note = nullptr;
        // The change stays in the bar's list; only the cell it reads its
        // stave from changes.
        if (first && tempo->cell != first)
            tempo->cell = first;
        tempo->link.Dirty();
    }
}

void MVScore::ResetAllDynamicTempoBinding(LVector<MVDynamicTempoBindingNote>& out)
{
    // Emptied once here, because the function for a single bar only appends.
    out.SetCount(0);
    for (uint32_t i = 0; i < barCount; ++i)
        ResetBarDynamicTempoBinding(out, bars[i]);
}

// --- Bar exchange ---------------------------------------------------------------

void MVScore::RestoreDynamicTempoBinding(LVector<MVDynamicTempoBindingNote>& records)
{
    // Runs backwards so that, if a change was recorded twice, its earliest record is applied last
    // and wins.
    for (uint64_t k = records.GetCount(); k-- > 0;) {
        const MVDynamicTempoBindingNote& record = records[k];
        MVDynamicTempo* tempo = record.tempo;
        if (!tempo || !tempo->bar)
            continue;
        MVCell* first = tempo->bar->GetCell(0);
        // Only a cell of the change's own bar: the record may outlive a
        // stave the cell belonged to.
        MVCell* cell = record.cell && record.cell->bar == tempo->bar ? record.cell : first;
        if (!cell)
            continue;
        tempo->cell = cell;
        // A note that has since gone elsewhere is not bound to.
        const MVCell* noteCell = record.note ? record.note->GetCell() : nullptr;
        // Only a note in the bar's first cell is bound again. The null test keeps a note without a
        // cell from matching a first cell that does not exist.
        tempo->binding.note = noteCell && noteCell == first ? record.note : nullptr;
        tempo->link.Dirty();
    }
    // With the records gone, a second call cannot apply them again to changes that have since been
    // edited.
    records.SetCount(0);
    bLayoutDirty = true;
}

void MVScore::MoveBarText(MVBar& to, MVBar& from)
{
    for (uint32_t i = 0; i < staveCount; ++i) {
        MVCell* source = from.GetCell(i);
        MVCell* target = to.GetCell(i);
        // Were both cells the same, each text would return to the head of the list being emptied
        // and the loop below would not end. A stave that either bar lacks keeps its texts where
        // they are.
        if (!source || !target || source == target)
            continue;
        while (MVCellText* text = source->cellTexts.GetHead()) {
            DetachCellText(text);
            // A text the list did not know would come round again.
            if (text->cell)
                break;
            AttachCellText(text, target);
        }
    }
    bLayoutDirty = true;
}
