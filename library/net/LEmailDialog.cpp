#include "library/net/LEmailDialog.h"

#include <cstdio>
#include <cstring>

#include "library/core/LCharsets.h"
#include "library/core/LSettings.h"
#include "library/net/LEmail.h"
#include "library/views/LViewText.h"
#include "mac/dialogs/LAlert.h"
#include "mac/services/LEmailSendProcess.h"
#include "mac/services/LHelpPage.h"
#include "mac/dialogs/LProgressDialog.h"
#include "mac/services/LWebSites.h"

namespace {

constexpr uint32_t kLEmailDialogMsgGetLongText = 0x24000401;
constexpr uint32_t kLEmailDialogMsgSetLongText = 0x26000401;

using Cell = LGUILayoutCellTemplate<LViewDialog>;

bool LEmailDialogIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Blanks and line ends off both ends.
void LEmailDialogTrim(LStringLongTemplate<char>& text)
{
    const char* s = text.GetString();
    uint64_t begin = 0, end = text.GetLength();
    while (begin < end && LEmailDialogIsBlank(s[begin]))
        ++begin;
    while (end > begin && LEmailDialogIsBlank(s[end - 1]))
        --end;
    if (begin == 0 && end == text.GetLength())
        return;
    LStringLongTemplate<char> kept(s, begin, end - begin);
    text = kept;
}

void LEmailDialogTrim(const char* in, char* out)
{
    LStringLongTemplate<char> text(in ? in : "");
    LEmailDialogTrim(text);
    utf8strlcpy(out, text.GetString(), 260);
}

Cell* LEmailDialogFixed(int id, int width, int height)
{
    LGUILayoutAttributes a;
    a.minWidth = width;
    a.maxWidth = width;
    a.minHeight = height;
    a.maxHeight = height;
    a.weightX = 0;
    a.weightY = 0;
    a.alignX = 0;
    a.alignY = 0;
    return new (std::nothrow) LGUILayoutControlTemplate<LViewDialog>(id, a);
}

Cell* LEmailDialogElastic(int id, int height)
{
    LGUILayoutAttributes a;
    a.minWidth = 1;
    a.minHeight = height;
    a.maxHeight = height;
    a.weightX = 100;
    a.weightY = 0;
    a.alignY = 0;
    return new (std::nothrow) LGUILayoutControlTemplate<LViewDialog>(id, a);
}

} // namespace

PView* LEmailDialog::GetDialogView() const
{
    return hostWindow ? hostWindow->GetRootView() : m_parent;
}

bool LEmailDialog::Open(PView* parent, const char* footerPrefix, const char* subject, const char* attachment,
                        const LStringLongTemplate<char>& message, bool attachmentEnabled)
{
    utf8strlcpy(m_footerPrefix, footerPrefix ? footerPrefix : "", sizeof m_footerPrefix);
    utf8strlcpy(m_subject, subject ? subject : "", sizeof m_subject);
    utf8strlcpy(m_attachment, attachment ? attachment : "", sizeof m_attachment);
    m_message = message;
    m_attachmentEnabled = attachmentEnabled;
    m_parent = parent;
    closeResult = -1;
    ViewFloatingOpen(parent, 95, 35.75f);
    return closeResult == kCmOk;
}

template <class T>
T& LEmailDialog::AddEditControlWithLabel(int controlId, int labelId, const char* label, int labelAlignY)
{
    auto& text = AddNewChildView<LViewTextTemplate<LPaintControlPrePaint>>(labelId, Box{});
    utf8strlcpy(text.text, label ? label : "", sizeof text.text);
    text.textFormat.alignmentY = labelAlignY == 0 ? kAlignmentYTop : kAlignmentYCenter;
    return AddNewChildView<T>(controlId, Box{});
}

void LEmailDialog::InitDialog()
{
    if (hostWindow)
        hostWindow->SetCaption("Send Email");
    AddEditControlWithLabel<LViewComboboxTemplate<LPaintControlPrePaint>>(kRecipientsId, kRecipientsLabelId,
                                                                         "Send To:", 1);
    RecipientsAutofillLoad();
    AddEditControlWithLabel<LViewEditTemplate<LPaintControlPrePaint>>(kSubjectId, kSubjectLabelId, "Subject:", 1);
    SetSubject(m_subject);
    AddNewChildView<LViewEditMultilineTemplate<LPaintControlPrePaint>>(kMessageId, Box{});
    MessageChildSetStringLong(kMessageId, kLEmailDialogMsgSetLongText, m_message);
    AddEditControlWithLabel<LViewEditMultilineTemplate<LPaintControlPrePaint>>(kFooterId, kFooterLabelId, "Footer:",
                                                                               0);
    ResetFooter();
    AddEditControlWithLabel<LViewEditTemplate<LPaintControlPrePaint>>(kAttachmentId, kAttachmentLabelId,
                                                                     "Attachment:", 1);
    SetAttachment(m_attachment);
    MessageChildSetBool(kAttachmentId, kLViewMsgSetEnabled, m_attachmentEnabled);
    AddNewChildView<LViewSeparatorHorizontalTemplate<LPaintControlPrePaint>>(kSeparatorId, Box{});
    auto& settings = AddNewChildView<LViewButtonWithTextTemplate<LPaintControlPrePaint>>(kSettingsId, Box{});
    utf8strlcpy(settings.text, "Settings...", sizeof settings.text);
    AddOkCancelHelp("Send");
    GenerateLayout();
}

void LEmailDialog::GenerateLayout()
{
    const auto w = [&](float units) { return MapCharacterUnitsToPixelsX(units); };
    const auto h = [&](float units) { return MapCharacterUnitsToPixelsY(units); };
    m_layout.Clear();
    m_layout.StartTable(*this);
    LViewLayoutSubTable<LViewDialog>* inner = m_layout.ApplyMargins(w(2), h(0.5f), w(2), h(0.5f));
    if (!inner)
        return;
    bool first = true;
    auto row = [&]() -> LGUILayoutHBoxTemplate<LViewDialog>* {
        if (!first) {
            inner->StartRow();
            inner->AddCell(LGUILayoutNewFixedSpacer<LViewDialog>(0, h(0.5f), 100, 0));
            inner->EndRow();
        }
        first = false;
        inner->StartRow();
        auto* box = inner->AddHBox(*this);
        if (box)
            box->attributes.weightY = 0;
        inner->EndRow();
        return box;
    };
    struct LabelledRow {
        int label, control;
        float height;
    } const labelled[] = {{kRecipientsLabelId, kRecipientsId, 2}, {kSubjectLabelId, kSubjectId, 2}};
    for (const LabelledRow& r : labelled)
        if (auto* box = row()) {
            box->AddCell(LEmailDialogFixed(r.label, w(15), h(r.height)));
            box->AddCell(LEmailDialogElastic(r.control, h(r.height)));
        }
    if (auto* box = row())
        box->AddCell(LEmailDialogElastic(kMessageId, h(16)));
    if (auto* box = row()) {
        box->AddCell(LEmailDialogFixed(kFooterLabelId, w(15), h(6.5f)));
        box->AddCell(LEmailDialogElastic(kFooterId, h(6.5f)));
    }
    if (auto* box = row()) {
        box->AddCell(LEmailDialogFixed(kAttachmentLabelId, w(15), h(2)));
        box->AddCell(LEmailDialogElastic(kAttachmentId, h(2)));
    }
    inner->StartRow();
    inner->AddCell(LGUILayoutNewFixedSpacer<LViewDialog>(0, 0, 100, 100));
    inner->EndRow();
    first = true;
    if (auto* box = row())
        box->AddCell(LEmailDialogElastic(kSeparatorId, h(1)));
    first = false;
    if (auto* box = row()) {
        box->AddCell(LEmailDialogFixed(kSettingsId, w(13.5f), h(2)));
        box->AddCell(LGUILayoutNewFixedSpacer<LViewDialog>(0, 0, 100, 0));
        box->AddCell(LEmailDialogFixed(kCmOk, w(13.5f), h(2)));
        box->AddCell(LGUILayoutNewFixedSpacer<LViewDialog>(w(1), 0, 0, 0));
        box->AddCell(LEmailDialogFixed(kCmCancel, w(13.5f), h(2)));
        box->AddCell(LGUILayoutNewFixedSpacer<LViewDialog>(w(1), 0, 0, 0));
        box->AddCell(LEmailDialogFixed(kCmHelp, w(13.5f), h(2)));
    }
    inner->EndTable(*this);
    m_layout.EndTable(*this);
}

void LEmailDialog::LayoutControls()
{
    m_layout.Layout(*this, 0, 0, int(box.GetWidth() + 0.5f), int(box.GetHeight() + 0.5f));
}

void LEmailDialog::GetDefaultFooter(char* footer)
{
    char site[260];
    LWebSiteGetAddress(kLWebSiteMaker, site);
    LStringLongTemplate<char> text;
    if (m_footerPrefix[0])
        text.sprintf("%s\n%s", m_footerPrefix, site);
    else
        text = site;
    // Cut whole characters only.
    utf8strlcpy(footer, text.GetString(), 260);
}

bool LEmailDialog::ResetFooter()
{
    char footer[260];
    GetDefaultFooter(footer);
    LStringLongTemplate<char> current;
    GetFooter(current);
    if (std::strcmp(current.GetString(), footer) == 0)
        return false;
    LStringLongTemplate<char> text(footer);
    MessageChildSetStringLong(kFooterId, kLEmailDialogMsgSetLongText, text);
    return true;
}

void LEmailDialog::GetRecipients(char* text)
{
    text[0] = 0;
    MessageChild(kRecipientsId, LViewMessage(kLViewMsgGetText, uint64_t(text), 260));
}

void LEmailDialog::GetSubject(char* text)
{
    text[0] = 0;
    MessageChild(kSubjectId, LViewMessage(kLViewMsgGetText, uint64_t(text), 260));
}

void LEmailDialog::GetAttachment(char* text)
{
    text[0] = 0;
    MessageChild(kAttachmentId, LViewMessage(kLViewMsgGetText, uint64_t(text), 260));
}

void LEmailDialog::GetBody(LStringLongTemplate<char>& text)
{
    text.Empty();
    MessageChild(kMessageId, LViewMessage(kLEmailDialogMsgGetLongText, uint64_t(&text), 0));
}

void LEmailDialog::GetFooter(LStringLongTemplate<char>& text)
{
    text.Empty();
    MessageChild(kFooterId, LViewMessage(kLEmailDialogMsgGetLongText, uint64_t(&text), 0));
}

void LEmailDialog::SetSubject(const char* text)
{
    MessageChild(kSubjectId, LViewMessage(kLViewMsgSetText, uint64_t(text ? text : ""), 0));
}

void LEmailDialog::SetAttachment(const char* text)
{
    MessageChild(kAttachmentId, LViewMessage(kLViewMsgSetText, uint64_t(text ? text : ""), 0));
}

void LEmailDialog::AddRecipientOption(const char* text)
{
    if (!text || !*text || m_recipientOptions.Find(text) >= 0)
        return;
    if (!m_recipientOptions.Add(text))
        return;
    MessageChild(kRecipientsId,
                 LViewMessage(LViewComboboxTemplate<LPaintControlPrePaint>::kMsgAddItem, uint64_t(text), 0));
}

void LEmailDialog::RecipientsAutofillLoad()
{
    const int count = LUserSettingGet<int>(kRecipientsSection, "Count", 0);
    for (int i = 1; i <= count; ++i) {
        char key[32], value[260] = {};
        std::snprintf(key, sizeof key, "Item %d", i);
        LUserSettingGetString(kRecipientsSection, key, "", value);
        AddRecipientOption(value);
    }
}

void LEmailDialog::RecipientsAutofillSave()
{
    LSettingSetInt(kRecipientsSection, "Count", int(m_recipientOptions.GetCount()));
    for (uint64_t i = 0; i < m_recipientOptions.GetCount(); ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "Item %d", int(i + 1));
        LUserSettingSetString(kRecipientsSection, key, m_recipientOptions[i]);
    }
}

void LEmailDialog::Command(int commandId, long extra)
{
    if (commandId == kSettingsId) {
        LEmail::SendSettingsDialog(GetDialogView());
        return;
    }
    if (commandId == kCmOk) {
        if (CmOk())
            Close(kCmOk);
        return;
    }
    LViewDialog::Command(commandId, extra);
}

void LEmailDialog::CmHelp()
{
    LOpenHelpPage(GetDialogView(), "sendemaildialog");
}

bool LEmailDialog::CmOk()
{
    char recipients[260], subject[260], attachment[260];
    GetRecipients(recipients);
    GetSubject(subject);
    GetAttachment(attachment);
    LStringLongTemplate<char> message, footer;
    GetBody(message);
    GetFooter(footer);
    return SendEmail(recipients, subject, message, footer, attachment);
}

bool LEmailDialog::SendEmail(const char* recipients, const char* subject, LStringLongTemplate<char>& message,
                             LStringLongTemplate<char>& footer, const char* attachment)
{
    if (!LEmail::ValidateAddress(recipients)) {
        BubbleTipRun(kRecipientsId, "Please enter a valid email address.");
        return false;
    }
    char trimmedSubject[260];
    LEmailDialogTrim(subject, trimmedSubject);
    if (!trimmedSubject[0]) {
        BubbleTipRun(kSubjectId, "Subject is empty.");
        return false;
    }
    LEmailDialogTrim(message);
    if (message.IsEmpty()) {
        BubbleTipRun(kMessageId, "Body is empty.");
        return false;
    }
    if (!footer.IsEmpty()) {
        message.Append("\n\n\n");
        message.Append(footer);
    }
    char path[260];
    LEmailDialogTrim(attachment, path);

    char viewed[260] = {};
    LUserSettingGetString(kLEmailSettingsSection, "SetViewed", "", viewed);
    if ((!viewed[0] || std::strcmp(viewed, "0") == 0) && !LEmail::SendSettingsDialog(GetDialogView()))
        return false;
    LEmail::CheckInstallDefaults();

    const char* attachments[] = {path};
    LEmailSendProcess job;
    job.recipient = recipients;
    job.subject = trimmedSubject;
    job.body = message.GetString();
    job.attachments = path[0] ? attachments : nullptr;
    job.attachmentCount = path[0] ? 1 : 0;
    LUserSettingGetString(kLEmailSettingsSection, "ReplyToEmail", "", job.replyTo);

    LProcessDialog<LEmailSendProcess> progress("Sending Email", &job);
    progress.SetResult(LProcessResultFailed);
    progress.Open(GetDialogView());
    if (progress.GetResult() != LProcessResultDone) {
        LAlert::DisplayOkError(GetDialogView(),
                               "Unable to send the email, please check your settings and the address you are "
                               "sending to.",
                               "Error Sending Email");
        return false;
    }
    LAlert::DisplayOkInfo(GetDialogView(), "Email sent successfully.", "Email Sent");
    AddRecipientOption(recipients);
    RecipientsAutofillSave();
    return true;
}
