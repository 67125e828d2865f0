#pragma once

#include <string>

#include "platform/drawing/PGeometry.h"
#include "platform/core/PObject.h"

class PFont;
class PGC;
class PTabView;
class PView;

// The state of a tab of a tab view.
enum PTabState : int {
    PTabStateSelected = 0,
    PTabStateBackground = 1,
    PTabStatePressed = 2,
};

// One tab of a tab view: its label and the page behind it, which is shown
// only while the tab is selected.
class PTabViewItem : public PObject {
public:
    PTabViewItem() = default;

    PTabState GetTabState() const { return m_state; }
    void SetTabState(PTabState state) { m_state = state; }

    // UTF-8; null is empty.
    const char* GetLabel() const { return m_label.c_str(); }
    void SetLabel(const char* label);
    // The page (retained); null for none. A page of a tab in a tab view
    // lies in its content rectangle.
    PView* GetView() const { return m_view; }
    void SetView(PView* view);
    // The tab view holding the tab; null outside one.
    PTabView* GetTabView() const { return m_tabView; }

    // The label's size in the font, and its drawing centred in the tab's
    // rectangle; subclasses draw their own.
    virtual PSize SizeOfLabel(PFont* font) const;
    virtual void DrawLabel(PGC* gc, PRect rect, PFont* font, bool enabled);

protected:
    ~PTabViewItem() override;

private:
    friend class PTabView;
    PTabState m_state = PTabStateBackground;
    std::string m_label;
    PView* m_view = nullptr;        // one reference
    PTabView* m_tabView = nullptr;  // not retained
};
