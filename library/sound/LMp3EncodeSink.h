#pragma once

#include "library/core/LProcess.h"
#include "library/sound/LSoundSource.h"

// The user's MP3 settings, read from the settings section "MP3Encoder".
struct LMp3EncodeSettings {
    bool constantBitRate = true;
    uint16_t cbrBitRate = 224;
    bool highQuality = true;
    uint16_t vbrMinBitRate = 32;
    uint16_t vbrMaxBitRate = 320;
    uint8_t vbrQuality = 3;
    bool errorProtection = false;
    uint8_t channelMode = 4; // 0 stereo, 1 joint, 2 forced mid/side, 3 mono; 4 and up as 0
    uint8_t quality = 3;
    uint8_t bitRateControlMethod = 1;
    uint8_t lowpass = 0;
    uint16_t abrBitRate = 224;

    LMp3EncodeSettings(); // reads the stored settings
    struct Defaults {};
    explicit LMp3EncodeSettings(Defaults) {}
};

// The LAME library, loaded at run time (libmp3lame.so.0), at the least the
// binding needs: every function is looked up, and Init fails when one is
// missing.
class LLameDLLMP3Encoder {
public:
    LLameDLLMP3Encoder() = default;
    ~LLameDLLMP3Encoder() { Close(); }
    LLameDLLMP3Encoder(const LLameDLLMP3Encoder&) = delete;
    LLameDLLMP3Encoder& operator=(const LLameDLLMP3Encoder&) = delete;

    bool Init();
    void SetNumChannels(int channels);
    void SetMode(int mode);
    void SetForceMS(bool on);
    void SetErrorProtection(bool on);
    void SetConstantBitRate(int kbps, int quality);
    void SetVariableBitRate(bool on, int minimum, int maximum, int quality);
    void SetSampleRates(int in, int out);
    bool InitParamsBeforeEncode();
    // Interleaved stereo floats in; bytes out, negative on error.
    int EncodeFloatIEEEInterleaved(const float* stereo, int frames, unsigned char* out, int size);
    int Flush(unsigned char* out, int size);
    // After the flush: the encoder's tag frame, written over the stream's
    // first frame; 0 bytes when the library has none to give.
    int GetLameTagFrame(unsigned char* out, int size);
    void Close();

private:
    struct Functions;
    void* m_library = nullptr;
    void* m_lame = nullptr;
    Functions* m_functions = nullptr;
};

// Writes an MP3 file. A file that cannot be opened or locked, an encoder
// that cannot start and a negative encoder result set error bit 0, so that
// no export reports success without its file.
class LMp3EncodeSinkDLL : public LSoundSinkBase {
public:
    LMp3EncodeSinkDLL(const char* path, const LMp3EncodeSettings& settings, int rate, unsigned char channels);
    ~LMp3EncodeSinkDLL() override;

    void Write(const float* buffer, long long frames) override;

    // The encoder's output rate for an input rate under the settings.
    static int ChooseSampleRate(const LMp3EncodeSettings& settings, int inputRate);
    // The rate after the snap to the rates MPEG audio has.
    static int SnapSampleRate(int rate);

private:
    static constexpr int kOutputSize = 32768;
    static constexpr int kMaxFrames = 20000; // 1.25 x frames + 7,200 bytes fit the output buffer

    void Store(const unsigned char* bytes, int count);

    LLameDLLMP3Encoder m_encoder;
    bool m_encoderFailed = false;
    unsigned char* m_output = nullptr;
    float* m_stereo = nullptr; // a mono input made stereo
    int m_fd = -1;
    bool m_hasPath = false;
    unsigned char m_inputChannels;
};

// The encoder's library can be loaded: the MP3 export can run. Nothing is
// ever fetched; without the library the export says so.
bool LMp3EncoderAvailable();

// The MP3 step of the audio export: the source to its end into an MP3 file.
struct LMp3EncodeSource {
    LSoundSource* source = nullptr; // not owned; null encodes silence's format
    const char* target = nullptr;
    LMp3EncodeSettings settings;
};

LProcessResult Process(LProcessInterface& process, LMp3EncodeSource& job);

// A rendered WAV file into an MP3 file at target with the stored settings;
// the WAV is deleted when its source closes, whatever the result.
LProcessResult LMp3EncodeWavFile(LProcessInterface& process, const char* wavPath, const char* target);
