/*
 * Moves a file into the home trash as a pair under one name: a record in "info" and the file
 * itself in "files". PMoveFileToTrash gets the folder from PTrashFolder, makes its missing levels,
 * builds the record text once and then tries names until one is free on both sides. When a step
 * fails after the record was made, the record is removed again.
 */
#include "platform/files/PTrash.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool PTrashMakeFolder(const std::string& path)
{
    // An existing entry is no failure here; lstat then decides, and it refuses a link even when
    // that leads to a folder. Only the last level is made, so the parent must exist.
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The record's path: everything but unreserved characters and '/' escaped.
std::string PTrashEscape(const char* path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
        const unsigned char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            // High four bits first, then the low four: a space (0x20) becomes "%20".
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

bool PTrashFolder(char* out, unsigned long size)
{
    std::string base;
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative value counts as unset, and HOME is tried instead.
    if (data && data[0] == '/') {
        base = data;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return false;
        base = std::string(home) + "/.local/share";
    }
    const std::string trash = base + "/Trash";
    if (trash.size() + 1 > size)
        return false;
    std::memcpy(out, trash.c_str(), trash.size() + 1);
    return true;
}

bool PMoveFileToTrash(const char* path)
{
    if (!path || path[0] != '/')
        return false;
    struct stat st;
    if (lstat(path, &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    char folder[4096];
    if (!PTrashFolder(folder, sizeof folder))
        return false;
    const std::string trash = folder;
    const std::string base = trash.substr(0, trash.rfind('/'));
    // From the outside in, since each mkdir needs the level above it.
    if (!PTrashMakeFolder(base) || !PTrashMakeFolder(trash) || !PTrashMakeFolder(trash + "/files") ||
        !PTrashMakeFolder(trash + "/info"))
        return false;

    std::string name = path;
    name = name.substr(name.rfind('/') + 1);
    if (name.empty())
        return false;
    char date[32];
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string record = "[Trash Info]\nPath=" + PTrashEscape(path) + "\nDeletionDate=" + date + "\n";

    // The record is made first, exclusively: it claims the name.
    for (int n = 1; n < 10000; ++n) {
        // For "a.txt" the names tried are "a.txt", "a.txt.2", "a.txt.3" and so on up to
        // "a.txt.9999".
        const std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
        const std::string info = trash + "/info/" + candidate + ".trashinfo";
        const int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = write(fd, record.data(), record.size()) == ssize_t(record.size());
        const bool closed = close(fd) == 0;
        if (!written || !closed) {
            unlink(info.c_str());
            return false;
        }
        // A file of that name without a record: the next name.
        const std::string target = trash + "/files/" + candidate;
        struct stat taken;
        // rename would silently replace a file already there, so the name is looked up first and
        // the record given back when it is taken.
        if (lstat(target.c_str(), &taken) == 0) {
            unlink(info.c_str());
            continue;
        }
        // rename cannot cross file systems; it fails there, and the file has not moved.
        if (rename(path, target.c_str()) == 0)
            return true;
        unlink(info.c_str());
        return false;
    }
    return false;
}
