#pragma once

#include "platform/PObject.h"

// The state of a tab of a tab view.
enum PTabState : int {
    PTabStateSelected = 0,
    PTabStateBackground = 1,
    PTabStatePressed = 2,
};

// One tab of a tab view: the page behind it is shown only while it is
// selected.
class PTabViewItem : public PObject {
public:
    PTabState GetTabState() const { return m_state; }
    void SetTabState(PTabState state) { m_state = state; }

private:
    PTabState m_state = PTabStateBackground;
};
