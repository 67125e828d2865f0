#include "app/mainwindow/MainDialog.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/statvfs.h>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVMainDialogTables.h"
#include "app/model/MVScore.h"
#include "app/scene/MVPathManager.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "mac/LAlert.h"
#include "mac/LPaintControl.h"
#include "mac/LProblemReport.h"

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
    nStandardScoreOpen = LUserSettingGet<int>("Settings", "StandardScoreOpen", 0);
    nTablatureScoreOpen = LUserSettingGet<int>("Settings", "TablatureScoreOpen", 0);
    nDrumScoreOpen = LUserSettingGet<int>("Settings", "DrumScoreOpen", 0);
    nNumberedScoreOpen = LUserSettingGet<int>("Settings", "NumberedScoreOpen", 0);
}

MainDialog::~MainDialog()
{
    // The score windows go with the panel; nothing may point at them.
    pFocusedScoreWindow = nullptr;
    pFocusedView = nullptr;
}

void MainDialog::InitDialog()
{
    pView = GetRootView();
    char session[260];
    LFile::GetUserDataFolderAppSubFolder("Session", session);

    TabbedToolBarInit(*this, MVMainDialogRibbonTabs(), nullptr, 0, kMainDialogRibbonId);
    TabbedToolBarInitShortCutKeys(keyMap, 88);
    static const int kDropdowns[][2] = {
        {1106, 1107}, {1008, 1360}, {1350, 1351}, {1073, 1075}, {2026, 1075}, {2029, 1075}, {1074, 1076},
        {1160, 1161}, {1077, 1078}, {1079, 1080}, {1180, 1181}, {1190, 1191}, {1131, 1132}, {1137, 1138},
        {2057, 2056}, {4035, 1381}, {4004, 1386}, {3100, 3101}, {2172, 2173}, {2175, 2176},
    };
    for (const auto& d : kDropdowns)
        HandleToolBarItemDropdown(*this, d[0], d[1]);

    captionToolbar.Init(*this, keyMap, 88);
    captionToolbar.AddButton(330, 1000, "New");
    captionToolbar.AddButton(329, 1002, "Open");
    captionToolbar.AddButton(328, 1004, "Save");
    captionToolbar.AddButton(326, 1012, "Undo");
    captionToolbar.AddButton(327, 1013, "Redo");

    for (int id : {1014, 1064, 1071, 2028, 2091, 2166, 3100, 2172, 2175, 2188})
        HideToolBarItem(id, true);
    EnableToolBarItem(1015, false);
    EnableToolBarItem(1340, false);

    AddViewSurface(kMainDialogBackgroundId, LPaintControlFlags{});
    char text[260];
    std::snprintf(text, sizeof text,
                  "Get %s on your Phone by scanning this QR code with the camera on your device.", "Duveziz");
    startBackground.InitQRBackground(*this, kMainDialogBackgroundId, false, text, false);

    AddViewSurface(kMainDialogTabBarId, LPaintControlFlags{});
    std::snprintf(tabBar.closeButtonTooltip, sizeof tabBar.closeButtonTooltip, "Close tab  (%sW)", "Ctrl+");
    tabBar.ShowCloseButtons(true);
    tabBar.afterSelectCommand = 1043;
    tabBar.closeCommand = 1044;
    tabBar.Init(*this, kMainDialogTabBarId);
    ShowControl(kMainDialogTabBarId, false);

    scoreWindowPanel.Init(*this, 1, 1);
    scoreWindowPanel.ShowWindow(false);

    // The glyph outlines of the bundle's data folder.
    char resources[260];
    if (LGetBundleResourcesFolder(resources)) {
        char paths[260];
        LStringLongTemplate<char> report;
        if (LFile::_MakeFilePath(paths, resources, "paths", ""))
            MVPathManager::GetInstance().LoadFromFolder(paths, report);
    }
    EnableControls();
    bInitialised = true;
}

void MainDialog::DestroyDialog()
{
    // The score windows share this window's manager, which goes with it:
    // they are destroyed now and deleted with the child windows, never
    // later by the panel's destructor.
    pFocusedScoreWindow = nullptr;
    pFocusedView = nullptr;
    while (MVScoreWindow* w = scoreWindowPanel.GetFirst())
        scoreWindowPanel.CloseScoreWindow(w);
    scoreWindowPanel.Destroy();
}

void MainDialog::EnableControls()
{
    const bool hasScore = pFocusedView != nullptr;
    const bool canUndo = hasScore && pFocusedView->commandStack.CanUndo();
    const bool canRedo = hasScore && pFocusedView->commandStack.CanRedo();
    EnableToolBarItem(1012, canUndo);
    EnableToolBarItem(1013, canRedo);
    captionToolbar.EnableButton(1012, canUndo);
    captionToolbar.EnableButton(1013, canRedo);
    for (int id : {1004, 1106, 1008, 1019, 1021, 1051, 1017, 1009, 1010, 1011, 1016})
        EnableToolBarItem(id, hasScore);
    captionToolbar.EnableButton(1004, hasScore);
    // The focused score's name in the caption.
    if (pFocusedView && pFocusedView->pScore)
        SetCaptionDefaultDocument(pFocusedView->pScore->szFilePath, false);
    else
        SetCaptionDefaultDocument("", false);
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
}

void MainDialog::EvWindowReady()
{
    // Offered once, with the window there to show it.
    LInstallerOfferFileTypeRegistration(*this);
}

void MainDialog::OnInstall()
{
    LInstallerRenewFileTypeRegistration();
}

void MainDialog::LayoutControls(int x, int y, int w, int h)
{
    // The tab bar across the top, the score panel (or the start
    // background) below it.
    const int tabHeight = int(2.2f * GetCharHeightPixels() + 0.5f);
    if (pFocusedScoreWindow) {
        MoveControlPixels(kMainDialogTabBarId, x, y, w, tabHeight);
        const int top = y + tabHeight;
        scoreWindowPanel.MovePixels(x, top, w, h > tabHeight ? h - tabHeight : 0);
    } else {
        MoveControlPixels(kMainDialogBackgroundId, x, y, w, h);
    }
}

void MainDialog::UpdateControlsFromScore(MVEditorView* view)
{
    if (!view || view != pFocusedView)
        return;
    nTempoControlValue = view->nTempoControlValue;
    bKeySingleStaffOnlyChecked = view->bKeySingleStaffOnly;
    // Undo and Redo follow every step of the history.
    if (bInitialised)
        EnableControls();
}

void MainDialog::SetNoteTool(MVNoteType type, bool rest)
{
    // The entry tools run from 10 (whole note) in pairs, the rest after
    // the note.
    if (type < MVNoteTypeWhole || type > MVNoteTypeSixtyFourth)
        return;
    SetTool(static_cast<MVToolID>(10 + 2 * type + (rest ? 1 : 0)), 0);
}

// No MIDI device is opened from this window yet.
void MainDialog::UpdateMidiStatus()
{
    std::snprintf(szStatusText1, sizeof szStatusText1, "%s", "No MIDI Device Selected");
}

// Nothing plays in this window yet: there is nothing to stop.
void MainDialog::CmStop() {}

// No sound device is driven from here yet.
void MainDialog::PlayPitch(const MVPitch& pitch) { (void)pitch; }

void MainDialog::CmSelect()
{
    if (pFocusedView)
        pFocusedView->OpenRadialMenu(pFocusedView->GetSelectedPitch());
}

void MainDialog::ShowInfoBar(const char* text, const char* button, int command)
{
    std::strncpy(szInfoBarText, text ? text : "", sizeof szInfoBarText - 1);
    std::strncpy(szInfoBarButton, button ? button : "", sizeof szInfoBarButton - 1);
    nInfoBarCommand = command;
    bInfoBarShown = true;
    infoBar.Show(szInfoBarText, szInfoBarButton[0] ? szInfoBarButton : nullptr, command, nullptr, 0, nullptr, 0, 0);
}

int MainDialog::CheckDiskSpaceEnough(PView* parent, const char* path, unsigned long size, char* newPath)
{
    (void)parent;
    (void)newPath;
    if (!path || !*path)
        return 0;
    char folder[4096];
    std::strncpy(folder, path, sizeof folder - 1);
    folder[sizeof folder - 1] = 0;
    char* slash = std::strrchr(folder, '/');
    if (!slash)
        std::strcpy(folder, ".");
    else if (slash == folder)
        folder[1] = 0;
    else
        *slash = 0;
    struct statvfs info;
    // A folder whose free space cannot be read is left to the write to
    // judge.
    if (statvfs(folder, &info) != 0)
        return 1;
    const unsigned long long space = static_cast<unsigned long long>(info.f_bavail) * info.f_frsize;
    // No dialog asks the user for another place yet: too little room ends
    // the save.
    return space >= size ? 1 : 0;
}

void MainDialog::ShowDialogOpenScore(const char* tool)
{
    char caption[260];
    char text[520];
    std::snprintf(caption, sizeof caption, "%s Disabled", tool ? tool : "");
    std::snprintf(text, sizeof text, "Open an existing project or add a new score to start using the %s tool.",
                  tool ? tool : "");
    LAlert alert(pView, text, caption);
    alert.Run();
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
    std::snprintf(szRibbonTip, sizeof szRibbonTip, "Add a new score to start using the %s tool.", tool ? tool : "");
    if (GetRootView())
        TabbedToolBarBubbleTipRun(item, szRibbonTip, nullptr);
}

void MainDialog::ShowEditButtonInfo(int command)
{
    const char* verb = nullptr;
    switch (command) {
    case 1009:
        verb = "cut";
        break;
    case 1010:
        verb = "copy";
        break;
    case 1011:
        verb = "paste";
        break;
    default:
        return;
    }
    std::snprintf(szEditButtonTip, sizeof szEditButtonTip, "There is nothing to %s.", verb);
}
