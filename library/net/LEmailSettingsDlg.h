#pragma once

// The modal "Email Settings" dialog: how mail is sent (the mail program,
// direct delivery, or an SMTP server with its log-on), the server picked
// from the provider table or typed, and the reply address.

#include "library/core/LString.h"
#include "mac/dialogs/LDialog.h"

// The controls at fixed places in points, moved by (x, y); the button row
// only when asked for.
template <class D>
void DlgGendlgEMAIL(D& dialog, int x, int y, bool withButtons);

class LEmailSendSettingsDlg : public LDialog {
public:
    static constexpr int kMethodGroupId = 101, kAppleMailId = 104, kDirectId = 106, kSMTPId = 108;
    static constexpr int kHostId = 110, kHostLabelId = 111, kUserNameId = 113, kUserNameLabelId = 114;
    static constexpr int kPasswordId = 115, kPasswordLabelId = 116, kSecureId = 117, kDirectIfDownId = 118;
    static constexpr int kReplyGroupId = 122, kReplyId = 123, kReplyLabelId = 124;
    static constexpr int kProviderConfirmedCommand = 9000, kProviderChangedCommand = 9001;
    static constexpr int kHelpTopic = 10018;

    bool Open(PView* view);

    void InitDialog() override;
    bool CmOk() override;
    void EnableControls() override;
    void Command(int id, int extra) override;
    void CmHelp() override;

    // The last tip shown: the control it points at, its title and text.
    int GetTipControl() const { return m_tipControl; }
    const char* GetTipTitle() const { return m_tipTitle.GetString(); }
    const char* GetTipText() const { return m_tipText.GetString(); }

private:
    void ShowTip(int id, const char* text, const char* title);

    int m_tipControl = 0;
    LStringLongTemplate<char> m_tipTitle;
    LStringLongTemplate<char> m_tipText;
};
