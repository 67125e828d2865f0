// The raw and VOX settings dialogs on the null backend: what they show of
// the stored record, what OK stores, what it refuses, and that Cancel and
// Restore Defaults store nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/LSettings.h"
#include "library/sound/LRawSettingsDialog.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/controls/LTooltip.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

using Dialog = LRawSettingsDialog;

// The script that the tests share. A test sets act, calls Post and only then opens the dialog; act
// runs on the open dialog, and acted tells afterwards that it did. An act that does not press OK
// ends in a cancelled dialog.
mvtest::NextModal<LDialog> gModal;

std::string Stored(const char* section, const char* name)
{
    char text[260];
    return LUserSettingGetString(section, name, "<none>", text) ? text : "<none>";
}

// The five values in a fixed order, each followed by a blank. Expected strings therefore end in a
// blank too, as in "22050 2 2 0 0 ".
std::string StoredRecord(const char* section)
{
    std::string all;
    for (const char* key : {"SampleRate", "Channels", "Codec", "MatchSourceChannels", "MatchSourceSampleRate"})
        all += Stored(section, key) + " ";
    return all;
}

std::string Pdl(LDialog& d, int id)
{
    char text[260];
    d.PDLGetText(id, text);
    return text;
}

// The text in the rate box, whether it was typed or picked from the list.
std::string Combo(LDialog& d)
{
    char text[260];
    d.CBGetText(Dialog::kRateId, text);
    return text;
}

// Gives the text only while a tip exists and is attached to a control; otherwise an empty string.
std::string Tip(LDialog& d)
{
    LMacWindow::BubbleTip& tip = d.GetBubbleTip();
    return tip.tip && tip.control ? std::string(tip.tip->GetText()) : std::string();
}

// Takes the values as text so that a test can also store an empty one. The order is that of
// StoredRecord: rate, channels, codec, match channels, match rate.
void Store(const char* section, const char* rate, const char* channels, const char* codec, const char* matchChannels,
           const char* matchRate)
{
    LUserSettingSetString(section, "SampleRate", rate);
    LUserSettingSetString(section, "Channels", channels);
    LUserSettingSetString(section, "Codec", codec);
    LUserSettingSetString(section, "MatchSourceChannels", matchChannels);
    LUserSettingSetString(section, "MatchSourceSampleRate", matchRate);
}

class LRawSettingsDialogTest : public LMacWindowFixture {
protected:
    // gModal outlives each test, while act captures the test's locals by reference. Clearing it
    // keeps a later dialog from calling into variables that are gone.
    void TearDown() override
    {
        gModal.act = nullptr;
        LMacWindowFixture::TearDown();
    }
};

} // namespace

TEST_F(LRawSettingsDialogTest, ShowsTheStoredRecord)
{
    // The first five columns are stored, the last three are what the controls must show. Codec 5
    // is "8 bit signed", six channels are "5.1", and an empty match flag counts as off. In the
    // third row the flags win over the stored 48000 and 1.
    struct Case {
        const char* rate;
        const char* channels;
        const char* codec;
        const char* matchChannels;
        const char* matchRate;
        const char* format;
        const char* rateText;
        const char* channelText;
    } cases[] = {
        {"22050", "6", "5", "0", "0", "8 bit signed", "22050 Hz", "5.1"},
        {"12345", "8", "8", "", "", "32 bit float (Big Endian)", "12345 Hz", "7.1"},
        {"48000", "1", "0", "1", "1", "Dialogic ADPCM", "Match Source", "Match Source"},
        // A rate of 0 is matched; three channels show as stereo.
        {"0", "3", "1", "0", "0", "G711 uLaw", "Match Source", "Stereo"},
        {"44100", "0", "3", "0", "0", "16 bit PCM (Intel Endian)", "44100 Hz", "Mono"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rateText);
        // The record reads its section while it is constructed, so the values have to be stored
        // first. 44100, 1 and 3 in the constructor do not replace stored ones.
        Store("RawAudio", c.rate, c.channels, c.codec, c.matchChannels, c.matchRate);
        LRawSettings record(szDefaultRawAudioHeader, 44100, 1, 3);
        gModal.act = [&](LDialog& d) {
            EXPECT_STREQ(d.GetStoredCaption(), "Raw Encoder Options");
            // The OK button carries the text passed as the last argument of OpenSettingsDialog.
            EXPECT_EQ(mvtest::Button(d, kCmOk), "Open");
            EXPECT_EQ(mvtest::Static(d, Dialog::kFormatLabelId), "Format:");
            EXPECT_EQ(mvtest::Static(d, Dialog::kRateLabelId), "Sample rate:");
            EXPECT_EQ(mvtest::Static(d, Dialog::kChannelsLabelId), "Channels:");
            EXPECT_EQ(mvtest::Button(d, Dialog::kRestoreDefaultsId), "Restore Defaults");
            EXPECT_EQ(d.PDLGetCount(Dialog::kFormatId), 9);
            EXPECT_EQ(d.CBGetCount(Dialog::kRateId), 15);
            EXPECT_EQ(d.PDLGetCount(Dialog::kChannelsId), 5);
            EXPECT_EQ(Pdl(d, Dialog::kFormatId), c.format);
            EXPECT_EQ(Combo(d), c.rateText);
            EXPECT_EQ(Pdl(d, Dialog::kChannelsId), c.channelText);
        };
        gModal.Post();
        EXPECT_FALSE(record.OpenSettingsDialog(nullptr, "RawAudio", "Open"));
        // Without this check a dialog that never opened would pass, because the expectations
        // inside act would simply not run.
        EXPECT_TRUE(gModal.acted);
    }
}

TEST_F(LRawSettingsDialogTest, LaysTheRowsOutLabelBesideControlAboveTheButtons)
{
    LRawSettings record(szDefaultRawAudioHeader, 44100, 1, 3);
    gModal.act = [&](LDialog& d) {
        // A missing control gives an empty rectangle, which then fails the width comparison below
        // instead of crashing.
        auto frame = [&](int id) {
            PView* view = d.GetControlHandle(id);
            return view ? view->GetFrame() : PRect{};
        };
        const int rows[][2] = {{Dialog::kFormatLabelId, Dialog::kFormatId},
                               {Dialog::kRateLabelId, Dialog::kRateId},
                               {Dialog::kChannelsLabelId, Dialog::kChannelsId}};
        double bottom = 0;
        // y grows downwards here. bottom carries the lower edge of one row into the next, so each
        // control must start at or below the end of the one before it.
        for (const auto& row : rows) {
            SCOPED_TRACE(row[1]);
            const PRect label = frame(row[0]), control = frame(row[1]);
            EXPECT_GT(control.size.width, label.size.width);
            EXPECT_LE(label.origin.x + label.size.width, control.origin.x);
            EXPECT_GE(control.origin.y, bottom);
            bottom = control.origin.y + control.size.height;
        }
        // Restore Defaults comes below the last row, and OK below that and further right.
        const PRect restore = frame(Dialog::kRestoreDefaultsId), ok = frame(kCmOk);
        EXPECT_GE(restore.origin.y, bottom);
        EXPECT_GE(ok.origin.y, restore.origin.y + restore.size.height);
        EXPECT_GT(ok.origin.x, restore.origin.x);
    };
    gModal.Post();
    EXPECT_FALSE(record.OpenSettingsDialog(nullptr, "RawAudio", "OK"));
    EXPECT_TRUE(gModal.acted);
}

TEST_F(LRawSettingsDialogTest, OkStoresTheEditsInTheRecordAndItsSection)
{
    // stored is the whole record after OK. Typing "7000" with "8 bit unsigned" and "7.1" gives
    // rate 7000, 8 channels, codec 4 and both flags off. A unit after the number and a blank
    // before it are accepted.
    struct Case {
        const char* format;
        const char* typed;       // into the rate box; null: the list entry below
        const char* rateEntry;
        const char* channelText;
        const char* stored;      // rate channels codec match-channels match-rate
    } cases[] = {
        {"G711 aLaw", "22050 Hz", nullptr, "Stereo", "22050 2 2 0 0 "},
        {"8 bit unsigned", "7000", nullptr, "7.1", "7000 8 4 0 0 "},
        {"16 bit PCM (Big Endian)", nullptr, "96000 Hz", "Mono", "96000 1 6 0 0 "},
        {"32 bit float (Intel Endian)", " 196000 Hz", nullptr, "5.1", "196000 6 7 0 0 "},
        // Matching keeps the last rate and count.
        {"Dialogic ADPCM", nullptr, "Match Source", "Match Source", "11025 3 0 1 1 "},
        // No number to read: the rate is matched.
        {"G711 uLaw", "fast", nullptr, "Mono", "11025 1 1 0 1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Three channels, with the rate box starting on "Match Source".
        Store("RawAudio", "11025", "3", "3", "0", "1");
        LRawSettings record(szDefaultRawAudioHeader, 44100, 1, 3);
        gModal.act = [&](LDialog& d) {
            d.PDLSetCurSel(Dialog::kFormatId, c.format);
            if (c.typed)
                d.CBSetText(Dialog::kRateId, c.typed);
            else
                d.CBSetCurSel(Dialog::kRateId, c.rateEntry);
            d.PDLSetCurSel(Dialog::kChannelsId, c.channelText);
            // PressOk returns true when the dialog accepts the values and false when it stays
            // open, as the range test below uses it.
            EXPECT_TRUE(mvtest::PressOk(d));
        };
        gModal.Post();
        ASSERT_TRUE(record.OpenSettingsDialog(nullptr, "RawAudio", "OK"));
        EXPECT_EQ(StoredRecord("RawAudio"), c.stored);
        // Reads the section back into a second record, to show that the one in memory and the
        // stored one agree. The fallback rate of 1 is below the accepted range, so a rate that was
        // not stored would be noticed.
        const LRawSettings loaded("RawAudio", 1, 1, 1);
        EXPECT_EQ(record.sampleRate, loaded.sampleRate);
        EXPECT_EQ(record.channels, loaded.channels);
        EXPECT_EQ(record.codec, loaded.codec);
        EXPECT_EQ(record.matchSourceChannels, loaded.matchSourceChannels);
        EXPECT_EQ(record.matchSourceSampleRate, loaded.matchSourceSampleRate);
    }
}

TEST_F(LRawSettingsDialogTest, AnOutOfRangeRateKeepsTheDialogOpenAndStoresNothing)
{
    Store("RawAudio", "22050", "2", "5", "0", "0");
    const std::string before = StoredRecord("RawAudio");
    LRawSettings record(szDefaultRawAudioHeader, 44100, 1, 3);
    std::vector<std::string> tips;
    gModal.act = [&](LDialog& d) {
        d.PDLSetCurSel(Dialog::kFormatId, "G711 aLaw");
        // 5999 and 196001 lie just outside the two ends of the range. The last value is larger
        // than a 32-bit int can hold and must be refused like the others.
        for (const char* typed : {"5000", "5999 Hz", "196001", "-8000", "99999999999"}) {
            d.CBSetText(Dialog::kRateId, typed);
            EXPECT_FALSE(mvtest::PressOk(d)) << typed;
            tips.push_back(Tip(d));
            // Hidden after each try, so that a tip left from one value cannot pass for the tip of
            // the next.
            d.BubbleTipHide();
        }
        // Then Cancel.
    };
    gModal.Post();
    EXPECT_FALSE(record.OpenSettingsDialog(nullptr, "RawAudio", "OK"));
    // One tip for each of the five values, all with the same text.
    EXPECT_EQ(tips, std::vector<std::string>(5, "Please select a sample rate between 6000 and 196000."));
    EXPECT_EQ(StoredRecord("RawAudio"), before);
    // Nor does the record change, though OK was pressed.
    EXPECT_EQ(record.sampleRate, 22050);
    // The format had been changed to "G711 aLaw" before OK, so codec 5 shows that a refused rate
    // holds back the other fields too.
    EXPECT_EQ(record.codec, 5);
    EXPECT_FALSE(record.matchSourceSampleRate);
}

TEST_F(LRawSettingsDialogTest, CancelAndRestoreDefaultsStoreNothing)
{
    Store("RawAudio", "22050", "2", "5", "0", "0");
    const std::string before = StoredRecord("RawAudio");
    LRawSettings record(szDefaultRawAudioHeader, 44100, 1, 3);
    gModal.act = [&](LDialog& d) {
        d.PDLSetCurSel(Dialog::kFormatId, "G711 aLaw");
        d.CBSetText(Dialog::kRateId, "8000 Hz");
        // The button changes the controls only. The stored section is compared while the dialog is
        // still open and again after it was cancelled.
        d.GetButton(Dialog::kRestoreDefaultsId)->PerformClick();
        EXPECT_EQ(Pdl(d, Dialog::kFormatId), "16 bit PCM (Intel Endian)");
        EXPECT_EQ(Combo(d), "Match Source");
        EXPECT_EQ(Pdl(d, Dialog::kChannelsId), "Match Source");
        EXPECT_EQ(StoredRecord("RawAudio"), before);
    };
    gModal.Post();
    EXPECT_FALSE(record.OpenSettingsDialog(nullptr, "RawAudio", "OK"));
    EXPECT_TRUE(gModal.acted);
    EXPECT_EQ(StoredRecord("RawAudio"), before);
    EXPECT_EQ(record.codec, 5);
    EXPECT_EQ(record.sampleRate, 22050);
}

TEST_F(LRawSettingsDialogTest, VoxDialogHasItsCaptionDefaultsAndSection)
{
    // Nothing is stored beforehand, so the dialog starts from the record's own defaults: 8000 Hz
    // and mono. Restore Defaults leads to other values, a matched rate and stereo.
    LVoxSettings record;
    gModal.act = [&](LDialog& d) {
        EXPECT_STREQ(d.GetStoredCaption(), "Vox Encoder Options");
        EXPECT_EQ(Pdl(d, Dialog::kFormatId), "Dialogic ADPCM");
        EXPECT_EQ(Combo(d), "8000 Hz");
        EXPECT_EQ(Pdl(d, Dialog::kChannelsId), "Mono");
        d.PDLSetCurSel(Dialog::kFormatId, "G711 uLaw");
        d.GetButton(Dialog::kRestoreDefaultsId)->PerformClick();
        EXPECT_EQ(Pdl(d, Dialog::kFormatId), "Dialogic ADPCM");
        EXPECT_EQ(Combo(d), "Match Source");
        EXPECT_EQ(Pdl(d, Dialog::kChannelsId), "Stereo");
        EXPECT_EQ(StoredRecord("VoxAudio"), "<none> <none> <none> <none> <none> ");
        EXPECT_TRUE(mvtest::PressOk(d));
    };
    gModal.Post();
    ASSERT_TRUE(record.OpenSettingsDialog(nullptr, "OK"));
    // The matched rate keeps the 8000 that the record had; only its flag, the last value, is set.
    EXPECT_EQ(StoredRecord("VoxAudio"), "8000 2 0 0 1 ");
    // The two dialogs share their controls but not their section: the raw settings stay untouched.
    EXPECT_EQ(StoredRecord("RawAudio"), "<none> <none> <none> <none> <none> ");
    const LVoxSettings loaded;
    EXPECT_EQ(loaded.channels, 2);
    EXPECT_TRUE(loaded.matchSourceSampleRate);
}
