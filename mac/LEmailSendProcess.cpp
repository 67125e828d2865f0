/*
 * Sends a message along one of two routes picked by a user setting: the desktop's own mail
 * program, or an SMTP job built from the stored account. Process reports the recipient, makes the
 * choice and returns the result of the route taken. The mail program route gets its data as
 * command-line arguments or a mailto address and sets its own error text, while the SMTP route
 * fills a job and passes it to another Process overload.
 */
#include "mac/LEmailSendProcess.h"

#include "library/core/LEncoders.h"
#include "library/core/LProgram.h"
#include "library/core/LSettings.h"
#include "library/core/LString.h"
#include "library/core/LStringList.h"
#include "library/net/LEmail.h"
#include "library/net/LEmailGmail.h"
#include "platform/PDesktop.h"

namespace {

// "1", "yes" ... and empty count as on; only a leading "0" is off.
bool LEmailSettingBeginsWithZero(const char* name)
{
    char value[260] = {};
    LUserSettingGetString(kLEmailSettingsSection, name, "", value);
    return value[0] == '0';
}

// Differs from the test above for a setting that is empty: there it counts as on, here as off. So
// an unset UseAppleMail picks the mail program, while an unset UseSSL leaves SSL off.
bool LEmailSettingIsOn(const char* name)
{
    char value[260] = {};
    LUserSettingGetString(kLEmailSettingsSection, name, "", value);
    return value[0] && value[0] != '0';
}

} // namespace

LProcessResult LEmailSendProcessAppleMail(LProcessInterface& process, const char* recipients, const char* subject,
                                          const char* body, const char* const* attachments, size_t count, bool)
{
    LStringLongTemplate<char> address("mailto:");
    {
        // The writer is finished and its scope closed before the address is read below. Null
        // recipients leave the bare "mailto:".
        LStringLongTemplateWriter<char> writer(address);
        LURIEncodeToWriterDirect(writer, recipients ? recipients : "");
        writer.Finish();
    }
    PRef<PWebURL> url = LCreateNSURL(address.GetString());
    if (!url) {
        process.SetError("Unable to create mailto URL");
        return LProcessResultFailed;
    }
    // A null array makes the count zero, so the loops below do not index it.
    if (!attachments)
        count = 0;
    // The mail program may run for as long as the user writes; it is left
    // to run and never waited for.
    int status = 0;
    char program[260] = {};
    if (LComponentGetPath("xdg-email", program)) {
        // The subject, the text and the files go along, so that a file
        // sent this way is really attached.
        LStringListTemplate<char> arguments;
        // Once an Add fails, ready stays false and the short-circuits skip the remaining ones. The
        // program is then not started at all, rather than with part of the message missing.
        bool ready = arguments.Add("--utf8") != nullptr;
        if (subject && *subject)
            ready = ready && arguments.Add("--subject") && arguments.Add(subject);
        if (body && *body)
            ready = ready && arguments.Add("--body") && arguments.Add(body);
        for (size_t i = 0; i < count; ++i)
            if (attachments[i] && *attachments[i])
                ready = ready && arguments.Add("--attach") && arguments.Add(attachments[i]);
        // The address goes last, after the options and their values.
        ready = ready && arguments.Add(url->GetString());
        int exitCode = -1;
        if (!ready || ProcessRunCommandLineProcessWithExitCode(process, program, arguments, LProgramOutputNull,
                                                               nullptr, 0, exitCode) != LProcessResultDone)
            status = -1;
    } else {
        // An address alone cannot carry a file: better no message than one
        // that silently lacks it.
        for (size_t i = 0; i < count; ++i)
            if (attachments[i] && *attachments[i]) {
                process.SetError("The default mail application cannot attach the file: xdg-email is missing.");
                return LProcessResultFailed;
            }
        if (!PDesktopOpen(url->GetString()))
            status = -1;
    }
    if (status != 0) {
        process.SetErrorF("Unable to open the default mail application. Error: %d", status);
        return LProcessResultFailed;
    }
    return LProcessResultDone;
}

// A null recipient, subject or body is treated as empty text. The reply address is used by the
// SMTP route alone, as the mail program's function has no parameter for it.
LProcessResult Process(LProcessInterface& process, LEmailSendProcess& message)
{
    const char* recipient = message.recipient ? message.recipient : "";
    LStringLongTemplate<char> line;
    line.sprintf("To: %s", recipient);
    process.SetStatus(line.GetString(), 0);
    process.SetStatus("Preparing message", 1);
    // Only a value starting with "0" leads on to SMTP; an empty one or "1" returns from here.
    if (!LEmailSettingBeginsWithZero("UseAppleMail"))
        return LEmailSendProcessAppleMail(process, recipient, message.subject, message.body, message.attachments,
                                          message.attachmentCount, false);

    char host[260] = {}, user[260] = {};
    LStringLongTemplate<char> password;
    bool useSSL = false;
    // When this setting starts with "0", the host, user name and password stay empty and SSL stays
    // off, and the job is still run with those values.
    if (!LEmailSettingBeginsWithZero("UseSMTPHost")) {
        LUserSettingGetString(kLEmailSettingsSection, "MailSMTPHost", "", host);
        LUserSettingGetString(kLEmailSettingsSection, "SMTPUserName", "", user);
        LUserSettingGetPassword(kLEmailSettingsSection, "SMTPPassword", "", password);
        useSSL = LEmailSettingIsOn("UseSSL");
    }
    LEmailGmailRegisterSender();
    // The host, user and password buffers above are locals that outlive the nested call, so the
    // job may refer to them until it returns.
    EmailSMTPSendProcess job;
    job.to = recipient;
    job.replyTo = message.replyTo;
    job.subject = message.subject ? message.subject : "";
    job.body = message.body ? message.body : "";
    job.attachments = message.attachments;
    job.attachmentCount = message.attachments ? message.attachmentCount : 0;
    job.mailHost = host;
    job.userName = user;
    job.password = password.GetString();
    job.sendDirectIfHostFails = false;
    job.useSSL = useSSL;
    // Not a recursion: the type of job selects the overload for SMTP jobs.
    return Process(process, job);
}
