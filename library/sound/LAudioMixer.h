#pragma once

#include "library/core/LList.h"
#include "library/core/LThread.h"
#include "library/sound/LSoundSource.h"
#include "library/sound/LdB.h"

// One source of a mixer under its id, with the output channels each of its
// channels is routed to (-1 ends a routing) and their gains.
struct LAudioMixerSource {
    static constexpr int kChannels = 256;

    LAudioMixerSource* next = nullptr;
    LdB<signed char> gain[kChannels][kChannels];
    int routing[kChannels][kChannels];
    int id = 0;
    LSoundSource source;

    LAudioMixerSource();
    virtual ~LAudioMixerSource() = default;
};

// The mixed source: 44,100 Hz stereo, the sum of every entry's routed
// channels, not limited. It reads the mixer's list as it is (the mixer
// must outlive it); an owner that changes the entries while it plays holds
// the sound player's lock meanwhile.
class LAudioMixerSourceBase : public LSoundSourceBase {
public:
    static constexpr long long kScratchSamples = 2097152;

    LAudioMixerSourceBase(LList<LAudioMixerSource>& list, const bool& useSmallestEnd);
    ~LAudioMixerSourceBase() override;

    void Read(float* buffer, long long frames) override;
    long long GetPositionSample() const override;
    long long GetEndSample() const override;
    void Seek(long long frame) override;
    bool ControlMessage(int code, long* value) override;

private:
    void ReadSourceData(LAudioMixerSource& entry, float* buffer, long long frames);

    LList<LAudioMixerSource>& m_list;
    const bool& m_useSmallestEnd;
    float* m_scratch = nullptr;
};

class LAudioMixer {
public:
    explicit LAudioMixer(bool useSmallestEnd);
    ~LAudioMixer();
    LAudioMixer(const LAudioMixer&) = delete;
    LAudioMixer& operator=(const LAudioMixer&) = delete;

    void AddSource(LSoundSource& source, int id);
    void AddChannelDesignation(int id, int sourceChannel, int outputChannel);
    void UpdateSource(int id, LSoundSource& source);
    void DeleteSource(int id);
    bool DoesSourceExist(int id);
    void Clear();
    void SetUseSmallestEndSample(bool use);
    LSoundSource OpenSource();

private:
    LList<LAudioMixerSource> m_sources;
    LLockObject m_lock;
    bool m_useSmallestEnd;
    int m_rate = 44100;
};
