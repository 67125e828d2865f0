#pragma once

// The modeless "Parts and Staves" window: the parts of the focused score
// with their staves as a tree, and the buttons and lists that add, remove,
// reorder, rename and set them up. It keeps no score data of its own:
// every change is a command on the score's editor view, so the main
// window's Undo takes it back, and every refresh reads the score again.

#include <cstdint>

#include "mac/controls/LCoolButtonContainer.h"
#include "mac/dialogs/LKeyDialog.h"
#include "mac/controls/LTreeView.h"

class MVDialogHost;
class MVCommand;
class MVEditorView;
class MVPart;
class MVScore;
class MVStave;
struct MVStringTuningPreset;
class PTreeNode;
class PView;

// The General MIDI families that title the instrument submenus; family k
// holds programs 8k to 8k + 7.
constexpr int kMVMidiInstrumentFamilyCount = 16;
extern const char* const arMidiInstrumentFamilyNames[kMVMidiInstrumentFamilyCount];

class MVPartsDialog : public LModelessKeyDialog, public LCoolButtonContainer, public LTreeViewLabelEditHandler {
public:
    // Control and command ids.
    static constexpr int kMoveUpId = 10000, kMoveDownId = 10001, kDeleteId = 10003;
    static constexpr int kInstrumentButtonId = 10006, kInstrumentLabelId = 10007;
    static constexpr int kNameLabelId = 10008, kNameId = 10009, kPlaybackGroupId = 10010;
    static constexpr int kStaffTypeLabelId = 10017, kClefLabelId = 10024, kClefId = 10025;
    static constexpr int kKeyLabelId = 10026, kKeyId = 10027, kNewStaveLabelId = 10028, kNewPartLabelId = 10029;
    static constexpr int kCmNameChanged = 10031, kCmNameFocusLost = 10032;
    static constexpr int kCmChangeClef = 10080, kCmChangeKey = 10081, kPlaybackId = 10082;
    static constexpr int kCmInstrumentArrow = 10083, kCmNameFocusSet = 10084;
    static constexpr int kLinkedLabelId = 10101;
    static constexpr int kNewPartStandardId = 10104, kNewPartTablatureId = 10105, kNewPartPercussionId = 10106;
    static constexpr int kNewStaveStandardId = 10107, kNewStaveTablatureId = 10108, kNewStavePercussionId = 10109;
    static constexpr int kLinkedStandardId = 10110, kLinkedTablatureId = 10111;
    static constexpr int kStaffTypeId = 10112, kCmStaffType = 10113;
    static constexpr int kTranspositionGroupId = 10114, kOctaveLabelId = 10115, kOctaveId = 10116;
    static constexpr int kTransposeKeyLabelId = 10117, kTransposeKeyId = 10118, kUpId = 10119, kDownId = 10120;
    static constexpr int kCmOctave = 10121, kCmTransposeKey = 10122;
    static constexpr int kTreeId = 12000, kCmSelection = 12001;
    static constexpr int kCmProgram = 13000;
    // The drum kit map row of a percussion stave and the string tuning row
    // of a tablature stave, one in view at a time.
    static constexpr int kDrumKitLabelId = 10021, kDrumKitId = 10022, kDrumKitButtonId = 10023;
    static constexpr int kCmDrumKitChanged = 10070, kCmDrumKitArrow = 10071, kCmRenameDrumKit = 10072;
    static constexpr int kCmNewDrumKit = 10073, kCmDeleteDrumKit = 10074;
    static constexpr int kTuningLabelId = 10090, kTuningId = 10091, kTuningButtonId = 10092;
    static constexpr int kCmTuningChanged = 10093, kCmTuningArrow = 10094, kCmRenameTuning = 10095;
    static constexpr int kCmNewTuning = 10096, kCmDeleteTuning = 10097;
    // Tree images: parts, staves, staves that have linked staves.
    static constexpr unsigned kImagePart = 580, kImageStave = 581, kImageLinkedStave = 592;
    static constexpr unsigned kImageMoveUp = 593, kImageMoveDown = 594, kImageDelete = 595;
    static constexpr unsigned kImageDrumKit = 596, kImageTuning = 776;

    enum RowKind : int { kRowPart = 0, kRowStave = 1 };
    struct Row {
        PTreeNode* item = nullptr; // the tree's, not retained
        int kind = kRowPart;
        void* object = nullptr;    // the MVPart or MVStave; the score's
    };
    static constexpr uint32_t kRowGrowth = 16;

    // Either may be null: without an owner the operations that need one do
    // nothing, without an editor the dialog shows nothing.
    explicit MVPartsDialog(MVDialogHost* owner = nullptr, MVEditorView* editor = nullptr);
    ~MVPartsDialog() override;

    // Makes the window hidden, laid out and filled; the caller places and
    // shows it. False when no window could be made.
    using LModelessKeyDialog::Open;
    bool Open(PView* parentView);

    void InitDialog() override;
    void DestroyDialog() override;
    bool CmOk() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    void CmHelp() override;
    bool EvKeyDown(LKey key) override;
    void EvTVLabelEditFinish(int id, PTreeNode* item, const char* text) override;

    using LModelessKeyDialog::LayoutControls;
    void LayoutControls(int width, int height);
    // Rebuilds the tree and the controls from the score; redraw repaints
    // them and brings the enabled states up to date. Nothing while the
    // dialog's own name edit or command is being applied.
    virtual void UpdateFromScore(bool redraw);
    void UpdateInstrumentSound();
    // Runs a command of the dialog on the editor; applying keeps refreshes
    // away from the tree meanwhile. Without an editor the command is freed.
    void ApplyCommand(MVCommand* command, bool applying);
    // The page-space guard of every new part or stave: the alert when the
    // first page is full.
    bool IsPageSpaceEnough(const MVEditorView& view);
    MVStave* GetSelectedStave() const;

    void CmRename();
    void CmDelete();
    void CmMoveUp();
    void CmMoveDown();
    void CmNewPart(int type);
    void CmNewStave(int type);
    void CmNewLinkedStave(int type);
    void CmNameChanging();
    void CmCategorizeInstrument();
    void CmInstrument();
    void CmStaffPlaybackChanged();
    void CmPDLStaffTypeChanged();
    void CmChangeClef();
    void CmChangeKeySignature();
    void CmTranspositionOctave();
    void CmTranspositionKey();
    void CmTranspositionDirection();

    void CmDrumKitMapChanged();
    void CmEditDrumKit();
    void CmDrumKitPopupMenu();
    void CmRenameDrumKitMap();
    void CmNewDrumKitMap();
    void CmDeleteDrumKitMap();
    void CmTuningPresetChanged();
    void CmEditTuningPreset();
    void CmTuningPresetPopupMenu();
    void CmRenameTuningPreset();
    void CmNewTuningPreset();
    void CmDeleteTuningPreset();
    // The built-in presets, then a separator and the user's when there are
    // any.
    void FillTuningControl();
    // The preset the stave's tuning matches, else no selection and the
    // tuning's notes as the combo's text.
    void UpdateTuningSelection(const MVStave& stave);
    // A new drum kit map name (260 bytes in and out): not the built-in
    // map's, not another map's of the score; the map of excludeId may keep
    // its own only to be told it is unchanged. True with a name.
    bool RequestDrumKitMapName(char* name, const char* title, const MVScore& score, uint32_t excludeId) const;
    // A new tuning preset name (260 bytes in and out), not one in use.
    static bool RequestTuningPresetName(MVEditorView& editor, char* name, const char* title);

    // The editor while it is still one of the owner's score views (the
    // dialog may outlive a closed tab until it is re-pointed); null else.
    MVEditorView* GetEditor() const;
    // Re-points the dialog; an open name edit ends on the former editor.
    void SetEditor(MVEditorView* editor);
    MVDialogHost* GetOwner() const { return m_owner; }

    // The row table, rebuilt with the tree.
    uint32_t GetRowCount() const { return m_rowCount; }
    const Row* GetRow(uint32_t index) const { return index < m_rowCount ? &m_rows[index] : nullptr; }
    // The selected row, checked against the table and the score; -1 when
    // none.
    int GetSelectedRow() const;
    void SelectRow(uint32_t index);
    int GetCurrentProgram() const { return m_program; }
    bool IsNaming() const { return m_naming; }
    bool IsNameFocused() const;

    // The score the dialog was pointed at: a change of tab sets it and asks
    // for a refresh, which takes that score's editor from the owner.
    MVScore* pScore = nullptr; // not owned
    // The applying flag: the dialog's own command runs.
    bool bBusy = false;

private:
    uint32_t AddData(PTreeNode* item, int kind, void* object);
    void ClearRows();
    bool IsPartOfScore(const MVPart* part) const;
    bool IsStaveOfScore(const MVStave* stave) const;
    MVPart* SelectedPart() const;
    // The editor that pScore names, when it changed.
    void FollowScore();
    // Closes the name edit's undo group and the owner's text-entry state.
    void EndNaming();
    void SetTextEntry(bool on);
    void SetNameText(const char* text);
    void Enable(int id, bool enable);
    void Show(int id, bool show);
    void RefreshScoreSettings(uint32_t staves);
    void MoveSelected(int direction);
    void SetLabel(PTreeNode* item, const Row& row, const char* text);
    void FillDrumKitControl(const MVStave& stave);
    // The selected list item's map id: 0 the built-in map, -1 none.
    long SelectedDrumKitId() const;
    // The user preset the combo's text names; null for a built-in or none.
    const MVStringTuningPreset* SelectedUserPreset() const;
    void ShowPopup(const int* ids, const char* const* texts, int count, int belowControl);

    MVDialogHost* m_owner;   // not owned
    MVEditorView* m_editor;  // not owned
    Row* m_rows = nullptr;   // owned
    uint32_t m_rowCount = 0;
    uint32_t m_rowCapacity = 0;
    int m_program = -1;
    bool m_updating = false;
    bool m_naming = false;
    // The owner's text-entry flag was set by the name field.
    bool m_textEntry = false;
    // The drum kit list or the tuning combo is being filled: its selection
    // changes are not the user's.
    bool m_filling = false;
};
