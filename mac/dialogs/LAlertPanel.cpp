/*
 * Lays out an LAlert as a modal window and reports how it ended. Show presets the cancel answer,
 * finds the parent window, has Build measure and create everything, and then runs the modal loop.
 * During the run Command and CmOk overwrite the answer, and DestroyDialog saves the check-box
 * state. Show hands both back after the loop, so the result rests on these members and not on the
 * dialog's close code. Build works in points and converts to pixels for the window size alone.
 */
#include "mac/dialogs/LAlertPanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mac/dialogs/LAlert.h"
#include "mac/controls/LControlKinds.h"
#include "mac/controls/LControls.h"
#include "platform/windows/PBackend.h"
#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PTextLayout.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

namespace {

// The panel's measures, in points.
constexpr double kLAlertMargin = 20;
constexpr double kLAlertIconSize = 40;
constexpr double kLAlertIconGap = 16;
constexpr double kLAlertTextWidth = 320;
constexpr double kLAlertHeadingGap = 8;
constexpr double kLAlertCheckBoxGap = 14;
constexpr double kLAlertCheckBoxHeight = 18;
constexpr double kLAlertButtonsGap = 20;
constexpr double kLAlertButtonGap = 12;
constexpr double kLAlertButtonMinWidth = 80;
constexpr double kLAlertButtonHeight = 22;
constexpr double kLAlertBottomMargin = 16;
// Room kept between the panel and the edges of the screen.
constexpr double kLAlertScreenInset = 40;

// The style's mark beside the text: a blue circle with "i" for
// information, an amber triangle with "!" for a warning, a red circle
// with "!" for a critical alert.
class LAlertIconView : public PView {
public:
    // The view keeps a copy of the style, so it doesn't need the alert while drawing.
    LAlertIconView(PRect frame, int64_t style) : PView(frame), m_style(style) {}
    void DrawRect(PGC* gc, PRect) override
    {
        const PRect b = GetBounds();
        // Saved here and restored at the end, so the fill colour doesn't leak into later drawing.
        PGCSaveGState(gc);
        const char* mark = "!";
        if (m_style == kLAlertStyleWarning) {
            PGCSetFillColor(gc, 0.96, 0.69, 0.13, 1);
            PGCBeginPath(gc);
            // The y axis runs downwards: the tip is 2 points below the top edge and the base 3
            // points above the bottom.
            PGCMoveToPoint(gc, b.origin.x + b.size.width / 2, b.origin.y + 2);
            PGCAddLineToPoint(gc, b.origin.x + b.size.width - 1, b.origin.y + b.size.height - 3);
            PGCAddLineToPoint(gc, b.origin.x + 1, b.origin.y + b.size.height - 3);
            PGCClosePath(gc);
            PGCFillPath(gc);
        } else {
            if (m_style == kLAlertStyleCritical)
                PGCSetFillColor(gc, 0.84, 0.19, 0.16, 1);
            else {
                // Any style that is neither warning nor critical ends up here, unknown values
                // included.
                PGCSetFillColor(gc, 0.18, 0.45, 0.85, 1);
                mark = "i";
            }
            PGCFillEllipseInRect(gc, PRectMake(b.origin.x + 1, b.origin.y + 1, b.size.width - 2, b.size.height - 2));
        }
        // In the 40-point icon the mark is set at 22 points.
        PFont* font = PFontCreateBoldSystemFont(b.size.height * 0.55);
        PTextLayout* layout = PTextLayoutCreate();
        PTextLayoutSetText(layout, mark, std::strlen(mark));
        PTextLayoutSetFont(layout, font);
        PTextLayoutSetForegroundColor(layout, PColor{1, 1, 1, 1});
        // The measured size centres the mark: half of the room left over goes on each side.
        const PSize size = PTextMeasureLine(font, mark, std::strlen(mark));
        // The triangle's mark sits lower, where the shape is wide.
        const double lower = m_style == kLAlertStyleWarning ? b.size.height * 0.08 : 0;
        PTextLayoutDraw(layout, gc,
                        PPointMake(b.origin.x + (b.size.width - size.width) / 2,
                                   b.origin.y + (b.size.height - size.height) / 2 + lower));
        PTextLayoutRelease(layout);
        PFontRelease(font);
        PGCRestoreGState(gc);
    }

private:
    int64_t m_style;
};

// The height a label of the width needs for the text in the font: the
// lines wrapped inside its title box, 2 points in from each side.
double LAlertLabelHeight(PFont* font, const char* text, double width)
{
    // A height of 0 tells Build to create no label and to leave out the gap that goes with it.
    if (!text || !*text)
        return 0;
    PTextLayout* layout = PTextLayoutCreate();
    PTextLayoutSetText(layout, text, std::strlen(text));
    PTextLayoutSetFont(layout, font);
    PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::WordWrapping);
    // The 4 points are the two side insets. The lower bound of 1 keeps the wrapping width positive
    // for a very narrow label.
    PTextLayoutSetContainerSize(layout, PSizeMake(std::max(1.0, width - 4), PTextLayoutUnbounded));
    const double height = PTextLayoutGetUsedRect(layout).size.height;
    PTextLayoutRelease(layout);
    // Rounding up before adding the 4 points of vertical room avoids clipping the last line: 30.2
    // becomes 35.
    return std::ceil(height) + 4;
}

void LAlertSetFont(PView* view, PFont* font)
{
    // A view that bears no font is left alone.
    if (LFontBearingView* bearing = LViewGetFontBearing(view)) {
        bearing->SetControlFont(font);
        if (bearing->IsStaticText()) {
            const double size = PFontGetPointSize(font);
            // A 13-point font passes 4 and 13.
            bearing->SetParagraph(std::floor(size / 3), size);
        }
    }
}

} // namespace

// Finds the window an alert should belong to, or null if the view is null or not in a window. The
// nearest LWindow up the superview chain wins, and the content view's window is the fallback. An
// embedded window is swapped for its real parent when it has one.
LWindow* LAlertParentWindow(PView* view)
{
    PWindow* window = view ? view->GetWindow() : nullptr;
    if (!window)
        return nullptr;
    LWindow* found = nullptr;
    for (PView* v = view; v && !found; v = v->GetSuperview())
        found = LMacWindow::GetThisProperty(v);
    if (!found)
        found = LMacWindow::GetThisProperty(window->GetContentView());
    if (found && found->IsEmbedded())
        if (LWindow* real = found->GetRealParent())
            found = real;
    return found;
}

int LAlertPanel::Show(bool& checked)
{
    // This answer stands for the second button, for closing the panel in another way and for a
    // window that couldn't be built.
    m_answer = 2;
    m_checked = false;
    LWindow* parent = LAlertParentWindow(m_alert.GetView());
    if (Build(parent))
        RunModal(parent, kLCocoaDialogCenterParent);
    // DestroyDialog has stored the state by now; after a failed Build it is still false.
    checked = m_checked;
    return m_answer;
}

bool LAlertPanel::Build(LWindow* parent)
{
    PView* parentRoot = parent ? parent->GetRootView() : nullptr;
    // Without a parent the screen is looked up for a null window, and the lines below supply
    // defaults if none is found.
    PScreen* screen = LMacWindow::GetScreen(parentRoot ? parentRoot->GetWindow() : nullptr);
    double scale = screen ? screen->GetBackingScaleFactor() : 1;
    // Written as a negation so that a NaN is replaced by 1 as well as zero and negative scales.
    if (!(scale > 0))
        scale = 1;
    const PRect visible = screen ? screen->GetVisibleFrame() : PRectMake(0, 0, 1440, 900);

    const double fontSize = PFontGetSystemFontSize();
    PFont* headingFont = PFontCreateBoldSystemFont(fontSize);
    // The message is 2 points smaller than the heading when the system size is above 11: 13 gives
    // 11, while 11 stays 11.
    PFont* messageFont = PFontCreateLabelFont(fontSize > 11 ? fontSize - 2 : fontSize);
    PFont* buttonFont = PFontCreateLabelFont(fontSize);

    // The buttons first: their titles decide how wide the panel must be.
    const char* heading = m_alert.GetHeading();
    const char* message = m_alert.GetMessage();
    const int ids[3] = {kLAlertFirstButtonId, kLAlertSecondButtonId, kLAlertThirdButtonId};
    // A width of 0 marks a button that isn't shown; the sharing and placing loops below depend on
    // it.
    double widths[3] = {};
    double buttonsWidth = 0;
    int buttons = 0;
    for (int i = 0; i < 3; ++i) {
        const char* text = m_alert.GetButtonText(i);
        // The first button is always there, the others only with a text.
        if (i > 0 && !*text)
            continue;
        // A throwaway button measures the title in the same font that the real one gets.
        auto* probe = new LCocoaButtonImpl(PRect{}, LCocoaButtonImpl::kTypePushButton);
        probe->SetText(text);
        probe->SetControlFont(buttonFont);
        widths[i] = std::max(kLAlertButtonMinWidth, probe->GetIntrinsicContentSize().width);
        probe->Release();
        // The gap is counted between buttons only: three of the minimum width need 3 * 80 + 2 * 12
        // = 264.
        buttonsWidth += widths[i] + (buttons ? kLAlertButtonGap : 0);
        ++buttons;
    }

    const double maxWidth = std::max(240.0, visible.size.width - 2 * kLAlertScreenInset);
    const double textX = kLAlertMargin + kLAlertIconSize + kLAlertIconGap;
    // The text column starts at 20 + 40 + 16 = 76, so the usual width is 76 + 320 + 20 = 416.
    // Three minimum buttons need 304 with their margins and don't widen it.
    double width = std::max(textX + kLAlertTextWidth + kLAlertMargin, 2 * kLAlertMargin + buttonsWidth);
    width = std::floor(std::min(width, maxWidth));
    const double textWidth = width - textX - kLAlertMargin;
    // Buttons too wide together share what there is.
    if (2 * kLAlertMargin + buttonsWidth > width) {
        // On a screen 400 points wide the panel gets 320. Three buttons of 120 would need 424, so
        // the room is 320 - 40 - 24 = 256 and each gets 85. All shown buttons become equally wide,
        // even one that was narrow before.
        const double room = width - 2 * kLAlertMargin - (buttons - 1) * kLAlertButtonGap;
        for (double& w : widths)
            if (w > 0)
                w = std::floor(room / buttons);
    }

    const double headingHeight = LAlertLabelHeight(headingFont, heading, textWidth);
    double messageHeight = LAlertLabelHeight(messageFont, message, textWidth);
    const bool checkBox = m_alert.IsCheckBoxShown();
    // Adds up the same parts in the same order as the placing code below, so a change to one needs
    // the same change in the other. It captures by reference and therefore sees messageHeight
    // after the cut. A heading of 20 and a message of 40 give 20 + 20 + 8 + 40 = 88, and 146 with
    // the button row.
    auto totalHeight = [&] {
        double y = kLAlertMargin + headingHeight;
        if (headingHeight > 0 && messageHeight > 0)
            y += kLAlertHeadingGap;
        y += messageHeight;
        if (checkBox)
            y += kLAlertCheckBoxGap + kLAlertCheckBoxHeight;
        // A short text still leaves room for the whole icon.
        y = std::max(y, kLAlertMargin + kLAlertIconSize);
        return y + kLAlertButtonsGap + kLAlertButtonHeight + kLAlertBottomMargin;
    };
    // A message taller than the screen is cut at the foot of its box.
    const double maxHeight = std::max(160.0, visible.size.height - 2 * kLAlertScreenInset);
    bool messageCut = false;
    if (totalHeight() > maxHeight) {
        // The message alone gives up the excess: a total of 1000 against a limit of 820 takes 180
        // from it, down to 0 at the least.
        messageHeight = std::max(0.0, messageHeight - (totalHeight() - maxHeight));
        messageCut = true;
    }
    const double height = std::ceil(totalHeight());

    CreateCocoaWindow(int(width * scale + 0.5), int(height * scale + 0.5), PWindowStyleTitled, false, parentRoot);
    // No root view means there is no window. The fonts are released on this path too, and Show
    // then returns its preset answer.
    if (!m_rootView) {
        PFontRelease(headingFont);
        PFontRelease(messageFont);
        PFontRelease(buttonFont);
        return false;
    }

    // The window system's title bar reads the heading (else it says the
    // window has no name).
    SetCaption(*heading ? heading : "Duveziz");
    // The panel paints its own background rather than showing through.
    m_rootView->SetOpaque(true);

    auto* icon = new LAlertIconView(PRectMake(kLAlertMargin, kLAlertMargin, kLAlertIconSize, kLAlertIconSize),
                                    m_alert.GetStyle());
    icon->SetTag(kLAlertIconId);
    m_rootView->AddSubview(icon);
    // This drops the reference from new; the root view goes on holding the icon. The buttons below
    // are handled the same way.
    icon->Release();

    double y = kLAlertMargin;
    if (headingHeight > 0) {
        PView* label = AddStatic(kLAlertHeadingId, heading, LStaticFlags{}, int(textX), int(y), int(textWidth),
                                 int(headingHeight));
        LAlertSetFont(label, headingFont);
        y += headingHeight + (messageHeight > 0 ? kLAlertHeadingGap : 0);
    }
    if (messageHeight > 0) {
        LStaticFlags flags;
        // The value differs from 0 only when the message lost height above.
        flags.nTruncation = messageCut ? 2 : 0;
        PView* label = AddStatic(kLAlertMessageId, message, flags, int(textX), int(y), int(textWidth),
                                 int(messageHeight));
        LAlertSetFont(label, messageFont);
        y += messageHeight;
    }
    if (checkBox) {
        y += kLAlertCheckBoxGap;
        AddCheckBox(kLAlertCheckBoxId, m_alert.GetCheckBoxText(), int(textX), int(y), int(textWidth),
                    int(kLAlertCheckBoxHeight));
        LAlertSetFont(GetControlHandle(kLAlertCheckBoxId), buttonFont);
        // The box starts in the state stored on the alert, so a repeated run begins where the last
        // one ended.
        SetCheck(kLAlertCheckBoxId, m_alert.IsCheckBoxChecked());
    }

    // Right to left: the first, the second, then the third.
    const double buttonY = height - kLAlertBottomMargin - kLAlertButtonHeight;
    double right = width - kLAlertMargin;
    for (int i = 0; i < 3; ++i) {
        // A missing button leaves no hole: without a second one, the third moves into its place.
        if (widths[i] <= 0)
            continue;
        // In a panel 416 wide, three minimum buttons start at 316, 224 and 132.
        right -= widths[i];
        auto* button = new LCocoaButtonImpl(PRectMake(right, buttonY, widths[i], kLAlertButtonHeight), this);
        button->SetID(ids[i]);
        button->SetText(m_alert.GetButtonText(i));
        button->SetTypePushButton();
        button->SetControlFont(buttonFont);
        m_rootView->AddSubview(button);
        button->Release();
        right -= kLAlertButtonGap;
    }
    // These calls go by id, so they must come after the loop that adds the buttons.
    _SetButtonStyleOk(kLAlertFirstButtonId);
    _SetButtonStyleCancel(kLAlertSecondButtonId);

    PFontRelease(headingFont);
    PFontRelease(messageFont);
    PFontRelease(buttonFont);
    return true;
}

void LAlertPanel::Command(int id, int extra)
{
    // The third button has no counterpart in the base dialog, so it is handled here. The answer is
    // set before Close, whose cancel code doesn't matter because Show returns m_answer. Other ids
    // go to the base class.
    if (id == kLAlertThirdButtonId) {
        m_answer = 3;
        Close(kCmCancel);
        return;
    }
    LDialog::Command(id, extra);
}

bool LAlertPanel::CmOk()
{
    // Replaces the preset 2 with the first button's number.
    m_answer = 1;
    return true;
}

void LAlertPanel::DestroyDialog()
{
    // The state is read here because Show needs it after the dialog has ended. If the alert has no
    // check box, LAlert::_Run discards the value.
    m_checked = GetCheck(kLAlertCheckBoxId);
}
