#include "app/mainwindow/MainDialog.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/dialogs/MVScoreDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/interchange/MVMusicXMLToScore.h"
#include "app/mainwindow/MVMainDialogTables.h"
#include "app/model/MVScore.h"
#include "app/layout/MVPathManager.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/sound/LDeviceHandler.h"
#include "library/sound/LSoundCache.h"
#include "library/widgets/LDialogMenu.h"
#include "mac/dialogs/LAlert.h"
#include "mac/windows/LKey.h"
#include "mac/menus/LMainMenu.h"
#include "mac/menus/LPopupMenu.h"
#include "mac/controls/LPaintControl.h"
#include "platform/windows/PView.h"
#include "mac/services/LProblemReport.h"

namespace {

// "Settings" values that count as on unless they begin with "0".
bool SettingOn(const char* name)
{
    char value[260];
    LUserSettingGetString("Settings", name, "", value);
    return value[0] != '0';
}

} // namespace

MainDialog::MainDialog()
{
    pWindow = this;
    bPlayNoteAtPlacement = SettingOn("PlayPitch");
    bPlayRepeats = SettingOn("PlayRepetition");
    bShowRadialMenu = SettingOn("ShowRadialMenu");
    bShowNoteTools = SettingOn("ShowNoteTools");
    bShowToolboxGroup = SettingOn("ShowToolboxGroup");
    bShowPlayback = SettingOn("ShowPlayback");
    {
        char value[260];
        LUserSettingGetString("Settings", "HideToolboxes", "", value);
        bHideToolboxes = value[0] && value[0] != '0';
    }
    nStandardScoreOpen = ReadGuidanceCounter("StandardScoreOpen");
    nTablatureScoreOpen = ReadGuidanceCounter("TablatureScoreOpen");
    nDrumScoreOpen = ReadGuidanceCounter("DrumScoreOpen");
    nNumberedScoreOpen = ReadGuidanceCounter("NumberedScoreOpen");
    if (const int output = GetMidiOutIndex(); output > 0)
        player.SelectDevice(unsigned(output));
    midiRecorder.SetNotify(this);
}

MainDialog::~MainDialog()
{
    // The score windows go with the panel; nothing may point at them.
    pFocusedScoreWindow = nullptr;
    pFocusedView = nullptr;
    // What DestroyDialog did not get to, in this order: the keyboards, the
    // recorder, the transcriber, the players, then the dialogs, which go
    // before the score windows they show (those go with the panel member).
    delete pDockedKeyboardWindow;
    pDockedKeyboardWindow = nullptr;
    delete pKeyboardWindow;
    pKeyboardWindow = nullptr;
    if (midiRecorder.IsOpen())
        midiRecorder.Close();
    delete pTranscriberWindow;
    pTranscriberWindow = nullptr;
    // The player outlives the body: nothing of it may call back in here.
    soundPlayer.SetNotify(nullptr, 0);
    if (midiPlayer.GetState() != 0)
        midiPlayer.Stop();
    delete pPartsDialog;
    pPartsDialog = nullptr;
    delete pScoreDialog;
    pScoreDialog = nullptr;
}

namespace {

// No experimental-feature offer runs in this build.
bool MainDialogExperimentalOfferAvailable()
{
    return false;
}

// A pull tab on a view surface of its own, light, hidden until laid out.
void MainDialogInitPullTab(MainDialog& window, LPullTab& tab, int id, const char* shown, const char* hidden)
{
    window.AddViewSurface(id, LPaintControlFlags{});
    tab.Init(window, id);
    tab.SetTabLabels(shown, hidden);
    if (PView* view = tab.GetView())
        view->SetToolTip("Show/Hide Panel");
    MainDialog::SetPullTabLightTheme(tab);
    window.ShowControl(id, false);
}

} // namespace

void MainDialog::InitDialog()
{
    pView = GetRootView();
    // 1. The session folder.
    char session[260];
    if (LFile::GetUserDataFolderAppSubFolder("Session", session))
        LFile::CreateFolderTree(session, 0700);
    // What killed runs unpacked from ".mxl" archives goes.
    MVMusicXMLRemoveLeftExtractionFolders();

    // 2. Messages; the button container has no buttons of its own yet.
    HandleInterWinMessage(*this, 1);
    HandleInterWinMessage(*this, 14);
    HandleInterWinMessage(*this, 19);
    HandleInterWinMessage(*this, 20);
    // Devices coming and going reach the window as 2052 and 2053.
    LDeviceHandler::HandleDeviceAddedOrRemoved(*this, 2052, 2053, "LDeviceInterfaceAudio");
    coolButtons.CoolButtonContainerInit(*this);

    // 3. The recent files of the older list file, before the menus show
    // the list.
    MigrateRecentFiles();

    // 4. The menu bar from the table and the key map. A second InitDialog
    // of the process finds its rows built.
    int rows = 0;
    const LMenuItem* menu = MVMainDialogMenuRows(rows);
    LMainMenu::AddApplicationMenuItems(*this);
    LMainMenu::SetMenu(*this, menu, rows, keyMap, 88, this);
    LMainMenu::AttachMenuBar(*this);
    // The zoom steps, largest first; the submenu lists them smallest first.
    static const int kZoom[] = {400, 300, 200, 150, 100, 75, 50, 33, 25, 10};
    if (zoomPercentages.GetCount() == 0)
        for (int z : kZoom)
            zoomPercentages.Add(z);
    InitSetZoomPercentageMenu();

    // 5. The ribbon.
    TabbedToolBarInit(*this, MVMainDialogRibbonTabs(), nullptr, 0, kMainDialogRibbonId);
    // 6. The Help menu's links.
    static const LHelpLinksData kHelpLinks[] = {{"Video Tutorials", "notation/tutorial"}, {nullptr, nullptr}};
    helpLinks.Init(*this, kHelpLinks);
    // 7. Shortcut hints and drop-downs.
    TabbedToolBarInitShortCutKeys(keyMap, 88);
    static const int kDropdowns[][2] = {
        {1106, 1107}, {1008, 1360}, {1350, 1351}, {1073, 1075}, {2026, 1075}, {2029, 1075}, {1074, 1076},
        {1160, 1161}, {1077, 1078}, {1079, 1080}, {1180, 1181}, {1190, 1191}, {1131, 1132}, {1137, 1138},
        {2057, 2056}, {4035, 1381}, {4004, 1386}, {3100, 3101}, {2172, 2173}, {2175, 2176},
    };
    for (const auto& d : kDropdowns)
        HandleToolBarItemDropdown(*this, d[0], d[1]);

    // 8. The title-bar buttons.
    captionToolbar.Init(*this, keyMap, 88);
    captionToolbar.AddButton(330, 1000, "New");
    captionToolbar.AddButton(329, 1002, "Open");
    captionToolbar.AddButton(328, 1004, "Save");
    captionToolbar.AddButton(326, 1012, "Undo");
    captionToolbar.AddButton(327, 1013, "Redo");

    // 9. What this build leaves out of the tables.
    for (int id : {1014, 1064, 1071})
        HideToolBarItem(id, true);
    EnableMenuItem(1015, false);
    EnableToolBarItem(1015, false);
    EnableToolBarItem(1340, false);
    for (int id : {2028, 2091, 2166, 3100, 2172, 2175})
        HideToolBarItem(id, true);
    for (int id : {2092, 2093, 2094, 1383})
        RemoveMenuItem(id);
    if (!MainDialogExperimentalOfferAvailable())
        HideToolBarItem(2188, true);

    // 10. The start background.
    AddViewSurface(kMainDialogBackgroundId, LPaintControlFlags{});
    char text[260];
    std::snprintf(text, sizeof text,
                  "Get %s on your Phone by scanning this QR code with the camera on your device.", "Duveziz");
    startBackground.InitQRBackground(*this, kMainDialogBackgroundId, false, text, false);

    // 11. The tab bar, hidden until a score opens.
    AddViewSurface(kMainDialogTabBarId, LPaintControlFlags{});
    std::snprintf(tabBar.closeButtonTooltip, sizeof tabBar.closeButtonTooltip, "Close tab  (%s+W)",
                  LKeyModifierDisplayName(kLKeyCommand));
    tabBar.ShowCloseButtons(true);
    tabBar.afterSelectCommand = 1043;
    tabBar.closeCommand = 1044;
    tabBar.Init(*this, kMainDialogTabBarId);
    ShowControl(kMainDialogTabBarId, false);

    // 13. The score panel and the note toolbox, hidden.
    scoreWindowPanel.Init(*this, 1, 1);
    scoreWindowPanel.ShowWindow(false);
    noteToolbox.Init(*this, 1, 1);
    noteToolbox.ShowWindow(false);

    // 14. The pull tabs.
    MainDialogInitPullTab(*this, noteToolsPullTab, kMainDialogNoteToolsPullTabId, "Hide Note Tools",
                          "Show Note Tools");
    noteToolsPullTab.SetShowingContent(bShowNoteTools);
    MainDialogInitPullTab(*this, toolboxPullTab, kMainDialogToolboxPullTabId, "Hide Toolbox", "Show Toolbox");
    toolboxPullTab.SetFlipToRight(true);
    toolboxPullTab.SetShowingContent(bShowToolboxGroup);
    MainDialogInitPullTab(*this, playbackPullTab, kMainDialogPlaybackPullTabId, "Hide Play Controls",
                          "Show Play Controls");
    playbackPullTab.SetAlignment(kLPullTabAlignCentre);
    playbackPullTab.SetShowingContent(bShowPlayback);

    // 15. The toolbox group; the export submenu item stays out.
    toolboxGroup.SetTarget(this);
    toolboxGroup.Init(*this, 1, 1);
    toolboxGroup.ShowWindow(false);
    InitPlaybackControls();
    RemoveMenuItem(1390);

    // 16. The glyph outlines. A damaged folder is told once; the window
    // opens all the same and draws without the missing glyphs.
    LoadGlyphOutlines();

    // 17. Becoming the key window: see EvActivate. 18. Dropped files.
    DragDropInit(*this);
    // 19.
    EnableControls();
    // 20.
    soundPlayer.SetNotify(this, 0);
    // 21, 22. The message ids are only checked: the binding of step 2
    // receives them all. The devices join later.
    InitDockedKeyboard();
    // 23.
    SetupResponsiveLayout();
    LoadMacroKeysList();
    MVStringTuningPresets::GetInstance(); // the user's tuning presets, read once here
    bInitialised = true;
}

void MainDialog::LoadGlyphOutlines()
{
    char resources[260];
    char paths[260];
    LStringLongTemplate<char> report;
    bool loaded = false;
    if (LGetBundleResourcesFolder(resources) && LFile::_MakeFilePath(paths, resources, "paths", ""))
        loaded = MVPathManager::GetInstance().LoadFromFolder(paths, report);
    else
        report.Append("The glyph folder \"paths\" was not found.");
    if (!loaded && !bGlyphFailureReported) {
        bGlyphFailureReported = true;
        glyphLoadReport = report.GetString();
        std::fprintf(stderr, "Duveziz: glyph outlines: %s\n", report.GetString());
    }
}

void MainDialog::DestroyDialog()
{
    // 1. The player gets 51 waits of 100 ms to stop, never a 52nd.
    midiPlayer.Stop();
    for (int step = 0; step < kMainDialogPlayerWaitSteps && midiPlayer.GetState() != 0; ++step)
        if (!WaitForPlayer(kMainDialogPlayerWaitMs))
            break;
    // 2.
    TimerDestroy();
    DragDropDestroy(*this);
    // 3. The score windows share this window's manager, which goes with
    // it: they are destroyed now and deleted with the child windows, never
    // later by the panel's destructor.
    pFocusedScoreWindow = nullptr;
    pFocusedView = nullptr;
    // The cells move windows that go now: no layout may reach them.
    m_rootTable.Clear();
    pTabBarDrawer = pNoteToolboxDrawer = pPlaybackDrawer = pToolboxGroupDrawer = nullptr;
    pNoteToolboxCell = pScorePanelCell = pDockedKeyboardCell = nullptr;
    pPlaybackSwapCell = nullptr;
    while (MVScoreWindow* w = scoreWindowPanel.GetFirst())
        scoreWindowPanel.CloseScoreWindow(w);
    scoreWindowPanel.Destroy();
    noteToolbox.Destroy();
    toolboxGroup.Destroy();
    if (pDockedKeyboardWindow) {
        pDockedKeyboardWindow->Destroy();
        delete pDockedKeyboardWindow;
        pDockedKeyboardWindow = nullptr;
    }
    // 4. The dialogs go before the members they show.
    if (pPartsDialog && !bPartsDialogClosed)
        MVCallLog::Add("PartsDialog.Close");
    delete pPartsDialog;
    pPartsDialog = nullptr;
    bPartsDialogClosed = true;
    if (!bScoreDialogClosed || pScoreDialog)
        MVCallLog::Add("ScoreDialog.Close");
    delete pScoreDialog;
    pScoreDialog = nullptr;
    bScoreDialogClosed = true;
    // 5. Only a run that opened the cache cleans it up.
    if (bTranscriberSoundCacheInitialised)
        LSoundCacheDestroy();
    // 6.
    for (MVOwnedWindow** w : {&pTranscriberWindow, &pKeyboardWindow}) {
        if (*w && (*w)->IsOpen())
            (*w)->CloseWithCommand(LFourCharCode('n', 'o', 't', '!'));
        delete *w;
        *w = nullptr;
    }
    // 7.
    if (midiRecorder.IsOpen())
        midiRecorder.Close();
    coolButtons.CoolButtonContainerDestroy(*this);
}

void MainDialog::EvActivate()
{
    if (bInitialised)
        Command(1133, 0);
}

void MainDialog::EvDropFiles(LDroppedFileData& data)
{
    for (LDroppedFilesIterator it(data, false); it.HasPath(); it.Next())
        Load(it.GetPath());
    SaveSession();
}

void MainDialog::EvRunArguments(const char* const* argv, int argc)
{
    if (argc >= 2) {
        if (argc == 2 || !argv[2] || strcasecmp(argv[2], "-mpopen") != 0) {
            for (int i = 1; i < argc; ++i)
                if (argv[i])
                    Load(argv[i]);
        } else {
            LoadMidi(argv[1], true);
        }
    }
    // The last session's scores come after the files of the arguments.
    if (bFirstStart)
        LoadLastSession();
    if (argc >= 2)
        SaveSession();
    if (bFirstStart) {
        OpenStartupScore(false);
        bMidiInputEnabled = EnableMidiInputDevice();
        UpdateMidiControls();
    }
    bFirstStart = false;
}

void MainDialog::EvLoadFile(const char* path)
{
    if (!path || !LFile::TestFileExists(path))
        return;
    const char* const arguments[] = {"", path};
    EvRunArguments(arguments, 2);
}

void MainDialog::EvRecentFileOpen(const char* path)
{
    Load(path);
    SaveSession();
}

void MainDialog::EvWindowReady()
{
    OpenStartupScore(false);
    // Offered once, with the window there to show it.
    LInstallerOfferFileTypeRegistration(*this);
}

void MainDialog::OnInstall()
{
    LInstallerRenewFileTypeRegistration();
    // The very first run opens maximised.
    if (LUserSettingGet<int>("Settings", "Runs", 0) == 0 && LUserSettingGet<int>("MainWindow", "Width", 0) == 0 &&
        LUserSettingGet<int>("MainWindow", "Height", 0) == 0)
        LUserSettingSetString("MainWindow", "Maximized", "1");
}

void MainDialog::SetNoteTool(MVNoteType type, bool rest)
{
    // The entry tools run from 10 (whole note) in pairs, the rest after
    // the note.
    if (type < MVNoteTypeWhole || type > MVNoteTypeSixtyFourth)
        return;
    SetTool(static_cast<MVToolID>(10 + 2 * type + (rest ? 1 : 0)), 0);
}

void MainDialog::CmSelect()
{
    if (pFocusedView)
        pFocusedView->OpenRadialMenu(pFocusedView->GetSelectedPitch());
}

void MainDialog::ShowInfoBar(const char* text, const char* button, int command)
{
    ReplaceStickyHint();
    std::strncpy(szInfoBarText, text ? text : "", sizeof szInfoBarText - 1);
    std::strncpy(szInfoBarButton, button ? button : "", sizeof szInfoBarButton - 1);
    nInfoBarCommand = command;
    bInfoBarShown = true;
    infoBar.Show(szInfoBarText, szInfoBarButton[0] ? szInfoBarButton : nullptr, command, nullptr, 0, nullptr, 0, 0);
}

// A sticky hint that a passing one replaces is off the screen: its flag
// would keep the passing one up over every command and tool change.
void MainDialog::ReplaceStickyHint()
{
    bInfoBarFretGuide = bInfoBarAutoFormat = bInfoBarSemitone = bInfoBarRadialMenu = false;
}

void MainDialog::ShowInfoBarLink(const char* text, const char* link, int command, const char* button)
{
    ReplaceStickyHint();
    std::strncpy(szInfoBarText, text ? text : "", sizeof szInfoBarText - 1);
    std::strncpy(szInfoBarButton, link ? link : "", sizeof szInfoBarButton - 1);
    nInfoBarCommand = command;
    bInfoBarShown = true;
    infoBar.Show(szInfoBarText, szInfoBarButton[0] ? szInfoBarButton : nullptr, command, button, -1, nullptr, 0, 0);
}

void MainDialog::ShowDialogOpenScore(const char* tool)
{
    char caption[260];
    char text[520];
    std::snprintf(caption, sizeof caption, "%s Disabled", tool ? tool : "");
    std::snprintf(text, sizeof text, "Open an existing project or add a new score to start using the %s tool.",
                  tool ? tool : "");
    static const LDialogMenuItem kItems[] = {
        {6000, "New Score", "Create a new score"},
        {6001, "Open Score", "Open an existing score from disk"},
        {0, nullptr, nullptr},
    };
    LDialogMenu menu(pView, caption, text, nullptr, kItems, 6000, false);
    switch (RunDialogMenu(menu)) {
    case 6000:
        CmNew(true, MVStaffTypeStandard, nullptr);
        break;
    case 6001:
        CmOpen();
        break;
    default:
        break;
    }
}

int MainDialog::RunDialogMenu(LDialogMenu& menu)
{
    return menu.Run();
}

void MainDialog::ShowTipOpenScore(const char* tool, int kind)
{
    int item = 0;
    switch (kind) {
    case 1:
        item = 1150;
        break;
    case 5:
        item = 2021;
        break;
    case 4:
        item = IsToolbarItemShown(2166) ? 2166 : 1155;
        break;
    default:
        return;
    }
    char text[260];
    std::snprintf(text, sizeof text, "Add a new score to start using the %s tool.", tool ? tool : "");
    ShowRibbonTip(item, text);
}

