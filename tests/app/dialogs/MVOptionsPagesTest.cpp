/*
 * Drives the options sheet in-process and checks what its pages show and which settings they
 * write. Each test stores settings or fills FakeDevices, then calls Run, which queues a script and
 * opens the sheet on a chosen page. The script works on the controls from inside the sheet's modal
 * loop and usually ends with OK. After Run has returned, the test reads the settings back through
 * Setting, where "(none)" stands for a key that was not written. The fixture redirects the XDG
 * folders to a scratch home for the length of a test.
 */
#include "app/dialogs/MVOptionsPages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/dialogs/MVOptionsDevices.h"
#include "app/dialogs/MVMacroKeys.h"
#include "library/core/LSettings.h"
#include "library/sound/LdB.h"
#include "mac/controls/LTooltip.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// Devices the test names.
class FakeDevices : public MVOptionsDevices {
public:
    // Each output is a pair of identifier and caption. The lists start empty, which stands for a
    // machine without devices.
    std::vector<std::pair<std::string, std::string>> outputs;
    std::vector<std::string> destinations, sources;

    int GetOutputCount() override { return int(outputs.size()); }
    bool GetOutput(int i, char* id, char* caption) override
    {
        if (i < 0 || i >= int(outputs.size()))
            return false;
        // Either buffer may be null when the caller wants only the other text. The MIDI names
        // below have no such option and need a real buffer of 260 characters.
        if (id)
            snprintf(id, 260, "%s", outputs[i].first.c_str());
        if (caption)
            snprintf(caption, 260, "%s", outputs[i].second.c_str());
        return true;
    }
    int GetMidiDestinationCount() override { return int(destinations.size()); }
    bool GetMidiDestinationName(int i, char* name) override { return Get(destinations, i, name); }
    int GetMidiSourceCount() override { return int(sources.size()); }
    bool GetMidiSourceName(int i, char* name) override { return Get(sources, i, name); }

private:
    static bool Get(const std::vector<std::string>& list, int i, char* name)
    {
        if (i < 0 || i >= int(list.size()))
            return false;
        snprintf(name, 260, "%s", list[i].c_str());
        return true;
    }
};

// Tells a missing key from one stored as an empty text. The difference matters for the MIDI input,
// where choosing "None" writes an empty name.
std::string Setting(const char* section, const char* key)
{
    if (!LUserSettingTestExists(section, key))
        return "(none)";
    char text[260];
    LUserSettingGetString(section, key, "", text);
    return text;
}

// Fetches a page by its place in the tab view; index and T must belong together, as in
// kMVOptionsPageAudio with MVAudioDevicePage.
template <class T>
T& Page(LPropertySheet& sheet, int index)
{
    auto* page = dynamic_cast<T*>(sheet.GetTabView()->GetPageAtIndex(index));
    EXPECT_NE(page, nullptr);
    return *page;
}

// The text of the bubble if it points at the given control, "" if there is no bubble, and
// "(elsewhere)" if it points at another control. A failed comparison thus says which of these
// happened.
std::string TipAt(LMacWindow& w, int id)
{
    LMacWindow::BubbleTip& tip = w.GetBubbleTip();
    if (!tip.tip || !tip.control)
        return "";
    return tip.control == w.GetControlHandle(id) ? tip.tip->GetText() : "(elsewhere)";
}

std::string PdlText(LMacWindow& w, int id)
{
    char text[260] = {};
    w.PDLGetText(id, text);
    return text;
}

class MVOptionsPagesTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // A failure here makes the test body be skipped, so the tests do not run without a scratch
        // home.
        ASSERT_TRUE(home.Made());
        home.UseOwnXdgFolders();
        MVSetOptionsDevices(&devices);
    }
    void TearDown() override
    {
        MVSetOptionsDevices(nullptr);
        // Undoes SetUp in reverse order, the devices first and the window fixture last.
        home.Restore();
        LMacWindowFixture::TearDown();
    }
    // The sheet on the page; the script runs inside its modal run, then
    // whatever is left open is cancelled. What the sheet answered.
    bool Run(int page, std::function<void(LPropertySheet&)> script)
    {
        bool acted = false;
        // Has to be queued before the sheet opens, because the next call returns only when the
        // sheet has closed. That also makes it fine for scripts to capture the test's locals by
        // reference.
        mvtest::ActOnNextModal<LPropertySheet>(std::move(script), &acted);
        const bool ok = MVOpenAudioDialog(nullptr, macros, nullptr, 0, page);
        // Without this a sheet that did not open would let the expectations inside the script go
        // unnoticed.
        EXPECT_TRUE(acted);
        return ok;
    }

    testsupport::ScratchHome home{"MVOptionsPagesTest."};
    FakeDevices devices;
    MVMacroKeysManager macros;
};

// The sheet opens on Metronome and moves to General before OK, so two of the five pages have been
// shown.
TEST_F(MVOptionsPagesTest, OkSavesThePagesShownAndOnlyThose)
{
    const bool ok = Run(kMVOptionsPageMetronome, [](LPropertySheet& s) {
        EXPECT_STREQ(s.GetSheetCaption(), "Duveziz Settings");
        EXPECT_EQ(s.GetTabView()->GetCount(), 5);
        EXPECT_STREQ(s.GetTabView()->GetTabLabel(4), "Keys");
        EXPECT_EQ(s.GetTabView()->GetCurrentTab(), kMVOptionsPageMetronome);
        s.GetTabView()->SelectTab(kMVOptionsPageGeneral);
        s.Command(kCmOk, 0);
        // OK has been accepted at this point, but the modal loop is still running; its answer is
        // checked after Run.
        EXPECT_TRUE(s.IsClosing());
    });
    EXPECT_TRUE(ok);
    // General and Metronome were shown.
    EXPECT_EQ(Setting("Settings", "InstOutOfRangeShow"), "1");
    // Nothing was stored beforehand, so these values are the defaults the page came up with.
    EXPECT_EQ(Setting("Settings", "MetronomeTempo"), "120");
    EXPECT_EQ(Setting("Settings", "MetronomeSubdivisions"), "1");
    EXPECT_EQ(Setting("Settings", "MetronomeBeatsPerBar"), "2");
    EXPECT_EQ(Setting("Settings", "MetronomeAccentVolume"), "-3");
    // Unchanged colours are not written; Audio and MIDI Input never showed.
    EXPECT_EQ(Setting("Settings", "EditorBackgroundRGBColor"), "(none)");
    EXPECT_EQ(Setting("Player", "Device"), "(none)");
    EXPECT_EQ(Setting("Settings", "szMidiOutputDevice"), "(none)");
    EXPECT_EQ(Setting("Settings", "szMidiInputDeviceName"), "(none)");
    EXPECT_EQ(Setting("Settings", "MidiInputQuantization"), "(none)");
}

TEST_F(MVOptionsPagesTest, MetronomeRefusesTempoAndSubdivisionsOutOfRange)
{
    // The accepted ranges include their ends: 5 to 280 for the tempo and 1 to 8 for the
    // subdivisions. The tempo is checked and stored first. With 150 and 9 the page is refused, yet
    // "150" is already written; with 300 and 2 neither value is. tipAt and tip are used only when
    // the sheet stays open.
    struct Case {
        const char* name;
        int tempo, subdivisions;
        bool closes;
        int tipAt;
        const char* tip;
        const char* storedTempo;
        const char* storedSubdivisions;
    } cases[] = {
        {"tempo 300", 300, 2, false, MVMetronomePage::kTempoId,
         "Invalid BPM value, please input a number between 5 to 280.", "(none)", "(none)"},
        {"tempo 4", 4, 2, false, MVMetronomePage::kTempoId,
         "Invalid BPM value, please input a number between 5 to 280.", "(none)", "(none)"},
        {"subdivisions 9 keeps the tempo", 150, 9, false, MVMetronomePage::kSubdivisionsId,
         "Subdivision must be between 1 to 8.", "150", "(none)"},
        {"subdivisions 0", 150, 0, false, MVMetronomePage::kSubdivisionsId, "Subdivision must be between 1 to 8.",
         "150", "(none)"},
        {"both limits", 280, 8, true, 0, "", "280", "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one scratch home, so a "150" from one case would otherwise still be
        // there in the next.
        LUserSettingDeleteSection("Settings");
        const bool ok = Run(kMVOptionsPageMetronome, [&](LPropertySheet& s) {
            auto& page = Page<MVMetronomePage>(s, kMVOptionsPageMetronome);
            page.UDSetInt(MVMetronomePage::kTempoId, c.tempo);
            page.UDSetInt(MVMetronomePage::kSubdivisionsId, c.subdivisions);
            s.Command(kCmOk, 0);
            EXPECT_EQ(s.IsClosing(), c.closes);
            // A refusal keeps the sheet open on the Metronome page with a bubble at the wrong
            // field. Run then cancels the sheet, which is why its answer matches closes as well.
            if (!c.closes) {
                EXPECT_EQ(s.GetTabView()->GetCurrentTab(), kMVOptionsPageMetronome);
                EXPECT_EQ(TipAt(page, c.tipAt), c.tip);
            }
        });
        EXPECT_EQ(ok, c.closes);
        EXPECT_EQ(Setting("Settings", "MetronomeTempo"), c.storedTempo);
        EXPECT_EQ(Setting("Settings", "MetronomeSubdivisions"), c.storedSubdivisions);
    }
}

// Mixes a volume far below the slider's range, one inside it, and one that is not stored at all.
TEST_F(MVOptionsPagesTest, MetronomeReadsItsSettingsClamped)
{
    LUserSettingSetString("Settings", "MetronomeTempo", "96");
    LUserSettingSetString("Settings", "MetronomeBeatsPerBar", "5");
    LUserSettingSetString("Settings", "MetronomeMasterVolume", "-500");
    LUserSettingSetString("Settings", "MetronomeBeatVolume", "7");
    Run(kMVOptionsPageMetronome, [](LPropertySheet& s) {
        auto& page = Page<MVMetronomePage>(s, kMVOptionsPageMetronome);
        EXPECT_EQ(page.UDGetIntUnclamped(MVMetronomePage::kTempoId), 96);
        // Five beats are shown with their grouping, 3+2.
        EXPECT_EQ(PdlText(page, MVMetronomePage::kMeasureListId), "5(3+2)");
        EXPECT_EQ(page.PDLGetCount(MVMetronomePage::kMeasureListId), 11);
        // The slider keeps to its own range.
        EXPECT_LE(page.GetDBEdit(27615).Get(), 12);
        EXPECT_GE(page.GetDBEdit(27615).Get(), -48);
        // The 7 was stored and lies within the range from -48 to 12, so it comes back unchanged.
        // The -3 on the next line has no stored value behind it and is the default.
        EXPECT_EQ(page.GetDBEdit(27623).Get(), 7);
        EXPECT_EQ(page.GetDBEdit(27619).Get(), -3);
    });
}

TEST_F(MVOptionsPagesTest, MidiInputListsSourcesThenKeyboardThenNone)
{
    devices.sources = {"Keys A", "Keys B"};
    // With two sources the rows are Keys A 0, Keys B 1, Computer Keyboard 2 and None 3; choose is
    // such a row. An empty or unknown stored name shows None, and choosing None writes an empty
    // text.
    struct Case {
        const char* stored;
        const char* shown;
        int choose;
        const char* written;
    } cases[] = {
        {"", "None", 3, ""},
        {"Keys B", "Keys B", 3, ""},
        {"Gone Away", "None", 0, "Keys A"},
        {"Computer Keyboard", "Computer Keyboard", 1, "Keys B"},
        {"Keys A", "Keys A", 2, "Computer Keyboard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        LUserSettingSetString("Settings", "szMidiInputDeviceName", c.stored);
        // Lies outside the list on purpose, to see what the page falls back to. It is set again
        // for each case because the case before it saved "4".
        LUserSettingSetString("Settings", "MidiInputQuantization", "9");
        EXPECT_TRUE(Run(kMVOptionsPageMidiInput, [&](LPropertySheet& s) {
            auto& page = Page<MVMidiDevicePage>(s, kMVOptionsPageMidiInput);
            EXPECT_EQ(page.PDLGetCount(MVMidiDevicePage::kDeviceListId), 4);
            EXPECT_EQ(PdlText(page, MVMidiDevicePage::kDeviceListId), c.shown);
            // Out of range reads as the quarter note.
            EXPECT_EQ(page.PDLGetCurSel(MVMidiDevicePage::kQuantizationListId), 2);
            page.PDLSetCurSel(MVMidiDevicePage::kDeviceListId, c.choose);
            // The row number itself is what gets stored, as the "4" checked below shows.
            page.PDLSetCurSel(MVMidiDevicePage::kQuantizationListId, 4);
            s.Command(kCmOk, 0);
        }));
        EXPECT_EQ(Setting("Settings", "szMidiInputDeviceName"), c.written);
        EXPECT_EQ(Setting("Settings", "MidiInputQuantization"), "4");
    }
}

// The fixture's devices are left empty, so the two fixed entries are all that remains, with the
// keyboard at row 0.
TEST_F(MVOptionsPagesTest, MidiInputWithoutSequencerOffersKeyboardAndNone)
{
    Run(kMVOptionsPageMidiInput, [](LPropertySheet& s) {
        auto& page = Page<MVMidiDevicePage>(s, kMVOptionsPageMidiInput);
        // Inside a lambda ASSERT leaves only the lambda; the sheet is then closed by Run as usual.
        ASSERT_EQ(page.PDLGetCount(MVMidiDevicePage::kDeviceListId), 2);
        char text[260];
        page.PDLGetText(MVMidiDevicePage::kDeviceListId, 0, text);
        EXPECT_STREQ(text, "Computer Keyboard");
        page.PDLGetText(MVMidiDevicePage::kDeviceListId, 1, text);
        EXPECT_STREQ(text, "None");
    });
}

TEST_F(MVOptionsPagesTest, AudioPageListsDevicesAndTheSynthesizer)
{
    devices.outputs = {{"hw:1,0", "Card One"}, {"pulse", "Sound Server"}};
    devices.destinations = {"Port One", "Port Two"};
    // The device rows are the default 0, Card One 1 and Sound Server 2; the MIDI rows are Port One
    // 0, Port Two 1 and the synthesizer 2. A device can be stored by identifier or by caption, but
    // choosing one writes the identifier: row 2 gives "pulse". The default is the exception and is
    // written as its caption. Names that are not found show the first row of each list.
    struct Case {
        const char* name;
        const char* storedDevice;
        const char* storedMidi;
        const char* shownDevice;
        const char* shownMidi;
        int chooseDevice, chooseMidi;
        const char* writtenDevice;
        const char* writtenMidi;
    } cases[] = {
        {"the old default", "[Default Sound Out]", "", "Default Playback Device", "Port One", 2, 2, "pulse",
         kMVBuiltInSynthCaption},
        {"by identifier", "hw:1,0", "Port Two", "Card One", "Port Two", 0, 0, "Default Playback Device",
         "Port One"},
        {"by caption", "Sound Server", kMVBuiltInSynthCaption, "Sound Server", kMVBuiltInSynthCaption, 1, 2,
         "hw:1,0", kMVBuiltInSynthCaption},
        {"the synthesizer kept", "pulse", kMVBuiltInSynthCaption, "Sound Server", kMVBuiltInSynthCaption, -1, 2,
         "pulse", kMVBuiltInSynthCaption},
        {"names not found", "gone", "gone too", "Default Playback Device", "Port One", -1, -1,
         "Default Playback Device", "gone too"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LUserSettingSetString("Player", "Device", c.storedDevice);
        LUserSettingSetString("Settings", "szMidiOutputDevice", c.storedMidi);
        EXPECT_TRUE(Run(kMVOptionsPageAudio, [&](LPropertySheet& s) {
            auto& page = Page<MVAudioDevicePage>(s, kMVOptionsPageAudio);
            EXPECT_EQ(page.PDLGetCount(MVAudioDevicePage::kDeviceListId), 3);
            EXPECT_EQ(page.PDLGetCount(MVAudioDevicePage::kMidiListId), 3);
            EXPECT_EQ(PdlText(page, MVAudioDevicePage::kDeviceListId), c.shownDevice);
            EXPECT_EQ(PdlText(page, MVAudioDevicePage::kMidiListId), c.shownMidi);
            // For the device, -1 means that the selection is left as the page made it, so OK
            // writes back what was shown: "gone" becomes the default device.
            if (c.chooseDevice >= 0)
                page.PDLSetCurSel(MVAudioDevicePage::kDeviceListId, c.chooseDevice);
            // For the MIDI output, -1 is different: it clears the selection. OK then has no port
            // to write, and the stored "gone too" stays.
            if (c.chooseMidi >= 0)
                page.PDLSetCurSel(MVAudioDevicePage::kMidiListId, c.chooseMidi);
            else
                page.PDLSetCurSel(MVAudioDevicePage::kMidiListId, -1);
            s.Command(kCmOk, 0);
        }));
        EXPECT_EQ(Setting("Player", "Device"), c.writtenDevice);
        EXPECT_EQ(Setting("Settings", "szMidiOutputDevice"), c.writtenMidi);
    }
}

TEST_F(MVOptionsPagesTest, GeneralResetWritesTheDefaultOnlyWhenItChangesTheColour)
{
    // The colour is stored as a decimal number with its parts packed in blue, green, red order, so
    // the expected text is built from the same packed value.
    const int defaultBgr = int(MVGeneralPage::DefaultBackground().GetBlueGreenRed());
    // A null stored means that the key is absent before the run. A null written stands for the
    // default colour, whose text is only known at run time.
    struct Case {
        const char* name;
        const char* stored;
        const char* written;
    } cases[] = {
        {"nothing stored", nullptr, "(none)"},
        {"another colour", "255", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LUserSettingDeleteSection("Settings");
        if (c.stored)
            LUserSettingSetString("Settings", "EditorBackgroundRGBColor", c.stored);
        // Starts the box unchecked, so the "1" read at the end must come from the change made in
        // the script.
        LUserSettingSetString("Settings", "InstOutOfRangeShow", "0");
        EXPECT_TRUE(Run(kMVOptionsPageGeneral, [](LPropertySheet& s) {
            auto& page = Page<MVGeneralPage>(s, kMVOptionsPageGeneral);
            EXPECT_FALSE(page.GetCheck(MVGeneralPage::kOutOfRangeShowId));
            EXPECT_TRUE(page.GetControlHandle(MVGeneralPage::kBackgroundResetImageId)->IsHidden());
            // With nothing stored the page already shows the default, so the reset changes nothing
            // and the key stays absent. With 255 stored the colour does change and the default is
            // written.
            page.Command(MVGeneralPage::kBackgroundResetId, 0);
            page.SetCheck(MVGeneralPage::kOutOfRangeShowId, true);
            s.Command(kCmOk, 0);
        }));
        EXPECT_EQ(Setting("Settings", "EditorBackgroundRGBColor"), c.written ? c.written : std::to_string(defaultBgr));
        EXPECT_EQ(Setting("Settings", "InstOutOfRangeShow"), "1");
        // This colour was not touched on the page, so OK leaves its key out although the page was
        // saved.
        EXPECT_EQ(Setting("Settings", "InstOutOfRangeColor"), "(none)");
    }
}

TEST_F(MVOptionsPagesTest, CancelWritesNothing)
{
    EXPECT_FALSE(Run(kMVOptionsPageGeneral, [](LPropertySheet& s) {
        // Visits the five pages first, because OK would save the pages that were shown. Cancel
        // thus has something to hold back on each page whose keys are checked below.
        for (int i = 0; i < 5; ++i)
            s.GetTabView()->SelectTab(i);
        s.Close(kCmCancel);
    }));
    // These keys belong to General, Metronome, MIDI Input and Audio in turn; the audio device sits
    // in its own section and is checked separately.
    for (const char* key : {"InstOutOfRangeShow", "MetronomeTempo", "szMidiInputDeviceName", "szMidiOutputDevice"})
        EXPECT_EQ(Setting("Settings", key), "(none)") << key;
    EXPECT_EQ(Setting("Player", "Device"), "(none)");
}

} // namespace
