#pragma once

// The pages of the options sheet "Duveziz Settings": general colours,
// audio and MIDI output devices, MIDI input and the recording metronome.
// Each page reads its settings the first time it is shown and writes them
// when the sheet closes with OK; a page never shown writes nothing.

#include "library/graphics/LGuiBrush.h"
#include "library/widgets/LColorSwatch.h"
#include "mac/windows/LKey.h"
#include "mac/dialogs/LPropertySheet.h"

class MVMacroKeysManager;
class MVOptionsDevices;
class PView;

enum MVOptionsPageIndex : int {
    kMVOptionsPageGeneral = 0,
    kMVOptionsPageAudio = 1,
    kMVOptionsPageMidiInput = 2,
    kMVOptionsPageMetronome = 3,
    kMVOptionsPageKeys = 4,
};

void DlgGendlgOPTIONSGENERAL(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgMVAUDIODEVICE(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgMIDIINPUT(LDialog& dialog, int x, int y, bool withButtons);
void DlgGendlgMETRONOME(LDialog& dialog, int x, int y, bool withButtons);

// The built-in synthesizer's caption in the MIDI playback list, which is
// also what "szMidiOutputDevice" gets for it.
extern const char* const kMVBuiltInSynthCaption;

// What the pages share: the start flag, which centres the sheet over its
// parent when the page first shows, and the one-time load.
class MVOptionsPage : public LPropertyPage {
public:
    void SetStartPage(bool start) { m_startPage = start; }
    bool IsStartPage() const { return m_startPage; }
    bool IsLoaded() const { return m_loaded; }
    void Activate() override;
    void EvWindowReady() override;

protected:
    // Reads the page's settings into its controls, once.
    virtual void LoadSettings() = 0;

    bool m_startPage = false;
    bool m_loaded = false;
};

class MVGeneralPage : public MVOptionsPage, public LColorPickerChangeListener {
public:
    static constexpr int kBackgroundGroupId = 28600;
    static constexpr int kBackgroundLabelId = 28602;
    static constexpr int kBackgroundSwatchId = 28603;
    static constexpr int kBackgroundResetId = 28605;
    static constexpr int kBackgroundResetImageId = 28606;
    static constexpr int kOutOfRangeGroupId = 28608;
    static constexpr int kOutOfRangeShowId = 28609;
    static constexpr int kOutOfRangeLabelId = 28611;
    static constexpr int kOutOfRangeSwatchId = 28612;
    static constexpr int kOutOfRangeResetId = 28614;
    static constexpr int kOutOfRangeResetImageId = 28615;

    MVGeneralPage();
    ~MVGeneralPage() override;

    void InitDialog() override;
    void DestroyDialog() override;
    void Command(int id, int extra) override;
    bool CmOk() override;
    void CmHelp() override;
    void EvColorPickerChanged(PView*) override {}

    LColorPickerControl& GetBackgroundSwatch() { return m_background; }
    LColorPickerControl& GetOutOfRangeSwatch() { return m_outOfRange; }
    static LGuiColorRef DefaultBackground() { return LGuiColorRef(LGuiColor8(19, 157, 239)); }
    static LGuiColorRef DefaultOutOfRange() { return LGuiColorRef(LGuiColor8(155, 2, 2)); }

protected:
    void LoadSettings() override;

private:
    LColorPickerControl m_background;
    LColorPickerControl m_outOfRange;
    LGuiColorRef m_backgroundRead;
    LGuiColorRef m_outOfRangeRead;
};

class MVAudioDevicePage : public MVOptionsPage {
public:
    static constexpr int kGroupId = 25600;
    static constexpr int kDeviceListId = 25601;
    static constexpr int kDeviceLabelId = 25602;
    static constexpr int kMidiListId = 25603;
    static constexpr int kMidiLabelId = 25604;

    // The devices are not owned and outlive the page.
    explicit MVAudioDevicePage(MVOptionsDevices& devices) : m_devices(devices) {}

    bool CmOk() override;
    void CmHelp() override;
    void EnableControls() override {}

    // The MIDI playback index of a stored name: the destination of that
    // name, the destination count for the built-in synthesizer, else 0.
    static int GetMidiOutIndex(MVOptionsDevices& devices, const char* stored);

protected:
    void LoadSettings() override;

private:
    MVOptionsDevices& m_devices;
};

class MVMidiDevicePage : public MVOptionsPage {
public:
    static constexpr int kGroupId = 26600;
    static constexpr int kDeviceListId = 26601;
    static constexpr int kDeviceLabelId = 26602;
    static constexpr int kSettingsGroupId = 26603;
    static constexpr int kQuantizationListId = 26604;
    static constexpr int kQuantizationLabelId = 26605;

    explicit MVMidiDevicePage(MVOptionsDevices& devices) : m_devices(devices) {}

    bool CmOk() override;
    void CmHelp() override;
    void EnableControls() override {}

protected:
    void LoadSettings() override;

private:
    MVOptionsDevices& m_devices;
    int m_sourceCount = 0;
};

class MVMetronomePage : public MVOptionsPage {
public:
    static constexpr int kGroupId = 27600;
    static constexpr int kTempoLabelId = 27602;
    static constexpr int kTempoId = 27603;
    static constexpr int kMeasureLabelId = 27606;
    static constexpr int kMeasureListId = 27607;
    static constexpr int kSubdivisionsLabelId = 27609;
    static constexpr int kSubdivisionsId = 27610;
    static constexpr int kVolumeGroupId = 27612;
    // Master, accent, beat, sub-beat: label id, then the slider at id + 1.
    static constexpr int kVolumeLabelIds[4] = {27614, 27618, 27622, 27626};

    bool CmOk() override;
    void CmHelp() override;

protected:
    void LoadSettings() override;
};

// The options sheet on the page (0 to 4); true when it closed with OK. The
// macro store and shortcut table feed the "Keys" page.
bool MVOpenAudioDialog(PView* parentView, MVMacroKeysManager& macros, const LKeyToCommandMap* keys, int keyCount,
                       int startPage);
