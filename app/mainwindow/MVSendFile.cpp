/*
 * Sends the open score, as its native file or as a PDF, by e-mail or by FTP upload. The main
 * window's command first makes sure that the score is saved as an .mvd file, then opens the
 * dialog, which fills its controls from the user settings. Ok writes the entered values back,
 * settles which file to send and runs an MVSendFile job in a progress dialog. The job carries only
 * path, method and kind; recipient, subject, message and server details are read again from the
 * settings, so they must be stored before the job starts.
 */
#include "app/mainwindow/MVSendFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LCharsets.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/core/LStream.h"
#include "library/net/LEmail.h"
#include "library/net/LFileTransferProtocol.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/controls/LControls.h"
#include "mac/services/LEmailSendProcess.h"
#include "mac/services/LHelpPage.h"
#include "mac/dialogs/LProgressDialog.h"
#include "mac/controls/LTextControls.h"
#include "mac/services/LWebSites.h"

namespace {

// E-mail and FTP values have a settings section each; the method and format choices are read from
// "Settings".
constexpr const char* kMVSendEmailSection = "SendEmail";
constexpr const char* kMVSendFtpSection = "SendFTP";
constexpr const char* kMVSendApplicationName = "Duveziz Music Notation Editor";
// A message longer than this is not the dialog's own file.
constexpr uint64_t kMVSendMessageFileMaxBytes = 4ull * 1024 * 1024;
// The export's "cancelled" answer.
constexpr int kMVSendExportCancelled = -65535;

// The text of the message file (shared lock, non-blocking open); false
// when it cannot be read.
bool MVSendReadMessageFile(const char* path, LStringLongTemplate<char>& text)
{
    // Cleared before the first check, so a missing path or a failed open also leaves the caller
    // with an empty text.
    text.Empty();
    if (!path || !*path)
        return false;
    // O_NONBLOCK keeps the open from waiting when the path names a pipe without a writer; the
    // S_ISREG test below then refuses it.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // The tests run from left to right, so the lock is only tried on a regular file of at most 4
    // MiB (4194304 bytes).
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              uint64_t(info.st_size) <= kMVSendMessageFileMaxBytes && flocktimed(fd, LOCK_SH | LOCK_NB, 1000) == 0;
    char piece[259];
    while (ok) {
        const ssize_t n = read(fd, piece, sizeof piece);
        // A signal that interrupts the read is no error; the same read is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        // Ends the loop at end of file or on an error. The size counts again here because the file
        // may have grown since fstat: a piece that would pass the limit is dropped, and the text
        // before it is kept.
        if (n <= 0 || text.GetLength() + uint64_t(n) > kMVSendMessageFileMaxBytes)
            break;
        text.Append(piece, uint64_t(n));
    }
    close(fd);
    // Pieces read before an error are thrown away, so a false result comes with an empty text.
    if (!ok)
        text.Empty();
    return ok;
}

// The callers pass buffers of 260 bytes. The value is emptied first, so it is a terminated string
// even if the lookup writes nothing.
void MVSendGetSetting(const char* section, const char* key, char* value)
{
    value[0] = 0;
    LUserSettingGetString(section, key, "", value);
}

// Logs on, changes to the stored directory if there is one, and uploads the file. A missing
// server, a failed log-on and a refused directory each set their own error text, with the name
// concerned where there is one.
LProcessResult MVSendByFtp(LProcessInterface& process, MVSendFile& job)
{
    char server[260], user[260], password[260], folder[260];
    MVSendGetSetting(kMVSendFtpSection, "FtpServer", server);
    if (!server[0]) {
        process.SetError("The FTP server has not been set.");
        return LProcessResultFailed;
    }
    MVSendGetSetting(kMVSendFtpSection, "FtpUserName", user);
    password[0] = 0;
    LUserSettingGetPassword(kMVSendFtpSection, "FtpPassword", "", password);
    process.SetStatus("Connecting to...", 0);
    process.SetStatus(server, 1);
    LFileTransferProtocol ftp;
    const LProcessResult logOn = ProcessFtpLogOnServer(process, ftp, server, user, password, false, false);
    std::memset(password, 0, sizeof password);
    // A stopped log-on is passed on without an error text, because CmOk shows its message box for
    // a failed job only.
    if (logOn == LProcessResultStopped)
        return logOn;
    if (logOn != LProcessResultDone) {
        process.SetErrorF("Unable to log onto server \"%s\"", server);
        return LProcessResultFailed;
    }
    MVSendGetSetting(kMVSendFtpSection, "FtpDirectory", folder);
    // With no directory stored, the upload goes to wherever the log-on left the session.
    if (folder[0]) {
        process.SetStatus("Changing directory", 0);
        process.SetStatus(folder, 1);
        if (!ftp.SetCurrentDirectory(folder)) {
            process.SetErrorF("Unable to change to FTP directory \"%s\"", folder);
            return LProcessResultFailed;
        }
    }
    char name[260];
    // Only the file part of the path is used as the name on the server; the local folders are not.
    LFile::_GetFileFromPath(name, job.path);
    return ProcessFtpUpload(process, ftp, name, job.path, nullptr, false);
}

// Builds a message with one attachment from the stored settings. A message file that is gone or
// unreadable does not stop the sending: the body then holds the signature alone.
LProcessResult MVSendByEmail(LProcessInterface& process, MVSendFile& job)
{
    char recipient[260], subject[260], messageFile[260];
    MVSendGetSetting(kMVSendEmailSection, "Address", recipient);
    MVSendGetSetting(kMVSendEmailSection, "Subject", subject);
    // An empty subject becomes "Duveziz Music Notation Editor Generated Email".
    if (!subject[0])
        std::snprintf(subject, sizeof subject, "%s Generated Email", kMVSendApplicationName);
    LStringLongTemplate<char> body;
    MVSendGetSetting(kMVSendEmailSection, "ContentsInFile", messageFile);
    if (messageFile[0] && LFile::TestFileExists(messageFile))
        MVSendReadMessageFile(messageFile, body);
    // Comes after the message text, since the signature is appended. Kind 2, the native file, also
    // gets the download line.
    AppendMailSignature(body, job.kind == 2);

    LEmail::CheckInstallDefaults();
    // The array and the strings are locals that live until Process returns, so the message may
    // point at them.
    const char* attachments[] = {job.path};
    LEmailSendProcess message;
    message.recipient = recipient;
    message.subject = subject;
    message.body = body.GetString();
    message.attachments = attachments;
    message.attachmentCount = 1;
    LUserSettingGetString(kLEmailSettingsSection, "ReplyToEmail", "", message.replyTo);
    return Process(process, message);
}

} // namespace

// Method 1 means FTP and any other value e-mail, the same reading InitDialog gives to
// "SendMethod".
LProcessResult Process(LProcessInterface& process, MVSendFile& job)
{
    return job.method == 1 ? MVSendByFtp(process, job) : MVSendByEmail(process, job);
}

// Builds the signature in a string of its own and appends it in one go; the result is the
// difference of the two lengths, so a body of 100 characters that grows to 250 gives 150.
uint64_t AppendMailSignature(LStringLongTemplate<char>& body, bool nativeFile)
{
    const uint64_t before = body.GetLength();
    char site[260];
    LWebSiteGetAddress(kLWebSiteMaker, site);
    LStringLongTemplate<char> text;
    // A PDF opens without the program, so only the native file brings the download line.
    if (nativeFile)
        text.sprintf("\r\n\r\nDownload Duveziz to open the file: %s\r\n", site);
    text.Append("\r\n_________________________________________\r\n");
    text.tsprintfappend("Sent with %s by Reriru\r\n%s\r\n", kMVSendApplicationName, site);
    body.Append(text);
    return body.GetLength() - before;
}

// All places are offsets from x and y inside the 480 by 554 dialog. Labels lie two units below the
// top of their input so that the texts line up. The ids matter as well, because EnableControls
// switches whole id ranges.
void DlgGendlgSEND_FILE(LDialog& dialog, int x, int y, bool withButtons)
{
    using D = MVSendEmailDlg;
    LStaticFlags left;
    LInputFlags input;
    LInputFlags password;
    password.bPassword = 1;
    // The message runs over several lines: a bordered box that scrolls.
    LEditFlags edit;
    edit.bBorder = 1;
    edit.bVScroll = 1;
    dialog.AddGroup(D::kMethodGroupId, "Send Method", x + 18, y + 14, 444, 401);
    // Called once before each pair of radio buttons, which keeps the choice of method apart from
    // the choice of format.
    dialog.AddRadioButtonGroup();
    dialog.AddRadioButton(D::kEmailId, "Email (Send file as an attachment to an email)", x + 30, y + 40, 418, 21);
    dialog.AddStatic(D::kAddressLabelId, "To:", left, x + 54, y + 68, 91, 21);
    dialog.AddInput(D::kAddressId, input, x + 153, y + 66, 295);
    dialog.AddStatic(D::kSubjectLabelId, "Subject:", left, x + 54, y + 100, 91, 21);
    dialog.AddInput(D::kSubjectId, input, x + 153, y + 98, 295);
    dialog.AddStatic(D::kMessageLabelId, "Message:", left, x + 54, y + 133, 99, 21);
    dialog.AddEdit(D::kMessageId, edit, x + 153, y + 130, 295, 85);
    dialog.AddPushButton(D::kSettingsId, "Settings...", x + 54, y + 225, 197, 21);
    dialog.AddRadioButton(D::kFtpId, "Direct Internet Connection (Upload to an FTP Server)", x + 30, y + 257, 418,
                          21);
    dialog.AddStatic(D::kServerLabelId, "Server:", left, x + 54, y + 285, 91, 21);
    dialog.AddInput(D::kServerId, input, x + 153, y + 283, 295);
    dialog.AddStatic(D::kUserLabelId, "User Name:", left, x + 54, y + 317, 91, 21);
    dialog.AddInput(D::kUserId, input, x + 153, y + 315, 295);
    dialog.AddStatic(D::kPasswordLabelId, "Password:", left, x + 54, y + 349, 91, 21);
    dialog.AddInput(D::kPasswordId, password, x + 153, y + 347, 295);
    dialog.AddStatic(D::kDirectoryLabelId, "Directory:", left, x + 54, y + 381, 91, 21);
    dialog.AddInput(D::kDirectoryId, input, x + 153, y + 379, 295);
    dialog.AddGroup(D::kFormatGroupId, "Format", x + 18, y + 425, 444, 82);
    dialog.AddRadioButtonGroup();
    dialog.AddRadioButton(D::kNativeId, "Duveziz File (.mvd)", x + 30, y + 451, 418, 21);
    dialog.AddRadioButton(D::kPdfId, "PDF File (.pdf)", x + 30, y + 477, 418, 21);
    if (!withButtons)
        return;
    // The format group ends at y + 425 + 82 = y + 507, so the button row starts 10 units below it.
    dialog.AddHelp(x + 18, y + 517);
    dialog.AddCancel(x + 248, y + 517, 100);
    dialog.AddOk(x + 362, y + 517, 100, "Send");
}

// Fills the inputs from the settings that CmOk stores and the message box from the file that
// StoreMessage wrote. An unknown method shows as e-mail and an unknown format as the native file,
// so one button of each pair is always checked.
void MVSendEmailDlg::InitDialog()
{
    // Without it the window shows through where no control lies.
    if (PView* root = GetRootView())
        root->SetOpaque(true);
    const int method = LUserSettingGet<int>("Settings", "SendMethod", 0);
    SetRadioCheck(kEmailId, method != 1);
    SetRadioCheck(kFtpId, method == 1);
    char text[260];
    MVSendGetSetting(kMVSendEmailSection, "Address", text);
    SetText(kAddressId, text);
    MVSendGetSetting(kMVSendEmailSection, "Subject", text);
    SetText(kSubjectId, text);
    MVSendGetSetting(kMVSendEmailSection, "ContentsInFile", text);
    LStringLongTemplate<char> message;
    // If the temporary file has vanished since the last use, the message box simply stays empty.
    if (text[0] && LFile::TestFileExists(text) && MVSendReadMessageFile(text, message))
        SetText(kMessageId, message);
    MVSendGetSetting(kMVSendFtpSection, "FtpServer", text);
    SetText(kServerId, text);
    MVSendGetSetting(kMVSendFtpSection, "FtpUserName", text);
    SetText(kUserId, text);
    MVSendGetSetting(kMVSendFtpSection, "FtpDirectory", text);
    SetText(kDirectoryId, text);
    // The buffer still holds the directory; emptying it keeps that text out of the password box if
    // the lookup writes nothing.
    text[0] = 0;
    LUserSettingGetPassword(kMVSendFtpSection, "FtpPassword", "", text);
    SetPasswordText(kPasswordId, text);
    std::memset(text, 0, sizeof text);
    const int format = LUserSettingGet<int>("Settings", "SendFormat", 2);
    SetRadioCheck(kNativeId, format != 3);
    SetRadioCheck(kPdfId, format == 3);
    CenterToParent();
}

// Relies on the ids being consecutive: 104 to 110 are the e-mail controls with the settings
// button, 113 to 120 the FTP controls. The radio buttons 102 and 111 lie outside both ranges and
// stay usable. A new control must get an id in the range it belongs to.
void MVSendEmailDlg::EnableControls()
{
    const bool email = GetRadioCheck(kEmailId);
    const bool ftp = GetRadioCheck(kFtpId);
    for (int id = kAddressId; id <= kSettingsId; ++id)
        EnableControl(id, email);
    for (int id = kServerId; id <= kDirectoryLabelId; ++id)
        EnableControl(id, ftp);
}

void MVSendEmailDlg::Command(int id, int extra)
{
    if (id == kSettingsId) {
        LEmail::SendSettingsDialog(GetRootView());
        return;
    }
    LDialog::Command(id, extra);
}

void MVSendEmailDlg::CmHelp()
{
    LOpenHelpPage(GetRootView(), "sendemaildialog");
}

// Deletes the previous message file, then writes the text to a new one and stores its path. On
// each way out the setting holds either the new path or an empty string, so it does not go on
// naming the deleted file.
bool MVSendEmailDlg::StoreMessage()
{
    char old[260];
    MVSendGetSetting(kMVSendEmailSection, "ContentsInFile", old);
    if (old[0] && LFile::TestFileExists(old))
        unlink(old);
    LStringLongTemplate<char> message;
    GetText(kMessageId, message);
    if (message.IsEmpty()) {
        LUserSettingSetString(kMVSendEmailSection, "ContentsInFile", "");
        return true;
    }
    char folder[260], path[260];
    // mkstemp needs six X at the very end of the path, hence the empty extension. It replaces them
    // in place, so path holds the real file name when it is stored below.
    if (!LFile::GetTempFolder(folder) || !LFile::_MakeFilePath(path, folder, "0XXXXXX", "")) {
        LUserSettingSetString(kMVSendEmailSection, "ContentsInFile", "");
        return false;
    }
    // The user's words: readable by the user alone.
    const int fd = mkstemp(path);
    bool ok = fd >= 0 && flock(fd, LOCK_EX) == 0 && LFile::WriteAll(fd, message.GetString(), message.GetLength());
    if (fd >= 0)
        close(fd);
    // A file that was created but not fully written is removed, so no partial message can be
    // picked up later.
    if (!ok && fd >= 0)
        unlink(path);
    LUserSettingSetString(kMVSendEmailSection, "ContentsInFile", ok ? path : "");
    return ok;
}

// Suggests a name made from the score's title, lets the user choose the place and exports there.
// Of the export's answers only the cancelled one gives false; CmOk then tests whether the file
// really exists.
bool MVSendEmailDlg::ExportPdf(char* path)
{
    char folder[260];
    LUserSettingGetString("Settings", "DefaultFolder", "", folder);
    if (!folder[0])
        LFile::GetUserDocumentsFolder(folder);
    char name[260] = {};
    const MVScore* score = m_view.pScore;
    // Without a score, or with a title that yields no file name, the suggestion is "Filename".
    if (!score || !LFile::PreprocessName(score->title.text.GetString(), name))
        std::strcpy(name, "Filename");
    if (!LFile::_MakeFilePath(path, folder, name, ".pdf"))
        std::strcpy(path, name);
    // Label and pattern are separated by zero characters, so the array must not be handled as one
    // ordinary C string.
    static constexpr char kFilter[] = "PDF File (.pdf)\0*.pdf\0";
    LStringLongTemplate<char> filter;
    MainDialog::AppendFilter(filter, kFilter);
    if (!LFile::BrowseSaveFilePath(GetRootView(), path, "Export PDF", folder, filter.GetString(), "pdf"))
        return false;
    return m_main.ExportPDF(GetRootView(), path, m_view, false) != kMVSendExportCancelled;
}

// Checks and stores the inputs of the chosen method, settles the file and runs the job. False
// means a refused input, a cancelled export or no file to send; once the job has run the answer is
// true, whatever its result.
bool MVSendEmailDlg::CmOk()
{
    const bool ftp = GetRadioCheck(kFtpId);
    char text[260];
    if (!ftp) {
        GetTextAndTrim(kAddressId, text);
        // Stored before the checks, so a refused address is still there when the dialog opens the
        // next time.
        LUserSettingSetString(kMVSendEmailSection, "Address", text);
        if (!text[0]) {
            PopupBoxError("Please enter the email address of the recipient.");
            return false;
        }
        if (!LEmail::ValidateAddress(text)) {
            PopupBoxError("Please enter a valid email address.");
            return false;
        }
        GetText(kSubjectId, text, sizeof text);
        LUserSettingSetString(kMVSendEmailSection, "Subject", text);
        // Must come before the job, because MVSendByEmail reads the message from the file this
        // call stores.
        StoreMessage();
    } else {
        GetTextAndTrim(kServerId, text);
        if (!text[0]) {
            PopupBoxError("The FTP server has not been set.");
            return false;
        }
        LUserSettingSetString(kMVSendFtpSection, "FtpServer", text);
        GetTextAndTrim(kUserId, text);
        LUserSettingSetString(kMVSendFtpSection, "FtpUserName", text);
        GetPasswordText(kPasswordId, text);
        LUserSettingSetPassword(kMVSendFtpSection, "FtpPassword", text);
        std::memset(text, 0, sizeof text);
        GetTextAndTrim(kDirectoryId, text);
        // The dialog insists on a directory, although MVSendByFtp would accept an empty one.
        // Server, user name and password are already stored at this point.
        if (!text[0]) {
            PopupBoxError("FTP Directory has not been provided");
            return false;
        }
        LUserSettingSetString(kMVSendFtpSection, "FtpDirectory", text);
    }

    MVSendFile job;
    const bool pdf = GetRadioCheck(kPdfId);
    if (pdf) {
        if (!ExportPdf(job.path))
            return false;
    } else if (m_view.pScore) {
        utf8strlcpy(job.path, m_view.pScore->szFilePath, sizeof job.path);
    }
    // Catches a missing score, an empty path, and an export that was not cancelled but left no
    // file.
    if (!job.path[0] || !LFile::TestFileExists(job.path))
        return false;
    job.method = ftp ? 1 : 0;
    job.kind = pdf ? 3 : 2;
    LProcessDialog<MVSendFile> progress("Sending File...", &job);
    progress.Open(GetRootView());
    if (progress.GetResult() == LProcessResultFailed)
        PopupBoxError("Message could not be delivered");
    return true;
}

// Brings the score into a saved .mvd file before the dialog opens. A score with another extension
// goes through Save As, a changed .mvd score through Save, and an unchanged one passes straight
// on. Refusing either save ends the command.
void MainDialog::CmSendToEmail()
{
    MVScoreWindow* window = pFocusedScoreWindow;
    if (!pFocusedView || !window || !window->GetScore()) {
        ShowTipOpenScore("Send", 1);
        return;
    }
    const MVScore& score = *window->GetScore();
    char extension[260];
    LFile::_GetFileExtensionFromPath(extension, score.szFilePath);
    // Case does not matter: "Song.MVD" counts as native, while "Song.xml" or a path without an
    // extension leads to Save As.
    if (strcasecmp(extension, ".mvd") != 0) {
        if (!CmSaveAs(true))
            return;
    } else if (!score.bUnmodified && !CmSave()) {
        return;
    }
    // A refused Save As leaves no native file to send.
    LFile::_GetFileExtensionFromPath(extension, score.szFilePath);
    // The focused view is tested again because the saving above ran in between, and the dialog
    // keeps a reference to it.
    if (!pFocusedView || strcasecmp(extension, ".mvd") != 0)
        return;
    MVSendEmailDlg dialog(*this, *pFocusedView);
    dialog.Open(pView, LDialogGenData("Send File", MVSendEmailDlg::kWidth, MVSendEmailDlg::kHeight,
                                      &DlgGendlgSEND_FILE, false));
}
