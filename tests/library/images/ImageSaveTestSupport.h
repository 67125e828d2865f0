#pragma once

// Images of known pixels for the encoder tests, the encoders run into
// memory or a file, and ImageMagick reading the results back.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "library/core/LStream.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LImageSave.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace imagetest {

// A buffer of the format holding the pixels (top row first), stored through
// the writing iterator; resolution in pixels per metre.
inline void Fill(LImageBuffer& buffer, pixelformat_t format, int width, int height,
                 const std::vector<LPixelColour>& pixels, int resolution = 0)
{
    LImageFormat shape(format, width, height);
    shape.SetResolution(resolution, resolution);
    ASSERT_TRUE(buffer.AllocateNewBuffer(shape));
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(height));
    LImageIterator(buffer, kLImageScanTopDown).Set(pixels.data(), int(pixels.size()));
}

// A deterministic picture: every pixel different enough to show a channel
// or row mix-up.
inline std::vector<LPixelColour> Pattern(int width, int height, bool alpha)
{
    std::vector<LPixelColour> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t b = (x * 37 + y * 11) & 0xFF, g = (x * 5 + y * 71) & 0xFF, r = (x * 97 + y * 3 + 40) & 0xFF;
            const uint32_t a = alpha ? (x * 53 + y * 29 + 1) & 0xFF : 0xFF;
            pixels.push_back(b | g << 8 | r << 16 | a << 24);
        }
    return pixels;
}

// Records the reports of a job; asks to stop once the progress passes stopAt.
class RecordingProcess : public LProcessInterfaceVoid {
public:
    explicit RecordingProcess(double stopAt = 2) : m_stopAt(stopAt) {}
    bool IsToStop() override { return m_progress.size() && m_progress.back() >= m_stopAt; }
    void SetError(const char* text) override { m_errors.push_back(text); }
    void SetStatus(const char* text, int line) override { m_status.push_back(text); }
    void SetProgress(double fraction) override { m_progress.push_back(fraction); }

    std::vector<std::string> m_errors, m_status;
    std::vector<double> m_progress;

private:
    double m_stopAt;
};

inline std::string Bytes(const LSizedArray<unsigned char>& array)
{
    return std::string(reinterpret_cast<const char*>(array.Get()), size_t(array.GetSize()));
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The driver into memory: the result, and the bytes in out.
inline LProcessResult SaveToMemory(const LImageBuffer& image, LImageCodecID codec, std::string& out,
                                   const LImageEncodeSettings* settings = nullptr, LProcessInterface* pi = nullptr)
{
    LSizedArray<unsigned char> bytes;
    LOutputStreamByteArray stream(bytes);
    LProcessImageSave<LOutputStreamByteArray> job;
    job.image = &image;
    job.codec = LImageCodec(codec);
    job.settings = settings;
    job.stream = &stream;
    LProcessInterfaceVoid quiet;
    const LProcessResult result = Process(pi ? *pi : quiet, job);
    out = Bytes(bytes);
    return result;
}

inline LProcessResult SaveToFile(const LImageBuffer& image, LImageCodecID codec, const std::string& path,
                                 const LImageEncodeSettings* settings = nullptr)
{
    LOutputStreamFile stream;
    if (!stream.Open(path.c_str(), 1000))
        return LProcessResultFailed;
    LProcessImageSave<LOutputStreamFile> job;
    job.image = &image;
    job.codec = LImageCodec(codec);
    job.settings = settings;
    job.stream = &stream;
    LProcessInterfaceVoid quiet;
    return Process(quiet, job);
}

inline uint32_t LE16(const std::string& s, size_t at) { return uint8_t(s[at]) | uint8_t(s[at + 1]) << 8; }
inline uint32_t LE32(const std::string& s, size_t at) { return LE16(s, at) | LE16(s, at + 2) << 16; }
inline uint32_t BE32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint8_t(s[at + 1]) << 16 | uint8_t(s[at + 2]) << 8 | uint8_t(s[at + 3]);
}

// A scratch folder of its own; skipped where ImageMagick is missing.
class ImageMagickTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v convert >/dev/null 2>&1 && command -v identify >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "ImageMagick is not installed (tools/install-deps.sh test)";
        ASSERT_FALSE(m_folder.Path().empty());
    }

    std::string Path(const std::string& name) const { return m_folder / name.c_str(); }
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The file's pixels as ImageMagick reads them, 8-bit RGBA, top row
    // first; empty when it cannot read the file.
    static std::vector<LPixelColour> ReadBack(const std::string& path, const std::string& kind = "")
    {
        const testsupport::ProgramRun run =
            testsupport::RunProgram({"convert", (kind.empty() ? "" : kind + ":") + path, "-depth", "8", "rgba:-"});
        std::vector<LPixelColour> pixels;
        if (run.status != 0 || run.output.size() % 4)
            return pixels;
        for (size_t i = 0; i < run.output.size(); i += 4) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(run.output.data() + i);
            pixels.push_back(uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 | uint32_t(p[3]) << 24);
        }
        return pixels;
    }
    // identify's value for one format escape ("%m %w %h %z ...").
    static std::string Identify(const std::string& path, const std::string& format)
    {
        return testsupport::RunProgram({"identify", "-format", format, path}).output;
    }
    static std::string Verbose(const std::string& path, const std::string& key)
    {
        const std::string text = testsupport::RunProgram({"identify", "-verbose", path}).output;
        const size_t at = text.find("\n  " + key + ": ");
        if (at == std::string::npos)
            return {};
        const size_t start = at + key.size() + 5;
        return text.substr(start, text.find('\n', start) - start);
    }

    testsupport::ScratchFolder m_folder{"image-save-"};
};

} // namespace imagetest
