// The MP3 sink on LAME, loaded at run time.
#include "library/sound/LMp3EncodeSink.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "library/core/LSettings.h"
#include "library/core/LStream.h"
#include "library/sound/LSoundFilePCM.h"
#include "library/sound/LSoundJoin.h"

namespace {

// Encodes sound to MP3 through LAME, whose functions are looked up at run time so that the program
// starts without the library. The settings object takes its values from the stored "MP3Encoder"
// section. The sink derives a sample rate from those settings, opens and locks the target, then
// configures the encoder. Writes pass through the encoder into the file, and the sink's destructor
// flushes the last frames and writes the tag. A job copies a source into such a sink, and must
// release every handle to it before the file is complete.
bool StoredFlag(const char* key, bool absentIsOn)
{
    char text[64] = {};
    LUserSettingGetString("MP3Encoder", key, "", text);
    // Empty text counts as not stored, so a flag that defaults to on stays on.
    if (!text[0])
        return absentIsOn;
    // Only the first character counts: "0" and "01" are off, while "1" and even "no" are on.
    return text[0] != '0';
}

// The setting is read as an int and then narrowed to T without a range check, so a stored 300 read
// as uint8_t becomes 44, not the fallback.
template <class T>
T StoredNumber(const char* key, T fallback)
{
    return static_cast<T>(LUserSettingGet<int>("MP3Encoder", key, fallback));
}

} // namespace

LMp3EncodeSettings::LMp3EncodeSettings()
{
    constantBitRate = StoredFlag("ConstantBitRate", true);
    cbrBitRate = StoredNumber<uint16_t>("CBRBitRate", 224);
    highQuality = StoredFlag("HighQuality", true);
    vbrMinBitRate = StoredNumber<uint16_t>("VBRMinBitRate", 32);
    vbrMaxBitRate = StoredNumber<uint16_t>("VBRMaxBitRate", 320);
    vbrQuality = StoredNumber<uint8_t>("VBRQuality", 3);
    errorProtection = StoredFlag("ErrorProtection", false);
    channelMode = StoredNumber<uint8_t>("ChannelMode", 4);
    quality = StoredNumber<uint8_t>("Quality", 3);
    bitRateControlMethod = StoredNumber<uint8_t>("BitRateControlMethod", 1);
    lowpass = StoredNumber<uint8_t>("Lowpass", 0);
    abrBitRate = StoredNumber<uint16_t>("ABRBitRate", 224);
    // MPEG-1 Layer III starts at 32 kbps and the lower sample rates end at 160, so a range such as
    // 8 to 320 fits neither. Raising the minimum to 32 also keeps ChooseSampleRate from capping
    // the rate at 22050.
    if (vbrMaxBitRate >= 161 && vbrMinBitRate <= 31)
        vbrMinBitRate = 32;
}

// --- LAME ---

struct LLameDLLMP3Encoder::Functions {
    void* (*init)();
    // Indexed by the kSet constants; these setters share one signature, which lets Init fill them
    // in a loop.
    int (*setInt[12])(void*, int);
    int (*initParams)(void*);
    int (*encode)(void*, const float*, int, unsigned char*, int);
    int (*flush)(void*, unsigned char*, int);
    int (*close)(void*);
    size_t (*lameTag)(void*, unsigned char*, size_t); // null in a library without it
};

namespace {
enum {
    kSetChannels,
    kSetMode,
    kSetForceMS,
    kSetErrorProtection,
    kSetBitRate,
    kSetQuality,
    kSetVBR,
    kSetVBRMin,
    kSetVBRMax,
    kSetVBRQ,
    kSetInRate,
    kSetOutRate
};
// Must stay in the order of the enum above, since Init puts name i into setInt[i]: kSetVBR is 6,
// and entry 6 is "lame_set_VBR". A swapped pair would still load and would set the wrong
// parameter.
const char* const kSetterNames[12] = {"lame_set_num_channels",       "lame_set_mode",
                                      "lame_set_force_ms",           "lame_set_error_protection",
                                      "lame_set_brate",              "lame_set_quality",
                                      "lame_set_VBR",                "lame_set_VBR_min_bitrate_kbps",
                                      "lame_set_VBR_max_bitrate_kbps", "lame_set_VBR_q",
                                      "lame_set_in_samplerate",      "lame_set_out_samplerate"};
constexpr int kVBROff = 0, kVBRDefault = 4;
} // namespace

// Can be called again, as it first drops any earlier instance. Each failure goes through Close, so
// the object ends up either ready or empty.
bool LLameDLLMP3Encoder::Init()
{
    Close();
    m_library = dlopen("libmp3lame.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!m_library)
        return false;
    Functions* f = new (std::nothrow) Functions;
    if (!f) {
        Close();
        return false;
    }
    // Handed to the member before the lookups, so that Close frees the table when one of them
    // fails.
    m_functions = f;
    bool ok = true;
    // Notes a missing symbol but carries on; ok is tested once, after all the lookups.
    auto look = [&](const char* name) {
        void* symbol = dlsym(m_library, name);
        ok = ok && symbol;
        return symbol;
    };
    f->init = reinterpret_cast<void* (*)()>(look("lame_init"));
    for (int i = 0; i < 12; ++i)
        f->setInt[i] = reinterpret_cast<int (*)(void*, int)>(look(kSetterNames[i]));
    f->initParams = reinterpret_cast<int (*)(void*)>(look("lame_init_params"));
    f->encode = reinterpret_cast<int (*)(void*, const float*, int, unsigned char*, int)>(
        look("lame_encode_buffer_interleaved_ieee_float"));
    f->flush = reinterpret_cast<int (*)(void*, unsigned char*, int)>(look("lame_encode_flush"));
    f->close = reinterpret_cast<int (*)(void*)>(look("lame_close"));
    // Looked up without the helper, so a library lacking this function is still accepted and
    // GetLameTagFrame then returns 0.
    f->lameTag =
        reinterpret_cast<size_t (*)(void*, unsigned char*, size_t)>(dlsym(m_library, "lame_get_lametag_frame"));
    if (ok)
        m_lame = f->init();
    // With a required symbol missing, m_lame is still null, so Close does not call through a table
    // that may have null entries.
    if (!ok || !m_lame) {
        Close();
        return false;
    }
    return true;
}

// The order matters: lame_close lives in the library, so the instance goes first, then the table,
// then the library. Cleared members make a second call harmless.
void LLameDLLMP3Encoder::Close()
{
    if (m_lame && m_functions)
        m_functions->close(m_lame);
    m_lame = nullptr;
    delete m_functions;
    m_functions = nullptr;
    if (m_library)
        dlclose(m_library);
    m_library = nullptr;
}

// Like the setters below, does nothing without an instance and ignores LAME's return value. The
// settings take effect in InitParamsBeforeEncode, which must come after them.
void LLameDLLMP3Encoder::SetNumChannels(int channels)
{
    if (m_lame)
        m_functions->setInt[kSetChannels](m_lame, channels);
}
void LLameDLLMP3Encoder::SetMode(int mode)
{
    if (m_lame)
        m_functions->setInt[kSetMode](m_lame, mode);
}
void LLameDLLMP3Encoder::SetForceMS(bool on)
{
    if (m_lame)
        m_functions->setInt[kSetForceMS](m_lame, on ? 1 : 0);
}
void LLameDLLMP3Encoder::SetErrorProtection(bool on)
{
    if (m_lame)
        m_functions->setInt[kSetErrorProtection](m_lame, on ? 1 : 0);
}
void LLameDLLMP3Encoder::SetConstantBitRate(int kbps, int quality)
{
    if (!m_lame)
        return;
    m_functions->setInt[kSetVBR](m_lame, kVBROff);
    m_functions->setInt[kSetBitRate](m_lame, kbps);
    m_functions->setInt[kSetQuality](m_lame, quality);
}
// The quality here is LAME's VBR scale, not the algorithm quality that SetConstantBitRate sets;
// that one keeps the library's default in this mode.
void LLameDLLMP3Encoder::SetVariableBitRate(bool on, int minimum, int maximum, int quality)
{
    if (!m_lame)
        return;
    m_functions->setInt[kSetVBR](m_lame, on ? kVBRDefault : kVBROff);
    m_functions->setInt[kSetVBRMin](m_lame, minimum);
    m_functions->setInt[kSetVBRMax](m_lame, maximum);
    m_functions->setInt[kSetVBRQ](m_lame, quality);
}
void LLameDLLMP3Encoder::SetSampleRates(int in, int out)
{
    if (!m_lame)
        return;
    m_functions->setInt[kSetInRate](m_lame, in);
    m_functions->setInt[kSetOutRate](m_lame, out);
}
bool LLameDLLMP3Encoder::InitParamsBeforeEncode() { return m_lame && m_functions->initParams(m_lame) >= 0; }
// Frames count sample pairs, so the buffer holds twice as many floats. Returns the bytes produced,
// where 0 is normal while LAME is still collecting a frame; negative is an error.
int LLameDLLMP3Encoder::EncodeFloatIEEEInterleaved(const float* stereo, int frames, unsigned char* out, int size)
{
    return m_lame ? m_functions->encode(m_lame, stereo, frames, out, size) : -1;
}
int LLameDLLMP3Encoder::Flush(unsigned char* out, int size) { return m_lame ? m_functions->flush(m_lame, out, size) : -1; }

int LLameDLLMP3Encoder::GetLameTagFrame(unsigned char* out, int size)
{
    if (!m_lame || !m_functions->lameTag || size <= 0)
        return 0;
    const size_t n = m_functions->lameTag(m_lame, out, static_cast<size_t>(size));
    // LAME returns the size it needs when the buffer is too small and writes nothing, so a larger
    // number means there is no tag to store.
    return n <= static_cast<size_t>(size) ? static_cast<int>(n) : 0;
}

// --- Sink ---

int LMp3EncodeSinkDLL::SnapSampleRate(int rate)
{
    if (rate >= 48000)
        return 48000;
    if (rate > 32000)
        return 44100;
    if (rate > 24000)
        return 32000;
    if (rate == 24000)
        return 24000;
    if (rate > 16000)
        return 22050;
    if (rate == 16000)
        return 16000;
    if (rate > 8000)
        return 11025;
    return 8000;
}

// Fits the rate to the bit rates. An input of 22050 at 224 kbps gives 44100, because the low rates
// end at 160 kbps. An input of 44100 at 24 kbps is capped to 22050, and 16000 at a constant 128
// kbps is raised to 22050.
int LMp3EncodeSinkDLL::ChooseSampleRate(const LMp3EncodeSettings& s, int inputRate)
{
    const int high = s.constantBitRate ? s.cbrBitRate : s.vbrMaxBitRate;
    const int low = s.constantBitRate ? s.cbrBitRate : s.vbrMinBitRate;
    if (inputRate < 32000 && high > 160)
        return 44100;
    const int start = low < 32 ? 22050 : 48000;
    const int snapped = SnapSampleRate(inputRate < start ? inputRate : start);
    if (s.constantBitRate && s.cbrBitRate >= 128 && snapped <= 22050)
        return 22050;
    return snapped;
}

LMp3EncodeSinkDLL::LMp3EncodeSinkDLL(const char* path, const LMp3EncodeSettings& settings, int rate,
                                     unsigned char channels)
    : LSoundSinkBase(ChooseSampleRate(settings, rate), channels > 2 ? 2 : channels < 1 ? 1 : channels),
      m_inputChannels(channels > 2 ? 2 : channels < 1 ? 1 : channels)
{
    m_hasPath = path && *path;
    if (m_hasPath) {
        // Opened without O_TRUNC: the old content is cut only once the lock is held, so a file
        // locked by someone else stays intact. O_NOFOLLOW refuses a symbolic link as the target.
        m_fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (m_fd >= 0 && (flocktimed(m_fd, LOCK_EX | LOCK_NB, 1000) != 0 || ftruncate(m_fd, 0) != 0)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    if (m_fd < 0)
        SetFailed(); // nothing would be stored: the export must not succeed
    if (!m_encoder.Init()) {
        m_encoderFailed = true;
        SetFailed();
        return;
    }
    m_encoder.SetNumChannels(m_inputChannels == 1 ? 1 : 2);
    // One channel forces mode 3. The stored default of 4, like anything above it, becomes 0.
    const int mode = m_inputChannels == 1 ? 3 : settings.channelMode >= 4 ? 0 : settings.channelMode;
    if (mode == 2) {
        m_encoder.SetForceMS(true);
    } else {
        m_encoder.SetForceMS(false);
        m_encoder.SetMode(mode);
    }
    if (settings.constantBitRate) {
        m_encoder.SetConstantBitRate(mode == 3 ? settings.cbrBitRate * 2 : settings.cbrBitRate,
                                     settings.highQuality ? 2 : 5);
    } else {
        m_encoder.SetVariableBitRate(true, settings.vbrMinBitRate, settings.vbrMaxBitRate, settings.vbrQuality);
    }
    m_encoder.SetErrorProtection(settings.errorProtection);
    // Input and output rates are equal, so LAME does not resample; the frames written must already
    // be at the sink's rate.
    m_encoder.SetSampleRates(GetSampleRate(), GetSampleRate());
    m_output = new (std::nothrow) unsigned char[kOutputSize];
    if (m_inputChannels == 1)
        m_stereo = new (std::nothrow) float[2 * kMaxFrames];
    // Comes after all the setters. Once m_encoderFailed is set, Write and the destructor leave the
    // encoder and the buffers alone.
    if (!m_encoder.InitParamsBeforeEncode() || !m_output || (m_inputChannels == 1 && !m_stereo)) {
        m_encoderFailed = true;
        SetFailed();
    }
}

LMp3EncodeSinkDLL::~LMp3EncodeSinkDLL()
{
    if (!m_encoderFailed && m_output) {
        // Flushing must precede the tag, which describes the finished stream; its bytes are stored
        // before the same buffer is reused for the tag.
        const int n = m_encoder.Flush(m_output, kOutputSize);
        if (n > 0)
            Store(m_output, n);
        // The tag over the first frame the encoder kept for it: the frame
        // count, the encoder delay and the padding, for the length and the
        // gapless start every decoder reads.
        const int tag = m_hasPath && m_fd >= 0 ? m_encoder.GetLameTagFrame(m_output, kOutputSize) : 0;
        if (tag > 0 && pwrite(m_fd, m_output, static_cast<size_t>(tag), 0) != tag)
            SetFailed();
    }
    if (m_fd >= 0)
        ::close(m_fd);
    delete[] m_output;
    delete[] m_stereo;
}

// Loops because write may take only part of the bytes, and retries when a signal interrupts it.
// Any other error, or a write of nothing, fails the sink.
void LMp3EncodeSinkDLL::Store(const unsigned char* bytes, int count)
{
    if (!m_hasPath || m_fd < 0)
        return;
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_fd, bytes + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            SetFailed();
            return;
        }
        done += static_cast<int>(n);
    }
}

void LMp3EncodeSinkDLL::Write(const float* buffer, long long frames)
{
    if (m_encoderFailed || !buffer)
        return;
    // Longer writes go in pieces that the output buffer holds.
    while (frames > 0) {
        const int n = static_cast<int>(frames < kMaxFrames ? frames : kMaxFrames);
        const float* stereo = buffer;
        // The interleaved call reads two floats per frame even for mono, so samples a, b become a,
        // a, b, b.
        if (m_inputChannels == 1) {
            for (int i = 0; i < n; ++i)
                m_stereo[2 * i] = m_stereo[2 * i + 1] = buffer[i];
            stereo = m_stereo;
        }
        const int bytes = m_encoder.EncodeFloatIEEEInterleaved(stereo, n, m_output, kOutputSize);
        if (bytes < 0) {
            SetFailed();
            return;
        }
        if (bytes > 0) {
            Store(m_output, bytes);
            m_framesWritten += n;
        }
        // Advances by the caller's layout, not the doubled one: 100 frames are 100 floats in mono
        // and 200 in stereo.
        buffer += static_cast<size_t>(n) * m_inputChannels;
        frames -= n;
    }
}

// Performs a complete Init, so a library that loads but lacks a required function counts as
// unavailable. Nothing is cached between calls.
bool LMp3EncoderAvailable()
{
    LLameDLLMP3Encoder encoder;
    return encoder.Init();
}

LProcessResult Process(LProcessInterface& process, LMp3EncodeSource& job)
{
    LSoundSource source;
    if (job.source)
        source = *job.source;
    // Without a usable source the sink still gets a valid format, 44100 Hz mono, and the copy
    // decides the result.
    const bool hasSource = job.source && !source.IsErrorSource();
    const int rate = hasSource ? source->GetSampleRate() : 44100;
    const unsigned char channels = hasSource ? source->GetChannels() : 1;
    LSoundSink sink(new (std::nothrow) LMp3EncodeSinkDLL(job.target, job.settings, rate, channels));
    if (sink->HasFailed())
        return LProcessResultFailed;
    LPRSourceToSink copy("Encoding mp3", source, sink);
    const LProcessResult result = Process(process, copy);
    // The file is finished when the last sink handle goes.
    copy.m_sink.Close();
    sink.Close();
    return result;
}

// The job keeps the address of the local source, which outlives the call. Its settings are left as
// constructed.
LProcessResult LMp3EncodeWavFile(LProcessInterface& process, const char* wavPath, const char* target)
{
    LSoundSource source = LWaveFile::OpenSourceDeletingFileWhenClosed(wavPath);
    if (source.IsErrorSource() || !source->IsOK())
        return LProcessResultFailed;
    LMp3EncodeSource job;
    job.source = &source;
    job.target = target;
    return Process(process, job);
}
