#pragma once

#include "library/sound/LSoundProcess.h"

// Base of the channel converters: one block of upstream frames in a work
// buffer made once; a request above 8,192 frames, or a converter in error,
// leaves the caller's buffer untouched.
class LSRCConvChannels : public LSoundProcessBase {
public:
    LSRCConvChannels(LSoundSource& source, unsigned char channels);
    ~LSRCConvChannels() override { delete[] m_work; }

    void Read(float* buffer, long long frames) override;

protected:
    // frames upstream frames in m_work, to buffer.
    virtual void Convert(float* buffer, long long frames) = 0;

    float* m_work = nullptr;
    unsigned char m_inChannels = 1;
};

#define LSOUND_CONVERTER(Name)                                                                                    \
    class Name : public LSRCConvChannels {                                                                        \
    public:                                                                                                       \
        Name(LSoundSource& source, unsigned char channels) : LSRCConvChannels(source, channels) {}               \
                                                                                                                  \
    protected:                                                                                                    \
        void Convert(float* buffer, long long frames) override;                                                   \
    };

LSOUND_CONVERTER(LSRCConvMonoStereo)
LSOUND_CONVERTER(LSRCConvStereoMono)
LSOUND_CONVERTER(LSRCConvChannelsNMono)
LSOUND_CONVERTER(LSRCConvChannels51Mono)
LSOUND_CONVERTER(LSRCConvChannels71Mono)
LSOUND_CONVERTER(LSRCConvChannels51Stereo)
LSOUND_CONVERTER(LSRCConvChannels71Stereo)
LSOUND_CONVERTER(LSRCConvChannelsQuadStereo)
LSOUND_CONVERTER(LSRCConvChannels71To51)
LSOUND_CONVERTER(LSRCConvChannelsN)

#undef LSOUND_CONVERTER

// Picks the converter for the target count (0 keeps the source's count).
class LSPConvChannels : public LSoundProcess {
public:
    explicit LSPConvChannels(unsigned char channels) : m_channels(channels) {}
    LSoundSource OpenSource(LSoundSource& source) override;

private:
    unsigned char m_channels;
};

// Brings the source in place to the rate and channel count: mix down,
// resample, map up.
void LSPConvertSourceRateChannels(int rate, unsigned char channels, LSoundSource& source);

void LSndConvertStereoToMono(const float* input, long long frames, float* output);
void LSndConvert51ChanToMono(const float* input, long long frames, float* output);
void LSndConvert71ChanToMono(const float* input, long long frames, float* output);
void LSndConvertNChanToMono(const float* input, unsigned char channels, long long frames, float* output);
