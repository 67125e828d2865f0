#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/PImage.h"

extern char** environ;

namespace {

// The tool sits in the build tree beside the tests: tools/paint-card/.
std::string PaintCardToolPath()
{
    if (const char* set = std::getenv("DUVEZIZ_PAINT_CARD"))
        return set;
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return "";
    self[n] = 0;
    std::string build(self);
    build = build.substr(0, build.rfind('/'));  // .../tests
    build = build.substr(0, build.rfind('/'));  // the build tree
    for (const char* candidate : {"/tools/paint-card/paint-card", "/paint-card"}) {
        const std::string path = build + candidate;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return "";
}

std::string PaintCardReferencePath()
{
    std::string here(__FILE__);
    here = here.substr(0, here.rfind('/'));  // tests/tools
    here = here.substr(0, here.rfind('/'));  // tests
    return here + "/data/paint-card.png";
}

int PaintCardRun(const std::string& tool, const std::string& output)
{
    const char* argv[] = {tool.c_str(), output.c_str(), nullptr};
    pid_t pid;
    if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(PaintCard, MatchesTheReferencePicture)
{
    const std::string tool = PaintCardToolPath();
    ASSERT_FALSE(tool.empty()) << "paint-card tool not built";
    char dir[] = "/tmp/paint-card-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string output = std::string(dir) + "/card.png";
    ASSERT_EQ(PaintCardRun(tool, output), 0);

    PImage* drawn = PImageCreateFromPNGFile(output.c_str());
    PImage* reference = PImageCreateFromPNGFile(PaintCardReferencePath().c_str());
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(PImageGetWidth(drawn), PImageGetWidth(reference));
    ASSERT_EQ(PImageGetHeight(drawn), PImageGetHeight(reference));

    // Small differences of rounding are allowed; a moved or missing shape
    // is not.
    int worst = 0;
    long off = 0, total = 0;
    for (int y = 0; y < PImageGetHeight(drawn); ++y)
        for (int x = 0; x < PImageGetWidth(drawn); ++x) {
            const uint32_t a = PImageGetPixel(drawn, x, y), b = PImageGetPixel(reference, x, y);
            int d = 0;
            for (int shift = 0; shift < 32; shift += 8)
                d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
            worst = std::max(worst, d);
            off += d > 8;
            ++total;
        }
    EXPECT_LE(off, total / 1000) << "worst channel difference " << worst;

    PImageRelease(drawn);
    PImageRelease(reference);
    unlink(output.c_str());
    rmdir(dir);
}

}  // namespace
