#include "mac/services/LEmailSendProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "library/core/LEncoders.h"
#include "library/core/LProgram.h"
#include "library/core/LSettings.h"
#include "library/core/LString.h"
#include "library/core/LStringList.h"
#include "library/net/LEmail.h"
#include "library/net/LEmailGmail.h"
#include "platform/files/PDesktop.h"

namespace {

// "1", "yes" ... and empty count as on; only a leading "0" is off.
bool LEmailSettingBeginsWithZero(const char* name)
{
    char value[260] = {};
    LUserSettingGetString(kLEmailSettingsSection, name, "", value);
    return value[0] == '0';
}

bool LEmailSettingIsOn(const char* name)
{
    char value[260] = {};
    LUserSettingGetString(kLEmailSettingsSection, name, "", value);
    return value[0] && value[0] != '0';
}

// A mail program that ends this soon has told its outcome; one that runs
// longer is the mail application itself, left to the user.
constexpr unsigned kLEmailMailProgramWaitMs = 3000;

void* LEmailReapMailProgram(void* argument)
{
    const pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(argument));
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return nullptr;
}

// Starts argv[0] (a path) in a session of its own with no input and its
// output to the null device, and waits a little for it: its exit status
// when it ended (a signal counts as 128 plus its number), 0 when it still
// runs (it is reaped later), -1 when it could not start. A stop request
// leaves it running.
int LEmailRunMailProgram(LProcessInterface& process, char* const* argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    const bool ready =
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
        posix_spawn_file_actions_adddup2(&actions, 1, 2) == 0 &&
        posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) ==
            0 &&
        posix_spawnattr_setsigmask(&attributes, &none) == 0 && posix_spawnattr_setsigdefault(&attributes, &all) == 0;
    pid_t pid = -1;
    const bool started = ready && posix_spawn(&pid, argv[0], &actions, &attributes, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (!started)
        return -1;
    for (unsigned waited = 0;; waited += 50) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (ended < 0 && errno != EINTR)
            return 0;
        if (waited >= kLEmailMailProgramWaitMs || process.ProcessWait(50) != LProcessWaitSignaled)
            break;
    }
    pthread_t reaper;
    if (pthread_create(&reaper, nullptr, &LEmailReapMailProgram, reinterpret_cast<void*>(intptr_t(pid))) == 0)
        pthread_detach(reaper);
    return 0;
}

} // namespace

LProcessResult LEmailSendProcessAppleMail(LProcessInterface& process, const char* recipients, const char* subject,
                                          const char* body, const char* const* attachments, size_t count, bool)
{
    LStringLongTemplate<char> address("mailto:");
    {
        LStringLongTemplateWriter<char> writer(address);
        LURIEncodeToWriterDirect(writer, recipients ? recipients : "");
        writer.Finish();
    }
    PRef<PWebURL> url = LCreateNSURL(address.GetString());
    if (!url) {
        process.SetError("Unable to create mailto URL");
        return LProcessResultFailed;
    }
    if (!attachments)
        count = 0;
    int status = 0;
    char program[260] = {};
    if (LComponentGetPath("xdg-email", program)) {
        // The subject, the text and the files go along, so that a file
        // sent this way is really attached.
        LStringListTemplate<char> arguments;
        bool ready = arguments.Add(program) && arguments.Add("--utf8");
        if (subject && *subject)
            ready = ready && arguments.Add("--subject") && arguments.Add(subject);
        if (body && *body)
            ready = ready && arguments.Add("--body") && arguments.Add(body);
        for (size_t i = 0; i < count; ++i)
            if (attachments[i] && *attachments[i])
                ready = ready && arguments.Add("--attach") && arguments.Add(attachments[i]);
        ready = ready && arguments.Add(url->GetString());
        status = ready ? LEmailRunMailProgram(process, arguments.GetItems()) : -1;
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

LProcessResult Process(LProcessInterface& process, LEmailSendProcess& message)
{
    const char* recipient = message.recipient ? message.recipient : "";
    LStringLongTemplate<char> line;
    line.sprintf("To: %s", recipient);
    process.SetStatus(line.GetString(), 0);
    process.SetStatus("Preparing message", 1);
    if (!LEmailSettingBeginsWithZero("UseAppleMail"))
        return LEmailSendProcessAppleMail(process, recipient, message.subject, message.body, message.attachments,
                                          message.attachmentCount, false);

    char host[260] = {}, user[260] = {};
    LStringLongTemplate<char> password;
    bool useSSL = false;
    if (!LEmailSettingBeginsWithZero("UseSMTPHost")) {
        LUserSettingGetString(kLEmailSettingsSection, "MailSMTPHost", "", host);
        LUserSettingGetString(kLEmailSettingsSection, "SMTPUserName", "", user);
        LUserSettingGetPassword(kLEmailSettingsSection, "SMTPPassword", "", password);
        useSSL = LEmailSettingIsOn("UseSSL");
    }
    LEmailGmailRegisterSender();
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
    return Process(process, job);
}
