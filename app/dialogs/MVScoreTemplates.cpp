/*
 * Builds a new score from the choices held in MVScoreWizardData. MVBuildWizardScore loads a
 * template file or sets up a blank score, then applies time and key, the number of bars, bars per
 * line, lines per page and the texts. That order counts: line spacing needs the final bars, and
 * page breaks need the final lines. SetTemplateFilePath reads a template ahead of this, to find
 * the time and key that its bars share.
 */
#include "app/dialogs/MVScoreTemplates.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "app/commands/MVCommand.h"
#include "app/commands/MVPageCommands.h"
#include "app/files/MVScoreFile.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "mac/windows/LMacWindow.h"

namespace {

// Bars a wizard run may add: far more than the fields allow.
constexpr int kMVTemplateMaxNewBars = 10000;

// Compares without regard to case for A to Z; other bytes must match exactly. A path that is just
// the start of the other fails, because its terminator differs from the other's next character.
// Neither pointer may be null.
bool MVTemplateSamePath(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

// A score that lacks this text is left alone. The text is cut to 259 bytes, and the size is zeroed
// because it belonged to the old wording.
void MVTemplateSetText(MVScore& score, MVTextType type, const char* text)
{
    if (MVText* t = score.GetScoreText(type)) {
        char cut[260];
        LMacCopyLimited(cut, sizeof cut, text);
        t->SetText(cut);
        t->width = 0;
        t->height = 0;
    }
}

} // namespace

MVScoreWizardData::MVScoreWizardData()
{
    // The strings must be terminated before first use: SetTemplateFilePath compares a new path
    // with szTemplatePath.
    LMacCopyLimited(szTitle, sizeof szTitle, "Untitled Score");
    szLyricist[0] = szComposer[0] = szCopyright[0] = 0;
    szTemplatePath[0] = 0;
}

void MVScoreWizardData::SetTitle(const char* text)
{
    LMacCopyLimited(szTitle, sizeof szTitle, text);
}

void MVScoreWizardData::SetLyricist(const char* text)
{
    LMacCopyLimited(szLyricist, sizeof szLyricist, text);
}

void MVScoreWizardData::SetComposer(const char* text)
{
    LMacCopyLimited(szComposer, sizeof szComposer, text);
}

void MVScoreWizardData::SetCopyright(const char* text)
{
    LMacCopyLimited(szCopyright, sizeof szCopyright, text);
}

// Stores the template choice and works out what the wizard can preset from it. A kind or key of -1
// means that the template has no single value. The id is stored before any return, so it changes
// even when the path doesn't.
void MVScoreWizardData::SetTemplateFilePath(const char* path, unsigned id)
{
    nTemplateId = id;
    if (!path || !*path) {
        // A blank template presets nothing: no file's values may linger.
        szTemplatePath[0] = 0;
        nTemplateTimeKind = -1;
        nTemplateKey = -1;
        return;
    }
    // The values found for this path still hold, so the file isn't loaded a second time.
    if (MVTemplateSamePath(path, szTemplatePath))
        return;
    LMacCopyLimited(szTemplatePath, sizeof szTemplatePath, path);
    // Cleared before loading, so a file that can't be read leaves no values of the previous
    // template.
    nTemplateTimeKind = -1;
    nTemplateKey = -1;
    // The whole score is loaded just to look at it, and is deleted again at the end.
    MVScore* temporary = new (std::nothrow) MVScore;
    if (!temporary)
        return;
    if (MVLoadScore(temporary, szTemplatePath) && temporary->barCount > 0 && temporary->GetBar(0)) {
        (void)temporary->AlternatePageSizeA4AsLetter();
        const MVBar* first = temporary->GetBar(0);
        const MVTimeSignature time = first->timeSignature;
        const MVCell* firstCell = first->GetCell(0);
        // Both start as true and are disproved bar by bar; without a first cell there is no key to
        // compare. Bars in 4/4, 4/4 and 3/4 that are all in C give no common time but do give the
        // key. The loop stops early once both have failed.
        bool sameTime = true, sameKey = firstCell != nullptr;
        const MVKeyType key = firstCell ? firstCell->key : MVKeyC;
        for (uint32_t b = 0; b < temporary->barCount && (sameTime || sameKey); ++b) {
            const MVBar* bar = temporary->GetBar(b);
            if (!bar)
                continue;
            if (!(bar->timeSignature == time))
                sameTime = false;
            // Every cell of the bar is checked, so staves in different keys also mean no common
            // key.
            for (uint32_t c = 0; c < bar->cellCount && sameKey; ++c)
                if (const MVCell* cell = bar->GetCell(c))
                    if (cell->key != key)
                        sameKey = false;
        }
        // Beats and unit are written only along with the kind, so they count only while the kind
        // isn't -1.
        if (sameTime) {
            nTemplateTimeKind = time.form;
            nTemplateTimeBeats = int(time.beats);
            nTemplateTimeUnit = int(time.beatUnit);
        }
        if (sameKey)
            nTemplateKey = int(key);
    }
    delete temporary;
}

// Adds one part, one stave and one bar to the score. The stave is made as a standard one with five
// lines and is turned into the wanted type once it is attached.
void MVInitEmptyScore(MVScore& score, MVStaffType type)
{
    MVPart* part = MVScore::CreatePart();
    score.AttachPart(part, kMVIndexNone);
    MVStave* stave = MVScore::CreateStave(MVStaffTypeStandard, 5);
    score.AttachStave(stave, part, kMVIndexNone, nullptr, nullptr);
    score.SetStaveType(stave, type, 0, false);
    MVBar* bar = score.CreateBar(5.2f);
    // The only bar is also the last, so it gets the final bar line. MVInsertTemplateMeasures later
    // moves this line to the new last bar.
    bar->endBarLine = MVBarLineEnd;
    bar->MarkChanged();
    score.bLayoutDirty = true;
    score.AttachBars(&bar, 1, kMVIndexNone);
    score.CommitChange();
    // Set after the commit, so the freshly built score counts as unmodified.
    score.bUnmodified = true;
}

// Moves the tempo position to 2.0 in bars that have no tempo mark and still stand at zero. A
// position of 1.5, say, was set on purpose or by the template and stays.
void MVResetMetronomePositionY(MVScore& score)
{
    for (uint32_t b = 0; b < score.barCount; ++b) {
        MVBar* bar = score.bars[b];
        if (!bar || bar->bTempoMark || !(std::fabs(bar->tempoMarkY) < 0.0001f))
            continue;
        bar->tempoMarkY = 2.0f;
        bar->MarkChanged();
    }
}

// Returns 1 once the blank score for this id is set up, and 0 for an id it doesn't know, on which
// MVBuildWizardScore gives up.
int MVInitTemplateScore(MVScore& score, unsigned id)
{
    switch (id) {
    case kMVBlankTemplateTreble:
        MVInitEmptyScore(score, MVStaffTypeStandard);
        return 1;
    case kMVBlankTemplateTablature:
        MVInitEmptyScore(score, MVStaffTypeTablature);
        return 1;
    case kMVBlankTemplateDrums:
        MVInitEmptyScore(score, MVStaffTypePercussion);
        return 1;
    case kMVBlankTemplateNumbered:
        MVInitEmptyScore(score, MVStaffTypeNumbered);
        return 1;
    case kMVBlankTemplateTablature5:
        MVInitEmptyScore(score, MVStaffTypeTablature);
        if (MVStave* stave = score.GetStave(0))
            score.SetStaveType(stave, MVStaffTypeTablature, 5, false);
        // MVInitEmptyScore has already committed, so the later change to five lines needs a commit
        // of its own.
        score.CommitChange();
        return 1;
    case kMVBlankTemplateSnare: {
        MVInitEmptyScore(score, MVStaffTypePercussion);
        MVStave* stave = score.GetStave(0);
        if (!stave)
            return 0;
        score.SetStaveType(stave, MVStaffTypePercussion, 1, false);
        MVDrumKitMap* kit = new (std::nothrow) MVDrumKitMap;
        if (kit) {
            LMacCopyLimited(kit->name, sizeof kit->name, "Snare");
            MVUnpitchedInstrument snare;
            LMacCopyLimited(snare.name, sizeof snare.name, "Acoustic Snare");
            // On the stave's one line.
            snare.staffPosition = 0;
            // The sound key and the slot used in SetInstrument below are the same number and
            // change together.
            snare.soundKey = 38;
            snare.bDefault = true;
            kit->SetInstrument(38, snare);
            kit->UpdateShare();
            // Once attached, the kit belongs to the score and the stave refers to it by id. If
            // attaching fails it is still owned here and is deleted. Either way, or without memory
            // for a kit, the one-line stave remains and the result is 1.
            if (score.AttachCustomizedDrumKitMap(kit, false))
                stave->drumKitMapId = uint32_t(kit->id);
            else
                delete kit;
        }
        score.bLayoutDirty = true;
        score.CommitChange();
        return 1;
    }
    default:
        return 0;
    }
}

// Appends n bars modelled on the last one and moves the closing bar line to the new end. A score
// closed by an end line that gets 3 bars has standard lines on its old last bar and the first two
// new ones, and the end line on the third.
void MVInsertTemplateMeasures(MVScore& score, int n)
{
    if (n <= 0 || score.barCount == 0)
        return;
    if (n > kMVTemplateMaxNewBars)
        n = kMVTemplateMaxNewBars;
    MVBar* last = score.GetBar(score.barCount - 1);
    if (!last)
        return;
    MVBar** bars = new (std::nothrow) MVBar*[unsigned(n)];
    if (!bars)
        return;
    int made = 0;
    // "made" counts the bars that exist so far, so a failure halfway destroys exactly those.
    for (; made < n; ++made) {
        MVBar* bar = score.CreateBar(5.2f);
        if (!bar)
            break;
        score.CopyBarProperties(bar, last);
        bars[made] = bar;
    }
    // Saved before the old last bar gets a standard line; both the new last bar and the rollback
    // need it.
    const MVBarLineType saved = last->endBarLine;
    if (made > 0) {
        last->endBarLine = MVBarLineStandard;
        last->MarkChanged();
        for (int i = 0; i < made; ++i)
            bars[i]->endBarLine = MVBarLineStandard;
        bars[made - 1]->endBarLine = saved;
        for (int i = 0; i < made; ++i)
            bars[i]->MarkChanged();
    }
    if (made < n || !score.AttachBars(bars, unsigned(made), kMVIndexNone)) {
        // All or nothing: the score keeps its bar line and bars.
        for (int i = 0; i < made; ++i)
            score.DestroyBar(bars[i]);
        last->endBarLine = saved;
    }
    // Frees only the array of pointers: attached bars live on in the score.
    delete[] bars;
    score.bLayoutDirty = true;
}

// Commits first, so that the bars are spaced out on a score with no changes pending.
void MVTemplateLineMeasures(MVScore& score, int n)
{
    if (n <= 0)
        return;
    score.CommitChange();
    MVRespaceBarsEvenly(score, unsigned(n));
}

// Gives no page more than n lines by breaking before line n + 1. With n = 4 and 10 lines on the
// first page, system 4 gets a break; the next page then starts there and is checked in its turn.
// Pages with n lines or fewer are left as they are.
void MVTemplatePageLines(MVScore& score, int n)
{
    if (n <= 0)
        return;
    score.CommitChange();
    // Each break moves systems onto a later page; no more breaks than bars.
    uint32_t breaks = 0;
    for (uint32_t p = 0; p < score.pageCount && breaks <= score.barCount; ++p) {
        // Page and system are looked up afresh on every pass, because the commit below can change
        // both lists, and pageCount with them.
        const MVPage* page = score.pages[p];
        if (!page || page->systemCount <= uint32_t(n))
            continue;
        const uint32_t s = page->firstSystem + uint32_t(n);
        const MVSystem* system = s < score.systemCount ? score.systems[s] : nullptr;
        MVBar* bar = system ? score.GetBar(system->firstBar) : nullptr;
        // The bar already has this break, so setting it again would change nothing.
        if (!bar || bar->layoutBreak == 3)
            continue;
        bar->layoutBreak = 3;
        bar->MarkChanged();
        score.bLayoutDirty = true;
        score.CommitChange();
        ++breaks;
    }
}

namespace {

// A bar that holds nothing but rests: no notes, texts, dynamics, chord
// symbols, handbell marks, range marks, simile or multi-bar rest.
bool MVTemplateBarIsBlank(const MVBar& bar)
{
    if (bar.multiRestCount)
        return false;
    for (uint32_t c = 0; c < bar.cellCount; ++c) {
        const MVCell* cell = bar.GetCell(c);
        if (!cell)
            continue;
        if (!cell->cellTexts.IsEmpty() || !cell->dynamics.IsEmpty() || !cell->chords.IsEmpty() ||
            !cell->handbellMarks.IsEmpty() || cell->simile)
            return false;
        if (cell->HasRangeMarks()) {
            // EditMarks isn't const, hence the cast; the marks are only counted here, and lists
            // that are all empty still leave the bar blank.
            const MVCellRangeMarks& marks = *const_cast<MVCell*>(cell)->EditMarks();
            if (marks.hairpins.GetCount() || marks.octaveMarks.GetCount() || marks.pedalLines.GetCount() ||
                marks.guitarLines.GetCount() || marks.vibratos.GetCount())
                return false;
        }
        // All voices are walked; a rest that carries lyrics counts as content.
        for (const MVVoice& voice : cell->voices)
            for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
                if (!n->IsRest() || n->lyrics.GetHead())
                    return false;
    }
    return true;
}

} // namespace

void MVRemoveTemplateMeasures(MVScore& score, int n)
{
    // Blank bars only, from the end: a template's own music stays.
    uint32_t count = 0;
    // Stops at the first bar with content and always leaves one bar. Of 8 bars with 5 to remove,
    // where just the last two are blank, 2 go; of 4 blank bars with 10 to remove, 3 go.
    while (n > 0 && count + 1 < score.barCount) {
        const MVBar* bar = score.GetBar(score.barCount - 1 - count);
        if (!bar || !MVTemplateBarIsBlank(*bar))
            break;
        ++count;
        --n;
    }
    if (count == 0)
        return;
    MVBar* first = score.GetBar(score.barCount - count);
    MVBar* last = score.GetBar(score.barCount - 1);
    MVBar* kept = score.GetBar(score.barCount - count - 1);
    if (!first || !last || !kept)
        return;
    // Read now, since the bar that has it is destroyed below; the kept bar takes it over, so the
    // score closes as before.
    const MVBarLineType ending = last->endBarLine;
    MVBar** gone = new (std::nothrow) MVBar*[count];
    if (!gone)
        return;
    // The pointers are gathered while the bars can still be reached by index; after detaching,
    // this array is the way to destroy them.
    for (uint32_t i = 0; i < count; ++i)
        gone[i] = score.GetBar(score.barCount - count + i);
    if (score.DetachBars(first, count)) {
        for (uint32_t i = 0; i < count; ++i)
            score.DestroyBar(gone[i]);
        kept->endBarLine = ending;
        kept->MarkChanged();
    }
    delete[] gone;
    score.bLayoutDirty = true;
}

// Returns 0 when the template can't be loaded or the blank id is unknown, else 1. Bar counts that
// can't be met in full don't make it fail.
int MVBuildWizardScore(MVScore& score, const MVScoreWizardData& data)
{
    if (data.szTemplatePath[0]) {
        if (!MVLoadScore(&score, data.szTemplatePath))
            return 0;
        (void)score.AlternatePageSizeA4AsLetter();
    } else if (!MVInitTemplateScore(score, data.nTemplateId)) {
        return 0;
    }
    // A value out of range, such as -1, means that the template's own time or key stays. The two
    // are judged separately, so one can be replaced without the other.
    const bool time = data.nTimeKind >= 0 && data.nTimeKind <= MVTimeFree;
    const bool key = data.nKey >= 0 && data.nKey <= MVKeyLastFlat;
    if ((time || key) && score.barCount > 0) {
        MVTimeSignature signature;
        signature.form = data.nTimeKind;
        // Zero or negative numbers fall back to 4, so 0 and 0 give 4/4, while 3 and 8 are used as
        // given.
        signature.beats = uint32_t(data.nTimeBeats > 0 ? data.nTimeBeats : 4);
        signature.beatUnit = uint32_t(data.nTimeUnit > 0 ? data.nTimeUnit : 4);
        // Done before the bar count is adjusted: bars added later aren't visited here but copy
        // their properties from the last bar.
        for (uint32_t b = 0; b < score.barCount; ++b) {
            MVBar* bar = score.GetBar(b);
            if (!bar)
                continue;
            if (time)
                score.SetTimeSignature(bar, signature);
            if (key && score.staveCount > 0)
                for (uint32_t c = 0; c < bar->cellCount; ++c)
                    if (MVCell* cell = bar->GetCell(c))
                        score.SetKeySignature(cell, MVKeyType(data.nKey), nullptr);
        }
        score.bLayoutDirty = true;
    }
    // The number of bars asked for, on every template: bars are added, or
    // the template's blank bars past the count go.
    if (data.nMeasureCount > 0 && uint32_t(data.nMeasureCount) > score.barCount)
        MVInsertTemplateMeasures(score, data.nMeasureCount - int(score.barCount));
    else if (data.nMeasureCount > 0 && uint32_t(data.nMeasureCount) < score.barCount)
        MVRemoveTemplateMeasures(score, int(score.barCount) - data.nMeasureCount);
    if (data.nMeasuresPerLine > 0)
        MVTemplateLineMeasures(score, data.nMeasuresPerLine);
    if (data.nLinesPerPage > 0)
        MVTemplatePageLines(score, data.nLinesPerPage);
    MVResetMetronomePositionY(score);
    // Texts are written even when empty, so a composer left blank clears the one in the template.
    MVTemplateSetText(score, MVTextTypeTitle, data.szTitle);
    MVTemplateSetText(score, MVTextTypeComposer, data.szComposer);
    MVTemplateSetText(score, MVTextTypeLyricist, data.szLyricist);
    MVTemplateSetText(score, MVTextTypeCopyright, data.szCopyright);
    MVCommandDirtyScoreTexts(score);
    score.bLayoutDirty = true;
    // A loaded template has left its own path here; cleared, the new score no longer names the
    // template as its file.
    score.szFilePath[0] = 0;
    score.CommitChange();
    return 1;
}

// Accepts digits only, so a sign, a space or an empty text fails, and "value" is then left
// untouched. "007" gives 7, and 0 is accepted.
bool MVParseWizardCount(const char* text, int& value)
{
    if (!text || !*text)
        return false;
    long long v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
        // Tested after each digit, so v never exceeds INT_MAX before the next multiplication and
        // can't overflow the long long: 2147483647 passes, 2147483648 fails.
        if (v > INT_MAX)
            return false;
    }
    value = int(v);
    return true;
}
