// The lyric menu's and the cell text's actions: the text dialogs, deleting
// a lyric or its verse, aligning a verse, and lyrics copied and pasted
// without their notes.

#include <cmath>
#include <cstring>
#include <new>

#include "app/commands/MVLyricCommands.h"
#include "app/commands/MVTextCommands.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVLyricTextDialogs.h"
#include "app/files/MVClipboardCopy.h"
#include "app/files/MVFreeLyricsClipboard.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreIterator.h"
#include "mac/windows/LClipboard.h"
#include "platform/drawing/PFont.h"

namespace {

// Returns null for a missing lyric, for one bound to no note and for one bound to another class of
// note, such as a grace note. Callers rely on this single test before they use anything that only
// MVNote has.
MVNote* MVLyricActionNote(MVLyric* lyric)
{
    MVBaseNote* note = lyric ? static_cast<MVBaseNote*>(lyric->binding.note) : nullptr;
    return note && note->GetNoteClassType() == MVNoteClassNote ? static_cast<MVNote*>(note) : nullptr;
}

// The voice number of the note in its cell; 4 when it has none.
unsigned MVLyricActionVoice(MVNote& note)
{
    MVCell* cell = note.GetCell();
    MVVoice* voice = note.GetVoice();
    if (!cell || !voice)
        return MVCell::kVoiceCount;
    // The voice is identified by its address inside the cell, so the number is its position in the
    // voices array.
    for (unsigned v = 0; v < MVCell::kVoiceCount; ++v)
        if (&cell->voices[v] == voice)
            return v;
    return MVCell::kVoiceCount;
}

// Null and empty text count as equal, so a text that was never set and an empty dialog field don't
// register as a change.
bool MVLyricActionSameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

} // namespace

// --- Dialog records ------------------------------------------------------------

bool MVSameFont(const LFontAttributes& a, const LFontAttributes& b)
{
    // The tolerance is absolute and very small: near 12 neighbouring floats lie about 0.00000095
    // apart, so at ordinary font sizes this amounts to exact equality.
    constexpr float kEpsilon = 1.1920929e-7f;
    return std::strcmp(a.szFamily, b.szFamily) == 0 && std::fabs(a.size - b.size) <= kEpsilon &&
           a.sizeUnit == b.sizeUnit && std::fabs(a.secondFactor - b.secondFactor) <= kEpsilon && a.style == b.style;
}

bool MVSameColour(const LGuiColor& a, const LGuiColor& b)
{
    // Only these three components decide; two colours that agree in them are the same to the
    // dialogs.
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Gives the font to store for a verse line. An empty family name is replaced by the system font's,
// unless the wanted font equals the current one, in which case the empty name is kept. Size, unit
// and style pass through as wanted.
LFontAttributes MVLyricLineFont(const LFontAttributes& wanted, const LFontAttributes& current)
{
    LFontAttributes font(wanted);
    if (font.szFamily[0] != 0 || MVSameFont(wanted, current))
        return font;
    PFont* system = PFontCreateSystemFont(PFontGetSystemFontSize());
    const char* family = PFontGetFamilyName(system);
    // The name was obtained from the system font, so it is put to use before that font is
    // released. With no name to be had, the family stays empty.
    if (family && *family)
        font.SetFamily(family);
    PFontRelease(system);
    return font;
}

// Loads the dialog's own fields from the source text and shows it. Edits stay in those fields
// until the caller compares them with the source and issues commands, so a false result leaves the
// score as it was.
bool MVCellTextDialog::Open(MVEditorPresenter* presenter)
{
    if (!source || !presenter)
        return false;
    text = source->text.GetString() ? source->text.GetString() : "";
    font = source->font;
    colour = source->colour;
    return presenter->Present(*this);
}

bool MVLyricTextDialog::Open(MVEditorPresenter* presenter)
{
    if (!source || !score || !presenter)
        return false;
    text = source->text.GetString() ? source->text.GetString() : "";
    // A lyric's font and colour are resolved through the score rather than read from the lyric,
    // which is why the score is required here. CmLyricTextEdit compares against the same two
    // functions.
    font = MVGetLyricFont(*score, source);
    colour = MVGetLyricColor(*score, source);
    return presenter->Present(*this);
}

// --- Editing -------------------------------------------------------------------

void MVEditorView::CmTextEdit(MVCellText* text)
{
    if (!text || !pScore)
        return;
    // A pending automatic save is carried out before the dialog opens, so it holds the score as it
    // stood before this edit. The flag is cleared first so that the save is done once.
    if (bAutoSavePending) {
        bAutoSavePending = false;
        Save(szAutoSavePath, false, true);
    }
    MVCellTextDialog dialog;
    dialog.node = GetLiveNode(pFocusLink);
    dialog.score = pScore;
    dialog.source = text;
    dialog.view = this;
    if (!dialog.Open(pPresenter))
        return;
    // Both comparisons must be made before any command, since the command overwrites the text's
    // font that they read.
    const bool fontChanged = !MVSameFont(dialog.font, text->font);
    const bool changed = fontChanged || !MVSameColour(dialog.colour, text->colour) ||
                         !MVLyricActionSameText(dialog.text.GetString(), text->text.GetString());
    if (!changed)
        return;
    // With the same font the ascent can't change, so the text needs no move and a single command
    // without a group will do.
    if (!fontChanged) {
        DoCommand(new (std::nothrow) MVSetTextCommand(pScore, text, dialog.text.GetString(), dialog.font,
                                                      dialog.colour));
        return;
    }
    // The baseline stays: the top moves up by what the ascent grew.
    const float growth = dialog.font.GetAscent() - text->font.GetAscent();
    MVCellBinding moved = text->binding;
    // Binding positions count in stave heights and grow downwards. If the ascent goes from 10 to
    // 14 with a stave height of 8, y falls by 0.5; a smaller font gives a negative growth and
    // moves the top down.
    moved.y -= growth / pScore->staveHeight;
    MVCell* cell = text->GetCell();
    commandStack.StartGroup("Change Text on Baseline");
    DoCommand(
        new (std::nothrow) MVSetTextCommand(pScore, text, dialog.text.GetString(), dialog.font, dialog.colour));
    // A stave height of zero would make y infinite or not a number. The move is then left out,
    // while the change of text and font still stands.
    if (cell && std::isfinite(moved.y))
        DoCommand(new (std::nothrow) MVMoveTextCommand(pScore, text, cell, moved));
    commandStack.EndGroup();
}

// Text belongs to the one syllable, style to its whole verse, so the two are compared separately
// and sent as separate commands. They share a group whenever the style has changed.
void MVEditorView::CmLyricTextEdit(MVLyric* lyric)
{
    if (!lyric || !pScore)
        return;
    if (bAutoSavePending) {
        bAutoSavePending = false;
        Save(szAutoSavePath, false, true);
    }
    MVLyricTextDialog dialog;
    dialog.node = GetLiveNode(pFocusLink);
    dialog.score = pScore;
    dialog.source = lyric;
    if (!dialog.Open(pPresenter))
        return;
    // Compared with the resolved values that filled the dialog, so closing it without an edit
    // counts as no change.
    const bool styleChanged = !MVSameFont(dialog.font, MVGetLyricFont(*pScore, lyric)) ||
                              !MVSameColour(dialog.colour, MVGetLyricColor(*pScore, lyric));
    const bool textChanged = !MVLyricActionSameText(dialog.text.GetString(), lyric->text.GetString());
    if (!styleChanged && !textChanged)
        return;
    // Only the text differs here; the hyphen and extender flags are handed back as they are so
    // that retyping a syllable keeps them.
    if (!styleChanged) {
        DoCommand(
            MVSetLyricTextExecution(*pScore, lyric, dialog.text.GetString(), lyric->bHyphen, lyric->bExtender));
        return;
    }
    commandStack.StartGroup("Set lyric text and properties");
    if (textChanged)
        DoCommand(
            MVSetLyricTextExecution(*pScore, lyric, dialog.text.GetString(), lyric->bHyphen, lyric->bExtender));
    // The whole verse line takes the style, not the one syllable.
    const LFontAttributes font = MVLyricLineFont(dialog.font, MVGetLyricFont(*pScore, lyric));
    DoCommand(new (std::nothrow) MVSetScoreLyricPropCommand(*pScore, lyric->verse, &font, &dialog.colour));
    commandStack.EndGroup();
}

// --- Deleting and aligning -------------------------------------------------------

void MVEditorView::CmLyricTextDelete(MVLyric* lyric)
{
    if (!lyric || !pScore)
        return;
    // The lyric is handed over for deletion, and nothing below reads it again.
    DoCommand(MVDeleteLyricExecution(*pScore, lyric));
    // The flag is cleared only together with the status refresh; without a main dialog it stays
    // set.
    if (bInfoTextShown && pMainDialog) {
        pMainDialog->UpdateMidiStatus();
        bInfoTextShown = false;
    }
}

void MVEditorView::CmLyricTextDeleteVerse(MVLyric* lyric)
{
    // The verse is reached through the lyric's note, so a lyric without a plain note is refused,
    // while deleting a single lyric makes no such demand.
    if (!lyric || !pScore || !MVLyricActionNote(lyric))
        return;
    DoCommand(new (std::nothrow) MVDeleteLyricVerseCommand(*pScore, lyric, true));
    if (bInfoTextShown && pMainDialog) {
        pMainDialog->UpdateMidiStatus();
        bInfoTextShown = false;
    }
}

void MVEditorView::CmLyricTextAlignVerseVertically(MVLyric* lyric)
{
    if (!lyric || !pScore || !MVLyricActionNote(lyric))
        return;
    DoCommand(new (std::nothrow) MVAlginLyricVerseVerticallyCommand(*pScore, lyric, true));
}

// --- Free lyrics -------------------------------------------------------------------

MVLyric* MVEditorView::GetContextLyric() const
{
    // The context item is an untyped choice told apart by its kind; the cast is valid only for
    // kind 5, and any other kind gives null.
    return nContextItemKind == 5 ? static_cast<MVLyric*>(pContextItem) : nullptr;
}

// Appends the cell's lyrics voice by voice and, within a voice, note by note. The entries point to
// the lyrics in the score, so they have to be used before the score changes.
void MVEditorView::SaveFreeLyrics(MVCell& cell, LVector<MVFreeLyricEntry>& entries)
{
    for (unsigned v = 0; v < MVCell::kVoiceCount; ++v)
        for (MVNote* n = cell.voices[v].notes.GetHead(); n; n = static_cast<MVNote*>(n->next)) {
            // Reset on every note passed, with or without lyrics, so that no index from an earlier
            // copy is left when the bytes are built.
            n->fileIndex = -1;
            for (MVLyric* l = n->lyrics.GetHead(); l; l = l->next)
                entries.Add(MVFreeLyricEntry{l, v});
        }
}

void MVEditorView::CopyAsFreeLyrics()
{
    if (!pScore || !HasBarSelection())
        return;
    LVector<MVFreeLyricEntry> entries;
    const uint32_t first = static_cast<uint32_t>(nBarSelectionStart);
    // The selection may reach past the last bar, so the range is cut at barCount. With 10 bars, a
    // start of 8 and a count of 5, only bars 8 and 9 are read.
    for (uint32_t b = first; b < first + nBarSelectionCount && b < pScore->barCount; ++b) {
        MVBar* bar = pScore->bars[b];
        if (nBarSelectionStave >= 0) {
            if (MVCell* cell = bar->GetCell(static_cast<uint32_t>(nBarSelectionStave)))
                SaveFreeLyrics(*cell, entries);
        }
    }
    // A range over all staves numbers the first stave's notes first.
    if (nBarSelectionStave < 0)
        for (uint32_t s = 0; s < pScore->staveCount; ++s)
            for (uint32_t b = first; b < first + nBarSelectionCount && b < pScore->barCount; ++b)
                if (MVCell* cell = pScore->bars[b]->GetCell(s))
                    SaveFreeLyrics(*cell, entries);
    LSizedArray<unsigned char> bytes;
    // The clipboard is opened only after the bytes are complete, so a failure here leaves its
    // contents in place.
    if (!MVFreeLyricsBytes(entries, bytes))
        return;
    LClipboard clipboard;
    clipboard.CopyCustomFormat(bytes.Get(), static_cast<unsigned long>(bytes.GetSize()), kMVClipboardSelectionType);
}

bool MVEditorView::IsFreeLyricsCopied() const
{
    LSizedArray<unsigned char> bytes;
    if (!LClipboard::HasCustomFormat(kMVClipboardSelectionType) ||
        !LClipboard::PasteCustomFormat(bytes, kMVClipboardSelectionType))
        return false;
    // The format is shared with ordinary selection copies, so its presence alone proves nothing;
    // the bytes themselves must be examined.
    return MVHasFreeLyrics(bytes.Get(), bytes.GetSize());
}

void MVEditorView::LoadFreeLyrics(LVector<MVLoadedFreeLyric>& out)
{
    // Releases what an earlier load left in the list. This comes before the checks, so a failed
    // load leaves the list empty and not stale.
    MVDestroyLoadedLyrics(out);
    LSizedArray<unsigned char> bytes;
    if (!pScore || !LClipboard::HasCustomFormat(kMVClipboardSelectionType) ||
        !LClipboard::PasteCustomFormat(bytes, kMVClipboardSelectionType))
        return;
    MVReadFreeLyricsClipboard(*pScore, bytes.Get(), bytes.GetSize(), out);
}

void MVEditorView::PasteFreeLyrics(MVNote& note)
{
    if (!pScore)
        return;
    LVector<MVLoadedFreeLyric> loaded;
    LoadFreeLyrics(loaded);
    if (loaded.GetCount() == 0)
        return;
    // The loaded lyrics belong to this function until the command takes them, so the clean-up has
    // to follow it and not precede it.
    DoCommand(MVPasteLyricsExecution(*pScore, note, loaded));
    // Whatever the command did not take over.
    MVDestroyLoadedLyrics(loaded);
}

void MVEditorView::CmLyricCopy()
{
    MVLyric* lyric = GetContextLyric();
    if (!lyric || !pScore)
        return;
    // The order of the cases matters: a multiple selection that includes the lyric is copied
    // whole, a bar selection gives just its lyrics, and only then is the focused item copied
    // alone.
    if (nSelectionCount > 1 && IsContextItemInMultipleSelection()) {
        bool put = false;
        MVClipboardCopy(LClipboardGetOrCreatePasteboard(), *pScore,
                        MVClipboardBarSelection{nBarSelectionStave, nBarSelectionStart, nBarSelectionCount},
                        lstSelection, put);
    } else if (HasBarSelection()) {
        CopyAsFreeLyrics();
    } else {
        CopyFocused();
    }
}

void MVEditorView::CmLyricPaste()
{
    MVLyric* lyric = GetContextLyric();
    if (!lyric || !pScore)
        return;
    // The lyric is fetched before the selection is cleared, so the paste target doesn't depend on
    // what Deselect changes.
    Deselect(false);
    if (MVNote* note = MVLyricActionNote(lyric))
        PasteFreeLyrics(*note);
}

void MVEditorView::CmLyricPasteBefore()
{
    MVLyric* lyric = GetContextLyric();
    if (!lyric || !pScore)
        return;
    Deselect(false);
    LyricPasteBefore(*lyric);
}

void MVEditorView::CmLyricPasteAfter()
{
    MVLyric* lyric = GetContextLyric();
    if (!lyric || !pScore)
        return;
    Deselect(false);
    LyricPasteAfter(*lyric);
}

// Pastes from the note before the lyric's own, in the same voice. When the lyric's note opens its
// voice in the bar, the search goes backwards through the score on the same stave and voice; if
// nothing is found, nothing is pasted.
void MVEditorView::LyricPasteBefore(MVLyric& lyric)
{
    MVNote* note = MVLyricActionNote(&lyric);
    MVVoice* voice = note ? note->GetVoice() : nullptr;
    MVCell* cell = note ? note->GetCell() : nullptr;
    if (!pScore || !voice || !cell || !cell->bar || !cell->stave)
        return;
    MVNote* target = nullptr;
    if (voice->notes.GetHead() == note) {
        const unsigned v = MVLyricActionVoice(*note);
        target = MVFindBackwardFirstNote(*pScore, cell->bar->index, cell->stave->index, v);
    } else {
        // The target trails one step behind n. With the notes A, B, C and the lyric on C, it
        // becomes A, then B, and the loop stops at C.
        for (MVNote* n = voice->notes.GetHead(); n && n != note; n = static_cast<MVNote*>(n->next))
            target = n;
    }
    if (target)
        PasteFreeLyrics(*target);
}

void MVEditorView::LyricPasteAfter(MVLyric& lyric)
{
    MVNote* note = MVLyricActionNote(&lyric);
    MVCell* cell = note ? note->GetCell() : nullptr;
    if (!pScore || !note || !note->GetVoice() || !cell || !cell->bar || !cell->stave)
        return;
    MVNote* target = static_cast<MVNote*>(note->next);
    // The next bar is searched only if there is one: in a score of 8 bars, a note in the bar with
    // index 7 gives 8 < 8, so the target stays null and nothing is pasted.
    if (!target && cell->bar->index + 1 < pScore->barCount)
        target = MVFindFirstNote(*pScore, cell->bar->index + 1, cell->stave->index, MVLyricActionVoice(*note));
    if (target)
        PasteFreeLyrics(*target);
}
