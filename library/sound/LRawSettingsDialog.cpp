/*
 * Edits a record of raw audio settings: codec, sample rate and channel count. A record's
 * OpenSettingsDialog builds the dialog on the stack and runs it; the generator template places the
 * controls, InitDialog fills them from the record and SetupResponsiveLayout arranges them. CmOk
 * reads the controls into a copy, then writes the record and the settings section together.
 * Restoring the defaults changes the controls alone, so it counts only once CmOk runs. The Vox
 * dialog shares this path and differs in its caption and its defaults.
 */
#include "library/sound/LRawSettingsDialog.h"

#include <cstdio>
#include <cstring>

#include "library/views/LGUILayoutBuilders.h"
#include "mac/controls/LControls.h"
#include "mac/dialogs/LDialog.h"
#include "mac/services/LWebSites.h"

namespace {

// The channel counts of the channel list's entries after "Match Source".
constexpr unsigned char kListChannels[] = {1, 2, 6, 8};

// The list entry that shows a channel count: mono, 5.1 and 7.1 by name,
// every other count as stereo.
int ChannelEntry(unsigned char channels)
{
    // An entry is one past the count's index in kListChannels, because entry 0 is "Match Source":
    // 6 channels stand at index 2 and show as entry 3. The switch, the array and the list's texts
    // must change together.
    switch (channels) {
    case 1: return 1;
    case 6: return 3;
    case 8: return 4;
    default: return 2;
    }
}

// The rate typed in the box: the text up to " Hz" as a decimal number;
// 0 for a text that does not begin with one. Values past the range are
// held at a value that is out of it too.
int ParseRate(const char* text)
{
    char copy[260];
    // The unit is cut off in place, so the work is done on a copy.
    LSoundCopyText(copy, text, sizeof copy);
    if (char* unit = std::strstr(copy, " Hz"))
        *unit = 0;
    const char* p = copy;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    // The sign is read so that "-8000" comes out as -8000 and CmOk refuses it. Unread, it would
    // give 0, which CmOk takes as "Match Source".
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    long long value = 0;
    // Digits stop counting once nine are held: the largest result is 99999999 * 10 + 9 =
    // 999999999, which fits an int. The first character that is no digit ends the number, so "44.1
    // kHz" gives 44.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (value < 100000000)
            value = value * 10 + (*p - '0');
    return static_cast<int>(negative ? -value : value);
}

} // namespace

// The rows reach from x + 18 to x + 542: labels are 160 wide, fields start at x + 184 and are 358
// wide. In the 560-point dialog that Open asks for, this leaves 18 points on either side.
template <class D>
void DlgGendlgRAWENCODE(D& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(LRawSettingsDialog::kFormatLabelId, "Format:", left, x + 18, y + 16, 160, 21);
    dialog.AddPullDownList(LRawSettingsDialog::kFormatId, x + 184, y + 14, 358, 21);
    dialog.AddStatic(LRawSettingsDialog::kRateLabelId, "Sample rate:", left, x + 18, y + 48, 160, 21);
    dialog.AddComboBox(LRawSettingsDialog::kRateId, x + 184, y + 46, 358);
    dialog.AddStatic(LRawSettingsDialog::kChannelsLabelId, "Channels:", left, x + 18, y + 80, 160, 21);
    dialog.AddPullDownList(LRawSettingsDialog::kChannelsId, x + 184, y + 78, 358, 21);
    dialog.AddHLine(kLDialogSeparatorId, x + 18, y + 110, 524);
    if (!isDialog)
        return;
    dialog.AddHelp(x + 18, y + 124);
    dialog.AddButton(LRawSettingsDialog::kRestoreDefaultsId, "Restore Defaults", LButtonFlags{}, x + 60, y + 124,
                     150, 26, false);
    dialog.AddCancel(x + 328, y + 124, 100);
    dialog.AddOk(x + 442, y + 124, 100, "OK");
}

// The template's body is in this file, so a host class other than LDialog needs its own
// instantiation line here to link.
template void DlgGendlgRAWENCODE<LDialog>(LDialog& dialog, int x, int y, bool isDialog);

// The section name is copied, but the record is held by pointer and must outlive the dialog.
LRawSettingsDialog::LRawSettingsDialog(LRawSettings& record, const char* section) : m_record(&record)
{
    LSoundCopyText(m_section, section, sizeof m_section);
}

void LRawSettingsDialog::InitDialog()
{
    LSoundEffectsDialogBase::InitDialog();
    PDLFill(kFormatId, kLRawCodecNames);
    // A codec outside the list selects nothing here, and CmOk changes the codec only for an index
    // inside the list.
    if (m_record->codec >= 0 && m_record->codec < kLRawCodecCount)
        PDLSetCurSel(kFormatId, m_record->codec);

    CBFill(kRateId, szStandardSampleRatesList);
    // A stored rate of 0 is no usable rate, so it shows as "Match Source" too.
    if (m_record->matchSourceSampleRate || m_record->sampleRate == 0) {
        CBSetCurSel(kRateId, 0);
    } else {
        char text[64];
        // ParseRate cuts the text at this same " Hz", so "44100 Hz" reads back as 44100.
        std::snprintf(text, sizeof text, "%d%s", m_record->sampleRate, " Hz");
        CBSetText(kRateId, text);
    }

    PDLFill(kChannelsId, szStandardChannelList);
    PDLSetCurSel(kChannelsId, m_record->matchSourceChannels ? 0 : ChannelEntry(m_record->channels));

    SetFocus(kCmOk);
    SetupResponsiveLayout();
}

bool LRawSettingsDialog::CmOk()
{
    // Worked out on a copy: a refused OK leaves the caller's record as it
    // was, whatever the user does next.
    LRawSettings result = *m_record;
    const int format = PDLGetCurSel(kFormatId);
    if (format >= 0 && format < kLRawCodecCount)
        result.codec = format;

    // "Match Source" counts only while the box still shows it: text typed
    // over the entry leaves the entry selected.
    char text[260];
    CBGetText(kRateId, text);
    if (CBGetCurSel(kRateId) == 0 && std::strcmp(text, szStandardSampleRatesList[0]) == 0) {
        result.matchSourceSampleRate = true;
    } else {
        // Text without leading digits and a plain "0" both give 0. For other numbers the limits
        // themselves pass: 6000 and 196000 are taken, 5999 and 196001 are refused.
        const int rate = ParseRate(text);
        if (rate == 0) {
            // Nothing to read: match the source, keeping the last rate.
            result.matchSourceSampleRate = true;
        } else if (rate < kMinRate || rate > kMaxRate) {
            BubbleTipShow(GetBubbleTip(), kRateId, kRateTip, 0, nullptr);
            return false;
        } else {
            result.sampleRate = rate;
            result.matchSourceSampleRate = false;
        }
    }

    const int channels = PDLGetCurSel(kChannelsId);
    // Matching the source leaves result.channels alone, so the last chosen count stays in the
    // record.
    if (channels == 0) {
        result.matchSourceChannels = true;
    } else if (channels >= 1 && channels <= 4) {
        result.matchSourceChannels = false;
        result.channels = kListChannels[channels - 1];
    }

    *m_record = result;
    m_record->SaveAsDefaultSettings(m_section);
    return true;
}

void LRawSettingsDialog::Command(int id, int extra)
{
    // The call goes through the virtual method, so the Vox dialog restores its own defaults from
    // this same button.
    if (id == kRestoreDefaultsId) {
        CmRestoreDefaults();
        return;
    }
    LSoundEffectsDialogBase::Command(id, extra);
}

void LRawSettingsDialog::CmHelp()
{
    LOpenKnowledgeBaseTopic(kHelpTopic);
}

void LRawSettingsDialog::CmRestoreDefaults()
{
    PDLSetCurSel(kFormatId, kLRawCodecPCM16);
    CBSetCurSel(kRateId, 0);
    PDLSetCurSel(kChannelsId, 0);
}

bool LRawSettingsDialog::Open(PView* parent)
{
    return LDialog::Open(parent, LDialogGenData("Raw Encoder Options", 560, 159, &DlgGendlgRAWENCODE<LDialog>, false));
}

void LRawSettingsDialog::SetupResponsiveLayout()
{
    using Table = LGUILayoutTableTemplate<LWindow>;
    const int gap = RoundCharHeight(0.59f);
    LGUILayoutRootTableTemplate<LWindow>& root = GetRootTable();
    // Emptied first, so that a second call builds the table anew instead of adding to the old
    // rows.
    root.Clear();
    Table* inner = root.ApplyMargins(*this, RoundCharWidth(2), RoundCharHeight(0.94f), RoundCharWidth(2),
                                     RoundCharHeight(0.94f));
    if (inner) {
        // The label takes 0.3 of the width beside its control, or stands
        // above it when the dialog is narrow.
        LGUILayoutAttributes label;
        label.minWidth = RoundCharWidth(10);
        label.minHeight = RoundCharHeight(1);
        label.weightX = 30;
        label.weightY = 0;
        label.alignX = 0;
        LGUILayoutAttributes control;
        control.minWidth = RoundCharWidth(24);
        control.minHeight = RoundCharHeight(1.23f);
        control.weightX = 70;
        control.weightY = 0;
        const int rows[][2] = {{kFormatLabelId, kFormatId}, {kRateLabelId, kRateId}, {kChannelsLabelId, kChannelsId}};
        for (const auto& row : rows) {
            // A spacer row goes before each field row but the first.
            if (row[0] != kFormatLabelId) {
                inner->StartRow();
                inner->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, gap, 100, 0));
                inner->EndRow();
            }
            inner->AddRowAutoHVBoxPDL(*this, 0.7, row[0], label, row[1], control, true, true);
        }
        inner->StartRow();
        inner->AddCell(LGUILayoutNewFixedSpacer<LWindow>(0, gap, 100, 0));
        inner->EndRow();
        LGUILayoutAttributes button;
        button.minWidth = RoundCharWidth(18);
        button.minHeight = RoundCharHeight(1.5f);
        button.weightX = 100;
        button.weightY = 0;
        button.alignX = 0;
        inner->AddRowControl(kRestoreDefaultsId, button);
        inner->EndTable(*this);
    }
    root.AddOkCancelHelpSpecial(true, true, true, 0, -1, -1, -1);
    root.EndTable(*this);

    // The dialog grows before its client size is read; the other way round, the controls would be
    // laid out for the old size.
    GrowToLayoutMinimum();
    int w = 0, h = 0;
    GetClientSize(w, h);
    LayoutControls(0, 0, w, h);
}

void LVoxSettingsDialog::InitDialog()
{
    SetCaption("Vox Encoder Options");
    // Open passes "Raw Encoder Options" for both dialogs, so the caption is replaced here at
    // start.
    LRawSettingsDialog::InitDialog();
}

void LVoxSettingsDialog::CmRestoreDefaults()
{
    PDLSetCurSel(kFormatId, kLRawCodecDialogicADPCM);
    CBSetCurSel(kRateId, 0);
    PDLSetCurSel(kChannelsId, 2);
}

// --- The records' dialogs ---

bool LRawSettings::OpenSettingsDialog(PView* parent, const char* section, const char* okText)
{
    // The dialog writes into this very record, and only when the user confirms.
    LRawSettingsDialog dialog(*this, section);
    if (okText)
        dialog.SetOkButtonText(okText);
    return dialog.Open(parent);
}

bool LVoxSettings::OpenSettingsDialog(PView* parent, const char* okText)
{
    // The section is fixed here, while a raw record's caller names its own.
    LVoxSettingsDialog dialog(*this, kLVoxAudioSection);
    if (okText)
        dialog.SetOkButtonText(okText);
    return dialog.Open(parent);
}
