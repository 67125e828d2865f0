#pragma once

// The drum kit editor: one list row per MIDI key is the working copy of the
// map; the controls edit the selected row and OK reads the rows back.

#include "app/model/MVDrumKitMap.h"
#include "mac/dialogs/LDialog.h"
#include "mac/controls/LListView.h"
#include "mac/controls/LPaintControl.h"
#include "mac/windows/LTimerHandler.h"

class PGC;
class PView;

// The notehead group names, index = group.
constexpr int kMVNoteHeadGroupCount = 9;
extern const char* const MVNoteHeadGroupNames[kMVNoteHeadGroupCount + 1];

// A quarter note on a five-line staff, in staff heights around the origin.
class MVStaffNoteNode {
public:
    static constexpr int kMaxLedgerLines = 16;
    // Nothing is drawn for a notehead of 9 or more.
    void Set(int position, int notehead);
    void ComputeLedgerLines();
    // One device pixel in staff heights.
    void SetPixel(double pixel) { m_pixel = pixel; }
    void Draw(LPaintContext& context) const;
    int GetPosition() const { return m_position; }
    int GetNotehead() const { return m_notehead; }
    int GetLedgerLineCount() const { return m_ledgerCount; }
    // Stave positions of the ledger lines, bottom line 0.
    int GetLedgerLine(int i) const { return m_ledger[i]; }

private:
    void DrawStaffLine(PGC* gc, int line) const;
    void DrawNote(LPaintContext& context) const;
    void DrawLedgerLine(PGC* gc, int position) const;

    int m_position = 4;
    int m_notehead = 9;
    int m_ledger[kMaxLedgerLines] = {};
    int m_ledgerCount = 0;
    double m_pixel = 0;
};

class MVStaffNotePanel : public LPaintControl {
public:
    MVStaffNotePanel() = default;
    ~MVStaffNotePanel() override;
    void Paint(LPaintContext& context) override;
    MVStaffNoteNode& GetNode() { return m_node; }
    using LPaintControl::GetScale;
    using LPaintControl::SetScale;
    // Pixels per staff height.
    void SetScale(double scale) { m_scale = scale; }
    double GetScale() const { return m_scale; }

private:
    MVStaffNoteNode m_node;
    double m_scale = 30.0;
};

class MVDrumKitDialog : public LDialog, public LListViewSorter, public LTimerHandler {
public:
    static constexpr int kListId = 10000, kNameLabelId = 10001, kNameId = 10002, kNoteHeadLabelId = 10003;
    static constexpr int kNoteHeadId = 10004, kPositionLabelId = 10005, kPositionId = 10006, kPreviewId = 10008;
    static constexpr int kClearId = 10009, kResetId = 10010, kDefaultId = 10012;
    static constexpr int kCmSelection = 20000, kCmName = 20001, kCmNoteHead = 20003, kCmPosition = 20004;
    static constexpr int kPositionTimer = 20005, kPositionDelay = 550;
    static constexpr int kMinPosition = -4, kMaxPosition = 12;
    static constexpr int kColumnKey = 0, kColumnNoteName = 1, kColumnName = 2, kColumnNoteHead = 3;
    static constexpr int kColumnPosition = 4, kColumnDefault = 5;

    // The map is read, never changed.
    explicit MVDrumKitDialog(const MVDrumKitMap& map);
    ~MVDrumKitDialog() override;

    bool Open(PView* parent);
    void InitDialog() override;
    using LDialog::LayoutControls;
    void LayoutControls(int width, int height);
    void FillInstrumentList();
    void FillInstrument(int row, const MVUnpitchedInstrument& instrument);
    void GetInstrumentFromList(int row, MVUnpitchedInstrument& instrument) const;
    void UpdateInstrumentContolsFromSelection(int row);
    void UpdateStaffNodePanel();
    void EnableControls() override;
    void Command(int id, int extra) override;
    void CmResetToDefaultName();
    void CmNameChanged();
    void CmNoteHeadChanged();
    void CmStaffLineChanged(int position);
    void CmDefaultInstrumentChange();
    bool CmOk() override;
    void CmHelp() override;
    void EvTimer(int id) override;
    void DestroyDialog() override;

    // The edited map after OK (owned here until taken), else null.
    const MVDrumKitMap* GetResult() const { return m_result; }
    MVDrumKitMap* TakeResult();
    MVStaffNotePanel& GetPanel() { return m_panel; }
    // The last bubble tip shown; empty before any.
    const char* GetLastTip() const { return m_lastTip; }

    // A stave position typed: a whole decimal integer with an optional
    // sign and nothing after it; false for anything else, overflow too.
    static bool ParsePosition(const char* text, int& value);

private:
    int SelectedRow() const;
    // The field's text; false when it is not a position in range.
    bool ReadPosition(int& value) const;
    void ShowPosition(int position);

    const MVDrumKitMap& m_map;
    MVDrumKitMap* m_result = nullptr;
    MVStaffNotePanel m_panel;
    bool m_updating = false;
    char m_lastTip[128] = {};
};
