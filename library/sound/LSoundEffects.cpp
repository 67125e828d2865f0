/*
 * Applies gain, tone synthesis, peak limiting and cross-fading to interleaved float samples. A
 * process object holds the settings and OpenSource wraps an input in a new source; that source's
 * Read pulls from the input into the caller's buffer, or into blocks of its own, and then changes
 * the samples. The tone has no input and plays a table filled once in its constructor. The limiter
 * and the cross mix keep a place of their own between calls, so what a Read returns depends on the
 * reads before it.
 */
#include "library/sound/LSoundEffects.h"

#include <cmath>
#include <cstring>

#include "library/core/LMemory.h"
#include "library/core/LSystem.h"

// Entry dB + 128 holds the factor for dB, so the whole range of a signed char indexes the table
// without a check. 0 dB lands on entry 128 as 1.0, 20 dB on entry 148 as 10.0 and -20 dB on entry
// 108 as 0.1.
LdBTablesClass::LdBTablesClass()
{
    m_amplitude[0] = 0.0f; // -128 is never asked for
    m_amplitude[1] = 0.0f; // -127: silence
    for (int dB = -126; dB <= 127; ++dB)
        m_amplitude[dB + 128] = static_cast<float>(std::pow(10.0, dB / 20.0));
}

// The table is built by the first caller; the language makes the first call of a local static wait
// for its construction, so threads may race here.
const LdBTablesClass& LdBTablesClass::Get()
{
    static const LdBTablesClass tables;
    return tables;
}

// Both extremes start at 0, so the result is never negative and an empty buffer gives 0. Samples
// 0.3 and -0.8 leave high at 0.3 and low at -0.8, which returns 0.8.
float GetBufferPeak(const float* samples, long long frames, unsigned char channels)
{
    float high = 0.0f;
    float low = 0.0f;
    const long long count = frames * channels;
    for (long long i = 0; i < count; ++i) {
        high = samples[i] > high ? samples[i] : high;
        low = samples[i] < low ? samples[i] : low;
    }
    return high > -low ? high : -low;
}

// The count is in samples, not frames, so callers multiply by the channels first. Four samples go
// per round and the second loop takes the remainder: 10 samples are two rounds and then 2 single
// steps.
void GainAudioBufferQuick(float gain, float* samples, long long count)
{
    long long i = 0;
    for (; i + 4 <= count; i += 4) {
        samples[i] *= gain;
        samples[i + 1] *= gain;
        samples[i + 2] *= gain;
        samples[i + 3] *= gain;
    }
    for (; i < count; ++i)
        samples[i] *= gain;
}

// The average of the squared samples of one channel, without a square root: 0.5 and -0.5 give
// 0.25. With more than one channel, channel must be below channels, as it is the offset into each
// frame.
float GetBufferMeanSquareChan(unsigned char channel, const float* samples, long long frames, unsigned char channels)
{
    if (frames <= 0)
        return 0.0f;
    // Mono, or a count of 0, is read as one channel whatever channel was asked for; the stride
    // must not become 0.
    if (channels <= 1) {
        channel = 0;
        channels = 1;
    }
    // The sum is kept in double because a long buffer of small squares would lose its low digits
    // in a float.
    double sum = 0.0;
    for (long long k = 0; k < frames; ++k) {
        const float v = samples[channel + k * channels];
        sum += static_cast<double>(v) * v;
    }
    return static_cast<float>(sum / frames);
}

LSRCGain::LSRCGain(LSoundSource& input, float gain) : LSoundProcessBase(input), m_gain(gain)
{
    // A gain above 1 can lift samples over the peak the input declares, so that figure no longer
    // holds and is replaced by the unknown mark.
    if (gain > 1.0f)
        SetMaxMagnitude(kLSoundPeakUnknown);
}

// The input fills the caller's buffer and the gain is applied there in place, so no second buffer
// is needed. A gain of exactly 1 leaves the samples untouched.
void LSRCGain::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    m_source->Read(buffer, frames);
    if (m_gain != 1.0f)
        GainAudioBufferQuick(m_gain, buffer, frames * GetChannels());
}

namespace {
const char* const kGainPresetNames[4] = {"Quarter Volume", "Half Volume", "Double Volume", "Triple Volume"};
const int kGainPresetPercent[4] = {25, 50, 200, 300};
} // namespace

void LSPGain::GetName(char* name) { LSoundCopyText(name, "Amplify", 260); }

// The value is read as a 16-bit whole percentage, so 150 sets a gain of 1.5. SetPreset hands over
// the same type; a caller must point to at least two bytes in that form.
void LSPGain::SetParameterByIndex(int index, void* value)
{
    if (index != 0 || !value)
        return;
    int16_t percent;
    std::memcpy(&percent, value, sizeof(percent));
    m_gain = percent / 100.0f;
}

void LSPGain::GetParameterByIndex(int index, LSoundProcessParameter* parameter)
{
    if (index != 0 || !parameter)
        return;
    // The value is written only after Init has succeeded, since it is the parameter's storage that
    // receives the int.
    if (parameter->Init<int>(kLSoundParameterInt, 1, 400, "Gain Percentage", "%"))
        *static_cast<int*>(parameter->value) = static_cast<int>(std::ceil(m_gain * 100.0f));
}

void LSPGain::GetPresetsName(int index, char* name)
{
    if (index >= 0 && index < 4)
        LSoundCopyText(name, kGainPresetNames[index], 260);
}

// Goes through SetParameterByIndex, so a preset and a typed percentage reach the gain by the same
// division.
void LSPGain::SetPreset(int index)
{
    if (index < 0 || index > 3)
        return;
    int16_t percent = static_cast<int16_t>(kGainPresetPercent[index]);
    SetParameterByIndex(0, &percent);
}

int LSPGain::GetIndexInPreset()
{
    const int percent = static_cast<int>(std::ceil(m_gain * 100.0f));
    for (int i = 0; i < 4; ++i) {
        if (kGainPresetPercent[i] == percent)
            return i;
    }
    return -1;
}

template <class W>
bool LSPGain::SaveGain(W& writer) const
{
    // The base settings go into their own container and the gain follows as a sibling chunk, not
    // inside it. LoadGain expects this nesting.
    return writer.StartContainer(kLSoundChunkProcess) && SaveBase(writer) &&
           writer.EndContainer(kLSoundChunkProcess) && writer.WriteFloat(kLSoundChunkGain, m_gain);
}

template <class S>
void LSPGain::LoadGain(LSDFReader<S>& reader, LSDFReaderChunkIterator<S>& it)
{
    // Chunks are told apart by their ID, so their order is free, and one with an unknown ID is
    // skipped. When several gain chunks occur, the last one decides.
    for (; it.IsValid(); it.StartNextChunk()) {
        LSDFReaderChunk<S>& chunk = it.GetChunk();
        if (chunk.GetID() == kLSoundChunkGain) {
            float gain;
            // Reading into a local keeps the present gain when the chunk cannot be read as a
            // float.
            if (chunk.ReadFloat(gain))
                m_gain = gain;
        } else if (chunk.GetID() == kLSoundChunkProcess && chunk.IsContainer()) {
            LSDFReaderChunkIterator<S> inner(reader, chunk);
            LoadBase(inner);
        } else if (chunk.GetID() == kChunkOldGain) {
            // Older settings: a whole number in units of 2^-24.
            int32_t fixed = 0;
            // 2^24 is 16777216, so a stored 8388608 gives a gain of 0.5.
            m_gain = chunk.ReadInt(fixed) ? static_cast<float>(fixed / 16777216.0) : 0.0f;
        } else {
            chunk.Skip();
        }
    }
}

// Takes the chunk the iterator stands on as a bare float, without looking at its ID and without
// advancing. An invalid iterator or an unreadable chunk leaves the gain alone.
template <class S>
void LSPGain::LoadRawGain(LSDFReaderChunkIterator<S>& it)
{
    if (!it.IsValid())
        return;
    float gain;
    if (it.GetChunk().ReadFloat(gain))
        m_gain = gain;
}

void LSPGain::LoadFromSDF(LSDFReader<LInputStreamFile>& reader, LSDFReaderChunkIterator<LInputStreamFile>& it)
{
    LoadGain(reader, it);
}

void LSPGain::LoadFromSDF(LSDFReader<LInputStreamBuffer>& reader, LSDFReaderChunkIterator<LInputStreamBuffer>& it)
{
    LoadGain(reader, it);
}

LSoundSource LTone::OpenSource() const { return LSoundSource(new LSSTone(rate, frequency, type, level, length)); }

// Fills one period of the wave into the table and derives the phase step from the frequency. With
// a base error the table is zeroed and the length set to 0, since the sample rate cannot be relied
// on for the division.
LSSTone::LSSTone(int rate, double frequency, LTone::tone_t type, LdB<signed char> level, LSoundTime length)
    : LSoundSourceBase(rate, 1, 1.0f)
{
    const float amplitude = LdBTablesClass::Get().Amplitude(level.Get());
    // The factor is 1 over the square root of 2, the RMS value of a sine of peak amplitude. The
    // sine is scaled back up by 1.4142 and the square stays at f, which gives the two the same RMS
    // level.
    const float f = amplitude * 0.70710677f;
    const float g = f * 1.78885f;
    SetMaxMagnitude(amplitude * 1.8f * 0.70710677f);
    if (GetError() != 0) {
        m_end = 0;
        std::memset(m_table, 0, sizeof(m_table));
        return;
    }
    const int r = GetSampleRate();
    // Whole seconds and the remaining milliseconds are converted apart, which keeps the products
    // small. At 44100 Hz, 1500 ms is 44100 + 22050 = 66150 frames.
    m_end = static_cast<long long>(r) * (length.ms / 1000) + static_cast<long long>(r) * (length.ms % 1000) / 1000;
    // A period is 2^27 phase units: 4096 table entries of 32768 steps each. 440 Hz at 44100 Hz
    // gives 1339133.8, rounded to 1339134 per frame. A step that is not positive or does not fit
    // 32 bits becomes 0, which holds the phase still.
    const long double step = static_cast<long double>(frequency) / r * 134217728.0L + 0.5L;
    m_increment = step > 0 && step < 4294967296.0L ? static_cast<uint32_t>(step) : 0;
    constexpr double kTwoPi = 6.283185307179586;
    for (int i = 0; i < kTableSize; ++i) {
        float v = 0.0f;
        switch (type) {
        case 0: v = static_cast<float>(std::sin(kTwoPi * i / kTableSize) * f * 1.4142); break;
        case 1: v = i < 2048 ? f : -f; break;
        // A quarter period up to g and a quarter back down; the second half negates the first.
        // That needs the table filled in rising order, because entry i reads entry i - 2048.
        case 2:
            if (i < 1024)
                v = i * g / 1024;
            else if (i < 2048)
                v = (2048 - i) * g / 1024;
            else
                v = -m_table[i - 2048];
            break;
        case 3: v = i < 2048 ? i * g / 2048 : -m_table[i - 2048]; break;
        case 4: v = i == 0 ? 2 * f : (i == 2048 ? -2 * f : 0.0f); break;
        case 5: v = static_cast<float>(LRandomFloat()) * g; break;
        default: break;
        }
        m_table[i] = v;
    }
    // Noise moves exactly one entry per frame whatever the frequency, so the random values play
    // without interpolation and repeat after 4096 frames.
    if (type == 5)
        m_increment = 1u << 15;
}

void LSSTone::Read(float* buffer, long long frames)
{
    if (GetError() != 0 || !buffer || frames <= 0)
        return;
    m_position += frames;
    for (long long i = 0; i < frames; ++i) {
        // Only the low 27 bits count. The addition below may wrap at 2^32, but that is a multiple
        // of 2^27, so the masked phase is still right.
        m_phase &= 0x7FFFFFF;
        const uint32_t index = m_phase >> 15;
        const float x = (m_phase & 0x7FFF) / 32768.0f;
        // Linear interpolation between neighbouring entries; the mask on index + 1 joins entry
        // 4095 to entry 0.
        buffer[i] = (1 - x) * m_table[index] + x * m_table[(index + 1) & 0xFFF];
        m_phase += m_increment;
    }
}

void LSSTone::Seek(long long frame)
{
    if (GetError() != 0)
        return;
    m_position = frame;
    // The phase that playing from 0 would have reached.
    const unsigned long long f = static_cast<unsigned long long>(frame);
    // The product may wrap at 2^64 without harm, since 2^64 is a multiple of 2^27 and only the low
    // 27 bits are kept.
    m_phase = static_cast<uint32_t>((f * m_increment) & 0x7FFFFFF);
}

LSRCPeakLimit::LSRCPeakLimit(LSoundSource& input, float limit) : LSoundProcessBase(input), m_limit(limit)
{
    const int rate = GetSampleRate();
    // A block lasts about 1/35 second, between 16 and 8192 frames: 44100 Hz gives 1260. The first
    // test meets the division smoothly, as 286755 / 35 is 8193, the first quotient above the cap.
    m_length = rate >= 286755 ? 8192 : (rate / 35 > 16 ? rate / 35 : 16);
    // No block read yet: the first Read restarts. Held frames equal to the
    // look-ahead keep the reported position at the input's until then.
    m_blockPosition = 3 * m_length;
    m_held = 3 * m_length;
    SetMaxMagnitude(limit);
    for (float*& block : m_blocks) {
        block = new (std::nothrow) float[static_cast<size_t>(m_length) * GetChannels()];
        if (!block)
            SetError(kLSoundErrorMemory);
    }
}

LSRCPeakLimit::~LSRCPeakLimit()
{
    for (float* block : m_blocks)
        delete[] block;
}

// The gain that brings the block's peak down to the limit: a peak of 2 under a limit of 1 gives
// 0.5. Quieter blocks get 1 and are never raised, and the test also keeps a silent block from
// dividing by 0.
float LSRCPeakLimit::BlockGain(const float* block) const
{
    const float peak = GetBufferPeak(block, m_length, GetChannels());
    return peak > m_limit ? m_limit / peak : 1.0f;
}

void LSRCPeakLimit::ComputeIncrement()
{
    // The target at the end of the current block is the mean of four block gains, lowered to what
    // the current and the next block need. The ramp therefore starts and ends at or below the
    // current block's own gain. Gains of 1, 1, 0.5 and 1 average 0.875, and the next block pulls
    // the target to 0.5.
    float target = (m_gainPrevious + m_gainCurrent + m_gainNext + m_gainAfter) / 4;
    if (m_gainCurrent < target)
        target = m_gainCurrent;
    if (m_gainNext < target)
        target = m_gainNext;
    float d = (target - m_gain) / static_cast<float>(m_length);
    // A very slight fall is steepened to 1e-7 per frame, so the ramp ends at its target or a
    // little under it.
    if (d < 0.0f && d > -1e-7f)
        d = -1e-7f;
    m_increment = d;
}

void LSRCPeakLimit::ReadBlock(float* block) { m_source->Read(block, m_length); }

// Fills all three blocks in stream order and starts at the first block's gain without a ramp. No
// earlier block exists, so the current gain stands in for the previous one in the mean.
void LSRCPeakLimit::Restart()
{
    for (float* block : m_blocks)
        ReadBlock(block);
    m_gainCurrent = BlockGain(m_blocks[0]);
    m_gainNext = BlockGain(m_blocks[1]);
    m_gainAfter = BlockGain(m_blocks[2]);
    m_gainPrevious = m_gainCurrent;
    m_gain = m_gainCurrent;
    ComputeIncrement();
    m_blockPosition = 0;
}

void LSRCPeakLimit::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0 || !m_blocks[0] || !m_blocks[1] || !m_blocks[2])
        return;
    const unsigned ch = GetChannels();
    long long done = 0;
    while (done < frames) {
        if (m_blockPosition >= m_length) {
            const long long end = m_source->GetEndSample();
            const long long position = m_source->GetPositionSample();
            // A position of one block length means the current block is played out: the pointers
            // rotate and only one new block is read. Three lengths is the mark for no blocks, set
            // by the constructor and Seek, and leads to Restart.
            if (m_blockPosition < 3 * m_length) {
                float* old = m_blocks[0];
                m_blocks[0] = m_blocks[1];
                m_blocks[1] = m_blocks[2];
                m_blocks[2] = old;
                m_gainPrevious = m_gainCurrent;
                m_gainCurrent = m_gainNext;
                m_gainNext = m_gainAfter;
                ReadBlock(m_blocks[2]);
                m_gainAfter = BlockGain(m_blocks[2]);
                ComputeIncrement();
                m_blockPosition = 0;
            } else {
                Restart();
            }
            const long long left = end - position;
            m_held = left < 3 * m_length ? left : 3 * m_length;
        }
        long long k = frames - done;
        if (k > m_length - m_blockPosition)
            k = m_length - m_blockPosition;
        const float* from = m_blocks[0] + m_blockPosition * ch;
        float* to = buffer + done * ch;
        // At full gain with no ramp the samples are copied as they are.
        if (m_gain >= 1.0f && m_increment == 0.0f) {
            std::memcpy(to, from, static_cast<size_t>(k) * ch * sizeof(float));
        } else {
            const float start = m_gain;
            float sum = 0.0f;
            for (long long i = 0; i < k; ++i) {
                for (unsigned c = 0; c < ch; ++c)
                    to[i * ch + c] = from[i * ch + c] * m_gain;
                // The small steps are summed apart from the gain, where adding each one to a value
                // near 1 would round more of it away.
                sum += m_increment;
                m_gain = start + sum;
            }
        }
        m_blockPosition += k;
        done += k;
    }
}

// The blocks hold audio from the old place, so they are marked as unread and the next Read
// restarts at the new one.
void LSRCPeakLimit::Seek(long long frame)
{
    m_source->Seek(frame);
    m_blockPosition = 3 * m_length;
    m_held = 3 * m_length;
}

long long LSRCPeakLimit::GetPositionSample() const
{
    long offset = static_cast<long>(m_blockPosition - m_held);
    // The input gets a pointer to the offset and may change it before it is added to the input's
    // position.
    m_source->ControlMessage(kLSoundControlUpstreamOffset, &offset);
    return m_source->GetPositionSample() + offset;
}

bool LSRCPeakLimit::ControlMessage(int code, long* value)
{
    if (!value)
        return false;
    if (code == kLSoundControlHeldFrames) {
        *value = static_cast<long>(3 * m_length - m_blockPosition);
        return true;
    }
    if (code == kLSoundControlAdjustPosition) {
        long w = static_cast<long>(m_blockPosition - 3 * m_length);
        m_source->ControlMessage(kLSoundControlUpstreamOffset, &w);
        *value -= w;
        m_source->ControlMessage(kLSoundControlAdjustPosition, value);
        return true;
    }
    return m_source->ControlMessage(code, value);
}

// An input whose declared peak already keeps to the limit is returned itself, which saves the
// look-ahead blocks.
LSoundSource LSPPeakLimit::OpenSource(LSoundSource& input)
{
    if (input->GetMaxMagnitude() > m_limit)
        return LSoundSource(new LSRCPeakLimit(input, m_limit));
    return input;
}

LSRCCrossMix::LSRCCrossMix(const LSoundSource& other, LSoundSource& main, long long fade)
    : LSoundProcessBase(main), m_other(other), m_fade(fade < 0 ? 0 : fade)
{
    const size_t block = static_cast<size_t>(kLSoundBlockFrames) * GetChannels();
    m_mainBuffer = new (std::nothrow) float[block];
    m_otherBuffer = new (std::nothrow) float[block];
    if (m_fade > 0) {
        m_up = LMemoryLargeArrayNew<float>(static_cast<uint64_t>(m_fade));
        m_down = LMemoryLargeArrayNew<float>(static_cast<uint64_t>(m_fade));
    }
    if (!m_mainBuffer || !m_otherBuffer || (m_fade > 0 && (!m_up || !m_down))) {
        SetError(kLSoundErrorMemory);
        return;
    }
    for (long long i = 0; i < m_fade; ++i) {
        // The ramps add up to 1 at every index. A fade of 4 gives 0, 0.25, 0.5, 0.75 upwards and
        // 1, 0.75, 0.5, 0.25 downwards.
        m_up[i] = static_cast<float>(i) / static_cast<float>(m_fade);
        m_down[i] = 1.0f - m_up[i];
    }
}

LSRCCrossMix::~LSRCCrossMix()
{
    delete[] m_up;
    delete[] m_down;
    delete[] m_mainBuffer;
    delete[] m_otherBuffer;
}

void LSRCCrossMix::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0 || !m_mainBuffer || !m_otherBuffer)
        return;
    const unsigned ch = GetChannels();
    // The mixing buffers hold one block, so a longer request is cut into pieces of at most that
    // many frames.
    for (long long done = 0; done < frames; done += kLSoundBlockFrames) {
        const long long n = frames - done < kLSoundBlockFrames ? frames - done : kLSoundBlockFrames;
        ReadBlock(buffer + done * ch, n);
    }
}

void LSRCCrossMix::ReadBlock(float* buffer, long long frames)
{
    const unsigned ch = GetChannels();
    const unsigned otherCh = m_other->GetChannels();
    const long long end = m_source->GetEndSample();
    const long long fade = m_fade;
    long long wanted = frames;
    float* out = buffer;
    long long step = 1;
    // Mixes a frames from both inputs; the other source is read at its own
    // channel count and its first channels (cyclically) are used.
    auto mix = [&](long long a, const float* mainRamp, const float* otherRamp, long long k0) {
        m_source->Read(m_mainBuffer, a);
        if (otherCh == ch) {
            m_other->Read(m_otherBuffer, a);
        } else {
            for (long long j = 0; j < a; ++j)
                for (unsigned c = 0; c < ch; ++c)
                    m_otherBuffer[j * ch + c] = 0.0f;
        }
        for (long long j = 0; j < a; ++j) {
            const long long k = k0 + j;
            for (unsigned c = 0; c < ch; ++c)
                out[j * ch + c] = m_mainBuffer[j * ch + c] * mainRamp[k] + m_otherBuffer[j * ch + c] * otherRamp[k];
        }
    };
    // Each pass serves one phase and the loop goes on into the next. With an end of 1000, a fade
    // of 100, 850 delivered and 200 wanted, the passes give 50 plain frames, then 100 mixed ones,
    // then none, and the last 50 are cleared.
    while (wanted > 0 && step > 0) {
        long long a = 0;
        if (m_delivered < fade) {
            a = fade - m_delivered < wanted ? fade - m_delivered : wanted;
            mix(a, m_up, m_down, m_delivered);
        } else if (m_delivered + wanted <= end - fade) {
            // Puts the other source at its last fade frames while the main input plays alone, so
            // the closing mix begins there.
            m_other->Seek(m_other->GetEndSample() - fade);
            a = wanted;
            m_source->Read(out, a);
        } else if (m_delivered < end - fade) {
            m_other->Seek(m_other->GetEndSample() - fade);
            a = end - fade - m_delivered;
            m_source->Read(out, a);
        } else {
            a = end - m_delivered < wanted ? end - m_delivered : wanted;
            // The ramp index is 0 when the closing fade begins, at end - fade, and stays below
            // fade up to the end. With a fade of 0 no frames are left here, so the null ramps are
            // not read.
            if (a > 0)
                mix(a, m_down, m_up, m_delivered + fade - end);
        }
        // A pass that yields nothing ends the loop; otherwise it would repeat forever at the end
        // of the main input.
        step = a;
        if (a > 0) {
            m_delivered += a;
            wanted -= a;
            out += a * ch;
        }
    }
    // Past the main input's end with nothing left to mix: silence.
    if (wanted > 0)
        LSoundClear(out, wanted, static_cast<unsigned char>(ch));
}
