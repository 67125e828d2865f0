/*
 * Draws and runs a scrollable row of tabs inside one painted control, and tells the owner window
 * about clicks by command id. LayoutTabs turns the tab list, the control's size and scrollOffset
 * into the rectangles and widths that hit testing, scrolling and painting read, so a change to a
 * tab or to the offset needs a layout before they are used. Mouse events set the hot, hovered and
 * pressed state, while two timers repeat a held scroll button and glide the row. The bar refers to
 * tabs by raw pointers, which RemoveTab clears before it deletes a tab.
 */
#include "library/widgets/LTabBar.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "library/core/LCharsets.h"
#include "library/graphics/LGraphicsPath.h"
#include "mac/drawing/LGuiBrushes.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/windows/LMouse.h"
#include "mac/drawing/LPaintTypes.h"
#include "platform/controls/PButton.h"
#include "platform/windows/PView.h"

namespace {

// Rounded, never below 1.
int LTabBarRoundAtLeastOne(double v)
{
    // On a bar 8 pixels high, 0.05 * 8 = 0.4 would round to 0; this gives 1, so small bars keep
    // their insets and heights.
    return LPaintRound(v < 1 ? 1 : v);
}

// Both edges count as inside. Neighbouring tabs share an edge, so with tabs at 20..120 and
// 120..220 the point x = 120 lies in both, and the searches below return the one earlier in the
// list.
bool LTabBarContains(const LRectangle& r, int x, int y)
{
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Copies at most 259 bytes, cut at a character boundary.
void LTabBarCopyText(char (&out)[260], const char* text)
{
    // Emptied first, so that a null text gives an empty string.
    out[0] = 0;
    if (text)
        utf8strlcpy(out, text, sizeof(out));
}

constexpr const char* kLTabBarFont = "Arial";
// In character units. Measuring, layout and drawing share this value; if they differed, the
// superscript would not fit the rectangle laid out for it.
constexpr float kLTabBarSuperscriptSize = 0.8f;
// Pixels that ScrollLeft and ScrollRight move in one step.
constexpr int kLTabBarScrollStep = 10;
constexpr int kLTabBarGlideMilliseconds = 500;
// How much of a tab must show for it to count as visible when widths vary; fixed-width bars use
// half a tab instead.
constexpr int kLTabBarGlideMargin = 64;

// Whether the tab, narrowed by the margin on each side, lies between the
// scroll buttons of a bar W wide whose buttons take half its height.
bool LTabBarTabInView(const LTab& tab, int margin, int W, int half)
{
    // With W = 300, half = 20 and a margin of 64, a tab at 200..330 is in view because 264 <= 280,
    // but one at 250..350 is not because 314 > 280.
    return tab.tabRect.right - margin >= half && tab.tabRect.left + margin <= W - half;
}

// The pointer over one scroll button or not: true when its highlight
// changed. Leaving the button also drops a press on it.
bool LTabBarTrackScrollButton(uint8_t& hot, uint8_t& pressed, bool over)
{
    // A change of highlight returns before the press is looked at, so a press is dropped by the
    // next move that is still outside the button.
    if (uint8_t(over) != hot) {
        hot = uint8_t(over);
        return true;
    }
    if (!over)
        pressed = 0;
    return false;
}

} // namespace

void LTabBarTimer::tmntfTimer()
{
    m_owner.EvTimer(m_id);
}

// The lengths of a layout, from the control's height.
struct LTabBar::Sizes {
    int half = 0;      // H / 2, the room of each scroll button
    int base = 0;      // the base line B
    int tabHeight = 0; // hT
    int top = 0;       // pTop
    // At a height of 40 this is 2 and top is 6, so the selected tab stands 4 pixels above its
    // neighbours.
    int selectedTop = 0;
    int textInset = 0;
    int closeWidth = 0; // 0 while close buttons are hidden
    // One character unit in pixels, the padding on either side of a tab's content.
    int cw = 0;
};

LTabBar::LTabBar() = default;

LTabBar::~LTabBar()
{
    // The timers stop before the tabs go, since a tick would run EvTimer and lay out the list.
    glideTimer.Stop();
    repeatTimer.Stop();
    tabs.Clear();
    DestroyPaintControl();
}

// The owner is kept as a plain pointer and must outlive its use here. Until this call text
// measures as 0 wide, captions are not drawn and no commands are sent.
void LTabBar::Init(LWindow& owner, int id)
{
    LPaintControlPrePaint::Init(owner, id);
    ownerWindow = &owner;
    controlId = id;
}

// Worked out afresh from the current height. For H = 40: half 20, base 40 - 4 = 36, tabHeight 31,
// top 6, selectedTop 2, textInset 4. With close buttons shown, inner is 31 - 2 * 4 = 23 and
// closeWidth is 5 + 16 = 21, a gap plus the button itself.
LTabBar::Sizes LTabBar::GetSizes() const
{
    const int H = GetHeight();
    Sizes s;
    s.half = H / 2;
    s.base = H - LPaintRound(0.1 * H);
    s.tabHeight = LTabBarRoundAtLeastOne(0.78 * H);
    s.top = LTabBarRoundAtLeastOne(0.15 * H);
    s.selectedTop = LTabBarRoundAtLeastOne(0.05 * H);
    s.textInset = LTabBarRoundAtLeastOne(0.1 * H);
    if (showCloseButtons) {
        const int inner = s.tabHeight - 2 * LTabBarRoundAtLeastOne(0.1 * H);
        s.closeWidth = LTabBarRoundAtLeastOne(0.2 * inner) + LTabBarRoundAtLeastOne(0.7 * inner);
    }
    s.cw = MapCharacterUnitsToPixelsX(1.0f);
    return s;
}

// Measures on a scratch 2 by 2 context, so it works outside painting. It returns 0 before Init,
// and treats a null text as empty.
int LTabBar::GetTextWidth(const char* text, const char* family, int pixelHeight) const
{
    if (!ownerWindow)
        return 0;
    LImagePainter painter(nullptr);
    painter.CreateContext(2, 2);
    LPaintContext& context = painter.GetPaintContext();
    const int lineHeight = LPaintRound(1.23 * ownerWindow->GetCharHeightPixels());
    LGuiFont font;
    // The font size is passed as a ratio to the window's line height, taken as 1.23 times its
    // character height: with a character height of 13 the line is 16, and a pixelHeight of 20
    // gives 1.25. A line height of 0 is replaced by 1 to avoid dividing by zero.
    ownerWindow->FontCreateFromWindow(font, float(pixelHeight) / float(lineHeight > 0 ? lineHeight : 1), family,
                                      kFontStyleFromSource, kFontStyleFromSource, kFontStyleFromSource,
                                      kFontStyleFromSource);
    context.previousFont = context.font;
    context.font = font;
    float width = 0, height = 0;
    LPaintSurface::MeasureText(context, width, height, text ? text : "", LBoundingBox2T<float>{}, LDrawTextFormat());
    // Rounded up, so that the room reserved is not a fraction of a pixel too narrow for the text.
    return int(std::ceil(width));
}

int LTabBar::GetCaptionTextWidth(const LTab& tab) const
{
    // A size of 0 stands for the default of 1.3. DrawTabText makes the same choice, and the two
    // must agree or captions would be cut or leave gaps.
    const float size = captionFontSize == 0 ? 1.3f : captionFontSize;
    return GetTextWidth(tab.caption, kLTabBarFont, MapCharacterUnitsToPixelsY(size));
}

int LTabBar::GetSuperscriptTextWidth(const LTab& tab) const
{
    return GetTextWidth(tab.superscript, kLTabBarFont, MapCharacterUnitsToPixelsY(kLTabBarSuperscriptSize));
}

// The full width of a tab, which LayoutTabs stores in tab.width. With cw = 8, a caption of 50, no
// superscript and a closeWidth of 21 it is 8 + 50 + 8 + 21 = 87. The gap added for a superscript
// has to match superscriptGap in LayoutTabs.
int LTabBar::GetTabWidth(const LTab& tab) const
{
    if (fixedWidth)
        return fixedTabWidth;
    const Sizes s = GetSizes();
    int width = s.cw + GetCaptionTextWidth(tab) + s.cw;
    if (tab.superscript[0])
        width += GetSuperscriptTextWidth(tab) + LTabBarRoundAtLeastOne(0.1 * GetHeight());
    if (showCloseButtons && tab.closable)
        width += s.closeWidth;
    return width;
}

// Places the tabs from left to right and stores their rectangles and widths. It does not limit
// scrollOffset itself; callers that change widths call ClampScrollOffset afterwards.
void LTabBar::LayoutTabs()
{
    const int W = GetWidth(), H = GetHeight();
    // Without a size there is nothing to lay out, and the tabs keep the rectangles and widths they
    // had.
    if (W <= 0 || H <= 0)
        return;
    const Sizes s = GetSizes();
    // The row starts right of the left scroll button's room and moves left with a negative offset.
    // A positive offset is ignored here: with half = 20, an offset of -50 starts at -30 and one of
    // 5 starts at 20.
    int x = s.half + scrollOffset < s.half ? s.half + scrollOffset : s.half;
    const int superscriptGap = LTabBarRoundAtLeastOne(0.1 * H);
    const int superscriptHeight = MapCharacterUnitsToPixelsY(kLTabBarSuperscriptSize);
    for (LTab* tab = tabs.GetHead(); tab; tab = tab->next) {
        const bool selected = tab == selectedTab;
        const int t = selected ? s.selectedTop : s.top;
        // The selected tab's text is raised by only half of the tab's own rise. At H = 40 its text
        // starts at 4 + 2 + (6 - 2) / 2 = 8, against 10 on the other tabs.
        const int u = selected ? s.textInset + s.selectedTop + (s.top - s.selectedTop) / 2 : s.textInset + s.top;
        const int w = GetTabWidth(*tab);
        const int closeWidth = showCloseButtons && tab->closable ? s.closeWidth : 0;
        // Includes the gap, so the superscript's right edge is captionRight plus this width, while
        // its left edge is captionRight plus the gap.
        const int superscriptWidth =
            tab->superscript[0] ? GetSuperscriptTextWidth(*tab) + superscriptGap : 0;
        tab->tabRect = LRectangle{x, t, x + w, s.tabHeight + t};
        // In a fixed-width tab the caption takes what the other parts leave. With a width of 100,
        // cw = 8, no superscript and a closeWidth of 21 it gets 63 pixels and ends at x + 71, just
        // where the close rectangle begins.
        const int captionRight =
            fixedWidth ? x + s.cw + (fixedTabWidth - 2 * s.cw - superscriptWidth - closeWidth)
                       : x + s.cw + GetCaptionTextWidth(*tab) + s.cw / 2;
        tab->captionRect = LRectangle{x + s.cw, u, captionRight, s.tabHeight + t - s.textInset};
        if (tab->superscript[0])
            tab->superscriptRect =
                LRectangle{captionRight + superscriptGap, u, captionRight + superscriptWidth, u + superscriptHeight};
        if (closeWidth)
            tab->closeRect =
                LRectangle{x + w - closeWidth - s.cw, u, x + w - s.cw, s.tabHeight + t - s.textInset};
        tab->width = w;
        x += w;
    }
    Update();
    // Remembered for EvSize, which has to know whether the selected tab was in view before the
    // resize. Touching the visible area is enough.
    selectedTabInView = selectedTab && selectedTab->tabRect.right >= s.half &&
                        selectedTab->tabRect.left <= W - s.half;
}

// Works from the widths stored by the last layout, summed in 64 bits so that a long row cannot
// overflow the total. The room excludes the space of both scroll buttons, even when neither is
// shown.
bool LTabBar::IsOverflowing() const
{
    int64_t total = 0;
    for (const LTab* tab = tabs.GetHead(); tab; tab = tab->next)
        total += tab->width;
    const int room = GetWidth() - 2 * (GetHeight() / 2);
    return total > room;
}

// The offset at which the last tab ends at the right scroll button's room. With W = 300, H = 40
// and tabs 400 wide in total, the room is 260 and the lowest offset is -140. A row that fits gives
// 0.
int LTabBar::GetLowestScrollOffset() const
{
    int64_t total = 0;
    for (const LTab* tab = tabs.GetHead(); tab; tab = tab->next)
        total += tab->width;
    const int64_t room = GetWidth() - 2 * (GetHeight() / 2);
    return total > room ? int(room - total) : 0;
}

// Brings scrollOffset back between the lowest offset and 0. It has to run after a layout that
// changed widths, because the limit is computed from the stored ones. The lowest offset is at most
// 0, so no more than one of the two branches runs.
void LTabBar::ClampScrollOffset()
{
    const int lowest = GetLowestScrollOffset();
    if (scrollOffset < lowest) {
        scrollOffset = lowest;
        LayoutTabs();
    }
    if (scrollOffset > 0) {
        scrollOffset = 0;
        LayoutTabs();
    }
}

bool LTabBar::CanScrollLeft() const
{
    return IsOverflowing() && scrollOffset < 0;
}

bool LTabBar::CanScrollRight() const
{
    return IsOverflowing() && scrollOffset > GetLowestScrollOffset();
}

void LTabBar::ScrollLeft()
{
    const int before = scrollOffset;
    // The last step is shortened to stop at 0: from -25 the row goes to -15, -5 and then 0.
    scrollOffset = scrollOffset >= -kLTabBarScrollStep ? 0 : scrollOffset + kLTabBarScrollStep;
    if (scrollOffset == before)
        return;
    LayoutTabs();
    // At the end of the row the button is no longer drawn or hit, so its highlight must go too;
    // otherwise it would come back highlighted.
    if (!CanScrollLeft() && leftScrollHot) {
        leftScrollHot = 0;
        Update();
    }
}

void LTabBar::ScrollRight()
{
    const int before = scrollOffset;
    const int lowest = GetLowestScrollOffset();
    // The last step stops at the lowest offset: with a lowest of -140, a step from -135 gives -140
    // rather than -145.
    scrollOffset = scrollOffset - kLTabBarScrollStep < lowest ? lowest : scrollOffset - kLTabBarScrollStep;
    // A row that fits keeps its offset: the lowest is then 0.
    if (scrollOffset > before)
        scrollOffset = before;
    if (scrollOffset == before)
        return;
    LayoutTabs();
    if (!CanScrollRight() && rightScrollHot) {
        rightScrollHot = 0;
        Update();
    }
}

// Moves the row just far enough, without animation. The tab must belong to this bar, since the
// second test reads the rectangle that LayoutTabs has just rewritten. The left edge is handled
// last, so a tab wider than the room ends up showing its beginning.
void LTabBar::ScrollToShowTab(const LTab& tab)
{
    const int W = GetWidth(), half = GetHeight() / 2;
    if (tab.tabRect.right > W - half) {
        scrollOffset += (W - half) - tab.tabRect.right;
        LayoutTabs();
    }
    if (tab.tabRect.left < half) {
        scrollOffset += half - tab.tabRect.left;
        LayoutTabs();
    }
}

// Starts a glide that EvTimer carries out. The duration becomes one step per 10 milliseconds, so
// 500 gives 50 steps, and 0 or less gives a jump on the first tick. A glide already running is
// replaced and starts from the current offset.
void LTabBar::ScrollToShowTabAnimated(const LTab& tab, int milliseconds)
{
    const int W = GetWidth(), half = GetHeight() / 2;
    animationSteps = milliseconds > 0 ? uint64_t(milliseconds / 10) : 0;
    animationStep = 1;
    animationStart = scrollOffset;
    // A tab ending right of the middle is brought against the right button's room, another against
    // the left one's. With W = 300, half = 20, offset 0 and a tab ending at 330, the target is 300
    // - 330 - 20 = -50.
    animationTarget = tab.tabRect.right > W / 2 ? scrollOffset + W - tab.tabRect.right - half
                                                : scrollOffset + half - tab.tabRect.left;
    glideTimer.Arm();
}

// When the row cannot move further left the first tab is the answer, whatever the margin says.
// Null means that the list is empty or that no tab shows enough of itself.
LTab* LTabBar::GetFirstVisibleTab(int margin)
{
    if (!CanScrollLeft())
        return tabs.GetHead();
    const int W = GetWidth(), half = GetHeight() / 2;
    for (LTab* tab = tabs.GetHead(); tab; tab = tab->next)
        if (LTabBarTabInView(*tab, margin, W, half))
            return tab;
    return nullptr;
}

LTab* LTabBar::GetLastVisibleTab(int margin)
{
    LTab* last = nullptr;
    if (!CanScrollRight()) {
        for (LTab* tab = tabs.GetHead(); tab; tab = tab->next)
            last = tab;
        return last;
    }
    const int W = GetWidth(), half = GetHeight() / 2;
    for (LTab* tab = tabs.GetHead(); tab; tab = tab->next) {
        // Tabs lie in list order, so once one has been in view, the first one out of view ends the
        // search.
        if (LTabBarTabInView(*tab, margin, W, half))
            last = tab;
        else if (last)
            break;
    }
    return last;
}

// Serves both the press and the repeat tick. While the button is held it moves one step, cancels a
// glide that would fight over scrollOffset, and arms the next tick. Once the button has been
// released, the pending tick comes here instead to glide the tab before the first visible one into
// view, and arms no further repeat.
void LTabBar::ScrollLeftUpdate()
{
    if (leftScrollPressed) {
        leftRepeatActive = 1;
        ScrollLeft();
        glideTimer.Stop();
        repeatTimer.Arm();
        return;
    }
    LTab* first = GetFirstVisibleTab(fixedWidth ? fixedTabWidth / 2 : kLTabBarGlideMargin);
    if (!first)
        return;
    LTab* before = nullptr;
    // Walks from the head to find the tab just before the first visible one; if that is the head
    // itself, the glide aims at it.
    for (LTab* tab = tabs.GetHead(); tab && tab != first; tab = tab->next)
        before = tab;
    ScrollToShowTabAnimated(before ? *before : *first, kLTabBarGlideMilliseconds);
}

// The mirror of ScrollLeftUpdate: steps while held, and on the tick after the release glides to
// the tab after the last visible one.
void LTabBar::ScrollRightUpdate()
{
    if (rightScrollPressed) {
        rightRepeatActive = 1;
        ScrollRight();
        glideTimer.Stop();
        repeatTimer.Arm();
        return;
    }
    LTab* last = GetLastVisibleTab(fixedWidth ? fixedTabWidth / 2 : kLTabBarGlideMargin);
    if (!last)
        return;
    ScrollToShowTabAnimated(last->next ? *last->next : *last, kLTabBarGlideMilliseconds);
}

// Id 2 advances the glide by one step, and id 1 repeats a scroll button. With both repeat flags
// cleared, a late tick of id 1 does nothing.
void LTabBar::EvTimer(int id)
{
    if (id == 2) {
        // An animation of no steps lands on its target at once.
        const float p = animationSteps ? float(animationStep) / float(animationSteps) : 1.0f;
        // A cubic curve that starts fast and slows down. Halfway, p = 0.5 gives e = 0.875, so a
        // glide from 0 to -50 is already at -43; at p = 1 it lands on the target.
        const float e = (p - 1) * (p - 1) * (p - 1) + 1;
        scrollOffset = int(float(animationTarget) * e + float(animationStart) * (1 - e));
        // The step just applied decides about another tick, so with 50 steps the timer is armed
        // again after steps 1 to 49 and not after step 50.
        const uint64_t step = animationStep++;
        if (step < animationSteps)
            glideTimer.Arm();
        LayoutTabs();
    } else if (id == 1) {
        if (leftRepeatActive)
            ScrollLeftUpdate();
        else if (rightRepeatActive)
            ScrollRightUpdate();
    }
}

// The hit area is a rectangle 0.9 H wide, which is more than the H / 2 reserved in the layout, so
// the button covers part of a tab beneath it. At H = 40 it takes x from 1 to 35. A button that
// cannot scroll is not hit.
bool LTabBar::IsPointOverScrollButtonLeft(int x, int y) const
{
    const int H = GetHeight();
    const int base = H - LPaintRound(0.1 * H);
    return CanScrollLeft() && x > 0 && x < LPaintRound(0.9 * H) && y > 0 && y < base;
}

bool LTabBar::IsPointOverScrollButtonRight(int x, int y) const
{
    const int W = GetWidth(), H = GetHeight();
    const int base = H - LPaintRound(0.1 * H);
    return CanScrollRight() && x > W - LPaintRound(0.9 * H) && x < W && y > 0 && y < base;
}

bool LTabBar::IsPointOverScrollButton(int x, int y) const
{
    return IsPointOverScrollButtonLeft(x, y) || IsPointOverScrollButtonRight(x, y);
}

// Scroll buttons lie over the tabs and win the point, unless overScrollButtons is set.
LTab* LTabBar::MapPointToTab(int x, int y, bool overScrollButtons)
{
    if (!overScrollButtons && IsPointOverScrollButton(x, y))
        return nullptr;
    for (LTab* tab = tabs.GetHead(); tab; tab = tab->next)
        if (LTabBarContains(tab->tabRect, x, y))
            return tab;
    return nullptr;
}

LTab* LTabBar::MapPointToTabCloseButton(int x, int y)
{
    if (!showCloseButtons || IsPointOverScrollButton(x, y))
        return nullptr;
    for (LTab* tab = tabs.GetHead(); tab; tab = tab->next)
        if (tab->closable && LTabBarContains(tab->closeRect, x, y))
            return tab;
    return nullptr;
}

// --- Tabs ---

void LTabBar::ShowCloseButtons(bool show)
{
    if (uint8_t(show) == showCloseButtons)
        return;
    showCloseButtons = show;
    // The close button is part of a tab's width, so the new widths must be stored before the
    // offset is clamped against them.
    LayoutTabs();
    ClampScrollOffset();
}

// The returned tab belongs to the bar and stays valid until it is removed or the bar is destroyed.
// The new tab is not selected, even when it is the first.
LTab* LTabBar::AddTab(const char* caption, unsigned long dataTag)
{
    auto* tab = new LTab;
    LTabBarCopyText(tab->caption, caption);
    tab->dataTag = dataTag;
    tabs.AddTail(tab);
    LayoutTabs();
    return tab;
}

// Compares addresses without reading through the given pointer, so it can be asked about a tab
// that may have been deleted.
bool LTabBar::Contains(const LTab* tab) const
{
    for (const LTab* t = tabs.GetHead(); t; t = t->next)
        if (t == tab)
            return true;
    return false;
}

void LTabBar::ClearTabRef(LTab*& ref, const LTab* tab)
{
    if (ref != tab)
        return;
    ref = nullptr;
    Update();
}

// The references are cleared first, since later events and painting would follow them into the
// deleted tab. Removing the selected tab leaves the bar with no selection; choosing another is up
// to the caller.
void LTabBar::RemoveTab(LTab& tab)
{
    if (!Contains(&tab))
        return;
    ClearTabRef(selectedTab, &tab);
    ClearTabRef(hoveredTab, &tab);
    ClearTabRef(pressedTab, &tab);
    ClearTabRef(closeRequestTab, &tab);
    ClearTabRef(contextTab, &tab);
    ClearTabRef(hoveredCloseButton, &tab);
    ClearTabRef(pressedCloseButton, &tab);
    LListIterator<LTab> it(tabs.GetHead());
    while (it.IsValid() && it.Get() != &tab)
        it.Next();
    delete tabs.Detach(it);
    LayoutTabs();
    ClampScrollOffset();
}

void LTabBar::RemoveTabWithDataTag(unsigned long tag)
{
    if (LTab* tab = GetTabWithDataTag(tag))
        RemoveTab(*tab);
}

LTab* LTabBar::GetTabWithDataTag(unsigned long tag)
{
    for (LTab* tab = tabs.GetHead(); tab; tab = tab->next)
        if (tab->dataTag == tag)
            return tab;
    return nullptr;
}

LTab* LTabBar::GetTabAtIndex(unsigned index)
{
    LTab* tab = tabs.GetHead();
    for (unsigned i = 0; tab && i < index; ++i)
        tab = tab->next;
    return tab;
}

int LTabBar::GetSelectedTabIndex() const
{
    int index = 0;
    for (const LTab* tab = tabs.GetHead(); tab; tab = tab->next, ++index)
        if (tab == selectedTab)
            return index;
    return -1;
}

// Sends no commands to the owner; those come from a mouse click in EvLButtonDown. A tab that is
// already selected is not scrolled into view again.
void LTabBar::SelectTab(LTab& tab)
{
    if (selectedTab == &tab || !Contains(&tab))
        return;
    selectedTab = &tab;
    LayoutTabs();
    ScrollToShowTab(tab);
}

void LTabBar::SelectTabWithDataTag(unsigned long tag)
{
    if (LTab* tab = GetTabWithDataTag(tag))
        SelectTab(*tab);
}

void LTabBar::SelectTabAtIndex(unsigned index)
{
    if (LTab* tab = GetTabAtIndex(index))
        SelectTab(*tab);
}

void LTabBar::SetTabText(LTab& tab, const char* text)
{
    // The text is cut to the stored length before it is compared, so setting the same overlong
    // text again is seen as no change and costs no layout.
    char copy[260];
    LTabBarCopyText(copy, text);
    if (std::strcmp(copy, tab.caption) == 0)
        return;
    std::memcpy(tab.caption, copy, sizeof(copy));
    LayoutTabs();
    ClampScrollOffset();
    Update();
}

void LTabBar::SetTabTextWithDataTag(unsigned long tag, const char* text)
{
    if (LTab* tab = GetTabWithDataTag(tag))
        SetTabText(*tab, text);
}

void LTabBar::SetTabSuperscriptText(LTab& tab, const char* text)
{
    char copy[260];
    LTabBarCopyText(copy, text);
    if (std::strcmp(copy, tab.superscript) == 0)
        return;
    std::memcpy(tab.superscript, copy, sizeof(copy));
    LayoutTabs();
    ClampScrollOffset();
    Update();
}

void LTabBar::SetTabSuperscriptTextAtIndex(unsigned index, const char* text)
{
    if (LTab* tab = GetTabAtIndex(index))
        SetTabSuperscriptText(*tab, text);
}

void LTabBar::ClearTabSuperscriptText(LTab& tab)
{
    if (!tab.superscript[0])
        return;
    tab.superscript[0] = 0;
    LayoutTabs();
    ClampScrollOffset();
    Update();
}

void LTabBar::ClearTabSuperscriptTextAtIndex(unsigned index)
{
    if (LTab* tab = GetTabAtIndex(index))
        ClearTabSuperscriptText(*tab);
}

// --- Painting ---

LGuiColor LTabBar::GetBackgroundColour() const
{
    return LGuiColorFromPlatform(PColorControlBackground());
}

// Three sides of the tab, left open at the base line. The inset moves the sides and the top
// inwards but not the bottom.
void LTabBar::GetTabOutline(LGraphicsPath& path, const LTab& tab, int inset) const
{
    const int H = GetHeight();
    const float base = float(H - LPaintRound(0.1 * H));
    const LRectangle& r = tab.tabRect;
    path.BeginFigure(float(r.left + inset), base);
    path.LineTo(float(r.left + inset), float(r.top + inset));
    path.LineTo(float(r.right - inset), float(r.top + inset));
    path.LineTo(float(r.right - inset), base);
}

// One line across the whole bar that follows the base, climbs around the selected tab and comes
// down again, so no line separates that tab from the area below.
void LTabBar::GetSelectedTabOutlinePath(LGraphicsPath& path) const
{
    const int W = GetWidth(), H = GetHeight();
    const float base = float(H - LPaintRound(0.1 * H));
    path.BeginFigure(0, base);
    if (selectedTab) {
        const LRectangle& r = selectedTab->tabRect;
        path.LineTo(float(r.left), base);
        path.LineTo(float(r.left), float(r.top));
        path.LineTo(float(r.right), float(r.top));
        path.LineTo(float(r.right), base);
    }
    path.LineTo(float(W), base);
}

void LTabBar::FillTabBackground(LPaintContext& context, const LTab& tab)
{
    const LGuiColor background = GetBackgroundColour();
    const bool enabled = IsEnabled();
    LGuiColor top = background, bottom = background;
    // The states are tested in order of precedence: pressed, selected, hovered, disabled.
    // DrawTabText tests them in the same order, so that the text colour suits the fill.
    if (&tab == pressedTab) {
        top = LGuiColor8(210, 231, 255);
        bottom = LGuiColor8(227, 238, 251);
    } else if (&tab == selectedTab) {
        top = enabled ? LGuiColor8(38, 122, 42) : LGuiColor8(210, 210, 210);
        bottom = enabled ? LGuiColor8(38, 122, 42) : LGuiColor8(227, 238, 251);
    } else if (&tab == hoveredTab) {
        top = LGuiColor8(163, 201, 248);
    } else if (!enabled) {
        top = bottom = LGuiColor8(128, 128, 128);
    }
    LGraphicsPath outer;
    GetTabOutline(outer, tab, 0);
    // The plain fill covers the full outline and the gradient lies one pixel inside it, which
    // leaves a rim of background colour along the sides and top.
    LPaintSurface::FillPath(context, LGuiSolidBrush(background), outer);
    LGraphicsPath inner;
    GetTabOutline(inner, tab, 1);
    const LGuiBrushGradientLinear gradient(0, float(tab.tabRect.top), 0, float(tab.tabRect.bottom),
                                           LGuiColorOpaque(top), LGuiColorOpaque(bottom));
    LPaintSurface::FillPath(context, gradient, inner);
}

void LTabBar::DrawTabText(LPaintContext& context, const LTab& tab)
{
    if (!ownerWindow)
        return;
    const float size = captionFontSize == 0 ? 1.3f : captionFontSize;
    const int lineHeight = LPaintRound(1.23 * ownerWindow->GetCharHeightPixels());
    LGuiFont font;
    font.CreateFromDialog(ownerWindow->GetRootView(),
                          float(MapCharacterUnitsToPixelsY(size)) / float(lineHeight ? lineHeight : 1), kLTabBarFont,
                          kFontStyleFromSource, kFontStyleFromSource, kFontStyleFromSource, kFontStyleFromSource);
    context.previousFont = context.font;
    context.font = font;
    // Black, but white on the selected tab; grey on a disabled bar.
    LGuiColor colour = LGuiColor8(0, 0, 0);
    // Tested before selection, because a pressed selected tab has the pale pressed fill, on which
    // white text would not be readable.
    if (&tab == pressedTab)
        colour = LGuiColor8(0, 0, 0);
    else if (&tab == selectedTab)
        colour = LGuiColor8(255, 255, 255);
    else if (&tab != hoveredTab && !IsEnabled())
        colour = LGuiColor8(128, 128, 128);
    const LRectangle& r = tab.captionRect;
    const LBoundingBox2T<float> box{float(r.left), float(r.top), float(r.right), float(r.bottom)};
    const LDrawTextFormat format(kAlignmentXLeft, kAlignmentYCenter, kTextWrappingNone, kTextTrimmingEllipsis, false);
    LPaintSurface::DrawText(context, tab.caption, box, format, LGuiSolidBrush(colour));
}

void LTabBar::DrawTabSuperscriptText(LPaintContext& context, const LTab& tab)
{
    if (!ownerWindow)
        return;
    const int lineHeight = LPaintRound(1.23 * ownerWindow->GetCharHeightPixels());
    LGuiFont font;
    font.CreateFromDialog(ownerWindow->GetRootView(),
                          float(MapCharacterUnitsToPixelsY(kLTabBarSuperscriptSize)) /
                              float(lineHeight ? lineHeight : 1),
                          kLTabBarFont, kFontStyleFromSource, kFontStyleFromSource, kFontStyleFromSource,
                          kFontStyleFromSource);
    context.previousFont = context.font;
    context.font = font;
    const LGuiColor colour = IsEnabled() ? LGuiColor8(0, 0, 0) : LGuiColor8(128, 128, 128);
    context.DrawTextGenericTypographic(
        tab.superscript, utf8strlen(tab.superscript),
        LPointTemplate<float>{float(tab.superscriptRect.left), float(tab.superscriptRect.top)},
        LGuiSolidBrush(colour));
}

// A cross centred in closeRect. At H = 40 the button size is 0.7 * 23, rounded to 16, so the arms
// reach 16 / 3, about 5.3 pixels, from the centre. The size repeats the formula for the button's
// part of closeWidth in GetSizes.
void LTabBar::GetCloseButtonPath(LGraphicsPath& path, const LTab& tab) const
{
    const int H = GetHeight();
    const int tabHeight = LTabBarRoundAtLeastOne(0.78 * H);
    const int size = LTabBarRoundAtLeastOne(0.7 * (tabHeight - 2 * LTabBarRoundAtLeastOne(0.1 * H)));
    const float a = float(size) / 3;
    const float cx = float(tab.closeRect.left + tab.closeRect.right) / 2;
    const float cy = float(tab.closeRect.top + tab.closeRect.bottom) / 2;
    path.AddLine(cx - a, cy - a, cx + a, cy + a);
    // A new figure keeps the two strokes from being joined by a line.
    path.StartFigure();
    path.AddLine(cx - a, cy + a, cx + a, cy - a);
}

void LTabBar::DrawTabCloseButton(LPaintContext& context, const LTab& tab)
{
    LGuiColor colour = IsEnabled() ? LGuiColor8(150, 150, 150) : LGuiColor8(190, 190, 190);
    if (&tab == hoveredCloseButton)
        colour = LGuiColor8(240, 50, 50);
    // Tested after the hover, so that the pressed colour wins.
    if (&tab == pressedCloseButton)
        colour = LGuiColor8(255, 128, 0);
    LGraphicsPath cross;
    GetCloseButtonPath(cross, tab);
    LPaintSurface::DrawPath(context, colour, cross, 2);
}

void LTabBar::DrawTab(LPaintContext& context, LTab& tab, bool selected)
{
    FillTabBackground(context, tab);
    LGraphicsPath outline;
    if (selected)
        GetSelectedTabOutlinePath(outline);
    else
        GetTabOutline(outline, tab, 0);
    LPaintSurface::DrawPath(context, LGuiColor8(128, 128, 128), outline, 1);
    DrawTabText(context, tab);
    if (tab.superscript[0])
        DrawTabSuperscriptText(context, tab);
    if (showCloseButtons && tab.closable)
        DrawTabCloseButton(context, tab);
}

// A triangle whose tip lies a quarter of the size from the centre; the sign m mirrors it to point
// left or right.
void LTabBar::GetScrollArrowPath(LGraphicsPath& path, float size, float cx, float cy, bool left)
{
    const float m = left ? -1.0f : 1.0f;
    path.BeginFigure(cx + m * (-size / 4), cy - size / 2);
    path.LineTo(cx + m * (size / 4), cy);
    path.LineTo(cx + m * (-size / 4), cy + size / 2);
    path.CloseFigure();
}

void LTabBar::DrawScrollButtons(LPaintContext& context)
{
    const int W = GetWidth(), H = GetHeight();
    const float B = float(H - LPaintRound(0.1 * H));
    const float t = float(LTabBarRoundAtLeastOne(0.03 * H));
    const int q09 = LPaintRound(0.9 * H);
    const float q12 = float(LPaintRound(1.2 * H));
    const bool enabled = IsEnabled();
    const LGuiColor background = GetBackgroundColour();
    const LGuiColor grey = LGuiColor8(128, 128, 128);
    const float arrowSize = 0.45f * float(H);
    const float arrowY = float(H - LPaintRound(0.1 * H)) / 2;
    // The right button mirrors the left one about W - 1. At H = 40 a button is 36 wide at the top
    // and slopes out to 48 at the base line, wider there than its hit area.
    for (int side = 0; side < 2; ++side) {
        const bool left = side == 0;
        if (left ? !CanScrollLeft() : !CanScrollRight())
            continue;
        const bool hot = left ? leftScrollHot : rightScrollHot;
        LGraphicsPath filled, outline, arrow;
        if (left) {
            const LPointTemplate<float> f[] = {{0, 0}, {0, B}, {0, t}, {float(q09), t}, {q12, B}, {q12, B + 1},
                                               {0, B + 1}};
            filled.AddLines(f, 7);
            const LPointTemplate<float> o[] = {{0, 0}, {0, float(H)}, {0, t}, {float(q09), t}, {q12, B}};
            outline.AddLines(o, 5);
            GetScrollArrowPath(arrow, arrowSize, float(q09 / 2), arrowY, true);
        } else {
            const float w1 = float(W - 1);
            const LPointTemplate<float> f[] = {{w1, B + 1},          {w1 - q12, B + 1}, {w1 - q12, B},
                                               {w1 - float(q09), t}, {w1, t},           {w1, B}};
            filled.AddLines(f, 6);
            const LPointTemplate<float> o[] = {
                {float(W) - q12, B}, {w1 - q12, B}, {w1 - float(q09), t}, {w1, t}, {w1, float(H)}};
            outline.AddLines(o, 5);
            GetScrollArrowPath(arrow, arrowSize, float(W - q09 / 2), arrowY, false);
        }
        const LGuiColor top = hot ? LGuiColor8(163, 201, 248) : enabled ? background : grey;
        const LGuiBrushGradientLinear gradient(0, 0, 0, B + 1, LGuiColorOpaque(top), LGuiColorOpaque(background));
        LPaintSurface::FillPath(context, gradient, filled);
        const LGuiColor arrowColour = hot       ? LGuiColorFromPlatform(PColorKeyboardFocusIndicator())
                                      : enabled ? LGuiColor8(190, 190, 190)
                                                : grey;
        LPaintSurface::FillPath(context, LGuiSolidBrush(arrowColour), arrow);
        LPaintSurface::DrawPath(context, grey, outline, 1);
    }
}

// The order makes the overlaps come out right: unselected tabs first, then the strip below the
// base line is cleared, then the selected tab with its line across the bar, and last the scroll
// buttons over tabs that run beneath them.
void LTabBar::Prepaint(LPaintContext& context)
{
    const int W = GetWidth(), H = GetHeight();
    const LGuiSolidBrush background(GetBackgroundColour());
    LRectangle region;
    context.GetPaintRegion(region);
    LPaintSurface::FillRect(context, background, float(region.left), float(region.top),
                            float(region.right - region.left), float(region.bottom - region.top));
    for (LTab* tab = tabs.GetHead(); tab; tab = tab->next)
        if (tab != selectedTab)
            DrawTab(context, *tab, false);
    const int base = H - LPaintRound(0.1 * H);
    LPaintSurface::FillRect(context, background, 0, float(base), float(W), float(H - base));
    if (selectedTab)
        DrawTab(context, *selectedTab, true);
    if (IsOverflowing())
        DrawScrollButtons(context);
}

// --- Mouse ---

void LTabBar::SendOwnerCommand(uint16_t id)
{
    if (id && ownerWindow)
        ownerWindow->Command(id, 0);
}

void LTabBar::RemoveControlTooltip()
{
    if (PView* view = GetView())
        view->SetToolTip(nullptr);
}

// The point is offered to the scroll buttons, then the close buttons, then the tabs. A change on a
// scroll button ends the move there, so the other targets are updated by the next one.
void LTabBar::EvMouseMove(int x, int y)
{
    if ((CanScrollLeft() &&
         LTabBarTrackScrollButton(leftScrollHot, leftScrollPressed, IsPointOverScrollButtonLeft(x, y))) ||
        (CanScrollRight() &&
         LTabBarTrackScrollButton(rightScrollHot, rightScrollPressed, IsPointOverScrollButtonRight(x, y)))) {
        Update();
        return;
    }
    LTab* close = MapPointToTabCloseButton(x, y);
    // While a close button is held no hover is shown, so the pressed one stays the only one
    // marked.
    if (!close || pressedCloseButton) {
        if (hoveredCloseButton) {
            hoveredCloseButton = nullptr;
            Update();
        }
        if (close || pressedCloseButton)
            return;
        LTab* hovered = MapPointToTab(x, y, false);
        if (hovered == hoveredTab)
            return;
        hoveredTab = hovered;
        if (hovered && hovered->tooltip[0] && ownerWindow) {
            LRectangle rect = hovered->tabRect;
            if (rect.left > rect.right || rect.top > rect.bottom)
                rect = LRectangle{};
            ownerWindow->UpdateTool(tooltip, controlId, hovered->tooltip, &rect, nullptr, 0);
        } else {
            RemoveControlTooltip();
        }
        Update();
        return;
    }
    if (close != hoveredCloseButton) {
        hoveredCloseButton = close;
        char text[sizeof(closeButtonTooltip) + 260 + 4];
        std::snprintf(text, sizeof(text), "%s", closeButtonTooltip);
        // The shortcut is added only on the selected tab's button: a tooltip "Close" with a key
        // described as "Ctrl+W" reads "Close (Ctrl+W)".
        if (closeShortcut.GetValue() && close == selectedTab) {
            char key[260] = {};
            closeShortcut.GetDescription(key);
            if (key[0])
                std::snprintf(text, sizeof(text), "%s (%s)", closeButtonTooltip, key);
        }
        if (ownerWindow) {
            LRectangle rect;
            LMouseGetRect(rect, GetView());
            ownerWindow->UpdateTool(tooltip, controlId, text, &rect, nullptr, 0);
        }
        Update();
    }
    // Forgetting the tab also makes a move back onto it count as a change, which restores its own
    // tooltip.
    if (hoveredTab) {
        hoveredTab = nullptr;
        Update();
    }
}

void LTabBar::EvMouseOut()
{
    if (leftScrollHot) {
        leftScrollHot = 0;
        Update();
    }
    if (rightScrollHot) {
        rightScrollHot = 0;
        Update();
    }
    // Clearing the repeat flags as well turns a tick that is still pending into a no-op, so the
    // row stops when the pointer leaves.
    leftScrollPressed = rightScrollPressed = leftRepeatActive = rightRepeatActive = 0;
    if (hoveredTab || hoveredCloseButton) {
        hoveredTab = nullptr;
        hoveredCloseButton = nullptr;
        Update();
    }
    RemoveControlTooltip();
}

void LTabBar::EvLButtonDown(int x, int y)
{
    leftRepeatActive = rightRepeatActive = 0;
    if (IsPointOverScrollButtonLeft(x, y)) {
        leftScrollPressed = 1;
        ScrollLeftUpdate();
        return;
    }
    if (IsPointOverScrollButtonRight(x, y)) {
        rightScrollPressed = 1;
        ScrollRightUpdate();
        return;
    }
    if (LTab* close = MapPointToTabCloseButton(x, y)) {
        pressedCloseButton = close;
        // With the mouse captured the release arrives here even outside the control, and
        // EvLButtonUp can then drop the pressed state.
        SetCapture();
        Update();
        return;
    }
    LTab* tab = MapPointToTab(x, y, false);
    if (!tab) {
        if (pressedTab) {
            pressedTab = nullptr;
            Update();
        }
        return;
    }
    if (tab == selectedTab) {
        ScrollToShowTab(*tab);
    } else {
        // The commands surround the selection, so the owner can act on the old tab and then on the
        // new one. A click on the tab already selected sends neither.
        SendOwnerCommand(beforeSelectCommand);
        // The owner may have taken the tab away.
        if (Contains(tab))
            SelectTab(*tab);
        SendOwnerCommand(afterSelectCommand);
        // Looked up again because the owner may have deleted the tab, and the selection may have
        // scrolled another one under the pointer.
        tab = MapPointToTab(x, y, false);
    }
    if (tab != pressedTab) {
        pressedTab = tab;
        if (tab)
            SetCapture();
        Update();
    }
}

void LTabBar::EvLButtonUp(int x, int y)
{
    ReleaseCapture();
    if (IsPointOverScrollButtonLeft(x, y)) {
        leftScrollPressed = 0;
    } else if (IsPointOverScrollButtonRight(x, y)) {
        rightScrollPressed = 0;
    } else if (showCloseButtons && pressedCloseButton && MapPointToTabCloseButton(x, y) == pressedCloseButton) {
        // The request is made only when the release is over the button that was pressed. The tab
        // is stored before the command so that the owner can read it; the bar does not remove the
        // tab itself.
        closeRequestTab = pressedCloseButton;
        SendOwnerCommand(closeCommand);
    }
    // Also after a release over a scroll button, so that nothing stays
    // drawn pressed.
    if (pressedCloseButton) {
        pressedCloseButton = nullptr;
        Update();
    }
    if (pressedTab) {
        pressedTab = nullptr;
        Update();
    }
}

// Each double click on a scroll button adds a single step, without arming the repeat.
void LTabBar::EvDoubleClick(int x, int y)
{
    if (IsPointOverScrollButtonLeft(x, y))
        ScrollLeft();
    else if (IsPointOverScrollButtonRight(x, y))
        ScrollRight();
}

void LTabBar::EvRButtonDown(int, int) {}

void LTabBar::EvRButtonUp(int x, int y)
{
    if (!contextCommand)
        return;
    if (LTab* tab = MapPointToTab(x, y, false)) {
        // Stored before the command, so that the owner can tell which tab was clicked.
        contextTab = tab;
        SendOwnerCommand(contextCommand);
    }
}

void LTabBar::EvMButtonDown(int x, int y)
{
    if (!middleClickCloses)
        return;
    LTab* tab = MapPointToTab(x, y, false);
    if (tab && tab != pressedCloseButton) {
        // A middle press uses the close button's pressed state, but with the whole tab as its
        // target. The release must therefore be matched against the tab, not against its close
        // button.
        pressedCloseButton = tab;
        hoveredTab = nullptr;
        SetCapture();
        Update();
    }
}

void LTabBar::EvMButtonUp(int x, int y)
{
    if (!middleClickCloses)
        return;
    LTab* tab = MapPointToTab(x, y, false);
    if (tab && tab == pressedCloseButton) {
        closeRequestTab = tab;
        SendOwnerCommand(closeCommand);
    }
    // Read from the member again, since the command may have removed the tab and thereby cleared
    // it.
    if (pressedCloseButton) {
        pressedCloseButton = nullptr;
        Update();
    }
    if (pressedTab) {
        pressedTab = nullptr;
        Update();
    }
    ReleaseCapture();
}

// Drops the pressed look, so that it does not outlast the focus.
bool LTabBar::EvFocusLost()
{
    if (pressedTab) {
        pressedTab = nullptr;
        Update();
    }
    return LPaintControlPrePaint::EvFocusLost();
}

void LTabBar::EvSize()
{
    // Read first, because the layouts below overwrite it with the state for the new size.
    const bool wasInView = selectedTabInView;
    ClampScrollOffset();
    LayoutTabs();
    if (!selectedTab)
        return;
    const int W = GetWidth(), half = GetHeight() / 2;
    const LRectangle& r = selectedTab->tabRect;
    const bool fully = r.left >= half && r.right <= W - half;
    const bool partly = r.right > half && r.left < W - half;
    // A selected tab that was in view is kept there, and one now cut off is brought in fully. One
    // that the user had scrolled out of sight stays there, unless the new size shows part of it.
    // With W = 300 and half = 20, a tab at 250..330 is partly in view and gets scrolled.
    if (wasInView || (partly && !fully))
        ScrollToShowTab(*selectedTab);
}
