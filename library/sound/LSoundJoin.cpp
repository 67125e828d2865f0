/*
 * Plays a list of sources as one, sets two sources side by side as stereo, and copies a source
 * into a sink. LSSRCCat walks its own copy of the list; OpenNext converts each item to the common
 * rate and channel count or, for an item in error, owes silence of its stated duration. Read and
 * Seek both move through the items by OpenNext. Process adapts the source to the sink first, then
 * alternates between reading a round of blocks and writing it, asking for a stop and for errors in
 * between.
 */
#include "library/sound/LSoundJoin.h"

#include <cstring>

#include "library/core/LMemory.h"
#include "library/core/LThread.h"
#include "library/sound/LSoundConvertChannels.h"
#include "library/sound/LSoundConvertRate.h"
#include "library/sound/LSoundEffects.h"

LSoundSourceCat& LSoundSourceCat::operator=(const LSoundSourceCat& other)
{
    // Assigning a list to itself would otherwise clear the items before they are copied.
    if (this != &other) {
        m_items.Clear();
        CopyFrom(other);
    }
    return *this;
}

void LSoundSourceCat::CopyFrom(const LSoundSourceCat& other)
{
    for (const LSoundSourceCatItem* item = other.m_items.GetHead(); item; item = item->next) {
        LSoundSource shared = item->source;
        AddSource(shared, item->durationMs);
    }
}

void LSoundSourceCat::AddSource(LSoundSource& source, long long durationMs)
{
    LSoundSourceCatItem* item = new (std::nothrow) LSoundSourceCatItem;
    if (!item)
        return;
    item->source = source;
    item->durationMs = durationMs;
    m_items.AddTail(item);
}

LSoundSource LSoundSourceCat::OpenSource(int rate, unsigned char channels) const
{
    // Starts at the PCM peak and only goes up, so one loud item raises the magnitude reported for
    // the whole; items in error do not count.
    float peak = kLSoundPeakPCM;
    for (const LSoundSourceCatItem* item = m_items.GetHead(); item; item = item->next) {
        if (item->source->GetError() == 0 && item->source->GetMaxMagnitude() > peak)
            peak = item->source->GetMaxMagnitude();
    }
    return LSoundSource(new LSSRCCat(*this, rate, channels, peak));
}

LSSRCCat::LSSRCCat(const LSoundSourceCat& list, int rate, unsigned char channels, float maxMagnitude)
    : LSoundSourceBase(rate, channels, maxMagnitude), m_list(list)
{
    // The pointer goes into m_list, the copy, and not into the caller's list, which may be gone
    // before this source is.
    m_next = m_list.GetItems().GetHead();
    OpenNext();
}

// Leaves one of two states: an open item in m_current, or none and m_owed frames of silence, which
// is 0 when the list has run out. CurrentMissing tells them apart.
void LSSRCCat::OpenNext()
{
    m_current.Close();
    m_owed = 0;
    if (!m_next)
        return;
    if (m_next->source->GetError() != 0) {
        m_owed = LSoundConvertMSToSamples64(m_next->durationMs, GetSampleRate());
    } else {
        m_current = m_next->source;
        // The item may have been played before, by this source ahead of a Seek or by another one,
        // so it is rewound before the converters are put on it.
        m_current->Seek(0);
        LSPConvertSourceRateChannels(GetSampleRate(), GetChannels(), m_current);
    }
    m_next = m_next->next;
}

void LSSRCCat::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0)
        return;
    const unsigned ch = GetChannels();
    long long done = 0;
    if (m_position < 0) {
        long long silence = -m_position < frames ? -m_position : frames;
        LSoundClear(buffer, silence, static_cast<unsigned char>(ch));
        m_position += silence;
        done = silence;
    }
    while (done < frames) {
        const long long remaining = frames - done;
        float* out = buffer + done * ch;
        long long got;
        if (CurrentMissing()) {
            got = remaining < m_owed ? remaining : m_owed;
            if (got < 0)
                got = 0;
            LSoundClear(out, got, static_cast<unsigned char>(ch));
            m_owed -= got;
        } else {
            // The item's own end decides how much is taken. An item used up gives 0, and the loop
            // then opens the next one.
            got = m_current->GetEndSample() - m_current->GetPositionSample();
            if (got > remaining)
                got = remaining;
            if (got < 0)
                got = 0;
            // Only the frames inside the item count; what follows overwrites
            // the rest. Read in blocks: no source is asked for more.
            for (long long at = 0; at < got; at += kLSoundBlockFrames) {
                const long long n = got - at < kLSoundBlockFrames ? got - at : kLSoundBlockFrames;
                m_current->Read(out + at * ch, n);
            }
        }
        m_position += got;
        done += got;
        if (done < frames) {
            if (!m_next) {
                LSoundClear(buffer + done * ch, frames - done, static_cast<unsigned char>(ch));
                m_position += frames - done;
                return;
            }
            OpenNext();
        }
    }
}

void LSSRCCat::Seek(long long frame)
{
    // Items are opened from the head each time, because an item's length at the output rate comes
    // from its converter. With items of 1000 and 500 frames, frame 1200 skips the first and seeks
    // the second to 200.
    m_next = m_list.GetItems().GetHead();
    m_position = 0;
    OpenNext();
    for (;;) {
        const long long length =
            CurrentMissing() ? m_owed : m_current->GetEndSample() - m_current->GetPositionSample();
        // A frame right at an item's end stays with that item; Read finds nothing left there and
        // goes on to the next.
        if (frame - m_position <= length) {
            if (!CurrentMissing())
                m_current->Seek(frame - m_position);
            m_owed -= frame - m_position;
            m_position = frame;
            return;
        }
        m_position += length;
        if (!m_next)
            break;
        OpenNext();
    }
    m_current.Close();
    m_owed = GetSampleRate();
    m_position = frame;
}

namespace {

// Frames of a source at another rate, as its rate converter will count
// them: an item not yet opened is counted at the concatenation's rate.
long long FramesAtRate(long long frames, int from, int to)
{
    int n = 1, s = 1;
    if (from == to || frames <= 0 || !LConvertRateBase::ComputeRatio(from, to, n, s))
        return frames;
    // Whole groups of s are scaled first, which keeps the products small for long sources; the
    // result equals frames * n / s rounded down. With n / s = 3 / 2, 7 frames give 9 + 1 = 10.
    return frames / s * n + static_cast<long long>(n) * (frames % s) / s;
}

} // namespace

long long LSSRCCat::GetEndSample() const
{
    // The end is worked out at each call from the frames behind, the rest of the open item and the
    // items still to come. The open item already counts at the output rate; the others have to be
    // scaled.
    long long end = m_position;
    end += CurrentMissing() ? m_owed : m_current->GetEndSample() - m_current->GetPositionSample();
    for (const LSoundSourceCatItem* item = m_next; item; item = item->next) {
        if (item->source->GetError() != 0)
            end += LSoundConvertMSToSamples64(item->durationMs, GetSampleRate());
        else
            end += FramesAtRate(item->source->GetEndSample() - item->source->GetPositionSample(),
                                item->source->GetSampleRate(), GetSampleRate());
    }
    return end;
}

LSRCJoin::LSRCJoin(LSoundSource& left, LSoundSource& right)
    : LSoundSourceBase(left->GetSampleRate(), 2, left->GetMaxMagnitude()), m_left(left), m_right(right)
{
    // One good side is enough; the join is refused only when both are in error.
    if (left->GetError() != 0 && right->GetError() != 0) {
        SetError(kLSoundErrorUpstream);
        return;
    }
    // Both sides become mono before the right one is brought to the left one's rate, so the rate
    // conversion handles a single channel and equal frame numbers mean the same moment on both
    // sides.
    LSPConvChannels mono(1);
    m_left = mono.OpenSource(m_left);
    m_right = mono.OpenSource(m_right);
    LSPConvertRate rate(GetSampleRate(), false);
    m_right = rate.OpenSource(m_right);
    m_work = new (std::nothrow) float[kLSoundBlockFrames];
    if (!m_work) {
        SetError(kLSoundErrorMemory);
        return;
    }
    std::memset(m_work, 0, kLSoundBlockFrames * sizeof(float));
}

void LSRCJoin::Read(float* buffer, long long frames)
{
    if (!buffer || frames <= 0 || !m_work)
        return;
    // Longer requests go in pieces of the work buffer's size.
    for (long long at = 0; at < frames; at += kLSoundBlockFrames) {
        const long long n = frames - at < kLSoundBlockFrames ? frames - at : kLSoundBlockFrames;
        float* out = buffer + 2 * at;
        // One work buffer serves both sides, because the left samples are already in the even
        // places when the right ones overwrite it.
        m_left->Read(m_work, n);
        for (long long i = 0; i < n; ++i)
            out[2 * i] = m_work[i];
        m_right->Read(m_work, n);
        for (long long i = 0; i < n; ++i)
            out[2 * i + 1] = m_work[i];
    }
}

void LSRCJoin::Seek(long long frame)
{
    m_left->Seek(frame);
    m_right->Seek(frame);
}

LProcessResult Process(LProcessInterface& process, LPRSourceToSink& job)
{
    process.SetStatus(job.m_status ? job.m_status : "Process Audio", 0);
    process.SetStatus("Please wait...", 1);
    process.SetProgress(0.0);
    LSoundSource source = job.m_source;
    LSoundSink sink = job.m_sink;
    if (process.IsToStop())
        return LProcessResultStopped;
    if (source->GetError() != 0 || sink->HasFailed())
        return LProcessResultFailed;
    // A source with nothing left is a success, with nothing written.
    if (source->GetEndSample() - source->GetPositionSample() <= 0)
        return LProcessResultDone;
    LSPConvertSourceRateChannels(sink->GetSampleRate(), sink->GetChannels(), source);
    // The limiter comes after the conversion, so it works on samples at the sink's rate and
    // channel count, and only where the source may exceed the PCM peak.
    if (job.m_limit && source->GetMaxMagnitude() > kLSoundPeakPCM) {
        LSPPeakLimit limit(kLSoundPeakPCM);
        source = limit.OpenSource(source);
    }
    if (source->GetError() != 0)
        return LProcessResultFailed;
    // Counted at the sink's rate, after the conversion: frames counted at
    // the source's own rate would cut an up-conversion short and run a
    // down-conversion on past its end.
    long long remaining = source->GetEndSample() - source->GetPositionSample();
    if (remaining <= 0)
        return LProcessResultDone;
    const long long total = remaining;
    const unsigned ch = sink->GetChannels();
    long long blocksPerRound = job.m_roundFrames / kLSoundBlockFrames;
    if (blocksPerRound < 1)
        blocksPerRound = 1;
    float* buffer = LMemoryLargeArrayNew<float>(static_cast<uint64_t>(ch) * blocksPerRound * kLSoundBlockFrames);
    if (!buffer) {
        blocksPerRound = 1;
        buffer = LMemoryLargeArrayNew<float>(static_cast<uint64_t>(ch) * kLSoundBlockFrames);
        if (!buffer)
            return LProcessResultFailed;
    }
    // A full round's share of the total; the last round may be shorter, hence the cap at 1.0
    // below. For 25 blocks in rounds of 10 the values shown are 0.4, 0.8 and 1.0.
    const double step = static_cast<double>(blocksPerRound * kLSoundBlockFrames) / total;
    double progress = 0.0;
    long long operations = 0;
    LProcessResult result = LProcessResultDone;
    while (remaining > 0 && result == LProcessResultDone) {
        long long sizes[64];
        long long blocks = 0;
        long long inRound = 0;
        for (; blocks < blocksPerRound && inRound < remaining; ++blocks) {
            // Asked at each 16th operation, starting with the first; reads and writes share the
            // counter.
            if (operations++ % 16 == 0 && process.IsToStop()) {
                result = LProcessResultStopped;
                break;
            }
            long long n = remaining - inRound;
            if (n > kLSoundBlockFrames)
                n = kLSoundBlockFrames;
            source->Read(buffer + blocks * kLSoundBlockFrames * ch, n);
            sizes[blocks] = n;
            inRound += n;
            if (source->GetError() != 0) {
                result = LProcessResultFailed;
                break;
            }
        }
        if (result != LProcessResultDone)
            break;
        for (long long b = 0; b < blocks; ++b) {
            if (operations++ % 16 == 0 && process.IsToStop()) {
                result = LProcessResultStopped;
                break;
            }
            // Blocks lie at full-block distances in the buffer; only the last one of the job can
            // be shorter, and sizes holds its length.
            sink->Write(buffer + b * kLSoundBlockFrames * ch, sizes[b]);
            if (sink->HasFailed()) {
                result = LProcessResultFailed;
                break;
            }
        }
        // Leaving by break and not by return lets the buffer be freed below.
        if (result != LProcessResultDone)
            break;
        remaining -= inRound;
        progress += step;
        process.SetProgress(progress > 1.0 ? 1.0 : progress);
    }
    delete[] buffer;
    return result;
}

template <>
LProcessResult Process<LPRSourceToSink>(LProcessInterface& process, LProcessThreadData<LPRSourceToSink>& data)
{
    return LProcessThreadRun(process, data.job);
}
