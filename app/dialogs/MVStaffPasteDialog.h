#pragma once

// The question a staff paste asks when more bars were copied than are
// selected: paste only the selected count, overwrite the bars after the
// selection, or insert every copied bar. The window that shows it is the
// application shell's, installed as the presenter; without one the dialog
// counts as cancelled, the cautious choice.

// The answers (MVStaffPasteAnswer) are the paste's own.
#include "app/files/MVClipboardPaste.h"

class PView;

class MVStaffPasteDialog {
public:
    using Presenter = int (*)(const MVStaffPasteDialog& dialog);

    // selected: the bars selected; copied: the bars on the clipboard.
    MVStaffPasteDialog(PView* parent, unsigned selected, unsigned copied);

    const char* GetCaption() const { return "Staff Paste Options"; }
    const char* GetText() const { return m_text; }
    // The texts of the three answers, 1 to 3; empty for any other.
    const char* GetAnswerText(int answer) const;
    const char* GetHelpTopic() const { return "pastestaffoptions"; }
    PView* GetParent() const { return m_parent; }

    // The answer; 0 when cancelled or closed.
    int Run();

    static void SetPresenter(Presenter presenter) { s_presenter = presenter; }

private:
    PView* m_parent;
    char m_text[260] = {};
    char m_answers[3][260] = {};
    static Presenter s_presenter;
};
