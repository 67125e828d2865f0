/*
 * Applies time transforms to a sound source and synthesises metronome tracks and their clicks.
 * Transform options are first gathered one argument at a time while the caller walks argv, then
 * wrapped around the source in a fixed order, so their order on the command line does not matter.
 * Both subcommands build the same three clicks in memory: one writes each to its own file, the
 * other gives them to a source driven by a tempo list. Both finish in the same 16-bit WAV writer.
 */
#include "tools/sound-convert/Transforms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library/midi/LMidiFile.h"
#include "library/sound/LSoundEffects.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundJoin.h"
#include "library/sound/LSoundMetronome.h"
#include "library/sound/LSoundPhaseVoc.h"
#include "library/sound/LSoundSpeed.h"

namespace {

// Refuses trailing text, empty text and, because both comparisons fail, "nan". With finite bounds
// "inf" is refused too. value is overwritten even on false.
bool ParseDouble(const char* text, double low, double high, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end && end != text && *end == 0 && value >= low && value <= high;
}

// Takes non-negative whole decimals only: "12" passes, "2.5" and "-1" do not.
bool ParseFrames(const char* text, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end && end != text && *end == 0 && value >= 0;
}

// A source over frames held in memory.
class MemorySource : public LSoundSourceBase {
public:
    // The samples are interleaved, one value per channel for each frame.
    MemorySource(std::vector<float> samples, int rate, unsigned char channels)
        : LSoundSourceBase(rate, channels, 1.0f), m_samples(std::move(samples))
    {
    }
    // Fills the whole buffer whatever the position: frames before 0 or past the end come out as
    // silence, and the position still advances. In stereo, frame 3 is read from samples 6 and 7.
    void Read(float* buffer, long long frames) override
    {
        const long long ch = GetChannels();
        for (long long i = 0; i < frames; ++i, ++m_position)
            for (long long c = 0; c < ch; ++c)
                buffer[i * ch + c] = m_position >= 0 && m_position < GetEndSample()
                                         ? m_samples[static_cast<size_t>(m_position * ch + c)]
                                         : 0.0f;
    }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return static_cast<long long>(m_samples.size()) / GetChannels(); }
    // No clamping is needed, since Read checks each frame against the range.
    void Seek(long long frame) override { m_position = frame; }

private:
    std::vector<float> m_samples;
    long long m_position = 0;
};

struct ClickRecipe {
    const char* name;
    double frequency;
    signed char level;
};

// The order matters: RunMetronome hands the clicks to its source by index. The names become the
// file names in RunClicks.
const ClickRecipe kClicks[3] = {{"accent", 1760, 0}, {"beat", 1320, -2}, {"subbeat", 880, -6}};

// A 40 ms burst of the tone source, starting at its crest and decaying.
std::vector<float> MakeClick(const ClickRecipe& recipe, int rate)
{
    LTone tone;
    tone.rate = rate;
    tone.frequency = recipe.frequency;
    tone.type = 0;
    tone.level = LdB<signed char>(recipe.level);
    tone.length = LSoundTime(40);
    LSoundSource source = tone.OpenSource();
    const long long frames = source->GetEndSample();
    // A quarter of a period, rounded to whole frames: at 44100 Hz and 1760 Hz, 44100 / 7040 = 6.26
    // gives 6. Seeking there skips the rise to the first crest, which gives the click its sharp
    // start.
    const long long quarter = static_cast<long long>(std::lround(rate / (4.0 * recipe.frequency)));
    source->Seek(quarter);
    std::vector<float> samples(static_cast<size_t>(frames));
    source->Read(samples.data(), frames);
    // The level falls by a factor of e every 10 ms (441 frames at 44100 Hz), leaving about 2%
    // after 40 ms. The fade over the last 2 ms (88 frames) takes that remainder down to nearly
    // zero, so the end does not click.
    const double decay = 0.010 * rate;
    const long long fade = rate / 500;
    for (long long i = 0; i < frames; ++i) {
        double g = std::exp(-static_cast<double>(i) / decay);
        if (i >= frames - fade)
            g *= static_cast<double>(frames - i) / static_cast<double>(fade);
        samples[static_cast<size_t>(i)] *= static_cast<float>(g);
    }
    return samples;
}

// Returns an exit status, 0 or 1, after printing its own message. The rate and channels given here
// describe the file.
int WriteSource(LSoundSource& source, const char* path, int rate, unsigned char channels)
{
    LSoundSink sink = LWaveFile::OpenSinkPCM(path, rate, channels, 16);
    if (sink->HasFailed()) {
        std::fprintf(stderr, "sound-convert: cannot write %s\n", path);
        return 1;
    }
    LProcessInterfaceVoid process;
    LPRSourceToSink job("Writing", source, sink);
    if (Process(process, job) != LProcessResultDone) {
        std::fprintf(stderr, "sound-convert: writing %s failed\n", path);
        return 1;
    }
    return 0;
}

// "BEAT:BPM,BEAT:BPM..." or the tempo map of a MIDI file (quarter notes as
// beats).
bool ReadTempos(const char* text, LList<LTempoChange>& list)
{
    const size_t length = std::strlen(text);
    // The length test keeps the suffix pointer inside the text and leaves a bare ".mid" to the
    // list parser. Only the two spellings tested count, so "song.Mid" is parsed as a list.
    if (length > 4 && (std::strcmp(text + length - 4, ".mid") == 0 || std::strcmp(text + length - 4, ".MID") == 0)) {
        LMidiFile file;
        if (!file.Load(text))
            return false;
        const double division = file.GetTimeDivision() > 0 ? file.GetTimeDivision() : 48;
        std::vector<LTempoChange> changes;
        // Ticks become quarter notes and microseconds per quarter become beats per minute: with a
        // division of 480, tick 960 is beat 2, and a tempo of 500000 is 120 BPM. Events with tempo
        // 0 are skipped, as they would divide by zero.
        for (const LMidiTempoEvent* e = file.tempos.GetHead(); e; e = e->next)
            if (e->tempo > 0)
                changes.push_back(LTempoChange(e->tick / division, 60000000.0 / e->tempo));
        // AddHead puts each entry in front, so walking backwards leaves the list in the original
        // order.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it)
            list.AddHead(new LTempoChange(*it));
        return true;
    }
    // Collected here first so that a bad item leaves the caller's list untouched.
    std::vector<LTempoChange> changes;
    std::string all(text);
    size_t at = 0;
    // The <= lets the loop see an empty last item, so "0:120," is refused. For "0:120,16:90" the
    // first comma is at 5, the second item starts at 6, and at then becomes 12, past the size of
    // 11, which ends the loop.
    while (at <= all.size()) {
        size_t comma = all.find(',', at);
        if (comma == std::string::npos)
            comma = all.size();
        const std::string item = all.substr(at, comma - at);
        const size_t colon = item.find(':');
        double beat, bpm;
        if (colon == std::string::npos || !ParseDouble(item.substr(0, colon).c_str(), -32768, 2147483647, beat) ||
            !ParseDouble(item.substr(colon + 1).c_str(), 0.001, 100000, bpm))
            return false;
        changes.push_back(LTempoChange(beat, bpm));
        at = comma + 1;
    }
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
        list.AddHead(new LTempoChange(*it));
    return true;
}

int MetronomeUsage(FILE* out = stderr, int status = 2)
{
    std::fprintf(out, "usage: sound-convert metronome TEMPOS OUT [--rate R] [--channels C] [--beats-per-bar N]\n"
                         "                     [--accent BEAT,...] [--sub-beats N] [--length SECONDS]\n"
                         "TEMPOS: BEAT:BPM,... or a MIDI file (.mid) whose tempo map is used\n");
    return status;
}

} // namespace

// False means the word is not a transform option and the caller may try others; a bad value still
// returns true, with ok false. Callers must test ok before going on, because a --loop with missing
// values moves i past the end of argv.
bool ParseTransformOption(int argc, char** argv, int& i, TransformOptions& options, bool& ok)
{
    const char* a = argv[i];
    ok = true;
    if (std::strcmp(a, "--speed") == 0 || std::strcmp(a, "--grains") == 0) {
        double factor = 0;
        // The magnitude must lie between 1/64 and 64. Zero has to be refused because it means "not
        // requested" in the options. The third character tells the two names apart: 's' in
        // "--speed", 'g' in "--grains".
        ok = i + 1 < argc && ParseDouble(argv[++i], -64, 64, factor) && std::fabs(factor) >= 1.0 / 64;
        (a[2] == 's' ? options.speed : options.grains) = factor;
        return true;
    }
    if (std::strcmp(a, "--reverse") == 0) {
        options.reverse = true;
        return true;
    }
    if (std::strcmp(a, "--loop") == 0) {
        options.loop = true;
        // Only the numbers are checked here; a range the loop source rejects is reported in
        // ApplyTransforms.
        ok = i + 2 < argc && ParseFrames(argv[i + 1], options.loopStart) && ParseFrames(argv[i + 2], options.loopEnd);
        i += 2;
        return true;
    }
    return false;
}

// Indented to continue the option column, since main inserts this text into its own usage message.
const char* TransformUsage()
{
    return "                     [--speed F | --grains F] [--reverse] [--loop A B]\n"
           "--speed: phase-vocoder speed (pitch kept; negative plays backwards), --grains: the same by grains;\n"
           "--loop: repeats input frames A to B\n";
}

// Each step replaces source with a wrapper around the previous one. The loop goes innermost
// because its bounds count input frames, which reversing or a speed change would shift. After a
// failed loop, source already holds the failed wrapper, so the caller should not play it.
bool ApplyTransforms(const TransformOptions& options, LSoundSource& source, char* error, unsigned long size)
{
    if (options.speed != 0 && options.grains != 0) {
        std::snprintf(error, size, "--speed and --grains exclude each other");
        return false;
    }
    if (options.loop) {
        source = LLoopSource::OpenSource(source, options.loopStart, options.loopEnd);
        if (source->GetError() != 0) {
            std::snprintf(error, size, "bad loop range %lld to %lld (error %d)", options.loopStart, options.loopEnd,
                          source->GetError());
            return false;
        }
    }
    if (options.reverse) {
        LSPReverse reverse;
        source = reverse.OpenSource(source);
    }
    if (options.speed != 0) {
        LSPPhaseVoc vocoder(options.speed, true);
        source = vocoder.OpenSource(source);
    } else if (options.grains != 0) {
        // Backwards grains play the reversed input forwards.
        if (options.grains < 0) {
            LSPReverse reverse;
            source = reverse.OpenSource(source);
        }
        // The sign was used up by the reversal above, so only the magnitude is passed on. With
        // --reverse and --grains -0.5 the sound is reversed twice and so runs forwards, at factor
        // 0.5.
        const double factor = std::fabs(options.grains);
        LSPSpeed grains(factor, factor, LSoundTime(0), true);
        source = grains.OpenSource(source);
    }
    // With the loop alone, the outermost source is the loop itself and play starts at frame A. Any
    // wrapper around it starts at its own frame 0.
    if (options.loop && !options.reverse && options.speed == 0 && options.grains == 0)
        source->Seek(options.loopStart);
    else
        source->Seek(0);
    return true;
}

int RunClicks(int argc, char** argv)
{
    // The comma operator discards fprintf's result, and 2 is returned.
    if (argc != 3)
        return std::fprintf(stderr, "usage: sound-convert clicks FOLDER\n"), 2;
    // Stops at the first file that fails; those already written stay.
    for (const ClickRecipe& recipe : kClicks) {
        const std::string path = std::string(argv[2]) + "/" + recipe.name + ".wav";
        LSoundSource source(new MemorySource(MakeClick(recipe, 44100), 44100, 1));
        if (WriteSource(source, path.c_str(), 44100, 1) != 0)
            return 1;
    }
    return 0;
}

int RunMetronome(int argc, char** argv)
{
    // Tested before the count, since "metronome --help" has only three words and would otherwise
    // end as a usage error.
    if (argc == 3 && std::strcmp(argv[2], "--help") == 0)
        return MetronomeUsage(stdout, 0);
    if (argc < 4)
        return MetronomeUsage();
    long long rate = 44100, channels = 1, beatsPerBar = 4, subBeats = 0;
    double seconds = 10;
    std::string accents = "0";
    for (int i = 4; i < argc; ++i) {
        const char* a = argv[i];
        // Every option here takes a value, so one test covers them all.
        if (i + 1 >= argc)
            return MetronomeUsage();
        const char* value = argv[++i];
        long long number = 0;
        // Parsed ahead for the whole-number options. --length and --accent ignore the result, so
        // "--length 2.5" is fine although isNumber is false. The limits below keep the later casts
        // to int and unsigned char lossless.
        const bool isNumber = ParseFrames(value, number);
        if (std::strcmp(a, "--rate") == 0 && isNumber && number >= 1000 && number <= 768000)
            rate = number;
        else if (std::strcmp(a, "--channels") == 0 && isNumber && number >= 1 && number <= 32)
            channels = number;
        else if (std::strcmp(a, "--beats-per-bar") == 0 && isNumber && number <= 64)
            beatsPerBar = number;
        else if (std::strcmp(a, "--sub-beats") == 0 && isNumber && number <= 64)
            subBeats = number;
        else if (std::strcmp(a, "--length") == 0 && ParseDouble(value, 0, 86400, seconds))
            continue;
        else if (std::strcmp(a, "--accent") == 0)
            accents = value;
        else
            return MetronomeUsage();
    }
    LList<LTempoChange> tempos;
    if (!ReadTempos(argv[2], tempos)) {
        std::fprintf(stderr, "sound-convert: cannot read the tempo list %s\n", argv[2]);
        return 1;
    }
    // Whole frames, with any fraction dropped: 2.5 s at 44100 Hz is 110250. A day at the highest
    // rate exceeds 32 bits, hence long long.
    const long long end = static_cast<long long>(seconds * static_cast<double>(rate));
    LMetronomeMultiTempoSource description(tempos, static_cast<int>(beatsPerBar), static_cast<int>(rate),
                                           static_cast<unsigned char>(channels), end);
    // Splits at commas as ReadTempos does, so a trailing comma is an error. --accent replaces the
    // default "0", so "--accent 2" no longer marks beat 0; an empty list marks none.
    for (size_t at = 0; !accents.empty() && at <= accents.size();) {
        size_t comma = accents.find(',', at);
        if (comma == std::string::npos)
            comma = accents.size();
        long long beat = 0;
        if (!ParseFrames(accents.substr(at, comma - at).c_str(), beat))
            return MetronomeUsage();
        description.SetAccentOnBeat(static_cast<int>(beat), true);
        at = comma + 1;
    }
    description.SetNumSubBeats(static_cast<int>(subBeats));
    // The clicks are made at 44100 Hz in mono whatever the options say; the requested rate and
    // channels go to the description and the file.
    LSoundSource clicks[3];
    for (int k = 0; k < 3; ++k)
        clicks[k] = LSoundSource(new MemorySource(MakeClick(kClicks[k], 44100), 44100, 1));
    LSoundSource source = description.OpenSource(clicks[0], clicks[1], clicks[2]);
    return WriteSource(source, argv[3], static_cast<int>(rate), static_cast<unsigned char>(channels));
}
