#pragma once

#include <cstdint>

#include "platform/windows/PRunLoop.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"

class LCocoaComboBoxImpl;
class PFont;

// The most rows the open list shows at once; more scroll.
constexpr int kLComboBoxListVisibleRows = 10;

// The rows of an open combo box list, drawn from the box's data source.
// The pointer or a press highlights the row under it, the release there
// picks it; the wheel scrolls.
class LCocoaComboBoxListView : public PView {
public:
    LCocoaComboBoxListView(PRect frame, LCocoaComboBoxImpl* box);

    // The box goes before its list: nothing is asked of it afterwards.
    void Detach() { m_box = nullptr; }
    int GetRowCount() const;
    double GetRowHeight() const { return m_rowHeight; }
    int GetTopRow() const { return m_topRow; }
    void SetTopRow(int row);
    // -1 for none; a separator is never highlighted.
    int GetHighlightedRow() const { return m_highlighted; }
    void SetHighlightedRow(int row);
    // The next row that is no separator in the direction, from the
    // highlighted one (from outside the list when none is).
    void MoveHighlight(int direction);
    // The row under the point of this view, -1 for none.
    int RowAtPoint(PPoint point) const;
    // The rows changed.
    void Reload();

    void DrawRect(PGC* gc, PRect dirty) override;
    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent* event) override;
    void MouseUp(PEvent* event) override;
    // The row under the pointer shows highlighted.
    void MouseMoved(PEvent* event) override;
    void ScrollWheel(PEvent* event) override;

protected:
    ~LCocoaComboBoxListView() override;

private:
    int RowOfEvent(PEvent* event) const;

    LCocoaComboBoxImpl* m_box; // not retained: the box closes its list
    PFont* m_font = nullptr;   // one reference
    double m_rowHeight;
    int m_topRow = 0;
    int m_highlighted = -1;
    bool m_tracking = false;
};

// The borderless child window of an open list, below the box (above it
// when the screen has no room below). It never takes the key state; the
// box's window keeps the keys. A press anywhere else, the box's window
// losing the key state or closing, dismisses it.
class LCocoaComboBoxListWindow : public PWindow {
public:
    explicit LCocoaComboBoxListWindow(LCocoaComboBoxImpl* box);

    bool CanBecomeKeyWindow() const override { return false; }
    bool CanBecomeMainWindow() const override { return false; }
    bool WorksWhenModal() const override { return true; }

    LCocoaComboBoxListView* GetListView() const { return m_view; }
    LCocoaComboBoxImpl* GetComboBox() const { return m_box; }
    // Places the list at the box, makes it a child of the box's window and
    // shows it; false when the box is in no window.
    bool ShowAtBox();
    // Takes the list away for good; the box is told through its
    // DismissList.
    void Dismiss();

protected:
    ~LCocoaComboBoxListWindow() override;

private:
    class PressMonitor : public PEventMonitorHandler {
    public:
        explicit PressMonitor(LCocoaComboBoxListWindow* owner) : m_owner(owner) {}
        PEvent* HandleEvent(PEvent* event) override;

    private:
        LCocoaComboBoxListWindow* m_owner;
    };
    static void ParentNotified(void* context, const char* name, PObject* object);
    void Stop();

    LCocoaComboBoxImpl* m_box;               // not retained
    LCocoaComboBoxListView* m_view = nullptr; // the content view, one reference
    PressMonitor m_pressMonitor{this};
    PObject* m_localMonitor = nullptr; // one reference each
    PObject* m_globalMonitor = nullptr;
    PRunLoop* m_monitorLoop = nullptr; // one reference while monitoring
    PWindow* m_observedParent = nullptr; // not retained; observers go first
    uint64_t m_observers[2] = {};
    bool m_stopped = false;
};
