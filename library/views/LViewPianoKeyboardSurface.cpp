/*
 * Builds the area around the drawn piano: a strip of buttons on top and, below it, a scroller that
 * holds the keyboard view. The surface turns button commands into messages. Octave and width
 * changes go through the scroller, which forwards them to the keyboard and then scrolls to the
 * current octave, while computer-key notes and the key-text switch go straight to the keyboard by
 * its handle. Notes travel the other way, from keyboard to scroller to surface to the surface's
 * parent, as the extra value of a command. Init must run before the handles are used, since it
 * leads to the creation of the child views.
 */
#include "library/views/LViewPianoKeyboardSurface.h"

#include <cmath>

#include "library/core/LSettings.h"
#include "library/views/LViewControl.h"
#include "library/views/LViewText.h"
#include "mac/windows/LMacWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"
#include "mac/drawing/LPaintTypes.h"

namespace {

const LGuiColor kLViewPianoPanelColour = LViewColour8(240, 240, 240);

// One button of the panel. The id serves three times: as the child view's id, as the id its layout
// cell refers to, and as the command id the surface switches on. A null tip means that no tooltip
// text is set.
struct LViewPianoButtonEntry {
    int id;
    int image;
    const char* tip;
};

// Creation order, which is not the order on screen; ConstructRow decides that.
const LViewPianoButtonEntry kLViewPianoButtons[] = {
    {kLViewPianoButtonOctaveUp, 371, "Move the octave up (X)"},
    {kLViewPianoButtonOctaveDown, 370, "Move the octave down (Z)"},
    {kLViewPianoButtonWider, 367, "Increase the key width"},
    {kLViewPianoButtonNarrower, 368, "Decrease the key width"},
    {kLViewPianoButtonDefaultWidth, 369, "Set key width to default"},
    {kLViewPianoButtonKeyTexts, 366, "Toggle the display of key texts"},
    {kLViewPianoButtonHelp, 375, nullptr},
};

constexpr uint32_t kLViewPianoMsgLoadImage = 0x0e000401;
constexpr uint32_t kLViewPianoMsgSetLatched = 0x1a0008b1;

// Size limits for a layout cell. With the default weights of 0 the cell claims no share of the
// spare space, so buttons keep their size while weighted spacers stretch.
LGUILayoutAttributes LViewPianoFixed(int width, int height, int weightX = 0, int weightY = 0)
{
    LGUILayoutAttributes a;
    a.minWidth = width;
    a.minHeight = height;
    a.weightX = weightX;
    a.weightY = weightY;
    a.alignX = a.alignY = 0;
    return a;
}

} // namespace

// Off only if the stored text begins with '0'. Other text counts as on, and so does a buffer left
// untouched, because it starts zero-filled.
bool LViewPianoSettingIsOn(const char* key)
{
    char stored[260] = {0};
    LUserSettingGetString("VPKSettings", key, "", stored);
    return stored[0] != '0';
}

// The scroller.

LViewPianoKeyboardScroller::LViewPianoKeyboardScroller(Container& parent, int id) : LViewContainerScrollable(parent, id)
{
    auto& keys = AddNewChildView<LViewPianoKeyboardView>(kLViewPianoKeysId, Box{});
    keyboardHandle = keys.handle;
}

LViewPianoKeyboardScroller::~LViewPianoKeyboardScroller() = default;

// Sends a query whose data is the address of a local int for the keyboard to fill in. The value
// starts at 0, so a query that writes nothing reads as 0.
int LViewPianoKeyboardScroller::AskKeys(uint32_t id)
{
    int value = 0;
    Lookup(keyboardHandle)->Message(id, uint64_t(&value), sizeof value);
    return value;
}

int LViewPianoKeyboardScroller::MessageHandler(LViewMessage message)
{
    switch (message.id) {
    case kLViewPianoMsgOctaveUp:
    case kLViewPianoMsgOctaveDown:
        // The keyboard must change its octave first, because the scroll that follows asks it for
        // the new position.
        Lookup(keyboardHandle)->MessageHandler(message);
        ScrollPianoToOctavePosition();
        return 1;
    case kLViewPianoMsgScrollToOctave:
        ScrollPianoToOctavePosition();
        return 1;
    case kLViewPianoMsgWider:
    case kLViewPianoMsgNarrower:
    case kLViewPianoMsgDefaultWidth: {
        Lookup(keyboardHandle)->MessageHandler(message);
        // Layout asks for the new piano width and resizes the keyboard's box, so it has to come
        // between the width change and the scroll.
        Layout();
        ScrollPianoToOctavePosition();
        // The bar's strip changes with the content's width.
        const float t = float(MapCharacterUnitsToPixelsX(3.0f));
        // The height of this strip must match the 3 character units that Layout takes off for the
        // bar.
        InvalidateView(Box{box.left, box.bottom - t, box.right, box.bottom});
        return 1;
    }
    default:
        return LViewContainerScrollable::MessageHandler(message);
    }
}

void LViewPianoKeyboardScroller::Command(int commandId, long extra)
{
    // Passes the keyboard's note value upwards unchanged; the surface's Command does the same for
    // the scroller.
    if (commandId == kLViewPianoKeysId) {
        CommandSendToParentWithData(extra);
        return;
    }
    LViewContainerScrollable::Command(commandId, extra);
}

// Sizes the keyboard to the larger of the piano and the view. In a view 800 wide, a piano of
// 1200.5 gets a box 1200 wide and loses the bar's height, while a piano of 600 gets 800 and the
// full height.
void LViewPianoKeyboardScroller::Layout()
{
    View* keys = Lookup(keyboardHandle);
    float pianoWidth = 0;
    keys->Message(kLViewPianoMsgGetPianoWidth, uint64_t(&pianoWidth), sizeof pianoWidth);
    const float width = box.GetWidth();
    float height = box.GetHeight();
    if (pianoWidth > width)
        height -= float(MapCharacterUnitsToPixelsX(3.0f));
    const float truncated = std::trunc(pianoWidth);
    // A view lower than the bar would give a negative height, so the height stops at 0.
    Box keysBox{0, 0, truncated > width ? truncated : width, height > 0 ? height : 0};
    keys->Message(kLViewMsgSetBox, uint64_t(&keysBox), sizeof keysBox);
    // Remembered before the update, so that the parent hears of the bar when it appears or goes,
    // not at each layout.
    const bool shownBefore = horizontalBarShown;
    ScrollbarUpdate();
    if (horizontalBarShown != shownBefore)
        CommandSendToParentWithData(kLViewPianoScrollbarChanged | (horizontalBarShown ? 1 : 0));
}

// Computes the offset that centres the computer-key span, which begins at the current octave. With
// low key 0, position 3, octaves 140 wide, a span of 240 and a view of 800, the margin is 280 and
// the target (0 - 3 - 1) x 140 + 280 = -280: the octave begins at 560 in the piano and lands at
// 280.
void LViewPianoKeyboardScroller::ScrollPianoToOctavePosition()
{
    const int64_t position = AskKeys(kLViewPianoMsgGetOctavePosition);
    const int64_t octaveWidth = AskKeys(kLViewPianoMsgGetOctaveWidth);
    const int64_t keysWidth = AskKeys(kLViewPianoMsgGetComputerKeysWidth);
    const int64_t lowOctave = AskKeys(kLViewPianoMsgGetLowOctave);
    const int64_t lowKey = AskKeys(kLViewPianoMsgGetLowKey);
    // A range that starts above C has a partial first octave, which is not counted as a full
    // octave width. With low octave 0, position 1 gives 2 - 1 - 1 = 0 octaves.
    const int64_t start = lowKey == 0 ? 0 : lowOctave + 2;
    const int64_t centred = int64_t(std::trunc((double(box.GetWidth()) - double(keysWidth)) * 0.5));
    // When the span is wider than the view, the margin is 0 and the octave starts at the left
    // edge.
    const int64_t margin = centred > 0 ? centred : 0;
    int64_t target = (start - position - 1) * octaveWidth + margin;
    // The product is formed in 64 bits and clamped here, so the cast to int below cannot change
    // its value.
    target = target < INT32_MIN ? INT32_MIN : (target > INT32_MAX ? INT32_MAX : target);
    ScrollHTo(int(target));
}

// The control panel.

LViewPianoKeyboardControlPanel::LViewPianoKeyboardControlPanel(Container& parent, int id)
    : LViewContainer(parent, id), layout(this)
{
}

LViewPianoKeyboardControlPanel::~LViewPianoKeyboardControlPanel() = default;

void LViewPianoKeyboardControlPanel::Paint(LPaintContext& context)
{
    // Filled before the base class paints; the other way round, the fill would cover what it drew.
    LPaintSurface::FillRect(context, LGuiSolidBrush(kLViewPianoPanelColour), float(context.paintX),
                            float(context.paintY), float(context.paintWidth), float(context.paintHeight));
    LViewContainer::Paint(context);
}

int LViewPianoKeyboardControlPanel::MessageHandler(LViewMessage message)
{
    if (message.id == kLViewPianoMsgShowKeyTexts) {
        MessageChildSetBool(kLViewPianoButtonKeyTexts, kLViewPianoMsgSetLatched, message.BoolGet());
        return 1;
    }
    return LViewContainer::MessageHandler(message);
}

void LViewPianoKeyboardControlPanel::ViewInit()
{
    backgroundColour = kLViewPianoPanelColour;
    for (const LViewPianoButtonEntry& entry : kLViewPianoButtons) {
        auto& button = AddNewChildView<LViewButtonWithImage>(entry.id, Box{});
        button.Message(kLViewPianoMsgLoadImage, uint64_t(entry.image));
    }
    // The two messages below carry the address of this local, which is valid only until ViewInit
    // returns.
    LGuiColor colour = backgroundColour;
    MessageChild(kLViewPianoButtonHelp, LViewMessage(kLViewMsgSetBackgroundColour, uint64_t(&colour), sizeof colour));
    MessageChild(kLViewPianoButtonHelp, LViewMessage(kLViewMsgSetBorderColour, uint64_t(&colour), sizeof colour));
    // Adds a tip view only if the handle is null or no longer leads to a view, so a second run
    // does not add another beside a live one.
    if (tipView.IsNull() || LViewError::IsViewError(handleTable->Lookup(tipView)))
        tipView = AddNewChildView<LViewTip<LPaintControlPrePaint>>(-1, Box{}).handle;
    for (const LViewPianoButtonEntry& entry : kLViewPianoButtons)
        if (entry.tip)
            MessageChild(entry.id, LViewMessage(kLViewMsgSetTooltipText, uint64_t(entry.tip), 0));
    SetupResponsiveLayout();
}

// Nests a table inside margins, with one swap cell that holds a narrow and a wide arrangement of
// the same buttons. Both refer to the buttons by id, so no button is created twice.
void LViewPianoKeyboardControlPanel::SetupResponsiveLayout()
{
    layout.StartTable(*this);
    const int mx = MapCharacterUnitsToPixelsX(0.8f), my = MapCharacterUnitsToPixelsY(0.4f);
    LGUILayoutTableTemplate<LViewContainer>* inner = layout.ApplyMargins(mx, my, mx, my);
    if (!inner)
        return;
    inner->StartRow();
    if (auto* swap = inner->AddSwapCell(0.6)) {
        if (auto* narrow = dynamic_cast<LGUILayoutTableTemplate<LViewContainer>*>(swap->AddNarrowTable(this)))
            ConstructNarrowTable(*narrow);
        if (auto* wide = dynamic_cast<LGUILayoutTableTemplate<LViewContainer>*>(swap->AddWideTable(this)))
            ConstructWideTable(*wide);
    }
    inner->EndTable(*this);
    layout.EndTable(*this);
}

// Adds one row of square buttons in three groups: octave, width and key texts. Small gaps separate
// buttons within a group and large gaps separate the groups.
void LViewPianoKeyboardControlPanel::ConstructRow(LGUILayoutTableTemplate<LViewContainer>& table, int side,
                                                  int smallGap, int largeGap)
{
    table.StartRow();
    LGUILayoutHBoxTemplate<LViewContainer>* box = table.AddHBox(*this);
    table.EndRow();
    if (!box)
        return;
    auto button = [&](int id) { box->AddCell(new (std::nothrow) LGUILayoutControlTemplate<LViewContainer>(id, LViewPianoFixed(side, side))); };
    auto gap = [&](int width) { box->AddCell(LGUILayoutNewFixedSpacer<LViewContainer>(width, 0, 0, 0)); };
    button(kLViewPianoButtonOctaveDown);
    gap(smallGap);
    button(kLViewPianoButtonOctaveUp);
    gap(largeGap);
    button(kLViewPianoButtonNarrower);
    gap(smallGap);
    button(kLViewPianoButtonWider);
    gap(smallGap);
    button(kLViewPianoButtonDefaultWidth);
    gap(largeGap);
    button(kLViewPianoButtonKeyTexts);
    // The one weighted cell in the row: it takes the spare width and pushes the help button's
    // place to the right end.
    box->AddCell(LGUILayoutNewFixedSpacer<LViewContainer>(0, 0, 100, 0));
    button(kLViewPianoButtonHelp);
}

void LViewPianoKeyboardControlPanel::ConstructNarrowTable(LGUILayoutTableTemplate<LViewContainer>& table)
{
    table.StartTable(*this);
    // Centred vertically between elastic rows.
    table.StartRow();
    table.AddCell(LGUILayoutNewFixedSpacer<LViewContainer>(0, 0, 100, 100));
    table.EndRow();
    // The side is measured in vertical units for both width and height, which keeps the buttons
    // square.
    ConstructRow(table, MapCharacterUnitsToPixelsY(2.25f), MapCharacterUnitsToPixelsX(0.3f),
                 MapCharacterUnitsToPixelsX(1.0f));
    table.StartRow();
    table.AddCell(LGUILayoutNewFixedSpacer<LViewContainer>(0, 0, 100, 100));
    table.EndTable(*this);
}

// Needs no elastic rows: the surface gives the panel 3.6 vertical units, the margins take 2 x 0.4,
// and the 2.75 buttons nearly fill the remaining 2.8.
void LViewPianoKeyboardControlPanel::ConstructWideTable(LGUILayoutTableTemplate<LViewContainer>& table)
{
    table.StartTable(*this);
    ConstructRow(table, MapCharacterUnitsToPixelsY(2.75f), MapCharacterUnitsToPixelsX(0.5f),
                 MapCharacterUnitsToPixelsX(1.5f));
    table.EndTable(*this);
}

void LViewPianoKeyboardControlPanel::Layout()
{
    // The help button never shows; its place stays empty.
    MessageChildSetBool(kLViewPianoButtonHelp, kLViewMsgSetVisible, false);
    layout.Layout(*this, 0, 0, LPaintRoundHalfAway(box.GetWidth()), LPaintRoundHalfAway(box.GetHeight()));
}

// The surface.

LViewPianoKeyboardSurface::LViewPianoKeyboardSurface()
{
    showKeyTexts = LViewPianoSettingIsOn("bShowKeyText");
}

LViewPianoKeyboardSurface::~LViewPianoKeyboardSurface() = default;

// Looks the view up on each call, so the surface holds handles and no pointers to its children.
int LViewPianoKeyboardSurface::MessageByHandle(Handle target, uint32_t id, uint64_t data, uint64_t size)
{
    return handleTable->Lookup(target)->Message(id, data, size);
}

void LViewPianoKeyboardSurface::Paint(LPaintContext& context)
{
    LViewSurface::Paint(context);
}

void LViewPianoKeyboardSurface::Init(LWindow& window, int id)
{
    // A surface whose window was closed before is registered again.
    if (handleTable->Lookup(handle) != this)
        handleTable->Register(*this);
    hostWindow = &window;
    controlId = id;
    paintAdapter.Init(window, id);
    window.SetFocus(id);
    // Comes last, so the children are created when the host window, id and paint adapter are
    // already set.
    ViewInit();
}

void LViewPianoKeyboardSurface::AddScroller()
{
    scrollerHandle = AddNewChildView<LViewPianoKeyboardScroller>(kLViewPianoScrollerId, Box{}).handle;
    uint64_t index = 0;
    // The keyboard is a child of the scroller, so its handle is fetched through it. If the cast
    // fails, index stays 0.
    if (auto* scroller = dynamic_cast<LViewPianoKeyboardScroller*>(handleTable->Lookup(scrollerHandle)))
        handleTable->Lookup(scroller->keyboardHandle)->Message(kLViewMsgGetHandle, uint64_t(&index), sizeof index);
    keyboardHandle = Handle(index);
}

void LViewPianoKeyboardSurface::AddPanel(LViewPianoKeyboardControlPanel& panel)
{
    panelHandle = panel.handle;
    // Brings the new panel's button into line with the setting read in the constructor.
    MessageByHandle(panelHandle, kLViewPianoMsgShowKeyTexts, showKeyTexts ? 1 : 0);
}

void LViewPianoKeyboardSurface::ViewInit()
{
    AddPanel(AddNewChildView<LViewPianoKeyboardControlPanel>(kLViewPianoPanelId, Box{}));
    AddScroller();
}

void LViewPianoKeyboardSurface::ViewDestroy()
{
    LViewSurface::ViewDestroy();
    // Cleared after the base class has done its part, so no handle to an old child remains; a
    // later Init fills them again through ViewInit.
    panelHandle = scrollerHandle = keyboardHandle = Handle();
}

void LViewPianoKeyboardSurface::Layout()
{
    const float p = float(MapCharacterUnitsToPixelsY(3.6f));
    Box panelBox{0, 0, box.GetWidth(), p};
    Box scrollerBox{0, p, box.GetWidth(), box.GetHeight()};
    MessageByHandle(panelHandle, kLViewMsgSetBox, uint64_t(&panelBox), sizeof panelBox);
    MessageByHandle(scrollerHandle, kLViewMsgSetBox, uint64_t(&scrollerBox), sizeof scrollerBox);
    // Must follow the new boxes, because the centring margin depends on the scroller's width.
    SendScroller(kLViewPianoMsgScrollToOctave);
}

void LViewPianoKeyboardSurface::Command(int commandId, long extra)
{
    switch (commandId) {
    case kLViewPianoButtonOctaveUp:
        CmOctaveUp();
        return;
    case kLViewPianoButtonOctaveDown:
        CmOctaveDown();
        return;
    case kLViewPianoButtonWider:
        CmKeyWidthUp();
        return;
    case kLViewPianoButtonNarrower:
        CmKeyWidthDown();
        return;
    case kLViewPianoButtonDefaultWidth:
        CmKeyWidthDefault();
        return;
    case kLViewPianoButtonKeyTexts:
        CmKeyTextShow();
        return;
    case kLViewPianoButtonHelp:
        CommandSendToParentWithData(kLViewPianoHelp);
        return;
    case kLViewPianoScrollerId:
        // Carries both notes and scrollbar changes; the parent tells them apart by the flags in
        // the value.
        CommandSendToParentWithData(extra);
        return;
    default:
        if (hostWindow)
            hostWindow->Command(commandId, int(extra));
        return;
    }
}

// Sent to the scroller and not directly to the keyboard, so that the view also scrolls to the new
// octave. The width commands take the same route for the new layout.
void LViewPianoKeyboardSurface::CmOctaveUp()
{
    SendScroller(kLViewPianoMsgOctaveUp);
}

void LViewPianoKeyboardSurface::CmOctaveDown()
{
    SendScroller(kLViewPianoMsgOctaveDown);
}

void LViewPianoKeyboardSurface::CmKeyWidthUp()
{
    SendScroller(kLViewPianoMsgWider);
}

void LViewPianoKeyboardSurface::CmKeyWidthDown()
{
    SendScroller(kLViewPianoMsgNarrower);
}

void LViewPianoKeyboardSurface::CmKeyWidthDefault()
{
    SendScroller(kLViewPianoMsgDefaultWidth);
}

// Flips the flag, then updates the button, the keyboard and the stored setting from it, so all of
// them agree. The "0" written for off is what LViewPianoSettingIsOn tests for.
void LViewPianoKeyboardSurface::CmKeyTextShow()
{
    showKeyTexts = !showKeyTexts;
    MessageByHandle(panelHandle, kLViewPianoMsgShowKeyTexts, showKeyTexts ? 1 : 0);
    MessageByHandle(keyboardHandle, kLViewPianoMsgShowKeyTexts, showKeyTexts ? 1 : 0);
    LUserSettingSetString("VPKSettings", "bShowKeyText", showKeyTexts ? "1" : "0");
}

void LViewPianoKeyboardSurface::SendNoteDown(int offset)
{
    // The cast through uint32_t prevents sign extension: an offset of -1 travels as 0xFFFFFFFF,
    // with the upper 32 bits clear.
    MessageByHandle(keyboardHandle, kLViewPianoMsgComputerKeyDown, uint64_t(uint32_t(offset)));
}

void LViewPianoKeyboardSurface::SendNoteUp(int offset)
{
    MessageByHandle(keyboardHandle, kLViewPianoMsgComputerKeyUp, uint64_t(uint32_t(offset)));
}
