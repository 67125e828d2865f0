// The main window's command dispatch: which handler or stand-in each id
// reaches, the info-bar rule, the default branch's decoders, base and
// ranges in their order, zooming, and that every menu item, ribbon button
// and key of the main window reaches something.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogDispatch.h"
#include "app/mainwindow/MVMainDialogTables.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LPropertySheet.h"
#include "platform/files/PDesktop.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// Records the base's turn in the same log as the stand-ins.
class RecordingMainDialog : public MainDialog {
public:
    void BaseCommand(int id, int extra) override
    {
        MVLogCall("base", id);
        MainDialog::BaseCommand(id, extra);
    }
};

// The pages the help and web commands open.
std::vector<std::string> gOpenedPages;

bool RecordPage(const char* const* argv, void*)
{
    gOpenedPages.push_back(argv[1] ? argv[1] : "");
    return true;
}

class MVMainDialogDispatchTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        gOpenedPages.clear();
        PDesktopSetLauncher(&RecordPage, nullptr);
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        main = new RecordingMainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        Drain();
        MVCallLog::pLog = &m_log;
    }
    void TearDown() override
    {
        MVCallLog::pLog = nullptr;
        if (!main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        delete main;
        PDesktopSetLauncher(nullptr, nullptr);
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    MVScoreWindow* Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->tabBar.SetTabTextWithDataTag(reinterpret_cast<unsigned long>(w), "A");
        main->SetFocusedScore(w);
        return w;
    }
    std::vector<std::string> Log()
    {
        std::vector<std::string> out;
        for (uint64_t i = 0; i < m_log.GetCount(); ++i)
            out.push_back(m_log[i]);
        return out;
    }
    std::vector<std::string> Dispatch(int id)
    {
        m_log.Clear();
        main->Command(id, 0);
        return Log();
    }

    testsupport::ScratchHome m_scratch{"MVMainDialogDispatchTest."};
    LStringListTemplate<char> m_log;
    RecordingMainDialog* main = nullptr;
};

using Lines = std::vector<std::string>;

struct Expected {
    int first;
    int last;
    const char* handler;
};

// The lists of the switch, group by group: file and document, export and
// sending, toolbar menus, edit, score and view, notation, tools, tabs,
// playback, tablature and drums, pull tabs, help and guidance.
const Expected kSwitch[] = {
    {1000, 1000, "CmNew(wizard)"}, {2091, 2091, "CmNew(wizard)"},
    {1001, 1001, "CmNew(standard)"}, {1151, 1151, "CmNew(tablature)"},
    {1155, 1155, "CmNew(drums)"}, {2171, 2171, "CmNew(numbered)"},
    {1156, 1156, "CmNew(grand staff)"}, {1002, 1002, "CmOpen"}, {2175, 2175, "CmOpen"},
    {1003, 1003, "CmClose"}, {1004, 1004, "CmSave"}, {1005, 1005, "CmSaveAs"},
    {2172, 2172, "CmSaveScore"}, {1090, 1090, "CmImportImage"}, {1362, 1362, "CmImportImage"},
    {1361, 1361, "CmImportMusicXML"}, {2188, 2188, "CmAddImage"}, {1052, 1052, "CmImportMidi"},
    {2174, 2174, "RecentFileListClear"}, {2204, 2204, "OpenSampleScore"},
    {2207, 2209, "CmSampleFileLoad"},

    {1007, 1007, "ExportAudio(midi)"}, {1105, 1105, "ExportAudio(audio)"},
    {1006, 1006, "CmExportImage"}, {1102, 1102, "CmExportPDF"}, {1106, 1106, "CmExport"},
    {1008, 1008, "CmPrint"}, {1330, 1330, "CmPrintPreview"}, {1353, 1353, "CmSaveToDropBox"},
    {1354, 1354, "CmDownloadFromDropBox"}, {1355, 1355, "CmSaveToGoogleDrive"},
    {1356, 1356, "CmDownloadFromGoogleDrive"}, {1357, 1357, "CmSendToEmail"},
    {2012, 2012, "RevealLastExport"},

    {1107, 1107, "CmExportMenu"}, {1122, 1122, "CmVoiceMenu"}, {1123, 1123, "CmSignatureMenu"},
    {1134, 1134, "CmBarLineRepeatMenu"}, {1150, 1150, "CmNewDropdownMenu"},
    {1220, 1220, "CmPlaybackTempoMenu"}, {1340, 1340, "CmAddMeasureMenu"},
    {1351, 1351, "CmAutoLayoutMenu"}, {1352, 1352, "CmCloudDropdownMenu"},
    {1360, 1360, "CmPrintMenu"}, {1384, 1384, "CmShowAutoFormatList"},
    {1386, 1386, "CmBarlineMenu"}, {2021, 2021, "CmNewTablatureDropdownMenu"},
    {2025, 2025, "CmChordDisplayMenu"}, {2039, 2039, "CmDrumInstrumentsDropdownMenu"},
    {2056, 2056, "CmDrumkitMapDropdownMenu"}, {2066, 2066, "CmDrumsNoteheadMenu"},
    {2077, 2077, "CmKeyboardMenu"}, {2095, 2095, "CmMoreSymbolsMenu"},
    {2166, 2166, "CmBlankDrumMenu"}, {2173, 2173, "CmSaveExportMenu"},
    {2176, 2176, "CmOpenRecentMenu"}, {3101, 3101, "CmPanelStringNumMenu"},
    {7004, 7004, "CmPlaybackHamburgerMenu"},

    {1009, 1009, "CmCut"}, {1010, 1010, "CmCopy"}, {1011, 1011, "CmPaste"},
    {1012, 1012, "CmUndo"}, {1013, 1013, "CmRedo"}, {1017, 1017, "CmDelete"},
    {1018, 1018, "CmCancelOp"}, {2042, 2042, "CmSelectAllBars"}, {1022, 1022, "CmSelect"},
    {1014, 1014, "CmAutoLayout"}, {1350, 1350, "CmAutoLayout"}, {1064, 1064, "CmAutoLayoutBar"},
    {1065, 1065, "CmAutoLayoutToggle"}, {1072, 1072, "CmAutoLayoutWithOption"},
    {1383, 1383, "CmAutoFormat"}, {1015, 1015, "CmInsertBar(before)"},
    {1341, 1341, "CmInsertBar(after)"}, {1016, 1016, "CmAppendBar"}, {1342, 1342, "CmDeleteBar"},
    {1066, 1067, "CmMoveBar"}, {1281, 1282, "CmSetBarLayoutControl"},
    {1051, 1051, "CmTranspose"}, {1139, 1139, "CmEditTempo"}, {1202, 1202, "CmPlaybackTempo"},
    {2086, 2087, "CmHideAllEmptyStave"}, {1160, 1160, "CmBeamAutoMode(check 1160)"},
    {1162, 1162, "CmBeamAutoMode"},

    {1019, 1019, "CmScoreSettings"}, {1124, 1124, "CmScoreSettings"}, {1021, 1021, "CmParts"},
    {3001, 3001, "CmParts"}, {1200, 1200, "ShowPartStaveSettings"}, {1020, 1020, "CmTitleEdit"},
    {1152, 1154, "CmPlaceholderEdit"}, {1024, 1026, "CmPartLabelRepetition"},
    {1027, 1029, "CmPartFullLabelRepetition"}, {1030, 1032, "CmClefRepetition"},
    {1033, 1035, "CmKeyRepetition"}, {1036, 1038, "CmTimeRepetition"},
    {2092, 2092, "CmClefRepetition"}, {2093, 2093, "CmKeyRepetition"},
    {2094, 2094, "CmTimeRepetition"}, {1039, 1040, "CmPageAlign"},
    {1069, 1069, "Zoom(status bar)"}, {1070, 1070, "FitZoom"}, {1301, 1301, "FitZoom"},
    {1135, 1136, "ZoomStep"}, {1100, 1100, "CmPulltabShowToolboxes(show)"},
    {1388, 1388, "CmPulltabShowToolboxes(hide)"}, {1115, 1118, "DisplayVoice"},
    {1126, 1129, "MuteVoice"}, {1170, 1171, "CmSelectedPitchNameShow"},
    {1172, 1173, "DisplayPitchNameInRange"}, {1174, 1174, "SetDefaultPitchNameDisplay"},
    {1310, 1312, "CmChordDisplay"}, {1313, 1315, "ChordFlag"}, {2210, 2210, "CmChordFontstyle"},
    {2177, 2177, "CmVoiceColor"}, {2088, 2088, "CmPitchColor"}, {2081, 2081, "CmEditSelectedTuning"},
    {2028, 2028, "CmDrumkitMapEdit"}, {2057, 2057, "CmDrumkitMapEdit"},
    {2064, 2064, "CmSelectedChangeOrientation"}, {2085, 2085, "CmSystemExtraSpace"},
    {1382, 1382, "CmLyricsStyle"}, {1380, 1380, "KeySingleStaffOnly"},

    {2096, 2101, "CmSetAccidental"}, {2103, 2109, "CmSetDuration"}, {2110, 2113, "CmSetDots"},
    {2114, 2115, "CmAddGraceNote"}, {2116, 2117, "CmCnvtToGraceNote"},
    {2118, 2121, "CmSetArpeggio"}, {2122, 2133, "CmSetIndeterminateSlide"},
    {2134, 2134, "CmSetShiftSlide"}, {2135, 2135, "CmRemoveGlissando"},
    {2136, 2138, "CmSetGlissando"}, {2139, 2148, "CmSetTremolo"},
    {2149, 2161, "CmSetArticulation"}, {2211, 2211, "CmRemoveStringArticulation"},
    {2212, 2213, "CmSetStringArticulation"}, {2067, 2071, "CmSetNotehead"},
    {2189, 2192, "CmSetNotehead"}, {2072, 2072, "CmSetPitchParenthesis"},

    {4000, 4001, "SetTool"}, {4010, 4025, "SetTool"}, {4037, 4056, "SetTool"},
    {4058, 4064, "SetTool"}, {4066, 4080, "SetTool"}, {4082, 4089, "SetTool"},
    {4091, 4091, "SetTool"}, {4093, 4106, "SetTool"}, {4118, 4121, "SetTool"},
    {4123, 4127, "SetTool"}, {4003, 4003, "CmCursorTool"}, {4004, 4004, "CmBarTool"},
    {4007, 4008, "CmBarTool"}, {4005, 4005, "CmPanTool"}, {4006, 4006, "CmZoomTool"},
    {4034, 4034, "CmTextTool"}, {4035, 4035, "CmLyricsTool"},
    {4026, 4026, "CmToggleTieSingle"}, {4027, 4027, "CmToggleTieMultiple"},
    {4029, 4032, "CmSetVoice"}, {4090, 4090, "SetTool(custom time signature)"},
    {4108, 4112, "SetBeamBreak"}, {1073, 1073, "CmNoteTool"}, {2026, 2026, "CmNoteTool"},
    {2029, 2029, "CmNoteTool"}, {1074, 1074, "CmRestTool"}, {1075, 1075, "CmNotesMenu"},
    {1076, 1076, "CmRestsMenu"}, {1077, 1077, "CmDynamicsTool"}, {1078, 1078, "CmDynamicsMenu"},
    {1079, 1079, "CmAccentTool"}, {1080, 1080, "CmDynamicAccentsMenu"},
    {1131, 1131, "CmRelationshipTool"}, {1132, 1132, "CmRelationshipsMenu"},
    {1137, 1137, "CmVoltaTool"}, {1138, 1138, "CmVoltaMenu"}, {1161, 1161, "CmBeamsMenu"},
    {1180, 1180, "CmOctaveMarkTool"}, {1181, 1181, "CmOctaveMarkMenu"},
    {1190, 1190, "CmPedalLinesTool"}, {1191, 1191, "CmPedalLineMenu"},
    {1381, 1381, "CmLyricsMenu"},

    {1043, 1043, "CmTabSelect"}, {1044, 1044, "CmTabClose"}, {1119, 1119, "CmTabCloseCurrent"},
    {1120, 1120, "CmTabNext"}, {1121, 1121, "CmTabPrevious"},

    {1041, 1041, "CmPlay"}, {1042, 1042, "CmStop"}, {1101, 1101, "CmPlayStop"},
    {1103, 1103, "CmPlayMenu"}, {1104, 1104, "CmPlayRepetition"},
    {1108, 1108, "CmPlayPitchOption"}, {1210, 1210, "CmPlaybackTempoScaleMenu"},
    {2045, 2045, "Metronome"}, {2046, 2046, "CmMetronomeVolumePopup(true)"},
    {2049, 2049, "CmMetronomeVolumePopup(false)"}, {2047, 2047, "CmMidiPerformanceModeToggleMenu"},
    {2043, 2043, "MidiTempoDetection"}, {2044, 2044, "CmAudioOptions"},
    {2048, 2048, "CmAudioOptions"}, {1125, 1125, "CmAudioOptions"},
    {2052, 2053, "AudioDeviceTimer"}, {2054, 2054, "CmOnscreenKeyboard"},
    {2078, 2078, "CmKeyboardDocked"}, {2079, 2079, "CmKeyboardFloat"},
    {2080, 2080, "CloseOnscreenKeyboard"}, {5001, 5001, "CmMusicTranscriber"},

    {2020, 2020, "CmGuitarTab"}, {2027, 2027, "CmDrumTab"}, {2073, 2073, "CmHelptab"},
    {2022, 2022, "CmNewVoiceAndGuitarScore"}, {2023, 2023, "CmNewChord"},
    {2024, 2024, "CmShowFretboard"}, {3100, 3100, "CmShowFretboard"},
    {2167, 2167, "CmBlankSnareDrum"}, {2040, 2041, "DrumInstrumentApplyAll"},

    {7001, 7001, "CmPullTabNote"}, {7002, 7002, "CmPullTabToolboxGroup"},
    {7003, 7003, "CmPullTabPlayback"},

    {2015, 2016, "LOpenHelpPage"}, {2018, 2018, "LOpenHelpPage"}, {2055, 2055, "LOpenHelpPage"},
    {2168, 2168, "CmHelp"}, {2169, 2169, "CmHelpForum"}, {2170, 2170, "CmHelpFaq"},
    {2214, 2214, "CmHelpSendBugReport"}, {2200, 2200, "CmVideoGetStarted"},
    {2201, 2201, "CmVideoTranscriber"}, {2205, 2205, "CmVideoTranscriber"},
    {2202, 2202, "CmVideoChords"}, {2203, 2203, "CmVideoVSTi"}, {2206, 2206, "CmVideoVSTi"},
    {2063, 2063, "InfoBarButton"}, {1385, 1385, "InfoBarButton"},
    {2076, 2076, "InfoBarButton"}, {1387, 1387, "InfoBarButton"},
    {2013, 2014, "GuidanceDone"}, {1049, 1049, "ignored"},
};

// Ids of the default branch that only the base acts on: the ribbon's
// Score and Edit tabs, the hidden "Auto Format New Notes" toggle (the
// ribbon checks it itself), the item that holds the zoom submenu and the
// Export submenu item that InitDialog removes.
const std::set<int> kBaseOnly = {1046, 1047, 1071, 1290, 1390};

TEST_F(MVMainDialogDispatchTest, EveryIdOfTheSwitchReachesItsHandlerAndNothingElseHasARow)
{
    std::set<int> named;
    for (const Expected& e : kSwitch)
        for (int id = e.first; id <= e.last; ++id) {
            EXPECT_TRUE(named.insert(id).second) << "listed twice: " << id;
            const MVMainDialogCommandRow* row = MVMainDialogFindCommandRow(id);
            ASSERT_NE(row, nullptr) << id;
            EXPECT_STREQ(row->handler, e.handler) << id;
            EXPECT_NE(row->run, nullptr) << id;
        }
    // No other id has a row: the default branch's ids (the gaps of the
    // tools among them) and 1133 go past the switch.
    for (int id = 0; id < 10000; ++id) {
        if (!named.count(id)) {
            EXPECT_EQ(MVMainDialogFindCommandRow(id), nullptr) << id;
        }
    }
}

TEST_F(MVMainDialogDispatchTest, RowTablesAreOrdered)
{
    // The lookup halves the table: a row out of order or overlapping would
    // hide its neighbours.
    int count = 0;
    const MVMainDialogCommandRow* rows = MVMainDialogHandlerRows(count);
    ASSERT_GT(count, 0);
    for (int i = 0; i < count; ++i) {
        EXPECT_LE(rows[i].first, rows[i].last) << rows[i].handler;
        if (i > 0) {
            EXPECT_LT(rows[i - 1].last, rows[i].first) << rows[i].handler;
        }
        EXPECT_NE(rows[i].run, nullptr) << rows[i].handler;
    }
}

TEST_F(MVMainDialogDispatchTest, TheDefaultBranchDecodesThenCallsTheBaseThenActsOnItsRanges)
{
    // Recent files and string counts act only after the base has seen them;
    // the legacy recent-file list is empty after start-up.
    EXPECT_EQ(Dispatch(1054), (Lines{"base 1054"}));
    EXPECT_EQ(Dispatch(1063), (Lines{"base 1063"}));
    EXPECT_EQ(Dispatch(3111), (Lines{"base 3111", "ToolboxGroup.SetTool 116"}));
    // A decoder that takes the id ends the chain, and the base still sees it:
    // the tempo scale writes its button and records nothing.
    EXPECT_EQ(Dispatch(1261), (Lines{"base 1261"}));
    EXPECT_STREQ(main->szTempoScaleText, "10%");
    // The other tempo and drum decoders record nothing: without a score the tempo
    // ones take their ids, the drum ones pass them on.
    for (int id : {1221, 1237, 1248, 2030, 2062})
        EXPECT_EQ(Dispatch(id), (Lines{"base " + std::to_string(id)})) << id;
    // The gaps inside the decoders' ranges and beside them reach the base only.
    // The help links have one link (9021): the ids after it are not theirs.
    for (int id : {1228, 1230, 1238, 1249, 1273, 2038, 2050, 9022, 9039, 9040})
        EXPECT_EQ(Dispatch(id), (Lines{"base " + std::to_string(id)})) << id;
    EXPECT_TRUE(gOpenedPages.empty());
    // The Help menu's one link opens its page.
    EXPECT_EQ(Dispatch(9021), (Lines{"base 9021"}));
    ASSERT_EQ(gOpenedPages.size(), 1u);
    EXPECT_EQ(gOpenedPages[0], "https://reriru.example/notation/tutorial.html");
    // The tutorial commands open the page at their topic.
    const struct {
        int id;
        const char* anchor;
    } tutorials[] = {{2200, "start"}, {2201, "transcribe"}, {2202, "placing"},
                     {2203, "vsti"},  {2205, "transcribe"}, {2206, "vsti"}};
    for (const auto& t : tutorials) {
        gOpenedPages.clear();
        Dispatch(t.id);
        ASSERT_EQ(gOpenedPages.size(), 1u) << t.id;
        EXPECT_EQ(gOpenedPages[0], std::string("https://reriru.example/notation/tutorial.html#") + t.anchor) << t.id;
    }
}

TEST_F(MVMainDialogDispatchTest, GapsOfTheToolRangeReachTheBaseAndSelectNoTool)
{
    MVScoreWindow* w = Open();
    main->Command(4016, 0);
    ASSERT_EQ(w->view.nToolID, static_cast<MVToolID>(16));
    for (int id : {4002, 4009, 4028, 4033, 4036, 4057, 4065, 4081, 4092, 4107, 4113, 4114, 4115, 4116, 4117, 4122}) {
        EXPECT_EQ(Dispatch(id), (Lines{"base " + std::to_string(id)})) << id;
        EXPECT_EQ(w->view.nToolID, static_cast<MVToolID>(16)) << id;
        EXPECT_EQ(main->nToolID, static_cast<MVToolID>(16)) << id;
    }
    // Named tool ids act through their own handlers, past the base.
    EXPECT_EQ(Dispatch(4003), Lines{});
    EXPECT_EQ(w->view.nToolID, kMVToolSelection);
    EXPECT_EQ(Dispatch(4005), Lines{});
    EXPECT_EQ(w->view.nToolID, static_cast<MVToolID>(5));
}

TEST_F(MVMainDialogDispatchTest, OnlyTheKeyWindowCommandLeavesATransientMessageAndStickyHintsStay)
{
    Open();
    main->ShowInfoBar("A transient message", "Got It", -1);
    main->Command(1133, 0);
    EXPECT_TRUE(main->infoBar.IsShown());
    EXPECT_TRUE(main->bInfoBarShown);
    main->Command(1049, 0); // accepted and ignored, but still a command
    EXPECT_FALSE(main->infoBar.IsShown());
    EXPECT_FALSE(main->bInfoBarShown);

    // Each sticky hint keeps the bar over other commands until its own
    // button: 2063, 1385 and 2076 hide the bar; 1387 leaves it.
    struct Sticky {
        bool MainDialog::*flag;
        int button;
        bool hides;
    };
    const Sticky stickies[] = {{&MainDialog::bInfoBarFretGuide, 2063, true},
                               {&MainDialog::bInfoBarAutoFormat, 1385, true},
                               {&MainDialog::bInfoBarSemitone, 2076, true},
                               {&MainDialog::bInfoBarRadialMenu, 1387, false}};
    for (const Sticky& s : stickies) {
        main->ShowInfoBar("A hint", "Got It", s.button);
        main->*s.flag = true;
        for (int id : {1380, 1049, 2002})
            main->Command(id, 0);
        EXPECT_TRUE(main->infoBar.IsShown()) << s.button;
        main->Command(s.button, 0);
        EXPECT_FALSE(main->*s.flag) << s.button;
        EXPECT_EQ(main->infoBar.IsShown(), !s.hides) << s.button;
        main->Command(1049, 0);
        EXPECT_FALSE(main->infoBar.IsShown()) << s.button;
    }
    char value[260];
    LUserSettingGetString("Settings", "ShowRadialInfobar", "", value);
    EXPECT_STREQ(value, "0");
}

TEST_F(MVMainDialogDispatchTest, ZoomStepsByAFixedFactorAndZoomsTheView)
{
    MVScoreWindow* w = Open();
    // 100 % is the page at its physical size: 72 points to 25.4 mm.
    const float physical = float(int(w->view.GetBackingScaleFactor() * 72)) / 25.4f;
    auto percent = [&] { return w->view.GetScale() / physical * 100; };
    main->Zoom(100);
    EXPECT_NEAR(w->view.GetScale(), physical, physical * 1e-4f);

    // The main window's status bar has no zoom controls: the steps start
    // from the view's zoom, multiply or divide it by 1.25 (at least one
    // point) and stay within its 10-400 %.
    const struct {
        int command, from, to;
    } steps[] = {{1135, 100, 125}, {1135, 20, 25}, {1135, 350, 400}, {1135, 400, 400}, {1135, 10, 13},
                 {1136, 100, 80},  {1136, 25, 20}, {1136, 11, 10},   {1136, 10, 10}};
    for (const auto& s : steps) {
        main->Zoom(s.from);
        ASSERT_NEAR(percent(), s.from, 0.01) << s.from;
        main->Command(s.command, 0);
        EXPECT_NEAR(percent(), s.to, 0.01) << s.command << " from " << s.from;
    }
    // The zoom list's presets act after the base: 1291 is entry 0, 400 %.
    main->Zoom(100);
    EXPECT_EQ(Dispatch(1291), Lines{"base 1291"});
    EXPECT_NEAR(percent(), 400, 0.01);
    EXPECT_EQ(Dispatch(1295), Lines{"base 1295"});
    EXPECT_NEAR(percent(), 100, 0.01);
    // Fit to view: the whole page in the view, never below the view's
    // minimum.
    main->Command(1301, 0);
    const float fitted = percent();
    EXPECT_GE(fitted, 10 - 0.01);
    EXPECT_LE(fitted, 400 + 0.01);
    main->Zoom(250);
    main->Command(1070, 0);
    EXPECT_NEAR(percent(), fitted, 0.01);
    // Without a reading from the status bar 1069 leaves the zoom.
    main->Command(1069, 0);
    EXPECT_NEAR(percent(), fitted, 0.01);

    // Without a score the commands do nothing.
    main->CloseScoreWindow(w);
    for (int id : {1135, 1136, 1070, 1301, 1069, 1291})
        main->Command(id, 0);
}

TEST_F(MVMainDialogDispatchTest, ViewCommandsWithoutAScoreDoNothingAndWithOneChangeTheView)
{
    // Without a focused score: no crash, no record, no playback stop.
    for (int id : {1115, 1118, 1126, 1129, 1380, 1020, 1152, 1154, 1170, 1174, 2064, 2085, 1382, 4108, 4112, 1135,
                   1136, 1070, 1301})
        EXPECT_EQ(Dispatch(id), Lines{}) << id;

    MVScoreWindow* w = Open();
    main->Command(1116, 0);
    EXPECT_FALSE(w->view.bVoiceShown[1]);
    EXPECT_TRUE(w->view.bVoiceShown[0]);
    main->Command(1116, 0);
    EXPECT_TRUE(w->view.bVoiceShown[1]);
    const bool single = w->view.bKeySingleStaffOnly;
    main->Command(1380, 0);
    EXPECT_EQ(w->view.bKeySingleStaffOnly, !single);
    // The default for new chords only; the score is not touched.
    main->Command(1314, 0);
    EXPECT_EQ(LUserSettingGet<int>("Settings", "ChordFlag", 0), 2);
    EXPECT_TRUE(w->GetScore()->bUnmodified);
    // Note names shown by default: one undoable step on the score.
    const bool names = w->GetScore()->bShowPitchNames;
    main->Command(1174, 0);
    EXPECT_EQ(w->GetScore()->bShowPitchNames, !names);
    main->Command(1012, 0);
    EXPECT_EQ(w->GetScore()->bShowPitchNames, names);
    // All bars selected, on every stave.
    main->Command(2042, 0);
    EXPECT_EQ(w->view.nBarSelectionStart, 0);
    EXPECT_EQ(w->view.nBarSelectionCount, w->GetScore()->barCount);
    EXPECT_EQ(w->view.nBarSelectionStave, -1);
    // Append measure adds a bar.
    const unsigned bars = w->GetScore()->barCount;
    main->Command(1016, 0);
    EXPECT_EQ(w->GetScore()->barCount, bars + 1);
}

TEST_F(MVMainDialogDispatchTest, NotationCommandsChangeTheSelectedPitchAndAStepThatChangesNothingIsNotRecorded)
{
    MVScoreWindow* w = Open();
    MVEditorView& view = w->view;
    delete view.pScore;
    view.pScore = mvtest::ScoreBuilder()
                      .Part("Piano", {mvtest::Standard()})
                      .Bars(1)
                      .Note(0, 0, 0, 0.65f, MVNoteTypeQuarter, {35})
                      .Build()
                      .release();
    view.UpdateScene();
    MVNote* note = view.pScore->GetCell(0, 0)->voices[0].notes.GetHead();
    ASSERT_NE(note, nullptr);
    MVPitch* pitch = note->pitches[0];

    // Nothing selected: the property commands leave the note alone, and an
    // articulation points at More Symbols on the notation tab.
    for (int id : {2098, 2104, 2111, 2150})
        main->Command(id, 0);
    EXPECT_EQ(view.commandStack.currentIndex, -1);
    EXPECT_EQ(main->GetCurrentTab(), 3);
    EXPECT_STREQ(main->szRibbonTip, "Select a note to use the More Symbols tool");

    view.Select(&pitch->links[MVPitch::kNoteHeadLink]);
    ASSERT_EQ(view.GetSelectedPitch(), pitch);
    main->Command(2105, 0); // the quarter it is already
    main->Command(2110, 0); // no dots, as it has
    EXPECT_EQ(view.commandStack.currentIndex, -1);
    main->Command(2098, 0);
    EXPECT_EQ(pitch->accidental, MVAccidentalSharp);
    main->Command(2104, 0);
    EXPECT_EQ(note->noteType, MVNoteTypeHalf);
    main->Command(2111, 0);
    EXPECT_EQ(note->dots, 1u);
    EXPECT_EQ(view.commandStack.currentIndex, 2);
    main->Command(1012, 0);
    EXPECT_EQ(note->dots, 0u);
}

TEST_F(MVMainDialogDispatchTest, FlagCommandsFlipTheirFieldAndTheMetronomeGoesToTheInputOrThePlayback)
{
    main->Command(2041, 0);
    EXPECT_TRUE(main->bDrumInstrumentApplyAll);
    main->Command(2040, 0);
    EXPECT_FALSE(main->bDrumInstrumentApplyAll);
    main->Command(2013, 0);
    main->Command(2014, 0);
    EXPECT_EQ(main->nChordDisplayGuidance, 3);
    EXPECT_EQ(main->nDiagramHidingGuidance, -1);

    // Tempo detection turns on only over a score, and off always.
    main->Command(2043, 0);
    EXPECT_FALSE(main->bMidiTempoMode);
    Open();
    main->Command(2043, 0);
    EXPECT_TRUE(main->bMidiTempoMode);
    main->Command(2043, 0);
    EXPECT_FALSE(main->bMidiTempoMode);

    main->bMidiInputEnabled = true;
    std::snprintf(main->szMetronomeOutputName, sizeof main->szMetronomeOutputName, "%s",
                  LSoundPlayerLLCA::kVirtualOutput);
    // Step input: its own clicks sound.
    EXPECT_EQ(Dispatch(2045), Lines{});
    EXPECT_TRUE(main->bMetronomeEnabled);
    EXPECT_TRUE(main->bMidiInputMetronomeSounding);
    EXPECT_TRUE(main->metronomeSound.IsPlaying());
    main->midiPlayer.nState = 3; // playing
    // While playing it is the playback's metronome, which stops the clicks.
    EXPECT_EQ(Dispatch(2045), Lines{});
    EXPECT_FALSE(main->bMetronomeEnabled);
    EXPECT_FALSE(main->metronomeSound.IsPlaying());
    main->midiPlayer.nState = 0;
    // The application menu's settings open the options at page 0.
    int page = -1;
    mvtest::ActOnNextModal<LPropertySheet>([&](LPropertySheet& sheet) { page = sheet.GetTabView()->GetCurrentTab(); });
    m_log.Clear();
    main->Command(kCmSettings, 0);
    const std::string pref = std::to_string(kCmSettings);
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log()[0], "base " + pref);
    EXPECT_EQ(page, 0);
}

TEST_F(MVMainDialogDispatchTest, EveryMenuItemRibbonButtonAndKeyReachesAHandlerOrStandIn)
{
    std::vector<std::pair<int, std::string>> walked;
    int rows = 0;
    const LMenuItem* menu = MVMainDialogMenuRows(rows);
    ASSERT_EQ(rows, 391);
    for (int i = 0; i < rows; ++i) {
        const int id = menu[i].command < 0 ? -menu[i].command : menu[i].command;
        if (id > 1) // 0 separators, -1 submenus and their ends
            walked.push_back({id, std::string("menu ") + (menu[i].text ? menu[i].text : "")});
    }
    for (const LTabbedToolBarTab* tab = MVMainDialogRibbonTabs(); tab->caption; ++tab) {
        walked.push_back({tab->command, std::string("ribbon tab ") + tab->caption});
        for (int i = 0; i < tab->itemCount; ++i)
            if (tab->items[i].command != 0)
                walked.push_back({tab->items[i].command, std::string("ribbon ") + tab->items[i].tooltip});
    }
    for (const LKeyToCommandMap& k : keyMap)
        walked.push_back({k.command, "key " + std::to_string(k.key.GetValue())});
    ASSERT_GT(walked.size(), 400u);

    Open();
    for (const auto& [id, where] : walked) {
        if (MVMainDialogFindCommandRow(id))
            continue;
        if (kBaseOnly.count(id)) {
            EXPECT_EQ(Dispatch(id), (Lines{"base " + std::to_string(id)})) << where;
            continue;
        }
        // The help link is built: it opens its page.
        if (id == 9021) {
            gOpenedPages.clear();
            Dispatch(id);
            EXPECT_EQ(gOpenedPages.size(), 1u) << where;
            continue;
        }
        // The default branch: a decoder or a range must take it.
        const Lines log = Dispatch(id);
        EXPECT_GE(log.size(), 2u) << where << " (" << id << ") reaches only the base";
    }
}

} // namespace
