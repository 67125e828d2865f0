#pragma once

// The dialog in which the user picks an audio CD, sees its tracks (named
// by the online lookup when wanted) and loads the chosen ones into cut
// lists.

#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/sound/LCutList.h"
#include "library/sound/LSoundCD.h"
#include "mac/dialogs/LDialog.h"
#include "mac/controls/LListView.h"

class PView;

// The controls at fixed places in points, moved by (x, y); the button row
// only when asked for.
template <class D>
void DlgGendlgCDRIPPER(D& dialog, int x, int y, bool withButtons);

class LCDRipperDlg : public LDialog {
public:
    static constexpr int kDriveGroupId = 101, kDriveNameId = 103, kChangeCDId = 104, kTracksGroupId = 105;
    static constexpr int kTrackListId = 106, kLookupGroupId = 107, kLookupId = 108;
    static constexpr int kHelpTopic = 1281;
    static constexpr int kColumnTrack = 0, kColumnName = 1, kColumnDuration = 2;

    LCDRipperDlg(LVector<LCutListAudio>& cutLists, LVector<LStringLongTemplate<char>>& names);
    ~LCDRipperDlg() override;

    // Asks for the CD first and shows the dialog only when one was chosen;
    // true when tracks were loaded with OK.
    bool Open(PView* view);
    bool BrowseCD(PView* view);

    void InitDialog() override;
    void CDDriveChanged();
    void EnableControls() override;
    void Command(int id, int extra) override;
    bool CmOk() override;
    void CmHelp() override;
    void DestroyDialog() override;

    uint8_t GetCurrentDrive() const { return m_currentDrive; }
    const char* GetMountPoint() const { return m_mountPoint; }
    const LCDDBInfo& GetInfo() const { return m_info; }
    int GetDriveCount() const { return m_driveCount; }

protected:
    // Forgets the list read from a disc that is no longer there.
    void ForgetDisc();

    LListViewSorter m_sorter;
    LCDDBInfo m_info;
    int m_driveCount;
    LVector<LCutListAudio>* m_cutLists;
    LVector<LStringLongTemplate<char>>* m_names;
    uint8_t m_currentDrive = kLCDNoDrive;
    char m_mountPoint[260] = {0};
    PView* m_view = nullptr; // the view the dialog was opened over
};

// Runs the dialog over the view: 1 when tracks were loaded (the cut lists
// and names hold them, one each), else 0. With a buffer (260 bytes) the
// chosen drive's name is written into it on 1.
int OpenCDRipperDialog(PView* view, LVector<LCutListAudio>& cutLists, LVector<LStringLongTemplate<char>>& names,
                       char* driveName);
