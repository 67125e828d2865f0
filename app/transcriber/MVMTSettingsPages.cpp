/*
 * Builds the two-page settings sheet and moves its values between the controls and the stored user
 * settings. OpenMTSettingsDialog hands the sheet each page object together with the function that
 * lays out its controls. InitDialog then fills the controls from the store, and CmOk writes them
 * back. The pages share no members, only the store, so a key, its section and its number format
 * must stay the same in both of these methods.
 */
#include "app/transcriber/MVMTSettingsPages.h"

#include <cstdio>
#include <cstring>

#include "library/core/LSettings.h"
#include "library/sound/LSoundPlayDeviceList.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LTextControls.h"
#include "mac/controls/LValueControls.h"

namespace {

constexpr const char* kSection = "Settings";
// The seek speeds live in the window's own lower-case section.
constexpr const char* kSpeedSection = "settings";
constexpr const char* kDefaultDeviceSetting = "[Default Sound Out]";
constexpr const char* kDefaultDeviceName = "Default Playback Device";

LStaticFlags LeftLabel()
{
    LStaticFlags flags;
    flags.nAlign = 0;
    return flags;
}

// Checked unless the stored text begins with "0": absent counts as on.
bool ReadOnUnlessZero(const char* key)
{
    char text[260];
    LUserSettingGetString(kSection, key, "", text);
    return text[0] != '0';
}

// Checked only when something not beginning with "0" is stored.
bool ReadOffUnlessSet(const char* key)
{
    char text[260];
    LUserSettingGetString(kSection, key, "", text);
    return text[0] != 0 && text[0] != '0';
}

void WriteBool(const char* key, bool on)
{
    LUserSettingSetString(kSection, key, on ? "1" : "0");
}

// The number is kept as decimal text; 32 characters are enough for the longest long long with its
// sign.
void WriteInt(const char* section, const char* key, long long value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%lld", value);
    LUserSettingSetString(section, key, text);
}

// A colour is stored as one whole number made of its blue, green and red parts. The fallback is
// passed through the same form, so it comes back unchanged when the key gives no value.
LGuiColorRef ReadColour(const char* key, const LGuiColorRef& fallback)
{
    LGuiColorRef colour;
    colour.SetBlueGreenRed(uint32_t(LUserSettingGet<int>(kSection, key, int(fallback.GetBlueGreenRed()))));
    return colour;
}

} // namespace

void DlgGendlgGENERAL(LDialog& d, int x, int y, bool)
{
    using P = MVMTSettingsGeneralPage;
    const LStaticFlags left = LeftLabel();
    // The page is laid out for a width of 652: a control that starts at x + 18 and is 616 wide
    // ends at 634, which leaves the same margin of 18 on the right.
    d.AddStatic(P::kDeviceLabelId, "Sound Output Device:", left, x + 18, y + 16, 307, 21);
    d.AddPullDownList(P::kDeviceListId, x + 326, y + 14, 308, 21);
    d.AddGroup(P::kSeekGroupId, "Seek Speeds", x + 18, y + 44, 616, 98);
    d.AddStatic(P::kFastForwardLabelId, "Fast Forward Speed:", left, x + 30, y + 70, 296, 21);
    d.AddHTrackBar(P::kFastForwardId, LTrackBarFlags{}, x + 326, y + 68, 294, 1, 10);
    d.AddStatic(P::kRewindLabelId, "Rewind Speed:", left, x + 30, y + 104, 296, 21);
    d.AddHTrackBar(P::kRewindId, LTrackBarFlags{}, x + 326, y + 102, 294, 1, 10);
    d.AddCheckBox(P::kUseCDDBId, "Use the CD Database for CD track lookup", x + 18, y + 152, 616, 21);
    d.AddCheckBox(P::kFormatWarningId, "Show format warning", x + 18, y + 178, 616, 21);
}

void DlgGendlgDISPLAY(LDialog& d, int x, int y, bool)
{
    using P = MVMTSettingsDisplayPage;
    d.AddGroup(P::kOrientationGroupId, "Orientation", x + 18, y + 14, 616, 56);
    d.AddRadioButton(P::kHorizontalId, "Horizontal", x + 30, y + 40, 392, 21);
    d.AddRadioButton(P::kVerticalId, "Vertical", x + 430, y + 40, 190, 21);
    d.AddCheckBox(P::kShowNotesId, "Show notes on keyboard", x + 18, y + 80, 404, 21);
    d.AddCheckBox(P::kShowWaveId, "Show wave window", x + 430, y + 80, 204, 21);
    d.AddCheckBox(P::kShowTimeAxisId, "Show time axis", x + 18, y + 106, 404, 21);
    d.AddCheckBox(P::kShowNoteLinesId, "Show note lines", x + 430, y + 106, 204, 21);
    d.AddCheckBox(P::kHighlightId, "Highlight note", x + 18, y + 132, 616, 21);
    d.AddButton(P::kBackgroundColourId, "Set Background Color...", LButtonFlags{}, x + 18, y + 158, 616, 21, false);
    d.AddButton(P::kForegroundColourId, "Set Foreground Color...", LButtonFlags{}, x + 18, y + 190, 616, 21, false);
}

// ---- General

MVMTSettingsGeneralPage::MVMTSettingsGeneralPage(int px, int py) : x(px), y(py) {}

MVMTSettingsGeneralPage::~MVMTSettingsGeneralPage() = default;

void MVMTSettingsGeneralPage::InitDialog()
{
    // The list has to be filled before PDLSetCurSel below can select an entry in it.
    PDLFillSoundPlayDevice(kDeviceListId, false, false, false);
    char device[260];
    LUserSettingGetString(kSection, "SoundOutDevice", "", device);
    // An empty setting keeps index 0, the first entry of the list.
    int index = 0;
    // The bracketed text is a marker for the default device and not a name in the list, so it is
    // exchanged for the listed name before the lookup.
    if (std::strcmp(device, kDefaultDeviceSetting) == 0)
        index = LSoundPlayDevice::GetListDeviceIndex(kDefaultDeviceName);
    else if (device[0])
        index = LSoundPlayDevice::GetListDeviceIndex(device);
    PDLSetCurSel(kDeviceListId, index);

    TBSetRange(kFastForwardId, 1, 10);
    TBSetRange(kRewindId, 1, 10);
    // Speeds are stored in hundreds, 500 being position 5. The division drops the rest, so a
    // stored 550 also shows as 5, and closing with OK then writes 500.
    TBSetPosition(kRewindId, LUserSettingGet<int>(kSpeedSection, "RewindSpeed", 500) / 100);
    TBSetPosition(kFastForwardId, LUserSettingGet<int>(kSpeedSection, "FastForwardSpeed", 500) / 100);
    SetCheck(kUseCDDBId, ReadOnUnlessZero("bUseCDDB"));
    SetCheck(kFormatWarningId, ReadOnUnlessZero("bShowFormatWarning"));
    MoveWindowPixels(x, y);
}

bool MVMTSettingsGeneralPage::CmOk()
{
    // Only the index is set on this object; the name to store is then looked up from it, so the
    // index must come from the list that InitDialog filled.
    LSoundPlayDevice device;
    device.index = PDLGetCurSel(kDeviceListId);
    char name[260];
    device.GetDeviceName(name);
    LUserSettingSetString(kSection, "SoundOutDevice", name);
    WriteInt(kSpeedSection, "RewindSpeed", (long long)TBGetPosition(kRewindId) * 100);
    WriteInt(kSpeedSection, "FastForwardSpeed", (long long)TBGetPosition(kFastForwardId) * 100);
    WriteBool("bUseCDDB", GetCheck(kUseCDDBId));
    WriteBool("bShowFormatWarning", GetCheck(kFormatWarningId));
    return true;
}

void MVMTSettingsGeneralPage::CmHelp()
{
    LOpenHelpPage(GetRootView(), "musictranscriber");
}

// ---- Display

MVMTSettingsDisplayPage::MVMTSettingsDisplayPage(int px, int py) : x(px), y(py) {}

MVMTSettingsDisplayPage::~MVMTSettingsDisplayPage() = default;

void MVMTSettingsDisplayPage::InitDialog()
{
    // Anything but 1 reads as horizontal, so that one button is always on.
    const bool vertical = LUserSettingGet<int>(kSection, "iOrientation", 0) == 1;
    SetCheck(kHorizontalId, !vertical);
    SetCheck(kVerticalId, vertical);
    SetCheck(kShowNotesId, ReadOffUnlessSet("bShowNotes"));
    SetCheck(kShowWaveId, ReadOnUnlessZero("bShowWaveWindow"));
    SetCheck(kShowTimeAxisId, ReadOnUnlessZero("bShowTimeAxis"));
    SetCheck(kShowNoteLinesId, ReadOffUnlessSet("bShowNoteLines"));
    SetCheck(kHighlightId, ReadOffUnlessSet("bHighlightNoteTFFT"));
    // The member's present value is the fallback: black for the background and white for the
    // foreground until something else is stored or picked.
    backgroundColour = ReadColour("TranscriberBGColor", backgroundColour);
    foregroundColour = ReadColour("TranscriberFGColor", foregroundColour);
    MoveWindowPixels(x, y);
}

bool MVMTSettingsDisplayPage::CmOk()
{
    // Written as 0 or 1, the two values that InitDialog tells apart.
    WriteInt(kSection, "iOrientation", GetCheck(kHorizontalId) ? 0 : 1);
    WriteBool("bShowNotes", GetCheck(kShowNotesId));
    WriteBool("bShowWaveWindow", GetCheck(kShowWaveId));
    WriteBool("bShowTimeAxis", GetCheck(kShowTimeAxisId));
    WriteBool("bShowNoteLines", GetCheck(kShowNoteLinesId));
    WriteBool("bHighlightNoteTFFT", GetCheck(kHighlightId));
    // Picked colours wait in the members until this point, so leaving the sheet without OK drops
    // them.
    WriteInt(kSection, "TranscriberBGColor", backgroundColour.GetBlueGreenRed());
    WriteInt(kSection, "TranscriberFGColor", foregroundColour.GetBlueGreenRed());
    return true;
}

void MVMTSettingsDisplayPage::CmHelp()
{
    LOpenHelpPage(GetRootView(), "musictranscriber");
}

bool MVMTSettingsDisplayPage::PickColour(LGuiColorRef& colour)
{
    // The dialog works on a local colour, so that cancelling it leaves the caller's colour as it
    // was.
    LGuiColorRef choice = LGuiColor8(0, 0, 0);
    if (!choice.OpenColorPickerDialog(GetRootView()))
        return false;
    colour = choice;
    return true;
}

void MVMTSettingsDisplayPage::Command(int id, int extra)
{
    switch (id) {
    case kBackgroundColourId:
        PickColour(backgroundColour);
        break;
    case kForegroundColourId:
        PickColour(foregroundColour);
        break;
    default:
        // The checks and radio buttons need no code here because CmOk reads their state; ids other
        // than the two colour buttons go on to the base class.
        LMacWindow::Command(id, extra);
        break;
    }
}

bool OpenMTSettingsDialog(PView* parent, int x, int y)
{
    LPropertySheet sheet;
    // The pages and the sheet are locals that must live until Open returns, since the sheet calls
    // into the pages while it is up. Both get the same position, so one replaces the other in
    // place.
    MVMTSettingsGeneralPage general(x, y);
    MVMTSettingsDisplayPage display(x, y);
    sheet.AddPage(general, LDialogGenData("General", 652, 204, &DlgGendlgGENERAL, false), "General");
    sheet.AddPage(display, LDialogGenData("Display", 652, 222, &DlgGendlgDISPLAY, false), "Display");
    return sheet.Open(parent, "Duveziz Settings", 0, 0);
}
