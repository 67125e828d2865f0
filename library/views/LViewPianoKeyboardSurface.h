#pragma once

#include "library/views/LViewContainerScrollable.h"
#include "library/views/LViewLayoutTable.h"
#include "library/views/LViewPianoKeyboard.h"
#include "library/views/LViewSurface.h"

// Ids of the keyboard's views in their containers.
enum : int {
    kLViewPianoPanelId = 2001,
    kLViewPianoScrollerId = 3001,
    kLViewPianoKeysId = 4001,
    kLViewPianoButtonOctaveUp = 2101,
    kLViewPianoButtonOctaveDown = 2102,
    kLViewPianoButtonWider = 2103,
    kLViewPianoButtonNarrower = 2104,
    kLViewPianoButtonDefaultWidth = 2105,
    kLViewPianoButtonKeyTexts = 2106,
    kLViewPianoButtonHelp = 2107,
};

enum : uint32_t {
    // To the scroller: bring the computer-key window into view.
    kLViewPianoMsgScrollToOctave = 0x06000003,
};

// What the surface tells its window besides the keyboard's notes.
enum : long {
    kLViewPianoScrollbarChanged = 0x800,
    kLViewPianoHelp = 0x1000,
};

// Scrolls the keyboard sideways and keeps the computer-key window in sight.
class LViewPianoKeyboardScroller : public LViewContainerScrollable {
public:
    LViewPianoKeyboardScroller(Container& parent, int id);
    ~LViewPianoKeyboardScroller() override;

    int MessageHandler(LViewMessage message) override;
    void Command(int commandId, long extra) override;
    void Layout() override;

    void ScrollPianoToOctavePosition();

    Handle keyboardHandle;

private:
    int AskKeys(uint32_t id);
};

// The strip of image buttons above (or beside) the keys.
class LViewPianoKeyboardControlPanel : public LViewContainer {
public:
    using Table = LViewLayoutTable<LViewContainer>;

    LViewPianoKeyboardControlPanel(Container& parent, int id);
    ~LViewPianoKeyboardControlPanel() override;

    void Paint(LPaintContext& context) override;
    int MessageHandler(LViewMessage message) override;
    void ViewInit() override;
    void Layout() override;

    void SetupResponsiveLayout();
    void ConstructNarrowTable(LGUILayoutTableTemplate<LViewContainer>& table);
    void ConstructWideTable(LGUILayoutTableTemplate<LViewContainer>& table);

    Table layout;

private:
    // The button row at side s with small and large gaps.
    void ConstructRow(LGUILayoutTableTemplate<LViewContainer>& box, int side, int smallGap, int largeGap);
};

// The surface that hosts the control panel and the scrolled keyboard in
// one paint control and passes the keyboard's notes to its window.
class LViewPianoKeyboardSurface : public LViewSurface {
public:
    LViewPianoKeyboardSurface();
    ~LViewPianoKeyboardSurface() override;

    void Paint(LPaintContext& context) override;
    void ViewInit() override;
    void ViewDestroy() override;
    void Command(int commandId, long extra) override;
    void Layout() override;

    void Init(LWindow& window, int id);
    void CmOctaveUp();
    void CmOctaveDown();
    void CmKeyWidthUp();
    void CmKeyWidthDown();
    void CmKeyWidthDefault();
    void CmKeyTextShow();
    void SendNoteDown(int offset);
    void SendNoteUp(int offset);

    // Sends the message to a child by its handle; dropped when it is gone.
    int MessageByHandle(Handle target, uint32_t id, uint64_t data = 0, uint64_t size = 0);

    Handle panelHandle;
    Handle scrollerHandle;
    Handle keyboardHandle;
    bool showKeyTexts = true;
    bool showPanel = true;

protected:
    void AddScroller();
    void AddPanel(LViewPianoKeyboardControlPanel& panel);
    void SendScroller(uint32_t id) { MessageByHandle(scrollerHandle, id); }
};

// A setting of "VPKSettings" that is on unless its text begins with "0".
bool LViewPianoSettingIsOn(const char* key);
