#pragma once

#include <cstdint>

#include "library/core/LFileDialogs.h"
#include "library/core/LString.h"

class PView;

// The alert styles, as the platform panel takes them.
enum LAlertStyle : int64_t {
    kLAlertStyleWarning = 0,
    kLAlertStyleInformational = 1,
    kLAlertStyleCritical = 2,
};

// The older names of two of the styles.
enum LAlertKind : int {
    kLAlertInformation = int(kLAlertStyleInformational),
    kLAlertError = int(kLAlertStyleCritical),
};

// The bytes of every fixed-size text of an alert, its terminating zero
// included.
constexpr unsigned long kLAlertTextBytes = 260;

// One modal message: a heading shown bold over the message, up to three
// buttons (the first "OK" unless told otherwise, an empty text shows no
// button), a style and an optional check box. Lives on the caller's stack
// for one showing and may be run again after changing its fields; a run
// writes back only the check-box state.
class LAlert {
public:
    // A stand-in for the user (tests): it sees the alert and answers with
    // the button, 1 to 3; any other answer counts as the first button.
    using Presenter = int (*)(const LAlert& alert);

    // Heading and button texts are cut to 259 bytes, never inside a
    // character; the message is kept whole.
    LAlert(PView* parent, const char* message, const char* heading);
    ~LAlert() = default;
    LAlert(const LAlert&) = delete;
    LAlert& operator=(const LAlert&) = delete;

    PView* GetView() const { return m_parent; }
    const char* GetMessage() const { return m_message.GetString(); }
    const char* GetHeading() const { return m_heading; }
    const char* GetText() const { return GetMessage(); }
    const char* GetCaption() const { return GetHeading(); }
    // 0 to 2; empty past them.
    const char* GetButtonText(int index) const;
    void SetButtonText(int index, const char* text);

    int64_t GetStyle() const { return m_style; }
    // Styles other than the three show as informational.
    void SetStyle(int64_t style) { m_style = style; }
    int GetKind() const { return int(m_style); }
    void SetKind(int kind) { m_style = kind; }

    // The check box under the message: shown with a non-empty text, in the
    // state given, which is also what a run starts from.
    void SetCheckBox(const char* text, bool checked);
    bool IsCheckBoxShown() const { return m_checkBoxShown; }
    const char* GetCheckBoxText() const { return m_checkBoxShown ? m_checkBoxText : ""; }
    bool IsCheckBoxChecked() const { return m_checkBoxState; }
    // Const for the presenter, which reports the final state on the record
    // it was given.
    void SetCheckBoxChecked(bool checked) const { m_checkBoxState = checked; }

    // Shows the alert modally: 1 for the first button, 3 for the third, 2
    // for the second and for every other way the alert ends. The check-box
    // state is the box's when it closed, false when none was shown.
    int _Run();
    int Run() { return _Run(); }

    static void DisplayOkInfo(PView* parent, const char* message, const char* heading);
    static void DisplayOkError(PView* parent, const char* message, const char* heading);

    static void SetPresenter(Presenter presenter) { s_presenter = presenter; }

private:
    PView* m_parent; // not retained: the alert lives while its view does
    int64_t m_style = kLAlertStyleInformational;
    bool m_checkBoxShown = false;
    char m_checkBoxText[kLAlertTextBytes] = {};
    mutable bool m_checkBoxState = false;
    LStringLongTemplate<char> m_message;
    char m_heading[kLAlertTextBytes] = {};
    char m_buttons[3][kLAlertTextBytes] = {};
    static Presenter s_presenter;
};

// The alerts whose buttons the caller names.
class LAlertWithButtonText : public LAlert {
public:
    using LAlert::LAlert;

    // True exactly when the first button (the OK text) was chosen.
    static bool DisplayOkCancel(PView* parent, const char* message, const char* heading, const char* okText,
                                const char* cancelText);
    static bool DisplayYesNo(PView* parent, const char* message, const char* heading, const char* yesText,
                             const char* noText);
    // The buttons stand Yes, Cancel, No: 1 is yes, 2 cancel (and any other
    // ending), 3 no.
    static int DisplayYesNoCancel(PView* parent, const char* message, const char* heading, const char* yesText,
                                  const char* noText, const char* cancelText);
};

// An alert with buttons and a check box the caller fills after
// construction; the final box state stays on the object after the run.
class LAlertWithButtonTextAndCheckBox : public LAlert {
public:
    using LAlert::LAlert;
};

// The save panel's extension questions as an alert with the two given
// buttons and Cancel; installed by the main window.
LFileDialogAlertAnswer LAlertAskFileDialogQuestion(PView* parent, const char* title, const char* message,
                                                   const char* first, const char* second);

// The alert of LAlertChoose (mac/dialogs/LAlertChoice.h) as this panel: the buttons
// in the order given, the first "OK" when none is named; installed by the
// main window.
int LAlertChooseWithPanel(PView* view, const char* caption, const char* text, const char* button1,
                          const char* button2, const char* button3, void* context);

// Heading "Duveziz", one "OK" button, critical.
void PopupBoxError(PView* parent, const char* message);
// As LAlertWithButtonText::DisplayOkCancel.
bool LAlertDisplayTopMostDialog(PView* parent, const char* message, const char* heading, const char* firstText,
                                const char* secondText);
