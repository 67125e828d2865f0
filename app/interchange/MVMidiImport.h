#pragma once

#include <cstdio>

// The MIDI import: a loaded song becomes the working tracks that turn into
// staves (MVMidiImportPreprocess.cpp), bars are made as the notes reach
// them and tick spans become note values (MVMidiImportBars.cpp), and the
// tracks are walked into notes, chords, rests, ties, triplets and pedal
// lines (MVMidiImportConvert.cpp).

#include <cstdint>

#include "app/model/MVScore.h"
#include "library/core/LProcess.h"
#include "library/core/LVector.h"
#include "library/midi/LMidiSong.h"

class LMidiFile;

enum MVMidiImportClef : int32_t {
    MVMidiImportClefAuto = 0,
    MVMidiImportClefTreble = 1,
    MVMidiImportClefBass = 2,
    MVMidiImportClefAlto = 3,
    MVMidiImportClefTablature = 4,
    MVMidiImportClefPercussion = 5,
};

// What split means besides a key (24-119 when chosen in the dialog).
constexpr int32_t kMVMidiSplitNone = 0;
constexpr int32_t kMVMidiSplitAuto = -1;

// One track of the file and what becomes of it.
struct MVMidiImportTrack {
    int32_t track = 0;
    bool import = true;
    int32_t clef = MVMidiImportClefAuto;
    int32_t split = kMVMidiSplitNone;
};

// The import options; every import starts from these defaults.
struct MVMidiImportConfig {
    // false: the chosen tracks become staves; true: every track is merged
    // and regrouped by channel.
    bool channelsAsStaves = false;
    // 0 none, 1 quarter, 2 eighth, 3 sixteenth, 4 thirty-second, 5
    // sixty-fourth note.
    int32_t quantization = 0;
    bool triplets = true;
    // Kept with the record; nothing reads them.
    bool otherTuplets[5] = {};
    bool keySignatures = true;
    bool timeSignatures = true;
    bool tempoChanges = true;
    bool sustainPedals = false;
    LVector<MVMidiImportTrack> tracks;

    // One entry per track of the song, as a new import shows them: tracks
    // with notes imported, drums (channel 10) on a percussion stave.
    void SetDefaultTracks(const LMidiSong& song);
};

// One import run.
struct MVMidiToScore {
    char path[260] = {};
    MVScore* score = nullptr;
    // 0 none, 1 the import failed, 2 more tracks than a score takes as
    // staves, 3 the song is longer than kMVMidiImportMaxBars; error says
    // what and where.
    int32_t errorCode = 0;
    char error[260] = {};
    MVMidiImportConfig config;
};

// A note found by _FindNotesBetweenTicks: its note-on and note-off.
struct MVMidiNoteEventIndexPair {
    int64_t on = 0;
    int64_t off = 0;
};

// A note event's key, clamped to 127.
inline int MVMidiEventKey(const LMidiEvent& event)
{
    return event.data1 > 127 ? 127 : event.data1;
}

// For each note-on of a track, the index of the note-off that ends it (the
// track's count where none does); false without memory for the table.
bool MVMidiFindNoteOffs(const LMidiTrack& track, LVector<uint64_t>& ends);

// Bars times staves that an import may make: far beyond any real piece, so
// that a hostile tick or meter cannot ask for millions of bars.
constexpr uint64_t kMVMidiImportMaxCells = 1000000;
// Bars a song may last: a damaged delta puts an event days into the song,
// and a note tied to it across a hundred thousand bars takes minutes and
// gigabytes to build.
constexpr uint64_t kMVMidiImportMaxBars = 20000;
// Staves an import makes: a file of thousands of note tracks is no score,
// and every stave costs the layout of each bar.
constexpr uint64_t kMVMidiImportMaxStaves = 1000;

class MVMidiImport {
public:
    MVMidiImport(const LMidiSong& song, MVScore& score, const MVMidiImportConfig& config);
    MVMidiImport(const MVMidiImport&) = delete;
    MVMidiImport& operator=(const MVMidiImport&) = delete;

    // --- The run ---------------------------------------------------------
    // Loads job.path and converts it into job.score: 0 done, 1 stopped, 2
    // failed (error code 1).
    static LProcessResult Process(LProcessInterface& process, MVMidiToScore& job);
    // The same for a song already loaded from job.path; name gives the
    // score its title.
    static LProcessResult ProcessSong(LProcessInterface& process, MVMidiToScore& job, const LMidiSong& loaded,
                                      const char* name);
    // A file whose first track is only its song's name: name becomes that
    // name, and the first track, named after it for want of its own, loses
    // it.
    static void TakeSongTitle(LMidiFile& file, char (&name)[260]);
    // Status line 0 names the file, shortened to 50 characters; progress 0.
    static void ShowFile(LProcessInterface& process, const char* path);
    // The conversion after the file is named.
    static LProcessResult ConvertSong(LProcessInterface& process, MVMidiToScore& job, const LMidiSong& loaded,
                                      const char* name);

    // --- Preprocessing ---------------------------------------------------
    static LMidiSong _PreprocessMidi(const LMidiSong& song, MVMidiImportConfig& config, LProcessInterface& process);
    static LMidiSong _RearrangeTracksByChannel(const LMidiSong& song, bool name);
    static bool _SplitTrackByPitch(LMidiSong& song, unsigned track, int split);
    static void _FindNotesBetweenTicks(LVector<MVMidiNoteEventIndexPair>& notes, const LMidiTrack& track, int from,
                                       int to);
    static void _QuantizeMidi(LMidiSong& song, const MVMidiImportConfig& config);
    static void _AlignTicks(int& start, int& end, int grid);

    // --- Bars ------------------------------------------------------------
    // kMVIndexNone when the bars up to the tick cannot be made.
    uint32_t _GetBarIndexFromMidiTick(int tick);
    int _GetBarTickFromMidiTick(int tick);
    int _AdjustBarCount(unsigned& count, int tick, const LMidiTimeSignatureEvent& signature);
    void _CreateBars(int tick, unsigned n, const MVTimeSignature& signature);
    static MVKeyType _MidiKeyToCSKey(const LMidiKeySignatureEvent& key);
    // The length in ticks of a bar of the signature.
    uint32_t BarTicks(const MVTimeSignature& signature) const;
    // The bars up to the one holding tick, counted from the meters without
    // making any (the bar a note ending on a bar line adds, which the import
    // trims, not counted).
    uint64_t BarsUpTo(int tick) const;

    // --- Note values -----------------------------------------------------
    static bool _SetNoteTypeFromDuration(unsigned ticks, unsigned division, MVScore& score, MVNote& note,
                                         int& remainder);
    // The tick length of a dotted value at a division.
    static unsigned NoteValueTicks(int type, unsigned dots, unsigned division);
    MVNote* _CreateNote(unsigned start, unsigned ticks, unsigned stave, int& remainder, bool rest);
    void _AttachNote(MVNote& note, MVVoice& voice);
    void _ResolveNotes(unsigned stave, unsigned from, unsigned to, LVector<MVNote*>& notes, int& remainder,
                       bool rest);
    MVPitch* _SetPitchFromMidiEvent(const LMidiEvent& event, MVNote& note);
    static bool _EstimateTriplet(unsigned ticks, unsigned division, MVNoteType& type, unsigned& dots);
    bool _CreateEstimatedTriplet(MVNote* first, MVNote* last, unsigned ticks);

    // --- Tracks ----------------------------------------------------------
    static int _GetInstrumentFromTrack(const LMidiTrack& track);
    static int _GetChannelFromTrack(const LMidiTrack& track);
    static void _ReverseMidiTrackList(LList<LMidiTrack>& tracks, LSizedArray<LMidiTrack*>& out);
    static void _ReverseMidiTrackList(const LList<LMidiTrack>& tracks, LSizedArray<const LMidiTrack*>& out);

    // --- Conversion ------------------------------------------------------
    // Places one working track's notes into stave, each at its own start
    // on the grid; false when stopped.
    bool ConvertTrack(LProcessInterface& process, const LMidiTrack& track, unsigned stave);
    void AddPedalLines(const LMidiTrack& track, unsigned stave);
    void SetClefs(unsigned stave, const MVMidiImportTrack* entry, const LMidiTrack* track);

    const LMidiSong& song;
    MVScore& score;
    const MVMidiImportConfig& config;
    unsigned division = 48;
    // The song's meters in tick order, those no bar can have left out, with
    // 4/4 at tick 0 in front when the first starts later.
    LVector<LMidiTimeSignatureEvent> meters;
    // The bars before each of them.
    LVector<uint64_t> meterBars;
    // One state for every pitch: it starts afresh at each cell's first
    // sounding note.
    MVAccidentalState accidentals;
    // Bars could not be made (too many asked for, or no memory).
    bool bFailed = false;
    // Why, and where: the first reason given.
    char failure[200] = {};
    // Sets bFailed and keeps the first reason.
    template <class... A>
    void Fail(const char* format, const A&... args)
    {
        bFailed = true;
        if (!failure[0])
            std::snprintf(failure, sizeof failure, format, args...);
    }
    // The track being converted (from 1), for the reasons.
    uint64_t trackNumber = 0;
    uint64_t maxCells = kMVMidiImportMaxCells;
    uint64_t maxBars = kMVMidiImportMaxBars;

private:
    // _AdjustBarCount; a completed meter adds only the bars it spans.
    int AdjustBarCount(unsigned& count, int tick, const LMidiTimeSignatureEvent& signature, bool completed);
    // The bars up to the one holding tick; count receives its number plus
    // one, the result is its start tick.
    int WalkBars(int tick, unsigned& count);
    // The index of the meter in force at tick; -1 when the default meter
    // holds (no meters, or meters not read).
    int64_t MeterAt(int tick) const;
    // Where the bar holding tick ends: its length on, or the next meter.
    int64_t BarEndTick(int64_t tick, const MVBar& bar);
    struct Placement;
    // The track's notes with their starts and ends on the grid, and the
    // bars they reach; false when stopped.
    bool CollectPlacement(LProcessInterface& process, const LMidiTrack& track, Placement& place);
    // The beats (or pairs of beats) whose starts fall on triplet positions
    // rather than on the grid.
    void FindTriplets(Placement& place);
    // The notes sounding from one point to the next (a rest when none),
    // split at bar lines and triplet spans into values that fill it.
    void WriteSpan(Placement& place, const LMidiTrack& track, unsigned stave, int64_t from, int64_t to,
                   const LVector<uint64_t>& sounding, uint64_t& barAt);
    void CloseTripletSpan(uint32_t unit);
    void TieOn(MVPitch* pitch);
    MVNote* tripletFirst = nullptr;
    MVNote* tripletLast = nullptr;
};
