#pragma once

// Scratch folders for tests, and a scratch HOME whose environment changes
// are put back afterwards, so that no test reaches the real home folder.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace testsupport {

// A folder of the test's own under /tmp, removed with all it holds.
class ScratchFolder {
public:
    // The folder is /tmp/<prefix>XXXXXX; Path() is empty when it could not be made.
    explicit ScratchFolder(const char* prefix)
    {
        std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder() { Remove(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const char* name) const { return m_path + "/" + name; }
    // Lets the folder be: a forked child leaves its parent's folder alone.
    void Keep() { m_path.clear(); }

    // The names in the folder itself, sorted.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(m_path, ignored))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Folders a test made unwritable or unreadable are opened up first.
    void Remove()
    {
        if (m_path.empty())
            return;
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto& entry : fs::recursive_directory_iterator(m_path, ignored))
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(m_path, ignored);
        m_path.clear();
    }

private:
    std::string m_path;
};

// A scratch folder with "home" inside it, and environment variables set
// for the test; Restore puts them back, the last change first, and removes
// the folder.
class ScratchHome {
public:
    explicit ScratchHome(const char* prefix) : m_folder(prefix)
    {
        if (!m_folder.Path().empty())
            std::filesystem::create_directories(Home());
    }
    ~ScratchHome() { Restore(); }
    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

    bool Made() const { return !m_folder.Path().empty(); }
    const std::string& Root() const { return m_folder.Path(); }
    std::string Home() const { return Root() + "/home"; }

    // HOME and the XDG folders all inside the scratch folder.
    void UseOwnXdgFolders()
    {
        SetEnv("HOME", Home().c_str());
        SetEnv("XDG_CONFIG_HOME", (Root() + "/config").c_str());
        SetEnv("XDG_DATA_HOME", (Root() + "/data").c_str());
        SetEnv("XDG_CACHE_HOME", (Root() + "/cache").c_str());
    }
    // HOME inside the scratch folder and the XDG variables cleared, so that
    // the defaults under HOME apply.
    void UseDefaultXdgFolders()
    {
        SetEnv("HOME", Home().c_str());
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            SetEnv(name, nullptr);
    }

    // A null value unsets the variable.
    void SetEnv(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    void Restore()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
        m_saved.clear();
        m_folder.Remove();
    }

private:
    ScratchFolder m_folder;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace testsupport
