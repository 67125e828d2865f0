#include "library/views/LViewContainer.h"

#include <new>

#include "mac/LPaintControl.h"
#include "mac/LPaintSurface.h"

template <class T>
LViewContainerTemplate<T>::LViewContainerTemplate(LViewContainerTemplate& owner, int viewId) : View(owner, viewId)
{
}

template <class T>
LViewContainerTemplate<T>::~LViewContainerTemplate()
{
    TimerDestroy();
    // Children, then the pending deletions, then whatever a destructor
    // added meanwhile.
    while (m_firstChild || m_firstPending) {
        while (View* child = m_firstChild) {
            m_firstChild = child->next;
            if (!m_firstChild)
                m_lastChild = nullptr;
            DestroyChild(*child);
        }
        while (View* pending = m_firstPending) {
            m_firstPending = pending->next;
            DestroyChild(*pending);
        }
    }
}

template <class T>
void LViewContainerTemplate<T>::AppendChild(View& child)
{
    child.next = nullptr;
    if (m_lastChild)
        m_lastChild->next = &child;
    else
        m_firstChild = &child;
    m_lastChild = &child;
}

template <class T>
void LViewContainerTemplate<T>::DestroyChild(View& child)
{
    this->handleTable->Unregister(child.handle);
    child.handle = Handle();
    child.next = nullptr;
    child.ViewDestroy();
    delete &child;
}

template <class T>
typename LViewContainerTemplate<T>::View* LViewContainerTemplate<T>::FindChild(int childId) const
{
    for (View* child = m_firstChild; child; child = child->next)
        if (child->id == childId)
            return child;
    return nullptr;
}

template <class T>
void LViewContainerTemplate<T>::Command(int commandId, long extra)
{
    this->parent->Command(commandId, extra);
}

template <class T>
void LViewContainerTemplate<T>::ViewScroll(LViewScrollDirection direction, int amount, Box area)
{
    const Box& outer = this->parent->box;
    area.left += outer.left;
    area.right += outer.left;
    area.top += outer.top;
    area.bottom += outer.top;
    this->parent->ViewScroll(direction, amount, area);
}

template <class T>
int LViewContainerTemplate<T>::ScrollOffsetGetX()
{
    return this->parent->ScrollOffsetGetX();
}

template <class T>
int LViewContainerTemplate<T>::ScrollOffsetGetY()
{
    return this->parent->ScrollOffsetGetY();
}

template <class T>
void LViewContainerTemplate<T>::BubbleTipRun(int childId, const char* text)
{
    View* child = FindChild(childId);
    if (!child)
        return;
    Box childBox;
    if (child->MessageHandler(LViewMessage(kLViewMsgGetBox, uint64_t(&childBox), sizeof(childBox))) != 1)
        return;
    BubbleTipRunSystem(text, int((childBox.left + childBox.right) / 2), int((childBox.top + childBox.bottom) / 2));
}

template <class T>
void LViewContainerTemplate<T>::TooltipRunSystem(const char* text, int x, int y)
{
    this->parent->TooltipRunSystem(text, x + int(this->box.left), y + int(this->box.top));
}

template <class T>
void LViewContainerTemplate<T>::TooltipCloseSystem()
{
    TimerReset(kTimerTooltipDelay);
    if (this->parent != this)
        this->parent->TooltipCloseSystem();
}

template <class T>
void LViewContainerTemplate<T>::BubbleTipRunSystem(const char* text, int x, int y)
{
    this->parent->BubbleTipRunSystem(text, x + int(this->box.left), y + int(this->box.top));
}

template <class T>
void LViewContainerTemplate<T>::BubbleTipCloseSystem()
{
    TimerReset(kTimerTooltipDelay);
    if (this->parent != this)
        this->parent->BubbleTipCloseSystem();
}

template <class T>
void LViewContainerTemplate<T>::ChildrenClipSet(bool clip)
{
    clipChildren = clip;
    this->parent->ChildrenClipSet(clip);
}

template <class T>
bool LViewContainerTemplate<T>::MouseCapture(Handle h)
{
    capturedChild = h;
    captureFlag = true;
    this->parent->MouseCapture(this->handle);
    return true;
}

template <class T>
bool LViewContainerTemplate<T>::MouseRelease()
{
    if (!captureFlag)
        return false;
    capturedChild = Handle();
    captureFlag = false;
    return this->parent->MouseRelease();
}

template <class T>
bool LViewContainerTemplate<T>::MouseIsCaptured(Handle h)
{
    return captureFlag && capturedChild == h;
}

template <class T>
void LViewContainerTemplate<T>::InvalidateRectNoScroll(Box area)
{
    area.left += this->box.left;
    area.right += this->box.left;
    area.top += this->box.top;
    area.bottom += this->box.top;
    this->parent->InvalidateRect(area);
}

// The null container

template <class T>
LViewWindowError<T>& LViewWindowError<T>::GetErrorInstance()
{
    // The address is known before the object is built: making it makes the
    // null leaf view, whose parent this is.
    alignas(LViewWindowError) static unsigned char storage[sizeof(LViewWindowError)];
    static LViewWindowError* instance = nullptr;
    if (!instance) {
        instance = reinterpret_cast<LViewWindowError*>(storage);
        new (storage) LViewWindowError();
    }
    return *instance;
}

template <class T>
LViewWindowError<T>::LViewWindowError() : LViewContainerTemplate<T>(*this, 0)
{
}

template <class T>
void LViewContainerTemplate<T>::Paint(LPaintContext& context)
{
    LPaintSurface::TransformTranslate(context, this->box.left, this->box.top);
    for (View* child = m_firstChild; child; child = child->next)
        if (child->visible)
            child->Paint(context);
    LPaintSurface::TransformTranslate(context, -this->box.left, -this->box.top);
}

template <class T>
int LViewContainerTemplate<T>::MessageHandler(LViewMessage message)
{
    return View::MessageHandler(message);
}

template <class T>
int LViewContainerTemplate<T>::EventHandler(LViewEvent)
{
    return 0;
}

template <class T>
int LViewContainerTemplate<T>::EventHandleKeyboard(LViewEvent event)
{
    return this->handleTable->Lookup(keyboardFocus)->EventHandler(event);
}

template <class T>
void LViewContainerTemplate<T>::EvTimer(int)
{
}

template <class T>
void LViewContainerTemplate<T>::ChildrenDestroyAll()
{
    TimerReset(kTimerTooltipDelay);
    TooltipCloseSystem();
    tipView = Handle();
    while (View* child = m_firstChild) {
        m_firstChild = child->next;
        if (!m_firstChild)
            m_lastChild = nullptr;
        DestroyChild(*child);
    }
}

template <class T>
void LViewContainerTemplate<T>::ViewDestroy()
{
    ChildrenDestroyAll();
    tipView = Handle();
    this->InvalidateView();
}

template <class T>
void LViewContainerTemplate<T>::InvalidateRect(Box area)
{
    if (!(area.GetWidth() > 0 && area.GetHeight() > 0))
        return;
    area.left += this->box.left;
    area.right += this->box.left;
    area.top += this->box.top;
    area.bottom += this->box.top;
    this->parent->InvalidateRect(area);
}

template class LViewContainerTemplate<LPaintControlPrePaint>;
template class LViewWindowError<LPaintControlPrePaint>;
