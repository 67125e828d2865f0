/*
 * Lets the user choose a CD drive, lists the audio tracks of its disc and rips the selected ones
 * into the caller's cut lists. BrowseCD sets the drive and mount point before the window opens,
 * CDDriveChanged fills the list from m_info, and CmOk compares the mount point again before it
 * rips. The row data carries the zero-based track index from the filling step to the ripping step.
 * Both result vectors belong to the caller and are first resized in CmOk, so cancelling earlier
 * leaves them untouched.
 */
#include "library/sound/LCDRipperDlg.h"

#include <cstdio>
#include <cstring>

#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LControls.h"
#include "mac/dialogs/LDialogGenData.h"
#include "mac/dialogs/LProgressDialog.h"
#include "mac/services/LWebSites.h"

namespace {

// The rows follow kColumnTrack, kColumnName and kColumnDuration, the indexes by which cells are
// addressed; the null title ends the table.
const LVColDynamicGlobal kCDRipperColumns[] = {
    {"Track", 6, 1, 0},
    {"Name", 30, 0, 1},
    {"Duration", 8, 1, 0},
    {nullptr, 0, 0, 0},
};

constexpr const char* kNoDrives = "No DVD/CD drives detected";
constexpr const char* kDriveEmpty = "The DVD/CD drive is empty";
constexpr const char* kDifferentCD = "A different CD is in the drive. Please press Change CD to update the track list";

// Anything that does not begin with "0", the empty text included, is on.
bool CDSettingIsOn(const char* key)
{
    char text[260];
    LUserSettingGetString("Settings", key, "", text);
    return text[0] != '0';
}

void CDErrorBox(PView* view, const char* text)
{
    LAlert alert(view, text, "Duveziz");
    alert.SetKind(kLAlertError);
    alert.Run();
}

} // namespace

// The header only declares this template, so other files can link only to the instantiation for
// LDialog below. The right edges line up at x + 462: the groups span 18 + 444, and the OK button
// 362 + 100.
template <class D>
void DlgGendlgCDRIPPER(D& dialog, int x, int y, bool withButtons)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddGroup(LCDRipperDlg::kDriveGroupId, "CD-ROM Drive", x + 18, y + 14, 444, 62);
    dialog.AddStatic(LCDRipperDlg::kDriveNameId, "", left, x + 30, y + 40, 312, 21);
    dialog.AddButton(LCDRipperDlg::kChangeCDId, "Change CD", LButtonFlags{}, x + 348, y + 40, 96, 21, false);
    dialog.AddGroup(LCDRipperDlg::kTracksGroupId, "Select Track(s)", x + 18, y + 86, 444, 210);
    LListFlags list;
    dialog.AddList(LCDRipperDlg::kTrackListId, list, x + 30, y + 112, 418, 170);
    dialog.AddGroup(LCDRipperDlg::kLookupGroupId, "Track Information Automatic Discovery", x + 18, y + 306, 444, 56);
    dialog.AddCheckBox(LCDRipperDlg::kLookupId, "Perform online track name lookups", x + 30, y + 332, 418, 21);
    if (!withButtons)
        return;
    dialog.AddHelp(x + 18, y + 372);
    dialog.AddOk(x + 362, y + 372, 100);
    dialog.AddCancel(x + 248, y + 372, 100);
}

template void DlgGendlgCDRIPPER<LDialog>(LDialog& dialog, int x, int y, bool withButtons);

// Keeps pointers to both vectors, which must therefore outlive the dialog.
LCDRipperDlg::LCDRipperDlg(LVector<LCutListAudio>& cutLists, LVector<LStringLongTemplate<char>>& names)
    : m_driveCount(LCDGetDriveCount()), m_cutLists(&cutLists), m_names(&names)
{
    m_info.Reset(0, true);
}

LCDRipperDlg::~LCDRipperDlg() = default;

// Stores the drive and mount point only once the chosen folder maps to a drive, so an error or a
// cancel leaves the previous choice as it was. Open and the Change CD button both rely on the
// result to decide whether to go on.
bool LCDRipperDlg::BrowseCD(PView* view)
{
    if (m_driveCount <= 0) {
        CDErrorBox(view, kNoDrives);
        return false;
    }
    char mount[260];
    // With no drive chosen yet, browsing starts from drive 0.
    LMapDriveNumberToMountPoint(m_currentDrive == kLCDNoDrive ? 0 : m_currentDrive, mount);
    if (!mount[0]) {
        CDErrorBox(view, kDriveEmpty);
        return false;
    }
    for (;;) {
        char chosen[260];
        std::snprintf(chosen, sizeof chosen, "%s", mount);
        LBrowseFolderFlags flags;
        flags.newFolder = false;
        if (!LFile::BrowseFolder(view, chosen, "Select Audio CD", &flags, nullptr, mount))
            return false;
        const uint8_t drive = LMapDriveMountPointToNumber(chosen);
        if (drive != kLCDNoDrive) {
            m_currentDrive = drive;
            LMapDriveNumberToMountPoint(drive, m_mountPoint);
            return true;
        }
        LAlert question(view, "Selected folder is not an Audio CD volume. Would you like to try again?",
                        "Invalid Audio CD");
        question.SetButtonText(0, "Try again");
        question.SetButtonText(1, "Cancel");
        if (question.Run() != 1)
            return false;
    }
}

bool LCDRipperDlg::Open(PView* view)
{
    m_view = view;
    if (!BrowseCD(view))
        return false;
    return LDialog::Open(view, LDialogGenData("Load Audio CD Track(s)", 480, 409, &DlgGendlgCDRIPPER<LDialog>, false));
}

// The order matters: the columns must exist before rows are added, and the lookup box must be set
// before CDDriveChanged reads it.
void LCDRipperDlg::InitDialog()
{
    // Without it the window shows through where no control lies.
    if (PView* root = GetRootView())
        root->SetOpaque(true);
    LVInit(kTrackListId, kCDRipperColumns);
    m_sorter.LVSorterInit(*this, kTrackListId);
    SetCheck(kLookupId, CDSettingIsOn("bUseCDDB"));
    SetButtonText(kCmOk, "Load");
    CDDriveChanged();
}

// Rebuilds the list from the disc. The progress dialog has to run between Reset and the loop,
// because it carries out the job that fills m_info.m_tracks.
void LCDRipperDlg::CDDriveChanged()
{
    LVClear(kTrackListId);
    char name[260];
    LMapDriveNumberToString(m_currentDrive, name);
    SetStaticText(kDriveNameId, name[0] ? name : kNoDrives);
    m_info.Reset(m_currentDrive, GetCheck(kLookupId));
    {
        LProcessDialog<LCDDBInfo> progress("Loading Track(s)", &m_info);
        progress.Open(GetRootView());
    }
    char text[260];
    for (uint64_t i = 0; i < m_info.m_tracks.GetCount(); ++i) {
        const LCDDBInfo::LCDDBInfoTrack& track = m_info.m_tracks[i];
        // Data tracks get no row but still count in the numbering.
        if (!track.audio)
            continue;
        std::snprintf(text, sizeof text, "%i", static_cast<int>(i + 1));
        // The row keeps the track index as its data, since row and track can differ. With a data
        // track first, the next track has i = 1: it stands in row 0, shows "2" and stores 1, which
        // CmOk turns back into track number 2.
        const int row = LVAddString(kTrackListId, text, -1, static_cast<unsigned long>(i), 0);
        if (row < 0)
            continue;
        LVSetColumnString(kTrackListId, row, kColumnName, track.name);
        // Seconds are padded to two digits: 187 seconds give 187 / 60 = 3 and 187 % 60 = 7, shown
        // as "3:07".
        std::snprintf(text, sizeof text, "%d:%.2d", static_cast<int>(track.seconds / 60),
                      static_cast<int>(track.seconds % 60));
        LVSetColumnString(kTrackListId, row, kColumnDuration, text);
    }
    EnableControls();
}

void LCDRipperDlg::EnableControls()
{
    EnableControl(kCmOk, LVGetCount(kTrackListId) > 0);
}

void LCDRipperDlg::Command(int id, int extra)
{
    if (id == kLookupId) {
        const bool on = GetCheck(kLookupId);
        LUserSettingSetString("Settings", "UseFreeDB", on ? "1" : "0");
        // Names come only with a fresh read of the disc, so switching the lookup on reloads the
        // list; switching it off keeps the names already shown.
        if (on)
            CDDriveChanged();
        return;
    }
    if (id == kChangeCDId) {
        if (BrowseCD(GetRootView()))
            CDDriveChanged();
        return;
    }
    LDialog::Command(id, extra);
}

// EnableControls must follow LVClear: it counts the rows, and with none left it disables the Load
// button until another disc is listed.
void LCDRipperDlg::ForgetDisc()
{
    LVClear(kTrackListId);
    m_mountPoint[0] = 0;
    EnableControls();
    m_currentDrive = kLCDNoDrive;
}

// Returns true only when every selected track was ripped. Each return before the vectors are
// resized leaves the caller's data alone.
bool LCDRipperDlg::CmOk()
{
    char mount[260];
    LMapDriveNumberToMountPoint(m_currentDrive, mount);
    if (!mount[0] || std::strcmp(mount, m_mountPoint) != 0) {
        PopupBoxError(!mount[0] ? kDriveEmpty : kDifferentCD);
        ForgetDisc();
        return false;
    }
    if (m_currentDrive > 7)
        return false;
    // No selection means the whole disc. The count is taken again afterwards, and an empty list
    // still gives 0.
    if (LVGetSelCount(kTrackListId) == 0)
        LVSelectAll(kTrackListId);
    const int selected = LVGetSelCount(kTrackListId);
    if (selected <= 0)
        return false;

    LUserSettingSetString("Settings", "bUseCDDB", GetCheck(kLookupId) ? "1" : "0");
    // The cut lists must not move while a sink writes into one of them.
    m_cutLists->SetSize(static_cast<uint64_t>(selected));
    m_names->SetSize(static_cast<uint64_t>(selected));
    // The counts are compared because a vector that failed to grow would be indexed past its end
    // in the loop.
    if (m_cutLists->GetCount() != static_cast<uint64_t>(selected) ||
        m_names->GetCount() != static_cast<uint64_t>(selected)) {
        m_cutLists->SetSize(0);
        m_names->SetSize(0);
        return false;
    }
    uint64_t loaded = 0;
    for (LVSelectedIterator rows(*this, kTrackListId); rows.IsValid(); rows.Next()) {
        // Keeps the index inside the vectors, which have exactly this many elements, should the
        // iterator yield more rows.
        if (loaded >= static_cast<uint64_t>(selected))
            break;
        const int row = rows.GetListViewID();
        const unsigned long track = LVGetItemData(kTrackListId, row);
        LCutListAudio& cutList = (*m_cutLists)[loaded];
        // Clears what an earlier attempt may have left in this element. The track number can be
        // set before ripping because the sink replaces only the segments, rate and channels.
        cutList = LCutListAudio();
        cutList.m_trackNumber = static_cast<int>(track + 1);
        LProcessResult result;
        {
            // The inner block ends the progress dialog, the job and the sink handle before the
            // result is judged. The sink puts its segment into the cut list only when it is
            // destroyed.
            LSoundSink sink = cutList.OpenSink(44100, 2, nullptr);
            LCDROMRipTrack job(m_currentDrive, static_cast<uint8_t>(track), sink);
            LProcessDialog<LCDROMRipTrack> progress("Loading Clip", &job);
            progress.Open(GetRootView());
            result = progress.GetResult();
        }
        if (result != LProcessResultDone) {
            // The caller keeps the tracks loaded so far, and only those.
            m_cutLists->SetSize(loaded);
            m_names->SetSize(loaded);
            return false;
        }
        char name[260];
        LVGetColumnString(kTrackListId, row, kColumnName, name);
        (*m_names)[loaded] = name;
        ++loaded;
    }
    // Drops unused elements if the iterator yielded fewer rows than were counted, so that both
    // vectors hold one entry per loaded track.
    m_cutLists->SetSize(loaded);
    m_names->SetSize(loaded);
    return true;
}

void LCDRipperDlg::CmHelp()
{
    LOpenKnowledgeBaseTopic(kHelpTopic);
}

void LCDRipperDlg::DestroyDialog()
{
    LVDestroy(kTrackListId);
    char text[16];
    // The drive is a uint8_t, so its text has at most three digits and fits the buffer.
    std::snprintf(text, sizeof text, "%d", m_currentDrive);
    LUserSettingSetString("Settings", "Drive", text);
}

// A null driveName is allowed. The buffer is written only on success, so on 0 it keeps its former
// content.
int OpenCDRipperDialog(PView* view, LVector<LCutListAudio>& cutLists, LVector<LStringLongTemplate<char>>& names,
                       char* driveName)
{
    LCDRipperDlg dialog(cutLists, names);
    const int result = dialog.Open(view) ? 1 : 0;
    if (result == 1 && driveName)
        LMapDriveNumberToString(dialog.GetCurrentDrive(), driveName);
    return result;
}
