/*
 * Supplies tests with sound computed from a function, and with helpers that run shell commands,
 * store raw doubles and keep scratch files. A FunctionSource asks its function for every sample
 * within its range and keeps a position that Read advances and Seek sets. Pull drives any source
 * block by block from wherever it stands. The context pointer is only passed through, so what it
 * points to must outlive the source.
 */
#pragma once

// Small sources and helpers shared by the sound engine's tests.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "library/sound/LSoundSource.h"

namespace soundtest {

// Frames whose every sample is value(frame, channel); silence past the end.
class FunctionSource : public LSoundSourceBase {
public:
    typedef float (*Function)(long long frame, int channel, const void* context);

    FunctionSource(int rate, unsigned char channels, long long end, Function f, const void* context = nullptr)
        : LSoundSourceBase(rate, channels, 1.0f), m_end(end), m_f(f), m_context(context)
    {
    }
    void Read(float* buffer, long long frames) override
    {
        // The position also moves on outside 0 to m_end, so reading from a negative position runs
        // through silence into the signal.
        for (long long i = 0; i < frames; ++i, ++m_position)
            for (int c = 0; c < GetChannels(); ++c)
                buffer[i * GetChannels() + c] =
                    m_position >= 0 && m_position < m_end ? m_f(m_position, c, m_context) : 0.0f;
    }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }
    void Seek(long long frame) override
    {
        if (!m_ignoreSeeks)
            m_position = frame;
    }
    // From here on Seek does nothing and reports nothing, while GetPositionSample keeps giving the
    // true place.
    void IgnoreSeeks() { m_ignoreSeeks = true; }

private:
    long long m_position = 0;
    long long m_end;
    Function m_f;
    const void* m_context;
    bool m_ignoreSeeks = false;
};

inline float Constant(long long, int, const void* value) { return *static_cast<const float*>(value); }
// The frame number (plus one) in units of 1e-6: tells where a sample came from.
inline float FrameIndex(long long frame, int channel, const void*)
{
    // The added one sets frame 0 apart from silence. Frame 9 of channel 1 gives 0.00001 + 0.5.
    return static_cast<float>(frame + 1) * 1e-6f + static_cast<float>(channel) * 0.5f;
}

inline std::vector<float> Pull(LSoundSource& source, long long frames, long long block = kLSoundBlockFrames)
{
    std::vector<float> out(static_cast<size_t>(std::max(0LL, frames)) * source->GetChannels());
    for (long long at = 0; at < frames; at += block) {
        // Ten frames in blocks of 4 are read as 4, 4 and 2. The block must be positive, or the
        // loop would not advance.
        const long long n = std::min(block, frames - at);
        source->Read(out.data() + at * source->GetChannels(), n);
    }
    return out;
}

inline std::string Python() { return access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

inline bool HasProgram(const std::string& name)
{
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns standard output only and drops the exit status; callers that want error messages add
// 2>&1. An empty text may also mean that the command could not be started.
inline std::string Output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        text.append(buffer, n);
    pclose(pipe);
    return text;
}

inline void WriteDoubles(const std::string& path, const std::vector<double>& values)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(values.size() * 8));
}

inline std::vector<double> ReadDoubles(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A tail shorter than 8 bytes is dropped: 20 bytes give two values.
    std::vector<double> values(bytes.size() / 8);
    std::memcpy(values.data(), bytes.data(), values.size() * 8);
    return values;
}

// A fresh folder removed with the object.
class TempDir {
public:
    TempDir()
    {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        char pattern[] = "/tmp/soundtestXXXXXX";
        if (mkdtemp(pattern))
            m_path = pattern;
    }
    ~TempDir()
    {
        // After a failed mkdtemp the path is empty, and nothing is removed.
        if (!m_path.empty())
            std::system(("rm -rf '" + m_path + "'").c_str());
    }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

} // namespace soundtest
