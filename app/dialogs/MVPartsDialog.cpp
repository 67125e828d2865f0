/*
 * Shows a score's parts and staves as a tree beside the properties of the selected row, and turns
 * edits into commands on the editor's history. UpdateFromScore rebuilds the tree and the row table
 * that ties tree items to score objects; handlers look their row up again through GetSelectedRow,
 * which checks it against the live score. Most edits leave through ApplyCommand. Three flags keep
 * refreshes and edits apart: bBusy holds off rebuilding during a compound edit, m_updating and
 * m_filling silence handlers while controls are filled. Typing a name keeps one undo group open
 * until EndNaming, which must run before any other action.
 */
#include "app/dialogs/MVPartsDialog.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/commands/MVDrumKitCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVLinkedStaveCommands.h"
#include "app/commands/MVSignatureCommands.h"
#include "app/commands/MVStaveCommands.h"
#include "app/dialogs/MVMidiImportDialog.h"
#include "app/dialogs/MVScoreDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/dialogs/MVSettings.h"
#include "app/dialogs/MVDialogHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVStringTuning.h"
#include "library/core/LCharsets.h"
#include "library/core/LString.h"
#include "mac/dialogs/LAlert.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/services/LHelpPage.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/windows/PView.h"

// Each family covers eight consecutive programs, so the index is the program number divided by 8:
// program 25 is the second entry of family 3, "Guitar".
const char* const arMidiInstrumentFamilyNames[kMVMidiInstrumentFamilyCount] = {
    "Piano", "Chromatic Percussion", "Organ",     "Guitar",        "Bass",   "Strings",    "Ensemble",   "Brass",
    "Reed",  "Pipe",                 "Synth Lead", "Synth Pad", "Synth Effects", "Ethnic", "Percussive", "Sound effects",
};

namespace mvpartsdialog {

// The index is stored as the item data of the drop-down list and cast to MVStaffType when chosen,
// so the order has to follow that enumeration.
const char* const kStaffTypeNames[] = {"Standard", "Tablature", "Percussion", "Numbered"};
const char* const kClefNames[] = {"Treble", "Bass", "Alto", "Tenor", "Treble 8vb"};
// C comes first, then the seven sharp keys, then the seven flat ones; index 8 is F major. The
// index is used as the MVKeyType value of a cell, so entries cannot be rearranged for display.
const char* const kKeyNames[] = {
    "C Major/A Minor",   "G Major/E Minor",   "D Major/B Minor",   "A Major/F# Minor", "E Major/C# Minor",
    "B Major/G# Minor",  "F# Major/D# Minor", "C# Major/A# Minor", "F Major/D Minor",  "Bb Major/G Minor",
    "Eb Major/C Minor",  "Ab Major/F Minor",  "Db Major/Bb Minor", "Gb Major/Eb Minor", "Cb Major/Ab Minor",
};
const char* const kOctaveNames[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", nullptr};
// Same order as the key signatures above. The row itself is kept as the stave's transposeKey, with
// 0 to 14 as the valid range.
const char* const kTransposeKeyNames[] = {"C",  "G",  "D",  "A",  "E",  "B",  "F#", "C#",
                                          "F",  "Bb", "Eb", "Ab", "Db", "Gb", "Cb", nullptr};

// Empty or only spaces: the tree shows a placeholder instead.
bool IsBlankName(const char* text)
{
    if (!text)
        return true;
    // The space is the one character that counts as blank, so a name made of a tab is shown as it
    // stands.
    for (; *text; ++text)
        if (*text != ' ')
            return false;
    return true;
}

// Serves the tree, the prompt of the name field and the check for an untouched label in
// EvTVLabelEditFinish. That check compares text, so all of them must get the placeholder from
// here.
const char* UnnamedStave(const MVStave& stave)
{
    return stave.linkedStaves.GetCount() ? "(unnamed linked staff)" : "(unnamed staff)";
}

// The part's name, with a backslash and the abbreviation when it has one.
void PartText(const MVPart& part, LStringLongTemplate<char>& out)
{
    // A part named Violin with the abbreviation Vln gives Violin\Vln. The name field shows this
    // combined text, and CmNameChanging hands the field's whole text to SetPartName.
    out = part.name.GetString();
    if (!part.shortName.IsEmpty()) {
        out.Append("\\");
        out.Append(part.shortName.GetString());
    }
}

// Accepts -1, which the dialog uses when no program is known, and gives an empty text for it.
const char* ProgramName(int program)
{
    return program >= 0 && program < 128 ? arMidiInstrumentNames[program] : "";
}

// The score's own map of the id; null for the built-in one or none.
MVDrumKitMap* FindScoreMap(const MVScore& score, long id)
{
    // Ids below 256 are turned away before the search. That covers 0, which the drum kit list uses
    // for the built-in map, and -1, which stands for no selection.
    if (id < 256)
        return nullptr;
    for (MVDrumKitMap* map : score.drumKitMaps)
        if (map && map->id == id)
            return map;
    return nullptr;
}

} // namespace mvpartsdialog

// The score is remembered apart from the editor, so that FollowScore can look for another view of
// it once this editor is gone.
MVPartsDialog::MVPartsDialog(MVDialogHost* owner, MVEditorView* editor)
    : pScore(editor ? editor->pScore : nullptr), m_owner(owner), m_editor(editor)
{
}

MVPartsDialog::~MVPartsDialog()
{
    // DestroyDialog must run while this class is still whole.
    if (IsWindowValid())
        Close(kCmOk);
    // Closing the window has already ended the naming through DestroyDialog. For a dialog whose
    // window is no longer valid this call does it, and otherwise it finds nothing left to do.
    EndNaming();
    ClearRows();
    delete[] m_rows;
    m_rows = nullptr;
    m_rowCapacity = 0;
}

bool MVPartsDialog::Open(PView* parentView)
{
    // An existing window counts as success, so repeated calls do not build a second one. A new
    // window is created hidden, and showing it is up to the caller.
    if (m_rootView)
        return true;
    OpenBlankHidden(parentView);
    return m_rootView != nullptr;
}

// ---- Rows

uint32_t MVPartsDialog::AddData(PTreeNode* item, int kind, void* object)
{
    // Appends a row and returns its index, which the tree item then carries as user data. Growing
    // moves the table to a new address, so a pointer or reference to a row must not be kept across
    // this call.
    if (m_rowCount == m_rowCapacity) {
        const uint32_t capacity = m_rowCapacity + kRowGrowth;
        Row* rows = new (std::nothrow) Row[capacity];
        // ~0u reports that memory ran out. The old table is still whole at this point, because it
        // is released only after its rows have been copied.
        if (!rows)
            return ~0u;
        for (uint32_t i = 0; i < m_rowCount; ++i)
            rows[i] = m_rows[i];
        delete[] m_rows;
        m_rows = rows;
        m_rowCapacity = capacity;
    }
    m_rows[m_rowCount] = Row{item, kind, object};
    return m_rowCount++;
}

// Resets the count and keeps the memory for the next refill. An old index is then refused by the
// check against m_rowCount that precedes the use of user data.
void MVPartsDialog::ClearRows()
{
    m_rowCount = 0;
}

bool MVPartsDialog::IsPartOfScore(const MVPart* part) const
{
    // The part is looked up by its address and not dereferenced here, as a row may outlive the
    // part it was made for.
    const MVEditorView* editor = GetEditor();
    return part && editor && editor->pScore && editor->pScore->GetPartIndex(part) != kMVIndexNone;
}

bool MVPartsDialog::IsStaveOfScore(const MVStave* stave) const
{
    // Compared by address only: a stave taken out of the score by another
    // window may be gone.
    const MVEditorView* editor = GetEditor();
    const MVScore* score = editor ? editor->pScore : nullptr;
    if (!stave || !score)
        return false;
    for (uint32_t i = 0; i < score->staveCount; ++i)
        if (score->staves[i] == stave)
            return true;
    return false;
}

// The gate through which handlers reach the table. It gives -1 without a live editor, without a
// selection, for a tree item that does not match its row, and for an object no longer in the
// score. The index holds good only until the next refresh, so callers ask again after anything
// that may run the event loop.
int MVPartsDialog::GetSelectedRow() const
{
    if (!GetEditor() || m_rowCount == 0)
        return -1;
    PTreeNode* item = TVGetSel(kTreeId);
    if (!item)
        return -1;
    const unsigned long index = TVGetUserData(kTreeId, item);
    // The index must be in range and the row must point back at the same item. The second test
    // catches user data that belongs to an earlier filling of the table.
    if (index >= m_rowCount || m_rows[index].item != item)
        return -1;
    const Row& row = m_rows[index];
    const bool live = row.kind == kRowPart ? IsPartOfScore(static_cast<const MVPart*>(row.object))
                                           : IsStaveOfScore(static_cast<const MVStave*>(row.object));
    return live ? static_cast<int>(index) : -1;
}

// An index beyond the table is ignored, which includes the ~0u of a failed AddData.
void MVPartsDialog::SelectRow(uint32_t index)
{
    if (index < m_rowCount)
        TVSelectItem(kTreeId, m_rows[index].item);
}

// Null for a part row as well as for no valid selection, so handlers that work on staves need just
// this one test.
MVStave* MVPartsDialog::GetSelectedStave() const
{
    const int row = GetSelectedRow();
    return row >= 0 && m_rows[row].kind == kRowStave ? static_cast<MVStave*>(m_rows[row].object) : nullptr;
}

MVPart* MVPartsDialog::SelectedPart() const
{
    const int row = GetSelectedRow();
    return row >= 0 && m_rows[row].kind == kRowPart ? static_cast<MVPart*>(m_rows[row].object) : nullptr;
}

// ---- Editor

MVEditorView* MVPartsDialog::GetEditor() const
{
    // The owner is asked whether the view still exists before the pointer is handed out, since a
    // closed tab leaves m_editor dangling. Without an owner there is nobody to ask and the pointer
    // is returned as it is. Code that uses the editor should fetch it here and not read m_editor.
    if (!m_editor || !m_owner)
        return m_editor;
    return m_owner->HasScoreView(m_editor) ? m_editor : nullptr;
}

void MVPartsDialog::SetEditor(MVEditorView* editor)
{
    if (editor == m_editor)
        return;
    // Has to come before the editor is exchanged: the open name group lies on the old editor's
    // command stack, and EndNaming closes the group on whichever editor is current.
    EndNaming();
    m_editor = editor;
    pScore = editor ? editor->pScore : nullptr;
}

void MVPartsDialog::FollowScore()
{
    // When the view is gone or now shows another score, a different view of the remembered score
    // is searched for.
    MVEditorView* editor = GetEditor();
    if (!m_owner || (editor && editor->pScore == pScore))
        return;
    MVEditorView* found = m_owner->FindScoreView(pScore);
    MVScore* score = pScore;
    SetEditor(found);
    // SetEditor has just replaced pScore, with null if no view was found. Putting the score back
    // lets a later call find it once it is shown again.
    pScore = score;
}

// Passes on changes only, so that each suspension of the key handling is matched by one release,
// even though both the focus event and the first typed character ask for it.
void MVPartsDialog::SetTextEntry(bool on)
{
    if (on == m_textEntry)
        return;
    m_textEntry = on;
    if (m_owner)
        m_owner->SuspendKeyHandling(on);
}

// May be called at any time and does nothing if no name is being typed. Actions call it first so
// that their commands do not end up in the undo group of the name.
void MVPartsDialog::EndNaming()
{
    if (m_naming) {
        // The group belongs to the editor it was opened on; a closed tab
        // took its history along.
        if (MVEditorView* editor = GetEditor())
            editor->commandStack.EndGroup();
        m_naming = false;
    }
    // Outside the condition because focusing the field suspends the key handling before anything
    // is typed; leaving it untouched must release the keys as well.
    SetTextEntry(false);
}

// ---- Window

void MVPartsDialog::InitDialog()
{
    if (m_rootView)
        m_rootView->SetOpaque(true);
    LStaticFlags left;
    left.nAlign = 0;
    LTreeFlags treeFlags;
    treeFlags.nFlags = kLTreeFlagEditLabels;
    AddTreeView(kTreeId, treeFlags);
    TVInit(kTreeId);
    // The positions are the image numbers that UpdateFromScore passes to the tree: 0 for a part, 1
    // for a stave, 2 for a stave with linked staves. The zero closes the list.
    static const unsigned kTreeImages[] = {kImagePart, kImageStave, kImageLinkedStave, 0};
    TVSetImages(kTreeId, kTreeImages);
    TVLabelEditInit(*this, kTreeId);
    CoolButtonContainerInit(*this);

    struct Button {
        int id;
        const char* text;
        const char* tip;
    };
    const Button icons[] = {
        {kMoveUpId, nullptr, "Move Up"}, {kMoveDownId, nullptr, "Move Down"}, {kDeleteId, nullptr, "Delete"}};
    const unsigned iconImages[] = {kImageMoveUp, kImageMoveDown, kImageDelete};
    for (int i = 0; i < 3; ++i) {
        AddCoolButtonBitmapOnly(icons[i].id);
        CoolButtonInit(icons[i].id, true, false);
        SetButtonImage(icons[i].id, static_cast<int>(iconImages[i]));
    }
    const Button texts[] = {
        {kNewStaveStandardId, "Standard", "Add New Standard Staff"},
        {kNewStaveTablatureId, "Tablature", "Add New Tablature Staff"},
        {kNewStavePercussionId, "Percussion", "Add New Percussion Staff"},
        {kNewPartStandardId, "Standard", "Add New Part with Standard Staff"},
        {kNewPartTablatureId, "Tablature", "Add New Part with Tablature Staff"},
        {kNewPartPercussionId, "Percussion", "Add New Part with Percussion Staff"},
        {kLinkedStandardId, "Standard", "Add New Linked Stave with Standard Staff"},
        {kLinkedTablatureId, "Tablature", "Add New Linked Stave with Tablature Staff"},
    };
    AddStatic(kNewStaveLabelId, "New Stave:", left);
    AddStatic(kNewPartLabelId, "New Part:", left);
    AddStatic(kLinkedLabelId, "Linked Stave:", left);
    for (const Button& b : texts) {
        AddCoolButtonTextOnly(b.id, b.text);
        CoolButtonInit(b.id, true, false);
    }
    for (const Button& b : icons)
        if (PView* view = GetControlHandle(b.id))
            view->SetToolTip(b.tip);
    for (const Button& b : texts)
        if (PView* view = GetControlHandle(b.id))
            view->SetToolTip(b.tip);

    AddStatic(kNameLabelId, "Name:", left);
    LInputFlags input;
    AddInput(kNameId, input);
    TextPromptSet(kNameId, "");
    HandleCBTextChange(kNameId, kCmNameChanged);
    HandleEditTextFocusSet(kNameId, kCmNameFocusSet);
    HandleCBEditTextFocusLost(kNameId, kCmNameFocusLost);

    AddStatic(kStaffTypeLabelId, "Staff Type:", left);
    AddPullDownList(kStaffTypeId);
    // The loops here and below carry the entry counts as numbers because these tables have no
    // closing null. A new name needs its count raised with it.
    for (int i = 0; i < 4; ++i)
        PDLAddString(kStaffTypeId, mvpartsdialog::kStaffTypeNames[i], static_cast<unsigned long>(i));
    AddStatic(kClefLabelId, "Initial Clef:", left);
    AddPullDownList(kClefId);
    for (int i = 0; i < 5; ++i)
        PDLAddString(kClefId, mvpartsdialog::kClefNames[i], static_cast<unsigned long>(i));
    AddStatic(kKeyLabelId, "Initial Key Signature:", left);
    AddPullDownList(kKeyId);
    for (int i = 0; i < 15; ++i)
        PDLAddString(kKeyId, mvpartsdialog::kKeyNames[i], static_cast<unsigned long>(i));

    AddStatic(kDrumKitLabelId, "Drum Kit Map:", left);
    AddPullDownList(kDrumKitId);
    AddCoolButtonBitmapOnlyDropDown(kDrumKitButtonId);
    CoolButtonInit(kDrumKitButtonId, true, false);
    CoolButtonInitDropDown(kDrumKitButtonId, kCmDrumKitArrow, true);
    SetButtonImage(kDrumKitButtonId, static_cast<int>(kImageDrumKit));
    if (PView* view = GetControlHandle(kDrumKitButtonId))
        view->SetToolTip("Edit drum kit map of the selected staff");
    AddStatic(kTuningLabelId, "String Tuning:", left);
    AddComboBox(kTuningId);
    // The user cannot type here, but the code can still put in a text that is not in the list.
    // UpdateTuningSelection does so for a tuning without a preset.
    CBSetReadOnly(kTuningId, true);
    if (PView* view = GetControlHandle(kTuningId))
        view->SetToolTip("Select the number and tuning data of strings or edit by click next button");
    AddCoolButtonBitmapOnlyDropDown(kTuningButtonId);
    CoolButtonInit(kTuningButtonId, true, false);
    CoolButtonInitDropDown(kTuningButtonId, kCmTuningArrow, true);
    SetButtonImage(kTuningButtonId, static_cast<int>(kImageTuning));
    if (PView* view = GetControlHandle(kTuningButtonId))
        view->SetToolTip("Edit tablature tuning");

    AddGroup(kPlaybackGroupId, "Playback Settings");
    AddCheckBox(kPlaybackId, "Enable Playback");
    AddStatic(kInstrumentLabelId, "MIDI Instrument:", left);
    AddCoolButtonTextOnlyDropDown(kInstrumentButtonId, mvpartsdialog::ProgramName(0));
    CoolButtonInit(kInstrumentButtonId, false, false);
    CoolButtonInitDropDown(kInstrumentButtonId, kCmInstrumentArrow, false);

    AddGroup(kTranspositionGroupId, "Instrument Transposition");
    AddStatic(kOctaveLabelId, "Octave:", left);
    AddPullDownList(kOctaveId);
    PDLFill(kOctaveId, mvpartsdialog::kOctaveNames);
    AddStatic(kTransposeKeyLabelId, "Key:", left);
    AddPullDownList(kTransposeKeyId);
    PDLFill(kTransposeKeyId, mvpartsdialog::kTransposeKeyNames);
    AddRadioButtonGroup();
    AddRadioButton(kUpId, "Up");
    AddRadioButton(kDownId, "Down");
    SetCheck(kUpId, true);

    SetCaption("Parts and Staves");
    LayoutControls(93, 29);
    // The first filling comes before the selection handlers are attached, so setting up the lists
    // does not arrive as edits. The name field already has its handler and is covered by
    // m_updating in SetNameText.
    UpdateFromScore(false);
    HandleTVSelChange(kTreeId, kCmSelection);
    HandlePDLSelChange(kDrumKitId, kCmDrumKitChanged);
    HandleCBSelChange(kTuningId, kCmTuningChanged);
    HandlePDLSelChange(kClefId, kCmChangeClef);
    HandlePDLSelChange(kKeyId, kCmChangeKey);
    HandlePDLSelChange(kStaffTypeId, kCmStaffType);
    HandlePDLSelChange(kOctaveId, kCmOctave);
    HandlePDLSelChange(kTransposeKeyId, kCmTransposeKey);
}

void MVPartsDialog::LayoutControls(int width, int height)
{
    // Sizes are given in characters and turned into pixels here, so the layout follows the dialog
    // font. The left column is built from the bottom up and the right one from the top down.
    const int W = RoundCharWidth(static_cast<float>(width));
    const int H = RoundCharHeight(static_cast<float>(height));
    const int margin = RoundCharWidth(1.25f);
    const int gap = RoundCharHeight(0.59f);
    const int row = RoundCharHeight(1.75f);
    const int field = RoundCharHeight(1.23f);
    const int treeWidth = RoundCharWidth(37) + RoundCharWidth(4);
    const int button = RoundCharWidth(12);

    // Seven rows under the tree, laid out from the bottom up: each row of
    // text buttons with its label right above it.
    int y = H - gap - row;
    // Puts a row of buttons at y with its label directly above, then moves y up to the next row.
    // The calls therefore run from the lowest row, linked staves, to the highest, new staves.
    const auto buttonRow = [&](const int* ids, int count, int labelId) {
        for (int i = 0; i < count; ++i)
            MoveControlPixels(ids[i], margin + i * (button + gap), y, button, row);
        MoveControlPixels(labelId, margin, y - field, treeWidth, field);
        y -= field + gap + row;
    };
    const int linked[] = {kLinkedStandardId, kLinkedTablatureId};
    const int parts[] = {kNewPartStandardId, kNewPartTablatureId, kNewPartPercussionId};
    const int staves[] = {kNewStaveStandardId, kNewStaveTablatureId, kNewStavePercussionId};
    buttonRow(linked, 2, kLinkedLabelId);
    buttonRow(parts, 3, kNewPartLabelId);
    buttonRow(staves, 3, kNewStaveLabelId);
    const int icons[] = {kMoveUpId, kMoveDownId, kDeleteId};
    for (int i = 0; i < 3; ++i)
        MoveControlPixels(icons[i], margin + i * (row + gap), y, row, row);
    // The tree takes what the button rows left over: it starts at gap and is y - 2 * gap high, so
    // it ends one gap above the icon row.
    MoveControlPixels(kTreeId, margin, gap, treeWidth, y - 2 * gap);

    // The right column: label and field pairs.
    const int x = margin + treeWidth + margin;
    const int label = RoundCharWidth(18.5f);
    const int fieldWidth = W - x - label - margin;
    int t = gap;
    // Places one label and its field at t and moves t down by a line. The label sits 2 pixels
    // lower than the field.
    const auto pair = [&](int labelId, int fieldId) {
        MoveControlPixels(labelId, x, t + 2, label, field);
        MoveControlPixels(fieldId, x + label, t, fieldWidth, field);
        t += field + gap;
    };
    pair(kNameLabelId, kNameId);
    pair(kStaffTypeLabelId, kStaffTypeId);
    pair(kClefLabelId, kClefId);
    pair(kKeyLabelId, kKeyId);
    // The drum kit map and string tuning rows share one place, each with
    // its flat button after the field.
    {
        // The image beside its drop-down arrow.
        const int flat = row + RoundCharWidth(2);
        const int narrow = fieldWidth - flat - gap;
        MoveControlPixels(kDrumKitLabelId, x, t + 2, label, field);
        MoveControlPixels(kDrumKitId, x + label, t, narrow, field);
        // The button is taller than the field and is raised by half the difference to share its
        // centre: a button of 28 pixels beside a field of 20 starts 4 pixels higher.
        MoveControlPixels(kDrumKitButtonId, x + label + narrow + gap, t - (row - field) / 2, flat, row);
        MoveControlPixels(kTuningLabelId, x, t + 2, label, field);
        MoveComboBoxPixels(kTuningId, x + label, t, narrow, field);
        MoveControlPixels(kTuningButtonId, x + label + narrow + gap, t - (row - field) / 2, flat, row);
        t += field + gap;
    }

    const bool transposition = MVSettings::IsSVarTransposeInstOn();
    // The group holds a title line and two rows, hence three fields and four gaps. With the
    // setting off it takes no height, and the playback group reaches down to the bottom margin
    // instead.
    const int groupHeight = transposition ? 3 * field + 4 * gap : 0;
    const int playbackBottom = H - gap - (transposition ? groupHeight + gap : 0);
    MoveControlPixels(kPlaybackGroupId, x, t, W - x - margin, playbackBottom - t);
    const int inner = x + margin;
    const int innerLabel = label - margin;
    t += field + gap;
    MoveControlPixels(kPlaybackId, inner, t, W - inner - 2 * margin, field);
    t += field + gap;
    MoveControlPixels(kInstrumentLabelId, inner, t + (row - field) / 2 + 2, innerLabel, field);
    MoveControlPixels(kInstrumentButtonId, inner + innerLabel, t, W - inner - innerLabel - 2 * margin, row);

    const int transpositionIds[] = {kTranspositionGroupId, kOctaveLabelId, kOctaveId, kTransposeKeyLabelId,
                                    kTransposeKeyId, kUpId, kDownId};
    // The controls exist in either case and are hidden when the setting is off, because they are
    // then given no position below.
    for (int id : transpositionIds)
        ShowControl(id, transposition);
    if (transposition) {
        int g = playbackBottom + gap;
        MoveControlPixels(kTranspositionGroupId, x, g, W - x - margin, groupHeight);
        g += field + gap;
        const int small = RoundCharWidth(10);
        MoveControlPixels(kOctaveLabelId, inner, g + 2, innerLabel, field);
        MoveControlPixels(kOctaveId, inner + innerLabel, g, small, field);
        MoveControlPixels(kUpId, inner + innerLabel + small + margin, g, small, field);
        MoveControlPixels(kDownId, inner + innerLabel + 2 * small + 2 * margin, g, small, field);
        g += field + gap;
        MoveControlPixels(kTransposeKeyLabelId, inner, g + 2, innerLabel, field);
        MoveControlPixels(kTransposeKeyId, inner + innerLabel, g, small, field);
    }
    SizeDialogPixels(W, H);
}

void MVPartsDialog::DestroyDialog()
{
    // The naming ends first, while the owner can still release the key handling and the editor can
    // close its group. The row table is emptied after the tree is destroyed, and the base class
    // finishes last.
    EndNaming();
    CoolButtonContainerDestroy(*this);
    TVDestroy(kTreeId);
    DestroyKeyHandler();
    if (m_owner)
        m_owner->MarkPartsDialogClosed(this);
    ClearRows();
    LModelessKeyDialog::DestroyDialog();
}

bool MVPartsDialog::CmOk()
{
    // There is nothing to confirm at the end: edits have already gone to the editor one by one as
    // they were made.
    return false;
}

void MVPartsDialog::CmHelp()
{
    LOpenHelpPage(m_rootView, "parts");
}

// ---- Refresh

void MVPartsDialog::SetLabel(PTreeNode* item, const Row& row, const char* text)
{
    // Changes the text of one tree item without rebuilding the tree, which is what typing needs,
    // as refreshes are held off meanwhile. An empty text shows the placeholder that fits the kind
    // of row.
    const char* label = text;
    if (row.kind == kRowPart) {
        if (!text || !*text)
            label = "(unnamed part)";
    } else if (!text || !*text) {
        label = mvpartsdialog::UnnamedStave(*static_cast<const MVStave*>(row.object));
    }
    TVSetText(kTreeId, item, label);
}

void MVPartsDialog::UpdateFromScore(bool redraw)
{
    // Comes before the check for naming, because switching to another view ends the naming, and
    // the refresh can then go on for the new editor.
    FollowScore();
    // A rebuild now would throw away the rows that the typing or a running compound edit still
    // works on. Code that sets bBusy calls for the refresh itself once it has finished, unless it
    // is typing a name.
    if (m_naming || bBusy)
        return;
    // Keeps handlers quiet while the tree and fields are refilled. EnableControls also returns
    // early under this flag and is called once at the end.
    if (redraw)
        m_updating = true;
    // Only the address of the selected object is kept, for comparison with the new rows. The
    // object may already be deleted, so it must not be dereferenced.
    const void* selected = nullptr;
    uint32_t selectedIndex = 0;
    {
        PTreeNode* item = TVGetSel(kTreeId);
        const unsigned long index = item ? TVGetUserData(kTreeId, item) : ~0ul;
        if (index < m_rowCount && m_rows[index].item == item) {
            selected = m_rows[index].object;
            selectedIndex = static_cast<uint32_t>(index);
        }
    }
    TVClear(kTreeId);
    ClearRows();
    MVEditorView* editor = GetEditor();
    MVScore* score = editor ? editor->pScore : nullptr;
    if (score) {
        LStringLongTemplate<char> text;
        for (uint32_t p = 0; p < score->GetPartCount(); ++p) {
            MVPart* part = score->GetPart(p);
            if (!part)
                continue;
            if (mvpartsdialog::IsBlankName(part->name.GetString()))
                text = "(unnamed part)";
            else
                mvpartsdialog::PartText(*part, text);
            // The row comes before its tree item because the item needs the row's index as user
            // data. The item is filled in afterwards through the index, since AddData may have
            // moved the table.
            const uint32_t partRow = AddData(nullptr, kRowPart, part);
            if (partRow == ~0u)
                break;
            PTreeNode* partItem = TVAddItemLast(kTreeId, text.GetString(), 0, partRow, nullptr);
            m_rows[partRow].item = partItem;
            for (uint32_t s = 0; s < part->staveCount; ++s) {
                MVStave* stave = part->staves[s];
                if (!stave)
                    continue;
                // A name of spaces would leave a row that looks empty, so it gets the placeholder
                // just as a missing name does.
                const char* name =
                    mvpartsdialog::IsBlankName(stave->name.GetString()) ? mvpartsdialog::UnnamedStave(*stave) : stave->name.GetString();
                const uint32_t staveRow = AddData(nullptr, kRowStave, stave);
                if (staveRow == ~0u)
                    break;
                m_rows[staveRow].item =
                    TVAddItemLast(kTreeId, name, stave->linkedStaves.GetCount() ? 2 : 1, staveRow, partItem);
            }
        }
    }
    if (selected && m_rowCount) {
        // If the object is gone, the row at the same place is taken, or the last one: with row 4
        // of 5 deleted, 4 rows remain and row 3 is selected. An object found again wins over this
        // guess, so a moved stave stays selected.
        uint32_t pick = selectedIndex < m_rowCount ? selectedIndex : m_rowCount - 1;
        for (uint32_t i = 0; i < m_rowCount; ++i)
            if (m_rows[i].object == selected) {
                pick = i;
                break;
            }
        TVSelectItem(kTreeId, m_rows[pick].item);
    }
    // Done after all staves are added, so that the parts have children to open.
    for (uint32_t i = 0; i < m_rowCount; ++i)
        if (m_rows[i].kind == kRowPart)
            TVExpand(kTreeId, m_rows[i].item);
    if (editor)
        UpdateInstrumentSound();
    else
        SetButtonText(kInstrumentButtonId, mvpartsdialog::ProgramName(0));
    if (redraw) {
        // Has to be cleared before EnableControls, which does nothing while it is set.
        m_updating = false;
        EnableControls();
        const int shown[] = {kTreeId,     kNameId, kStaffTypeId, kInstrumentButtonId, kClefId,       kKeyId,
                             kPlaybackId, kDrumKitId, kDrumKitButtonId, kTuningId,      kTuningButtonId};
        for (int id : shown)
            if (PView* view = GetControlHandle(id))
                LMacInvalidateHierarchy(view);
    }
}

void MVPartsDialog::SetNameText(const char* text)
{
    // The field reports the change as if typed: not an edit of the user's.
    const bool was = m_updating;
    m_updating = true;
    SetText(kNameId, text);
    // Restored and not simply cleared, because this also runs inside UpdateFromScore, which may
    // have set the flag for its whole refresh.
    m_updating = was;
}

// Loads the right column from the selected row. A part gives its name and the program of its first
// stave; a stave gives all its properties. It also sets m_program, from which the instrument menu
// takes its check mark.
void MVPartsDialog::UpdateInstrumentSound()
{
    MVEditorView* editor = GetEditor();
    if (!editor || !m_owner || m_rowCount == 0)
        return;
    int index = GetSelectedRow();
    // With nothing selected in the tree the first row is shown. A selection that exists but failed
    // the checks stays at -1 and shows no program.
    if (index < 0 && !TVGetSel(kTreeId))
        index = 0;
    char current[1024];
    GetText(kNameId, current, sizeof current);
    MVScore* score = editor->pScore;
    if (index >= 0 && m_rows[index].kind == kRowPart) {
        const MVPart& part = *static_cast<const MVPart*>(m_rows[index].object);
        TextPromptSet(kNameId, "(unnamed part)");
        LStringLongTemplate<char> text;
        mvpartsdialog::PartText(part, text);
        // The field is rewritten only if its text differs, so a refresh with the same name leaves
        // the field alone.
        if (std::strcmp(current, text.GetString()) != 0)
            SetNameText(text.GetString());
        // The staves of a part may have different programs; the first one stands for the part. A
        // part without staves gives -1.
        m_program = part.staveCount && part.staves[0] ? part.staves[0]->instrument : -1;
    } else if (index >= 0) {
        const MVStave& stave = *static_cast<const MVStave*>(m_rows[index].object);
        TextPromptSet(kNameId, mvpartsdialog::UnnamedStave(stave));
        if (std::strcmp(current, stave.name.GetString()) != 0)
            SetNameText(stave.name.GetString());
        SetCheck(kPlaybackId, stave.bPlayback);
        // The initial clef and key are not properties of the stave but of its cell in the first
        // bar, found by the stave's index. Without such a cell both lists show no selection.
        const MVCell* cell = score ? score->GetCell(0, stave.index) : nullptr;
        PDLSetCurSel(kClefId, cell ? PDLFindItemData(kClefId, static_cast<unsigned long>(cell->clef)) : -1);
        PDLSetCurSel(kKeyId, cell ? PDLFindItemData(kKeyId, static_cast<unsigned long>(cell->key)) : -1);
        PDLSetCurSel(kStaffTypeId, PDLFindItemData(kStaffTypeId, static_cast<unsigned long>(stave.staffType)));
        // Values without an entry select nothing instead of a wrong row: the octave list has
        // entries 0 to 9, the key list 0 to 14.
        PDLSetCurSel(kOctaveId, stave.transposeOctaves >= 0 && stave.transposeOctaves <= 9 ? stave.transposeOctaves : -1);
        PDLSetCurSel(kTransposeKeyId, stave.transposeKey >= 0 && stave.transposeKey <= 14 ? stave.transposeKey : -1);
        SetCheck(kUpId, stave.bTransposeUp);
        SetCheck(kDownId, !stave.bTransposeUp);
        if (stave.staffType == MVStaffTypeTablature) {
            // The list must be filled before the selection is made, since the preset is searched
            // for by name among its entries.
            FillTuningControl();
            UpdateTuningSelection(stave);
        } else if (stave.staffType == MVStaffTypePercussion) {
            FillDrumKitControl(stave);
        }
        m_program = stave.instrument;
    } else {
        m_program = -1;
    }
    // With no known program the button keeps its last caption.
    if (m_program >= 0)
        SetButtonText(kInstrumentButtonId, mvpartsdialog::ProgramName(m_program));
}

// ---- Enabled states

void MVPartsDialog::Enable(int id, bool enable)
{
    // Touches the control only when its state really changes, and passes over an id that has no
    // control.
    if (PView* view = GetControlHandle(id))
        if (IsControlEnabled(view) != enable)
            EnableControl(view, enable);
}

// The same rule for visibility, which matters for the drum kit and tuning rows that take turns in
// one place.
void MVPartsDialog::Show(int id, bool show)
{
    if (PView* view = GetControlHandle(id))
        if (_IsControlVisible(view) != show)
            _ShowControl(view, show);
}

void MVPartsDialog::EnableControls()
{
    // While a refresh is running the rows may be half built, so the work is left to the call at
    // its end.
    if (m_updating || !m_rootView)
        return;
    MVEditorView* editor = GetEditor();
    const int s = GetSelectedRow();
    const MVStave* stave = s >= 0 && m_rows[s].kind == kRowStave ? static_cast<const MVStave*>(m_rows[s].object) : nullptr;
    // -1 stands for a part row or no selection, so the comparisons with a staff type below all
    // fail for it without a separate test.
    const int t = stave ? static_cast<int>(stave->staffType) : -1;
    Enable(kTreeId, editor != nullptr);
    Enable(kNewPartLabelId, editor != nullptr);
    Enable(kStaffTypeId, stave != nullptr);
    Enable(kStaffTypeLabelId, stave != nullptr);
    Enable(kPlaybackId, stave != nullptr);
    for (int id : {kOctaveId, kTransposeKeyId, kUpId, kDownId, kOctaveLabelId, kTransposeKeyLabelId})
        Enable(id, stave != nullptr);
    for (int id : {kClefLabelId, kClefId, kKeyLabelId, kKeyId})
        Enable(id, t == MVStaffTypeStandard);
    if (m_owner) {
        // One of the two rows in their place: the drum kit map's whenever
        // the tuning's is not.
        const bool tuning = t == MVStaffTypeTablature;
        for (int id : {kTuningLabelId, kTuningId, kTuningButtonId}) {
            Show(id, tuning);
            Enable(id, tuning);
        }
        for (int id : {kDrumKitLabelId, kDrumKitId, kDrumKitButtonId}) {
            Show(id, !tuning);
            Enable(id, t == MVStaffTypePercussion);
        }
    }
    bool up = false, down = false, remove = false;
    if (s >= 0 && editor && editor->pScore) {
        const MVScore& score = *editor->pScore;
        uint32_t index = 0, count = 0;
        if (m_rows[s].kind == kRowPart) {
            // A part is counted among the parts of the score, a stave among the staves of its own
            // part. The first of two staves can go down and be deleted but not go up; a single one
            // can do none of the three.
            index = score.GetPartIndex(static_cast<const MVPart*>(m_rows[s].object));
            count = score.GetPartCount();
        } else if (stave->part) {
            index = stave->part->FindStave(stave);
            count = stave->part->staveCount;
        }
        up = index != kMVIndexNone && index > 0;
        down = index != kMVIndexNone && index + 1 < count;
        remove = count > 1;
    }
    Enable(kMoveUpId, up);
    Enable(kMoveDownId, down);
    Enable(kDeleteId, remove);
    Enable(kNewStaveLabelId, s >= 0);
    Enable(kNameLabelId, s >= 0);
    Enable(kNameId, s >= 0);
    // Percussion staves choose a drum kit map instead. A part row has type -1 and therefore keeps
    // the instrument button.
    const bool instrument = s >= 0 && t != MVStaffTypePercussion;
    Enable(kInstrumentLabelId, instrument);
    Enable(kInstrumentButtonId, instrument);
    const bool linked = t == MVStaffTypeStandard || t == MVStaffTypeTablature;
    Enable(kLinkedLabelId, linked);
    Enable(kLinkedStandardId, linked);
    Enable(kLinkedTablatureId, linked);
}

// ---- Commands

void MVPartsDialog::Command(int id, int extra)
{
    // Button ids and the codes given to the Handle calls in InitDialog arrive here together.
    // Whatever is neither in the switch nor in the range of program ids goes to the base class.
    switch (id) {
    case kMoveUpId:
        CmMoveUp();
        return;
    case kMoveDownId:
        CmMoveDown();
        return;
    case kDeleteId:
        CmDelete();
        return;
    case kNewPartStandardId:
    case kNewPartTablatureId:
    case kNewPartPercussionId:
        // The difference is used as the staff type, so the three ids must be consecutive in the
        // order standard, tablature, percussion. The stave and linked stave ids below follow the
        // same rule.
        CmNewPart(id - kNewPartStandardId);
        return;
    case kNewStaveStandardId:
    case kNewStaveTablatureId:
    case kNewStavePercussionId:
        CmNewStave(id - kNewStaveStandardId);
        return;
    case kLinkedStandardId:
    case kLinkedTablatureId:
        CmNewLinkedStave(id - kLinkedStandardId);
        return;
    case kInstrumentButtonId:
    case kCmInstrumentArrow:
        CmCategorizeInstrument();
        return;
    case kCmNameChanged:
        CmNameChanging();
        return;
    case kCmNameFocusSet:
        SetTextEntry(true);
        return;
    case kCmNameFocusLost:
        // Every way out of the field ends the typing, not only one that
        // changed something.
        EndNaming();
        return;
    case kPlaybackId:
        CmStaffPlaybackChanged();
        return;
    case kCmStaffType:
        CmPDLStaffTypeChanged();
        return;
    case kCmChangeClef:
        CmChangeClef();
        return;
    case kCmChangeKey:
        CmChangeKeySignature();
        return;
    case kCmOctave:
        CmTranspositionOctave();
        return;
    case kCmTransposeKey:
        CmTranspositionKey();
        return;
    case kUpId:
    case kDownId:
        CmTranspositionDirection();
        return;
    case kCmDrumKitChanged:
        CmDrumKitMapChanged();
        return;
    case kDrumKitButtonId:
        CmEditDrumKit();
        return;
    case kCmDrumKitArrow:
        CmDrumKitPopupMenu();
        return;
    case kCmRenameDrumKit:
        CmRenameDrumKitMap();
        return;
    case kCmNewDrumKit:
        CmNewDrumKitMap();
        return;
    case kCmDeleteDrumKit:
        CmDeleteDrumKitMap();
        return;
    case kCmTuningChanged:
        CmTuningPresetChanged();
        return;
    case kTuningButtonId:
        CmEditTuningPreset();
        return;
    case kCmTuningArrow:
        CmTuningPresetPopupMenu();
        return;
    case kCmRenameTuning:
        CmRenameTuningPreset();
        return;
    case kCmNewTuning:
        CmNewTuningPreset();
        return;
    case kCmDeleteTuning:
        CmDeleteTuningPreset();
        return;
    case kCmSelection:
        UpdateInstrumentSound();
        // The name field takes the focus only once it is enabled.
        EnableControls();
        return;
    default:
        break;
    }
    // The instrument menu gives each program its own id, so kCmProgram + 40 means program 40.
    // m_program is set before CmInstrument, which reads the choice from there.
    if (id >= kCmProgram && id < kCmProgram + 128) {
        m_program = id - kCmProgram;
        SetButtonText(kInstrumentButtonId, mvpartsdialog::ProgramName(m_program));
        CmInstrument();
        return;
    }
    LModelessKeyDialog::Command(id, extra);
}

void MVPartsDialog::ApplyCommand(MVCommand* command, bool applying)
{
    // Takes over the command: without an editor it is deleted here, otherwise it goes to
    // DoCommand. A null command, from a failed allocation or a factory with nothing to do, is
    // passed over. With applying set the command is one step of a larger edit, so the name group
    // stays open and bBusy holds off refreshes.
    MVEditorView* editor = GetEditor();
    if (!editor) {
        delete command;
        return;
    }
    if (!command)
        return;
    // Any other action of the dialog ends the typing first: it must not
    // join the name's group.
    if (!applying)
        EndNaming();
    editor->PrepareBeforeChangingStaff();
    // Saved and restored because callers that run several commands have already set the flag, and
    // it must remain set between their commands.
    const bool was = bBusy;
    if (applying)
        bBusy = true;
    editor->DoCommand(command);
    bBusy = was;
}

bool MVPartsDialog::IsPageSpaceEnough(const MVEditorView& view)
{
    // The answer is the one measured before the alert. If the user goes to the page settings, the
    // insertion is still dropped and has to be started again. The alert runs the event loop, so
    // callers must check their selection afterwards.
    const bool enough = view.IsPageSpaceEnoughForNewStave();
    if (!enough && m_owner) {
        LAlert alert(m_rootView, "There is not enough space on the page to fit another score part. Please increase the page size.",
                     "Not enough page space");
        alert.SetStyle(kLAlertStyleWarning);
        alert.SetButtonText(0, "Page Settings");
        alert.SetButtonText(1, "Cancel");
        if (alert.Run() == 1)
            m_owner->ShowScoreSettings();
    }
    return enough;
}

bool MVPartsDialog::EvKeyDown(LKey key)
{
    const unsigned value = key.GetValue();
    const unsigned modifiers = value & kLKeyModifierMask;
    const unsigned character = value & 0xFFFF;
    // Both letters are accepted because Shift, which turns undo into redo, may also change the
    // character.
    if ((character == 'Z' || character == 'z') && (modifiers & kLKeyCommand)) {
        // The typing ends before the history moves under it.
        EndNaming();
        if (MVEditorView* editor = GetEditor()) {
            if (modifiers & kLKeyShift)
                editor->Redo();
            else
                editor->Undo();
        }
    } else if (value == LKeyValueOfCode(kLKeyCodeForwardDelete)) {
        CmDelete();
    } else if (value == LKeyValueOfCode(120)) {
        CmRename();
    }
    // Reports every key as handled, including those without an action here.
    return true;
}

void MVPartsDialog::CmRename()
{
    // Just moves the focus; the renaming itself starts with the first change of the text.
    if (GetSelectedRow() >= 0)
        SetFocus(kNameId);
}

// Refreshes the score settings dialog only when the score has just reached the given number of
// staves. Deleting passes 1 and adding passes 2, so it reacts to a score becoming a single stave
// or ceasing to be one; going from 3 to 4 does nothing.
void MVPartsDialog::RefreshScoreSettings(uint32_t staves)
{
    MVEditorView* editor = GetEditor();
    if (!m_owner || !editor || !editor->pScore || editor->pScore->staveCount != staves)
        return;
    if (MVScoreDialog* settings = m_owner->GetScoreDialog())
        if (!m_owner->IsScoreDialogClosed())
            settings->UpdateFromScore();
}

void MVPartsDialog::MoveSelected(int direction)
{
    // The direction is -1 for up and 1 for down. The ends are checked again here, so a request
    // that arrives while the button is disabled creates no command.
    const int s = GetSelectedRow();
    MVEditorView* editor = GetEditor();
    if (s >= 0 && editor) {
        MVScore* score = editor->pScore;
        if (m_rows[s].kind == kRowPart) {
            MVPart* part = static_cast<MVPart*>(m_rows[s].object);
            const uint32_t index = score->GetPartIndex(part);
            const bool blocked = direction < 0 ? index == 0 : index + 1 >= score->GetPartCount();
            if (!blocked)
                ApplyCommand(new (std::nothrow) MVMovePartCommand(score, part, direction), false);
        } else {
            MVStave* stave = static_cast<MVStave*>(m_rows[s].object);
            const uint32_t index = stave->part ? stave->part->FindStave(stave) : kMVIndexNone;
            const bool blocked = index == kMVIndexNone ||
                                 (direction < 0 ? index == 0 : index + 1 >= stave->part->staveCount);
            if (!blocked)
                ApplyCommand(new (std::nothrow) MVMoveStaveCommand(score, stave, direction), false);
        }
    }
    // The focus returns to the tree even if nothing was moved.
    SetFocus(kTreeId);
}

void MVPartsDialog::CmMoveUp()
{
    MoveSelected(-1);
}

void MVPartsDialog::CmMoveDown()
{
    MoveSelected(1);
}

void MVPartsDialog::CmDelete()
{
    const int s = GetSelectedRow();
    MVEditorView* editor = GetEditor();
    if (s < 0 || !editor)
        return;
    MVScore* score = editor->pScore;
    if (m_rows[s].kind == kRowPart) {
        // The last part of a score and the last stave of a part are kept. The row and its object
        // are not used after the command, which may have removed them and rebuilt the table.
        if (score->GetPartCount() >= 2)
            ApplyCommand(MVDeletePartExecution(score, static_cast<MVPart*>(m_rows[s].object)), false);
    } else {
        MVStave* stave = static_cast<MVStave*>(m_rows[s].object);
        if (stave->part && stave->part->staveCount >= 2)
            ApplyCommand(MVDeleteStaveExecution(score, stave), false);
    }
    SetFocus(kTreeId);
    RefreshScoreSettings(1);
}

void MVPartsDialog::CmNewPart(int type)
{
    MVEditorView* editor = GetEditor();
    // The accepted types are those with a button here; numbered staves cannot be added this way.
    if (!m_owner || !editor || type < MVStaffTypeStandard || type > MVStaffTypePercussion)
        return;
    if (!IsPageSpaceEnough(*editor))
        return;
    ApplyCommand(new (std::nothrow) MVAppendPartCommand(editor->pScore, static_cast<MVStaffType>(type)), false);
    SetFocus(kTreeId);
    RefreshScoreSettings(2);
}

void MVPartsDialog::CmNewStave(int type)
{
    const int s = GetSelectedRow();
    MVEditorView* editor = GetEditor();
    if (s < 0 || !editor || type < MVStaffTypeStandard || type > MVStaffTypePercussion)
        return;
    if (!IsPageSpaceEnough(*editor))
        return;
    // The alert ran the loop: the selection may have gone meanwhile.
    const int row = GetSelectedRow();
    if (row < 0)
        return;
    MVPart* part = nullptr;
    int position = 0;
    // A part row appends the new stave at the end; a stave row uses that stave's own place. In a
    // part of three staves that gives position 3 for the part and 1 for its second stave.
    if (m_rows[row].kind == kRowPart) {
        part = static_cast<MVPart*>(m_rows[row].object);
        position = static_cast<int>(part->staveCount);
    } else {
        MVStave* stave = static_cast<MVStave*>(m_rows[row].object);
        part = stave->part;
        position = part ? static_cast<int>(part->FindStave(stave)) : 0;
    }
    if (!part)
        return;
    ApplyCommand(new (std::nothrow)
                     MVInsertStaveCommand(editor->pScore, part, position, static_cast<MVStaffType>(type)),
                 false);
    SetFocus(kTreeId);
    RefreshScoreSettings(2);
}

void MVPartsDialog::CmNewLinkedStave(int type)
{
    MVEditorView* editor = GetEditor();
    if (!editor || (type != MVStaffTypeStandard && type != MVStaffTypeTablature))
        return;
    if (!IsPageSpaceEnough(*editor))
        return;
    MVStave* stave = GetSelectedStave();
    // Percussion and numbered staves have no linked staves, whatever
    // reached the command.
    if (!stave || (stave->staffType != MVStaffTypeStandard && stave->staffType != MVStaffTypeTablature))
        return;
    // The command goes straight to DoCommand and not through ApplyCommand, so the naming has to be
    // ended here by hand.
    EndNaming();
    editor->CancelOperation();
    editor->DoCommand(new (std::nothrow) MVInsertLinkedStaveCommand(editor->pScore, stave, static_cast<MVStaffType>(type)));
}

bool MVPartsDialog::IsNameFocused() const
{
    // The field itself or the field editor working in its place.
    return IsControlFocus(kNameId) || _IsControlFocus(GetControlHandle(kNameId));
}

void MVPartsDialog::CmNameChanging()
{
    // Filling the field from code reports a change like typing does; without this test a refresh
    // would create a rename command.
    if (m_updating)
        return;
    const int s = GetSelectedRow();
    MVEditorView* editor = GetEditor();
    if (s < 0 || !editor || !IsNameFocused())
        return;
    // The first change opens an undo group and the following ones join it, so a name typed letter
    // by letter can be undone in one step. EndNaming closes the group when the focus leaves or
    // another action begins.
    if (!m_naming) {
        editor->commandStack.StartGroup("Change part/stave name");
        m_naming = true;
        // Keys stay away from the main window while typing, whether or not
        // the focus gain was reported.
        SetTextEntry(true);
    }
    LStringLongTemplate<char> text;
    GetText(kNameId, text);
    // A copy, so that the label update below does not depend on the table after the command has
    // run.
    const Row row = m_rows[s];
    if (row.kind == kRowPart) {
        const bool was = bBusy;
        // SetPartName does not pass through ApplyCommand, so the flag is set here to hold off the
        // refresh as the stave branch does.
        bBusy = true;
        editor->SetPartName(static_cast<MVPart*>(row.object), text.GetString());
        bBusy = was;
    } else {
        ApplyCommand(MVSetStaveNameExecution(editor->pScore, static_cast<MVStave*>(row.object), text.GetString()), true);
    }
    SetLabel(row.item, row, text.GetString());
}

void MVPartsDialog::EvTVLabelEditFinish(int, PTreeNode* item, const char* text)
{
    if (!item)
        return;
    // Released before the checks below, so that the keys come back to the main window even if the
    // edit is dropped.
    SetTextEntry(false);
    MVEditorView* editor = GetEditor();
    if (!editor)
        return;
    // The edited item need not be the selected one, so it gets the same checks as in
    // GetSelectedRow: index in range, row matching the item, object still in the score.
    const unsigned long index = TVGetUserData(kTreeId, item);
    if (index >= m_rowCount || m_rows[index].item != item)
        return;
    const Row row = m_rows[index];
    const bool live = row.kind == kRowPart ? IsPartOfScore(static_cast<const MVPart*>(row.object))
                                           : IsStaveOfScore(static_cast<const MVStave*>(row.object));
    if (!live)
        return;
    const char* name = text ? text : "";
    // The editor opens on the placeholder of an unnamed row; taken back
    // untouched, it is no name.
    const char* current = row.kind == kRowPart ? static_cast<const MVPart*>(row.object)->name.GetString()
                                               : static_cast<const MVStave*>(row.object)->name.GetString();
    const char* placeholder =
        row.kind == kRowPart ? "(unnamed part)" : mvpartsdialog::UnnamedStave(*static_cast<const MVStave*>(row.object));
    if (mvpartsdialog::IsBlankName(current) && std::strcmp(name, placeholder) == 0) {
        TVSetText(kTreeId, item, placeholder);
        EndNaming();
        return;
    }
    TVSetText(kTreeId, item, name);
    // Brings the name field in line without being taken for typing, so the rename is made once, by
    // the command below.
    SetNameText(name);
    EndNaming();
    // Here the command comes after EndNaming and so forms an undo step of its own, unlike the
    // changes typed in the name field.
    if (row.kind == kRowStave)
        ApplyCommand(MVSetStaveNameExecution(editor->pScore, static_cast<MVStave*>(row.object), name), false);
    else
        editor->SetPartName(static_cast<MVPart*>(row.object), name);
}

void MVPartsDialog::CmCategorizeInstrument()
{
    // Builds the program menu anew each time: a submenu for each family with eight entries. Entry
    // 1 of family 3 gets the id kCmProgram + 25, which Command turns back into program 25.
    LCocoaMenu menu;
    menu.Create(this, "");
    for (int family = 0; family < kMVMidiInstrumentFamilyCount; ++family) {
        menu.OpenSubmenu(arMidiInstrumentFamilyNames[family]);
        for (int i = 0; i < 8; ++i)
            menu.AppendMenuItem(kCmProgram + 8 * family + i, arMidiInstrumentNames[8 * family + i]);
        menu.CloseSubmenu();
    }
    if (m_program >= 0 && m_program < 128)
        menu.CheckMenuItem(kCmProgram + m_program, true);
    if (LPopupMenu* popup = menu.GetPopupMenu())
        DisplayPopupMenu(*popup, false);
}

void MVPartsDialog::CmInstrument()
{
    // Command has already stored the chosen program in m_program; this applies it to the selected
    // stave or to all staves of the selected part.
    if (m_program < 0 || m_program > 127)
        return;
    EndNaming();
    if (m_owner)
        m_owner->CmStop();
    const int s = GetSelectedRow();
    MVEditorView* editor = GetEditor();
    if (s < 0 || !editor)
        return;
    const uint8_t program = static_cast<uint8_t>(m_program);
    if (m_rows[s].kind == kRowStave) {
        ApplyCommand(new (std::nothrow) MVSetStaveInstrumentCommand(editor->pScore, static_cast<MVStave*>(m_rows[s].object), program),
                     false);
        return;
    }
    MVPart* part = static_cast<MVPart*>(m_rows[s].object);
    // One group makes the change of all staves a single entry in the history. It must be opened
    // after EndNaming, so as not to lie inside the name's group.
    MVLinkedGroup group(editor->commandStack, "Set Part Instrument");
    // The refreshes of the members come after the last one.
    const bool was = bBusy;
    bBusy = true;
    for (uint32_t i = 0; i < part->staveCount; ++i)
        if (MVStave* stave = part->staves[i])
            ApplyCommand(new (std::nothrow) MVSetStaveInstrumentCommand(editor->pScore, stave, program), true);
    bBusy = was;
    // The commands ran with bBusy set, so the dialog was not refreshed by them. The flag must be
    // restored before this call, which returns at once while it is set.
    UpdateFromScore(true);
}

void MVPartsDialog::CmStaffPlaybackChanged()
{
    if (m_updating)
        return;
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    if (!stave || !editor)
        return;
    // This command identifies the stave by its index in the score and not by pointer.
    ApplyCommand(new (std::nothrow) MVSetStaffPlaybackCommand(editor->pScore, stave->index, GetCheck(kPlaybackId)), false);
}

void MVPartsDialog::CmPDLStaffTypeChanged()
{
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    const int index = PDLGetCurSel(kStaffTypeId);
    if (!stave || !editor || index < 0)
        return;
    // The type comes from the item data and not from the row. A value beyond the last staff type
    // is refused before the cast.
    const unsigned long type = PDLGetItemData(kStaffTypeId, index);
    if (type > MVStaffTypeNumbered)
        return;
    ApplyCommand(new (std::nothrow) MVSetStaveTypeCommand(editor->pScore, stave, static_cast<MVStaffType>(type), 0), false);
}

void MVPartsDialog::CmChangeClef()
{
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    const int index = PDLGetCurSel(kClefId);
    if (!stave || !editor || index < 0)
        return;
    // The clef belongs to the stave's cell in the first bar, so a score without that cell has
    // nothing to change.
    MVCell* cell = editor->pScore->GetCell(0, stave->index);
    if (!cell)
        return;
    const auto clef = static_cast<MVClefType>(PDLGetItemData(kClefId, index));
    ApplyCommand(MVSetClefExecution(editor->pScore, cell, clef, false), false);
}

void MVPartsDialog::CmChangeKeySignature()
{
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    const int index = PDLGetCurSel(kKeyId);
    if (!stave || !editor || index < 0 || !editor->pScore->GetBar(0))
        return;
    MVCell* cell = editor->pScore->GetCell(0, stave->index);
    if (!cell)
        return;
    const auto key = static_cast<MVKeyType>(PDLGetItemData(kKeyId, index));
    // The question about the notes may end without a command.
    if (MVCommand* command = editor->CreateChangeKeySignatureCommand(*cell, key))
        ApplyCommand(command, false);
}

void MVPartsDialog::CmTranspositionOctave()
{
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    const int octave = PDLGetCurSel(kOctaveId);
    // Octave, direction and key are set by one command. Each of the three handlers replaces its
    // own value and passes the other two on as the stave has them.
    if (!stave || !editor || octave < 0 || octave > 9)
        return;
    EndNaming();
    editor->DoCommand(new (std::nothrow) MVSetInstrumentTranspositionCommand(editor->pScore, stave, octave,
                                                                             stave->bTransposeUp, stave->transposeKey));
}

void MVPartsDialog::CmTranspositionKey()
{
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    const int key = PDLGetCurSel(kTransposeKeyId);
    if (!stave || !editor || key < 0 || key > 14)
        return;
    // Ended here because the command bypasses ApplyCommand, which would otherwise do it.
    EndNaming();
    editor->DoCommand(new (std::nothrow) MVSetInstrumentTranspositionCommand(editor->pScore, stave, stave->transposeOctaves,
                                                                             stave->bTransposeUp, key));
}

void MVPartsDialog::CmTranspositionDirection()
{
    // Both radio buttons lead here, and the state of "Up" alone gives the direction.
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    if (!stave || !editor)
        return;
    EndNaming();
    editor->DoCommand(new (std::nothrow) MVSetInstrumentTranspositionCommand(
        editor->pScore, stave, stave->transposeOctaves, GetCheck(kUpId), stave->transposeKey));
}

// ---- Drum kit maps

void MVPartsDialog::FillDrumKitControl(const MVStave& stave)
{
    const MVEditorView* editor = GetEditor();
    if (!editor || !editor->pScore)
        return;
    // The flag tells CmDrumKitMapChanged that a selection made here is not the user's. It is saved
    // and restored so that nested fillings do not clear it early.
    const bool was = m_filling;
    m_filling = true;
    PDLClear(kDrumKitId);
    // Item data is the id of the map, with 0 for the built-in one. SelectedDrumKitId reads it
    // back, and the menu handlers tell the two kinds apart by it.
    PDLAddString(kDrumKitId, mapDefaultDrumKit.name, 0);
    bool separator = false;
    for (const MVDrumKitMap* map : editor->pScore->drumKitMaps) {
        if (!map || map->id < 256)
            continue;
        // The separator is added with the first map of the score, so a score without its own maps
        // gets no stray line.
        if (!separator) {
            PDLAddSeparator(kDrumKitId);
            separator = true;
        }
        PDLAddString(kDrumKitId, map->name, static_cast<unsigned long>(map->id));
    }
    // An id the score does not hold plays the built-in map.
    const MVDrumKitMap& current = stave.GetDrumKitMap(*editor->pScore);
    // The id is looked up as item data, since the separator and skipped maps make rows and ids
    // differ. An id that is not positive stands for the built-in map and is searched as 0.
    PDLSetCurSel(kDrumKitId, PDLFindItemData(kDrumKitId, static_cast<unsigned long>(current.id > 0 ? current.id : 0)));
    m_filling = was;
}

// -1 means no selection, as 0 is already taken by the built-in map.
long MVPartsDialog::SelectedDrumKitId() const
{
    const int index = PDLGetCurSel(kDrumKitId);
    return index < 0 ? -1 : static_cast<long>(PDLGetItemData(kDrumKitId, index));
}

void MVPartsDialog::CmDrumKitMapChanged()
{
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    const long id = SelectedDrumKitId();
    // Leaves when the change comes from filling the list or from a refresh; otherwise merely
    // selecting a percussion stave could create a command.
    if (m_filling || m_updating || !stave || !editor || id < 0)
        return;
    ApplyCommand(MVSetDrumKitMapExecution(*editor->pScore, stave, static_cast<uint32_t>(id)), false);
}

void MVPartsDialog::CmEditDrumKit()
{
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    if (!stave || !editor || stave->staffType != MVStaffTypePercussion)
        return;
    EndNaming();
    // The editor's own road: the edited built-in map is asked a name and
    // becomes the stave's new map in one step, a score map is updated.
    editor->CmOpenDrumkitDialog(stave);
}

// The arrays run parallel, and a smaller count drops entries from the end. Callers rely on this by
// putting "Duplicate..." first and passing 1 when the rest does not apply. A belowControl of 0
// means that the menu is not tied to a control.
void MVPartsDialog::ShowPopup(const int* ids, const char* const* texts, int count, int belowControl)
{
    LCocoaMenu menu;
    menu.Create(this, "");
    for (int i = 0; i < count; ++i)
        menu.AppendMenuItem(ids[i], texts[i]);
    LPopupMenu* popup = menu.GetPopupMenu();
    if (!popup)
        return;
    if (belowControl)
        DisplayPopupMenu(*popup, belowControl);
    else
        DisplayPopupMenu(*popup, false);
}

void MVPartsDialog::CmDrumKitPopupMenu()
{
    const long id = SelectedDrumKitId();
    if (id < 0)
        return;
    static const int kIds[] = {kCmNewDrumKit, kCmRenameDrumKit, kCmDeleteDrumKit};
    static const char* const kTexts[] = {"Duplicate...", "Rename...", "Delete"};
    // The built-in map is only copied.
    ShowPopup(kIds, kTexts, id != 0 ? 3 : 1, 0);
}

bool MVPartsDialog::RequestDrumKitMapName(char* name, const char* title, const MVScore& score, uint32_t excludeId) const
{
    const MVEditorView* editor = GetEditor();
    // The editor's request works on its own score, so a call for a different one is refused.
    if (!name || !editor || editor->pScore != &score)
        return false;
    return editor->RequestDrumKitMapName(name, title, excludeId);
}

void MVPartsDialog::CmRenameDrumKitMap()
{
    MVEditorView* editor = GetEditor();
    const long id = SelectedDrumKitId();
    // The built-in map has id 0 and cannot be renamed.
    if (!editor || id < 256)
        return;
    const MVDrumKitMap* map = mvpartsdialog::FindScoreMap(*editor->pScore, id);
    if (!map)
        return;
    char name[MVDrumKitMap::kNameSize];
    std::snprintf(name, sizeof name, "%s", map->name);
    if (!RequestDrumKitMapName(name, "Rename Drum Kit Map", *editor->pScore, static_cast<uint32_t>(id)))
        return;
    // The command takes the map by id, so the pointer found above is not needed any more after the
    // request, during which the map could change.
    ApplyCommand(new (std::nothrow) MVRenameDrumKitMapCommand(*editor->pScore, static_cast<uint32_t>(id), name), false);
}

void MVPartsDialog::CmNewDrumKitMap()
{
    // Copies the selected map under a new name and gives the copy to the selected stave, both as
    // one entry in the history.
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    const long id = SelectedDrumKitId();
    if (!stave || !editor || id < 0)
        return;
    EndNaming();
    // The built-in map is not in the score's list, so it gives null here and the default map
    // becomes the source.
    const MVDrumKitMap* found = mvpartsdialog::FindScoreMap(*editor->pScore, id);
    const MVDrumKitMap& source = found ? *found : static_cast<const MVDrumKitMap&>(mapDefaultDrumKit);
    char name[MVDrumKitMap::kNameSize] = {};
    if (!RequestDrumKitMapName(name, "Input Drum Kit Map", *editor->pScore, ~0u))
        return;
    // The alert ran the loop: the stave may have gone meanwhile.
    if (GetSelectedStave() != stave)
        return;
    auto* copy = new (std::nothrow) MVDrumKitMap(source);
    if (!copy)
        return;
    // An empty name leaves the copy with the name of its source.
    if (name[0])
        std::snprintf(copy->name, sizeof copy->name, "%s", name);
    // The copy must not carry the id of its source. It stays -1 until the score takes it, and a
    // value of 256 or more then tells the second step that the map was accepted.
    copy->id = -1;
    auto* attach = new (std::nothrow) MVAttachDrumKitMapCommand(*editor->pScore, copy);
    if (!attach) {
        // Without the attach command nobody else owns the copy, so it is released here.
        delete copy;
        return;
    }
    {
        MVLinkedGroup group(editor->commandStack, "Duplicate and apply drum kit map");
        const bool was = bBusy;
        bBusy = true;
        ApplyCommand(attach, true);
        // The score gave the copy its id as it took it.
        if (copy->id >= 256)
            ApplyCommand(new (std::nothrow) MVSetDrumKitMapCommand(*editor->pScore, *stave, static_cast<uint32_t>(copy->id)),
                         true);
        bBusy = was;
    }
    // One refresh for the whole group. It also selects the new map in the list, as the stave now
    // refers to it.
    UpdateFromScore(true);
}

void MVPartsDialog::CmDeleteDrumKitMap()
{
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    const long id = SelectedDrumKitId();
    // Only maps held by the score can be deleted. The built-in one fails the test against 256
    // before the search.
    if (!stave || !editor || id < 256 || !mvpartsdialog::FindScoreMap(*editor->pScore, id))
        return;
    EndNaming();
    {
        MVLinkedGroup group(editor->commandStack, "Delete Drumkit Map");
        const bool was = bBusy;
        bBusy = true;
        // Only the selected stave goes back to the built-in map; the others
        // of the map play the built-in one as the id is gone.
        if (stave->drumKitMapId != 0)
            ApplyCommand(new (std::nothrow) MVSetDrumKitMapCommand(*editor->pScore, *stave, 0), true);
        ApplyCommand(new (std::nothrow) MVDetachDrumKitMapCommand(*editor->pScore, static_cast<uint32_t>(id)), true);
        bBusy = was;
    }
    UpdateFromScore(true);
}

// ---- Tuning presets

void MVPartsDialog::FillTuningControl()
{
    // Keeps CmTuningPresetChanged from taking the refill for a choice by the user.
    const bool was = m_filling;
    m_filling = true;
    CBClear(kTuningId);
    const MVStringTuningPresets& presets = MVStringTuningPresets::GetInstance();
    for (const MVStringTuningPreset* p = presets.GetBuiltInPresets(); p; p = p->next)
        CBAddString(kTuningId, p->name);
    // The separator is drawn only if there are user presets to put below it.
    if (presets.GetUserPresets()) {
        CBAddSeparator(kTuningId);
        for (const MVStringTuningPreset* p = presets.GetUserPresets(); p; p = p->next)
            CBAddString(kTuningId, p->name);
    }
    m_filling = was;
}

void MVPartsDialog::UpdateTuningSelection(const MVStave& stave)
{
    const bool was = m_filling;
    m_filling = true;
    // Expects the list to be filled already. The stave's tuning is compared with the presets by
    // name and content, and a match is selected in the list.
    if (const MVStringTuningProps* tuning = stave.tuning.Get()) {
        bool builtIn = false;
        if (const MVStringTuningPreset* match =
                MVStringTuningPresets::GetInstance().MatchTuning(stave.tuningName, *tuning, builtIn)) {
            CBSetCurSel(kTuningId, CBFindString(kTuningId, match->name));
        } else {
            // A tuning that matches no preset is shown by its note names, with the selection
            // cleared first. That leaves the index at -1, so SelectedUserPreset finds nothing to
            // rename or delete.
            LStringShortTemplate<char> notes;
            tuning->GetNoteSequenceInSPN(notes, true);
            const char* text = notes.GetString();
            CBSetCurSel(kTuningId, -1);
            // One leading space of the note text is skipped.
            CBSetText(kTuningId, text[0] == ' ' ? text + 1 : text);
        }
    } else {
        CBSetCurSel(kTuningId, -1);
        CBSetText(kTuningId, "");
    }
    m_filling = was;
}

const MVStringTuningPreset* MVPartsDialog::SelectedUserPreset() const
{
    // Null for a custom tuning, for a preset that no longer exists and for a built-in one. The
    // pointer leads into the shared preset store, so it must be fetched again after anything that
    // may change the store.
    if (CBGetCurSel(kTuningId) < 0)
        return nullptr;
    char text[sizeof MVStringTuningPreset::name];
    CBGetText(kTuningId, text);
    bool builtIn = false;
    const MVStringTuningPreset* preset = MVStringTuningPresets::GetInstance().FindPreset(text, builtIn);
    return preset && !builtIn ? preset : nullptr;
}

void MVPartsDialog::CmTuningPresetChanged()
{
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    if (m_filling || m_updating || !stave || !editor || CBGetCurSel(kTuningId) < 0)
        return;
    char text[sizeof MVStringTuningPreset::name];
    CBGetText(kTuningId, text);
    bool builtIn = false;
    const MVStringTuningPreset* preset = MVStringTuningPresets::GetInstance().FindPreset(text, builtIn);
    if (!preset)
        return;
    // The command below is applied as a step, which ends no naming and holds off refreshes. Both
    // are therefore done by hand, here and in the call to UpdateFromScore after it.
    EndNaming();
    ApplyCommand(new (std::nothrow) MVSetTabStaveCommand(editor->pScore, stave, &preset->tuning, preset->name), true);
    UpdateFromScore(true);
}

void MVPartsDialog::CmEditTuningPreset()
{
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    if (!m_owner || !stave || !editor || !stave->tuning.Get())
        return;
    EndNaming();
    // The editor's own road: a save-as name adds a user preset, the update
    // mark rewrites the matched user preset, and the stave takes the tuning.
    const bool was = bBusy;
    // Whatever the editor changes during the edit, the dialog waits and refreshes once afterwards.
    bBusy = true;
    editor->EditTuning(*stave);
    bBusy = was;
    UpdateFromScore(true);
}

void MVPartsDialog::CmTuningPresetPopupMenu()
{
    MVStave* stave = GetSelectedStave();
    if (!stave || !stave->tuning.Get())
        return;
    static const int kIds[] = {kCmNewTuning, kCmRenameTuning, kCmDeleteTuning};
    static const char* const kTexts[] = {"Duplicate...", "Rename...", "Delete"};
    // Built-in presets are only copied.
    ShowPopup(kIds, kTexts, SelectedUserPreset() ? 3 : 1, kTuningButtonId);
}

bool MVPartsDialog::RequestTuningPresetName(MVEditorView& editor, char* name, const char* title)
{
    // The name serves both ways: it is the suggestion on entry and the accepted name on a true
    // result. The buffer must hold MVRequestName::kNameSize bytes, because that is the size used
    // for the copy back. A false result leaves it unchanged.
    if (!name || !editor.pPresenter)
        return false;
    const MVStringTuningPresets& presets = MVStringTuningPresets::GetInstance();
    MVRequestName request;
    request.title = title ? title : "";
    request.prompt = "The name will help you to know the specific tuning data.";
    request.limit = 52;
    utf8strlcpy(request.name, name, sizeof request.name);
    // The first name is kept apart because the request overwrites its own buffer. For a new preset
    // it is empty, and the test for an unchanged name is then skipped.
    char entry[MVRequestName::kNameSize];
    utf8strlcpy(entry, name, sizeof entry);
    while (editor.pPresenter->RequestName(request)) {
        request.name[sizeof request.name - 1] = 0;
        // The limit counts characters and not bytes, and cutting by character keeps a multi-byte
        // one whole: 52 characters of two bytes each end at byte 104.
        request.name[LCharsetsUTF8CharIndexToByteIndex(request.name, 52)] = 0;
        // An empty name names nothing: asked again as a taken one would be.
        if (entry[0] && std::strcmp(request.name, entry) == 0) {
            MVEditorAlert unchanged;
            unchanged.title = "Unchanged Tuning Name";
            unchanged.text = "The name could not be changed because you gave the same name as before.";
            unchanged.buttons[0] = "OK";
            editor.pPresenter->Alert(unchanged);
            return false;
        }
        bool builtIn = false;
        // The name has to be free among built-in and user presets alike, since presets are later
        // found by name alone.
        if (request.name[0] && !presets.FindPreset(request.name, builtIn)) {
            utf8strlcpy(name, request.name, MVRequestName::kNameSize);
            return true;
        }
        char message[2 * MVRequestName::kNameSize];
        std::snprintf(message, sizeof message,
                      "The name '%s' is the name of a built-in tuning presets. Please input another name?", request.name);
        MVEditorAlert duplicate;
        duplicate.title = "Duplicate Name";
        duplicate.text = message;
        duplicate.buttons[0] = "Try Another Name";
        duplicate.buttons[1] = "Cancel";
        // Here 0 is the first button, "Try Another Name". The loop then asks again with the
        // rejected name still in the field, as the request keeps its text.
        if (editor.pPresenter->Alert(duplicate) != 0)
            return false;
    }
    return false;
}

void MVPartsDialog::CmRenameTuningPreset()
{
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    const MVStringTuningPreset* preset = SelectedUserPreset();
    if (!stave || !editor || !preset)
        return;
    EndNaming();
    // A copy of the name is edited, so the preset in the store keeps its old name until the
    // command renames it.
    char name[MVRequestName::kNameSize];
    utf8strlcpy(name, preset->name, sizeof name);
    if (!RequestTuningPresetName(*editor, name, "Input Tuning Preset Name"))
        return;
    // The request ran the loop: look the preset up again.
    preset = SelectedUserPreset();
    // The list or the selected stave may have changed while the name was asked for. Renaming is
    // given up unless both are still there.
    if (!preset || GetSelectedStave() != stave)
        return;
    ApplyCommand(MVRenameTabTuningExecution(editor->pScore, stave, preset, name), false);
}

void MVPartsDialog::CmDeleteTuningPreset()
{
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    const MVStringTuningPreset* preset = SelectedUserPreset();
    if (!stave || !editor || !preset)
        return;
    char name[MVRequestName::kNameSize];
    // Copied because the command removes the preset to which this name belongs.
    utf8strlcpy(name, preset->name, sizeof name);
    ApplyCommand(MVDeleteTabTuningExecution(editor->pScore, stave, name), false);
}

void MVPartsDialog::CmNewTuningPreset()
{
    // What is copied is the tuning the stave has now, not the preset shown in the list, so a
    // custom tuning can be kept as a preset this way.
    MVStave* stave = GetSelectedStave();
    MVEditorView* editor = GetEditor();
    if (!stave || !editor || !stave->tuning.Get())
        return;
    EndNaming();
    char name[MVRequestName::kNameSize] = {};
    if (!RequestTuningPresetName(*editor, name, "Input Tuning Preset Name") || GetSelectedStave() != stave ||
        !stave->tuning.Get())
        return;
    // Taken by value, because the command below replaces the stave's tuning while it is given this
    // one as its source.
    const MVStringTuningProps tuning = *stave->tuning.Get();
    bool exists = false;
    // The preset goes into the store directly and not through a command. If it is refused, nothing
    // has been changed and nothing is recorded.
    if (!MVStringTuningPresets::GetInstance().AddPreset(name, tuning, exists))
        return;
    // Created after the preset was added, since it names the preset it would delete. It may be
    // null, in which case the stave still gets the tuning.
    MVCommand* remove = MVDeleteTabTuningExecution(editor->pScore, stave, name);
    {
        MVLinkedGroup group(editor->commandStack, "Duplicate Tab Tuning");
        const bool was = bBusy;
        bBusy = true;
        ApplyCommand(new (std::nothrow) MVSetTabStaveCommand(editor->pScore, stave, &tuning, name), true);
        // Recorded as done: the preset is in the store already, so undoing
        // the group deletes it again and redoing adds it back.
        if (remove)
            editor->AddCommand(remove);
        bBusy = was;
    }
    // Refills the tuning list with the new preset in it, after the group is closed and bBusy is
    // back to its former value.
    UpdateFromScore(true);
}
