#pragma once

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "mac/dialogs/LDialog.h"

class MainDialog;
class MVEditorView;

// The sending job of the main window's "Send File" command.
struct MVSendFile {
    char path[260] = {}; // the saved score file or the exported PDF
    int method = 0;      // 0 e-mail, 1 FTP, as "SendMethod"
    int kind = 2;        // 2 native score file, 3 PDF, as "SendFormat"
};

// Uploads the file to the FTP server of the settings or mails it to the
// stored recipient; 0 done, 1 stopped, 2 failed with the error set.
LProcessResult Process(LProcessInterface& process, MVSendFile& job);

// Appends the signature (a download line first when the attachment is a
// native score file); returns the number of characters appended.
uint64_t AppendMailSignature(LStringLongTemplate<char>& body, bool nativeFile);

// Builds the send-file dialog's controls at the origin; with the standard
// buttons when asked.
void DlgGendlgSEND_FILE(LDialog& dialog, int x, int y, bool withButtons);

// The send-file dialog: e-mail or FTP, native score or PDF.
class MVSendEmailDlg : public LDialog {
public:
    enum : int {
        kMethodGroupId = 101,
        kEmailId = 102,
        kAddressId = 104,
        kAddressLabelId = 105,
        kSubjectId = 106,
        kSubjectLabelId = 107,
        kMessageId = 108,
        kMessageLabelId = 109,
        kSettingsId = 110,
        kFtpId = 111,
        kServerId = 113,
        kServerLabelId = 114,
        kUserId = 115,
        kUserLabelId = 116,
        kPasswordId = 117,
        kPasswordLabelId = 118,
        kDirectoryId = 119,
        kDirectoryLabelId = 120,
        kFormatGroupId = 121,
        kNativeId = 122,
        kPdfId = 123,
    };
    static constexpr int kWidth = 480, kHeight = 554;

    MVSendEmailDlg(MainDialog& main, MVEditorView& view) : m_main(main), m_view(view) {}

    void InitDialog() override;
    void EnableControls() override;
    bool CmOk() override;
    void CmHelp() override;
    void Command(int id, int extra) override;

private:
    // Stores the message text in a fresh temporary file; false when it
    // could not be written.
    bool StoreMessage();
    // The PDF to send into path (260 bytes); false when cancelled.
    bool ExportPdf(char* path);

    MainDialog& m_main;
    MVEditorView& m_view;
};
