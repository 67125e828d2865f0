// Reads any bytes as the stored bookmark key list, from memory and through
// the manager, which loads it from the user settings file: the keys are
// valid and distinct, the manager keeps those of the list whose bookmark
// reaches a file, in their order, and stores exactly what it kept.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "library/core/LSandboxBookmarks.h"
#include "platform/files/PPreferences.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

void LSandboxBookmarksFuzzAdd(std::string& file, const std::string& key, const std::string& value)
{
    file += std::to_string(key.size()) + " " + std::to_string(value.size()) + "\n" + key + value + "\n";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);
    LVector<LStringLongTemplate<char>> keys;
    LSandboxBookmarkParseKeyList(text, size, keys);
    if (keys.GetCount() > kLSandboxBookmarkKeyLimit)
        __builtin_trap();
    for (uint64_t i = 0; i < keys.GetCount(); ++i) {
        if (!LSandboxBookmarkIsValidKey(keys[i].GetString()))
            __builtin_trap();
        for (uint64_t k = 0; k < i; ++k)
            if (keys[k] == keys[i])
                __builtin_trap();
    }
    // Every key forgotten costs a change of the file: long lists are
    // checked from memory only.
    if (keys.GetCount() > 16)
        return 0;

    // Every other key gets a bookmark of a file outside the home folder;
    // the rest get none, or one to a file that is not there.
    static const std::string target = FuzzFilesPath("outside.dvz");
    static bool made = false;
    if (!made) {
        FuzzFilesWrite(target, "x", 1);
        made = true;
    }
    std::string file = "DuvezizPreferences 1\n";
    LSandboxBookmarksFuzzAdd(file, kLSandboxBookmarkKeysKey, std::string(text, size));
    std::vector<std::string> kept;
    for (uint64_t i = 0; i < keys.GetCount(); ++i) {
        const std::string key = keys[i].GetString();
        if (i % 2 == 0) {
            LSandboxBookmarksFuzzAdd(file, key, target);
            kept.push_back(key);
        } else if (i % 4 == 1) {
            LSandboxBookmarksFuzzAdd(file, key, target + ".gone");
        }
    }
    char path[4096];
    if (!PPreferencesGetFilePath(nullptr, kPPreferencesCurrentUser, path, sizeof(path)))
        __builtin_trap();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FuzzFilesWrite(path, file.data(), file.size());

    LSandboxBookmarkManager* manager = LSandboxBookmarkManager::Create();
    if (!manager)
        __builtin_trap();
    const LVector<LStringLongTemplate<char>>& loaded = manager->GetKeys();
    if (loaded.GetCount() != kept.size())
        __builtin_trap();
    for (uint64_t i = 0; i < loaded.GetCount(); ++i)
        if (kept[i] != loaded[i].GetString())
            __builtin_trap();
    // All keys of the one file share one item.
    if (manager->GetFiles().GetHead() && manager->GetFiles().GetHead()->next)
        __builtin_trap();
    if (!kept.empty() && !LSandboxBookmarkManager::IsAccessStarted(target.c_str()))
        __builtin_trap();
    LSandboxBookmarkManager::Destroy();

    size_t length = 0;
    char* stored = PPreferencesCopyValue(nullptr, kPPreferencesCurrentUser, kLSandboxBookmarkKeysKey, &length);
    LVector<LStringLongTemplate<char>> again;
    LSandboxBookmarkParseKeyList(stored, length, again);
    PPreferencesFreeValue(stored);
    if (again.GetCount() != kept.size())
        __builtin_trap();
    for (uint64_t i = 0; i < again.GetCount(); ++i)
        if (kept[i] != again[i].GetString())
            __builtin_trap();
    return 0;
}
