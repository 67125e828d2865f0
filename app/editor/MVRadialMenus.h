#pragma once

// The three radial menus over the score: on a pitch (its value, dots,
// marks, accidental, rest or tie), on a cell (clef, key and time
// signature) and on a bar line (its type). Each builds its item tree,
// turns a leaf id into an unexecuted command, previews it while the
// pointer rests on the leaf and keeps it on a click.

#include "app/editor/MVRadialMenuView.h"
#include "app/model/MVScoreTypes.h"

class MVBar;
class MVCell;
class MVPitch;

// The group of a pitch leaf's id.
enum MVRadialPitchChangeType : int {
    kMVRadialChangeDuration = 0,
    kMVRadialChangeDots = 1,
    kMVRadialChangeArticulation = 2,
    kMVRadialChangeRest = 3,
    kMVRadialChangeTie = 4,
    kMVRadialChangeOrnament = 5,
    kMVRadialChangeAccidental = 6,
    kMVRadialChangePauseMark = 7,
    kMVRadialChangeArpeggio = 8,
    kMVRadialChangeTremolo = 9,
    kMVRadialChangeNone = 10,
};

// The radial menus' ring: a half ring from the top anticlockwise round the
// left side to the bottom.
constexpr float kMVRadialMenuStartAngle = 4.712389f;
constexpr float kMVRadialMenuSweep = -3.1415927f;

class MVRadialMenuPitch : public MVRadialMenuView {
public:
    MVRadialMenuPitch(MVEditorView& view, float radius, MVPitch* pitch);
    ~MVRadialMenuPitch() override { SuspendChanges(); }

    void Init() override { Initialize(); }
    void Initialize();
    LPointTemplate<float> GetCenterSceneSpace() override;
    void EvMouseMove(const LPointTemplate<float>& point, const LMatrix<float>& transform) override;
    void EvLButtonDown() override;
    bool EvKeyDown(LKey key) override { return HandleNavigationKey(key); }

    static MVRadialPitchChangeType GetChangeType(int id);
    // Applies the preview's value to the pitch and its linked pitches
    // through the linked edit; the preview is taken back first.
    void UpdateLinkedPitch(MVPitch& pitch, MVRadialPitchChangeType type);
    void SaveUsageStat();
    void AddStaffMenu(MVRadialMenu& menu, MVStaffType type);
    void AddAccidentalsMenu(MVRadialMenu& menu);
    void AddInstrumentMenu(MVRadialMenu& menu);
    MVCommand* NewCommandFromId(int id) override;

    MVPitch* pPitch;
    MVRadialPitchChangeType nChangeType = kMVRadialChangeNone;
    int nCommandId = 0;

protected:
    void ExecuteCommandFromId(int id) override;
};

class MVRadialMenuCell : public MVRadialMenuView {
public:
    MVRadialMenuCell(MVEditorView& view, float radius, MVCell* cell, bool atClef);
    ~MVRadialMenuCell() override { SuspendChanges(); }

    void Init() override { Initialize(); }
    void Initialize();
    LPointTemplate<float> GetCenterSceneSpace() override;
    void EvMouseMove(const LPointTemplate<float>& point, const LMatrix<float>& transform) override;
    void EvLButtonDown() override;
    bool EvKeyDown(LKey key) override { return HandleNavigationKey(key); }
    MVCommand* NewCommandFromId(int id) override;

    static void AddTimeSignatureItems(MVRadialMenu& menu);
    static void AddClefItems(MVRadialMenu& menu);
    static void AddSharpKeyItems(MVRadialMenu& menu);
    static void AddFlatKeyItems(MVRadialMenu& menu);

    MVCell* pCell;
    bool bAtClef;
    LPointTemplate<float> ptCenter{0, 0};
    bool bCenterValid = false;
};

class MVRadialMenuBarLine : public MVRadialMenuView {
public:
    // staff: the stave under the pointer, ~0u for none.
    MVRadialMenuBarLine(MVEditorView& view, float radius, MVBar* bar, unsigned staff);
    ~MVRadialMenuBarLine() override { SuspendChanges(); }

    void Init() override { Initialize(); }
    void Initialize();
    LPointTemplate<float> GetCenterSceneSpace() override;
    void EvMouseMove(const LPointTemplate<float>& point, const LMatrix<float>& transform) override;
    void EvLButtonDown() override;
    bool EvKeyDown(LKey key) override;
    MVCommand* NewCommandFromId(int id) override;
    // A begin repeat chosen on a bar line just inserted at the start of a
    // system: the new empty bar goes and the repeat begins on the line
    // before, as one step. True when that was done.
    bool IsSetStartBarLine();

    MVBar* pBar;
    unsigned nStaff;
    LPointTemplate<float> ptCenter{0, 0};
    bool bCenterValid = false;
    int nCommandId = 0;
    // The pointer when the menu opened, scene units.
    LPointTemplate<float> ptOpened{0, 0};
};
