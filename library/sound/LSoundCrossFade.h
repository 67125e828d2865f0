#pragma once

#include "library/sound/LSoundProcess.h"

// Records what was played in a ring indexed by play position, so that a
// source opened after a jump starts with a fade from what was heard there.
class LCrossFadeSource {
public:
    static constexpr long long kRingSamples = 1LL << 21;

    LCrossFadeSource();
    LCrossFadeSource(const LCrossFadeSource&) = delete;
    LCrossFadeSource& operator=(const LCrossFadeSource&) = delete;
    ~LCrossFadeSource() { delete[] m_ring; }

    void DoCrossFade(bool fade) { m_fade = fade; }
    bool IsCrossFadePending() const { return m_fade; }
    void Clear();
    LSoundSource OpenSource(LSoundSource& input);

    const float* GetRing() const { return m_ring; }
    long long GetWriteIndex() const { return m_write; }

private:
    friend class LSRCCrossFade;

    float* m_ring = nullptr;
    long long m_write = 0;
    bool m_fade = false;
};

class LSRCCrossFade : public LSoundProcessBase {
public:
    static constexpr long long kWorkSamples = 262144;

    LSRCCrossFade(LCrossFadeSource& owner, LSoundSource& input);
    ~LSRCCrossFade() override { delete[] m_work; }

    void Read(float* buffer, long long frames) override;
    void Seek(long long frame) override;

private:
    void ReadBlock(float* buffer, long long frames);

    LCrossFadeSource& m_owner;
    float* m_work = nullptr;
};

// Plays a short window around a position over and over, the window's last
// F frames blended into its first F.
class LScrubSourceBase : public LSoundSourceBase {
public:
    LScrubSourceBase(LSoundSource& input, long long centre, long long length);
    ~LScrubSourceBase() override;

    void Read(float* buffer, long long frames) override;
    long long GetPositionSample() const override { return m_input->GetPositionSample(); }
    long long GetEndSample() const override { return m_input->GetEndSample(); }
    void Seek(long long frame) override;

    // Moves the window to a new centre.
    void Recentre(long long centre);

    long long GetWindowLength() const { return m_window; }
    long long GetWindowStart() const { return m_start; }
    long long GetLoopEnd() const { return m_loopEnd; }
    long long GetFadeLength() const { return m_fade; }

private:
    LSoundSource m_input;
    long long m_window;
    long long m_start = 0;
    long long m_fade;
    long long m_loopEnd = 0;
    float m_step;
    float* m_tail = nullptr;
    float* m_head = nullptr;
    bool m_firstPass = true;
};

// What the scrub controller needs of the sound player.
class LScrubPlayer {
public:
    virtual ~LScrubPlayer() = default;
    virtual bool IsOutputRunning() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsHeld() = 0;
    virtual void SetHeld(bool held) = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual LSoundSource& GetSource() = 0;
    virtual void SetStoredPosition(long long frame) = 0;
    virtual LCrossFadeSource& GetCrossFade() = 0;
    virtual void ResyncStart() = 0;
    virtual long long GetLagToWriteCursor() = 0;
    virtual void ResyncBuffer(bool refill) = 0;
    virtual void ResyncFinish() = 0;
};

// Steers the scrub source that a player plays.
class LScrub {
public:
    explicit LScrub(LScrubPlayer* player) : m_player(player) {}

    // The source is the player's (through its handle); null stops scrubbing.
    void SetScrubSource(LScrubSourceBase* source)
    {
        m_source = source;
        m_scrubbing = source != nullptr;
    }
    bool IsScrubbing() const { return m_scrubbing; }
    LScrubSourceBase* GetScrubSource() const { return m_source; }

    void SetPosition(long long frame);

private:
    LScrubPlayer* m_player;
    bool m_scrubbing = false;
    LScrubSourceBase* m_source = nullptr;
};
