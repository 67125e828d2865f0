/*
 * Edits, plays and records audio held as lists of spans in the sound cache. For playback,
 * LCutListAudioSource opens one LCutListSegmentSource at a time, which reads either silence or,
 * through LCutListAudioCutSource, the item's file. For recording, LCutListAudioSink writes a new
 * cache item and installs it in the list when destroyed; Process does the same from an existing
 * source. All of them share gLSoundCache, whose reference counts keep an item alive while a
 * segment names it, so copies and deletions of segments must stay balanced.
 */
#include "library/sound/LCutList.h"

#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

// --- Segments and lists ---

LCutListSegment::LCutListSegment(LSoundCacheItemHandle item, long long length, float gain, long long start)
    : m_item(item), m_length(length), m_gain(gain), m_start(start)
{
    gLSoundCache.IncRef(m_item);
}

// The link is not copied: next stays null, so the copy belongs to no list until it is added to
// one.
LCutListSegment::LCutListSegment(const LCutListSegment& other)
    : m_item(other.m_item), m_length(other.m_length), m_gain(other.m_gain), m_start(other.m_start)
{
    gLSoundCache.IncRef(m_item);
    LListCopy(m_unknown, other.m_unknown);
}

LCutListSegment::~LCutListSegment()
{
    gLSoundCache.DecRef(m_item);
}

LCutListAudio::LCutListAudio(const LCutListAudio& other)
{
    CopyFrom(other);
}

// Assigning a list to itself must skip CopyFrom, which would otherwise use the same lists as
// source and target.
LCutListAudio& LCutListAudio::operator=(const LCutListAudio& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void LCutListAudio::CopyFrom(const LCutListAudio& other)
{
    m_rate = other.m_rate;
    m_channels = other.m_channels;
    m_trackNumber = other.m_trackNumber;
    LListCopy(m_segments, other.m_segments);
    LListCopy(m_unknown, other.m_unknown);
}

void LCutListAudio::AddSegment(const LCutListSegment& segment)
{
    m_segments.AddTail(new LCutListSegment(segment));
}

long long LCutListAudio::GetLength() const
{
    long long total = 0;
    for (const LCutListSegment* s = m_segments.GetHead(); s; s = s->next)
        total += s->m_length;
    return total;
}

// Replaces the segments, rate and channels but leaves m_trackNumber and m_unknown, so a number set
// before recording survives.
void LCutListAudio::SetSingleCutListSegment(const LCutListSegment& segment, int rate, unsigned char channels)
{
    // The copy first: the segment may be one of ours.
    LCutListSegment* copy = new LCutListSegment(segment);
    m_segments.Clear();
    m_segments.AddTail(copy);
    m_rate = rate;
    m_channels = channels;
}

// Inserts copies of the other list's segments at a frame position, splitting a segment if the
// position falls inside it. With segments of 100 and 50 frames, position 120 leaves 20 after the
// first; the second is cut into 20 and 30 and the copies go between. Position 100 falls on the
// boundary and splits nothing. Position 200 lies 50 past the end, so 50 frames of silence come
// first.
void LCutListAudio::EfInsert(long long position, const LCutListAudio& other)
{
    // Copies of the other list's segments, chained, made first so that
    // inserting a list into itself works.
    LCutListSegment* first = nullptr;
    LCutListSegment* last = nullptr;
    for (const LCutListSegment* s = other.m_segments.GetHead(); s; s = s->next) {
        LCutListSegment* copy = new LCutListSegment(*s);
        if (last)
            last->next = copy;
        else
            first = copy;
        last = copy;
    }
    // A negative position puts the copies at the front, followed by silence: at -30 the order is
    // the copies, 30 silent frames, then the old audio.
    if (position < 0) {
        LCutListSegment* silence = new LCutListSegment(kLSoundCacheItemNone, -position, 1.0f, 0);
        if (last)
            last->next = silence;
        else
            first = silence;
        last = silence;
        position = 0;
    }
    // The list's nodes as a plain chain, put back at the end.
    LCutListSegment* head = nullptr;
    LCutListSegment* tailNode = nullptr;
    while (m_segments.GetHead()) {
        LListIterator<LCutListSegment> it(m_segments.GetHead());
        LCutListSegment* e = m_segments.Detach(it);
        if (tailNode)
            tailNode->next = e;
        else
            head = e;
        tailNode = e;
    }
    // The link is the pointer that leads to the insertion point, be it head or some node's next,
    // so inserting at the front needs no case of its own.
    LCutListSegment** link = &head;
    long long rest = position;
    while (*link && rest > 0 && rest >= (*link)->m_length) {
        rest -= (*link)->m_length;
        link = &(*link)->next;
    }
    if (!*link && rest > 0) {
        // Past the end: silence for the gap first.
        LCutListSegment* silence = new LCutListSegment(kLSoundCacheItemNone, rest, 1.0f, 0);
        silence->next = first;
        if (!first)
            last = silence;
        first = silence;
    } else if (*link && rest > 0) {
        LCutListSegment* at = *link;
        // The copy takes its own reference on the item, as both halves will release one. It also
        // keeps the gain, and only its start and length change.
        LCutListSegment* second = new LCutListSegment(*at);
        second->m_start = at->m_start + rest;
        second->m_length = at->m_length - rest;
        at->m_length = rest;
        second->next = at->next;
        at->next = second;
        // The new segments belong after the shortened first half, so the link moves on to the
        // pointer that now leads to the second.
        link = &at->next;
    }
    if (first) {
        last->next = *link;
        *link = first;
    }
    // Adding a node to the list rewrites its next pointer, so the chain is first noted down in a
    // vector. Adding at the head from last to first restores the order.
    LVector<LCutListSegment*> nodes;
    for (LCutListSegment* s = head; s; s = s->next)
        nodes.Add(s);
    for (uint64_t i = nodes.GetCount(); i > 0; --i)
        m_segments.AddHead(nodes[i - 1]);
}

// The source works on its own copy of the list, so later edits to this one do not change what it
// plays.
LSoundSource LCutListAudio::OpenSource() const
{
    return LSoundSource(new (std::nothrow) LCutListAudioSource(*this));
}

LSoundSink LCutListAudio::OpenSink(int rate, unsigned char channels, const char* unused)
{
    return LSoundSink(new (std::nothrow) LCutListAudioSink(this, rate, channels, unused));
}

// --- Sources ---

LCutListAudioCutSource::LCutListAudioCutSource(const LSoundCacheItemHandle& item, int rate, unsigned char channels,
                                               float gain)
    : LSoundSourceBase(rate, channels, kLSoundPeakUnknown), m_frameSize(static_cast<long long>(GetChannels()) * 4),
      m_gain(gain)
{
    // A file that cannot be found or opened leaves m_fd at -1; the source then reads as silence
    // with an end of 0.
    char path[260];
    if (gLSoundCache.GetFilePath(item, path, ".aud") && path[0])
        m_fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (m_fd >= 0 && (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(m_fd);
        m_fd = -1;
    }
    // The length comes from the file size, at 4 bytes per sample. In stereo a frame takes 8 bytes,
    // so 80,000 bytes give 10,000 frames; an incomplete frame at the end is dropped by the
    // division.
    if (m_fd >= 0)
        m_end = static_cast<long long>(info.st_size) / m_frameSize;
}

LCutListAudioCutSource::~LCutListAudioCutSource()
{
    if (m_fd >= 0)
        close(m_fd);
}

// The file offset alone cannot express positions outside the file, so m_offset adds the distance:
// at file offset 0 with m_offset -30 the position is -30.
long long LCutListAudioCutSource::GetPositionSample() const
{
    if (m_frameSize == 0)
        return 0;
    const off_t at = m_fd >= 0 ? lseek(m_fd, 0, SEEK_CUR) : 0;
    return (at > 0 ? at / m_frameSize : 0) + m_offset;
}

long long LCutListAudioCutSource::GetEndSample() const
{
    return m_fd >= 0 ? m_end : 0;
}

// Always fills the whole buffer, with silence wherever the file has no frames. A read of 100
// frames from position -30 gives 30 silent frames, then 70 from the file.
void LCutListAudioCutSource::Read(float* buffer, long long frames)
{
    const unsigned ch = GetChannels();
    long long done = 0;
    while (done < frames) {
        float* out = buffer + done * ch;
        const long long remaining = frames - done;
        if (m_offset < 0) {
            const long long n = -m_offset < remaining ? -m_offset : remaining;
            LSoundClear(out, n, ch);
            m_offset += n;
            done += n;
            continue;
        }
        if (m_fd < 0) {
            LSoundClear(out, remaining, ch);
            return;
        }
        const long long position = lseek(m_fd, 0, SEEK_CUR) / m_frameSize;
        if (m_offset > 0 || position >= m_end) {
            LSoundClear(out, remaining, ch);
            // Counting the silence keeps GetPositionSample moving past the end.
            m_offset += remaining;
            return;
        }
        const long long n = m_end - position < remaining ? m_end - position : remaining;
        long long got = LSoundCacheReadFrames(m_fd, out, n, m_frameSize);
        // The file held less than its size promised. Lowering m_end to what was really read makes
        // the next turn take the silence branch; without that, a read of 0 frames would repeat
        // forever.
        if (got < n) {
            m_end = position + got;
            if (got == 0)
                continue;
        }
        if (m_gain != 1.0f)
            for (long long i = 0; i < got * ch; ++i)
                out[i] *= m_gain;
        done += got;
    }
}

// Keeps the rule Read depends on: m_offset is 0 inside the file, negative only with the file at
// its start, and positive only with the file at m_end.
void LCutListAudioCutSource::Seek(long long frame)
{
    if (frame >= 0 && frame <= m_end) {
        if (m_fd >= 0)
            lseek(m_fd, static_cast<off_t>(frame * m_frameSize), SEEK_SET);
        m_offset = 0;
    } else if (frame > m_end) {
        if (m_fd >= 0)
            lseek(m_fd, static_cast<off_t>(m_end * m_frameSize), SEEK_SET);
        m_offset = frame - m_end;
    } else {
        if (m_fd >= 0)
            lseek(m_fd, 0, SEEK_SET);
        m_offset = frame;
    }
}

LCutListSegmentSource::LCutListSegmentSource(const LCutListSegment& segment, int rate, unsigned char channels)
    : LSoundSourceBase(rate, channels, kLSoundPeakUnknown), m_segment(segment)
{
    if (segment.m_item == kLSoundCacheItemNone)
        m_inner = LSoundSource(new (std::nothrow) LSilenceSourceBase(rate, channels, segment.m_length));
    else
        m_inner = LSoundSource(new (std::nothrow) LCutListAudioCutSource(segment.m_item, rate, channels, segment.m_gain));
    // Positions outside this class count from the segment's start, those of the inner source from
    // the item's. With m_start 1,000, inner frame 1,200 is reported as 200, and Seek adds the
    // 1,000 back.
    m_inner->Seek(segment.m_start);
}

void LCutListSegmentSource::Read(float* buffer, long long frames)
{
    if (m_inner.IsErrorSource()) {
        LSoundClear(buffer, frames, GetChannels());
        return;
    }
    m_inner->Read(buffer, frames);
}

long long LCutListSegmentSource::GetPositionSample() const
{
    return m_inner->GetPositionSample() - m_segment.m_start;
}

void LCutListSegmentSource::Seek(long long frame)
{
    m_inner->Seek(frame + m_segment.m_start);
}

LCutListAudioSource::LCutListAudioSource(const LCutListAudio& list)
    : LSoundSourceBase(list.m_rate, list.m_channels, kLSoundPeakUnknown), m_list(list)
{
    Restart();
}

LCutListAudioSource::~LCutListAudioSource()
{
    delete m_current;
}

// Returns to the first segment. An empty list sets an error and leaves m_current null, which Read
// answers with silence.
void LCutListAudioSource::Restart()
{
    delete m_current;
    m_current = nullptr;
    m_finished = 0;
    m_next = m_list.m_segments.GetHead();
    if (!m_next) {
        SetError(kLSoundErrorNoSource);
        return;
    }
    OpenNextSegment();
}

// The finished segment's length must be added before it is deleted, because positions are counted
// from m_finished.
void LCutListAudioSource::OpenNextSegment()
{
    if (!m_next)
        return;
    if (m_current) {
        m_finished += m_current->GetEndSample();
        delete m_current;
    }
    m_current = new (std::nothrow) LCutListSegmentSource(*m_next, GetSampleRate(), GetChannels());
    m_next = m_next->next;
}

void LCutListAudioSource::Read(float* buffer, long long frames)
{
    const unsigned ch = GetChannels();
    long long done = 0;
    while (done < frames) {
        if (!m_current) {
            LSoundClear(buffer + done * ch, frames - done, ch);
            return;
        }
        // Each read stops at the segment's end: with 30 frames left and 100 wanted, 30 come from
        // this segment and the loop goes on to the next. A segment of length 0 is passed over the
        // same way.
        const long long left = m_current->GetEndSample() - m_current->GetPositionSample();
        if (left > 0) {
            const long long n = left < frames - done ? left : frames - done;
            m_current->Read(buffer + done * ch, n);
            done += n;
        } else if (m_next) {
            OpenNextSegment();
        } else {
            m_current->Read(buffer + done * ch, frames - done);
            return;
        }
    }
}

long long LCutListAudioSource::GetPositionSample() const
{
    return m_finished + (m_current ? m_current->GetPositionSample() : 0);
}

long long LCutListAudioSource::GetEndSample() const
{
    return m_list.GetLength();
}

// Segments can only be opened forwards, so a target before the current one starts again from the
// head. With lengths 100 and 50, frame 120 opens the second segment, making m_finished 100, and
// seeks to 20 in it. Frame 100 stays at the end of the first, and the next Read moves on.
void LCutListAudioSource::Seek(long long frame)
{
    if (frame == GetPositionSample())
        return;
    if (frame < m_finished)
        Restart();
    if (!m_current)
        return;
    while (m_next && m_finished + m_current->GetEndSample() < frame)
        OpenNextSegment();
    m_current->Seek(frame - m_finished);
}

// --- The recording sink ---

LCutListAudioSink::LCutListAudioSink(LCutListAudio* list, int rate, unsigned char channels, const char*)
    : LSoundSinkBase(rate, channels, -1), m_list(list)
{
    const unsigned short item = gLSoundCache.ItemCreateNewAndIncRef();
    // Built empty on purpose: the constructor that takes an item would add a second reference that
    // nothing releases.
    m_segment = new LCutListSegment();
    m_segment->m_item = item; // the allocation's reference is the segment's
    // The writer gets at least one channel; a sink opened with 0 channels is marked failed below.
    m_writer = new LSoundCachePeakWriter(item, channels ? channels : 1);
    if (!m_writer->IsOpen() || item >= kLSoundCacheItemInvalid || channels == 0)
        SetFailed();
}

// The writer finishes first, so that the item is complete when the list receives it. The list's
// copy takes its own reference before deleting m_segment drops the sink's; the other way round the
// item could lose its last reference.
LCutListAudioSink::~LCutListAudioSink()
{
    if (!m_writer->Finish())
        SetFailed();
    m_segment->m_length = m_framesWritten - m_segment->m_start;
    if (m_list)
        m_list->SetSingleCutListSegment(*m_segment, GetSampleRate(), GetChannels());
    char path[260];
    if (!gLSoundCache.GetFilePath(m_segment->m_item, path, ".audinfo") ||
        !LSoundCacheItemAudioInfoWrite(path, GetSampleRate(), GetChannels()))
        SetFailed();
    delete m_writer;
    delete m_segment;
}

void LCutListAudioSink::Write(const float* frames, long long count)
{
    if (count <= 0)
        return;
    m_framesWritten += count;
    if (!m_writer->Write(frames, count, true))
        SetFailed();
}

void LCutListAudioSink::Seek(long long frame)
{
    m_framesWritten = frame;
    m_writer->Seek(frame);
}

// Loads a source into a new cache item and makes it the list's only segment. The reference taken
// here protects the item while it is filled: the count goes from 1 to 2 with the local segment and
// 3 with the list's copy, then back to 1, the list's own. When loading fails, DecRef gives up the
// only reference and the list keeps its old content.
LProcessResult Process(LProcessInterface& process, LCutListAudioLoadSource& job)
{
    const unsigned short item = gLSoundCache.ItemCreateNewAndIncRef();
    if (item >= kLSoundCacheItemInvalid)
        return LProcessResultFailed;
    long long frames = 0;
    LProcessResult result = LSoundCacheItemAdd(process, job.m_source, item, frames);
    if (result == LProcessResultDone) {
        LCutListSegment segment(item, frames, 1.0f, 0);
        job.m_list.SetSingleCutListSegment(segment, job.m_source->GetSampleRate(), job.m_source->GetChannels());
    }
    gLSoundCache.DecRef(item);
    if (result == LProcessResultDone && job.m_list.m_segments.IsEmpty())
        result = LProcessResultFailed;
    return result;
}
