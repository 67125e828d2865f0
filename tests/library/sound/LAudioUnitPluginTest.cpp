// The plug-in host on LV2: descriptions, parameters, channels, presets and
// the effect source, checked against lv2apply.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "library/sound/LAudioUnitPlugin.h"
#include "library/sound/LAudioUnitSources.h"
#include "library/sound/LSoundFilePCM.h"

namespace {

// Drives the LV2 plug-in host through descriptions, settings, parameters, channel conversion,
// presets and saved state, and compares the effect's samples with those lv2apply writes. Static
// initialisers run before the tests: they write a factory preset bundle into the scratch folder
// and point LV2_PATH at it, which must happen before the host first looks for plug-ins. Tests then
// turn a URI into a plug-in info with InfoFor, build a plug-in from it and either query it or pull
// samples through ReadAll. The scratch folder is shared by the tests and removed at exit.
constexpr const char* kEgAmp = "http://lv2plug.in/plugins/eg-amp";
constexpr const char* kSwhAmp = "http://plugin.org.uk/swh-plugins/amp";
constexpr const char* kDjEq = "http://plugin.org.uk/swh-plugins/dj_eq";
constexpr const char* kPlate = "http://plugin.org.uk/swh-plugins/plate";
constexpr const char* kPresetURI = "urn:duveziz:test:preset:loud";

// A folder of the test's own, removed at exit (a plain buffer, so that it
// outlives the exit handler).
char gScratch[64];

// Makes the folder on the first call and returns the same one afterwards. gScratch is
// zero-initialised before any dynamic initialiser runs, so the initialisers below can call this.
std::string ScratchFolder()
{
    if (!gScratch[0]) {
        std::snprintf(gScratch, sizeof(gScratch), "/tmp/aupluginXXXXXX");
        if (!mkdtemp(gScratch))
            std::abort();
        // atexit takes a plain function pointer, so the lambda captures nothing and reads the
        // global buffer. It is registered once, after the folder exists.
        std::atexit([] {
            const std::string command = std::string("rm -rf '") + gScratch + "'";
            if (std::system(command.c_str()) != 0)
                std::fprintf(stderr, "cannot remove %s\n", gScratch);
        });
    }
    return gScratch;
}

// A bundle of factory presets for eg-amp in a folder of the test's own,
// on LV2_PATH before the plug-in world is loaded.
const int kLv2PathSet = [] {
    const std::string bundle = ScratchFolder() + "/lv2/presets.lv2";
    // mkdir makes one level at a time, so the parent comes before the bundle.
    mkdir((ScratchFolder() + "/lv2").c_str(), 0700);
    mkdir(bundle.c_str(), 0700);
    // The manifest only announces the preset and the plug-in it applies to. Its label and port
    // values are in loud.ttl, which rdfs:seeAlso points to.
    std::ofstream(bundle + "/manifest.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "<" << kPresetURI << "> a pset:Preset ; lv2:appliesTo <" << kEgAmp << "> ; rdfs:seeAlso <loud.ttl> .\n";
    std::ofstream(bundle + "/loud.ttl")
        << "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
           "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
           "<" << kPresetURI << "> a pset:Preset ; lv2:appliesTo <" << kEgAmp << "> ; rdfs:label \"Loud\" ;\n"
           "  lv2:port [ lv2:symbol \"gain\" ; pset:value 6.0 ] .\n";
    // The test's folder is added to the system's, not put in its place, since the plug-ins
    // themselves come from /usr/lib/lv2. The result of setenv only gives the constant a value to
    // be initialised with.
    return setenv("LV2_PATH", (ScratchFolder() + "/lv2:/usr/lib/lv2").c_str(), 1);
}();

// The swh plug-ins keep a small table past their cleanup; pinned, the
// leak report names them, and the suppression below takes it.
const bool kPinned = [] {
    // RTLD_NODELETE keeps the library mapped even after later dlclose calls, so its addresses can
    // still be matched to a file name at exit. A null result for a missing library is ignored.
    for (const char* so : {"/usr/lib/lv2/dj_eq-swh.lv2/plugin-linux.so", "/usr/lib/lv2/plate-swh.lv2/plugin-linux.so"})
        dlopen(so, RTLD_NOW | RTLD_NODELETE);
    return true;
}();

} // namespace

// LeakSanitizer looks this function up by name, so it needs C linkage and has to stay outside the
// unnamed namespace.
extern "C" const char* __lsan_default_suppressions() { return "leak:dj_eq-swh.lv2/plugin-linux.so\n"; }

namespace {

// The info is allocated here and handed to the LSoundPluginInfo, and callers of this helper never
// delete it.
LSoundPluginInfo InfoFor(const char* uri)
{
    LAudioUnitPluginInfo* info = new LAudioUnitPluginInfo;
    info->Init(LAudioUnitRegistry::DescribeURI(uri));
    return LSoundPluginInfo(info);
}

// The info must hold an LAudioUnitPluginInfo: the cast gives null for any other type, and the
// result is dereferenced directly.
const LAudioUnitPluginInfo& AU(const LSoundPluginInfo& info)
{
    return *dynamic_cast<const LAudioUnitPluginInfo*>(info.Get());
}

// Runs a program found on PATH in the current folder, with no shell between. Returns its exit
// code, 127 if it cannot be started, or -1 if a signal ended it.
int RunProgram(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pulls the frames in blocks of at most kLSoundBlockFrames, the last one shorter when the count
// does not divide evenly. Positions count frames, so offsets into the interleaved buffer are
// multiplied by the channels.
std::vector<float> ReadAll(LSoundSource source, long long frames)
{
    std::vector<float> out(static_cast<size_t>(frames) * source->GetChannels());
    for (long long at = 0; at < frames; at += kLSoundBlockFrames) {
        const long long n = std::min(kLSoundBlockFrames, frames - at);
        source->Read(out.data() + at * source->GetChannels(), n);
    }
    return out;
}

// The samples of a 32-bit float WAV file (the engine's reader takes PCM).
std::vector<float> ReadFloatWav(const std::string& path, int& channels)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    channels = 0;
    // The first 12 bytes are the RIFF header. Each chunk after it starts with a four-byte name and
    // a four-byte size, and the loop stops when no whole chunk header is left.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size;
        std::memcpy(&size, &bytes[at + 4], 4);
        // The channel count follows the 8-byte chunk header and the 2-byte format tag, at offset
        // 10. Only its low byte is read, which is enough up to 255 channels.
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0)
            channels = static_cast<unsigned char>(bytes[at + 10]);
        if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // The stated size is cut to the bytes the file really holds, so the copy cannot run
            // past the end.
            std::vector<float> samples(std::min<size_t>(size, bytes.size() - at - 8) / 4);
            std::memcpy(samples.data(), &bytes[at + 8], samples.size() * 4);
            return samples;
        }
        // Chunks are padded to an even length, and the padding is not in the size: a size of 17
        // moves on by 8 + 17 + 1 = 26 bytes.
        at += 8 + size + (size & 1);
    }
    // No data chunk was found. Callers notice by the size of the result.
    return {};
}

// Plays interleaved samples from memory, so that the effect is fed exactly the samples lv2apply
// read from the file. Reads beyond the samples give silence.
class VectorSource : public LSoundSourceBase {
public:
    VectorSource(std::vector<float> samples, int rate, unsigned char channels)
        : LSoundSourceBase(rate, channels, 1.0f), m_samples(std::move(samples))
    {
    }
    void Read(float* buffer, long long frames) override
    {
        for (long long i = 0; i < frames * GetChannels(); ++i) {
            const size_t at = static_cast<size_t>(m_position * GetChannels() + i);
            buffer[i] = at < m_samples.size() ? m_samples[at] : 0.0f;
        }
        // The position moves by the frames asked for, even past the end, so it can exceed
        // GetEndSample.
        m_position += frames;
    }
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return static_cast<long long>(m_samples.size()) / GetChannels(); }
    void Seek(long long frame) override { m_position = frame; }

private:
    std::vector<float> m_samples;
    long long m_position = 0;
};

} // namespace

TEST(LAudioUnitPluginInfo, EqualIgnoresFlagsAndKnowsInstruments)
{
    LAudioComponentDescription a = LAudioUnitRegistry::DescribeURI(kEgAmp), b = a;
    // Only the flags and their mask differ between a and b, and equality must not depend on them.
    b.componentFlags = 7;
    b.componentFlagsMask = 9;
    LAudioUnitPluginInfo x, y, z;
    x.Init(a);
    y.Init(b);
    z.Init(LAudioUnitRegistry::DescribeURI(kDjEq));
    EXPECT_TRUE(x == y);
    EXPECT_FALSE(x != y);
    EXPECT_TRUE(x != z);
    EXPECT_TRUE(x.IsValid());
    EXPECT_STREQ(x.GetName(), "Simple Amplifier");
    EXPECT_FALSE(x.IsInstrumentPlugin());
    LAudioUnitPluginInfo synth;
    synth.Init({kLAudioUnitTypeMusicDevice, kLAudioUnitSubTypeDLSSynth, kLAudioUnitManufacturerApple, 0, 0});
    EXPECT_TRUE(synth.IsValid());
    EXPECT_TRUE(synth.IsInstrumentPlugin());
    // The stable hash: the same description in every run and build.
    EXPECT_EQ(LAudioUnitRegistry::DescribeURI("").componentSubType, 0x84222325u);
}

TEST(LAudioUnitPluginInfo, SettingsKeysAndMissingPrefix)
{
    LAudioUnitPluginInfo info;
    info.Init(LAudioUnitRegistry::DescribeURI(kSwhAmp));
    ASSERT_TRUE(info.IsValid());
    EXPECT_STREQ(info.GetName(), "Steve Harris: Simple amplifier");
    // The prefix goes straight in front of each key, as in FX1Type, so several plug-ins can share
    // one settings section.
    info.SaveToSettings("FX1");
    const LAudioComponentDescription& d = info.GetDescription();
    EXPECT_EQ(LUserSettingGet<int>("Settings", "FX1PluginType", -1), 2);
    // Settings hold int, so a code with its top bit set is stored as a negative number; the
    // expected value gets the same cast. The -1 stands for a key that was not written.
    EXPECT_EQ(LUserSettingGet<int>("Settings", "FX1Type", -1), static_cast<int>(d.componentType));
    EXPECT_EQ(LUserSettingGet<int>("Settings", "FX1SubType", -1), static_cast<int>(d.componentSubType));
    EXPECT_EQ(LUserSettingGet<int>("Settings", "FX1componentManufacturer", -1), static_cast<int>(d.componentManufacturer));
    LAudioUnitPluginInfo loaded;
    loaded.LoadFromSettings("FX1");
    EXPECT_TRUE(loaded.IsValid());
    EXPECT_TRUE(loaded == info);
    LAudioUnitPluginInfo missing;
    // No key has this prefix. The description must come out as zeros and the info invalid.
    missing.LoadFromSettings("Nothing");
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetDescription().componentType, 0u);
    EXPECT_EQ(missing.GetDescription().componentSubType, 0u);
    EXPECT_EQ(missing.GetDescription().componentManufacturer, 0u);
    EXPECT_STREQ(missing.GetName(), "");
}

// Each case gives the input counts a plug-in supports, the channels wanted and the count to use.
// An exact match wins, and -1 takes any number. -4 acts as a ceiling: 3 is taken as asked, while 5
// falls back to 2. {4, 6} asked for 2 gives 4, and an empty list gives 2.
TEST(LSPAudioUnitPlugin, SupportedNumInputsTable)
{
    struct Case {
        std::vector<int> inputs;
        int channels, expected;
    } cases[] = {
        {{1, 2}, 2, 2}, {{1, 2}, 4, 2}, {{1, 2}, 0, 1}, {{-1}, 6, 6},   {{-2}, 3, 3}, {{-4}, 3, 3},
        {{-4}, 5, 2},   {{4, 6}, 2, 4}, {{1, 300}, 2, 1}, {{}, 1, 2},   {{1}, 2, 1},  {{2}, 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LSPAudioUnitPlugin::SupportedNumInputs(c.inputs.data(), static_cast<int>(c.inputs.size()), c.channels),
                  c.expected)
            << "channels " << c.channels;
    const int outputs[] = {1, 2};
    // The largest count listed is expected here. An entry of -1 gives 255, the most an unsigned
    // char holds, and an empty list gives 2.
    EXPECT_EQ(LSPAudioUnitPlugin::NumChannels(outputs, 2), 2);
    const int any[] = {1, -1};
    EXPECT_EQ(LSPAudioUnitPlugin::NumChannels(any, 2), 255);
    EXPECT_EQ(LSPAudioUnitPlugin::NumChannels(nullptr, 0), 2);
}

TEST(LSPAudioUnitPlugin, ParametersAreNormalisedOverThePortRange)
{
    LSPAudioUnitPlugin amp(InfoFor(kEgAmp)); // gain -90 .. 24 dB
    ASSERT_TRUE(amp.IsValid());
    ASSERT_EQ(amp.GetNumParameters(), 1);
    EXPECT_EQ(amp.GetNumInputs(), 1);
    EXPECT_EQ(amp.GetNumOutputs(), 1);
    // The range spans 114 dB, so the normalised value is (value + 90) / 114: -33 gives 57 / 114 =
    // 0.5 and -61.5 gives 28.5 / 114 = 0.25.
    struct Case {
        float value, normalised;
    } cases[] = {{24.0f, 1.0f}, {-90.0f, 0.0f}, {-33.0f, 0.5f}, {-61.5f, 0.25f}};
    for (const Case& c : cases) {
        ASSERT_TRUE(amp.SetParameterValue("gain", c.value));
        LSoundProcessParameter parameter;
        amp.GetParameterByIndex(0, &parameter);
        ASSERT_TRUE(parameter.initialised);
        EXPECT_EQ(parameter.type, kLSoundParameterNormalised);
        EXPECT_STREQ(parameter.name, "Gain");
        // The parameter's value is an untyped pointer. For a normalised parameter it points to a
        // float.
        EXPECT_NEAR(*static_cast<float*>(parameter.value), c.normalised, 1e-6f);
    }
    // The way back: writing 0.5 by index must read as -90 + 0.5 * 114 = -33 by symbol.
    float half = 0.5f, written = 0;
    amp.SetParameterByIndex(0, &half);
    ASSERT_TRUE(amp.GetParameterValue("gain", written));
    EXPECT_FLOAT_EQ(written, -33.0f);
    EXPECT_FALSE(amp.SetParameterValue("nope", 1.0f));
    LSPAudioUnitPlugin eq(InfoFor(kDjEq));
    EXPECT_EQ(eq.GetNumInputs(), 2);
    // The equaliser has two inputs, so a request for one channel is answered with two.
    EXPECT_EQ(eq.GetSupportedNumInputs(1), 2);
    LSPAudioUnitPlugin plate(InfoFor(kPlate));
    EXPECT_EQ(plate.GetNumInputs(), 1);
    EXPECT_EQ(plate.GetNumOutputs(), 2);
}

TEST(LSPAudioUnitPlugin, ChannelsAreConvertedAroundTheEffect)
{
    LSPAudioUnitPlugin amp(InfoFor(kEgAmp));
    LSoundSource stereo(new LSilenceSourceBase(44100, 2, 44100));
    // The amplifier has one input and one output, yet the stereo source must come back as stereo.
    LSoundSource out = amp.OpenSource(stereo);
    EXPECT_EQ(out->GetChannels(), 2);
    EXPECT_TRUE(out->IsOK());
    std::vector<float> block = ReadAll(out, 1000);
    EXPECT_EQ(block.size(), 2000u);
    LSPAudioUnitPlugin eq(InfoFor(kDjEq));
    LSoundSource mono(new LSilenceSourceBase(48000, 1, 48000));
    // The opposite case: a mono source goes through an effect with two inputs and still comes out
    // mono, at its own rate.
    LSoundSource back = eq.OpenSource(mono);
    EXPECT_EQ(back->GetChannels(), 1);
    EXPECT_EQ(back->GetSampleRate(), 48000);
}

TEST(LSPAudioUnitPlugin, OutputEqualsLv2apply)
{
    const std::string dir = ScratchFolder();
    struct Case {
        const char* uri;
        int channels;
        std::vector<std::pair<std::string, float>> settings;
    } cases[] = {
        {kEgAmp, 1, {{"gain", -6.0f}}},
        {kDjEq, 2, {{"lo", -12.0f}, {"mid", 3.0f}}},
        {kPlate, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        const std::string in = dir + "/in.wav", out = dir + "/out.wav";
        ASSERT_EQ(RunProgram({"sox", "-n", "-r", "44100", "-c", std::to_string(c.channels), "-e", "floating-point", "-b",
                       "32", "-t", "wavpcm", in, "synth", "1.5", "pluck", "220", "sine", "330", "gain", "-3"}),
                  0);
        std::vector<std::string> args = {"lv2apply", "-i", in, "-o", out};
        // lv2apply takes each control as -c, symbol and value. The same symbols and values are set
        // on the plug-in below, so both sides run with equal settings.
        for (const auto& s : c.settings) {
            args.push_back("-c");
            args.push_back(s.first);
            args.push_back(std::to_string(s.second));
        }
        args.push_back(c.uri);
        ASSERT_EQ(RunProgram(args), 0);
        LSPAudioUnitPlugin plugin(InfoFor(c.uri));
        ASSERT_TRUE(plugin.IsValid());
        for (const auto& s : c.settings)
            ASSERT_TRUE(plugin.SetParameterValue(s.first.c_str(), s.second));
        int inChannels = 0;
        std::vector<float> input = ReadFloatWav(in, inChannels);
        ASSERT_EQ(inChannels, c.channels);
        LSoundSource source(new VectorSource(input, 44100, static_cast<unsigned char>(c.channels)));
        const long long frames = source->GetEndSample();
        // 1.5 s at 44100 Hz is 66150 frames; a much shorter input would mean that sox or the
        // reader went wrong.
        ASSERT_GT(frames, 60000);
        // The effect itself, without the channel conversion around it.
        LSoundSource effect(new LSRCAudioUnitPluginEffect(source, plugin));
        ASSERT_TRUE(effect->IsOK());
        const int outChannels = effect->GetChannels();
        const std::vector<float> ours = ReadAll(effect, frames);
        int refChannels = 0;
        const std::vector<float> theirs = ReadFloatWav(out, refChannels);
        ASSERT_GT(refChannels, 0);
        // Only the input's length is compared, so any tail the effect would ring out after it
        // plays no part.
        ASSERT_EQ(theirs.size(), static_cast<size_t>(frames * refChannels));
        // Both buffers are interleaved and compared by index. With different channel counts,
        // samples of different channels would be paired.
        ASSERT_EQ(refChannels, outChannels);
        double worst = 0;
        for (size_t i = 0; i < theirs.size(); ++i)
            worst = std::max(worst, std::fabs(static_cast<double>(theirs[i]) - ours[i]));
        EXPECT_LE(worst, 1e-7);
    }
}

TEST(LSPAudioUnitPlugin, UserPresetFolders)
{
    char data[260];
    ASSERT_TRUE(LFile::GetUserDataFolderApp(data));
    const std::string base = std::string(data) + "/Library/Audio/Presets";
    LSPAudioUnitPlugin swh(InfoFor(kSwhAmp));
    char folder[260];
    ASSERT_TRUE(swh.GetUserPresetDefaultFolder(folder));
    // The plug-in's name, "Steve Harris: Simple amplifier", is split at the colon into a maker's
    // folder and a plug-in folder. "Simple Amplifier" has no colon, so its presets go straight
    // into the base folder.
    EXPECT_EQ(std::string(folder), base + "/Steve Harris/Simple amplifier");
    LSPAudioUnitPlugin amp(InfoFor(kEgAmp));
    ASSERT_TRUE(amp.GetUserPresetDefaultFolder(folder));
    EXPECT_EQ(std::string(folder), base);

    // The saves and counts below expect the folder to hold no presets for this plug-in yet, since
    // a name already there is not overwritten.
    ASSERT_TRUE(amp.SetParameterValue("gain", -12.0f));
    ASSERT_TRUE(amp.SavePresetToDefaultFolder("Quiet"));
    ASSERT_TRUE(amp.SetParameterValue("gain", 3.0f));
    EXPECT_FALSE(amp.SavePresetToDefaultFolder("Quiet")) << "no overwrite";
    ASSERT_TRUE(amp.SavePresetToDefaultFolder("Louder"));
    LAudioUnitPluginPreset* presets[4] = {};
    EXPECT_EQ(amp.LoadUserPresets(presets, 1), 1) << "the capacity bounds the array";
    // Loaded presets belong to the caller. This one is deleted before the next call writes over
    // its slot.
    delete presets[0];
    ASSERT_EQ(amp.LoadUserPresets(presets, 4), 2);
    // The presets are told apart by name, so the test does not depend on the order in which the
    // folder is listed.
    for (LAudioUnitPluginPreset* p : {presets[0], presets[1]}) {
        char name[260];
        p->GetPresetName(name);
        if (std::strcmp(name, "Quiet") == 0) {
            EXPECT_TRUE(amp.SetCurrentPreset(*p));
            float gain = 0;
            amp.GetParameterValue("gain", gain);
            EXPECT_FLOAT_EQ(gain, -12.0f);
        }
        delete p;
    }
    EXPECT_TRUE(amp.DeletePreset("Quiet"));
    EXPECT_TRUE(amp.DeletePreset("Quiet")) << "gone is gone";
    // A name cannot lead out of the folder.
    EXPECT_TRUE(amp.SavePresetToDefaultFolder("../escape"));
    struct stat st;
    // A nonzero result means there is no such file: nothing may appear above the base folder, and
    // the preset must be inside it as escape.aupreset.
    EXPECT_NE(stat((base + "/../escape.aupreset").c_str(), &st), 0);
    EXPECT_EQ(stat((base + "/escape.aupreset").c_str(), &st), 0);

    // Another plug-in's preset is refused.
    LAudioUnitPluginPreset foreign;
    foreign.SetPluginInfo(InfoFor(kDjEq));
    // The plug-in is a temporary that is gone after this statement, while the preset data lives on
    // until the delete below.
    LAudioUnitPluginPreset* eqData = LSPAudioUnitPlugin(InfoFor(kDjEq)).GetCurrentPresetData();
    EXPECT_FALSE(amp.SetCurrentPreset(*eqData));
    delete eqData;
}

TEST(LSPAudioUnitPlugin, FactoryPresetsAndState)
{
    LSPAudioUnitPlugin amp(InfoFor(kEgAmp));
    // The one preset is "Loud" from the bundle written at start-up, which sets the gain to 6.
    ASSERT_EQ(amp.GetNumPresets(), 1);
    char name[260];
    amp.GetPresetsName(0, name);
    EXPECT_STREQ(name, "Loud");
    amp.SetPreset(1); // one past the end changes nothing
    // -1 means that no preset has been chosen.
    EXPECT_EQ(amp.GetIndexInPreset(), -1);
    amp.SetPreset(0);
    float gain = 0;
    amp.GetParameterValue("gain", gain);
    EXPECT_FLOAT_EQ(gain, 6.0f);
    EXPECT_EQ(amp.GetIndexInPreset(), 0);

    // The inner scope ends the writer and its stream before the bytes are read back.
    LSizedArray<unsigned char> bytes;
    {
        LOutputStreamByteArray stream(bytes);
        LSDFWriter<LOutputStreamByteArray> writer;
        ASSERT_TRUE(writer.Open(stream, 0x41550000, 1));
        ASSERT_TRUE(amp.SaveToSDF(writer));
        ASSERT_TRUE(writer.Close());
    }
    // The code given to Open must be the one the writer used. An ASSERT in here leaves only the
    // lambda, so the test carries on with its own checks.
    auto load = [&](LSPAudioUnitPlugin& into, LSizedArray<unsigned char>& from) {
        LInputStreamBuffer in(from.Get(), from.GetSize());
        LSDFReader<LInputStreamBuffer> reader;
        ASSERT_TRUE(reader.Open(in, 0x41550000));
        LSDFReaderChunkIterator<LInputStreamBuffer> it(reader);
        into.LoadFromSDF(reader, it);
    };
    // Starts as a different plug-in, so the URI and the validity checked below show what the
    // stream brought in.
    LSPAudioUnitPlugin restored(InfoFor(kDjEq));
    load(restored, bytes);
    EXPECT_TRUE(restored.IsValid());
    EXPECT_STREQ(restored.GetURI(), kEgAmp);
    restored.GetParameterValue("gain", gain);
    EXPECT_FLOAT_EQ(gain, 6.0f);
    EXPECT_EQ(restored.GetIndexInPreset(), 0);

    // A state whose plug-in is not installed gives an invalid plug-in.
    LSizedArray<unsigned char> missing;
    {
        LOutputStreamByteArray stream(missing);
        LSDFWriter<LOutputStreamByteArray> writer;
        ASSERT_TRUE(writer.Open(stream, 0x41550000, 1));
        // A URI can be described without the plug-in being installed, so the chunks are written by
        // hand here instead of by a plug-in's SaveToSDF.
        LAudioComponentDescription d = LAudioUnitRegistry::DescribeURI("urn:not:installed");
        ASSERT_TRUE(writer.WriteBlob(kLAudioUnitChunkDescription, &d, sizeof(d)));
        ASSERT_TRUE(writer.WriteString(kLAudioUnitChunkURI, "urn:not:installed"));
        ASSERT_TRUE(writer.Close());
    }
    // Starts as a working plug-in, so loading has to take away both its validity and its
    // parameters.
    LSPAudioUnitPlugin gone(InfoFor(kEgAmp));
    load(gone, missing);
    EXPECT_FALSE(gone.IsValid());
    EXPECT_EQ(gone.GetNumParameters(), 0);
}

TEST(LAudioUnitPluginPreset, Files)
{
    const std::string dir = ScratchFolder();
    LAudioUnitPluginPreset empty;
    // A preset without data refuses to save, and must not leave an empty file behind either.
    EXPECT_FALSE(empty.SaveToFile((dir + "/empty.aupreset").c_str()));
    struct stat st;
    EXPECT_NE(stat((dir + "/empty.aupreset").c_str(), &st), 0);

    // The subtype key is left out and must read as 0. The preset counts as valid because it holds
    // data, while the info made from it does not, since it names no installed plug-in.
    std::ofstream(dir + "/nosub.aupreset")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>type</key><integer>1635083896</integer>"
           "<key>manufacturer</key><integer>5</integer></dict></plist>";
    LAudioUnitPluginPreset preset;
    ASSERT_TRUE(preset.LoadFromFile((dir + "/nosub.aupreset").c_str()));
    EXPECT_TRUE(preset.IsValid());
    const LAudioUnitPluginInfo& info = AU(preset.GetPluginInfo());
    EXPECT_EQ(info.GetDescription().componentSubType, 0u);
    EXPECT_EQ(info.GetDescription().componentManufacturer, 5u);
    EXPECT_FALSE(info.IsValid());

    // A document type with an external entity is refused, never fetched.
    const std::string secret = dir + "/secret.txt";
    // The entity's target really exists, so the load cannot fail merely because the file is
    // missing. Were the entity expanded, the type would read 42.
    std::ofstream(secret) << "42";
    std::ofstream(dir + "/xxe.aupreset") << "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file://"
                                         << secret
                                         << "\">]><plist version=\"1.0\"><dict><key>type</key><integer>&x;</integer>"
                                            "</dict></plist>";
    LAudioUnitPluginPreset xxe;
    EXPECT_FALSE(xxe.LoadFromFile((dir + "/xxe.aupreset").c_str()));
    EXPECT_TRUE(xxe.IsValid()) << "the bytes stay, the description does not change";
    EXPECT_EQ(xxe.GetPluginInfo().Get(), nullptr);
    LAudioUnitPluginPreset none;
    EXPECT_FALSE(none.LoadFromFile((dir + "/missing.aupreset").c_str()));
    // Unlike the refused document above, a missing file leaves no bytes at all, so this preset is
    // not valid.
    EXPECT_FALSE(none.IsValid());
}

TEST(LAudioUnitPluginInfo, ChunksRoundTrip)
{
    LAudioUnitPluginInfo original;
    original.Init(LAudioUnitRegistry::DescribeURI(kPlate));
    ASSERT_TRUE(original.IsValid());
    LSizedArray<unsigned char> bytes;
    {
        LOutputStreamByteArray stream(bytes);
        LSDFWriter<LOutputStreamByteArray> writer;
        ASSERT_TRUE(writer.Open(stream, 0x41550000, 1));
        ASSERT_TRUE(original.SaveToSDF(writer));
        ASSERT_TRUE(writer.Close());
    }
    LInputStreamBuffer in(bytes.Get(), bytes.GetSize());
    LSDFReader<LInputStreamBuffer> reader;
    ASSERT_TRUE(reader.Open(in, 0x41550000));
    // The iterator is built on a reader that has already been opened.
    LSDFReaderChunkIterator<LInputStreamBuffer> it(reader);
    LAudioUnitPluginInfo loaded;
    loaded.LoadFromSDF(reader, it);
    EXPECT_TRUE(loaded.IsValid());
    EXPECT_TRUE(loaded == original);
    EXPECT_STREQ(loaded.GetURI(), kPlate);
    EXPECT_STREQ(loaded.GetName(), original.GetName());
    // operator== passes over the flags, so the raw bytes are compared as well. The 20 bytes run
    // through all five fields, the flags and their mask included.
    EXPECT_EQ(std::memcmp(&loaded.GetDescription(), &original.GetDescription(), 20), 0);
}
