#pragma once

#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/core/LThread.h"
#include "library/sound/LSoundProcess.h"

// A list of sources played one after another.
struct LSoundSourceCatItem {
    LSoundSourceCatItem* next = nullptr;
    LSoundSource source;
    long long durationMs = 0;
    virtual ~LSoundSourceCatItem() = default;
};

class LSoundSourceCat {
public:
    LSoundSourceCat() = default;
    LSoundSourceCat(const LSoundSourceCat& other) { CopyFrom(other); }
    LSoundSourceCat& operator=(const LSoundSourceCat& other);

    void AddSource(LSoundSource& source, long long durationMs = 0);
    LSoundSource OpenSource(int rate, unsigned char channels) const;

    const LList<LSoundSourceCatItem>& GetItems() const { return m_items; }

private:
    void CopyFrom(const LSoundSourceCat& other);
    LList<LSoundSourceCatItem> m_items;
};

class LSSRCCat : public LSoundSourceBase {
public:
    LSSRCCat(const LSoundSourceCat& list, int rate, unsigned char channels, float maxMagnitude);

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override;

private:
    void OpenNext();
    bool CurrentMissing() const { return m_current->GetError() != 0 || m_current.IsErrorSource(); }

    LSoundSourceCat m_list;
    const LSoundSourceCatItem* m_next = nullptr;
    long long m_position = 0;
    long long m_owed = 0;
    LSoundSource m_current;
};

// Two sources side by side as left and right of one stereo source.
class LSRCJoin : public LSoundSourceBase {
public:
    LSRCJoin(LSoundSource& left, LSoundSource& right);
    ~LSRCJoin() override { delete[] m_work; }

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;
    long long GetPositionSample() const override { return m_left->GetPositionSample(); }
    long long GetEndSample() const override { return m_left->GetEndSample(); }

private:
    LSoundSource m_left;
    LSoundSource m_right;
    float* m_work = nullptr;
};

// The copy job: pulls a source to its end into a sink, at the sink's rate
// and channel count, limiting peaks on request.
class LPRSourceToSink {
public:
    LPRSourceToSink(const char* status, LSoundSource& source, LSoundSink& sink, bool first = false,
                    bool limit = true)
        : m_status(status), m_source(source), m_sink(sink), m_first(first), m_limit(limit)
    {
    }

    const char* m_status;
    LSoundSource m_source;
    LSoundSink m_sink;
    bool m_first;
    bool m_limit;
    // Frames per buffer round (10 blocks); tests may make it smaller.
    long long m_roundFrames = 10 * kLSoundBlockFrames; // at most 64 blocks
};

LProcessResult Process(LProcessInterface& process, LPRSourceToSink& job);

template <class T>
LProcessResult Process(LProcessInterface& process, LProcessThreadData<T>& data);

template <>
LProcessResult Process<LPRSourceToSink>(LProcessInterface& process, LProcessThreadData<LPRSourceToSink>& data);
