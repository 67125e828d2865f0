/*
 * Docks a piano keyboard in another window: a caption row with undock and close buttons above a
 * drawn surface, which holds a button panel and the scrolled keys. InitDialog creates the
 * controls, starts the surface and then builds a layout that refers to those controls by id.
 * Button clicks, menu choices and notes come in through Command, which offers each id to the
 * shared piano commands first. What it does not handle there itself goes to the owner as an
 * inter-window message. The layout message id doubles as a switch: while it is -1, neither the
 * context menu nor the caption toggle does anything.
 */
#include "library/views/LViewEmbeddedPianoKeyboard.h"

#include "library/core/LSettings.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/menus/PMenu.h"

namespace {

// The one align value serves both axes. The buttons below pass 0 and the caption passes 1.
LGUILayoutAttributes LViewDockedCell(int width, int height, int weightX, int weightY, int align)
{
    LGUILayoutAttributes a;
    a.minWidth = width;
    a.minHeight = height;
    a.weightX = weightX;
    a.weightY = weightY;
    a.alignX = a.alignY = align;
    return a;
}

} // namespace

// The docked panel: two columns of three squares.

void LViewEmbeddedPianoKeyboardControlPanel::Layout()
{
    const float m = float(MapCharacterUnitsToPixelsX(0.8f)), v = float(MapCharacterUnitsToPixelsY(0.4f));
    // Two squares share what is left after a margin on each side and a gap of 2 pixels. With a
    // width of 100 and m = 8 the side is (100 - 18) / 2 = 41, so the columns start at 8 and 51 and
    // the right one ends at 92.
    float side = (box.GetWidth() - (2 * m + 2)) * 0.5f;
    // A hidden panel has no room: the squares shrink to nothing.
    if (side < 0)
        side = 0;
    // The left column holds the lowering and resetting commands, the right column their
    // counterparts and the key text switch.
    const struct {
        int id;
        int column;
        int row;
    } places[] = {
        {kLViewPianoButtonOctaveDown, 0, 0},   {kLViewPianoButtonNarrower, 0, 1}, {kLViewPianoButtonDefaultWidth, 0, 2},
        {kLViewPianoButtonOctaveUp, 1, 0},     {kLViewPianoButtonWider, 1, 1},    {kLViewPianoButtonKeyTexts, 1, 2},
    };
    for (const auto& p : places) {
        const float x = p.column == 0 ? m : m + side + 2, y = float(p.row) * (side + v);
        Box square{x, y, x + side, y + side};
        // The message carries the address of a local that is gone after this pass, so a receiver
        // has to copy the box and not keep the pointer.
        MessageChild(p.id, LViewMessage(kLViewMsgSetBox, uint64_t(&square), sizeof square));
    }
}

// The docked surface.

LViewEmbeddedPianoKeyboardSurface::LViewEmbeddedPianoKeyboardSurface()
{
    // Starts from the same setting that SendPanelShow writes, so the choice carries over to the
    // next docked surface.
    showPanel = LViewPianoSettingIsOn("bShowPanel");
}

void LViewEmbeddedPianoKeyboardSurface::ViewInit()
{
    AddScroller();
    // The keyboard view only sets a flag for this message and repaints nothing, so it is sent
    // during setup. It makes the keys 10 character units high in place of 14.
    MessageByHandle(keyboardHandle, kLViewPianoMsgShortKeys, 1);
    // The empty box is only a start value, because Layout gives the panel its place.
    AddPanel(AddNewChildView<LViewEmbeddedPianoKeyboardControlPanel>(kLViewPianoPanelId, Box{}));
}

// Splits the surface into the panel at the left and the scroller in the remaining width. A hidden
// panel is not removed: it gets an empty box, and the scroller then starts at 0.
void LViewEmbeddedPianoKeyboardSurface::Layout()
{
    Box panelBox{};
    if (showPanel)
        panelBox = Box{0, 0, float(2 * MapCharacterUnitsToPixelsY(3.6f)), float(MapCharacterUnitsToPixelsY(11.5f))};
    // The left edge is the panel's width, so both cases of showPanel need no branch here.
    Box scrollerBox{panelBox.GetWidth(), 0, box.GetWidth(), box.GetHeight()};
    MessageByHandle(panelHandle, kLViewMsgSetBox, uint64_t(&panelBox), sizeof panelBox);
    MessageByHandle(scrollerHandle, kLViewMsgSetBox, uint64_t(&scrollerBox), sizeof scrollerBox);
    // Sent last, when the scroller already has its new box, because the place to scroll to depends
    // on the width it can show.
    SendScroller(kLViewPianoMsgScrollToOctave);
}

void LViewEmbeddedPianoKeyboardSurface::SendPanelShow()
{
    // Flipped before the size event below, since Layout reads this flag.
    showPanel = !showPanel;
    LUserSettingSetString("VPKSettings", "bShowPanel", showPanel ? "1" : "0");
    // The size has not changed; the event is there to get the children laid out again. The step
    // through a signed integer keeps the conversion defined for a negative float, which a direct
    // cast to unsigned would not.
    EventHandler(LViewEvent(kLViewEventSize, uint64_t(int64_t(box.GetWidth())), uint64_t(int64_t(box.GetHeight()))));
}

// The docked keyboard window.

LViewEmbeddedPianoKeyboard::LViewEmbeddedPianoKeyboard(PView* owner, const LEmbeddedPianoEventMessage& messages,
                                                       LViewPianoKeyboardKeyRange* range)
    : LEmbeddedWindow(false, false, false), ownerView(owner), messageIds(messages),
      noteOnTimes(new uint32_t[LViewPianoKeyboardView::kNoteCount]()), keyRange(range)
{
}

// Frees the array of note times, which the constructor allocated with one zeroed entry for each
// note. The owner view and the key range are borrowed and stay untouched.
LViewEmbeddedPianoKeyboard::~LViewEmbeddedPianoKeyboard()
{
    delete[] noteOnTimes;
}

void LViewEmbeddedPianoKeyboard::InitDialog()
{
    AddStatic(kCaptionId, "Onscreen Keyboard");
    // The base size of the buttons. With a character height of 15 it is 24, so the undock image
    // becomes 16 pixels, the close image 20, and the layout cells at the end of this method 20 as
    // well.
    const int b = LGUILayoutRoundHalfUp(1.6f * GetCharHeightPixels());
    const struct {
        int id;
        int image;
        int inset;
    } buttons[] = {{kUndockId, 374, 8}, {kCloseId, 373, 4}};
    for (const auto& button : buttons) {
        // The button is added before its image is loaded, so a failed load leaves a button without
        // a picture but still in place.
        AddCoolButtonBitmapOnly(button.id);
        LGuiJPG image;
        if (image.LoadFromResource(button.image, b - button.inset, b - button.inset))
            SetButtonImage(button.id, image);
    }
    // The paint control has to exist before the surface is tied to it by the same id.
    AddViewSurface(kLViewPianoSurfaceControlId, LPaintControlFlags{});
    surface.Init(*this, kLViewPianoSurfaceControlId);
    // Without a range the keyboard view keeps its own. The exact size matters: the view answers 0
    // and ignores a range message of another size.
    if (keyRange)
        surface.MessageByHandle(surface.keyboardHandle, kLViewPianoMsgSetKeyRange, uint64_t(keyRange),
                                sizeof(LViewPianoKeyboardKeyRange));
    const ToolListItem tips[] = {{kUndockId, "Undock into an independent window"}, {kCloseId, "Close"}};
    // The 2 is the number of entries in tips and has to change with them.
    AddTools(tooltips, tips, 2, nullptr, 0);
    // Comes last because the layout cells name the controls made above.
    SetupResponsiveLayout(b - 4);
}

// Builds the window as two rows: a caption row that can swap between a wide and a narrow form, and
// the surface below it. Both forms name the same controls by id, so only one of them may place
// these at a time.
void LViewEmbeddedPianoKeyboard::SetupResponsiveLayout(int side)
{
    using Table = LGUILayoutTableTemplate<LWindow>;
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    const int captionHeight = LGUILayoutRoundHalfUp(1.6f * ch);
    const int gap = LGUILayoutRoundHalfUp(1.25f * cw);
    auto control = [](int id, const LGUILayoutAttributes& a) {
        return new (std::nothrow) LGUILayoutControlTemplate<LWindow>(id, a);
    };
    // Called once for each form of the caption row, because each needs cells of its own even
    // though the control ids are the same.
    auto buttons = [&](Table& box) {
        box.AddCell(control(kUndockId, LViewDockedCell(side, side, 0, 0, 0)));
        box.AddCell(LGUILayoutNewFixedSpacer<LWindow>(gap, 0, 0, 0));
        box.AddCell(control(kCloseId, LViewDockedCell(side, side, 0, 0, 0)));
        box.AddCell(LGUILayoutNewFixedSpacer<LWindow>(gap, 0, 0, 0));
    };

    m_rootTable.StartTable(*this);
    m_rootTable.StartRow();
    // The result can be null, and it is kept because CmCaptionShow and LayoutControls both test it
    // later.
    captionRow = m_rootTable.AddSwapCell(0.6);
    m_rootTable.EndRow();
    if (captionRow) {
        // Wide: the buttons at the right end over the centred caption.
        if (auto* overlap = new (std::nothrow) LGUILayoutOverlapCellTemplate<LWindow>) {
            // Spare height goes to the keys.
            overlap->attributes.weightX = 100;
            overlap->attributes.weightY = 0;
            overlap->AddCell(control(kCaptionId, LViewDockedCell(LGUILayoutRoundHalfUp(20 * cw), captionHeight, 100, 0, 1)));
            if (auto* box = dynamic_cast<Table*>(overlap->AddHBox(*this))) {
                // With weight 100 against the buttons' 0, this empty cell takes the free width and
                // pushes the buttons to the right end.
                box->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, 0, 100, 0));
                buttons(*box);
            }
            captionRow->SetWideCell(overlap);
        }
        // Narrow: the caption goes when the row gets too narrow.
        if (Table* box = captionRow->AddNarrowHBox(*this)) {
            box->attributes.weightY = 0;
            // The minimum width is 0 here, unlike the 20 character widths of the wide form, so the
            // caption can give way to the buttons.
            if (auto* caption = box->AddAutoShowHideCell(2.0, 0.3, true))
                caption->AddControl(kCaptionId, LViewDockedCell(0, captionHeight, 100, 0, 1));
            box->AddAutoShowHideSpacer(0, 0, 100, 0, 2.0, 0.3, true);
            buttons(*box);
        }
    }
    // The only row with a vertical weight above 0 in this method, so extra height ends up with the
    // keys.
    m_rootTable.AddRowControlElastic(kLViewPianoSurfaceControlId, 0, 0, 100, 100);
    m_rootTable.EndTable(*this);
}

void LViewEmbeddedPianoKeyboard::LayoutControls(int x, int y, int w, int h)
{
    // The base class lays out first, so the bNarrow test below sees the form now in use. The
    // captionShown test keeps a caption hidden by the user from coming back at the next resize.
    LEmbeddedWindow::LayoutControls(x, y, w, h);
    // Both rows hold the caption and the narrow one hides it when it gets
    // too narrow: the wide row, which only moves it, must show it again.
    if (captionShown && captionRow && !captionRow->bNarrow)
        ShowControl(kCaptionId, true);
}

void LViewEmbeddedPianoKeyboard::Command(int id, int data)
{
    // The commands common to the piano windows are tried first; true means the id has been dealt
    // with.
    if (LViewPianoKeys::SurfaceCommand(surface, id))
        return;
    switch (id) {
    case kLViewPianoSurfaceControlId:
        // For the surface's own id, data is a packed value of flags and a note number, which
        // CmPiano takes apart.
        CmPiano(data);
        return;
    case kUndockId:
        Send(messageIds.undock, 0, 0);
        return;
    case kCloseId:
    case kLViewPianoCmClose:
        Send(messageIds.close, 0, 0);
        return;
    case kLViewPianoCmCaptionShow:
        CmCaptionShow();
        return;
    case kLViewPianoCmPanelShow:
        surface.SendPanelShow();
        return;
    default:
        LMacWindow::Command(id, data);
        return;
    }
}

// Sorts the surface's value by its flag bits. The menu flag is tested first, then the scrollbar
// flag, and whatever carries neither is taken as a note.
void LViewEmbeddedPianoKeyboard::CmPiano(int value)
{
    if (value & kLViewPianoContextMenu) {
        PianoMenuShow();
    } else if (value & kLViewPianoScrollbarChanged) {
        // The first argument tells the owner what changed: 1 for the scrollbar, 0 for the caption
        // bar in CmCaptionShow. The second is the new state, here the lowest bit of the value.
        if (messageIds.layout != -1)
            Send(messageIds.layout, 1, value & 1);
    } else {
        PianoNote(value);
    }
}

void LViewEmbeddedPianoKeyboard::PianoNote(int value)
{
    // The same array of times is passed on every call, so what is stored for a note at its start
    // is still there at its end.
    LViewPianoKeys::SendNote(ownerView, this, messageIds.noteDown, messageIds.noteUp, noteOnTimes, value);
}

void LViewEmbeddedPianoKeyboard::CmCaptionShow()
{
    // Checked before the flag is flipped, so an owner that has set no layout id never gets a state
    // it was not told about.
    if (messageIds.layout == -1)
        return;
    captionShown = !captionShown;
    if (captionRow) {
        captionRow->SetVisible(*this, captionShown);
        // A hidden row gives its height to the keys.
        captionRow->bVisible = captionShown;
        // The visibility of the row is already set at this point, so the new layout can hand its
        // height to the surface or take it back.
        RelayoutWindow();
    } else {
        // Without a swap row there is no row to hide, so the buttons are switched directly and no
        // new layout is made.
        ShowControl(kUndockId, captionShown);
        ShowControl(kCloseId, captionShown);
    }
    // Sent after the change, so an owner that reacts at once finds the window in its new state.
    Send(messageIds.layout, 0, captionShown ? 1 : 0);
}

void LViewEmbeddedPianoKeyboard::PianoMenuShow()
{
    if (messageIds.layout == -1)
        return;
    LPopupMenu menu;
    // The shared items come first; the ones below are added only for the docked window.
    LViewPianoKeys::AddOctaveAndWidthItems(menu, surface.showKeyTexts);
    if (PMenu* items = menu.GetMenu()) {
        items->AddSeparatorItem();
        items->AddItem("Show caption bar", kLViewPianoCmCaptionShow);
        // Item indexes start at 0, so the count less 1 is the item just added. Each state must be
        // set before the next item is appended.
        items->SetItemState(items->GetItemCount() - 1, captionShown ? 1 : 0);
        items->AddItem("Show control panel", kLViewPianoCmPanelShow);
        items->SetItemState(items->GetItemCount() - 1, surface.showPanel ? 1 : 0);
        items->AddSeparatorItem();
        // Undock and Close use the ids of the two buttons, so a menu choice and a click reach the
        // same cases in Command.
        items->AddItem("Undock", kUndockId);
        items->AddItem("Close", kCloseId);
    }
    DisplayPopupMenu(menu, false);
}

// Both key methods pass the same surface and the same key table, so a press and its release are
// looked up alike.
bool LViewEmbeddedPianoKeyboard::HandleKeyDown(LKey key)
{
    return LViewPianoKeys::HandleKeyDown(surface, LViewPianoKeys::Keys(), key);
}

bool LViewEmbeddedPianoKeyboard::HandleKeyUp(LKey key)
{
    return LViewPianoKeys::HandleKeyUp(surface, LViewPianoKeys::Keys(), key);
}

// The views are taken down while the surface still has its handle and its host window. Then the
// handle is given up and the window pointer cleared, because the surface is a member and lives on
// until this object is destroyed.
void LViewEmbeddedPianoKeyboard::DestroyDialog()
{
    surface.ViewDestroy();
    surface.handleTable->Unregister(surface.handle);
    surface.hostWindow = nullptr;
}
