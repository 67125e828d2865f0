// sound-convert IN OUT --rate R --channels C [--gain P] [--play DEVICE]
//               [--raw TYPE --in-rate R --in-channels C]
//               [--effect LV2-URI [--set SYMBOL=VALUE]...]
//               [--speed F | --grains F] [--reverse] [--loop A B]
// sound-convert metronome TEMPOS OUT ...   sound-convert clicks FOLDER
// sound-convert cd list|tracks|load ...
// Converts a sound file (any the general opener reads, ".vox", ".raw" and
// ".snd" as the stored raw-audio settings describe them; or a raw one of
// the given sample type) through the
// sound engine's copy job into a 16-bit WAV file, with progress on stderr
// and Ctrl+C as the stop request; --play also sends it to an ALSA device.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <strings.h>
#include <vector>

#include "tools/sound-convert/AudioCD.h"
#include "library/sound/LAudioUnitPlugin.h"
#include "library/sound/LCutList.h"
#include "library/sound/LGenSourceOpen.h"
#include "library/sound/LSoundCache.h"
#include "library/sound/LSoundConvertRate.h"
#include "library/sound/LSoundEffects.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundJoin.h"
#include "library/sound/LSoundRawFile.h"
#include "platform/sound/PAudioOutput.h"
#include "tools/sound-convert/Transforms.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

// The general opener's context on a console: its texts go to stderr, its
// decoding jobs run without a window, Ctrl+C stops them, and nothing asks
// the user (raw and VOX files as the stored settings describe them).
class ConsoleOpen : public LGenSourceOpenInterfaceGUI {
public:
    ConsoleOpen() : LGenSourceOpenInterfaceGUI(&m_interactive, nullptr) {}
    bool IsToStop() override { return gStop != 0; }
    void SetError(const char* text) override { std::fprintf(stderr, "sound-convert: %s\n", text); }
    bool ShowsProgressDialogs() const override { return false; }

private:
    bool m_interactive = false;
};

// The input through the general opener (the sound cache first for the
// audio-editor projects, whose blocks it loads).
LSoundSource OpenInputSource(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    if (dot && strcasecmp(dot, ".aup") == 0)
        LSoundCacheInit();
    ConsoleOpen process;
    LSoundSource source;
    ProcessGenSourceOpenSource(source, path, process, false, "");
    return source;
}

class ConsoleProcess : public LProcessInterfaceVoid {
public:
    bool IsToStop() override { return gStop != 0; }
    void SetProgress(double fraction) override
    {
        const int percent = static_cast<int>(fraction * 100.0 + 0.5);
        if (percent != m_percent)
            std::fprintf(stderr, "\r%3d%%", percent);
        m_percent = percent;
    }
    int m_percent = -1;
};

// Writes every block to a file sink and to a device.
class TeeSink : public LSoundSinkBase {
public:
    TeeSink(LSoundSink& file, std::unique_ptr<PAudioOutput> device)
        : LSoundSinkBase(file->GetSampleRate(), file->GetChannels()), m_file(file), m_device(std::move(device))
    {
        if (m_file->HasFailed())
            SetFailed();
    }
    ~TeeSink() override
    {
        if (m_device)
            m_device->Drain();
    }
    void Write(const float* buffer, long long frames) override
    {
        m_file->Write(buffer, frames);
        m_framesWritten += frames;
        if (m_file->HasFailed())
            SetFailed();
        if (!m_device)
            return;
        const long long samples = frames * GetChannels();
        if (static_cast<long long>(m_pcm.size()) < samples)
            m_pcm.resize(samples);
        ConvertSamplesOut<LSF16>(reinterpret_cast<LSF16*>(m_pcm.data()), buffer, samples);
        // Little-endian bytes are the device's S16_LE frames.
        if (!m_device->Write(reinterpret_cast<const int16_t*>(m_pcm.data()), frames))
            SetFailed();
    }

private:
    LSoundSink m_file;
    std::unique_ptr<PAudioOutput> m_device;
    std::vector<int16_t> m_pcm;
};

// Passes blocks to its sink up to a frame limit; past it the copy fails, so
// that a source longer than its input allows never fills the disk.
class LimitedSink : public LSoundSinkBase {
public:
    LimitedSink(LSoundSink& sink, long long limit)
        : LSoundSinkBase(sink->GetSampleRate(), sink->GetChannels()), m_sink(sink), m_limit(limit)
    {
        if (m_sink->HasFailed())
            SetFailed();
    }
    void Write(const float* buffer, long long frames) override
    {
        if (HasFailed())
            return;
        if (frames > m_limit - m_framesWritten) {
            m_passed = true;
            SetFailed();
            return;
        }
        m_sink->Write(buffer, frames);
        m_framesWritten += frames;
        if (m_sink->HasFailed())
            SetFailed();
    }
    bool Passed() const { return m_passed; }

private:
    LSoundSink m_sink;
    long long m_limit;
    bool m_passed = false;
};

bool ParseType(const char* name, LSoundSampleType& type)
{
    static const char* const names[kLSampleTypeCount] = {"u8",    "s8",    "s16le", "s16be", "s24le",
                                                         "s24be", "s32le", "s32be", "f32le", "f32be",
                                                         "f64be", "alaw",  "ulaw"};
    for (int i = 0; i < kLSampleTypeCount; ++i) {
        if (std::strcmp(name, names[i]) == 0) {
            type = static_cast<LSoundSampleType>(i);
            return true;
        }
    }
    return false;
}

int Usage(FILE* out = stderr, int status = 2)
{
    std::fprintf(out, "usage: sound-convert IN OUT --rate R --channels C [--gain PERCENT] [--play DEVICE]\n"
                         "                     [--raw TYPE --in-rate R --in-channels C]\n"
                         "                     [--effect LV2-URI [--set SYMBOL=VALUE]...]\n"
                         "TYPE: u8 s8 s16le s16be s24le s24be s32le s32be f32le f32be f64be alaw ulaw\n"
                         "%s"
                         "       sound-convert metronome TEMPOS OUT ... (metronome --help)\n"
                         "       sound-convert clicks FOLDER\n"
                         "       sound-convert cd list|tracks|load ... (cd --help)\n",
                 TransformUsage());
    return status;
}

bool ParseInt(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && *end == 0 && end != text && value >= low && value <= high;
}

// --effect URI [--set SYMBOL=VALUE ...]: an LV2 effect on the way.
struct EffectOptions {
    const char* uri = nullptr;
    std::vector<std::pair<std::string, float>> settings;
    std::unique_ptr<LSPAudioUnitPlugin> plugin; // outlives the sources that use it
};

// Takes the effect's arguments at argv[i]: 1 when taken, 0 when not an
// effect argument, -1 when malformed.
int ParseEffectArgument(int argc, char** argv, int& i, EffectOptions& options)
{
    if (std::strcmp(argv[i], "--effect") == 0) {
        if (i + 1 >= argc)
            return -1;
        options.uri = argv[++i];
        return 1;
    }
    if (std::strcmp(argv[i], "--set") != 0)
        return 0;
    if (i + 1 >= argc)
        return -1;
    const char* text = argv[++i];
    const char* equals = std::strchr(text, '=');
    if (!equals || equals == text)
        return -1;
    char* end = nullptr;
    const float value = std::strtof(equals + 1, &end);
    if (!end || *end || end == equals + 1)
        return -1;
    options.settings.emplace_back(std::string(text, equals), value);
    return 1;
}

// 0, or the exit status after a message.
int ApplyEffect(EffectOptions& options, LSoundSource& source)
{
    if (!options.uri) {
        if (!options.settings.empty()) {
            std::fprintf(stderr, "sound-convert: --set needs --effect\n");
            return 2;
        }
        return 0;
    }
    LAudioUnitPluginInfo* info = new LAudioUnitPluginInfo;
    info->Init(LAudioUnitRegistry::DescribeURI(options.uri), options.uri);
    LSoundPluginInfo shared(info);
    if (!info->IsValid() || info->IsInstrumentPlugin()) {
        std::fprintf(stderr, "sound-convert: no LV2 effect %s\n", options.uri);
        return 1;
    }
    options.plugin = std::make_unique<LSPAudioUnitPlugin>(shared);
    for (const auto& setting : options.settings) {
        if (!options.plugin->SetParameterValue(setting.first.c_str(), setting.second)) {
            std::fprintf(stderr, "sound-convert: %s has no control input %s\n", options.uri, setting.first.c_str());
            return 1;
        }
    }
    source = options.plugin->OpenSource(source);
    if (!source->IsOK()) {
        std::fprintf(stderr, "sound-convert: cannot run %s (error %d)\n", options.uri, source->GetError());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "metronome") == 0)
        return RunMetronome(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "clicks") == 0)
        return RunClicks(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "cd") == 0)
        return RunAudioCD(argc, argv);
    TransformOptions transforms;
    bool transformOk = true;
    const char* paths[2] = {nullptr, nullptr};
    int pathCount = 0;
    long rate = 0, channels = 0, gain = 100, inRate = 0, inChannels = 0;
    const char* device = nullptr;
    const char* raw = nullptr;
    EffectOptions effect;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        const int taken = ParseEffectArgument(argc, argv, i, effect);
        if (taken < 0)
            return Usage();
        if (taken > 0)
            continue;
        auto next = [&](long low, long high, long& value) {
            return i + 1 < argc && ParseInt(argv[++i], low, high, value);
        };
        if (std::strcmp(a, "--help") == 0) {
            return Usage(stdout, 0);
        } else if (std::strcmp(a, "--rate") == 0) {
            if (!next(kLSoundRateMin, kLSoundRateMax, rate))
                return Usage();
        } else if (std::strcmp(a, "--channels") == 0) {
            if (!next(1, 255, channels))
                return Usage();
        } else if (std::strcmp(a, "--gain") == 0) {
            if (!next(1, 400, gain))
                return Usage();
        } else if (std::strcmp(a, "--in-rate") == 0) {
            if (!next(kLSoundRateMin, kLSoundRateMax, inRate))
                return Usage();
        } else if (std::strcmp(a, "--in-channels") == 0) {
            if (!next(1, 255, inChannels))
                return Usage();
        } else if (std::strcmp(a, "--play") == 0) {
            if (i + 1 >= argc)
                return Usage();
            device = argv[++i];
        } else if (std::strcmp(a, "--raw") == 0) {
            if (i + 1 >= argc)
                return Usage();
            raw = argv[++i];
        } else if (ParseTransformOption(argc, argv, i, transforms, transformOk)) {
            if (!transformOk)
                return Usage();
        } else if (pathCount < 2 && a[0] != '-') {
            paths[pathCount++] = a;
        } else {
            return Usage();
        }
    }
    if (pathCount != 2 || rate == 0 || channels == 0)
        return Usage();

    // Before the open: a decoder it runs is stopped with the tool.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    LSoundSource source;
    if (raw) {
        LSoundSampleType type;
        if (!ParseType(raw, type) || inRate == 0 || inChannels == 0)
            return Usage();
        source = LSoundOpenRawSource(paths[0], type, static_cast<int>(inRate), static_cast<unsigned char>(inChannels));
    } else {
        source = OpenInputSource(paths[0]);
    }
    if (source->GetError() != 0) {
        std::fprintf(stderr, "sound-convert: cannot read %s (error %d)\n", paths[0], source->GetError());
        return 1;
    }
    if (const int status = ApplyEffect(effect, source))
        return status;
    if (gain != 100) {
        LSPGain process(static_cast<float>(gain) / 100.0f);
        source = process.OpenSource(source);
    }
    // Refused before the output exists: a rate no sound has, or a length
    // that does not come from the input.
    const int inputRate = source->GetSampleRate();
    if (inputRate < kLSoundRateMin || inputRate > kLSoundRateMax) {
        std::fprintf(stderr, "sound-convert: %s says %d Hz: only rates of %d to %d Hz are converted\n", paths[0],
                     inputRate, kLSoundRateMin, kLSoundRateMax);
        return 1;
    }
    const long long inputFrames = source->GetEndSample();
    char transformError[256];
    if (!ApplyTransforms(transforms, source, transformError, sizeof(transformError))) {
        std::fprintf(stderr, "sound-convert: %s\n", transformError);
        return 1;
    }
    // The output's length from what the sources say (effects and loops
    // included), held to the input's own length at the output rate times
    // the longest stretch or repeat the options allow, plus a second.
    const long long expected = source->GetEndSample();
    const double seconds = double(expected > inputFrames ? expected : inputFrames) / double(inputRate);
    const long long limit = static_cast<long long>(seconds * double(rate) + 0.5) + rate;
    LSoundSink file = LWaveFile::OpenSinkPCM(paths[1], static_cast<int>(rate), static_cast<unsigned char>(channels), 16);
    if (file->HasFailed()) {
        std::fprintf(stderr, "sound-convert: cannot write %s\n", paths[1]);
        return 1;
    }
    LimitedSink* limited = new LimitedSink(file, limit);
    LSoundSink sink(limited);
    if (device) {
        char error[256];
        std::unique_ptr<PAudioOutput> output(
            PAudioOutput::Open(device, static_cast<int>(rate), static_cast<int>(channels), error, sizeof(error)));
        if (!output) {
            std::fprintf(stderr, "sound-convert: cannot play on %s: %s\n", device, error);
            return 1;
        }
        sink = LSoundSink(new TeeSink(sink, std::move(output)));
    }
    ConsoleProcess process;
    LPRSourceToSink job("Converting", source, sink);
    const LProcessResult result = Process(process, job);
    std::fprintf(stderr, "\n");
    if (result == LProcessResultStopped) {
        std::fprintf(stderr, "sound-convert: stopped\n");
        return 130;
    }
    if (result != LProcessResultDone) {
        if (limited->Passed())
            std::fprintf(stderr,
                         "sound-convert: the output passes %lld frames (%.1f s at %ld Hz), more than the input's %.1f s "
                         "allow\n",
                         limit, double(limit) / double(rate), rate, seconds);
        else
            std::fprintf(stderr, "sound-convert: conversion failed\n");
        return 1;
    }
    return 0;
}
