#include "library/net/LEmail.h"
#include "library/net/LGoogleAuth.h"
#include "library/net/LMicrosoftAuth.h"
#include "mac/dialogs/LProgressDialog.h"

namespace {

// The sign-in runs inside this window's modal session, so that the browser
// redirect can reach it and Cancel stops it.
class LEmailAuthorizeDialog : public LProgressDialog {
public:
    explicit LEmailAuthorizeDialog(const char* host) : LProgressDialog("Authenticating User"), m_host(host) {}

    bool MainFunction() override
    {
        m_result = LEmailOAuthTestAuthorizationStatus(*this, m_host);
        if (m_result != LProcessResultFailed)
            return true;
        if (LEmailIsMicrosoftSMTPHost(m_host)) {
            m_result = LMicrosoftAuthLogin(*this, kLEmailMicrosoftMailScope);
        } else if (LEmailIsGmailSMTPHost(m_host)) {
            LStringLongTemplate<char> clientID;
            LGoogleAuthGetClientID(clientID);
            m_result = LGoogleAuthLogin(*this, kLEmailGmailAuthCache, kLEmailGmailScope, clientID.GetString());
        }
        return true;
    }

    LProcessResult m_result = LProcessResultFailed;

private:
    const char* m_host;
};

} // namespace

LProcessResult LEmailOAuthIsTokenValid(LProcessInterface& process, const char* host)
{
    if (LEmailIsMicrosoftSMTPHost(host))
        return LMicrosoftAuthAccessTokenIsValid(process);
    if (LEmailIsGmailSMTPHost(host))
        return LGoogleAuthAccessTokenIsValid(process, kLEmailGmailAuthCache);
    return LProcessResultFailed;
}

LProcessResult LEmailOAuthTestAuthorizationStatus(LProcessInterface& process, const char* host)
{
    const LProcessResult valid = LEmailOAuthIsTokenValid(process, host);
    if (valid != LProcessResultFailed)
        return valid;
    if (LEmailIsMicrosoftSMTPHost(host))
        return LMicrosoftAuthRefresh(process, kLEmailMicrosoftMailScope);
    if (LEmailIsGmailSMTPHost(host)) {
        LStringLongTemplate<char> clientID;
        LGoogleAuthGetClientID(clientID);
        return LGoogleAuthRefresh(process, kLEmailGmailAuthCache, kLEmailGmailScope, clientID.GetString());
    }
    return LProcessResultFailed;
}

LProcessResult LEmailOAuthAuthorizeToken(PView* view, const char* host)
{
    LEmailAuthorizeDialog dialog(host);
    // A window that cannot open leaves the result at 2.
    dialog.Open(view);
    return dialog.m_result;
}
