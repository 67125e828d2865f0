#include "library/core/LSandboxBookmarks.h"

#include <cstring>
#include <new>
#include <sys/stat.h>
#include <utility>

#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "platform/files/PPreferences.h"

LSandboxBookmarkManager* LSandboxBookmarkManager::pInstance = nullptr;

namespace {

enum LSandboxBookmarksKind {
    kLSandboxBookmarksMissing,
    kLSandboxBookmarksRegular,
    kLSandboxBookmarksOther,
};

LSandboxBookmarksKind LSandboxBookmarksGetKind(const char* path)
{
    struct stat st;
    if (!path || !*path || stat(path, &st) != 0)
        return kLSandboxBookmarksMissing;
    return S_ISREG(st.st_mode) ? kLSandboxBookmarksRegular : kLSandboxBookmarksOther;
}

// An absolute path that fits 259 bytes; nothing is ever cut.
bool LSandboxBookmarksCopyPath(char* out, const char* path, uint64_t length)
{
    out[0] = 0;
    if (!path || length == 0 || length > 259 || path[0] != '/' ||
        std::memchr(path, 0, length) != nullptr)
        return false;
    std::memcpy(out, path, length);
    out[length] = 0;
    return true;
}

bool LSandboxBookmarksCopyPath(char* out, const char* path)
{
    return LSandboxBookmarksCopyPath(out, path, tstrlen(path));
}

uint64_t LSandboxBookmarksTrimmedLength(const char* path)
{
    uint64_t n = std::strlen(path);
    while (n > 1 && path[n - 1] == '/')
        --n;
    return n;
}

enum LSandboxBookmarksRelation {
    kLSandboxBookmarksUnrelated,
    kLSandboxBookmarksSame,
    kLSandboxBookmarksBelow,
};

// How path stands to the item's path, by whole components: "/a/al" is
// not below "/a/a". Trailing separators do not count.
LSandboxBookmarksRelation LSandboxBookmarksRelate(const char* itemPath, const char* path)
{
    const uint64_t n = LSandboxBookmarksTrimmedLength(itemPath);
    const uint64_t m = LSandboxBookmarksTrimmedLength(path);
    if (n == 0 || m < n || std::strncmp(itemPath, path, n) != 0)
        return kLSandboxBookmarksUnrelated;
    if (m == n)
        return kLSandboxBookmarksSame;
    if (n == 1 && itemPath[0] == '/')
        return kLSandboxBookmarksBelow;
    return path[n] == '/' ? kLSandboxBookmarksBelow : kLSandboxBookmarksUnrelated;
}

LSandboxBookmarkItem* LSandboxBookmarksFind(const LList<LSandboxBookmarkItem>& list, const char* path)
{
    for (LSandboxBookmarkItem* item = list.GetHead(); item; item = item->next)
        if (LSandboxBookmarksRelate(item->path, path) == kLSandboxBookmarksSame)
            return item;
    return nullptr;
}

// The bookmark of a URL here is the absolute path it reaches. As on
// systems with real bookmarks, none can be made of a path that is not
// there.
bool LSandboxBookmarksMakeData(const PURL* url, LStringLongTemplate<char>& data)
{
    char path[260];
    if (!url || !LSandboxBookmarksCopyPath(path, PURLGetPath(url)) || !LFile::TestFileExists(path))
        return false;
    data = path;
    return !data.IsEmpty();
}

PRef<PURL> LSandboxBookmarksResolveData(const char* data, uint64_t length)
{
    char path[260];
    if (!LSandboxBookmarksCopyPath(path, data, length))
        return PRef<PURL>();
    return PURLCreateWithFileSystemPath(path);
}

bool LSandboxBookmarksStore(const char* key, const char* value, uint64_t length)
{
    return PPreferencesSetValue(nullptr, kLSettingCurrentUser, key, value, length);
}

void LSandboxBookmarksRemoveStored(const char* key)
{
    PPreferencesRemoveValue(nullptr, kLSettingCurrentUser, key);
}

} // namespace

bool LSandboxBookmarkIsValidKey(const char* key)
{
    if (!key || !*key || std::strcmp(key, kLSandboxBookmarkKeysKey) == 0)
        return false;
    uint64_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(key); *p; ++p, ++n)
        if (n >= 259 || *p < 0x20 || *p == 0x7F || *p == '/')
            return false;
    return true;
}

void LSandboxBookmarkParseKeyList(const char* text, uint64_t length,
                                  LVector<LStringLongTemplate<char>>& keys)
{
    keys.SetCount(0);
    if (!text)
        return;
    uint64_t start = 0;
    for (uint64_t i = 0; i <= length && keys.GetCount() < kLSandboxBookmarkKeyLimit; ++i) {
        if (i < length && text[i] != '\n')
            continue;
        const uint64_t n = i - start;
        if (n > 0 && n <= 259 && !std::memchr(text + start, 0, n)) {
            char key[260];
            std::memcpy(key, text + start, n);
            key[n] = 0;
            bool known = false;
            for (uint64_t k = 0; k < keys.GetCount() && !known; ++k)
                known = std::strcmp(keys[k].GetString(), key) == 0;
            if (LSandboxBookmarkIsValidKey(key) && !known && !keys.Add(LStringLongTemplate<char>(key)))
                return;
        }
        start = i + 1;
    }
}

// --- LSandboxBookmarkItem ---

LSandboxBookmarkItem::LSandboxBookmarkItem()
{
    path[0] = 0;
}

LSandboxBookmarkItem::~LSandboxBookmarkItem()
{
    StopAccessingSecurityScopedResource();
}

bool LSandboxBookmarkItem::StartAccessingSecurityScopedResource()
{
    LLockObjectLocker locker(m_mutex);
    if (m_accessing)
        return true;
    if (!url)
        return false;
    m_accessing = true;
    return true;
}

bool LSandboxBookmarkItem::StopAccessingSecurityScopedResource()
{
    LLockObjectLocker locker(m_mutex);
    m_accessing = false;
    return true;
}

bool LSandboxBookmarkItem::IsAccessing()
{
    LLockObjectLocker locker(m_mutex);
    return m_accessing;
}

bool LSandboxBookmarkItem::AddKey(const char* key)
{
    if (!LSandboxBookmarkIsValidKey(key))
        return false;
    LLockObjectLocker locker(m_mutex);
    if (m_keys.Find(key) >= 0)
        return false;
    return m_keys.Add(key) != nullptr;
}

bool LSandboxBookmarkItem::RemoveKey(const char* key)
{
    LLockObjectLocker locker(m_mutex);
    if (!key || m_keys.Find(key) < 0)
        return false;
    // The list cannot drop one text: keep the others and build it again.
    LStringListTemplate<char> others;
    for (uint64_t i = 0; i < m_keys.GetCount(); ++i)
        if (std::strcmp(m_keys[i], key) != 0)
            others.Add(m_keys[i]);
    m_keys.Clear();
    for (uint64_t i = 0; i < others.GetCount(); ++i)
        m_keys.Add(others[i]);
    return true;
}

bool LSandboxBookmarkItem::HasKey(const char* key)
{
    LLockObjectLocker locker(m_mutex);
    return key && m_keys.Find(key) >= 0;
}

// --- LSandboxBookmarkManager: the instance ---

LSandboxBookmarkManager::LSandboxBookmarkManager()
{
    InstanceLoadBookmarksFromFile();
}

LSandboxBookmarkManager::~LSandboxBookmarkManager()
{
    StoreKeys();
    LList<LSandboxBookmarkItem>* lists[2] = {&m_files, &m_folders};
    for (LList<LSandboxBookmarkItem>* list : lists)
        for (LSandboxBookmarkItem* item = list->GetHead(); item; item = item->next) {
            item->StopAccessingSecurityScopedResource();
            item->url.Reset();
        }
    m_files.Clear();
    m_folders.Clear();
}

LSandboxBookmarkManager* LSandboxBookmarkManager::Create()
{
    if (!pInstance)
        pInstance = new (std::nothrow) LSandboxBookmarkManager();
    return pInstance;
}

void LSandboxBookmarkManager::Destroy()
{
    LSandboxBookmarkManager* manager = pInstance;
    pInstance = nullptr;
    delete manager;
}

bool LSandboxBookmarkManager::HasKey(const char* key) const
{
    if (!key)
        return false;
    for (const LStringLongTemplate<char>& k : m_keys)
        if (std::strcmp(k.GetString(), key) == 0)
            return true;
    return false;
}

LSandboxBookmarkItem* LSandboxBookmarkManager::FindItem(const char* path) const
{
    LSandboxBookmarkItem* item = LSandboxBookmarksFind(m_files, path);
    return item ? item : LSandboxBookmarksFind(m_folders, path);
}

void LSandboxBookmarkManager::TakeKeyForItem(LSandboxBookmarkItem& item, const char* key)
{
    // A key reused for another file must not keep its old owner: a later
    // rewrite of that owner's bookmarks would overwrite the new one.
    LList<LSandboxBookmarkItem>* lists[2] = {&m_files, &m_folders};
    for (LList<LSandboxBookmarkItem>* list : lists)
        for (LSandboxBookmarkItem* other = list->GetHead(); other; other = other->next)
            if (other != &item)
                other->RemoveKey(key);
    item.AddKey(key);
}

bool LSandboxBookmarkManager::StoreKeys()
{
    LStringLongTemplate<char> text;
    for (uint64_t i = 0; i < m_keys.GetCount(); ++i) {
        if (i)
            text.Append('\n');
        text.Append(m_keys[i]);
    }
    m_keysChanged = false;
    return LSandboxBookmarksStore(kLSandboxBookmarkKeysKey, text.GetString(), text.GetLength());
}

void LSandboxBookmarkManager::RemoveKey(const char* key)
{
    const uint64_t n = m_keys.GetCount();
    uint64_t i = 0;
    while (i < n && std::strcmp(m_keys[i].GetString(), key) != 0)
        ++i;
    if (i == n)
        return;
    for (; i + 1 < n; ++i)
        m_keys[i] = std::move(m_keys[i + 1]);
    m_keys[n - 1].Free();
    m_keys.SetCount(n - 1);
    if (m_loading)
        m_keysChanged = true;
    else
        StoreKeys();
}

void LSandboxBookmarkManager::ForgetKey(const char* key)
{
    RemoveKey(key);
    if (LSandboxBookmarkIsValidKey(key))
        LSandboxBookmarksRemoveStored(key);
}

bool LSandboxBookmarkManager::InstanceAddKey(const char* key)
{
    if (!LSandboxBookmarkIsValidKey(key))
        return false;
    if (HasKey(key))
        return true;
    if (m_keys.GetCount() >= kLSandboxBookmarkKeyLimit)
        return false;
    const LStringLongTemplate<char> text(key);
    if (text.IsEmpty() || !m_keys.Add(text))
        return false;
    if (m_loading)
        m_keysChanged = true;
    else
        StoreKeys();
    return true;
}

bool LSandboxBookmarkManager::InstanceSaveBookmarkToFile(LSandboxBookmarkItem& item, const char* key)
{
    if (!LSandboxBookmarkIsValidKey(key))
        return false;
    LStringLongTemplate<char> data;
    if (!LSandboxBookmarksMakeData(item.url.Get(), data))
        return false;
    item.usable = true;
    return LSandboxBookmarksStore(key, data.GetString(), data.GetLength());
}

void LSandboxBookmarkManager::InstanceSaveBookmarksToFile(bool flag)
{
    LList<LSandboxBookmarkItem>& list = flag ? m_files : m_folders;
    for (LSandboxBookmarkItem* item = list.GetHead(); item; item = item->next) {
        if (!item->usable)
            continue;
        LStringLongTemplate<char> data;
        if (!LSandboxBookmarksMakeData(item->url.Get(), data))
            continue;
        LLockObjectLocker locker(item->m_mutex);
        for (uint64_t i = 0; i < item->m_keys.GetCount(); ++i)
            LSandboxBookmarksStore(item->m_keys[i], data.GetString(), data.GetLength());
    }
}

void LSandboxBookmarkManager::InstanceLoadBookmarksFromFile()
{
    m_loading = true;
    size_t length = 0;
    char* stored = PPreferencesCopyValue(nullptr, kLSettingCurrentUser, kLSandboxBookmarkKeysKey, &length);
    if (stored) {
        LVector<LStringLongTemplate<char>> listed;
        LSandboxBookmarkParseKeyList(stored, length, listed);
        PPreferencesFreeValue(stored);
        for (const LStringLongTemplate<char>& key : listed)
            InstanceAddKey(key.GetString());
    }

    const LVector<LStringLongTemplate<char>> keys(m_keys);
    bool anyChanged = false;
    for (const LStringLongTemplate<char>& key : keys) {
        bool changed = false;
        InstanceLoadBookmark(key.GetString(), changed);
        anyChanged = anyChanged || changed;
    }
    if (anyChanged) {
        InstanceSaveBookmarksToFile(true);
        InstanceSaveBookmarksToFile(false);
    }
    m_loading = false;
    if (m_keysChanged)
        StoreKeys();
}

bool LSandboxBookmarkManager::InstanceLoadBookmark(const char* key, bool& changed)
{
    changed = false;
    if (!LSandboxBookmarkIsValidKey(key)) {
        RemoveKey(key ? key : "");
        return false;
    }
    size_t length = 0;
    char* data = PPreferencesCopyValue(nullptr, kLSettingCurrentUser, key, &length);
    if (!data || length == 0) {
        PPreferencesFreeValue(data);
        ForgetKey(key);
        return false;
    }
    PRef<PURL> url = LSandboxBookmarksResolveData(data, length);
    PPreferencesFreeValue(data);

    char path[260];
    if (url && LSandboxBookmarksCopyPath(path, PURLGetPath(url.Get())) && LFile::TestFileExists(path)) {
        // Another key may hold the same file: one item keeps both keys.
        if (LSandboxBookmarkItem* known = FindItem(path)) {
            known->AddKey(key);
            return true;
        }
        LSandboxBookmarkItem* item = new (std::nothrow) LSandboxBookmarkItem();
        if (!item)
            return false;
        item->url = url;
        std::memcpy(item->path, path, sizeof(path));
        item->AddKey(key);
        if (!item->StartAccessingSecurityScopedResource()) {
            delete item;
            return false;
        }
        item->usable = true;
        (LSandboxBookmarksGetKind(path) == kLSandboxBookmarksRegular ? m_files : m_folders).AddHead(item);
        return true;
    }

    changed = true;
    ForgetKey(key);
    return false;
}

bool LSandboxBookmarkManager::InstanceAddFilePath(const char* path, PURL* url, bool save, bool flag,
                                                  const char* key)
{
    if (IsAccessAllowedByEntitlement(path, flag))
        return true;
    char copy[260];
    if (!LSandboxBookmarksCopyPath(copy, path))
        return false;
    LList<LSandboxBookmarkItem>& list =
        LSandboxBookmarksGetKind(copy) == kLSandboxBookmarksOther ? m_folders : m_files;
    if (LSandboxBookmarksFind(list, copy))
        return true;

    LSandboxBookmarkItem* item = new (std::nothrow) LSandboxBookmarkItem();
    if (!item)
        return false;
    if (url)
        item->url.Set(url);
    else
        item->url = PURLCreateWithFileSystemPath(copy);
    if (!item->StartAccessingSecurityScopedResource()) {
        delete item;
        return false;
    }
    std::memcpy(item->path, copy, sizeof(copy));
    list.AddHead(item);

    if (save && InstanceSaveBookmarkToFile(*item, key) && InstanceAddKey(key))
        TakeKeyForItem(*item, key);
    return true;
}

// --- LSandboxBookmarkManager: static functions ---

bool LSandboxBookmarkManager::IsAccessAllowedByEntitlement(const char* path, bool flag)
{
    if (!LFile::IsPathInSandbox(path))
        return false;
    char real[260];
    return !LFile::MakeNonSandboxedFilePath(real, path);
}

bool LSandboxBookmarkManager::IsAccessStarted(const char* path)
{
    LSandboxBookmarkManager* manager = pInstance;
    if (!manager || !path || !*path)
        return false;
    const bool regular = LSandboxBookmarksGetKind(path) == kLSandboxBookmarksRegular;
    if (regular) {
        LSandboxBookmarkItem* item = LSandboxBookmarksFind(manager->m_files, path);
        if (item && item->IsAccessing())
            return true;
    }
    for (LSandboxBookmarkItem* item = manager->m_folders.GetHead(); item; item = item->next) {
        const LSandboxBookmarksRelation relation = LSandboxBookmarksRelate(item->path, path);
        const bool covers = relation == kLSandboxBookmarksBelow ||
                            (relation == kLSandboxBookmarksSame && !regular);
        if (covers && item->IsAccessing())
            return true;
    }
    return false;
}

bool LSandboxBookmarkManager::StartAccessingSecurityScopedResource(const char* path)
{
    LSandboxBookmarkManager* manager = pInstance;
    if (!manager || !path || !*path)
        return false;
    const LList<LSandboxBookmarkItem>& list =
        LSandboxBookmarksGetKind(path) == kLSandboxBookmarksOther ? manager->m_folders : manager->m_files;
    for (LSandboxBookmarkItem* item = list.GetHead(); item; item = item->next)
        if (LSandboxBookmarksRelate(item->path, path) == kLSandboxBookmarksSame && !item->IsAccessing())
            return item->StartAccessingSecurityScopedResource();
    return false;
}

bool LSandboxBookmarkManager::AddFilePathToSettings(const char* path, bool flag, const char* key)
{
    LSandboxBookmarkManager* manager = pInstance;
    if (!manager || !path || !*path || IsAccessAllowedByEntitlement(path, flag) ||
        !LSandboxBookmarkIsValidKey(key))
        return false;
    if (!manager->HasKey(key) && manager->m_keys.GetCount() >= kLSandboxBookmarkKeyLimit)
        return false;
    LSandboxBookmarkItem* item = manager->FindItem(path);
    if (!item || !manager->InstanceSaveBookmarkToFile(*item, key))
        return false;
    if (!manager->InstanceAddKey(key))
        return false;
    manager->TakeKeyForItem(*item, key);
    return true;
}
