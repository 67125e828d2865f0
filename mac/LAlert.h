#pragma once

class PView;

enum LAlertKind : int {
    kLAlertInformation = 1,
    kLAlertError = 2,
};

// An alert record: caption, text, up to three button texts (the first
// "OK"), the kind. Showing it belongs to the application shell, which
// installs the presenter; without one nothing is shown and the first
// button is the answer.
class LAlert {
public:
    using Presenter = int (*)(const LAlert& alert);

    LAlert(PView* view, const char* text, const char* caption);
    ~LAlert();
    LAlert(const LAlert&) = delete;
    LAlert& operator=(const LAlert&) = delete;

    PView* GetView() const { return m_view; }
    const char* GetText() const { return m_text; }
    const char* GetCaption() const { return m_caption; }
    const char* GetButtonText(int index) const; // 0 to 2; empty past them
    void SetButtonText(int index, const char* text);
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    // An optional check box under the text; empty text shows none. The
    // presenter reports its state at closing on the record it was given.
    void SetCheckBox(const char* text, bool checked);
    const char* GetCheckBoxText() const { return m_checkBox ? m_checkBox : ""; }
    bool IsCheckBoxChecked() const { return m_checked; }
    void SetCheckBoxChecked(bool checked) const { m_checked = checked; }

    // The chosen button: 1, 2 or 3.
    int Run();

    static void SetPresenter(Presenter presenter) { s_presenter = presenter; }

private:
    PView* m_view; // not retained: the alert lives while its view does
    char* m_text;
    char* m_caption;
    char* m_buttons[3];
    int m_kind = kLAlertInformation;
    char* m_checkBox = nullptr;
    mutable bool m_checked = false;
    static Presenter s_presenter;
};
