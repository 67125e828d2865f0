#pragma once

#include "library/core/LString.h"
#include "library/core/LStringList.h"
#include "library/views/LViewCombobox.h"
#include "library/views/LViewDialog.h"
#include "library/views/LViewEdit.h"
#include "library/views/LViewEditMultiline.h"
#include "library/views/LViewLayoutTable.h"

class PView;

// The drawn compose dialog: recipients with the ones sent to before as
// choices, subject, message, an editable footer and an attachment path;
// "Send" checks the input and runs the send job in a progress window.
class LEmailDialog : public LViewDialog {
public:
    enum : int {
        kRecipientsId = 1000,
        kSubjectId = 1001,
        kMessageId = 1100,
        kFooterId = 1002,
        kAttachmentId = 1003,
        kRecipientsLabelId = 2000,
        kSubjectLabelId = 2001,
        kFooterLabelId = 2002,
        kAttachmentLabelId = 2003,
        kSeparatorId = 3000,
        kSettingsId = 3001,
    };
    static constexpr const char* kRecipientsSection = "EmailRecipients";

    LEmailDialog() = default;
    ~LEmailDialog() override = default;

    // Opens the dialog over the parent; true when it closed on a send.
    bool Open(PView* parent, const char* footerPrefix, const char* subject, const char* attachment,
              const LStringLongTemplate<char>& message, bool attachmentEnabled);

    void Command(int commandId, long extra) override;
    bool CmOk() override;
    void CmHelp() override;
    void InitDialog() override;
    void LayoutControls() override;
    virtual bool ResetFooter();
    virtual void GetDefaultFooter(char* footer);

    void GenerateLayout();
    // Checks and sends; true when sent.
    bool SendEmail(const char* recipients, const char* subject, LStringLongTemplate<char>& message,
                   LStringLongTemplate<char>& footer, const char* attachment);

    // 260-byte buffers.
    void GetRecipients(char* text);
    void GetSubject(char* text);
    void GetAttachment(char* text);
    void GetBody(LStringLongTemplate<char>& text);
    void GetFooter(LStringLongTemplate<char>& text);
    void SetSubject(const char* text);
    void SetAttachment(const char* text);

    void AddRecipientOption(const char* text);
    void RecipientsAutofillLoad();
    void RecipientsAutofillSave();
    const LStringListTemplate<char>& GetRecipientOptions() const { return m_recipientOptions; }

    template <class T>
    T& AddEditControlWithLabel(int controlId, int labelId, const char* label, int labelAlignY);

protected:
    // The view the settings and progress windows open over.
    PView* GetDialogView() const;

    char m_footerPrefix[260] = {};
    char m_subject[260] = {};
    char m_attachment[260] = {};
    LStringLongTemplate<char> m_message;
    bool m_attachmentEnabled = true;
    LStringListTemplate<char> m_recipientOptions;
    PView* m_parent = nullptr;
    LViewLayoutTable<LViewDialog> m_layout{this};
};
