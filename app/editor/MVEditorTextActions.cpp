// The title and score texts, the lyric of a verse, tempo marks, and the
// display style, font, defaults and editor of chord symbols.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/commands/MVCellMarkCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVLyricCommands.h"
#include "app/commands/MVTextCommands.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorActionCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVLyricTextDialogs.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVText.h"
#include "app/tools/MVLyricOperations.h"
#include "library/core/LSettings.h"

namespace {

// Sizes are equal within the float's own step at 1.
bool MVTextSizeEqual(float a, float b) { return std::fabs(a - b) <= 1.0f / 8388608.0f; }

// The tolerance in MVTextSizeEqual is absolute, so at size 12, where neighbouring floats lie about
// 2^-20 apart, only identical sizes pass; it gives leeway only to small values such as a size of
// 0.5.
bool MVTextFontEqual(const LFontAttributes& a, const LFontAttributes& b)
{
    return std::strcmp(a.szFamily, b.szFamily) == 0 && MVTextSizeEqual(a.size, b.size) && a.sizeUnit == b.sizeUnit &&
           MVTextSizeEqual(a.secondFactor, b.secondFactor) && a.style == b.style;
}

// Red, green and blue alone decide; a difference in any other component would not count as a
// change.
bool MVTextColourEqual(const LGuiColor& a, const LGuiColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

bool MVTextUnchanged(const MVText& text, const MVTitleTextDialog& dialog)
{
    // The lengths are compared first, so memcmp stays within both texts. The type is left out
    // because the dialog only carries it along from the text.
    const uint64_t length = std::strlen(dialog.text);
    return text.text.GetLength() == length && std::memcmp(text.text.GetString(), dialog.text, length) == 0 &&
           MVTextFontEqual(text.font, dialog.font) && MVTextColourEqual(text.color, dialog.colour);
}

void MVTextDialogFrom(const MVText& text, MVTitleTextDialog& dialog)
{
    dialog.type = text.type;
    // The copy is bounded by the dialog's own array and always terminated, which the strlen in
    // MVTextUnchanged depends on.
    std::snprintf(dialog.text, sizeof dialog.text, "%s", text.text.GetString());
    dialog.font = text.font;
    dialog.colour = text.color;
}

// The display flags a chord shows: without a fretted string only its name.
uint8_t MVEffectiveChordFlags(const MVChord& chord)
{
    const MVChordInfo& info = chord.chordInfo;
    bool fretted = false;
    // A fret byte with its top bit clear counts as fretted, and one such string is enough. The
    // second bound keeps the loop inside the array whatever stringCount says.
    for (unsigned i = 0; i < info.stringCount && i < MVChordInfo::kMaxStrings; ++i)
        fretted = fretted || (info.frets[i] & 0x80) == 0;
    // The two low bits are replaced by kDisplayName and the higher bits pass through; the stored
    // flags stay as they are.
    if (!fretted)
        return static_cast<uint8_t>((info.display & ~3u) | MVChordInfo::kDisplayName);
    return info.display;
}

// A verse line's own font is one with a family and a size.
bool MVLyricLineOwnStyle(const MVScore& score, unsigned char line)
{
    auto inUse = [](const LFontAttributes& f) { return f.szFamily[0] != 0 && f.size > 0; };
    if (line == 0)
        return inUse(score.verse0LyricFont) || score.bVerse0ColorSet;
    const uint64_t i = line - 1u;
    // The vectors may be shorter than the line number, and a line past their end has no style of
    // its own. Either a usable font or a set colour is enough to make the style the line's own.
    const bool font = i < score.verseLyricFonts.GetCount() && inUse(score.verseLyricFonts[i]);
    const bool colour = i < score.verseLyricColorSet.GetCount() && score.verseLyricColorSet[i];
    return font || colour;
}

// Passes ownership of the command to the group, or deletes it when the group reports kNotAdded. A
// null command, as a failed nothrow new leaves it, is skipped, so callers can pass the result of
// new directly.
void MVGroupAdd(MVGroupCommand& group, MVCommand* command)
{
    if (command && group.Add(command) == MVGroupCommand::kNotAdded)
        delete command;
}

} // namespace

MVCommand* MVSetTitleExecution(MVScore* score, const char* text, const LFontAttributes& font, const LGuiColor& colour)
{
    // Null comes back both without a score and when the allocation fails.
    if (!score)
        return nullptr;
    return new (std::nothrow) MVSetTitleCommand(score, text, font, colour);
}

MVCommand* MVSetScoreTextExecution(MVScore& score, MVTextType type, const char* text, const LFontAttributes& font,
                                   const LGuiColor& colour)
{
    return new (std::nothrow) MVSetScoreTextCommand(score, type, text, font, colour);
}

// Sets the score's default style only; chords already in the score are restyled one by one through
// MVSetChordNameStyleExecution, as CmChordStyleDefault does.
MVCommand* MVSetDefaultChordNameStyleExecution(MVScore& score, const LFontAttributes& font, const LGuiColor& colour)
{
    return new (std::nothrow) MVSetDefaultChordNameStyleCommand(score, font, colour);
}

MVCommand* MVSetChordNameStyleExecution(MVScore& score, MVChord& chord, const LFontAttributes& font,
                                        const LGuiColor& colour)
{
    return new (std::nothrow) MVSetChordNameStyleCommand(score, chord, font, colour);
}

// --- Title and score texts ------------------------------------------------------------

void MVEditorView::CmTitleEdit()
{
    if (!pScore)
        return;
    // A pending auto-save is written before the dialog opens, so the file holds the score as it
    // was before this edit.
    if (bAutoSavePending && szAutoSavePath[0]) {
        Save(szAutoSavePath, false, true);
        bAutoSavePending = false;
    }
    MVTitle& title = pScore->title;
    MVTitleTextDialog dialog;
    MVTextDialogFrom(title, dialog);
    dialog.view = this;
    // Cancelling, or confirming without a change, ends here and issues no command.
    if (!dialog.Open(pPresenter) || MVTextUnchanged(title, dialog))
        return;
    // Read before the command runs, because title refers to the score's live title and would no
    // longer be empty afterwards.
    const bool wasEmpty = title.text.GetLength() == 0;
    // The group gets a name only for a first title, the one case where more commands can follow
    // the title's. It has to be declared before the first DoCommand so that its scope covers them
    // all.
    MVLinkedGroup group(commandStack, wasEmpty ? "Set title" : nullptr);
    DoCommand(MVSetTitleExecution(pScore, dialog.text, dialog.font, dialog.colour));
    if (!wasEmpty)
        return;
    // The texts under an untitled score's title are placed anew with it.
    const MVTextType types[] = {MVTextTypeComposer, MVTextTypeLyricist};
    for (MVTextType type : types) {
        const MVText* text = pScore->GetScoreText(type);
        // An absent or empty text is skipped, so naming the score never issues a command for a
        // blank composer or lyricist.
        if (!text || text->text.GetLength() == 0)
            continue;
        // The command keeps its own copies, so the text may change under it.
        DoCommand(MVSetScoreTextExecution(*pScore, type, text->text.GetString(), text->font, text->color));
    }
}

void MVEditorView::CmPlaceholderEdit(const MVText* text)
{
    if (!pScore || !text)
        return;
    if (bAutoSavePending && szAutoSavePath[0]) {
        Save(szAutoSavePath, false, true);
        bAutoSavePending = false;
    }
    MVTitleTextDialog dialog;
    MVTextDialogFrom(*text, dialog);
    dialog.view = this;
    if (!dialog.Open(pPresenter) || MVTextUnchanged(*text, dialog))
        return;
    // The type is taken from the text being edited, not from the dialog, so an edit cannot turn
    // one kind of text into another.
    DoCommand(MVSetScoreTextExecution(*pScore, text->type, dialog.text, dialog.font, dialog.colour));
}

// --- Lyric style -----------------------------------------------------------------------

void MVEditorView::CmLyricsStyle()
{
    if (!pScore)
        return;
    MVLyricStyleDialog dialog;
    dialog.defaultFont = pScore->defaultLyricFont;
    dialog.defaultColour = pScore->defaultLyricColor;
    for (unsigned k = 0; k < MVLyricStyleDialog::kLines; ++k) {
        const unsigned char line = static_cast<unsigned char>(k);
        // The flag tells whether the line has its own style, while the font and colour below come
        // from the score's getters, so a line on the default still has values to show.
        dialog.lines[k].useDefault = !MVLyricLineOwnStyle(*pScore, line);
        dialog.lines[k].font = pScore->GetLyricFont(line);
        dialog.lines[k].colour = pScore->GetLyricColor(line);
    }
    if (!dialog.Open(pPresenter))
        return;
    auto* group = new (std::nothrow) MVGroupCommand("Set Lyrics style");
    if (!group)
        return;
    // The default is compared by itself and goes into the group ahead of the lines, so it takes a
    // command only when its font or colour really differs.
    if (!MVTextFontEqual(dialog.defaultFont, pScore->defaultLyricFont) ||
        !MVTextColourEqual(dialog.defaultColour, pScore->defaultLyricColor))
        MVGroupAdd(*group, new (std::nothrow)
                               MVSetScoreLyricDefaultPropCommand(*pScore, dialog.defaultFont, dialog.defaultColour));
    for (unsigned k = 0; k < MVLyricStyleDialog::kLines; ++k) {
        const unsigned char line = static_cast<unsigned char>(k);
        const MVLyricStyleDialog::Line& wanted = dialog.lines[k];
        // Null font and colour take the line's own style away. The command is added only when
        // there is such a style, so a line already on the default adds nothing to the group.
        if (wanted.useDefault) {
            if (MVLyricLineOwnStyle(*pScore, line))
                MVGroupAdd(*group, new (std::nothrow) MVSetScoreLyricPropCommand(*pScore, line, nullptr, nullptr));
            continue;
        }
        if (MVTextFontEqual(pScore->GetLyricFont(line), wanted.font) &&
            MVTextColourEqual(pScore->GetLyricColor(line), wanted.colour))
            continue;
        const LFontAttributes font = MVLyricLineFont(wanted.font, pScore->GetLyricFont(line));
        MVGroupAdd(*group, new (std::nothrow) MVSetScoreLyricPropCommand(*pScore, line, &font, &wanted.colour));
    }
    // With nothing to change the group was never handed to DoCommand, so it is still owned here
    // and must be deleted.
    if (group->GetCount() == 0) {
        delete group;
        return;
    }
    // A running operation is cancelled only once there is a change to make; closing the dialog
    // without one leaves it running.
    CancelOperation();
    DoCommand(group);
}

// --- Lyric of a verse -----------------------------------------------------------------

void MVEditorView::CmEditLryic(unsigned char verse)
{
    MVPitch* pitch = GetContextPitch();
    // Verses 0 to 5 are accepted. The class check is what makes the cast to MVNote below valid.
    if (!pScore || !pitch || !pitch->note || verse > 5 || pitch->note->GetNoteClassType() != MVNoteClassNote)
        return;
    MVNote& note = *static_cast<MVNote*>(pitch->note);
    CancelOperation();
    // A lyric the note already has for this verse is reopened; a new one is started only when the
    // search finds none, so the note does not get a second lyric for the verse.
    for (LListIterator<MVLyric> it(note.lyrics.GetHead()); it.IsValid(); it.Next())
        if (it.Get()->verse == verse) {
            StartOperation(MVCreateLyricTextOperation(it.Get()));
            return;
        }
    MVCellBinding binding;
    binding.note = &note;
    binding.x = note.position;
    // The new lyric takes the height of the previous one in the same verse, which keeps the line
    // level even where that lyric was moved; the first lyric of a verse falls back to the default
    // height.
    const MVLyric* previous = MVGetPreviousLyric(note, verse);
    binding.y = previous ? previous->binding.y : pScore->GetDefaultLyricYPos(note, verse);
    StartOperation(MVCreateLyricTextOperation(verse, note.GetCell(), binding));
}

// --- Tempo ------------------------------------------------------------------------------

void MVEditorView::ChangeTempo(int visible, unsigned int bpm, unsigned int beat, int second, const char* text,
                               unsigned int first, unsigned int count, bool replace)
{
    if (!pScore || first >= pScore->barCount)
        return;
    // Resolves the "keep" arguments against the bar it is given, so one call can leave different
    // values in different bars. With bpm 0 and beat 0, a bar at 96 stays at 96 and one at 120
    // stays at 120. For visible and second, 2 shows, 0 keeps and other values hide.
    auto set = [&](const MVBar& bar) {
        // 0 keeps the bar's own value; a bar without a mark shows none.
        const bool shown = visible == 0 ? bar.bTempoMark && bar.bShowTempoMark : visible == 2;
        const bool secondShown = second == 0 ? bar.bTempoMark && bar.bShowTempoText : second == 2;
        DoCommand(MVSetMetronomeExecution(pScore, true, shown, bpm ? bpm : bar.tempo, beat ? beat : bar.tempoBeatUnit,
                                          secondShown, text, bar.index));
    };
    MVBar* firstBar = pScore->GetBar(first);
    if (!firstBar)
        return;
    // A count of 0 is treated like 1: the first bar alone is set, without a group.
    if (count <= 1) {
        set(*firstBar);
        return;
    }
    // Comparing with the bars that remain avoids a wrap in first + count. With 10 bars and first
    // 4, a count of 3 ends before bar 7, while a count of UINT_MAX ends at 10.
    const unsigned last = count > pScore->barCount - first ? pScore->barCount : first + count;
    MVLinkedGroup group(commandStack, "Change all tempos");
    // Replacing deletes the marks after the first bar and then sets the first bar, leaving the
    // range with a single mark.
    if (replace) {
        for (unsigned b = first + 1; b < last; ++b)
            if (MVBar* bar = pScore->GetBar(b); bar && bar->bTempoMark)
                DoCommand(new (std::nothrow) MVDeleteMetronomeCommand(pScore, bar));
        set(*firstBar);
        return;
    }
    set(*firstBar);
    // Without replace, later bars are set only where they already have a mark; the first bar is
    // set whether it had one or not.
    for (unsigned b = first + 1; b < last; ++b)
        if (MVBar* bar = pScore->GetBar(b); bar && bar->bTempoMark)
            set(*bar);
}

void MVEditorView::CmMetronomeMarkEdit(MVBar* bar)
{
    if (!pScore || !bar)
        return;
    // The bar's timing is brought up to date before its tempo and beat unit are read into the
    // dialog.
    pScore->UpdateBarTiming(bar);
    MVMetronomeMarkDialog dialog;
    dialog.barIndex = bar->index;
    dialog.bpm = bar->tempo;
    dialog.beatUnit = bar->tempoBeatUnit;
    dialog.visible = false;
    dialog.second = bar->bShowTempoText;
    std::snprintf(dialog.text, sizeof dialog.text, "%s", bar->tempoText);
    if (!dialog.Open(pPresenter))
        return;
    DoCommand(new (std::nothrow) MVSetMetronomeCommand(pScore, bar->index, dialog.bpm, dialog.beatUnit, true,
                                                       dialog.visible, dialog.second, dialog.text));
}

// --- Chords -------------------------------------------------------------------------------

void MVEditorView::ChangeChordDisplayMode(unsigned char mode, unsigned int first, unsigned int count,
                                          unsigned int stave)
{
    if (!pScore || first >= pScore->barCount)
        return;
    // A stave index at or past the stave count stands for all staves. A single stave is accepted
    // only when it is a standard staff.
    const bool all = stave >= pScore->staveCount;
    if (!all) {
        const MVStave* one = pScore->GetStave(stave);
        if (!one || one->staffType != MVStaffTypeStandard)
            return;
    }
    auto* group = new (std::nothrow) MVGroupCommand("Change chord display style group");
    if (!group)
        return;
    const unsigned last = count > pScore->barCount - first ? pScore->barCount : first + count;
    for (unsigned b = first; b < last; ++b)
        for (uint32_t s = all ? 0 : stave; s < (all ? pScore->staveCount : stave + 1); ++s) {
            MVCell* cell = pScore->GetCell(b, s);
            if (!cell)
                continue;
            for (LListIterator<MVChord> it(cell->chords.GetHead()); it.IsValid(); it.Next()) {
                // The comparison uses what the chord shows, not what it stores: a chord without a
                // fretted string already counts as name only, so asking for that mode leaves it
                // out even if its stored flags say more.
                if (MVEffectiveChordFlags(*it.Get()) == mode)
                    continue;
                auto* change = new (std::nothrow) MVSetChordFlagCommand(pScore, it.Get(), mode);
                if (change && group->Add(change) == MVGroupCommand::kNotAdded)
                    delete change;
            }
        }
    if (group->GetCount() == 0) {
        delete group;
        return;
    }
    DoCommand(group);
}

void MVEditorView::CmChordStyleDefault()
{
    // The kind check guards the cast below; pContextItem is treated as a chord only for kind 12.
    if (!pScore || nContextItemKind != 12 || !pContextItem)
        return;
    MVChord& chord = *static_cast<MVChord*>(pContextItem);
    // Copies: the commands below change the chord itself.
    const LFontAttributes font = chord.font;
    const LGuiColor colour = chord.colour;
    const uint8_t flags = chord.chordInfo.display;
    char text[8];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(flags));
    // The flags are stored as decimal text, at most "255", which fits the buffer. This setting is
    // written directly, not through a command.
    LUserSettingSetString("Settings", "ChordFlag", text);
    // The inner braces end the linked group before EndBatch, so the whole set of commands is
    // closed while the batch is still open.
    BeginBatch();
    {
        MVLinkedGroup group(commandStack, "Set default chord display style");
        DoCommand(MVSetDefaultChordNameStyleExecution(*pScore, font, colour));
        for (uint32_t b = 0; b < pScore->barCount; ++b)
            for (uint32_t s = 0; s < pScore->staveCount; ++s) {
                MVCell* cell = pScore->GetCell(b, s);
                if (!cell)
                    continue;
                for (LListIterator<MVChord> it(cell->chords.GetHead()); it.IsValid(); it.Next()) {
                    DoCommand(MVSetChordNameStyleExecution(*pScore, *it.Get(), font, colour));
                    DoCommand(new (std::nothrow) MVSetChordFlagCommand(pScore, it.Get(), flags));
                }
            }
    }
    EndBatch();
}

void MVEditorView::CmChordFont()
{
    if (!pScore || nContextItemKind != 12 || !pContextItem)
        return;
    // The chord keeps its size in staff heights; without a staff height
    // there is nothing to convert by.
    const float height = pScore->staveHeight;
    if (!std::isfinite(height) || height <= 0)
        return;
    MVChord& chord = *static_cast<MVChord*>(pContextItem);
    MVChordFontDialog dialog;
    dialog.font = chord.font;
    // The dialog works in sizes multiplied by the staff height, and the result is divided by it
    // again. With a height of 40, a stored 0.5 is shown as 20, and choosing 24 stores 0.6.
    dialog.font.size = chord.font.size * height;
    dialog.font.sizeUnit = LFontAttributes::kUnitContext;
    dialog.colour = chord.colour;
    if (!dialog.Open(pPresenter))
        return;
    dialog.font.size /= height;
    // The unit is set again because the dialog may have changed it, while the divided size is
    // meant in this unit.
    dialog.font.sizeUnit = LFontAttributes::kUnitContext;
    DoCommand(MVSetChordNameStyleExecution(*pScore, chord, dialog.font, dialog.colour));
}

void MVEditorView::CmChordEdit(MVChord* chord)
{
    if (!chord)
        return;
    MVChordEditorDialog dialog;
    // The dialog edits a copy, so the chord stays untouched until the command runs, and cancelling
    // or confirming an equal record issues none.
    dialog.info = chord->chordInfo;
    if (dialog.Open(pPresenter) && dialog.info != chord->chordInfo)
        DoCommand(MVSetChordInfoExecution(pScore, chord, dialog.info));
}
