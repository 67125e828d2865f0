#pragma once

// Access to the files and folders the user handed to the application, and
// the bookmarks that give it back in a later run.
//
// Every path the user hands over is registered and its access started for
// the rest of the run. Paths that must be reachable again in a later run
// get a bookmark in the user's store under a key of the caller's choice;
// at start-up every stored bookmark is resolved and its access started
// again.
//
// Store (flat keys of the current user's preferences, beside the settings
// keys, which always hold a '/'):
//   "SECURITY_BOOKMARK_KEYS"  the keys that hold a bookmark, one a line
//   each such key             the bookmark: the absolute path it reaches
//
// There is no sandbox on this platform: starting access always succeeds
// for an item with a URL, and a bookmark never goes stale. Paths inside the
// home folder need no item (LFile::IsPathInSandbox) unless they lead out of
// it through a link.
//
// Paths are compared exactly, letter case included (the file systems here
// tell case apart). A folder covers itself and what lies below it, judged
// by whole path components.
//
// Bookmark keys are 1 to 259 bytes without control characters and without
// '/', and never "SECURITY_BOOKMARK_KEYS" itself: a damaged key list can
// then never make the manager touch a settings value. At most
// kLSandboxBookmarkKeyLimit keys are kept.

#include <cstdint>

#include "library/core/LDebugObject.h"
#include "library/core/LList.h"
#include "library/core/LString.h"
#include "library/core/LStringList.h"
#include "library/core/LThread.h"
#include "library/core/LVector.h"
#include "platform/core/PURL.h"

constexpr const char* kLSandboxBookmarkKeysKey = "SECURITY_BOOKMARK_KEYS";
constexpr uint64_t kLSandboxBookmarkKeyLimit = 1024;

// True for a text that may name a bookmark in the store.
bool LSandboxBookmarkIsValidKey(const char* key);
// The keys of a stored key list (length bytes, one key a line): each valid
// key once, in order, at most kLSandboxBookmarkKeyLimit; other lines are
// dropped.
void LSandboxBookmarkParseKeyList(const char* text, uint64_t length,
                                  LVector<LStringLongTemplate<char>>& keys);

// One registered file or folder.
class LSandboxBookmarkItem : public LDebugObject {
public:
    LSandboxBookmarkItem();
    LSandboxBookmarkItem(const LSandboxBookmarkItem&) = delete;
    LSandboxBookmarkItem& operator=(const LSandboxBookmarkItem&) = delete;
    ~LSandboxBookmarkItem();

    // True when access runs afterwards; false without a URL.
    bool StartAccessingSecurityScopedResource();
    bool StopAccessingSecurityScopedResource();
    bool IsAccessing();
    // True when the key was added (an invalid key or one the item has
    // already is not).
    bool AddKey(const char* key);
    // True when the item had the key.
    bool RemoveKey(const char* key);
    bool HasKey(const char* key);

    LSandboxBookmarkItem* next = nullptr;
    char path[260];
    PRef<PURL> url;
    // A bookmark of the URL was made or resolved in this run.
    bool usable = true;

private:
    // Guards accessing and keys: access may be started and stopped from any
    // thread.
    LLockObject m_mutex;
    bool m_accessing = false;
    LStringListTemplate<char> m_keys;

    friend class LSandboxBookmarkManager;
};

// The single manager (pInstance). Used on the main thread.
class LSandboxBookmarkManager : public LDebugObject {
public:
    LSandboxBookmarkManager(const LSandboxBookmarkManager&) = delete;
    LSandboxBookmarkManager& operator=(const LSandboxBookmarkManager&) = delete;

    // Creates the instance, loading the stored bookmarks, when there is
    // none; the instance (null when it could not be made).
    static LSandboxBookmarkManager* Create();
    // Stores the key list, stops every access and deletes the instance.
    static void Destroy();

    // True for a path inside the home folder that leads nowhere outside it:
    // it needs no bookmark. The flag is not used.
    static bool IsAccessAllowedByEntitlement(const char* path, bool flag);
    // True when a registered file with this path, or a registered folder
    // covering it, has its access running.
    static bool IsAccessStarted(const char* path);
    // Starts the access of a registered item of this path whose access is
    // not running; false when there is none.
    static bool StartAccessingSecurityScopedResource(const char* path);
    // Stores the bookmark of a registered path under the key. False when the
    // path needs no bookmark, is not registered, the key is not valid or the
    // key list is full. The flag is not used.
    static bool AddFilePathToSettings(const char* path, bool flag, const char* key);

    // Registers a path the user handed over and starts its access (the
    // URL is retained; null makes one from the path). With save, its
    // bookmark is stored under the key. True when the path needs no item or
    // is registered afterwards. The flag is not used.
    bool InstanceAddFilePath(const char* path, PURL* url, bool save, bool flag, const char* key);
    void InstanceLoadBookmarksFromFile();
    // Resolves the bookmark under the key into an item; a key whose
    // bookmark cannot be used is forgotten (changed tells when it held
    // one).
    bool InstanceLoadBookmark(const char* key, bool& changed);
    bool InstanceSaveBookmarkToFile(LSandboxBookmarkItem& item, const char* key);
    // Stores the bookmarks of the usable files (true) or folders (false)
    // under each of their keys again.
    void InstanceSaveBookmarksToFile(bool flag);
    // True when the key list holds the key afterwards.
    bool InstanceAddKey(const char* key);

    const LList<LSandboxBookmarkItem>& GetFiles() const { return m_files; }
    const LList<LSandboxBookmarkItem>& GetFolders() const { return m_folders; }
    const LVector<LStringLongTemplate<char>>& GetKeys() const { return m_keys; }
    bool HasKey(const char* key) const;

    static LSandboxBookmarkManager* pInstance;

private:
    LSandboxBookmarkManager();
    ~LSandboxBookmarkManager();

    // The item registered under exactly this path, in either list.
    LSandboxBookmarkItem* FindItem(const char* path) const;
    // The key belongs to this item alone from now on.
    void TakeKeyForItem(LSandboxBookmarkItem& item, const char* key);
    void RemoveKey(const char* key);
    void ForgetKey(const char* key);
    bool StoreKeys();

    LList<LSandboxBookmarkItem> m_files;
    LList<LSandboxBookmarkItem> m_folders;
    LVector<LStringLongTemplate<char>> m_keys;
    // While the stored bookmarks load, the key list is stored once at the
    // end instead of after every forgotten key.
    bool m_loading = false;
    bool m_keysChanged = false;
};
