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
#include "mac/LPropertySheet.h"
#include "platform/PDesktop.h"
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
        MVCommandStandIn("base", id);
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
        MVStandInLog::pLog = &m_log;
    }
    void TearDown() override
    {
        MVStandInLog::pLog = nullptr;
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
    bool standIn;
};

// The lists of the switch, group by group: file and document, export and
// sending, toolbar menus, edit, score and view, notation, tools, tabs,
// playback, tablature and drums, pull tabs, help and guidance.
const Expected kSwitch[] = {
    {1000, 1000, "CmNew(wizard)", false}, {2091, 2091, "CmNew(wizard)", false},
    {1001, 1001, "CmNew(standard)", false}, {1151, 1151, "CmNew(tablature)", false},
    {1155, 1155, "CmNew(drums)", false}, {2171, 2171, "CmNew(numbered)", false},
    {1156, 1156, "CmNew(grand staff)", false}, {1002, 1002, "CmOpen", false}, {2175, 2175, "CmOpen", false},
    {1003, 1003, "CmClose", false}, {1004, 1004, "CmSave", false}, {1005, 1005, "CmSaveAs", false},
    {2172, 2172, "CmSaveScore", false}, {1090, 1090, "CmImportImage", false}, {1362, 1362, "CmImportImage", false},
    {1361, 1361, "CmImportMusicXML", false}, {2188, 2188, "CmAddImage", false}, {1052, 1052, "CmImportMidi", false},
    {2174, 2174, "RecentFileListClear", false}, {2204, 2204, "OpenSampleScore", false},
    {2207, 2209, "CmSampleFileLoad", false},

    {1007, 1007, "ExportAudio(midi)", false}, {1105, 1105, "ExportAudio(audio)", false},
    {1006, 1006, "CmExportImage", false}, {1102, 1102, "CmExportPDF", false}, {1106, 1106, "CmExport", false},
    {1008, 1008, "CmPrint", false}, {1330, 1330, "CmPrintPreview", false}, {1353, 1353, "CmSaveToDropBox", true},
    {1354, 1354, "CmDownloadFromDropBox", true}, {1355, 1355, "CmSaveToGoogleDrive", true},
    {1356, 1356, "CmDownloadFromGoogleDrive", true}, {1357, 1357, "CmSendToEmail", false},
    {2012, 2012, "RevealLastExport", false},

    {1107, 1107, "CmExportMenu", false}, {1122, 1122, "CmVoiceMenu", false}, {1123, 1123, "CmSignatureMenu", false},
    {1134, 1134, "CmBarLineRepeatMenu", false}, {1150, 1150, "CmNewDropdownMenu", false},
    {1220, 1220, "CmPlaybackTempoMenu", false}, {1340, 1340, "CmAddMeasureMenu", false},
    {1351, 1351, "CmAutoLayoutMenu", false}, {1352, 1352, "CmCloudDropdownMenu", false},
    {1360, 1360, "CmPrintMenu", false}, {1384, 1384, "CmShowAutoFormatList", false},
    {1386, 1386, "CmBarlineMenu", false}, {2021, 2021, "CmNewTablatureDropdownMenu", false},
    {2025, 2025, "CmChordDisplayMenu", false}, {2039, 2039, "CmDrumInstrumentsDropdownMenu", false},
    {2056, 2056, "CmDrumkitMapDropdownMenu", false}, {2066, 2066, "CmDrumsNoteheadMenu", false},
    {2077, 2077, "CmKeyboardMenu", false}, {2095, 2095, "CmMoreSymbolsMenu", false},
    {2166, 2166, "CmBlankDrumMenu", false}, {2173, 2173, "CmSaveExportMenu", false},
    {2176, 2176, "CmOpenRecentMenu", false}, {3101, 3101, "CmPanelStringNumMenu", false},
    {7004, 7004, "CmPlaybackHamburgerMenu", false},

    {1009, 1009, "CmCut", false}, {1010, 1010, "CmCopy", false}, {1011, 1011, "CmPaste", false},
    {1012, 1012, "CmUndo", false}, {1013, 1013, "CmRedo", false}, {1017, 1017, "CmDelete", false},
    {1018, 1018, "CmCancelOp", false}, {2042, 2042, "CmSelectAllBars", false}, {1022, 1022, "CmSelect", false},
    {1014, 1014, "CmAutoLayout", false}, {1350, 1350, "CmAutoLayout", false}, {1064, 1064, "CmAutoLayoutBar", false},
    {1065, 1065, "CmAutoLayoutToggle", false}, {1072, 1072, "CmAutoLayoutWithOption", false},
    {1383, 1383, "CmAutoFormat", false}, {1015, 1015, "CmInsertBar(before)", false},
    {1341, 1341, "CmInsertBar(after)", false}, {1016, 1016, "CmAppendBar", false}, {1342, 1342, "CmDeleteBar", false},
    {1066, 1067, "CmMoveBar", false}, {1281, 1282, "CmSetBarLayoutControl", false},
    {1051, 1051, "CmTranspose", false}, {1139, 1139, "CmEditTempo", false}, {1202, 1202, "CmPlaybackTempo", false},
    {2086, 2087, "CmHideAllEmptyStave", false}, {1160, 1160, "CmBeamAutoMode(check 1160)", false},
    {1162, 1162, "CmBeamAutoMode", false},

    {1019, 1019, "CmScoreSettings", false}, {1124, 1124, "CmScoreSettings", false}, {1021, 1021, "CmParts", false},
    {3001, 3001, "CmParts", false}, {1200, 1200, "ShowPartStaveSettings", false}, {1020, 1020, "CmTitleEdit", false},
    {1152, 1154, "CmPlaceholderEdit", false}, {1024, 1026, "CmPartLabelRepetition", false},
    {1027, 1029, "CmPartFullLabelRepetition", false}, {1030, 1032, "CmClefRepetition", false},
    {1033, 1035, "CmKeyRepetition", false}, {1036, 1038, "CmTimeRepetition", false},
    {2092, 2092, "CmClefRepetition", false}, {2093, 2093, "CmKeyRepetition", false},
    {2094, 2094, "CmTimeRepetition", false}, {1039, 1040, "CmPageAlign", false},
    {1069, 1069, "Zoom(status bar)", false}, {1070, 1070, "FitZoom", false}, {1301, 1301, "FitZoom", false},
    {1135, 1136, "ZoomStep", false}, {1100, 1100, "CmPulltabShowToolboxes(show)", false},
    {1388, 1388, "CmPulltabShowToolboxes(hide)", false}, {1115, 1118, "DisplayVoice", false},
    {1126, 1129, "MuteVoice", false}, {1170, 1171, "CmSelectedPitchNameShow", false},
    {1172, 1173, "DisplayPitchNameInRange", false}, {1174, 1174, "SetDefaultPitchNameDisplay", false},
    {1310, 1312, "CmChordDisplay", false}, {1313, 1315, "ChordFlag", false}, {2210, 2210, "CmChordFontstyle", false},
    {2177, 2177, "CmVoiceColor", false}, {2088, 2088, "CmPitchColor", false}, {2081, 2081, "CmEditSelectedTuning", false},
    {2028, 2028, "CmDrumkitMapEdit", false}, {2057, 2057, "CmDrumkitMapEdit", false},
    {2064, 2064, "CmSelectedChangeOrientation", false}, {2085, 2085, "CmSystemExtraSpace", false},
    {1382, 1382, "CmLyricsStyle", false}, {1380, 1380, "KeySingleStaffOnly", false},

    {2096, 2101, "CmSetAccidental", false}, {2103, 2109, "CmSetDuration", false}, {2110, 2113, "CmSetDots", false},
    {2114, 2115, "CmAddGraceNote", false}, {2116, 2117, "CmCnvtToGraceNote", false},
    {2118, 2121, "CmSetArpeggio", false}, {2122, 2133, "CmSetIndeterminateSlide", false},
    {2134, 2134, "CmSetShiftSlide", false}, {2135, 2135, "CmRemoveGlissando", false},
    {2136, 2138, "CmSetGlissando", false}, {2139, 2148, "CmSetTremolo", false},
    {2149, 2161, "CmSetArticulation", false}, {2211, 2211, "CmRemoveStringArticulation", false},
    {2212, 2213, "CmSetStringArticulation", false}, {2067, 2071, "CmSetNotehead", false},
    {2189, 2192, "CmSetNotehead", false}, {2072, 2072, "CmSetPitchParenthesis", false},

    {4000, 4001, "SetTool", false}, {4010, 4025, "SetTool", false}, {4037, 4056, "SetTool", false},
    {4058, 4064, "SetTool", false}, {4066, 4080, "SetTool", false}, {4082, 4089, "SetTool", false},
    {4091, 4091, "SetTool", false}, {4093, 4106, "SetTool", false}, {4118, 4121, "SetTool", false},
    {4123, 4127, "SetTool", false}, {4003, 4003, "CmCursorTool", false}, {4004, 4004, "CmBarTool", false},
    {4007, 4008, "CmBarTool", false}, {4005, 4005, "CmPanTool", false}, {4006, 4006, "CmZoomTool", false},
    {4034, 4034, "CmTextTool", false}, {4035, 4035, "CmLyricsTool", false},
    {4026, 4026, "CmToggleTieSingle", false}, {4027, 4027, "CmToggleTieMultiple", false},
    {4029, 4032, "CmSetVoice", false}, {4090, 4090, "SetTool(custom time signature)", false},
    {4108, 4112, "SetBeamBreak", false}, {1073, 1073, "CmNoteTool", false}, {2026, 2026, "CmNoteTool", false},
    {2029, 2029, "CmNoteTool", false}, {1074, 1074, "CmRestTool", false}, {1075, 1075, "CmNotesMenu", false},
    {1076, 1076, "CmRestsMenu", false}, {1077, 1077, "CmDynamicsTool", false}, {1078, 1078, "CmDynamicsMenu", false},
    {1079, 1079, "CmAccentTool", false}, {1080, 1080, "CmDynamicAccentsMenu", false},
    {1131, 1131, "CmRelationshipTool", false}, {1132, 1132, "CmRelationshipsMenu", false},
    {1137, 1137, "CmVoltaTool", false}, {1138, 1138, "CmVoltaMenu", false}, {1161, 1161, "CmBeamsMenu", false},
    {1180, 1180, "CmOctaveMarkTool", false}, {1181, 1181, "CmOctaveMarkMenu", false},
    {1190, 1190, "CmPedalLinesTool", false}, {1191, 1191, "CmPedalLineMenu", false},
    {1381, 1381, "CmLyricsMenu", false},

    {1043, 1043, "CmTabSelect", false}, {1044, 1044, "CmTabClose", false}, {1119, 1119, "CmTabCloseCurrent", false},
    {1120, 1120, "CmTabNext", false}, {1121, 1121, "CmTabPrevious", false},

    {1041, 1041, "CmPlay", false}, {1042, 1042, "CmStop", false}, {1101, 1101, "CmPlayStop", false},
    {1103, 1103, "CmPlayMenu", false}, {1104, 1104, "CmPlayRepetition", false},
    {1108, 1108, "CmPlayPitchOption", false}, {1210, 1210, "CmPlaybackTempoScaleMenu", false},
    {2045, 2045, "Metronome", false}, {2046, 2046, "CmMetronomeVolumePopup(true)", false},
    {2049, 2049, "CmMetronomeVolumePopup(false)", false}, {2047, 2047, "CmMidiPerformanceModeToggleMenu", false},
    {2043, 2043, "MidiTempoDetection", false}, {2044, 2044, "CmAudioOptions", false},
    {2048, 2048, "CmAudioOptions", false}, {1125, 1125, "CmAudioOptions", false},
    {2052, 2053, "AudioDeviceTimer", false}, {2054, 2054, "CmOnscreenKeyboard", false},
    {2078, 2078, "CmKeyboardDocked", false}, {2079, 2079, "CmKeyboardFloat", false},
    {2080, 2080, "CloseOnscreenKeyboard", false}, {5001, 5001, "CmMusicTranscriber", false},

    {2020, 2020, "CmGuitarTab", false}, {2027, 2027, "CmDrumTab", false}, {2073, 2073, "CmHelptab", false},
    {2022, 2022, "CmNewVoiceAndGuitarScore", false}, {2023, 2023, "CmNewChord", false},
    {2024, 2024, "CmShowFretboard", false}, {3100, 3100, "CmShowFretboard", false},
    {2167, 2167, "CmBlankSnareDrum", false}, {2040, 2041, "DrumInstrumentApplyAll", false},

    {7001, 7001, "CmPullTabNote", false}, {7002, 7002, "CmPullTabToolboxGroup", false},
    {7003, 7003, "CmPullTabPlayback", false},

    {2015, 2016, "LOpenHelpPage", false}, {2018, 2018, "LOpenHelpPage", false}, {2055, 2055, "LOpenHelpPage", false},
    {2168, 2168, "CmHelp", false}, {2169, 2169, "CmHelpForum", false}, {2170, 2170, "CmHelpFaq", false},
    {2214, 2214, "CmHelpSendBugReport", false}, {2200, 2200, "CmVideoGetStarted", false},
    {2201, 2201, "CmVideoTranscriber", false}, {2205, 2205, "CmVideoTranscriber", false},
    {2202, 2202, "CmVideoChords", false}, {2203, 2203, "CmVideoVSTi", false}, {2206, 2206, "CmVideoVSTi", false},
    {2063, 2063, "InfoBarButton", false}, {1385, 1385, "InfoBarButton", false},
    {2076, 2076, "InfoBarButton", false}, {1387, 1387, "InfoBarButton", false},
    {2013, 2014, "GuidanceDone", false}, {1049, 1049, "ignored", false},
};

// Ids of the default branch that only the base acts on: the ribbon's
// Score and Edit tabs, the hidden "Auto Format New Notes" toggle (the
// ribbon checks it itself), the item that holds the zoom submenu and the
// Export submenu item that InitDialog removes.
const std::set<int> kBaseOnly = {1046, 1047, 1071, 1290, 1390};

TEST_F(MVMainDialogDispatchTest, EveryIdOfTheSwitchReachesItsHandlerOrStandInAndNothingElseHasARow)
{
    std::set<int> named;
    for (const Expected& e : kSwitch)
        for (int id = e.first; id <= e.last; ++id) {
            EXPECT_TRUE(named.insert(id).second) << "listed twice: " << id;
            const MVMainDialogCommandRow* row = MVMainDialogFindCommandRow(id);
            ASSERT_NE(row, nullptr) << id;
            EXPECT_STREQ(row->handler, e.handler) << id;
            EXPECT_EQ(row->run == nullptr, e.standIn) << id;
        }
    // No other id has a row: the default branch's ids (the gaps of the
    // tools among them) and 1133 go past the switch.
    for (int id = 0; id < 10000; ++id) {
        if (!named.count(id)) {
            EXPECT_EQ(MVMainDialogFindCommandRow(id), nullptr) << id;
        }
    }
}

TEST_F(MVMainDialogDispatchTest, RowTablesAreOrderedAndABuiltHandlerLeavesNoStandInBehind)
{
    // The lookup halves the tables: a row out of order or overlapping would
    // hide its neighbours.
    for (bool standIns : {false, true}) {
        int count = 0;
        const MVMainDialogCommandRow* rows =
            standIns ? MVMainDialogStandInRows(count) : MVMainDialogHandlerRows(count);
        ASSERT_GT(count, 0);
        for (int i = 0; i < count; ++i) {
            EXPECT_LE(rows[i].first, rows[i].last) << rows[i].handler;
            if (i > 0) {
                EXPECT_LT(rows[i - 1].last, rows[i].first) << rows[i].handler;
            }
            EXPECT_EQ(rows[i].run == nullptr, standIns) << rows[i].handler;
        }
    }
    int count = 0;
    const MVMainDialogCommandRow* standIns = MVMainDialogStandInRows(count);
    for (int i = 0; i < count; ++i)
        for (int id = standIns[i].first; id <= standIns[i].last; ++id)
            EXPECT_EQ(MVMainDialogFindCommandRow(id), &standIns[i]) << "shadowed stand-in " << id;
}

TEST_F(MVMainDialogDispatchTest, StandInsRecordTheirIdAndThoseOfTheViewNeedAFocusedScore)
{
    int count = 0;
    const MVMainDialogCommandRow* rows = MVMainDialogStandInRows(count);
    for (bool withScore : {false, true}) {
        if (withScore)
            Open();
        for (int i = 0; i < count; ++i)
            for (int id = rows[i].first; id <= rows[i].last; ++id) {
                const bool acts = withScore || !(rows[i].flags & kMVCommandNeedsView);
                const Lines expected = acts ? Lines{std::string(rows[i].handler) + " " + std::to_string(id)} : Lines{};
                EXPECT_EQ(Dispatch(id), expected) << id << (withScore ? " with a score" : " without a score");
            }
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

TEST_F(MVMainDialogDispatchTest, ZoomStepsToTheNextMultipleOfTenAndZoomsTheView)
{
    MVScoreWindow* w = Open();
    // 100 % is the page at its physical size: 72 points to 25.4 mm.
    const float physical = float(int(w->view.GetBackingScaleFactor() * 72)) / 25.4f;
    auto percent = [&] { return w->view.GetScale() / physical * 100; };
    main->Zoom(100);
    EXPECT_NEAR(w->view.GetScale(), physical, physical * 1e-4f);

    // The main window's status bar has no zoom controls: the steps start
    // from the view's zoom and stay within its 10-400 %.
    const struct {
        int command, from, to;
    } steps[] = {{1135, 100, 110}, {1135, 105, 110}, {1135, 395, 400}, {1135, 400, 400},
                 {1136, 100, 90},  {1136, 105, 100}, {1136, 11, 10},   {1136, 10, 10}};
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
    // Fit to view: the score's extent over the view's in the direction
    // where it is relatively smaller, never below the view's minimum.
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
    ASSERT_EQ(rows, 390);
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
