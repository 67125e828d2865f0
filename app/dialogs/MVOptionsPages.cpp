/*
 * Builds and runs the settings sheet: builder functions place the controls, page classes move
 * values between those controls and the user settings, and MVOpenAudioDialog puts both together
 * and opens the sheet. A page first shown goes through Activate, which calls LoadSettings once;
 * CmOk later reads the controls back and writes the settings. List rows double as stored values or
 * device indexes, so the order in which LoadSettings fills a list and the arithmetic in CmOk must
 * stay in step. The two device pages share one MVOptionsDevices object, which has to outlive them.
 */
#include "app/dialogs/MVOptionsPages.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/dialogs/MVKeyPage.h"
#include "app/dialogs/MVOptionsDevices.h"
#include "library/core/LSettings.h"
#include "library/sound/LdB.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LListView.h"
#include "mac/controls/LPaintControl.h"
#include "platform/windows/PView.h"

const char* const kMVBuiltInSynthCaption = "Built-in Synthesizer";

namespace {

constexpr const char* kMVOptSection = "Settings";
constexpr const char* kMVOptDefaultDevice = "Default Playback Device";
constexpr const char* kMVOptComputerKeyboard = "Computer Keyboard";

// These limits serve twice: LoadSettings gives them to the up-down controls and CmOk checks the
// typed number against them. The text of the subdivision bubble spells out 1 and 8 itself, so a
// changed limit needs that text changed too.
constexpr int kMVTempoMin = 5, kMVTempoMax = 280;
constexpr int kMVSubdivisionsMin = 1, kMVSubdivisionsMax = 8;
constexpr int kMVVolumeMin = -48, kMVVolumeMax = 12;

// The row index is what "MidiInputQuantization" stores, so the order is part of the settings
// format: 0 is a whole note, 2 a quarter note, 6 a sixty-fourth. The null ends the list for
// PDLFill, and the range checks against 6 in MVMidiDevicePage depend on these seven names.
const char* const kMVQuantizations[] = {"Whole Note",     "Half Note",          "Quarter Note",      "Eighth Note",
                                        "Sixteenth Note", "Thirty-second Note", "Sixty-fourth Note", nullptr};
// "MetronomeBeatsPerBar" stores the row here and not a number of beats: 2 means "4" and 4 means
// "5(2+3)". Inserting an entry anywhere but at the end would change the meaning of settings
// already stored.
const char* const kMVMeasures[] = {"2", "3", "4", "5", "5(2+3)", "5(3+2)", "6", "7", "7(3+4)", "7(4+3)", "8", nullptr};
// Runs parallel to kVolumeLabelIds and to the labels in the metronome builder: master, accent,
// beat, then sub-beat, whose key is the click one. All three orders have to change together.
const char* const kMVVolumeKeys[] = {"MetronomeMasterVolume", "MetronomeAccentVolume", "MetronomeBeatVolume",
                                     "MetronomeClickVolume"};

LStaticFlags MVOptLeftLabel()
{
    LStaticFlags flags;
    flags.nAlign = 0;
    return flags;
}

// Colours are kept as the decimal text of their packed blue-green-red value. The fallback is
// packed the same way, so a missing setting gives back exactly the fallback colour.
LGuiColorRef MVOptReadColour(const char* key, const LGuiColorRef& fallback)
{
    LGuiColorRef colour;
    colour.SetBlueGreenRed(uint32_t(LUserSettingGet<int>(kMVOptSection, key, int(fallback.GetBlueGreenRed()))));
    return colour;
}

// The settings store takes text, so the number is written in decimal, the form in which
// LUserSettingGet<int> is expected to find it. 32 bytes hold any int with its sign and terminator.
void MVOptWriteInt(const char* section, const char* key, int value)
{
    char text[32];
    snprintf(text, sizeof text, "%d", value);
    LUserSettingSetString(section, key, text);
}

bool MVOptSameColour(const LGuiColorRef& a, const LGuiColorRef& b)
{
    return a.GetBlueGreenRed() == b.GetBlueGreenRed();
}

} // namespace

// ---- Builders

void DlgGendlgOPTIONSGENERAL(LDialog& d, int x, int y, bool)
{
    const LStaticFlags left = MVOptLeftLabel();
    // One record for each colour group, so both groups run through the same placing code. The
    // spacer ids have no named constant in the page class and are given as plain numbers.
    struct Block {
        int group;
        const char* title;
        int top;
        int label, swatch, spacer, reset, image;
    } blocks[] = {
        {MVGeneralPage::kBackgroundGroupId, "Editor Background", 14, MVGeneralPage::kBackgroundLabelId,
         MVGeneralPage::kBackgroundSwatchId, 28604, MVGeneralPage::kBackgroundResetId,
         MVGeneralPage::kBackgroundResetImageId},
        {MVGeneralPage::kOutOfRangeGroupId, "Out-of-range Notes", 98, MVGeneralPage::kOutOfRangeLabelId,
         MVGeneralPage::kOutOfRangeSwatchId, 28613, MVGeneralPage::kOutOfRangeResetId,
         MVGeneralPage::kOutOfRangeResetImageId},
    };
    for (const Block& b : blocks) {
        const bool outOfRange = b.group == MVGeneralPage::kOutOfRangeGroupId;
        const int h = outOfRange ? 106 : 72;
        // The out-of-range group is 34 taller because its check box comes before the colour row.
        // Its colour row lies at 98 + 28 + 34 = 160 and the group ends at 98 + 106 = 204, inside
        // the page height of 214 that MVOpenAudioDialog passes.
        d.AddGroup(b.group, b.title, x + 18, y + b.top, 592, h);
        int row = y + b.top + 28;
        if (outOfRange) {
            d.AddCheckBox(MVGeneralPage::kOutOfRangeShowId, "Show out-of-range notes", x + 30, row, 400, 21);
            row += 34;
        }
        d.AddStatic(b.label, "Color:", left, x + 30, row + 4, 170, 21);
        d.AddPaintControl(b.swatch, x + 212, row - 2, 112, 34, LPaintControlFlags{});
        d.AddStatic(b.spacer, " ", left, x + 330, row + 4, 8, 21);
        d.AddButton(b.reset, "Reset to Default", LButtonFlags{}, x + 344, row, 180, 26, false);
        d.AddButton(b.image, "", LButtonFlags{}, x + 530, row, 26, 26, false);
    }
}

// Both rows lie in one group that ends at 10 + 96 = 106. The page is registered with a height of
// 114, so another row here needs a greater height in MVOpenAudioDialog as well.
void DlgGendlgMVAUDIODEVICE(LDialog& d, int x, int y, bool)
{
    const LStaticFlags left = MVOptLeftLabel();
    d.AddGroup(MVAudioDevicePage::kGroupId, "Sound Play Device", x + 18, y + 10, 592, 96);
    d.AddStatic(MVAudioDevicePage::kDeviceLabelId, "Device:", left, x + 30, y + 40, 176, 21);
    d.AddPullDownList(MVAudioDevicePage::kDeviceListId, x + 212, y + 36, 386, 26);
    d.AddStatic(MVAudioDevicePage::kMidiLabelId, "MIDI Playback Device:", left, x + 30, y + 74, 176, 21);
    d.AddPullDownList(MVAudioDevicePage::kMidiListId, x + 212, y + 70, 386, 26);
}

// Leaves both lists empty; MVMidiDevicePage::LoadSettings fills them when the page is first
// activated. The lower group ends at 82 + 64 = 146 within the page height of 154.
void DlgGendlgMIDIINPUT(LDialog& d, int x, int y, bool)
{
    const LStaticFlags left = MVOptLeftLabel();
    d.AddGroup(MVMidiDevicePage::kGroupId, "MIDI Devices", x + 18, y + 10, 592, 64);
    d.AddStatic(MVMidiDevicePage::kDeviceLabelId, "Device:", left, x + 30, y + 40, 176, 21);
    d.AddPullDownList(MVMidiDevicePage::kDeviceListId, x + 212, y + 36, 386, 26);
    d.AddGroup(MVMidiDevicePage::kSettingsGroupId, "Settings", x + 18, y + 82, 592, 64);
    d.AddStatic(MVMidiDevicePage::kQuantizationLabelId, "Quantization:", left, x + 30, y + 112, 176, 21);
    d.AddPullDownList(MVMidiDevicePage::kQuantizationListId, x + 212, y + 108, 386, 26);
}

void DlgGendlgMETRONOME(LDialog& d, int x, int y, bool)
{
    const LStaticFlags left = MVOptLeftLabel();
    d.AddGroup(MVMetronomePage::kGroupId, "MIDI Recording Beat Settings", x + 18, y + 10, 592, 124);
    d.AddStatic(MVMetronomePage::kTempoLabelId, "Tempo:", left, x + 30, y + 40, 200, 21);
    d.AddInputUpDown(MVMetronomePage::kTempoId, LInputFlags{}, x + 236, y + 36, 120);
    d.AddStatic(MVMetronomePage::kMeasureLabelId, "Measure:", left, x + 30, y + 72, 200, 21);
    d.AddPullDownList(MVMetronomePage::kMeasureListId, x + 236, y + 68, 120, 26);
    d.AddStatic(MVMetronomePage::kSubdivisionsLabelId, "Subdivisions:", left, x + 30, y + 104, 200, 21);
    d.AddInputUpDown(MVMetronomePage::kSubdivisionsId, LInputFlags{}, x + 236, y + 100, 120);
    d.AddGroup(MVMetronomePage::kVolumeGroupId, "Volume Settings", x + 18, y + 142, 592, 166);
    const char* const labels[] = {"Master:", "Accent:", "Beat:", "Sub-Beat:"};
    for (int i = 0; i < 4; ++i) {
        // Rows are 34 apart, starting at 170, so the fourth starts at 272 and its slider ends at
        // 300, inside the group that ends at 308.
        const int row = y + 170 + 34 * i;
        d.AddStatic(MVMetronomePage::kVolumeLabelIds[i], labels[i], left, x + 30, row + 4, 200, 21);
        // The slider id is derived from its label id, 27614 giving 27615. LoadSettings and CmOk
        // use the same rule, so the two ids must stay neighbours.
        d.AddPaintControl(MVMetronomePage::kVolumeLabelIds[i] + 1, x + 236, row, 360, 28, LPaintControlFlags{});
    }
}

// ---- Common

void MVOptionsPage::Activate()
{
    // Coming back to a page must not read the settings again, as that would overwrite what the
    // user has changed but not yet confirmed.
    if (m_loaded)
        return;
    // Set before the load, so an Activate that arrives while LoadSettings is still filling
    // controls does not start a second load.
    m_loaded = true;
    LoadSettings();
}

void MVOptionsPage::EvWindowReady()
{
    LPropertyPage::EvWindowReady();
    // The sheet has its parent and its size only now.
    if (m_startPage && m_sheet && m_sheet->GetParent())
        m_sheet->CenterToParent();
}

// ---- General

MVGeneralPage::MVGeneralPage() : m_background(DefaultBackground()), m_outOfRange(DefaultOutOfRange()) {}

// Also covers a page that goes away without DestroyDialog having run. After a normal close this
// repeats the calls made there, so DestroyPaintControl has to tolerate being called twice.
MVGeneralPage::~MVGeneralPage()
{
    m_background.DestroyPaintControl();
    m_outOfRange.DestroyPaintControl();
}

void MVGeneralPage::InitDialog()
{
    // The swatches are bound to the paint controls that the builder placed, so this has to come
    // after the builder and before LoadSettings sets their colours.
    m_background.Init(*this, kBackgroundSwatchId);
    m_outOfRange.Init(*this, kOutOfRangeSwatchId);
    m_background.SetChangeListener(this);
    m_outOfRange.SetChangeListener(this);
    const int resets[] = {kBackgroundResetId, kOutOfRangeResetId, kBackgroundResetImageId, kOutOfRangeResetImageId};
    for (int id : resets)
        if (PView* button = GetControlHandle(id))
            button->SetToolTip("Reset color to default");
    // The text buttons reset; the picture ones stay hidden.
    ShowControl(kBackgroundResetImageId, false);
    ShowControl(kOutOfRangeResetImageId, false);
}

void MVGeneralPage::DestroyDialog()
{
    m_background.DestroyPaintControl();
    m_outOfRange.DestroyPaintControl();
}

void MVGeneralPage::LoadSettings()
{
    // The colours read are remembered beside the ones shown. CmOk compares the two and so can tell
    // a changed colour from one that was merely displayed.
    m_backgroundRead = MVOptReadColour("EditorBackgroundRGBColor", DefaultBackground());
    m_background.SetColor(m_backgroundRead);
    m_background.Update();
    char show[260];
    LUserSettingGetString(kMVOptSection, "InstOutOfRangeShow", "1", show);
    // Anything that does not start with the character 0 ticks the box, so a setting that was never
    // written, which reads as "1", shows the out-of-range notes.
    SetCheck(kOutOfRangeShowId, show[0] != '0');
    m_outOfRangeRead = MVOptReadColour("InstOutOfRangeColor", DefaultOutOfRange());
    m_outOfRange.SetColor(m_outOfRangeRead);
    m_outOfRange.Update();
}

// A reset changes just the swatch. The setting follows in CmOk, so closing the sheet without OK
// leaves the stored colour as it was. Ids other than the four reset buttons go on to the base
// class.
void MVGeneralPage::Command(int id, int extra)
{
    if (id == kBackgroundResetId || id == kBackgroundResetImageId) {
        m_background.SetColor(DefaultBackground());
        m_background.Update();
        return;
    }
    if (id == kOutOfRangeResetId || id == kOutOfRangeResetImageId) {
        m_outOfRange.SetColor(DefaultOutOfRange());
        m_outOfRange.Update();
        return;
    }
    MVOptionsPage::Command(id, extra);
}

bool MVGeneralPage::CmOk()
{
    // An unchanged colour is not written. A user who never picked one therefore keeps having no
    // stored value, and the page goes on showing the default from the code. The check box below is
    // written in either case.
    const LGuiColorRef background(m_background.GetColor());
    if (!MVOptSameColour(background, m_backgroundRead))
        MVOptWriteInt(kMVOptSection, "EditorBackgroundRGBColor", int(background.GetBlueGreenRed()));
    LUserSettingSetString(kMVOptSection, "InstOutOfRangeShow", GetCheck(kOutOfRangeShowId) ? "1" : "0");
    const LGuiColorRef outOfRange(m_outOfRange.GetColor());
    if (!MVOptSameColour(outOfRange, m_outOfRangeRead))
        MVOptWriteInt(kMVOptSection, "InstOutOfRangeColor", int(outOfRange.GetBlueGreenRed()));
    return true;
}

void MVGeneralPage::CmHelp()
{
    LOpenHelpPage(m_rootView, "general");
}

// ---- Audio

int MVAudioDevicePage::GetMidiOutIndex(MVOptionsDevices& devices, const char* stored)
{
    // Rows in the MIDI list are the destinations followed by the synthesizer. With 3 destinations
    // they take 0 to 2 and the synthesizer takes 3, which is the count returned here. An empty or
    // unknown name gives 0, which is the synthesizer's own row when there are no destinations.
    const int count = devices.GetMidiDestinationCount();
    if (!stored || !*stored)
        return 0;
    if (strcmp(stored, kMVBuiltInSynthCaption) == 0)
        return count;
    char name[260];
    for (int i = 0; i < count; ++i)
        if (devices.GetMidiDestinationName(i, name) && strcmp(name, stored) == 0)
            return i;
    return 0;
}

void MVAudioDevicePage::LoadSettings()
{
    char stored[260];
    LUserSettingGetString("Player", "Device", "", stored);
    // This alternative marker stands for the default device, so it is turned into the caption of
    // the first row before the comparison with real devices.
    if (strcmp(stored, "[Default Sound Out]") == 0)
        snprintf(stored, sizeof stored, "%s", kMVOptDefaultDevice);
    PDLClear(kDeviceListId);
    PDLAddString(kDeviceListId, kMVOptDefaultDevice);
    int selected = 0;
    char id[260], caption[260];
    const int outputs = m_devices.GetOutputCount();
    for (int i = 0; i < outputs; ++i) {
        // Stopping at the first failure keeps the list without holes, so that row i + 1 always
        // belongs to output i. CmOk subtracts the 1 again.
        if (!m_devices.GetOutput(i, id, caption))
            break;
        PDLAddString(kDeviceListId, caption[0] ? caption : id);
        // The stored text may be an id or a caption, compared without regard to case. Row 0 is the
        // default, so 0 also means that nothing has matched yet, and the first match is kept when
        // two devices share a caption.
        if (stored[0] && selected == 0 && (strcasecmp(id, stored) == 0 || strcasecmp(caption, stored) == 0))
            selected = i + 1;
    }
    PDLSetCurSel(kDeviceListId, selected);

    PDLClear(kMidiListId);
    const int destinations = m_devices.GetMidiDestinationCount();
    for (int i = 0; i < destinations; ++i) {
        char name[260];
        // A destination without a readable name still gets its row, here an empty one. Skipping it
        // would shift the later rows away from their destination indexes.
        if (!m_devices.GetMidiDestinationName(i, name))
            name[0] = 0;
        PDLAddString(kMidiListId, name);
    }
    PDLAddString(kMidiListId, kMVBuiltInSynthCaption);
    char midi[260];
    LUserSettingGetString(kMVOptSection, "szMidiOutputDevice", "", midi);
    PDLSetCurSel(kMidiListId, GetMidiOutIndex(m_devices, midi));
}

bool MVAudioDevicePage::CmOk()
{
    const int output = PDLGetCurSel(kDeviceListId);
    char id[260];
    snprintf(id, sizeof id, "%s", kMVOptDefaultDevice);
    // Row 0 and a list without selection both keep the default name. A device that can no longer
    // be read falls back to it too, and the text is written again because the failed call had the
    // same buffer to work in.
    if (output > 0 && !m_devices.GetOutput(output - 1, id, nullptr))
        snprintf(id, sizeof id, "%s", kMVOptDefaultDevice);
    LUserSettingSetString("Player", "Device", id);

    const int midi = PDLGetCurSel(kMidiListId);
    if (midi >= 0) {
        const int destinations = m_devices.GetMidiDestinationCount();
        char name[260] = {};
        // With 2 destinations, rows 0 and 1 are theirs and row 2 is the synthesizer, which is
        // stored under its caption because it has no destination name.
        if (midi >= destinations)
            snprintf(name, sizeof name, "%s", kMVBuiltInSynthCaption);
        else if (!m_devices.GetMidiDestinationName(midi, name))
            name[0] = 0;
        char stored[260];
        LUserSettingGetString(kMVOptSection, "szMidiOutputDevice", "", stored);
        // A name that could not be read leaves the stored choice alone, and an unchanged name is
        // not written again.
        if (name[0] && strcmp(stored, name) != 0)
            LUserSettingSetString(kMVOptSection, "szMidiOutputDevice", name);
    }
    return true;
}

void MVAudioDevicePage::CmHelp()
{
    LOpenHelpPage(m_rootView, "audio");
}

// ---- MIDI input

void MVMidiDevicePage::LoadSettings()
{
    PDLClear(kDeviceListId);
    m_sourceCount = 0;
    char stored[260];
    LUserSettingGetString(kMVOptSection, "szMidiInputDeviceName", "", stored);
    int selected = -1;
    const int sources = m_devices.GetMidiSourceCount();
    for (int i = 0; i < sources; ++i) {
        char name[260];
        if (!m_devices.GetMidiSourceName(i, name))
            break;
        PDLAddString(kDeviceListId, name);
        if (selected < 0 && stored[0] && strcmp(stored, kMVOptComputerKeyboard) != 0 && strcmp(name, stored) == 0)
            selected = i;
        // Counts the rows really added, which may be fewer than GetMidiSourceCount reported if a
        // name failed. CmOk uses this count, and not a new query, to tell sources from the two
        // fixed rows.
        ++m_sourceCount;
    }
    PDLAddString(kDeviceListId, kMVOptComputerKeyboard);
    PDLAddString(kDeviceListId, "None");
    if (strcmp(stored, kMVOptComputerKeyboard) == 0)
        selected = m_sourceCount;
    // Nothing stored, or a source that is not connected now, selects "None". With 2 sources the
    // rows are 0 and 1 for them, 2 for the computer keyboard and 3 for "None".
    if (selected < 0)
        selected = m_sourceCount + 1;
    PDLSetCurSel(kDeviceListId, selected);

    PDLClear(kQuantizationListId);
    PDLFill(kQuantizationListId, kMVQuantizations);
    const int q = LUserSettingGet<int>(kMVOptSection, "MidiInputQuantization", 2);
    PDLSetCurSel(kQuantizationListId, q >= 0 && q <= 6 ? q : 2);
}

bool MVMidiDevicePage::CmOk()
{
    const int q = PDLGetCurSel(kQuantizationListId);
    if (q >= 0 && q <= 6)
        MVOptWriteInt(kMVOptSection, "MidiInputQuantization", q);
    const int device = PDLGetCurSel(kDeviceListId);
    // The buffer starts empty and stays so for "None", so an empty stored name is how that choice
    // is kept. LoadSettings turns it back into the last row.
    char name[260] = {};
    if (device >= 0 && device < m_sourceCount)
        PDLGetText(kDeviceListId, device, name);
    else if (device == m_sourceCount)
        snprintf(name, sizeof name, "%s", kMVOptComputerKeyboard);
    LUserSettingSetString(kMVOptSection, "szMidiInputDeviceName", name);
    return true;
}

void MVMidiDevicePage::CmHelp()
{
    LOpenHelpPage(m_rootView, "midiinputoptions");
}

// ---- Metronome

void MVMetronomePage::LoadSettings()
{
    // The range goes in before the value, for this control and for the subdivisions below.
    UDInit(kTempoId, kMVTempoMin, kMVTempoMax, 1);
    UDSetInt(kTempoId, LUserSettingGet<int>(kMVOptSection, "MetronomeTempo", 120));
    UDInit(kSubdivisionsId, kMVSubdivisionsMin, kMVSubdivisionsMax, 1);
    UDSetInt(kSubdivisionsId, LUserSettingGet<int>(kMVOptSection, "MetronomeSubdivisions", 1));
    PDLClear(kMeasureListId);
    PDLFill(kMeasureListId, kMVMeasures);
    const int measure = LUserSettingGet<int>(kMVOptSection, "MetronomeBeatsPerBar", 2);
    const int measures = PDLGetCount(kMeasureListId);
    // A stored row outside the list falls back to 2, the entry "4". The list's own count is the
    // limit here, so added measures are accepted without a change to this line.
    PDLSetCurSel(kMeasureListId, measure >= 0 && measure < measures ? measure : 2);
    for (int i = 0; i < 4; ++i) {
        const int id = kVolumeLabelIds[i] + 1;
        DBEditInit(id);
        SetDBEditRange(id, LdB<signed char>(kMVVolumeMin), LdB<signed char>(kMVVolumeMax), LdB<signed char>(0));
        int level = LUserSettingGet<int>(kMVOptSection, kMVVolumeKeys[i], -3);
        // The level must fit a signed char before the cast. A stored 300 becomes 127 here, whereas
        // the cast alone would wrap it to 44.
        level = level < -127 ? -127 : level > 127 ? 127 : level;
        SetDBEdit(id, LdB<signed char>(static_cast<signed char>(level)));
    }
}

bool MVMetronomePage::CmOk()
{
    // Reads the number as typed. A clamped reading would turn 300 into 280 unnoticed, and the user
    // would not learn that the input was out of range.
    const int tempo = UDGetIntUnclamped(kTempoId);
    if (tempo < kMVTempoMin || tempo > kMVTempoMax) {
        char text[128];
        snprintf(text, sizeof text, "Invalid BPM value, please input a number between %d to %d.", kMVTempoMin,
                 kMVTempoMax);
        BubbleTipShow(GetBubbleTip(), kTempoId, text, 0, nullptr);
        // The false result reports the refusal, and the bubble tip points at the field to correct.
        return false;
    }
    MVOptWriteInt(kMVOptSection, "MetronomeTempo", tempo);
    const int subdivisions = UDGetIntUnclamped(kSubdivisionsId);
    if (subdivisions < kMVSubdivisionsMin || subdivisions > kMVSubdivisionsMax) {
        BubbleTipShow(GetBubbleTip(), kSubdivisionsId, "Subdivision must be between 1 to 8.", 0, nullptr);
        return false;
    }
    MVOptWriteInt(kMVOptSection, "MetronomeSubdivisions", subdivisions);
    MVOptWriteInt(kMVOptSection, "MetronomeBeatsPerBar", PDLGetCurSel(kMeasureListId));
    for (int i = 0; i < 4; ++i)
        MVOptWriteInt(kMVOptSection, kMVVolumeKeys[i], GetDBEdit(kVolumeLabelIds[i] + 1).Get());
    return true;
}

void MVMetronomePage::CmHelp()
{
    LOpenHelpPage(m_rootView, "metronomeoptions");
}

// ---- The sheet

bool MVOpenAudioDialog(PView* parentView, MVMacroKeysManager& macros, const LKeyToCommandMap* keys, int keyCount,
                       int startPage)
{
    // Installed devices take precedence and stay the property of whoever installed them. Only the
    // fallback made here is remembered in system and deleted at the end.
    MVOptionsDevices* devices = MVGetInstalledOptionsDevices();
    MVSystemOptionsDevices* system = nullptr;
    if (!devices) {
        system = new MVSystemOptionsDevices;
        devices = system;
    }
    // An unknown page number opens the general page, so a startPage of 5 or -1 becomes 0.
    if (startPage < kMVOptionsPageGeneral || startPage > kMVOptionsPageKeys)
        startPage = kMVOptionsPageGeneral;
    bool result = false;
    {
        // The inner block ends the lives of the sheet and the pages before the devices are
        // deleted, because two of the pages hold a reference to them.
        LPropertySheet sheet;
        MVGeneralPage general;
        MVAudioDevicePage audio(*devices);
        MVMidiDevicePage midi(*devices);
        MVMetronomePage metronome;
        MVKeyPage keyPage(macros, keys, keyCount);
        // The order has to match MVOptionsPageIndex and the AddPage calls below, as startPage is
        // used both as an index into this array and as the page to open.
        MVOptionsPage* pages[] = {&general, &audio, &midi, &metronome, &keyPage};
        for (int i = 0; i < 5; ++i)
            pages[i]->SetStartPage(i == startPage);
        sheet.AddPage(general, LDialogGenData("General", 628, 214, &DlgGendlgOPTIONSGENERAL, false), nullptr);
        sheet.AddPage(audio, LDialogGenData("Audio", 628, 114, &DlgGendlgMVAUDIODEVICE, false), nullptr);
        sheet.AddPage(midi, LDialogGenData("MIDI Input", 628, 154, &DlgGendlgMIDIINPUT, false), nullptr);
        sheet.AddPage(metronome, LDialogGenData("Metronome", 628, 316, &DlgGendlgMETRONOME, false), nullptr);
        sheet.AddPage(keyPage, LDialogGenData("Keys", 628, 320, &DlgGendlgKEYPAGE, false), nullptr);
        result = sheet.Open(parentView, "Duveziz Settings", (unsigned long)startPage, 0);
    }
    // Null when installed devices were used, and deleting null does nothing.
    delete system;
    return result;
}
