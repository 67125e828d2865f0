#pragma once

// Headerless audio: the description the user gives of a raw (".raw",
// ".snd") or Dialogic VOX (".vox") file, kept per user in the settings,
// the opening of such a file as a source, and the Dialogic ADPCM
// decoder.

#include "library/sound/LSoundSource.h"

class PView;

// The settings section of raw files ("RawAudio").
extern const char* szDefaultRawAudioHeader;
// The settings section of VOX files.
constexpr const char* kLVoxAudioSection = "VoxAudio";

// The dialog's lists, null-terminated: sample rates ("Match Source" first)
// and channel layouts ("Match Source" first).
extern const char* const szStandardSampleRatesList[];
extern const char* const szStandardChannelList[];

// Codec numbers; the format list shows kLRawCodecNames in this order.
enum LRawCodec : int {
    kLRawCodecDialogicADPCM = 0,
    kLRawCodecULaw = 1,
    kLRawCodecALaw = 2,
    kLRawCodecPCM16 = 3,
    kLRawCodecU8 = 4,
    kLRawCodecS8 = 5,
    kLRawCodecPCMBE16 = 6,
    kLRawCodecFloat32 = 7,
    kLRawCodecFloatBE32 = 8,
    kLRawCodecCount = 9,
};
extern const char* const kLRawCodecNames[kLRawCodecCount + 1];

// What a headerless file holds. The match flags say what the user wants
// done with the result; they play no part in opening the file.
class LRawSettings {
public:
    // Loads the record from the section; the numbers are the defaults of
    // what is not stored.
    LRawSettings(const char* section, int defaultRate, unsigned char defaultChannels, int defaultCodec);
    // A record made for one open, nothing loaded.
    LRawSettings(int rate, unsigned char channels, int codec)
        : sampleRate(rate), channels(channels ? channels : 1), codec(codec)
    {
    }

    // Writes the five keys to the section.
    void SaveAsDefaultSettings(const char* section) const;
    // Lets the user edit the record in the raw settings dialog; true when
    // confirmed, the record and the section then holding the new values.
    bool OpenSettingsDialog(PView* parent, const char* section, const char* okText);

    int sampleRate = 44100;
    unsigned char channels = 1; // never 0
    int codec = kLRawCodecPCM16;
    bool matchSourceChannels = false;
    bool matchSourceSampleRate = false;
};

// The same record for VOX files, stored under "VoxAudio" with its own
// defaults (8,000 Hz, mono, Dialogic ADPCM).
class LVoxSettings : public LRawSettings {
public:
    static constexpr int kDefaultRate = 8000;
    static constexpr unsigned char kDefaultChannels = 1;
    static constexpr int kDefaultCodec = kLRawCodecDialogicADPCM;

    LVoxSettings();
    bool OpenSettingsDialog(PView* parent, const char* okText);
};

// The tables of Dialogic ADPCM.
struct LVox {
    static constexpr int kStepCount = 49;
    static const int StepTable[kStepCount];
    // By 4-bit code: 16 (2m + 1), m the three magnitude bits, negated for
    // codes with the sign bit.
    static const int CodeTable[16];
    static const int StepAdjustTable[16];
};

// A Dialogic ADPCM file: two 4-bit codes per byte, the high nibble first,
// mono. The predictor is a leaky integrator of 2^18 to full scale.
class LSRCVOX : public LSoundSourceBase {
public:
    static constexpr float kMaxMagnitude = 2097152.0f;
    static constexpr int kBufferBytes = 8192;

    // Takes the descriptor over (-1: error 4).
    LSRCVOX(int fd, int rate);
    ~LSRCVOX() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long sample) override;
    long long GetPositionSample() const override { return m_position; }
    // Two samples per byte; 0 when the file is not open.
    long long GetEndSample() const override;

private:
    float Decode(int code);

    int m_stepIndex = 0;
    int m_predictor = 0;
    int m_fd;
    long long m_position = 0;
    bool m_pending = false;
    unsigned char m_pendingByte = 0;
    long long m_byte = 0; // the next byte to read
    unsigned char* m_buffer = nullptr;
};

class LRawFile {
public:
    // Opens a headerless file as the record describes it; a codec number
    // outside 0 .. 8 gives the shared error source.
    static LSoundSource OpenSource(const char* path, const LRawSettings& settings);
    // A Dialogic ADPCM file at the rate; always mono (channels is unused).
    static LSoundSource OpenSourceADPCM(const char* path, int rate, unsigned char channels = 1);
};
