#pragma once

// The score as a timed MIDI song: one track per stave, the tempo and
// time-signature lists, and a playback record for every note-on and
// note-off that ties it back to the pitches it sounds. Bars are walked in
// playing order through repeats, voltas and jump marks.

#include <cstdint>

#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/core/LVector.h"
#include "library/midi/LMidiSong.h"

// Song time: 2,048 ticks to the quarter note, 32 to one score time unit.
constexpr uint32_t kMVMidiTicksPerQuarter = 2048;
constexpr uint8_t kMVPercussionChannel = 9;
// A hostile score (huge play counts, jumps that feed each other) must not
// make the walk endless or the song huge: past either budget the
// conversion ends with 2.
constexpr uint32_t kMVScoreToMidiMaxBarVisits = 250000;
constexpr uint32_t kMVScoreToMidiMaxRecords = 16000000;

enum MVMidiEventType : uint32_t {
    MVMidiEventNoteOn = 0,
    MVMidiEventNoteOff = 1,
};

// One note-on or note-off: the pitch it sounds first, then the tied
// continuation pitches the same sounding note covers.
struct MVMidiEventData {
    MVMidiEventType kind = MVMidiEventNoteOn;
    LVector<MVPitch*> pitches;
};

// A bar met by the walk and how often.
struct MVPlaybackState {
    MVPlaybackState* next = nullptr;
    const MVBar* bar = nullptr;
    uint32_t count = 0;
    // The jump mark it records (0 for repeats and voltas).
    int32_t mark = 0;
};

struct MVTempoPoint {
    uint32_t tempo = 0;
    uint32_t beatUnit = 0;
    uint32_t offset = 0;  // ticks into the bar
};

// Written time into a bar that a fermata holds.
struct MVFermataSpan {
    double from = 0;
    double to = 0;
};

struct MVVelocityPoint {
    const MVCell* cell = nullptr;
    uint32_t time = 0;      // ticks into the cell's bar
    uint8_t velocity = 255;  // 255: not yet known
};

// A hairpin laid on the time line.
class MVTimedHairpin {
public:
    explicit MVTimedHairpin(const MVHairpin* h) : hairpin(h) { points.SetArrayCapacity(2); }

    void AddPoint(const MVVelocityPoint& point) { points.Add(point); }
    // Fills the unknown velocities between the known ones.
    void FinishInitialization();
    // One dynamic step past the start type in the hairpin's direction.
    uint8_t GetOneMoreStepVelocity() const;
    // 255 when the hairpin does not cover the note.
    uint8_t GetNoteVelocity(const MVBaseNote& note, uint32_t position) const;

    const MVHairpin* hairpin = nullptr;
    uint32_t startType = 19;
    LVector<MVVelocityPoint> points;
};

// Per bar, for the length of one conversion.
struct MVBarCacheParams {
    uint32_t duration = 0;
    bool tempoKnown = false;
    uint32_t tempo = 0;
    uint32_t beatUnit = 0;
    // The tempo in force at the end of the bar, for a walk that passes it.
    uint32_t endTempo = 0;
    uint32_t endBeatUnit = 0;
    LVector<MVTempoPoint> tempoPoints;
};

// The dynamics of one cell: the velocity in force at the end of its bar
// and its sorted marks.
struct MVCellDynamicsCache {
    uint8_t endVelocity = 255;
    bool marksFilled = false;
    LVector<MVTimedBindingItemRef<MVDynamics>> marks;
};

class MVScoreToMidi {
public:
    MVScoreToMidi(LMidiSong& song, const MVScore& score, LArray<MVMidiEventData>& records, bool silentEnd);
    MVScoreToMidi(const MVScoreToMidi&) = delete;
    MVScoreToMidi& operator=(const MVScoreToMidi&) = delete;
    ~MVScoreToMidi() { Reset(); }

    void SetStartNote(const MVNote* note);
    // 0 done, 1 stopped, 2 failed (nothing to play, or a budget reached).
    int Process(LProcessInterface& process);
    bool HasRepetition() const;
    void Reset();

    static MVPlaybackState* FindPlaybackState(LList<MVPlaybackState>& list, const MVBar* bar);
    static MVPlaybackState* FindPlaybackStateWithMaxPlayTimes(LList<MVPlaybackState>& list, const MVBar* bar);
    static void AppendSlientNote(uint32_t tick, LMidiTrack& track);
    int ApplyInstrument(LMidiTrack& track, const MVStave* stave) const;
    uint32_t GetBarDuration(const MVBar& bar);
    uint8_t GetNoteVelocity(const MVBaseNote& note, uint32_t position);
    static float GetArticulationPlaybackScale(const MVBaseNote& note);
    uint32_t GetPitchValue(const MVPitch& pitch) const;
    // The semitones a transposing stave sounds from its written pitch.
    static int64_t StaveTransposition(const MVStave& stave);
    static const MVPitch* GetFirstTiePitch(const MVPitch& pitch);
    uint32_t RecordCount() const { return m_recordCount; }

    // Previews: a cleared track with the stave's program change and the
    // note-ons of one pitch, note or chord symbol; true when events were made.
    bool MakeEventsNoteOn(LMidiTrack& track, const MVPitch& pitch);
    bool MakeEventsNoteOn(LMidiTrack& track, const MVBaseNote& note);
    bool MakeEventsNoteOn(LMidiTrack& track, const MVChord& chord);
    // Note-offs only when the off tick is later than the on tick.
    bool AppendePitchEventsNote(LMidiTrack& track, uint8_t channel, uint32_t onTick, uint32_t offTick,
                                const MVPitch* const* pitches, uint64_t count) const;
    static bool AppendChordEventsNote(LMidiTrack& track, uint8_t channel, uint32_t onTick, uint32_t offTick,
                                      const MVChordInfo& chord, uint8_t velocity, int32_t keyOffset);

    // Settings, read by Process.
    const MVBar* startBar = nullptr;
    const MVBar* endBar = nullptr;
    int32_t staveFilter = -1;
    uint32_t startTime = 0;
    uint32_t endTime = 0xFFFFFFFFu;
    uint8_t voiceMuted[4] = {0, 0, 0, 0};
    uint8_t playRepeats = 1;
    uint32_t tempoScale = 100;
    uint32_t tempoSampleStep = 2048;

private:
    struct TieState {
        const MVPitch* pitch = nullptr;
        int64_t record = -1;
        uint8_t key = 0;
    };

    // --- the walk
    int SetUp(LProcessInterface& process);
    int Walk(LProcessInterface& process);
    int Finish(LProcessInterface& process);
    bool PlayBar(LProcessInterface& process, uint32_t e, uint32_t& barLength, bool& stopped);
    // The cell whose notes a stave plays in a bar (a simile's source), null
    // for a stave not played.
    const MVCell* PlayedCell(uint32_t barIndex, uint32_t stave) const;
    // The bar's fermata stretches (written time, merged); false when the
    // played staves have no note at all in the bar.
    bool CollectFermatas(uint32_t barIndex);
    // The time a fermata adds to the written span from..to.
    double FermataHold(double from, double to) const;
    int32_t ChannelForStave(uint32_t staveIndex);
    void BuildInstrumentChannels(uint32_t barIndex);
    // Voltas: false when the bar is skipped, next receives the bar to go on with.
    bool VoltaPlays(uint32_t e, uint32_t& next);
    // Repeats and jumps after bar e was played; step says whether next is stepped on.
    bool RepeatsAndJumps(uint32_t e, uint32_t& next, bool& step);
    void UpdateTempoEvents(uint32_t barIndex, uint32_t barTick);
    void AppendTempoEvent(uint32_t tick, uint32_t tempo, uint32_t beatUnit, bool force);
    void EmitTimeSignature(const MVBar& bar, uint32_t tick);

    // --- note events
    void AppendEvent(MVMidiEventType kind, const MVPitch* pitch, uint32_t tick, uint8_t channel, uint8_t key,
                     uint8_t velocity, LMidiTrack& track);
    void AppendTiedPitch(MVMidiEventType kind, const MVPitch* pitch, int64_t record);
    uint32_t AddNoteEvents(const MVNote& note, uint32_t start, uint8_t velocity, uint8_t channel, LMidiTrack& track,
                           MVAccidentalState& accidentals, TieState* ties, float timeScale);
    uint32_t AddEventsForGraceNotes(const MVNote& note, uint32_t start, MVAccidentalState& accidentals,
                                    int octaveShift, uint8_t channel, LMidiTrack& track, float timeScale);
    bool AddTremoloPitchEvents(const MVBaseNote& note, uint32_t start, uint32_t length, uint8_t key,
                               uint8_t velocity, uint8_t channel, LMidiTrack& track, bool tiedOnward);
    bool AddGlissandoedPitchEvents(const MVPitch& pitch, uint32_t start, uint32_t length, uint8_t key,
                                   uint8_t velocity, uint8_t channel, LMidiTrack& track);
    bool AddShiftSlidePitchEvents(const MVPitch& pitch, uint32_t start, uint32_t length, uint8_t key,
                                  uint8_t velocity, uint8_t channel, LMidiTrack& track);
    // A semitone run from the key towards the target's, the target left out.
    bool AddChromaticRun(const MVPitch& pitch, const MVPitch& target, uint32_t start, uint32_t length, uint8_t key,
                         uint8_t velocity, uint8_t channel, LMidiTrack& track);
    // Plays the two-note tremolo the note belongs to over the note's span.
    bool AddTwoNoteTremoloPitchEvents(const MVNote& note, uint32_t start, uint32_t position, uint8_t channel,
                                      LMidiTrack& track, MVAccidentalState& accidentals, TieState* ties);
    void AddVibratoEvents(const MVNote& note, uint32_t start, uint8_t channel, LMidiTrack& track);
    static void EnterAccidental(MVAccidentalState& state, const MVPitch& pitch);
    bool GlissandoPlayed(const MVGlissando* glissando) const;

    // --- dynamics and tempo
    MVCellDynamicsCache* CellDynamics(uint32_t bar, uint32_t stave);
    const LVector<MVTimedBindingItemRef<MVDynamics>>* GetCellDynamics(uint32_t bar, uint32_t stave,
                                                                      uint8_t& velocity);
    const MVDynamics* FindCellInitialExplicitDynamicMark(uint32_t bar, uint32_t stave);
    uint8_t VelocityAtEndOfBar(int64_t bar, uint32_t stave);
    void PreprocessHairpin();
    void BuildTimedHairpin(MVTimedHairpin& timed, uint32_t stave);
    void UpdateTempoCache(uint32_t barIndex);
    void WalkTempoFrom(uint32_t from);
    bool BarTempoMarks(uint32_t bar, LVector<MVTimedBindingItemRef<MVDynamicTempo>>& out) const;

    LMidiSong& m_song;
    const MVScore& m_score;
    LArray<MVMidiEventData>& m_records;
    uint32_t m_recordCount = 0;
    uint32_t m_recordCapacity = 0;
    bool m_silentEnd = false;
    bool m_overBudget = false;
    LMidiTempoEvent m_currentTempo;
    LArray<MVBarCacheParams> m_barCache;
    LArray<MVCellDynamicsCache> m_cellDynamics;
    LArray<LVector<MVTimedHairpin*>> m_staveHairpins;
    uint32_t m_barCount = 0;
    uint32_t m_staveCount = 0;

    // Conversion state.
    uint32_t m_firstBar = 0;
    uint32_t m_lastBar = 0;
    LArray<MVAccidentalState> m_accidentals;
    LArray<TieState> m_ties;  // stave x voice x step
    LArray<LMidiTrack> m_tracks;
    LArray<int32_t> m_staveChannel;
    bool m_vibrato[16] = {};
    LVector<const MVGlissando*> m_playedGlissandi;
    LVector<MVFermataSpan> m_fermatas;
    LList<MVPlaybackState> m_repeats;
    LList<MVPlaybackState> m_passed;
    // Instrument and channel pairs for scores of 16 or more staves.
    uint8_t m_instrumentChannel[256] = {};
    bool m_instrumentHasChannel[256] = {};
    uint8_t m_nextFreeChannel = 0;
    int64_t m_repeatStart = -1;
    int64_t m_segno = -1;
    int64_t m_coda1 = -1;
    int64_t m_coda2 = -1;
    int64_t m_toCoda = -1;
    int64_t m_codaAfterToCoda = -1;
    int64_t m_lastVoltaBar = -1;
    // The pass through the repeated section being played, from 1.
    uint32_t m_pass = 1;
    bool m_endAfterBar = false;
    uint32_t m_barTick = 0;
    bool m_timeSignatureEmitted = false;
    MVTimeSignature m_lastTimeSignature;
};
