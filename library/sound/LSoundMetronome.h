#pragma once

#include "library/core/LList.h"
#include "library/sound/LSoundSource.h"

// One tempo change of a click track: from beat position (whole part only)
// on, tempo beats per minute.
struct LTempoChange {
    LTempoChange* next = nullptr;
    double position = 0;
    double tempo = 120;

    LTempoChange() = default;
    LTempoChange(double beat, double bpm) : position(beat), tempo(bpm) {}
    LTempoChange(const LTempoChange& other) : position(other.position), tempo(other.tempo) {}
    LTempoChange& operator=(const LTempoChange& other)
    {
        position = other.position;
        tempo = other.tempo;
        return *this;
    }
};

class LTempoChangeHelper {
public:
    // The fastest tempo in effect between two beat positions.
    static double GetMaxBPM(const LList<LTempoChange>& list, double from, double to);
};

// Frames per beat: tempos above 280 play at 280, 10 or less (or NaN) give a
// six-second beat; never below one frame.
long long LMetronomeFramesPerBeat(double bpm, int rate);

// The click track: accent, beat and sub-beat clicks on a grid that follows
// the tempo changes.
class LSRCMetronomeMultiTempo : public LSoundSourceBase {
public:
    LSRCMetronomeMultiTempo(LSoundSource accent, LSoundSource beat, const LList<LTempoChange>& tempos,
                            int beatsPerBar, int rate, unsigned char channels, long long endSample);
    ~LSRCMetronomeMultiTempo() override;

    void Read(float* buffer, long long frames) override;
    long long GetPositionSample() const override { return m_position; }
    long long GetEndSample() const override { return m_end; }
    void Seek(long long frame) override;

    void SetNumSubBeats(int count) { m_subBeats = count > 0 ? count : 0; }
    void SetSubBeatSound(LSoundSource& sound);
    // Copies beats-per-bar flags.
    void SetAccentFlags(const unsigned char* flags);

    long long MapBeatIdxToSamplePosition(int beat) const { return BeatStart(beat); }
    long long GetNextClick() const;
    void ChooseSoundBuffer();

    long long GetClickLength() const { return m_clickLength; }
    int GetChangeCount() const { return m_changeCount; }
    long long GetChangeStart(int i) const { return m_start[i]; }
    long long GetFramesPerBeat(int i) const { return m_framesPerBeat[i]; }
    long long GetCurrentBeat() const { return m_beat; }
    int GetCurrentSubBeat() const { return m_subBeat; }
    // 0 beat, 1 accent, 2 sub-beat.
    int GetCurrentClickKind() const;

private:
    long long BeatStart(long long beat) const;
    int ChangeAt(long long frame) const;
    // The sub-beat count of a change: none when its parts would be empty.
    int SubBeatsOf(int change) const;
    void Locate(long long frame);
    bool FillClick(float* buffer, LSoundSource& sound, long long frames);

    long long m_position = 0;
    long long m_beat = 0;
    int m_subBeat = 0;
    int m_beatsPerBar;
    int m_subBeats = 0;
    long long m_end;
    long long* m_start = nullptr;
    long long* m_firstBeat = nullptr;
    long long* m_framesPerBeat = nullptr;
    int m_changeCount = 0;
    int m_change = 0;
    float* m_beatClick = nullptr;
    float* m_accentClick = nullptr;
    float* m_subClick = nullptr;
    long long m_clickLength = 0;
    unsigned char* m_accents = nullptr;
    const float* m_click = nullptr;
};

// The settings of a click track; builds any number of sources.
class LMetronomeMultiTempoSource {
public:
    LMetronomeMultiTempoSource(const LList<LTempoChange>& tempos, int beatsPerBar, int rate,
                               unsigned char channels, long long endSample);
    LMetronomeMultiTempoSource(const LMetronomeMultiTempoSource&) = delete;
    LMetronomeMultiTempoSource& operator=(const LMetronomeMultiTempoSource&) = delete;
    ~LMetronomeMultiTempoSource();

    void SetAccentOnBeat(int beat, bool accent);
    void SetNumSubBeats(int count) { m_subBeats = count; }
    LSoundSource OpenSource(LSoundSource& accent, LSoundSource& beat, LSoundSource& subBeat);

private:
    LList<LTempoChange> m_tempos;
    int m_rate;
    unsigned char m_channels;
    long long m_end;
    int m_beatsPerBar;
    unsigned char* m_accents = nullptr;
    int m_subBeats = 0;
};
