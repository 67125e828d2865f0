#include "library/sound/LMIDIFileToWav.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "library/core/LCharsets.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/midi/LMidiFile.h"
#include "library/sound/LAudioUnitPlugin.h"
#include "library/sound/LAudioUnitSources.h"
#include "library/sound/LSoundEffects.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundJoin.h"
#include "mac/devices/LMidiPlayer.h"

namespace {

LSoundSource OpenSongSource(LMidiFile* file, const char* soundFont, double gain);

// The instrument reads the song again on a seek, so the loaded file lives
// as long as the source does.
class LSRCMIDIFileInstrument : public LSoundSourceBase {
public:
    LSRCMIDIFileInstrument(LMidiFile* file, LSoundSource& instrument)
        : LSoundSourceBase(instrument->GetSampleRate(), instrument->GetChannels(), instrument->GetMaxMagnitude()),
          m_file(file), m_instrument(instrument)
    {
        SetError(instrument->GetError());
    }
    ~LSRCMIDIFileInstrument() override
    {
        m_instrument.Close();
        delete m_file;
    }

    void Read(float* buffer, long long frames) override
    {
        m_instrument->Read(buffer, frames);
        if (m_instrument->GetError())
            SetError(m_instrument->GetError());
    }
    long long GetPositionSample() const override { return m_instrument->GetPositionSample(); }
    long long GetEndSample() const override { return m_instrument->GetEndSample(); }
    void Seek(long long frame) override { m_instrument->Seek(frame); }
    bool IsPlaying() const
    {
        const auto* synth = dynamic_cast<const LSRCAudioUnitPluginInstrument*>(m_instrument.Get());
        return synth && synth->IsPlaying();
    }
    bool HasActiveVoices() const
    {
        const auto* synth = dynamic_cast<const LSRCAudioUnitPluginInstrument*>(m_instrument.Get());
        return synth && synth->HasActiveVoices();
    }

private:
    LMidiFile* m_file;
    LSoundSource m_instrument;
};

// A note held without end would keep the synthesizer sounding forever.
constexpr long long kMaxTailFrames = 30LL * kLMIDIFileRenderRate;

// After the song's length, when notes still sound there, their release:
// in blocks for as long as the synthesizer's player runs on (its grace
// after the last event), the length its command line renders. A song
// silent at its end keeps its own length. source is the stream the copy
// read, so nothing is lost between.
LProcessResult RenderTail(LProcessInterface& process, const LSRCMIDIFileInstrument& synth, LSoundSource& source,
                          LSoundSink& sink)
{
    const unsigned channels = sink->GetChannels();
    float* block = new (std::nothrow) float[static_cast<size_t>(channels) * kLSoundBlockFrames];
    if (!block)
        return LProcessResultFailed;
    LProcessResult result = LProcessResultDone;
    const bool sounding = synth.HasActiveVoices();
    for (long long done = 0; sounding && done < kMaxTailFrames && synth.IsPlaying(); done += kLSoundBlockFrames) {
        if (process.IsToStop()) {
            result = LProcessResultStopped;
            break;
        }
        source->Read(block, kLSoundBlockFrames);
        sink->Write(block, kLSoundBlockFrames);
        if (source->GetError() || sink->HasFailed()) {
            result = LProcessResultFailed;
            break;
        }
    }
    delete[] block;
    return result;
}

// The gain of a render to a file: set by the song itself, so that solo,
// chamber and orchestral scores come out alike whatever their number of
// voices and the loudness of their instruments. A first render at a gain
// low enough to stay clear of the synthesizer's limiter measures how its
// samples spread (the release after the end included); the synthesizer is
// linear in its gain, so the gain that puts all but kLMIDIFileRenderShare
// of the samples below kLMIDIFileRenderLevel follows. The few louder
// samples, a chord's attack, are the limiter's. 0 when stopped or failed;
// the usual gain for a silent song.
} // namespace

namespace {

constexpr double kProbeGain = 0.5;

// The measuring render of a source opened at kProbeGain, for at most
// maxFrames frames (the rest of the song is the limiter's).
double MeasureGain(LProcessInterface& process, LProcessInterface& quiet, LSoundSource& source, long long maxFrames)
{
    // Magnitudes in tenths of a decibel from -120 dBFS up to +40.
    constexpr int kBins = 1600;
    if (source.IsErrorSource() || source->GetError() != 0)
        return 0;
    const auto* synth = dynamic_cast<const LSRCMIDIFileInstrument*>(source.Get());
    const unsigned channels = source->GetChannels();
    const long long samples = static_cast<long long>(channels) * kLSoundBlockFrames;
    float* block = new (std::nothrow) float[static_cast<size_t>(samples)];
    uint64_t* bins = new (std::nothrow) uint64_t[kBins]();
    if (!block || !bins || !synth) {
        delete[] block;
        delete[] bins;
        return 0;
    }
    const long long end = source->GetEndSample();
    uint64_t counted = 0;
    long long tail = 0;
    double gain = 0;
    for (long long at = 0;; at += kLSoundBlockFrames) {
        if (process.IsToStop())
            break;
        if (at >= end || at >= maxFrames) {
            if (at >= maxFrames || tail >= kMaxTailFrames || !synth->IsPlaying() || !synth->HasActiveVoices()) {
                // From the top down to the level with the share above it.
                const uint64_t allowed = static_cast<uint64_t>(counted * kLMIDIFileRenderShare);
                uint64_t above = 0;
                int bin = kBins - 1;
                for (; bin > 0; --bin) {
                    if (above + bins[bin] > allowed)
                        break;
                    above += bins[bin];
                }
                const double level = std::pow(10.0, (bin + 1) / 200.0 - 6.0);
                gain = bin > 0 ? kProbeGain * std::pow(10.0, kLMIDIFileRenderLevel / 20.0) / level
                               : kLMIDIFileRenderGain;
                break;
            }
            tail += kLSoundBlockFrames;
        } else if (end > 0) {
            quiet.SetProgress(static_cast<double>(at) / end);
        }
        source->Read(block, kLSoundBlockFrames);
        if (source->GetError())
            break;
        for (long long i = 0; i < samples; ++i) {
            const float magnitude = std::fabs(block[i]);
            int bin = 0;
            if (magnitude > 1e-6f) {
                bin = static_cast<int>((20.0 * std::log10(magnitude) + 120.0) * 10.0);
                bin = bin < 0 ? 0 : bin >= kBins ? kBins - 1 : bin;
            }
            ++bins[bin];
        }
        counted += static_cast<uint64_t>(samples);
    }
    delete[] block;
    delete[] bins;
    // The synthesizer's own range.
    return gain > 10.0 ? 10.0 : gain;
}

} // namespace

double LMIDIFileMeasureGain(LProcessInterface& process, const char* path, const char* soundFont)
{
    LProcessInterfaceSubProcess quiet(process, 0.0, 0.5);
    LSoundSource source = LMIDIFile::OpenSource(path, quiet, soundFont, kProbeGain);
    return MeasureGain(process, quiet, source, INT64_MAX);
}

double LMIDIFileMeasureSongGain(const LMidiSong& song, const char* soundFont, double seconds)
{
    LMidiFile* file = new (std::nothrow) LMidiFile;
    if (!file)
        return 0;
    static_cast<LMidiSong&>(*file) = song;
    LSoundSource source = OpenSongSource(file, soundFont, kProbeGain);
    LProcessInterfaceVoid quiet;
    return MeasureGain(quiet, quiet, source, static_cast<long long>(seconds * kLMIDIFileRenderRate));
}

namespace {

// A new empty file of our own, "0XXXXXX.wav" in the temporary folder.
bool ReserveTempWav(char* out)
{
    out[0] = 0;
    char folder[260];
    char pattern[260];
    if (!LFile::GetTempFolder(folder) || !LFile::_MakeFilePath(pattern, folder, "0XXXXXX", ".wav"))
        return false;
    const int fd = mkostemps(pattern, 4, O_CLOEXEC); // 0600 whatever the umask
    if (fd < 0)
        return false;
    close(fd);
    std::memcpy(out, pattern, sizeof(pattern));
    return true;
}

// The instrument hands the synthesizer the song as the file writer saves
// it, which puts the tracks last first. Turned round once here, the
// synthesizer reads them in the file's own order, which decides the order
// of events at the same tick and so the samples. False when a copy ran
// out of memory.
bool ReverseTracks(LMidiSong& song)
{
    const int n = static_cast<int>(song.GetNumTracks());
    for (int i = 0, j = n - 1; i < j; ++i, --j) {
        LMidiTrack* a = song.GetTrack(i);
        LMidiTrack* b = song.GetTrack(j);
        if (!a || !b)
            return false;
        LMidiTrack held(*a);
        const uint64_t bCount = b->count;
        if (held.count != a->count)
            return false;
        *a = *b;
        *b = held;
        if (a->count != bCount || b->count != held.count)
            return false;
    }
    return true;
}

} // namespace

LSoundSource LMIDIFile::OpenSource(const char* path, LProcessInterface& process, const char* soundFont, double gain)
{
    LMidiFile* file = new (std::nothrow) LMidiFile;
    if (!file)
        return LSoundSource(kLSoundErrorMemory);
    if (!path || file->ProcessLoad(process, path) != LProcessResultDone) {
        delete file;
        return LSoundSource(kLSoundErrorNoSource);
    }
    ReverseTracks(*file);
    return OpenSongSource(file, soundFont, gain);
}

namespace {

LSoundSource OpenSongSource(LMidiFile* file, const char* soundFont, double gain)
{
    char font[260] = {};
    if (soundFont && *soundFont)
        utf8strlcpy(font, soundFont, sizeof(font));
    else
        LUserSettingGetString(kMidiSoundFontSection, kMidiSoundFontKey, kMidiDefaultSoundFont, font);
    if (!font[0])
        utf8strlcpy(font, kMidiDefaultSoundFont, sizeof(font));
    LAudioComponentDescription dls;
    dls.componentType = kLAudioUnitTypeMusicDevice;
    dls.componentSubType = kLAudioUnitSubTypeDLSSynth;
    dls.componentManufacturer = kLAudioUnitManufacturerApple;
    LAudioUnitPluginInfo* description = new (std::nothrow) LAudioUnitPluginInfo;
    if (!description) {
        delete file;
        return LSoundSource(kLSoundErrorMemory);
    }
    description->Init(dls);
    const LSoundPluginInfo info(description); // shared from here on
    LSPAudioUnitPlugin* plugin = new (std::nothrow) LSPAudioUnitPlugin(info);
    if (!plugin) {
        delete file;
        return LSoundSource(kLSoundErrorMemory);
    }
    LSoundSource instrument(new (std::nothrow) LSRCAudioUnitPluginInstrument(
        *file, 0, plugin, kLMIDIFileRenderRate, 2, true, false, true, font, gain));
    if (instrument.IsErrorSource()) {
        delete plugin;
        delete file;
        return LSoundSource(kLSoundErrorMemory);
    }
    LSoundSource source(new (std::nothrow) LSRCMIDIFileInstrument(file, instrument));
    if (source.IsErrorSource()) {
        instrument.Close();
        delete file;
        return LSoundSource(kLSoundErrorMemory);
    }
    return source;
}

} // namespace

LProcessResult Process(LProcessInterface& process, LMIDIFileToWavData& job)
{
    process.SetStatus("Decoding MIDI File", 0);
    if (!job.output)
        return LProcessResultFailed;
    if (!ReserveTempWav(job.output)) {
        process.SetError("No temporary file could be created.");
        return LProcessResultFailed;
    }
    const double gain = LMIDIFileMeasureGain(process, job.path, job.soundFont);
    if (process.IsToStop()) {
        unlink(job.output);
        job.output[0] = 0;
        return LProcessResultStopped;
    }
    LSoundSource source = LMIDIFile::OpenSource(job.path, process, job.soundFont, gain > 0 ? gain : kLMIDIFileRenderGain);
    const bool empty = source.IsErrorSource() || source->GetError() != 0;
    LSoundSink sink = LWaveFile::OpenSinkPCM(job.output, empty ? 44100 : source->GetSampleRate(),
                                             empty ? 1 : source->GetChannels(), 16);
    LProcessResult result;
    {
        // Limited here rather than by the copy, so that the tail comes from
        // the same look-ahead stream.
        LSPPeakLimit limit(kLSoundPeakPCM);
        LSoundSource limited = empty ? source : limit.OpenSource(source);
        LPRSourceToSink copy("Process Audio", limited, sink);
        result = Process(process, copy);
        const auto* synth = dynamic_cast<const LSRCMIDIFileInstrument*>(source.Get());
        if (result == LProcessResultDone && synth && !empty)
            result = RenderTail(process, *synth, limited, sink);
    }
    // Completing the header is part of the render: a failed rewrite fails it.
    if (LSNKPCMFileBase* wav = dynamic_cast<LSNKPCMFileBase*>(sink.Get())) {
        if (!wav->Complete() && result == LProcessResultDone)
            result = LProcessResultFailed;
    } else if (result == LProcessResultDone) {
        result = LProcessResultFailed;
    }
    sink.Close();
    source.Close();
    if (result != LProcessResultDone) {
        unlink(job.output);
        job.output[0] = 0;
    }
    return result;
}

LProcessResult LMIDIFileRenderWav(LProcessInterface& process, const char* midiPath, char* wavPath)
{
    LMIDIFileToWavData job;
    job.path = midiPath;
    job.output = wavPath;
    return Process(process, job);
}
