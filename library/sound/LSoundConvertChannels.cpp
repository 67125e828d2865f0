/*
 * Wraps a sound source so that it delivers a different channel count, and holds the mixing
 * formulas this needs. LSPConvChannels::OpenSource picks a converter from the two counts; that
 * converter's Read pulls one block of interleaved frames into m_work and Convert mixes it into the
 * caller's buffer. The mono converters hand the work to the free LSndConvert functions. No formula
 * clamps its sum, so a mix can peak above its input.
 */
#include "library/sound/LSoundConvertChannels.h"

#include <new>

#include "library/sound/LSoundConvertRate.h"

namespace {
// -3 dB and one half, as the matrices use them.
constexpr float kChanK = 0.70794576f;
constexpr float kChanH = 0.5f;
} // namespace

LSRCConvChannels::LSRCConvChannels(LSoundSource& source, unsigned char channels) : LSoundProcessBase(source)
{
    // Taken from the upstream source, because GetChannels() on this object stands for the output
    // count once SetChannels has run.
    m_inChannels = m_source->GetChannels();
    if (m_inChannels == 0) {
        SetError(kLSoundErrorNoChannels);
        return;
    }
    SetChannels(channels);
    if (GetError() != 0)
        return;
    // Sized by the input count, since it holds frames before conversion: 6 channels need 6 * 8,192
    // floats. The early returns above leave it null, which Read also checks.
    m_work = new (std::nothrow) float[static_cast<size_t>(m_inChannels) * kLSoundBlockFrames];
    if (!m_work)
        SetError(kLSoundErrorMemory);
}

void LSRCConvChannels::Read(float* buffer, long long frames)
{
    if (frames > kLSoundBlockFrames || GetError() != 0 || !buffer || frames <= 0 || !m_work)
        return;
    m_source->Read(m_work, frames);
    Convert(buffer, frames);
}

void LSRCConvMonoStereo::Convert(float* out, long long frames)
{
    const float* in = m_work;
    for (long long i = 0; i < frames; ++i) {
        out[2 * i] = in[i];
        out[2 * i + 1] = in[i];
    }
}

void LSRCConvStereoMono::Convert(float* out, long long frames) { LSndConvertStereoToMono(m_work, frames, out); }

void LSRCConvChannelsNMono::Convert(float* out, long long frames)
{
    LSndConvertNChanToMono(m_work, m_inChannels, frames, out);
}

void LSRCConvChannels51Mono::Convert(float* out, long long frames) { LSndConvert51ChanToMono(m_work, frames, out); }

void LSRCConvChannels71Mono::Convert(float* out, long long frames) { LSndConvert71ChanToMono(m_work, frames, out); }

// Channels 2 and 3 go to both sides, 4 only to the left and 5 only to the right. With all six at
// 1.0 each side gets 1 + 2 * 0.708 + 0.5, about 2.92.
void LSRCConvChannels51Stereo::Convert(float* out, long long frames)
{
    for (long long i = 0; i < frames; ++i) {
        const float* c = m_work + 6 * i;
        out[2 * i] = c[0] + (c[2] + c[4]) * kChanK + c[3] * kChanH;
        out[2 * i + 1] = c[1] + (c[2] + c[5]) * kChanK + c[3] * kChanH;
    }
}

void LSRCConvChannels71Stereo::Convert(float* out, long long frames)
{
    for (long long i = 0; i < frames; ++i) {
        const float* c = m_work + 8 * i;
        out[2 * i] = c[0] + (c[2] + c[4]) * kChanK + (c[6] + c[3]) * kChanH;
        out[2 * i + 1] = c[1] + (c[2] + c[5]) * kChanK + (c[7] + c[3]) * kChanH;
    }
}

// Each side is the average of two channels, so unlike the 6 and 8 channel mixes it cannot exceed
// the input's peak.
void LSRCConvChannelsQuadStereo::Convert(float* out, long long frames)
{
    for (long long i = 0; i < frames; ++i) {
        const float* c = m_work + 4 * i;
        out[2 * i] = (c[0] + c[2]) * kChanH;
        out[2 * i + 1] = (c[1] + c[3]) * kChanH;
    }
}

void LSRCConvChannels71To51::Convert(float* out, long long frames)
{
    for (long long i = 0; i < frames; ++i) {
        const float* c = m_work + 8 * i;
        float* o = out + 6 * i;
        o[0] = c[0];
        o[1] = c[1];
        o[2] = c[2];
        o[3] = c[3];
        // Channels 4 and 6 fold into one output, 5 and 7 into the other; the first four pass at
        // full level.
        o[4] = (c[4] + c[6]) * kChanK;
        o[5] = (c[5] + c[7]) * kChanK;
    }
}

void LSRCConvChannelsN::Convert(float* out, long long frames)
{
    const unsigned inCh = m_inChannels;
    const unsigned outCh = GetChannels();
    for (long long i = 0; i < frames; ++i) {
        const float* c = m_work + inCh * i;
        float* o = out + outCh * i;
        // Input channels repeat in turn when there are more outputs: 2 to 6 gives 0, 1, 0, 1, 0,
        // 1. With fewer outputs the surplus inputs are dropped, not mixed. The constructor refuses
        // a count of 0, so the modulo has a divisor.
        for (unsigned k = 0; k < outCh; ++k)
            o[k] = c[k % inCh];
    }
}

// A plain sum without halving: 0.5 on both sides gives 1.0. The first loop takes four frames at a
// time and the second the remaining zero to three.
void LSndConvertStereoToMono(const float* input, long long frames, float* output)
{
    long long i = 0;
    for (; i + 4 <= frames; i += 4) {
        output[i] = input[2 * i] + input[2 * i + 1];
        output[i + 1] = input[2 * i + 2] + input[2 * i + 3];
        output[i + 2] = input[2 * i + 4] + input[2 * i + 5];
        output[i + 3] = input[2 * i + 6] + input[2 * i + 7];
    }
    for (; i < frames; ++i)
        output[i] = input[2 * i] + input[2 * i + 1];
}

void LSndConvert51ChanToMono(const float* input, long long frames, float* output)
{
    for (long long i = 0; i < frames; ++i) {
        const float* c = input + 6 * i;
        // Equals half the sum of the two sides that LSRCConvChannels51Stereo makes, apart from
        // rounding, so the two mixes must change together.
        output[i] = c[2] * kChanK + ((c[0] + c[1] + c[3]) + (c[4] + c[5]) * kChanK) * kChanH;
    }
}

void LSndConvert71ChanToMono(const float* input, long long frames, float* output)
{
    for (long long i = 0; i < frames; ++i) {
        const float* c = input + 8 * i;
        // Likewise half the sum of the sides of LSRCConvChannels71Stereo.
        output[i] = c[2] * kChanK + (c[0] + c[1] + c[3] + (c[6] + c[7]) * kChanH + (c[4] + c[5]) * kChanK) * kChanH;
    }
}

void LSndConvertNChanToMono(const float* input, unsigned char channels, long long frames, float* output)
{
    switch (channels) {
    case 2:
        LSndConvertStereoToMono(input, frames, output);
        return;
    case 6:
        LSndConvert51ChanToMono(input, frames, output);
        return;
    case 8:
        LSndConvert71ChanToMono(input, frames, output);
        return;
    // Other counts are summed unweighted: one channel is copied, and four at 0.5 give 2.0.
    default:
        break;
    }
    for (long long i = 0; i < frames; ++i) {
        float sum = 0;
        for (unsigned k = 0; k < channels; ++k)
            sum += input[i * channels + k];
        output[i] = sum;
    }
}

// The fixed converters step through m_work by a built-in frame size of 1, 2, 4, 6 or 8, so each
// must be paired with exactly that input count. Other pairs go to the converters that read
// m_inChannels.
LSoundSource LSPConvChannels::OpenSource(LSoundSource& source)
{
    const unsigned char target = m_channels;
    const unsigned char have = source->GetChannels();
    if (source->GetError() != 0 || target == 0 || have == target)
        return source;
    LSoundSourceBase* made = nullptr;
    if (target == 2) {
        switch (have) {
        case 1: made = new LSRCConvMonoStereo(source, 2); break;
        case 4: made = new LSRCConvChannelsQuadStereo(source, 2); break;
        case 6: made = new LSRCConvChannels51Stereo(source, 2); break;
        case 8: made = new LSRCConvChannels71Stereo(source, 2); break;
        default: made = new LSRCConvChannelsN(source, 2); break;
        }
    } else if (target == 1) {
        switch (have) {
        case 8: made = new LSRCConvChannels71Mono(source, 1); break;
        case 6: made = new LSRCConvChannels51Mono(source, 1); break;
        case 2: made = new LSRCConvStereoMono(source, 1); break;
        default: made = new LSRCConvChannelsNMono(source, 1); break;
        }
    } else if (target == 6 && have == 8) {
        made = new LSRCConvChannels71To51(source, 6);
    } else {
        made = new LSRCConvChannelsN(source, target);
    }
    return LSoundSource(made);
}

// Mixing down comes before resampling and mapping up after it, so the resampler filters the
// smaller number of channels. At most one of the two channel steps changes anything: from 6
// channels at 48000 to 2 at 44100, the source is mixed to 2, then resampled, and the last test
// finds the counts equal. A channel count of 0 keeps the source's count.
void LSPConvertSourceRateChannels(int rate, unsigned char channels, LSoundSource& source)
{
    if (channels < source->GetChannels()) {
        LSPConvChannels down(channels);
        source = down.OpenSource(source);
    }
    if (rate != source->GetSampleRate()) {
        LSPConvertRate convert(rate < 1 ? 44100 : rate, false);
        source = convert.OpenSource(source);
    }
    if (channels != source->GetChannels()) {
        LSPConvChannels up(channels);
        source = up.OpenSource(source);
    }
}
