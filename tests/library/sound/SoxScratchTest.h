#pragma once

// Tests that make and read sound files with sox: a scratch folder of the
// test's own under /tmp, removed afterwards; skipped where sox is missing.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/library/sound/SoundTestSupport.h"

namespace soundtest {

class SoxScratchTest : public ::testing::Test {
protected:
    explicit SoxScratchTest(const char* prefix) : m_prefix(prefix) {}

    void SetUp() override
    {
        if (std::system("command -v sox >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "sox is not installed (tools/install-deps.sh test)";
        std::string pattern = "/tmp/" + m_prefix + "XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            std::system(("rm -rf " + m_dir).c_str());
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    static int Run(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }
    static std::string Output(const std::string& command) { return soundtest::Output(command); }
    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::string m_dir;

private:
    std::string m_prefix;
};

} // namespace soundtest
