// Reads arbitrary bytes as the lines of an FTP directory listing. Nothing
// may crash, overrun or hang; an accepted line gives a terminated name and
// a date within its fields' ranges.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "library/net/LFTPListInfoParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        LFTPListInfoParser::FTPNativeFileInfo info;
        if (LFTPListInfoParser::GetFileInfo(line.c_str(), info)) {
            if (strnlen(info.name, sizeof info.name) == sizeof info.name ||
                strnlen(info.linkTarget, sizeof info.linkTarget) == sizeof info.linkTarget)
                __builtin_trap();
            const auto& d = info.lastModified;
            if (d.hasDate && (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31))
                __builtin_trap();
            if (d.hasTime && (d.hour < 0 || d.hour > 23 || d.minute < 0 || d.minute > 59))
                __builtin_trap();
        }
        // The three readings on their own as well.
        LFTPListInfoParser::ParseAsUnixStrict(line.c_str(), info);
        LFTPListInfoParser::ParseAsUnix(line.c_str(), line.size(), info);
        LFTPListInfoParser::ParseAsDos(line.c_str(), line.size(), info);
        at = end + 1;
    }
    return 0;
}
