/*
 * Keeps a row of icon buttons with a context menu and turns mouse events into command numbers.
 * Init builds the button list, and positions are then worked out from m_right and m_top. HitTest
 * maps a point to a button index, which move, press and release share through m_hotIndex and
 * m_pressedIndex; at most one of the two is set at a time. HandleCommand carries out the numbers
 * separately, on the main window.
 */
#include "library/widgets/LToolBarShareLinkBar.h"

#include <cstring>

#include "library/widgets/LTabbedToolBar.h"
#include "mac/windows/LMainWindow.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LPaintControl.h"
#include "mac/services/LWebSites.h"

namespace {

struct LShareLinkButtonEntry {
    int command;
    const char* tooltip;
    int image;
};

// In creation order: the first is at the right end of the row.
const LShareLinkButtonEntry kLShareLinkButtons[] = {
    {kLShareLinkLinkedIn, "Share Duveziz on LinkedIn", 348},
    {kLShareLinkTwitter, "Share Duveziz on Twitter", 347},
    {kLShareLinkFacebook, "Share Duveziz on Facebook", 345},
    {kLShareLinkMakerPage, "Like Razidu Zerodivi on Facebook", 346},
};

// Lists the share commands from top to bottom as the row shows them from left to right, the
// reverse of the creation order above.
const LMenuItem miShareLinkBarMenu[] = {
    {-1, "Share Options", 0},
    {kLShareLinkMakerPage, "Like Razidu Zerodivi on Facebook", 346},
    {0, nullptr, 0},
    {kLShareLinkFacebook, "Share Duveziz on Facebook", 345},
    {kLShareLinkTwitter, "Share Duveziz on Twitter", 347},
    {kLShareLinkLinkedIn, "Share Duveziz on LinkedIn", 348},
    {0, nullptr, 0},
    {kLShareLinkHide, "Hide share icons", 0},
    {kLShareLinkShow, "Show share icons", 0},
    {-1, nullptr, 0},
};

} // namespace

int LToolBarShareLinkBar::GetButtonSize() const
{
    return m_control ? m_control->MapCharacterUnitsToPixelsY(16.0f / 17.0f) : 0;
}

// The step between buttons is the icon plus a gap of half a character unit. Without a control it
// is 0, which HitTest rules out before dividing.
int LToolBarShareLinkBar::GetButtonPitch() const
{
    return m_control ? GetButtonSize() + m_control->MapCharacterUnitsToPixelsX(0.5f) : 0;
}

void LToolBarShareLinkBar::Init(LPaintControlPrePaint& control)
{
    // Emptying the row first lets Init run again; otherwise the old buttons would stay and
    // m_totalWidth would not start from 0.
    Release();
    m_control = &control;
    m_scale = control.GetParentWindow() ? control.GetParentWindow()->GetBackingScaleFactor() : 1.0;
    const int pitch = GetButtonPitch();
    for (const LShareLinkButtonEntry& entry : kLShareLinkButtons) {
        auto* button = new sLinkButton;
        button->command = entry.command;
        // The running width doubles as the offset: with a pitch of 20 the four buttons get -20,
        // -40, -60 and -80, and the total ends at 80.
        m_totalWidth += pitch;
        button->xOffset = -m_totalWidth;
        // Without its image the button stays empty but clickable.
        button->bitmap.LoadFromResource(entry.image);
        std::strncpy(button->tooltip, entry.tooltip, 259);
        m_buttons.AddTail(button);
        ++m_buttonCount;
    }
    m_menu.Create(control.GetParentWindow(), nullptr);
    LMenuAddItems(m_menu, miShareLinkBarMenu, 1, sizeof miShareLinkBarMenu / sizeof miShareLinkBarMenu[0] - 1,
                  nullptr, 0);
    m_menu.EnableMenuItem(kLShareLinkShow, false);
}

void LToolBarShareLinkBar::Release()
{
    m_buttons.Clear();
    m_menu.Release();
    m_buttonCount = 0;
    m_totalWidth = 0;
    m_hotIndex = m_previousHotIndex = m_pressedIndex = -1;
}

// Gives null for a negative index or one past the end, so callers can pass m_hotIndex or
// m_pressedIndex without checking for -1.
LToolBarShareLinkBar::sLinkButton* LToolBarShareLinkBar::GetButton(int index) const
{
    if (index < 0)
        return nullptr;
    sLinkButton* button = m_buttons.GetHead();
    for (int i = 0; button && i < index; ++i)
        button = button->next;
    return button;
}

int LToolBarShareLinkBar::HitTest(int x, int y) const
{
    const int size = GetButtonSize(), pitch = GetButtonPitch();
    // The left limit lies one pixel in to keep the quotient below the button count: with m_right
    // 500, pitch 20 and 4 buttons, x 421 gives 79 / 20 = 3, while 420 would give 4.
    if (pitch <= 0 || y < m_top || y >= m_top + size || x < m_right - m_totalWidth + 1 || x >= m_right)
        return -1;
    const int index = (m_right - x) / pitch;
    return index < m_buttonCount ? index : -1;
}

LRectangle LToolBarShareLinkBar::GetRect() const
{
    return LRectangle{m_right - m_totalWidth, m_top, m_right, m_top + GetButtonSize()};
}

// Returns true when the hot button changed, and on every move while a button is held, changed or
// not.
bool LToolBarShareLinkBar::EvMouseMove(int x, int y)
{
    if (!m_shown)
        return false;
    const int index = HitTest(x, y);
    if (m_pressedIndex < 0) {
        m_previousHotIndex = m_hotIndex;
        m_hotIndex = index;
        if (m_hotIndex == m_previousHotIndex)
            return false;
        int i = 0;
        for (sLinkButton* b = m_buttons.GetHead(); b; b = b->next, ++i)
            b->hot = i == m_hotIndex;
        return true;
    }
    // A held button keeps the press when the pointer leaves it: it only loses its down look, and
    // regains it on return. Other buttons do not turn hot meanwhile.
    if (sLinkButton* pressed = GetButton(m_pressedIndex)) {
        const bool over = index == m_pressedIndex;
        pressed->hot = over;
        pressed->pressedAndOver = over;
    }
    return true;
}

bool LToolBarShareLinkBar::EvLButtonDown(int x, int y)
{
    if (!m_shown)
        return false;
    m_hotIndex = m_previousHotIndex = -1;
    const int index = HitTest(x, y);
    if (index < 0) {
        m_pressedIndex = -1;
        return false;
    }
    sLinkButton* target = GetButton(index);
    // A disabled button still takes the click, as true is returned, but m_pressedIndex stays -1,
    // so the loop matches no button and clears the pressed flags.
    m_pressedIndex = target && target->enabled ? index : -1;
    int i = 0;
    for (sLinkButton* b = m_buttons.GetHead(); b; b = b->next, ++i) {
        const bool on = i == m_pressedIndex;
        b->pressed = on;
        b->pressedAndOver = on;
    }
    return true;
}

int LToolBarShareLinkBar::EvLButtonUp(int x, int y)
{
    if (!m_shown)
        return -1;
    for (sLinkButton* b = m_buttons.GetHead(); b; b = b->next)
        b->pressed = b->pressedAndOver = false;
    int command = -1;
    // Dragging off before letting go cancels the click, so m_pressedIndex may be reset only after
    // this comparison.
    if (m_pressedIndex >= 0 && HitTest(x, y) == m_pressedIndex)
        if (sLinkButton* pressed = GetButton(m_pressedIndex))
            command = pressed->command;
    m_pressedIndex = -1;
    return command;
}

bool LToolBarShareLinkBar::EvRButtonDown(int x, int y)
{
    // Also while hidden: the menu that shows the row again stays reachable.
    return HitTest(x, y) >= 0;
}

void LToolBarShareLinkBar::Draw(LPaintContext& context)
{
    if (!m_shown)
        return;
    const int size = GetButtonSize();
    for (sLinkButton* b = m_buttons.GetHead(); b; b = b->next) {
        const int x = m_right + b->xOffset, y = m_top + b->yOffset;
        if (!b->enabled)
            b->bitmap.GetDisabled().Draw(context.graphicsContext, x, y, size, size);
        else if (b->pressedAndOver)
            b->bitmap.GetDown().Draw(context.graphicsContext, x, y, size, size);
        else
            b->bitmap.GetNormal().Draw(context.graphicsContext, x, y, size, size);
    }
}

void LToolBarShareLinkBar::GetToolTip(char* text) const
{
    const sLinkButton* hot = m_shown ? GetButton(m_hotIndex) : nullptr;
    if (!hot)
        return;
    std::strncpy(text, hot->tooltip, 259);
    text[259] = 0;
}

// Leaves rect untouched when the row is hidden or no button is hot, so the caller must give it a
// value first.
void LToolBarShareLinkBar::GetCurrentButtonPosition(LRectangle& rect) const
{
    const sLinkButton* hot = m_shown ? GetButton(m_hotIndex) : nullptr;
    if (!hot)
        return;
    const int size = GetButtonSize();
    rect.left = m_right + hot->xOffset;
    rect.top = m_top + hot->yOffset;
    rect.right = rect.left + size;
    rect.bottom = rect.top + size;
}

void LToolBarShareLinkBar::UpdateButtonsLayout()
{
    if (!m_control || !m_control->GetParentWindow())
        return;
    const double scale = m_control->GetParentWindow()->GetBackingScaleFactor();
    if (scale == m_scale || !(m_scale > 0))
        return;
    const double ratio = scale / m_scale;
    for (sLinkButton* b = m_buttons.GetHead(); b; b = b->next) {
        // Subtracting 0.5 before the cut toward zero rounds a negative offset to the nearest
        // pixel: -25 at ratio 1.5 is -37.5, then -38. An offset of 0 stays 0.
        b->xOffset = int(b->xOffset * ratio - 0.5);
        b->yOffset = int(b->yOffset * ratio - 0.5);
    }
    // The next ratio is measured from this scale; if it were not stored, each further call would
    // stretch the offsets again.
    m_scale = scale;
    m_totalWidth = m_buttonCount * GetButtonPitch();
}

// --- The commands ---

bool LToolBarShareLinkBarOrButton::HandleCommand(LMainWindow& window, int command)
{
    // Null when the window has no ribbon; hide and show then do nothing but still count as
    // handled.
    LTabbedToolBarPrivate* toolbar = window.GetTabbedToolBar() ? window.GetTabbedToolBar()->GetPrivate() : nullptr;
    char host[260];
    char address[260];
    switch (command) {
    case kLShareLinkHide:
        if (toolbar)
            toolbar->ShareLinkBarHide();
        return true;
    case kLShareLinkShow:
        if (toolbar)
            toolbar->ShareLinkBarShow();
        return true;
    case kLShareLinkFacebook:
        LWebSiteGetAddress(kLWebSiteFacebook, host);
        {
            const char* const parts[] = {host, "/sharer/sharer.php?u=", window.GetProductPageAddress()};
            LWebSiteJoin(address, parts, 3);
        }
        LWebSiteOpen(address);
        return true;
    case kLShareLinkTwitter:
        window.CmShareTwitter();
        return true;
    case kLShareLinkLinkedIn:
        LWebSiteGetAddress(kLWebSiteLinkedIn, host);
        {
            const char* const parts[] = {host, "/shareArticle?url=", window.GetProductPageAddress(),
                                         "&title=Reriru+Software&mini=true"};
            // The count must match the array: the extra query text makes it 4 here, against 3 for
            // Facebook.
            LWebSiteJoin(address, parts, 4);
        }
        LWebSiteOpen(address);
        return true;
    case kLShareLinkMakerPage:
        LWebSiteGetAddress(kLWebSiteMakerSocial, address);
        LWebSiteOpen(address);
        return true;
    default:
        return false;
    }
}
