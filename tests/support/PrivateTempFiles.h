#pragma once

// The private temporary files that the main window writes for a score image
// ("0" and six random characters in the temporary folder), so that a test
// can see that none is left behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/core/LFile.h"

namespace mvtest {

inline std::vector<std::string> PrivateImageTempFiles()
{
    char folder[260];
    EXPECT_TRUE(LFile::GetTempFolder(folder));
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("0", 0) == 0)
            out.push_back(entry.path().string());
    return out;
}

} // namespace mvtest
