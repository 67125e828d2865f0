#pragma once

#include <cstdint>

#include "library/core/LThread.h"

// First-run installation of a version: the shipped data files copied into
// the user's shared data folder, the install dates and versions in the
// settings, the install identifier.

// What the should-install decision looks at.
struct LInstallState {
    // "InstallDate": seconds since 1970, -1 when absent.
    int64_t installDate = -1;
    // "CurrentVersion" as stored ("" when absent).
    const char* storedVersion = "";
    // The running executable's birth time (its change time where the file
    // system keeps none); false when it could not be examined.
    bool exeTimeKnown = false;
    int64_t exeTime = 0;
};

// The version an installation records.
const char* LInstallGetVersion();
// The decision by itself: no installation recorded, another version, or an
// executable made after the last installation.
bool LUnixInstallShouldInstallFor(const LInstallState& state);
// The executable's birth time (statx), else its change time; false when
// the file cannot be examined.
bool LInstallGetFileBirthTime(const char* path, int64_t& seconds);
// The decision for this user's settings and the running executable.
bool LUnixInstallShouldInstall();

// Runs the installation when it is due, on a thread the caller waits for.
// Always true.
bool Install();
// The work of the installation thread: the files, then the settings.
bool LInstallerMain();
// Settings bookkeeping of an installation.
void LUnixInstallCommon();
// Deletes the split-test report ("Software"/"SVar").
void LInstallCommon();

// Called on the installation thread (the main thread waits) once per
// installation; the main window sets it to take part.
using LInstallHook = void (*)();
void LInstallSetOnInstallHook(LInstallHook hook);

// True when the shipped file at the relative path (no leading "/")
// replaces an installed copy; every other existing file is kept.
bool LInstallIsNormalOverwrite(const char* relativePath);
// Copies the files of from into to (made with its parents when missing),
// recursively; paths relative to root decide over existing files. Nothing
// copied or made is writable by group or others. False when from is no
// folder or to cannot be made.
bool LInstallCopyFolderFiles(const char* root, const char* from, const char* to);
// Takes write permission away from group and others on the path and
// everything below it (links are not followed).
void LInstallRemoveGroupOtherWrite(const char* path);

// The installation record.
class LInstaller {
public:
    LInstaller();

    // "Software"/"Ref" from the bundle's referral text, in the user's and
    // the shared settings.
    void SetRefString();
    // The shipped folders copied into the target; false when there is
    // nothing to copy or the target cannot be made.
    bool _InstallFilesFromBundleInstallFolder();
    // The bundle's data folder, which is the shipped install folder; empty
    // when it cannot be found.
    static bool GetApplicationBundleInstallFolder(char* out);
    // Writes a desktop entry and a file type for the extension (a leading
    // "." is skipped) into the user's data folder and makes this program
    // the type's default handler with xdg-mime. True when all of it took.
    static bool SetDefaultApplicationForFileExtension(const char* extension);

    const char* GetTarget() const { return m_target; }
    const char* GetUserName() const { return m_userName; }

private:
    char m_target[260];
    char m_userName[260];
};

// The shipped subfolders that go into the shared folder.
extern const char* const kLInstallShippedFolders[4];

class LInstallBackgroundThread : public LThread {
public:
    LInstallBackgroundThread() : LThread("INST") {}
    ~LInstallBackgroundThread() override { StopThreadAndWait(); }

protected:
    void ThreadFunction() override;
};

// --- Install identifier ---

// The 11-character identifier of 8 random bytes: Base64 without padding,
// "+" and "/" turned into "0".
void LInstallIIDMake(char* out);
// The stored identifier ("Software"/"IID", out holds 260 bytes); one is
// made first when none is stored.
void LInstallIIDGet(char* out);
void LInstallIIDSet();

// Whole days since "InstallDateFirst", rounded; false (0 days) without it.
bool LAppGetDaysSinceFirstInstalled(int& days);

// The value of the key in "Software"/"RefData" (name=value pairs joined by
// "&"), decoded once; empty when missing. out holds 260 bytes.
void LReriruRefDataFieldGet(const char* key, char* out);
void LReriruRefDataFieldGetFrom(const char* data, const char* key, char* out);
