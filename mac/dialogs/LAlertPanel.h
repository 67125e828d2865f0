#pragma once

#include "mac/dialogs/LDialog.h"

class LAlert;

// The ids of the alert window's controls (the tags of their views). The
// first two are the dialog's OK and Cancel ids, so that Return, Escape and
// the title bar's close button end the run the way every dialog's do.
constexpr int kLAlertFirstButtonId = kLDialogOkId;
constexpr int kLAlertSecondButtonId = kLDialogCancelId;
constexpr int kLAlertThirdButtonId = LFourCharCode('a', 'l', 't', '3');
constexpr int kLAlertCheckBoxId = LFourCharCode('a', 'l', 'c', 'b');
constexpr int kLAlertHeadingId = LFourCharCode('a', 'l', 'h', 'd');
constexpr int kLAlertMessageId = LFourCharCode('a', 'l', 'm', 's');
constexpr int kLAlertIconId = LFourCharCode('a', 'l', 'i', 'c');

// The window that shows an alert: the style's icon, the heading in bold,
// the message wrapped below it, an optional check box, and the buttons
// right-aligned along the bottom, the first (the default, on Return) at
// the right. Run as a modal dialog over the parent's window.
class LAlertPanel : public LDialog {
public:
    explicit LAlertPanel(const LAlert& alert) : m_alert(alert) {}

    // Shows the alert and returns the button chosen, 1 to 3 (2 for every
    // ending but the first and third buttons); the check box's final state
    // goes into checked (false without one).
    int Show(bool& checked);

    void Command(int id, int extra) override;
    bool CmOk() override;
    void DestroyDialog() override;

private:
    // Creates the window at its size and its controls; false when the
    // window could not be made.
    bool Build(LWindow* parent);

    const LAlert& m_alert;
    int m_answer = 2;
    bool m_checked = false;
};

// The window object an alert over the view attaches to: the one bound to
// the view or its nearest bound ancestor, else to its window's content;
// for an embedded window the real window around it. Null for a view in no
// window.
LWindow* LAlertParentWindow(PView* view);
