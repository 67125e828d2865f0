/*
 * Installs the program's shipped data for a user, keeps the related settings and registers the
 * program for a file extension. Install compares the stored date and version with the running
 * program and, when they call for it, runs LInstallerMain on a background thread and waits for it.
 * That copies the shipped folders into the shared data folder and then stamps the settings, which
 * the check at the next start reads. The install identifier and the referral data are kept in
 * settings too, with small getters for them. Paths are built in fixed buffers, and one that does
 * not fit is skipped or refused rather than used cut short.
 */
#include "library/core/LInstaller.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/LBugReport.h"
#include "library/core/LCharsets.h"
#include "library/core/LEncoders.h"
#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "library/core/LSettings.h"
#include "library/core/LString.h"
#include "platform/core/PClock.h"
#include "platform/files/PReadFile.h"
#include "platform/files/PReplaceFile.h"

// Each name is used below both the bundle's resources folder and the target folder. It is also the
// first part of the relative paths in the overwrite table, so a renamed folder has to change in
// both places.
const char* const kLInstallShippedFolders[4] = {"paths", "templates", "examples", "sounds"};

namespace {

// One hook for the whole process. LUnixInstallCommon calls it, which during Install means on the
// background thread.
LInstallHook gLInstallOnInstallHook = nullptr;

// One shipped file, matched by LInstallIsNormalOverwrite. Replacing needs blocked to be 0 and
// overwrite to be nonzero. With a null folder, name is compared with the whole relative path.
struct LInstallOverwriteRow {
    const char* folder;
    const char* name;
    int blocked;
    unsigned char overwrite;
};

// The shipped files that replace their installed copies; every other file
// a user has is kept.
const LInstallOverwriteRow kLInstallOverwriteTable[171] = {
    {"paths", "clef-g.txt", 0, 1},
    {"paths", "clef-f.txt", 0, 1},
    {"paths", "clef-c.txt", 0, 1},
    {"paths", "clef-tab.txt", 0, 1},
    {"paths", "clef-small-tab.txt", 0, 1},
    {"paths", "clef-g-8vb.txt", 0, 1},
    {"paths", "clef-unpitched1.txt", 0, 1},
    {"paths", "0.txt", 0, 1},
    {"paths", "1.txt", 0, 1},
    {"paths", "2.txt", 0, 1},
    {"paths", "3.txt", 0, 1},
    {"paths", "4.txt", 0, 1},
    {"paths", "5.txt", 0, 1},
    {"paths", "6.txt", 0, 1},
    {"paths", "7.txt", 0, 1},
    {"paths", "8.txt", 0, 1},
    {"paths", "9.txt", 0, 1},
    {"paths", "commontime.txt", 0, 1},
    {"paths", "allabreve.txt", 0, 1},
    {"paths", "free_time.txt", 0, 1},
    {"paths", "brace.txt", 0, 1},
    {"paths", "note-head-whole.txt", 0, 1},
    {"paths", "note-head-half.txt", 0, 1},
    {"paths", "note-head-quarter-and-shorter.txt", 0, 1},
    {"paths", "whole-rest.txt", 0, 1},
    {"paths", "half-rest.txt", 0, 1},
    {"paths", "quarter-rest.txt", 0, 1},
    {"paths", "eighth-rest.txt", 0, 1},
    {"paths", "sixteenth-rest.txt", 0, 1},
    {"paths", "thirty-second-rest.txt", 0, 1},
    {"paths", "sixty-fourth-rest.txt", 0, 1},
    {"paths", "whole-rest-lined.txt", 0, 1},
    {"paths", "half-rest-lined.txt", 0, 1},
    {"paths", "flag.txt", 0, 1},
    {"paths", "flag-stacked.txt", 0, 1},
    {"paths", "sharp.txt", 0, 1},
    {"paths", "flat.txt", 0, 1},
    {"paths", "natural.txt", 0, 1},
    {"paths", "doublesharp.txt", 0, 1},
    {"paths", "doubleflat.txt", 0, 1},
    {"paths", "staccatissimo.txt", 0, 1},
    {"paths", "accent.txt", 0, 1},
    {"paths", "accentstrong.txt", 0, 1},
    {"paths", "tenuto.txt", 0, 1},
    {"paths", "f.txt", 0, 1},
    {"paths", "ff.txt", 0, 1},
    {"paths", "fff.txt", 0, 1},
    {"paths", "mf.txt", 0, 1},
    {"paths", "mp.txt", 0, 1},
    {"paths", "p.txt", 0, 1},
    {"paths", "pp.txt", 0, 1},
    {"paths", "ppp.txt", 0, 1},
    {"paths", "fp.txt", 0, 1},
    {"paths", "rf.txt", 0, 1},
    {"paths", "sfz.txt", 0, 1},
    {"paths", "sf.txt", 0, 1},
    {"paths", "fz.txt", 0, 1},
    {"paths", "ffff.txt", 0, 1},
    {"paths", "fffff.txt", 0, 1},
    {"paths", "ffffff.txt", 0, 1},
    {"paths", "pppp.txt", 0, 1},
    {"paths", "ppppp.txt", 0, 1},
    {"paths", "pppppp.txt", 0, 1},
    {"paths", "pizzinail.txt", 0, 1},
    {"paths", "fermata.txt", 0, 1},
    {"paths", "pizzisnap.txt", 0, 1},
    {"paths", "pizzileft.txt", 0, 1},
    {"paths", "naturalopen.txt", 0, 1},
    {"paths", "upbow.txt", 0, 1},
    {"paths", "downbow.txt", 0, 1},
    {"paths", "segno.txt", 0, 1},
    {"paths", "coda.txt", 0, 1},
    {"paths", "dacapoalcoda.txt", 0, 1},
    {"paths", "dacapo.txt", 0, 1},
    {"paths", "dalsegno.txt", 0, 1},
    {"paths", "dalsegnoalcoda.txt", 0, 1},
    {"paths", "fine.txt", 0, 1},
    {"paths", "dacapoalfine.txt", 0, 1},
    {"paths", "dalsegnoalfine.txt", 0, 1},
    {"paths", "trill-tr.txt", 0, 1},
    {"paths", "mordentlow.txt", 0, 1},
    {"paths", "mordentup.txt", 0, 1},
    {"paths", "trill-wave.txt", 0, 1},
    {"paths", "turn.txt", 0, 1},
    {"paths", "turn-inv.txt", 0, 1},
    {"paths", "simile_repeat1bar.txt", 0, 1},
    {"paths", "simile_repeat2bar.txt", 0, 1},
    {"paths", "breath_mark.txt", 0, 1},
    {"paths", "caesura.txt", 0, 1},
    {"paths", "octave-mark-8va.txt", 0, 1},
    {"paths", "octave-mark-8vb.txt", 0, 1},
    {"paths", "octave-mark-15ma.txt", 0, 1},
    {"paths", "octave-mark-15mb.txt", 0, 1},
    {"paths", "pedal-mark.txt", 0, 1},
    {"paths", "pedal-mark-parentheses.txt", 0, 1},
    {"paths", "pedal-up-mark.txt", 0, 1},
    {"paths", "note-head-circle-x.txt", 0, 1},
    {"paths", "note-head-x.txt", 0, 1},
    {"paths", "note-head-diamond-white.txt", 0, 1},
    {"paths", "note-head-diamond-black.txt", 0, 1},
    {"paths", "note-head-triangle-up-white.txt", 0, 1},
    {"paths", "note-head-triangle-up-black.txt", 0, 1},
    {"paths", "note-head-triangle-down-white.txt", 0, 1},
    {"paths", "note-head-triangle-down-black.txt", 0, 1},
    {"paths", "note-head-plus.txt", 0, 1},
    {"paths", "note-head-plus-half-note.txt", 0, 1},
    {"paths", "note-head-plus-whole-note.txt", 0, 1},
    {"paths", "note-head-quarter-circled.txt", 0, 1},
    {"paths", "note-head-half-circled.txt", 0, 1},
    {"paths", "note-head-whole-circled.txt", 0, 1},
    {"paths", "note-head-quarter-slash-forward.txt", 0, 1},
    {"paths", "note-head-half-slash-forward.txt", 0, 1},
    {"paths", "note-head-whole-slash-forward.txt", 0, 1},
    {"paths", "note-head-quarter-slash-backward.txt", 0, 1},
    {"paths", "note-head-half-slash-backward.txt", 0, 1},
    {"paths", "note-head-whole-slash-backward.txt", 0, 1},
    {"paths", "arpeggio_wave.txt", 0, 1},
    {"paths", "glissando_wave.txt", 0, 1},
    {"paths", "tremolo_stroke.txt", 0, 1},
    {"paths", "tremolo_z.txt", 0, 1},
    {"paths", "vibrato.txt", 0, 1},
    {"paths", "hb_damp.txt", 0, 1},
    {"paths", "hb_echo.txt", 0, 1},
    {"paths", "hb_gyro.txt", 0, 1},
    {"paths", "hb_let_vibrate.txt", 0, 1},
    {"paths", "hb_mallet.txt", 0, 1},
    {"paths", "hb_mallet_lift.txt", 0, 1},
    {"paths", "hb_mallet_suspend.txt", 0, 1},
    {"paths", "hb_martellato.txt", 0, 1},
    {"paths", "hb_martellato_lift.txt", 0, 1},
    {"paths", "hb_pluck.txt", 0, 1},
    {"paths", "hb_ring.txt", 0, 1},
    {"paths", "hb_ring_touch.txt", 0, 1},
    {"paths", "hb_shake.txt", 0, 1},
    {"paths", "hb_thumb_damp.txt", 0, 1},
    {"paths", "hb_towerswing.txt", 0, 1},
    {"templates", "index.xml", 0, 1},
    {"templates/general", "treble_staff.mvd", 0, 1},
    {"templates/general", "bass_staff.mvd", 0, 1},
    {"templates/general", "grand_staff.mvd", 0, 1},
    {"templates/general", "note_name.mvd", 0, 1},
    {"templates/choral", "voice+guitar.mvd", 0, 1},
    {"templates/choral", "voice+piano.mvd", 0, 1},
    {"templates/choral", "satb.mvd", 0, 1},
    {"templates/choral", "satb+piano.mvd", 0, 1},
    {"templates/choral", "soprano+alto.mvd", 0, 1},
    {"templates/choral", "short_score.mvd", 0, 1},
    {"templates/solo", "drum_kits.mvd", 0, 1},
    {"templates/solo", "guitar.mvd", 0, 1},
    {"templates/solo", "guitar_tab.mvd", 0, 1},
    {"templates/solo", "piano.mvd", 0, 1},
    {"templates/tab", "banjo_tab.mvd", 0, 1},
    {"templates/tab", "bass_guitar_tab.mvd", 0, 1},
    {"templates/tab", "ukulele_tab.mvd", 0, 1},
    {"examples", "Dance of the Sugar Plum Fairy.mvd", 0, 1},
    {"examples", "Greensleeves (What Child is This).mvd", 0, 1},
    {"examples", "Grooving.mvd", 0, 1},
    {"examples", "Working on the Railroad.mvd", 0, 1},
    {"sounds", "accent.wav", 0, 1},
    {"sounds", "beat.wav", 0, 1},
    {"sounds", "subbeat.wav", 0, 1},
    {nullptr, "", 2, 0},
    {nullptr, "", 2, 0},
    {nullptr, "", 2, 0},
    {nullptr, "", 2, 0},
    {nullptr, "", 2, 0},
    {nullptr, "", 2, 0},
    {nullptr, "", 2, 0},
    {nullptr, "", 2, 0},
    {nullptr, "", 2, 0},
    {nullptr, "", 2, 0},
};

// snprintf returns the length the full path would have, so a result of 260 or more means it was
// cut. A folder of 200 characters and a name of 58 make 259 and fit; a name of 59 is refused.
bool LInstallJoin(char* out, const char* folder, const char* name)
{
    const int n = std::snprintf(out, 260, "%s/%s", folder, name);
    return n > 0 && n < 260;
}

// "" when the relative path would not fit.
bool LInstallJoinRelative(char* out, const char* relative, const char* name)
{
    const int n = relative[0] ? std::snprintf(out, 260, "%s/%s", relative, name) : std::snprintf(out, 260, "%s", name);
    return n > 0 && n < 260;
}

// Copies one folder level and calls itself for subfolders. relative is the same place seen from
// the bundle root, such as "templates/general", and serves only the overwrite table. False means
// that this folder could not be read or created; trouble with a single entry or subfolder is
// passed over and does not change the result.
bool LInstallCopyFolderFilesRelative(const char* from, const char* to, const char* relative)
{
    struct stat st;
    if (lstat(from, &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (!LFile::CreateFolderTree(to, 0755))
        return false;
    // Done before copying, so that a target folder left from earlier is closed to writing by
    // others before new files arrive in it.
    LInstallRemoveGroupOtherWrite(to);
    DIR* dir = opendir(from);
    if (!dir)
        return false;
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        char source[260], target[260], path[260];
        if (!LInstallJoin(source, from, name) || !LInstallJoin(target, to, name) ||
            !LInstallJoinRelative(path, relative, name))
            continue;
        struct stat entryStat;
        if (lstat(source, &entryStat) != 0)
            continue;
        // Only real folders and regular files: a link in the shipped data
        // would lead the copy out of it.
        if (S_ISDIR(entryStat.st_mode)) {
            LInstallCopyFolderFilesRelative(source, target, path);
            continue;
        }
        if (!S_ISREG(entryStat.st_mode))
            continue;
        struct stat existing;
        // lstat sees the entry itself, so even a link that leads nowhere counts as existing and is
        // kept unless the table lists the path. A path with nothing there yet is copied whether
        // listed or not.
        if (lstat(target, &existing) == 0 && !LInstallIsNormalOverwrite(path))
            continue;
        // A failed file is left for the next installation.
        if (LFile::CopyFile(source, target))
            LInstallRemoveGroupOtherWrite(target);
    }
    closedir(dir);
    return true;
}

// The first line of the bundle's referral text ("resources/ref.txt"),
// at most 259 bytes, never half a character.
void LInstallReadBundleRefText(char* out)
{
    out[0] = 0;
    char folder[260], path[300];
    if (!LGetBundleResourcesFolder(folder) ||
        std::snprintf(path, sizeof path, "%s/resources/ref.txt", folder) >= int(sizeof path))
        return;
    const int fd = POpenRegularFile(path, 1 << 20);
    if (fd < 0)
        return;
    char line[512];
    ssize_t n = 0;
    // Reads until the buffer is full, the file ends or an error occurs, since one read may return
    // less than asked. The last byte stays free for the terminator, and after an error the bytes
    // already read are still used.
    while (n < ssize_t(sizeof line) - 1) {
        const ssize_t got = read(fd, line + n, sizeof line - 1 - size_t(n));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        n += got;
    }
    close(fd);
    line[n] = 0;
    // Cuts at the first carriage return or line feed, so files with either line ending give the
    // same text. Without one, the whole buffer is the line.
    line[std::strcspn(line, "\r\n")] = 0;
    utf8strlcpy(out, line, 260);
}

// Stores the given time as decimal text. It does not read the clock itself, so LUnixInstallCommon
// can write the same moment under two names.
void LInstallStoreNow(const char* name, int64_t seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(seconds));
    LUserSettingSetString("Settings", name, text);
}

} // namespace

const char* LInstallGetVersion()
{
    return LProgramGetVersionText();
}

// Decides from the passed state alone, without reading settings or files. An installation is due
// when no date is stored, when the stored version differs from the running one in either
// direction, or when the executable is newer than the last installation. An unknown executable
// time does not trigger one.
bool LUnixInstallShouldInstallFor(const LInstallState& state)
{
    if (state.installDate == -1)
        return true;
    if (!state.storedVersion || std::strcmp(state.storedVersion, LInstallGetVersion()) != 0)
        return true;
    return state.exeTimeKnown && state.exeTime > state.installDate;
}

// Prefers the creation time and falls back to the inode change time, in seconds. Either one moves
// when a new executable is put in place, even if its modification time was carried over from a
// package. On failure seconds is 0.
bool LInstallGetFileBirthTime(const char* path, int64_t& seconds)
{
    seconds = 0;
    if (!path || !*path)
        return false;
    struct statx info;
    if (statx(AT_FDCWD, path, AT_STATX_SYNC_AS_STAT, STATX_BTIME | STATX_CTIME, &info) == 0) {
        // A successful statx may still lack the creation time, because not every filesystem
        // records one. The mask tells which fields were filled in.
        if (info.stx_mask & STATX_BTIME) {
            seconds = info.stx_btime.tv_sec;
            return true;
        }
        if (info.stx_mask & STATX_CTIME) {
            seconds = info.stx_ctime.tv_sec;
            return true;
        }
    }
    struct stat st;
    if (stat(path, &st) != 0)
        return false;
    // Reached when statx itself failed or gave neither time, for instance on a kernel without that
    // call.
    seconds = st.st_ctime;
    return true;
}

// Gathers the state from settings and the executable. storedVersion points into the local buffer,
// so the state must not outlive this call.
bool LUnixInstallShouldInstall()
{
    LInstallState state;
    state.installDate = LUserSettingGet<long>("Settings", "InstallDate", -1);
    char version[260];
    LUserSettingGetString("Settings", "CurrentVersion", "", version);
    state.storedVersion = version;
    char exe[260];
    state.exeTimeKnown = LGetBundleExeFile(exe) && LInstallGetFileBirthTime(exe, state.exeTime);
    return LUnixInstallShouldInstallFor(state);
}

// The last hook set wins, and null removes it. Set it before Install, which can run the hook
// before it returns.
void LInstallSetOnInstallHook(LInstallHook hook)
{
    gLInstallOnInstallHook = hook;
}

// Blocks until the background thread has finished, so the data is in place when the program goes
// on. The result is true whether or not an installation was due, and it does not report how the
// copying went.
bool Install()
{
    char bundle[260];
    LGetBundleFolder(bundle);
    if (!LUnixInstallShouldInstall())
        return true;
    // Before the thread starts: no settings are written from two threads.
    LUserSettingSetString("Settings", "ContinueInstallAtExit", "1");
    LInstallCommon();
    LInstallBackgroundThread* thread = new LInstallBackgroundThread();
    const bool started = thread->Start(4);
    // A thread that did not start would never raise its finished signal, and waiting for it would
    // hang the program.
    if (started)
        thread->GetFinishedSignal().WaitSignal(kLProcessWaitForever);
    delete thread;
    return true;
}

void LInstallBackgroundThread::ThreadFunction()
{
    LInstallerMain();
    char iid[260];
    LUserSettingGetString("Software", "IID", "", iid);
    // An identifier that is already there is kept, so it stays the same through updates.
    if (!iid[0])
        LInstallIIDSet();
    // No referral data is fetched: that would be a network call with the
    // identifier at every first start, which no one agreed to.
}

// The date and version are stamped last. If the process ends during the copying, the old stamps
// remain and the next start installs again.
bool LInstallerMain()
{
    LInstaller installer;
    installer.SetRefString();
    installer._InstallFilesFromBundleInstallFolder();
    LUnixInstallCommon();
    return true;
}

// Records the finished installation in the settings. CurrentVersion is written last: if the
// process stops halfway, the stored version still differs after an update and the installation is
// repeated.
void LUnixInstallCommon()
{
    char stored[260];
    // Read before anything is written, because the old version is needed below for PreviousVersion
    // and is overwritten at the end.
    LUserSettingGetString("Settings", "CurrentVersion", "", stored);
    if (gLInstallOnInstallHook)
        gLInstallOnInstallHook();
    if (!stored[0])
        LUserSettingSetString("Settings", "OSCheckRequired", "1");
    const int64_t now = PClockGetWallTime().seconds;
    LInstallStoreNow("InstallDate", now);
    // Written once and then left alone by later installations. LAppGetDaysSinceFirstInstalled
    // counts from it.
    if (LUserSettingGet<long>("Settings", "InstallDateFirst", 0) == 0)
        LInstallStoreNow("InstallDateFirst", now);
    LUserSettingSetString("Settings", "RunsSinceLastInstall", "0");
    // Reinstalling the same version keeps the older entry. Going from 1.0 to 1.1 stores 1.0 here,
    // and installing 1.1 again leaves 1.0 in place.
    if (stored[0] && std::strcmp(stored, LInstallGetVersion()) != 0)
        LUserSettingSetString("Settings", "PreviousVersion", stored);
    LUserSettingSetString("Settings", "CurrentVersion", LInstallGetVersion());
}

void LInstallCommon()
{
    LUserSettingDeleteItem("Software", "SVar");
}

// Tells whether an existing file may be replaced by the shipped one. The first matching row
// decides, the comparison is case-sensitive, and a path that no row names is kept as the user's
// own.
bool LInstallIsNormalOverwrite(const char* relativePath)
{
    if (!relativePath)
        return false;
    for (const LInstallOverwriteRow& row : kLInstallOverwriteTable) {
        bool match;
        if (row.folder) {
            const uint64_t n = std::strlen(row.folder);
            // For "paths/sharp.txt" and the folder "paths", n is 5, the character at 5 is the
            // slash and the rest is compared with the name. The slash test keeps
            // "paths2/sharp.txt" from matching.
            match = std::strncmp(relativePath, row.folder, n) == 0 && relativePath[n] == '/' &&
                    std::strcmp(relativePath + n + 1, row.name) == 0;
        } else {
            match = std::strcmp(relativePath, row.name) == 0;
        }
        if (match)
            return row.blocked == 0 && row.overwrite != 0;
    }
    return false;
}

bool LInstallCopyFolderFiles(const char* root, const char* from, const char* to)
{
    if (!root || !from || !to)
        return false;
    // The relative path of from below root decides over existing files.
    const uint64_t rootLength = std::strlen(root);
    const char* relative = "";
    // With the root "/app" and from "/app/paths" this leaves "paths". When from does not begin
    // with root, relative stays empty and files are looked up by their path below from alone.
    if (std::strncmp(from, root, rootLength) == 0) {
        relative = from + rootLength;
        while (*relative == '/')
            ++relative;
    }
    char start[260];
    if (!LInstallJoinRelative(start, "", relative))
        start[0] = 0;
    // An empty start is valid too: the entries then have no folder in front of their names.
    return LInstallCopyFolderFilesRelative(from, to, start);
}

// Works through the whole tree below path. Links are left alone, since chmod would change the file
// they point to and following them could lead out of the tree or round in circles.
void LInstallRemoveGroupOtherWrite(const char* path)
{
    struct stat st;
    if (!path || lstat(path, &st) != 0 || S_ISLNK(st.st_mode))
        return;
    // 022 is the write bit of group and others. The mask clears both bits and the file type while
    // keeping the rest, so 0775 becomes 0755, 0664 becomes 0644 and a setgid bit survives.
    if (st.st_mode & 022)
        chmod(path, st.st_mode & 07755);
    if (!S_ISDIR(st.st_mode))
        return;
    DIR* dir = opendir(path);
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        char child[260];
        if (LInstallJoin(child, path, entry->d_name))
            LInstallRemoveGroupOtherWrite(child);
    }
    closedir(dir);
}

// --- LInstaller ---

LInstaller::LInstaller()
{
    m_userName[0] = 0;
    // More than three arguments are required because both gargv[2] and gargv[3] are read. The
    // option is recognised in that position only.
    if (gargc > 3 && gargv && gargv[2] && std::strcmp(gargv[2], "-username") == 0 && gargv[3])
        utf8strlcpy(m_userName, gargv[3], sizeof m_userName);
    // An empty target marks that there is nowhere to install to, and
    // _InstallFilesFromBundleInstallFolder then returns false.
    if (!LFile::GetSharedDataFolderApp(m_target))
        m_target[0] = 0;
}

// Both the user's and the shared setting receive the text. A bundle without a referral file clears
// what an earlier installation stored.
void LInstaller::SetRefString()
{
    char ref[260];
    LInstallReadBundleRefText(ref);
    LUserSettingSetString("Software", "Ref", ref);
    LSharedSettingSetString("Software", "Ref", ref);
}

bool LInstaller::GetApplicationBundleInstallFolder(char* out)
{
    if (!LGetBundleResourcesFolder(out))
        return false;
    struct stat st;
    if (stat(out, &st) != 0 || !S_ISDIR(st.st_mode)) {
        out[0] = 0;
        return false;
    }
    return true;
}

// True when at least one shipped folder was copied. A folder missing from the bundle is skipped,
// so a bundle with only some of them still installs those.
bool LInstaller::_InstallFilesFromBundleInstallFolder()
{
    char source[260];
    if (!m_target[0] || !GetApplicationBundleInstallFolder(source))
        return false;
    bool any = false;
    for (const char* folder : kLInstallShippedFolders) {
        char from[260], to[260];
        if (!LInstallJoin(from, source, folder) || !LInstallJoin(to, m_target, folder))
            continue;
        struct stat st;
        if (stat(from, &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        // The copy stands on the left so that it runs for each folder. With any first, the first
        // success would skip the remaining ones.
        any = LInstallCopyFolderFiles(source, from, to) || any;
    }
    // Group and others may read what was installed, never write into it:
    // a planted glyph or template would be taken for ours.
    LInstallRemoveGroupOtherWrite(m_target);
    return any;
}

// --- Install identifier ---

void LInstallIIDMake(char* out)
{
    unsigned char bytes[8] = {};
    uint64_t got = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until all eight are there or it fails for good.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<uint64_t>(n);
    }
    if (got < sizeof bytes) {
        // No kernel randomness: the clock and the process stand in.
        const PClockTime now = PClockGetWallTime();
        // The seconds are shifted by 20 bits because a microsecond part below 1000000 fits into 20
        // bits (1048576 values), so the two do not cover each other. The process id is mixed in
        // from bit 40 up, so two processes started at the same moment differ.
        uint64_t mix = (static_cast<uint64_t>(now.seconds) << 20) ^ static_cast<uint64_t>(now.microseconds) ^
                       (static_cast<uint64_t>(getpid()) << 40);
        for (unsigned char& b : bytes) {
            mix = mix * 6364136223846793005ull + 1442695040888963407ull;
            // The top byte is used because the low bits of such a multiply-and-add generator
            // repeat after few steps. All eight bytes are replaced, including those getrandom may
            // already have delivered.
            b = static_cast<unsigned char>(mix >> 56);
        }
    }
    LFixedLengthStringWriterTemplate<char> writer(out, 259);
    // Eight bytes are 64 bits, at six bits a character, so the identifier has 11 characters
    // without padding.
    LBase64Encode<char>(bytes, sizeof bytes, writer, kLBase64NoPadding | kLBase64NoLineBreaks);
    writer.Finish();
    // Leaves letters and digits only, so the identifier needs no escaping in a web address or a
    // file name.
    for (char* p = out; *p; ++p)
        if (*p == '+' || *p == '/')
            *p = '0';
}

void LInstallIIDSet()
{
    char iid[260];
    LInstallIIDMake(iid);
    LUserSettingSetString("Software", "IID", iid);
}

// Creates the identifier on first use. It is then read back from the settings, so the caller gets
// what was really stored.
void LInstallIIDGet(char* out)
{
    LUserSettingGetString("Software", "IID", "", out);
    if (out[0])
        return;
    LInstallIIDSet();
    LUserSettingGetString("Software", "IID", "", out);
}

// False, with days at 0, when no first installation is recorded.
bool LAppGetDaysSinceFirstInstalled(int& days)
{
    days = 0;
    const long first = LUserSettingGet<long>("Settings", "InstallDateFirst", 0);
    if (first <= 0)
        return false;
    const double seconds = double(PClockGetWallTime().seconds - first);
    // Rounds to the nearest day: 11 hours give 0, 12 hours give 1 and 36 hours (129600 seconds,
    // 1.5 days) give 2.
    days = int(seconds / 86400.0 + 0.5);
    return true;
}

// Finds one field in text of the form "a=1&b=2" and writes its decoded value. For the key "b" the
// first field is passed over and out becomes "2". The first field with the name wins, a name
// without '=' gives an empty value, and an unknown key leaves out empty. Names are compared as
// written, only the value is decoded.
void LReriruRefDataFieldGetFrom(const char* data, const char* key, char* out)
{
    out[0] = 0;
    if (!data || !key)
        return;
    const char* p = data;
    while (*p) {
        const char* end = std::strchr(p, '&');
        if (!end)
            end = p + std::strlen(p);
        // The search stops at the end of this field. In "a&b=2" the '=' of b is therefore not
        // taken for a.
        const char* equals = static_cast<const char*>(std::memchr(p, '=', uint64_t(end - p)));
        const char* nameEnd = equals ? equals : end;
        uint64_t nameLength = uint64_t(nameEnd - p);
        if (nameLength > 259)
            nameLength = 259;
        if (nameLength == std::strlen(key) && std::strncmp(p, key, nameLength) == 0) {
            char value[260];
            uint64_t valueLength = equals ? uint64_t(end - equals - 1) : 0;
            // Keeps the copy and its terminator inside the 260 bytes of value.
            if (valueLength > 259)
                valueLength = 259;
            if (equals)
                std::memcpy(value, equals + 1, valueLength);
            value[valueLength] = 0;
            LFixedLengthStringWriterTemplate<char> writer(out, 259);
            LURIDecodeToWriterDirect(writer, value);
            writer.Finish();
            return;
        }
        // Steps over the '&', or stays on the terminator so that the loop ends.
        p = *end ? end + 1 : end;
    }
}

void LReriruRefDataFieldGet(const char* key, char* out)
{
    // A growing string is used because the stored data holds several fields and may be longer than
    // the fixed buffers used elsewhere.
    LStringLongTemplate<char> data;
    LUserSettingGetString("Software", "RefData", "", data);
    LReriruRefDataFieldGetFrom(data.GetString(), key, out);
}

// --- File-type registration ---

namespace {

// The text into the file in one step (mode 0644 less the umask).
bool LInstallWriteTextFile(const char* path, const char* text)
{
    PReplaceFile file;
    // Each step runs only if the one before succeeded, so text that was not fully written is never
    // committed.
    return file.Open(path, 0644, PReplaceFile::kReplaceLink) && file.Write(text, std::strlen(text)) && file.Commit();
}

// A desktop entry's Exec argument: quoted, with the characters the quotes
// do not protect escaped and "%" doubled. False when it does not fit.
bool LInstallQuoteExec(LStringLongTemplate<char>& out, const char* path)
{
    out = "\"";
    for (const char* p = path; *p; ++p) {
        const char c = *p;
        // A control character such as a line feed would end the Exec line and let the rest of the
        // path be read as further lines of the entry.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
        // Two backslashes are written because the entry is unescaped twice, first as a string
        // value and then as a quoted argument. A '$' is written as \\$, becomes \$ after the first
        // pass and a plain '$' after the second.
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out.Append("\\\\");
        // A single '%' would begin a field code such as %F.
        if (c == '%')
            out.Append('%');
        out.Append(c);
    }
    out.Append('"');
    return true;
}

// True only when xdg-mime was found, ran to its end and returned 0. The exit code starts at -1, so
// one that was never filled in does not pass for success.
bool LInstallRunXdgMime(const char* const* arguments, int count)
{
    char program[260];
    if (!LComponentGetPath("xdg-mime", program))
        return false;
    LStringListTemplate<char> list;
    for (int i = 0; i < count; ++i)
        list.Add(arguments[i]);
    LProcessInterfaceVoid process;
    int exitCode = -1;
    const LProcessResult result = ProcessRunCommandLineProcessWithExitCode(
        process, program, list, LProgramOutputNull, nullptr, 60000, exitCode);
    return result == LProcessResultDone && exitCode == 0;
}

} // namespace

// Makes this program the user's default for files with the extension, given with or without its
// dot. The steps build on each other: the desktop entry is written first, then the type is
// described to xdg-mime, and only then is the entry named as that type's default. A failure stops
// there and leaves the earlier steps in place.
bool LInstaller::SetDefaultApplicationForFileExtension(const char* extension)
{
    if (!extension)
        return false;
    if (*extension == '.')
        ++extension;
    // A plain lower-case extension only: it goes into a type name and a
    // glob pattern.
    uint64_t n = 0;
    // Up to 16 characters pass; at the seventeenth n is 16 and the extension is refused. Letters
    // and digits also need no escaping in the XML below.
    for (const char* p = extension; *p; ++p, ++n)
        if (!((*p >= 'a' && *p <= 'z') || (*p >= '0' && *p <= '9')) || n >= 16)
            return false;
    if (n == 0)
        return false;
    char exe[260], data[260], applications[260], entryPath[260], type[64];
    if (!LGetBundleExeFile(exe) || !LFile::GetUserDataFolder(data))
        return false;
    // Cannot be cut: the fixed part has 22 characters and the extension at most 16, so 38 and a
    // terminator fit into 64. For "mvd" the type is "application/x-duveziz-mvd".
    std::snprintf(type, sizeof type, "application/x-duveziz-%s", extension);
    if (!LInstallJoin(applications, data, "applications") || !LFile::CreateFolderTree(applications, 0755) ||
        !LInstallJoin(entryPath, applications, "duveziz.desktop"))
        return false;
    LStringLongTemplate<char> exec;
    if (!LInstallQuoteExec(exec, exe))
        return false;
    LStringLongTemplate<char> entry;
    entry = "[Desktop Entry]\nType=Application\nName=Duveziz\nComment=Music Notation Editor\nExec=";
    entry.Append(exec.GetString());
    // %F is where the desktop puts the chosen files. It stays outside the quotes, because field
    // codes are not allowed inside a quoted argument.
    entry.Append(" %F\nTerminal=false\nCategories=AudioVideo;Audio;Music;\nMimeType=");
    entry.Append(type);
    entry.Append(";\n");
    if (!LInstallWriteTextFile(entryPath, entry.GetString()))
        return false;

    // The type's description, installed by xdg-mime from a private file.
    char packageFolder[260], package[260];
    if (!LFile::GetUserDataFolderAppSubFolder("Desktop", packageFolder))
        return false;
    char packageName[64];
    std::snprintf(packageName, sizeof packageName, "duveziz-%s.xml", extension);
    if (!LInstallJoin(package, packageFolder, packageName))
        return false;
    LStringLongTemplate<char> xml;
    xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n  <mime-type type=\"";
    xml.Append(type);
    xml.Append("\">\n    <comment>Duveziz score</comment>\n    <glob pattern=\"*.");
    xml.Append(extension);
    xml.Append("\"/>\n  </mime-type>\n</mime-info>\n");
    if (!LInstallWriteTextFile(package, xml.GetString()))
        return false;
    // --novendor turns off xdg-mime's demand for a vendor prefix in the file name. The counts
    // passed below must match the lengths of these two arrays.
    const char* const install[] = {"install", "--mode", "user", "--novendor", package};
    const char* const byDefault[] = {"default", "duveziz.desktop", type};
    return LInstallRunXdgMime(install, 5) && LInstallRunXdgMime(byDefault, 3);
}
