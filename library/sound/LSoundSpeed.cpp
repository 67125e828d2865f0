/*
 * Plays a source faster, slower or backward without resampling it, and also holds a frame-by-frame
 * reverser and a loop over a range. The speed changer copies short grains out of a buffer of eight
 * grains; each grain starts with the continuation of the last one and fades into a new stretch,
 * whose start has moved on by speed times the grain length. Read drains the current grain and
 * calls Rebuffer when it is used up, which moves or reloads the buffer and picks the next start.
 * Seeking must go through Restart, since the buffer belongs to the old place. Grain, advance,
 * glide and buffer indexes count samples, while source positions count frames.
 */
#include "library/sound/LSoundSpeed.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

long long SpeedRoundHalfAway(double x) { return static_cast<long long>(x < 0 ? x - 0.5 : x + 0.5); }

// A remainder that is never negative for a positive m: -1 mod 200 is 199, where % alone gives -1.
long long SpeedMod(long long a, long long m)
{
    const long long r = a % m;
    return r < 0 ? r + m : r;
}

// trunc(speed * G), kept where a 64-bit count holds it.
long long SpeedAdvance(double speed, long long grain)
{
    const double a = speed * static_cast<double>(grain);
    // Only a NaN differs from itself. It must go first, as it would pass both limits below and
    // reach the cast.
    if (!(a == a))
        return 0;
    if (a > 1e15)
        return 1000000000000000LL;
    if (a < -1e15)
        return -1000000000000000LL;
    return static_cast<long long>(a);
}

} // namespace

LSRCSpeed::LSRCSpeed(LSoundSource& input, double startSpeed, double endSpeed, LSoundTime glide, bool outputTime)
    : LSoundProcessBase(input), m_outputTime(outputTime), m_speed(startSpeed)
{
    m_channels = GetChannels() > 0 ? GetChannels() : 1;
    const int rate = GetSampleRate();
    // About 1/90 s per grain: 490 frames at 44,100 Hz. For stereo m_grain is then 980 samples, and
    // a speed of 1.5 gives an advance of 1,470.
    long long g = rate < 1800 ? 20 : rate / 90;
    if (g > 2730)
        g = 2730;
    m_grain = m_channels * g;
    m_advance = ChannelMultiple(SpeedAdvance(startSpeed, m_grain));
    m_target = ChannelMultiple(SpeedAdvance(endSpeed, m_grain));
    m_glide = m_channels * LSoundConvertMSToSamples64(glide.ms, rate);
    if (m_glide < 0)
        m_glide = 0;

    m_ramp = new (std::nothrow) float[m_grain];
    m_buffer = new (std::nothrow) float[8 * m_grain]();
    m_records = new (std::nothrow) Record[kRecordCapacity];
    if (!m_ramp || !m_buffer || !m_records) {
        SetError(kLSoundErrorMemory);
        return;
    }
    // The ramp is the weight of the old stream: full for half a grain, then a cosine fall towards
    // 0. Each grain thus opens with the old stream alone.
    const long long flat = m_grain / 2;
    const long long n = m_grain - flat;
    for (long long i = 0; i < flat; ++i)
        m_ramp[i] = 1.0f;
    for (long long i = 0; i < n; ++i)
        m_ramp[flat + i] = static_cast<float>(0.5 + 0.5 * std::cos(M_PI * static_cast<double>(i) / n));
    Restart();
    // Output time counts from the start of the played sound, so the input is placed for frame 0,
    // which for a negative speed is its last frame. Otherwise playing starts where the input
    // stands.
    if (m_outputTime)
        Seek(0);
}

LSRCSpeed::~LSRCSpeed()
{
    delete[] m_ramp;
    delete[] m_buffer;
    delete[] m_records;
}

// An advance that is not a whole number of frames would mix channels: it
// is made one (the channels' own rounding for two, toward zero above).
long long LSRCSpeed::ChannelMultiple(long long samples) const
{
    // With two channels an odd count moves away from zero: 441 becomes 442 and -441 becomes -442.
    long long a = samples + samples % m_channels;
    return a - a % m_channels;
}

void LSRCSpeed::SeekInput(long long frame) { m_source->Seek(frame); }

// Loads the samples from at up to to, in blocks the graph allows. Afterwards the input stands at
// the frame of index m_fill, so index i holds input frame P + (i - m_fill) / m_channels, P being
// the input's position. The seeks in Rebuffer rest on this; m_fill is that anchor and not the end
// of the valid data.
void LSRCSpeed::Fill(long long at, long long to)
{
    while (at < to) {
        long long frames = (to - at) / m_channels;
        if (frames > kLSoundBlockFrames)
            frames = kLSoundBlockFrames;
        if (frames <= 0)
            break;
        m_source->Read(m_buffer + at, frames);
        at += frames * m_channels;
    }
    m_fill = to;
}

void LSRCSpeed::Restart()
{
    if (!m_buffer)
        return;
    const long long G = m_grain;
    m_grainPosition = G;
    // Backward play needs room below: index 6 G is made to hold the frame one grain before the
    // current position, so the first grain ends at that position and six grains lie ready beneath
    // it.
    if (m_advance < 0) {
        m_old = 8 * G - 2 * G;
        SeekInput(m_source->GetPositionSample() - (G + m_old) / m_channels);
    } else {
        m_old = 0;
    }
    m_recordHead = 0;
    m_recordCount = 0;
    // Old and new start equal, so the first grain comes out without a fade.
    m_new = m_nextStart = m_old;
    m_fill = 0;
    Fill(0, 8 * G);
    m_inSync = true;
    m_grainPosition = 0;
}

// Prepares the next grain once the last is used up. The new stream's continuation becomes the old
// stream, and the nominal start moves by the advance. Both must lie in the buffer, so the span lo
// .. hi they need decides whether data is kept, moved or loaded again.
void LSRCSpeed::Rebuffer()
{
    const long long G = m_grain;
    const long long P = m_source->GetPositionSample();
    m_old = m_new;
    m_nextStart += m_advance;
    const long long lo = m_old < m_nextStart ? m_old : m_nextStart;
    const long long hi = m_old + G > m_nextStart + 2 * G ? m_old + G : m_nextStart + 2 * G;
    // The span does not fit in eight grains, or starts too far below the buffer. The old stream
    // stays where it is and the new stretch is loaded beside it, after it when m_old is below 3 G
    // and at index 0 otherwise. The buffer then holds two unrelated pieces of input, which
    // m_inSync = false records.
    if (hi - lo >= 8 * G || lo < -2 * G) {
        SeekInput(P + (m_nextStart - m_fill) / m_channels);
        // Half a grain more than two: the matched start may lie that late,
        // and its run clear of the old stream.
        m_nextStart = m_old < 3 * G ? m_old + G : 0;
        Fill(m_nextStart, m_nextStart + 2 * G + MatchReach());
        m_inSync = false;
    } else if (!m_inSync) {
        // Both streams now come from the stretch loaded last, so one mapping serves them again and
        // the whole buffer is reloaded. The span goes to the front for forward play and to the
        // back for backward play, leaving the room on the side play moves to.
        const long long shift = m_advance < 0 ? hi - 8 * G : lo;
        SeekInput(P + (shift - m_fill) / m_channels);
        m_old -= shift;
        m_nextStart -= shift;
        Fill(0, 8 * G);
        m_inSync = true;
    } else if (lo < 0) {
        // The start has run below the buffer: what is still needed moves up to end at 8 G, and the
        // d samples before it are read in front. The input is then left at index d, not at 8 G.
        const long long d = 8 * G - hi;
        std::memmove(m_buffer + d, m_buffer, static_cast<size_t>(hi) * sizeof(float));
        m_old += d;
        m_nextStart += d;
        SeekInput(P - (m_fill + d) / m_channels);
        Fill(0, d);
    } else if (hi > 8 * G) {
        std::memmove(m_buffer, m_buffer + lo, static_cast<size_t>(8 * G - lo) * sizeof(float));
        m_old -= lo;
        m_nextStart -= lo;
        // After a fill at the front the input stands elsewhere and must return to the frame of
        // index 8 G. In steady forward play it is already there, and no seek is made.
        if (m_fill != 8 * G)
            SeekInput(P + (8 * G - m_fill) / m_channels);
        Fill(8 * G - lo, 8 * G);
    }
    m_new = m_nextStart + MatchOffset();
    // One step of the glide per grain.
    if (m_glide > 0) {
        // The step divides the distance left by the glide left, so truncation does not add up.
        // Mono at 44,100 Hz, from 490 to 980 in one second: 490 * 490 / 44,100 gives 5, so the
        // advance becomes 495. The last step sets the target exactly.
        m_advance = ChannelMultiple(m_advance + G * (m_target - m_advance) / m_glide);
        m_glide -= G;
        if (m_glide <= 0)
            m_advance = m_target;
    }
    m_grainPosition = 0;
}

// Grains cut at arbitrary points put a phase step into every fade, which
// moves a steady tone off its pitch by up to half the grain rate. The new
// stream therefore starts up to half a grain later, where it best matches
// the old stream over the fade (the start itself keeps its nominal course).
long long LSRCSpeed::MatchOffset() const
{
    const long long G = m_grain;
    // At speed 1 the next start is where the old stream continues. Both streams are then the same
    // samples, and the input passes unchanged.
    if (m_old == m_nextStart)
        return 0;
    const long long half = G / 2;
    const long long reach = MatchReach();
    // A search that would leave the buffer is not made; the nominal start serves instead.
    if (m_nextStart + G + reach > 8 * G || m_old + G > 8 * G || m_nextStart < 0 || m_old < 0)
        return 0;
    const float* old = m_buffer + m_old + half;
    const long long n = G - half;
    double best = -1e300;
    long long bestOffset = 0;
    // Steps of whole frames keep the channels in place.
    for (long long offset = 0; offset <= reach; offset += m_channels) {
        const float* fresh = m_buffer + m_nextStart + offset + half;
        double cross = 0, energy = 0;
        for (long long i = 0; i < n; ++i) {
            cross += static_cast<double>(old[i]) * fresh[i];
            energy += static_cast<double>(fresh[i]) * fresh[i];
        }
        // Cross-correlation divided by the candidate's level, so that a louder stretch does not
        // win by loudness alone. The old stream's level is the same for each offset and is left
        // out. As only a higher score replaces the best, ties and silence keep the earliest
        // offset.
        const double score = energy > 0 ? cross / std::sqrt(energy) : 0;
        if (score > best) {
            best = score;
            bestOffset = offset;
        }
    }
    return bestOffset;
}

// Notes how much input a piece of output stood for, in a ring whose head is the newest entry. With
// an advance of 1,470 and a grain of 980, 100 output frames are noted as 150 input frames.
void LSRCSpeed::PushRecord(long long outputFrames)
{
    const long long input = SpeedRoundHalfAway(static_cast<double>(outputFrames) * m_advance / m_grain);
    m_recordHead = (m_recordHead + 1) % kRecordCapacity;
    m_records[m_recordHead] = {outputFrames, input};
    if (m_recordCount < kRecordCapacity)
        ++m_recordCount;
}

void LSRCSpeed::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    if (!m_buffer || !m_ramp || !m_records) {
        LSoundClear(buffer, frames, GetChannels());
        return;
    }
    long long samples = frames * m_channels;
    float* out = buffer;
    while (samples > 0) {
        if (m_grainPosition >= m_grain)
            Rebuffer();
        // A piece stops at the grain's end, so the ramp is not overrun and Rebuffer sees a
        // complete grain.
        long long chunk = m_grain - m_grainPosition;
        if (chunk > samples)
            chunk = samples;
        PushRecord(chunk / m_channels);
        const float* fresh = m_buffer + m_new;
        const float* stale = m_buffer + m_old;
        const float* ramp = m_ramp + m_grainPosition;
        // (1 - r) new + r old, written so that equal streams come out exact.
        for (long long i = 0; i < chunk; ++i)
            out[i] = fresh[i] + ramp[i] * (stale[i] - fresh[i]);
        m_new += chunk;
        m_old += chunk;
        m_grainPosition += chunk;
        out += chunk;
        samples -= chunk;
    }
}

// Turns a distance back in the output into one in the input by walking the records from the
// newest; offsets from 0 up are returned as they are. With two records of 100 output and 150 input
// frames and a speed of 1.5, -250 gives 150 + 150, and 75 for the 50 frames beyond the records:
// -375.
long long LSRCSpeed::ConvertOffset(long long offset) const
{
    if (offset >= 0 || !m_records)
        return offset;
    long long remaining = -offset;
    long long sum = 0;
    int at = m_recordHead;
    for (int i = 0; i < m_recordCount && remaining > 0; ++i) {
        const Record& r = m_records[at];
        if (remaining >= r.output) {
            sum += r.input;
            remaining -= r.output;
        } else {
            sum += SpeedRoundHalfAway(static_cast<double>(r.input) * remaining / r.output);
            remaining = 0;
        }
        at = (at + kRecordCapacity - 1) % kRecordCapacity;
    }
    if (remaining > 0)
        sum += SpeedRoundHalfAway(static_cast<double>(remaining) * m_speed);
    return -sum;
}

long long LSRCSpeed::GetPositionSample() const
{
    const long long P = m_source->GetPositionSample();
    // Frames already read from the input but not yet played. In forward output time at speed 2, an
    // input position of 10,000 with 2,000 such frames gives 4,000.
    const long long c = (m_fill - (m_speed < 0 ? m_nextStart : m_new)) / m_channels;
    if (!m_outputTime) {
        const long long p = P - c;
        return m_advance < 0 && p < 1 ? 0 : p;
    }
    const double speed = std::fabs(m_speed);
    if (speed <= 2.2e-16)
        return 0;
    // The buffered input frames are input time too: both are scaled.
    const double e = m_speed > 0 ? static_cast<double>(P) : static_cast<double>(m_source->GetEndSample() - P - 1);
    const long long p = static_cast<long long>((e - static_cast<double>(c)) / speed);
    return p < 0 ? 0 : p;
}

long long LSRCSpeed::GetEndSample() const
{
    if (m_outputTime) {
        const double speed = std::fabs(m_speed);
        if (speed <= 2.2e-16)
            return 0;
        return static_cast<long long>(static_cast<double>(m_source->GetEndSample()) / speed);
    }
    // In input time the position falls during backward play, so the end reported follows it:
    // position 5,000 gives 10,000 when the grain is smaller than that.
    if (m_advance < 0) {
        const long long p = GetPositionSample();
        return p < m_grain ? m_grain : 2 * p;
    }
    return m_source->GetEndSample();
}

void LSRCSpeed::Seek(long long frame)
{
    if (m_outputTime && m_speed > 0)
        SeekInput(static_cast<long long>(static_cast<double>(frame) * m_speed));
    else if (m_outputTime)
        SeekInput(m_source->GetEndSample() - 1 - static_cast<long long>(static_cast<double>(frame) * std::fabs(m_speed)));
    else
        SeekInput(frame);
    // Drops the buffered input and the records. The glide is not reset and goes on from the
    // advance it has reached.
    Restart();
}

bool LSRCSpeed::ControlMessage(int code, long* value)
{
    if (!value)
        return false;
    // The offset is translated into input frames before it goes on, so the next source upstream
    // gets it in its own time.
    if (code == kLSoundControlUpstreamOffset) {
        *value = static_cast<long>(ConvertOffset(*value));
        m_source->ControlMessage(code, value);
        return true;
    }
    if (code == kLSoundControlAdjustPosition) {
        *value += static_cast<long>(ConvertOffset(-(m_fill - m_new) / m_channels));
        m_source->ControlMessage(code, value);
        return true;
    }
    return m_source->ControlMessage(code, value);
}

LSoundSource LSPSpeed::OpenSource(LSoundSource& input)
{
    // If the allocation fails, the handle gets null and so refers to the shared error source. The
    // other two openers here work the same way.
    return LSoundSource(new (std::nothrow) LSRCSpeed(input, m_start, m_end, m_glide, m_outputTime));
}

LSRCReverse::LSRCReverse(LSoundSource& input) : LSoundProcessBase(input)
{
    m_buffer = new (std::nothrow) float[kLSoundBlockFrames * GetChannels()];
    if (!m_buffer)
        SetError(kLSoundErrorMemory);
}

// Each block is read from just before the input's position and written last frame first. From
// position 100, 30 frames are read as 70 .. 99 and come out as 99 .. 70. From position 20 only 20
// exist, and the other 10 are silence.
void LSRCReverse::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    const unsigned ch = GetChannels();
    if (!m_buffer) {
        LSoundClear(buffer, frames, GetChannels());
        return;
    }
    // Longer requests go block by block, each further back.
    while (frames > 0) {
        const long long n = frames < kLSoundBlockFrames ? frames : kLSoundBlockFrames;
        const long long P = m_source->GetPositionSample();
        const long long k = P - n >= 0 ? n : (P > 0 ? P : 0);
        const long long from = P - n > 0 ? P - n : 0;
        m_source->Seek(from);
        if (k > 0)
            m_source->Read(m_buffer, k);
        // Reading has moved the input forward again; it must go back to the block's start, where
        // the next block ends.
        m_source->Seek(from);
        for (long long i = 0; i < k; ++i)
            std::memcpy(buffer + (k - 1 - i) * ch, m_buffer + i * ch, ch * sizeof(float));
        LSoundClear(buffer + k * ch, n - k, GetChannels());
        buffer += n * ch;
        frames -= n;
    }
}

long long LSRCReverse::GetPositionSample() const
{
    // Reversed time: 0 is the input's end, and the input's position falls as this one grows.
    return m_source->GetEndSample() - m_source->GetPositionSample();
}

void LSRCReverse::Seek(long long frame) { m_source->Seek(m_source->GetEndSample() - frame); }

LSoundSource LSPReverse::OpenSource(LSoundSource& input) { return LSoundSource(new (std::nothrow) LSRCReverse(input)); }

LLoopSourceBase::LLoopSourceBase(LSoundSource& input, long long start, long long end)
    : LSoundSourceBase(input->GetSampleRate(), input->GetChannels(), input->GetMaxMagnitude()), m_input(input)
{
    const long long inputEnd = m_input->GetEndSample();
    if (start < 0)
        start = 0;
    // A start beyond the input keeps the length of the range and moves it to the input's end:
    // 1,500 .. 1,800 in an input of 1,000 becomes 700 .. 1,000.
    if (start > inputEnd)
        start = inputEnd - (end - start);
    if (end < 0)
        end = 0;
    if (end > inputEnd)
        end = inputEnd;
    // A range still empty or reversed plays as silence.
    if (start < 0 || end <= start)
        end = start = start < 0 ? 0 : start;
    m_start = start;
    m_end = end;
    m_length = end - start;
}

// Brings a position into the range, both ends included. In 100 .. 300, 350 becomes 150 and 50
// becomes 250; 300 stays, and the next Read goes to the start.
long long LLoopSourceBase::Wrap(long long x) const
{
    if (m_length == 0)
        return x;
    if (x < m_start)
        return m_end - SpeedMod(m_start - x, m_length);
    if (x > m_end)
        return m_start + SpeedMod(x - m_end, m_length);
    return x;
}

void LLoopSourceBase::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    const unsigned ch = GetChannels();
    if (m_length == 0) {
        LSoundClear(buffer, frames, GetChannels());
        return;
    }
    while (frames > 0) {
        const long long P = m_input->GetPositionSample();
        // Only the end is tested: an input standing before m_start when the loop is opened plays
        // up to the range first and then loops.
        if (P < m_end) {
            // What is left of the request, not the whole of it.
            const long long n = m_end - P < frames ? m_end - P : frames;
            m_input->Read(buffer, n);
            buffer += n * ch;
            frames -= n;
            continue;
        }
        m_input->Seek(m_start);
        // An input that ignores the seek would keep this loop going for ever.
        if (m_input->GetPositionSample() >= m_end) {
            LSoundClear(buffer, frames, GetChannels());
            return;
        }
    }
}

void LLoopSourceBase::Seek(long long frame) { m_input->Seek(Wrap(frame)); }

bool LLoopSourceBase::ControlMessage(int code, long* value)
{
    if (code == kLSoundControlLoopPosition) {
        if (m_length == 0 || !value)
            return false;
        if (*value < m_start)
            *value = static_cast<long>(m_end - SpeedMod(m_start - *value, m_length));
        return m_input->ControlMessage(code, value);
    }
    if (code == kLSoundControlUpstreamOffset) {
        if (m_length == 0 || !value)
            return false;
        // The input translates the offset first; the target is then wrapped and made relative
        // again. In 100 .. 300 at position 120, -50 points to 70, which wraps to 270, so the
        // offset becomes 150.
        m_input->ControlMessage(code, value);
        const long long P = m_input->GetPositionSample();
        *value = static_cast<long>(Wrap(P + *value) - P);
        return true;
    }
    return m_input->ControlMessage(code, value);
}

// A negative start or an end beyond the input is let through, as the constructor clamps both. An
// empty range gets an error code of its own.
LSoundSource LLoopSource::OpenSource(LSoundSource& input, long long start, long long end)
{
    if (end < 0 || start >= input->GetEndSample() || end < start)
        return LSoundSource(kLSoundErrorLimit);
    if (start == end)
        return LSoundSource(kLSoundErrorNoChannels);
    return LSoundSource(new (std::nothrow) LLoopSourceBase(input, start, end));
}
