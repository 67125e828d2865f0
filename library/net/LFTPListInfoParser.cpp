#include "library/net/LFTPListInfoParser.h"

#include <cstring>

bool LFTPListInfoParser::GetFileInfo(const char*, FTPNativeFileInfo& info)
{
    std::memset(&info, 0, sizeof info);
    return false;
}
