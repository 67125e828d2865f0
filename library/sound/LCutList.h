/*
 * Declares the cut list together with the sources that play it and the sink and load job that fill
 * it. A LCutListAudio owns its segments, and each segment holds a reference on its cache item.
 * Positions and lengths are in frames throughout, counted from the start of the list, the segment
 * or the item depending on the class.
 */
#pragma once

#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/core/LSDF.h"
#include "library/sound/LSoundCache.h"

// A piece of audio as segments of sound-cache items (or silence) played one
// after another; edits change the list, never the cached samples.

class LCutListSegment {
public:
    LCutListSegment* next = nullptr;

    LCutListSegment() = default;
    // Takes its own reference on the item.
    LCutListSegment(LSoundCacheItemHandle item, long long length, float gain, long long start);
    LCutListSegment(const LCutListSegment& other);
    // Memberwise assignment would overwrite m_item without releasing the old reference or taking a
    // new one.
    LCutListSegment& operator=(const LCutListSegment&) = delete;
    virtual ~LCutListSegment();

    // kLSoundCacheItemNone stands for silence. The destructor releases whatever is stored here, so
    // code that sets it directly must hand over a reference.
    LSoundCacheItemHandle m_item = kLSoundCacheItemNone;
    long long m_length = 0;
    float m_gain = 1.0f;
    // First frame used within the item: start 1,000 and length 500 play frames 1,000 to 1,499.
    long long m_start = 0;
    LList<LSDFUnknownChunk> m_unknown;
};

class LCutListAudio {
public:
    LCutListAudio() = default;
    LCutListAudio(const LCutListAudio& other);
    LCutListAudio& operator=(const LCutListAudio& other);
    virtual ~LCutListAudio() = default;

    void SetSingleCutListSegment(const LCutListSegment& segment, int rate, unsigned char channels);
    void EfInsert(long long position, const LCutListAudio& other);
    LSoundSource OpenSource() const;
    // The sink keeps a plain pointer to this list, which must stay in place until the sink is
    // destroyed; only then do the segments change.
    LSoundSink OpenSink(int rate, unsigned char channels, const char* unused);

    long long GetLength() const;
    uint64_t GetSegmentCount() const { return m_segments.GetCount(); }
    // Appends a copy (with its own reference).
    void AddSegment(const LCutListSegment& segment);
    void Clear() { m_segments.Clear(); }

    LList<LSDFUnknownChunk> m_unknown;
    // Rate and channels hold for every segment: the frame size used to read an item is derived
    // from m_channels, not from the item.
    int m_rate = 44100;
    unsigned char m_channels = 1;
    bool m_flag = false;
    // The CD track the audio was loaded from (from 1); 0 for other audio.
    int m_trackNumber = 0;
    LList<LCutListSegment> m_segments;

private:
    void CopyFrom(const LCutListAudio& other);
};

// Frames of an item's n.aud, at a gain.
class LCutListAudioCutSource : public LSoundSourceBase {
public:
    LCutListAudioCutSource(const LSoundCacheItemHandle& item, int rate, unsigned char channels, float gain);
    ~LCutListAudioCutSource() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override;
    long long GetEndSample() const override;

private:
    int m_fd = -1;
    long long m_frameSize;
    float m_gain;
    // Distance in frames outside the file, negative before its start and positive past its end.
    long long m_offset = 0;
    // Frames in the whole item, not in the segment.
    long long m_end = 0;
};

class LCutListSegmentSource : public LSoundSourceBase {
public:
    LCutListSegmentSource(const LCutListSegment& segment, int rate, unsigned char channels);

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override;
    long long GetEndSample() const override { return m_segment.m_length; }

private:
    // Not a copy: the segment must outlive this source.
    const LCutListSegment& m_segment;
    LSoundSource m_inner;
};

class LCutListAudioSource : public LSoundSourceBase {
public:
    explicit LCutListAudioSource(const LCutListAudio& list);
    ~LCutListAudioSource() override;

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override;
    long long GetEndSample() const override;

private:
    void OpenNextSegment();
    void Restart();

    // Never edited after construction, since m_next and the open segment source point into it.
    LCutListAudio m_list;
    LCutListSegmentSource* m_current = nullptr;
    const LCutListSegment* m_next = nullptr;
    // Total length of the segments before the current one.
    long long m_finished = 0;
};

class LCutListAudioSink : public LSoundSinkBase {
public:
    LCutListAudioSink(LCutListAudio* list, int rate, unsigned char channels, const char* unused);
    ~LCutListAudioSink() override;

    void Write(const float* frames, long long count) override;
    void Seek(long long frame) override;

private:
    // May be null; the recording is then released with the sink.
    LCutListAudio* m_list;
    LCutListSegment* m_segment;
    LSoundCachePeakWriter* m_writer;
};

// The list is held by reference and must outlive the job.
struct LCutListAudioLoadSource {
    LCutListAudioLoadSource(LCutListAudio& list, LSoundSource& source) : m_list(list), m_source(source) {}
    LCutListAudio& m_list;
    LSoundSource m_source;
};

LProcessResult Process(LProcessInterface& process, LCutListAudioLoadSource& job);
