#pragma once

// The toolbox group's "Fretboard" panel: a scrolling catalogue of chord
// diagrams (the built-in guitar and ukulele chords and the user's own),
// those of the chosen string count, ending with an "Add" tile. A chosen
// diagram becomes the chord tool's chord; changes are kept in the chord
// preset files.

#include <cstdint>

#include "app/mainwindow/MVChordPresets.h"
#include "app/mainwindow/MVToolPalette.h"
#include "app/model/MVScoreElements.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LVector.h"
#include "library/views/LSceneView.h"
#include "mac/controls/LPaintControl.h"

class MVFretBoardToolboxPanel;
class PMenu;
class PView;

constexpr int kMVChordPanelViewId = 9003;
constexpr int kMVChordPageUpId = 8001;
constexpr int kMVChordAddId = 8006;
constexpr int kMVChordPageDownId = 8004;
constexpr int kMVChordStringsMenuId = 8007;
constexpr int kMVChordStringsFirstCommand = 1100;

// Messages from the view to its panel.
enum : int {
    kMVChordMsgChosen = 1,
    kMVChordMsgHover = 3,
    kMVChordMsgAdd = 4,
    kMVChordMsgAddEdited = 5,
    kMVChordMsgEdit = 6,
    kMVChordMsgRemove = 7,
};

// Items of a diagram's context menu.
enum : int {
    kMVChordMenuAppend = 1000,
    kMVChordMenuEditAppend = 1001,
    kMVChordMenuEdit = 1002,
    kMVChordMenuRemove = 1003,
};

// A built-in chord's identifier, read as unsigned, lies in 1..65535.
bool MVIsBuiltInChordId(int32_t id);

class MVChordPanelView : public LSceneView<LPaintControlPrePaint> {
public:
    explicit MVChordPanelView(MVFretBoardToolboxPanel& panel) : rPanel(panel) {}
    ~MVChordPanelView() override;

    void Prepaint(LPaintContext& context) override;
    void EvMouseHover(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvDoubleClick(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvMouseWheel(int x, int y, int delta) override;
    void PaintControlCommand(int id, int extra) override;

    // Whole rows; positive scrolls up.
    void ScrollRows(int n);
    void ScrollBottom();
    void ScrollTop();
    void ResetSelection();
    // The context menu of a diagram; false (menu untouched) for the Add
    // tile and for none. Remembers the node as the menu's.
    bool MakeContextMenu(MVChordNode* node, PMenu& menu);

    // The chord node under a control pixel; null elsewhere.
    MVChordNode* NodeAt(int x, int y);
    // The node is gone: forget every reference to it.
    void ForgetNode(const MVChordNode* node);
    // Offset into the content, 0 at the top, negative when scrolled down.
    float GetOffset() const { return fOffset; }
    void SetOffset(float offset);
    float MinimumOffset() const;
    bool CanScrollDown() const;
    void SetRows(const float* rows, uint64_t count);
    const LVector<float>& GetRows() const { return rows; }
    MVChordNode* GetSelected() const { return pSelected; }
    MVChordNode* GetHovered() const { return pHovered; }
    MVChordNode* GetMenuNode() const { return pMenuNode; }

private:
    void Scrolled();
    void Send(int msg, long data);
    bool IsAddTile(const MVChordNode* node) const;

    MVFretBoardToolboxPanel& rPanel;
    MVChordNode* pSelected = nullptr; // not owned
    MVChordNode* pHovered = nullptr;  // not owned
    MVChordNode* pMenuNode = nullptr; // not owned
    float fOffset = 0;
    LVector<float> rows;
};

class MVFretBoardToolboxPanel : public MVToolboxPanelBase {
public:
    // Runs the chord editor modally over the parent: from start, or for a
    // new chord of that many strings without one. True on OK, with the
    // edited description in out.
    using ChordEditorRunner = bool (*)(PView* parent, const MVChordInfo* start, int strings, MVChordInfo& out);
    // Returns the runner used before; null restores the dialog.
    static ChordEditorRunner SetChordEditorRunner(ChordEditorRunner runner);

    explicit MVFretBoardToolboxPanel(LMacWindow* target);
    ~MVFretBoardToolboxPanel() override;

    void InitPanel() override;
    void DestroyPanel() override;
    void LayoutPanelControls(int x, int y, int w, int h) override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    bool SetTool(MVToolID tool) override;
    void EvInterWinMessage(int msg, long a, long b) override;

    void ShowFretBoardString(int strings);
    // Add a new chord: named says whether a clash of names is asked
    // about (and the name suffixed); from, when given, is the chord whose
    // edited copy is added.
    void AddNewChord(bool nameCheck, const MVChord* from, const char* heading);
    void AppendChord(const MVChordInfo& info);
    // A new chord of the record at the end of the list; null when out of
    // memory.
    MVChord* AddChordRecord(const MVChordInfo& info);
    void EditChord(MVChordNode* node);
    void RemoveChord(MVChordNode* node);
    bool IsChordNameUnique(const char* name) const;
    void SaveCustomizedChord(MVChordPresetFile which) const;
    void LoadCustomizedChord(MVChordPresetFile which);

    int GetShownStrings() const { return nStrings; }
    uint64_t GetChordCount() const { return chords.GetCount(); }
    MVChord* GetChord(uint64_t index) const { return index < chords.GetCount() ? chords[index] : nullptr; }
    // The shown nodes in order, the Add tile last.
    MVChordNode* GetNode(uint64_t index) const;
    uint64_t GetNodeCount() const;
    MVChordNode* GetAddNode() const { return pAddNode; }
    const MVChord& GetAddChord() const { return addChord; }
    MVChordPanelView& GetView() { return view; }
    MVRootSceneNode& GetRoot() { return root; }
    int Rows() const { return nRows; }
    int ButtonSide() const { return nButtonSide; }

private:
    void AddNodesToPanel();
    MVChordNode* NewNode(MVChord* chord);
    void Relayout();
    bool OwnsNode(const MVChordNode* node) const;

    MVRootSceneNode root;
    MVChordPanelView view;
    LVector<MVChord*> chords; // owned
    MVChord addChord;
    MVChordNode* pAddNode = nullptr; // owned by the root
    int nStrings = 6;
    int nRows = 0;
    int nButtonSide = 0;
    int nBodyX = 0, nBodyY = 0, nBodyW = 0, nBodyH = 0;
    bool bLaidOut = false;
};
