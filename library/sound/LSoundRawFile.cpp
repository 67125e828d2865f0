/*
 * Opens audio files that carry no header, taking rate, channels and codec from settings that are
 * kept per section in the user's settings. Dialogic ADPCM gets its own source, which decodes two
 * samples from each byte and carries its state from one read to the next. The other codecs share
 * one template, chosen by sample format. The source that is made takes over the file descriptor.
 */
#include "library/sound/LSoundRawFile.h"

#include <cstdint>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/LSettings.h"
#include "library/sound/LSoundFilePCM.h"
#include "platform/files/PReadFile.h"

const char* szDefaultRawAudioHeader = "RawAudio";

// Entry 0 is a choice and not a rate, and the null marks the end.
const char* const szStandardSampleRatesList[] = {
    "Match Source", "6000 Hz",  "8000 Hz",  "11025 Hz", "16000 Hz",  "22050 Hz",  "24000 Hz", "32000 Hz",
    "44100 Hz",     "48000 Hz", "64000 Hz", "88200 Hz", "96000 Hz", "176400 Hz", "192000 Hz", nullptr};

const char* const szStandardChannelList[] = {"Match Source", "Mono", "Stereo", "5.1", "7.1", nullptr};

// The array has room for one name per codec and the closing null, so a new codec needs its name
// here at the matching place.
const char* const kLRawCodecNames[kLRawCodecCount + 1] = {
    "Dialogic ADPCM",          "G711 uLaw",
    "G711 aLaw",               "16 bit PCM (Intel Endian)",
    "8 bit unsigned",          "8 bit signed",
    "16 bit PCM (Big Endian)", "32 bit float (Intel Endian)",
    "32 bit float (Big Endian)", nullptr};

namespace {

// Loading and saving share these keys; changing one makes values already stored under it fall back
// to the defaults.
constexpr const char* kRateKey = "SampleRate";
constexpr const char* kChannelsKey = "Channels";
constexpr const char* kCodecKey = "Codec";
constexpr const char* kMatchChannelsKey = "MatchSourceChannels";
constexpr const char* kMatchRateKey = "MatchSourceSampleRate";

// 2^-18: the codes are 12-bit differences scaled by 128, so a 12-bit full
// scale of 2,048 comes out as 1.0.
constexpr float kVoxSampleScale = 1.0f / 262144.0f;

// Set when the stored text is there and does not begin with '0'.
bool ReadFlag(const char* section, const char* name)
{
    char text[260];
    LUserSettingGetString(section, name, "", text);
    // Only the first character counts: the "1" written on saving sets the flag, but so would "no".
    return text[0] != 0 && text[0] != '0';
}

// A count that does not fit one byte (0 included) is read as mono.
unsigned char ChannelCount(int stored)
{
    // The test comes before the cast, which would keep only the low byte: 300 would turn into 44
    // channels instead of 1.
    return stored >= 1 && stored <= 255 ? static_cast<unsigned char>(stored) : 1;
}

} // namespace

// --- The record ---

LRawSettings::LRawSettings(const char* section, int defaultRate, unsigned char defaultChannels, int defaultCodec)
{
    // Rate and codec are taken as stored. The codec's range is tested only when a file is opened.
    sampleRate = LUserSettingGet<int>(section, kRateKey, defaultRate);
    channels = ChannelCount(LUserSettingGet<int>(section, kChannelsKey, defaultChannels));
    codec = LUserSettingGet<int>(section, kCodecKey, defaultCodec);
    matchSourceChannels = ReadFlag(section, kMatchChannelsKey);
    matchSourceSampleRate = ReadFlag(section, kMatchRateKey);
}

void LRawSettings::SaveAsDefaultSettings(const char* section) const
{
    LSettingSetInt(section, kRateKey, sampleRate);
    // Writes 1 for a count of 0, the same value that loading would make of it.
    LSettingSetInt(section, kChannelsKey, channels ? channels : 1);
    LSettingSetInt(section, kCodecKey, codec);
    LUserSettingSetString(section, kMatchChannelsKey, matchSourceChannels ? "1" : "0");
    LUserSettingSetString(section, kMatchRateKey, matchSourceSampleRate ? "1" : "0");
}

LVoxSettings::LVoxSettings() : LRawSettings(kLVoxAudioSection, kDefaultRate, kDefaultChannels, kDefaultCodec) {}

// --- Dialogic ADPCM ---

const int LVox::StepTable[kStepCount] = {16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,
                                         55,  60,  66,  73,  80,  88,  97,  107, 118, 130, 143, 157,  173,
                                         190, 209, 230, 253, 279, 307, 337, 371, 408, 449, 494, 544,  598,
                                         658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};

// The low three bits m give the size, 16 x (2m + 1), and the top bit gives the sign: code 1 is 48,
// code 7 is 240, code 9 is -48.
const int LVox::CodeTable[16] = {16,  48,  80,  112,  144,  176,  208,  240,
                                 -16, -48, -80, -112, -144, -176, -208, -240};

// Sizes 0 to 3 shrink the step slowly, 4 to 7 enlarge it fast. The sign plays no part, so the
// second half repeats the first.
const int LVox::StepAdjustTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

LSRCVOX::LSRCVOX(int fd, int rate) : LSoundSourceBase(rate, 1, kMaxMagnitude), m_fd(fd)
{
    if (fd < 0) {
        // The object is still made, and the error on it tells the caller that the open failed.
        SetError(kLSoundErrorCannotOpen);
        return;
    }
    m_buffer = new (std::nothrow) unsigned char[kBufferBytes];
    if (!m_buffer)
        SetError(kLSoundErrorMemory);
}

LSRCVOX::~LSRCVOX()
{
    delete[] m_buffer;
    // 0 is a valid descriptor, so only negative values mean that there is no file.
    if (m_fd >= 0)
        close(m_fd);
}

long long LSRCVOX::GetEndSample() const
{
    struct stat info;
    if (m_fd < 0 || fstat(m_fd, &info) != 0)
        return 0;
    // Two samples per byte: 1,000 bytes give 2,000. The size is asked for on each call, so a file
    // that is still growing gives a later end.
    return static_cast<long long>(info.st_size) * 2;
}

float LSRCVOX::Decode(int code)
{
    // The index is limited here and not after the adjustment below, so between calls it may lie
    // outside the table. This must stay ahead of the lookup.
    if (m_stepIndex < 0)
        m_stepIndex = 0;
    else if (m_stepIndex >= LVox::kStepCount)
        m_stepIndex = LVox::kStepCount - 1;
    // From predictor 0 and index 0, code 7 uses step 16: 240 x 16 = 3,840, which comes out as
    // about 0.0146, and the index moves to 8, so the next code uses step 34.
    const int step = LVox::StepTable[m_stepIndex];
    // The leak keeps the unclamped predictor bounded (|p| < 64 x 240 x 1552).
    m_predictor = m_predictor - m_predictor / 64 + LVox::CodeTable[code] * step;
    m_stepIndex += LVox::StepAdjustTable[code];
    return static_cast<float>(m_predictor) * kVoxSampleScale;
}

void LSRCVOX::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    // Cleared first, so that each early way out below leaves silence and not old data.
    LSoundClear(buffer, frames, 1);
    long long i = 0;
    // Before the start there is nothing to decode.
    if (m_position < 0)
        i = -m_position < frames ? -m_position : frames;
    // Has to follow the test above, which needs the old position: at -3 with 10 frames, three stay
    // silent and decoding fills the other seven. The position moves by the full request even when
    // the file ends early.
    m_position += frames;
    // The last read stopped in the middle of a byte; its low half comes before any new byte.
    if (i < frames && m_pending) {
        buffer[i++] = Decode(m_pendingByte & 0x0F);
        m_pending = false;
    }
    if (!m_buffer)
        return;
    while (i < frames) {
        const long long remaining = frames - i;
        // Rounded up: 5 samples need 3 bytes, and the sixth sample waits for the next read.
        long long bytes = (remaining + 1) / 2;
        if (bytes > kBufferBytes)
            bytes = kBufferBytes;
        const long long got = LSoundReadAt(m_fd, m_buffer, bytes, m_byte);
        m_byte += got;
        for (long long b = 0; b < got; ++b) {
            const unsigned char byte = m_buffer[b];
            // The high half of a byte is the earlier sample. Decoding in another order would spoil
            // the following samples too, since each builds on the last.
            buffer[i++] = Decode(byte >> 4);
            if (i < frames) {
                buffer[i++] = Decode(byte & 0x0F);
            } else {
                // Happens only on the last byte of a request, so one held byte is enough.
                m_pending = true;
                m_pendingByte = byte;
            }
        }
        // Past the end of the file: silence (zero codes would drift).
        if (got < bytes)
            break;
    }
}

// A place before the start is allowed: reading then begins at byte 0 after the silent lead-in.
void LSRCVOX::Seek(long long sample)
{
    m_position = sample;
    // The decoder state goes on (ADPCM cannot be entered mid-stream); a
    // nibble held from before the seek belongs to the old place.
    m_byte = sample > 0 ? sample / 2 : 0;
    m_pending = false;
}

// --- Opening ---

LSoundSource LRawFile::OpenSourceADPCM(const char* path, int rate, unsigned char)
{
    // A null path counts as a failed open. The channel count is ignored, as LSRCVOX is always
    // mono.
    const int fd = path ? POpenRegularFile(path, UINT64_MAX) : -1;
    return LSoundSource(new LSRCVOX(fd, rate));
}

LSoundSource LRawFile::OpenSource(const char* path, const LRawSettings& settings)
{
    if (settings.codec == kLRawCodecDialogicADPCM)
        return OpenSourceADPCM(path, settings.sampleRate, settings.channels);
    // Tested before the file is opened, so this way out leaves no descriptor behind. The caller
    // gets a source built on null here, unlike after a failed open.
    if (settings.codec < kLRawCodecULaw || settings.codec >= kLRawCodecCount)
        return LSoundSource(static_cast<LSoundSourceBase*>(nullptr));
    uint64_t size = 0;
    const int fd = path ? POpenRegularFile(path, UINT64_MAX, nullptr, &size) : -1;
    if (fd < 0)
        size = 0;
    const int rate = settings.sampleRate;
    const unsigned char ch = settings.channels;
    const unsigned long long bytes = size;
    LSoundSourceBase* source = nullptr;
    // In each case the template's sample type and the peak must name the same format, or the
    // stated maximum won't fit the samples.
    switch (settings.codec) {
    case kLRawCodecULaw:
        source = new LRawFileDataSoundSource<LSFULAW>(fd, rate, ch, LSoundSamplePeak(kLSampleULaw), 0, bytes);
        break;
    case kLRawCodecALaw:
        source = new LRawFileDataSoundSource<LSFALAW>(fd, rate, ch, LSoundSamplePeak(kLSampleALaw), 0, bytes);
        break;
    case kLRawCodecPCM16:
        source = new LRawFileDataSoundSource<LSF16>(fd, rate, ch, LSoundSamplePeak(kLSample16), 0, bytes);
        break;
    case kLRawCodecU8:
        source = new LRawFileDataSoundSource<LSFU8>(fd, rate, ch, LSoundSamplePeak(kLSampleU8), 0, bytes);
        break;
    case kLRawCodecS8:
        source = new LRawFileDataSoundSource<LSFS8>(fd, rate, ch, LSoundSamplePeak(kLSampleS8), 0, bytes);
        break;
    case kLRawCodecPCMBE16:
        source = new LRawFileDataSoundSource<LSFBE16>(fd, rate, ch, LSoundSamplePeak(kLSampleBE16), 0, bytes);
        break;
    case kLRawCodecFloat32:
        source = new LRawFileDataSoundSource<LSFF32>(fd, rate, ch, LSoundSamplePeak(kLSampleF32), 0, bytes);
        break;
    // Left for the big-endian float codec by the range test. A codec added later needs its own
    // case, or it would be read as this one.
    default:
        source = new LRawFileDataSoundSource<LSFFRE32>(fd, rate, ch, LSoundSamplePeak(kLSampleFRE32), 0, bytes);
        break;
    }
    return LSoundSource(source);
}
