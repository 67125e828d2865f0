#pragma once

// The MusicXML import: one part-wise document, plain or in a compressed
// ".mxl" archive, read into an empty score. The readers live in one file
// per element group: the driver and archive (MVMusicXMLToScore.cpp), the
// score header and part list (MVMusicXMLHeader.cpp), measure attributes,
// barlines and sounds (MVMusicXMLAttributes.cpp), the note record
// (MVMusicXMLNoteReader.cpp), the placing of notes
// (MVMusicXMLNotePlacement.cpp) and the keeping apart of lyrics and
// dynamics (MVMusicXMLCollisions.cpp).

#include <cstdint>

#include "app/model/MVScore.h"
#include "library/core/LFontAttributes.h"
#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/core/LXML.h"
#include "platform/files/PZipArchive.h"

// Why an import failed: 1 no bar was read, 2 not a part-wise document, 3
// the file or archive could not be loaded; 0 (and anything else) unknown.
enum MVMusicXMLError : int {
    MVMusicXMLErrorNone = 0,
    MVMusicXMLErrorNoBars = 1,
    MVMusicXMLErrorInvalidFile = 2,
    MVMusicXMLErrorLoadFailed = 3,
};

// The text shown for an error code.
const char* MVMusicXMLErrorText(int code);

// The reading of a "type" attribute.
enum MVMusicXMLAttributeType : int {
    MVMusicXMLAttributeNone = 0,
    MVMusicXMLAttributeStart = 1,
    MVMusicXMLAttributeContinue = 2,
    MVMusicXMLAttributeStop = 3,
    MVMusicXMLAttributeChange = 4,
    MVMusicXMLAttributeSingle = 5,
    MVMusicXMLAttributeDiscontinue = 6,
    MVMusicXMLAttributeDown = 7,
    MVMusicXMLAttributeUp = 8,
    MVMusicXMLAttributeCrescendo = 9,
    MVMusicXMLAttributeDiminuendo = 10,
};
MVMusicXMLAttributeType MVMusicXMLGetAttributeType(const char* text);

enum MVMusicXMLSyllabicType : int {
    MVMusicXMLSyllabicNone = 0,
    MVMusicXMLSyllabicSingle = 1,
    MVMusicXMLSyllabicBegin = 2,
    MVMusicXMLSyllabicMiddle = 3,
    MVMusicXMLSyllabicEnd = 4,
};

enum MVMusicXMLNoteKind : int {
    MVMusicXMLKindNone = 0,
    MVMusicXMLKindNote = 1,
    MVMusicXMLKindRest = 2,
    MVMusicXMLKindGrace = 3,
    MVMusicXMLKindChord = 4,
};

// One syllable of a note.
struct MVMusicXMLLyric {
    MVMusicXMLLyric* next = nullptr;
    MVMusicXMLSyllabicType syllabic = MVMusicXMLSyllabicNone;
    MVMusicXMLAttributeType extend = MVMusicXMLAttributeNone;
    int verse = 1;
    // Which lyric line it belongs to: its "number" and "name" together.
    uint64_t line = 0;
    LStringLongTemplate<char> text;
};

// A lyric line of the part being read and the verse it takes.
struct MVMusicXMLLyricLine {
    uint64_t line = 0;
    int verse = 1;
};

// Starts and stops of slurs, tuplets and glissandi as a note record
// carries them (MVMusicXMLConnections.cpp).
struct MVSlurData {
    unsigned type = MVMusicXMLAttributeNone;
    int number = 0;
    // 0 above, 1 below, 2 automatic.
    unsigned placement = 2;
};
struct MVTupletData {
    unsigned type = MVMusicXMLAttributeNone;
    int number = 1;
    // "bracket": 0 not given (the layout decides), 1 "yes", 2 "no".
    uint8_t bracket = 0;
    // "show-number": -1 not given, else the tuplet's number mode ("none" 0,
    // "actual" 1, "both" 2).
    int showNumber = -1;
    int actual = 0;
};
struct MVGlissandoData {
    unsigned type = MVMusicXMLAttributeNone;
    int number = 0;
    // 1 straight line, 0 wavy.
    unsigned straight = 0;
};

// A "note" element as read, before anything of the score changes.
struct MVMusicXMLNote {
    MVMusicXMLNote() = default;
    MVMusicXMLNote(const MVMusicXMLNote&) = delete;
    MVMusicXMLNote& operator=(const MVMusicXMLNote&) = delete;

    int kind = MVMusicXMLKindNone;
    bool tieStart = false;
    // A "pitch" whose step or octave names no note: the note cannot be
    // placed.
    bool badPitch = false;
    // Diatonic step (middle C 35); -1 unknown.
    int pitchValue = -1;
    // The written key from step and octave (C4 60) before any alteration;
    // -1 unknown.
    int midiKey = -1;
    // The "alter" of "pitch", rounded to whole semitones (-2 to 2).
    int alter = 0;
    int duration = -1;
    int noteType = 7;
    int dots = 0;
    int voice = 0;
    // The "voice" number as written; 0 without one.
    int voiceNumber = 0;
    // The length that "duration" gives, in 256ths of a whole note: it
    // decides the note's time where "type" says otherwise.
    double units = 0;
    // "time-modification": actual and normal notes, 0 without one; the
    // normal type when it names one of the model's values, else 7.
    int timeActual = 0;
    int timeNormal = 0;
    int timeNormalType = 7;
    int timeNormalDots = 0;
    // A rest that fills its bar ("measure" "yes", or as long as the bar).
    bool measureRest = false;
    // A rest the file does not print ("print-object" "no").
    bool hiddenRest = false;
    // Sounding time beyond the written value that tied values carry (set
    // when placing a value longer than the model's longest).
    double tiedUnits = 0;
    // The time the placed value sounds in its voice: the duration, or
    // less where a written value shorter than the duration is kept (the
    // voice rests for the remainder).
    double voiceUnits = 0;
    // The value came from "type", not from the duration.
    bool writtenType = false;
    // The note starts or ends a two-note tremolo, whose notes the model
    // plays in half their value.
    bool twoNoteTremolo = false;
    // The written accidental (display only); 3 none.
    int accidental = MVAccidentalNone;
    int stem = MVOrientationAuto;
    LVector<int> accents;
    bool graceSlash = false;
    int tremolo = 0;
    int ornament = 0;
    int arpeggio = 0;
    int pauseMark = 0;
    int string = -1;
    int fret = -1;
    // The pitch's fingering or plucking value (1-10); 0 none.
    int fingering = 0;
    // The accidental of the note's ornament (or an editorial one over the
    // note) as a text, and its side: 0 above, 1 below.
    const char* markAccidental = nullptr;
    int markAccidentalPlacement = 0;
    int staff = 0;
    LList<MVMusicXMLLyric> lyrics;
    char instrumentId[260] = {};
    int notehead = 0;
    int dynamics = 19;
    LVector<MVSlurData> slurs;
    LVector<MVTupletData> tuplets;
    LVector<MVGlissandoData> glissandi;
};

// A grace note waiting for the next main note of its part.
struct MVMusicXMLGrace {
    MVMusicXMLGrace* next = nullptr;
    int kind = MVGraceAppoggiatura;
    int pitchValue = -1;
    int alter = 0;
    int accidental = MVAccidentalNone;
    int noteType = MVNoteTypeEighth;
};

// An ending that started and has not stopped.
struct MVMusicXMLVolta {
    MVMusicXMLVolta* next = nullptr;
    MVMusicXMLAttributeType type = MVMusicXMLAttributeStart;
    LStringLongTemplate<char> number;
    uint32_t startBar = 0;
};

// One "staff-tuning" entry.
struct MVMusicXMLTuning {
    MVMusicXMLTuning* next = nullptr;
    int line = 0;
    int key = 0;
};

// A percussion instrument of the part being read.
struct MVMusicXMLUnpitchedInstrument {
    MVMusicXMLUnpitchedInstrument* next = nullptr;
    char id[260] = {};
    char name[260] = {};
    unsigned key = 0;
};

// A positioned credit text while the credits are read.
struct MVCreditsData {
    MVCreditsData* next = nullptr;
    LStringLongTemplate<char> text;
    float x = 0;
    float y = 0;
    LFontAttributes font;
};

// A clef or key that an "attributes" element gave a stave of the part from
// a bar on, up to the bars that existed then. The bars are written as the
// part's measures reach them and the rest when the part ends, so that
// attributes repeated in every measure cost one pass over the bars, not
// one per measure, and a note always meets the key of its own bar.
struct MVMusicXMLStaveRun {
    bool pending = false;
    int value = 0;
    // The next bar to write, and the bar count when the run began.
    uint32_t from = 0;
    uint32_t end = 0;
    // A clef change read after notes of its bar, waiting for the next bar.
    bool deferred = false;
    // Bits (1 << clef) of every clef such changes named in the bar being
    // read: the candidates the bar may take.
    uint32_t midBarClefs = 0;
};

// Staves that one "staves" element may give a part.
constexpr int kMVMusicXMLMaxStavesPerPart = 32;
// The folders ".mxl" archives are unpacked into, in the user's cache
// folder: the prefix, the run's process id, a random tail.
constexpr const char kMVMusicXMLExtractionPrefix[] = "mxl-";
// Removes the extraction folders that killed runs left behind (copies of
// score content); the number removed. Called at start-up.
int MVMusicXMLRemoveLeftExtractionFolders();
// Cells (bars times staves) a document may make: far beyond any score, so
// that a small file of empty parts or measures cannot ask for gigabytes.
// A document that needs more is refused as invalid.
constexpr uint64_t kMVMusicXMLMaxCells = 1000000;
// The largest document text read, as for any XML file.
constexpr uint64_t kMVMusicXMLMaxDocumentBytes = 256ull << 20;
// A part's text at least this long gives its pages back once its tree is
// read.
constexpr uint64_t kMVMusicXMLDiscardedPartBytes = 1ull << 20;

// A place in the document's text: its byte offset, line and column.
struct MVMusicXMLTextMark {
    uint64_t offset = 0;
    uint64_t line = 1;
    uint64_t column = 1;
};

#include "app/interchange/MVMusicXMLPending.h"

// A jump or its target read from a "sound" element, the words or the sign
// of a direction: the bar mark it asks for, set on the bars once every part
// is read (MVMusicXMLAttributes.cpp).
struct MVMusicXMLJump {
    MVBarLineRepeat mark = MVBarRepeatNone;
    uint32_t bar = 0;
    // D.S. and D.C. without "al Fine" or "al Coda" in their words: the
    // score's Fine or To Coda decides.
    bool plainReturn = false;
    // Told by a "sound" element rather than words or a sign alone.
    bool sounding = false;
    // The words that name the mark: shown as the mark instead once it is set.
    MVMusicXMLCellText* words = nullptr;
};

class MVMusicXMLToScore {
public:
    MVMusicXMLToScore(const char* path, MVScore& score);
    MVMusicXMLToScore(const char* path, MVScore* score);
    MVMusicXMLToScore(const MVMusicXMLToScore&) = delete;
    MVMusicXMLToScore& operator=(const MVMusicXMLToScore&) = delete;
    ~MVMusicXMLToScore();

    // 0 done, 1 stopped, 2 failed (errorCode says why).
    LProcessResult ProcessScore(LProcessInterface* job);
    // Forgets what belongs to the part just read.
    void ClearPartsData();
    // The error code's text, followed by why when that is known (the XML
    // reader's line and column, the element that was refused).
    const char* GetErrorText() const;
    // The XML reader's error placed at a byte offset of the document text.
    void SetXMLErrorDetail(const char* error, uint64_t offset);
    // Names the part and measure (counted from 1) where reading failed.
    void NoteFailedPart(const LXMLElement& part);
    // Keeps the first cause given for a failure.
    template <class... A>
    void SetErrorDetail(const char* format, const A&... args)
    {
        if (errorDetail.GetLength())
            return;
        errorDetail.sprintf(format, args...);
    }
    // What a finished import left out, for the user (MVMusicXMLNotePlacement.cpp);
    // false, and text empty, when nothing was.
    bool GetWarningText(char* text, size_t size) const;

    // --- Score header and part list -------------------------------------
    void SetScoreCredits(MVScore& score, const LXMLElement& root);
    void SetScoreLayout(MVScore& score, const LXMLElement& root);
    void SetStaffAttributes(MVScore& score, MVStave& stave, const char* partId, const LXMLElement& root);
    // Bar numbers that leave out the measures the file does not count (a
    // pickup), and labels only where the file prints them.
    void NumberBars(MVScore& score) const;
    void HideAbbreviations(MVScore& score) const;
    void SetMidiInstruments(MVScore& score, MVStave& stave, const char* partId, const LXMLElement& root);
    static const LXMLElement* GetScorePartElement(const char* partId, const LXMLElement& root);
    // The same, through an index of the part list built on first use.
    const LXMLElement* FindScorePart(const char* partId, const LXMLElement& root);
    int GetUnpitchedMidi(const char* instrumentId) const;
    const char* GetUnpitchedInstrumentName(const char* instrumentId) const;
    int GetUnpitchedInstrument(MVScore& score, MVStave& stave, const MVMusicXMLNote& note);

    // Score texts wider than the page between its margins are set smaller;
    // staves shrink until the tallest system fits its page.
    void FitTextsToPage(MVScore& score);
    void FitSystemsToPages(MVScore& score);
    // A page's last system whose lyrics or dynamics reach into the bottom
    // margin goes to the next page (a page break at its first bar).
    void BreakPagesBeforeLowMarks(MVScore& score);
    float LowestMarkOnPage(const MVScore& score, const MVSystem& system) const;
    // Lyrics and dynamics kept apart (MVMusicXMLCollisions.cpp): bars whose
    // syllables or dynamics would touch the next note's are widened, with
    // their notes; dynamics under a stave that touch its lyrics go below
    // them.
    void SpreadNotesForMarks(MVScore& score);
    // The file's breaks after a system that spilled over into a short one
    // of ours are given up, and the systems' leftover room is shared by
    // their bars (MVMusicXMLSystemFit.cpp).
    void KeepFittingBreaks(MVScore& score);
    bool PressFileSystems(MVScore& score);
    void SpreadSystems(MVScore& score);
    void LowerDynamicsBelowLyrics(MVScore& score);
    void LowerCellDynamics(MVScore& score, MVBar& bar, MVCell& cell, float line);
    void SeparateSameTimeLyrics(MVScore& score, MVBar& bar, MVCell& cell, float line);

    // --- Measure attributes, barlines, print and sound ---------------------
    // False when the part's staves cannot take their cells.
    bool SetMeasureAttributes(MVScore& score, MVPart& part, MVBar& bar, const LXMLElement& attributes);
    void SetBarAttributes(MVScore& score, MVBar& bar, const LXMLElement& barline);
    void AddVolta(MVScore& score, MVBar& bar, const LXMLElement& ending);
    // A drawn bracket over bars first to last, unless one is there already.
    void AddVoltaBracket(MVScore& score, uint32_t first, uint32_t last, unsigned passes, bool open);
    void SetPrint(MVScore& score, MVBar& bar, const LXMLElement& print);
    void SetSound(MVScore& score, MVBar& bar, const LXMLElement& sound);
    // The jumps a "sound" element names (segno, coda, tocoda, fine,
    // dalsegno, dacapo); true when it names one. words: the direction's
    // words that tell the jump, or null.
    bool AddSoundJumps(const MVBar& bar, const LXMLElement& sound, MVMusicXMLCellText* words);
    // Words that name a jump ("D.C. al Fine", "To Coda", "Fine" ...);
    // MVBarRepeatNone for any other text.
    static MVBarLineRepeat GetJumpWordsMark(const char* text, bool& plainReturn);
    static bool SoundNamesJump(const LXMLElement& sound);
    void AddJump(MVBarLineRepeat mark, uint32_t bar, bool plainReturn, bool sounding, MVMusicXMLCellText* words);
    // The bar a coda sign or "sound coda" marks: the coda starts where it is
    // read, and the model's Coda stands on the bar before the coda.
    uint32_t GetCodaBar(const MVBar& bar) const;
    // Every part read: the jumps become the bars' marks, one a bar.
    void SetJumpMarks(MVScore& score);
    // Laid out: a Coda stands at the end of its bar, where the coda starts;
    // the other marks are drawn from the start of their bar, inside it.
    static void PlaceJumpMarks(MVScore& score);
    // Writes the clefs and keys of the runs up to a bar, and at the end of
    // a part all that still wait.
    void AdvanceStaveRuns(MVScore& score, MVPart& part, uint32_t bar);
    void FlushStaveRuns(MVScore& score, MVPart& part);
    // A bar read whole whose clef changed after its notes: it takes the
    // clef under which its notes need the fewer ledger lines.
    void ChooseMidBarClefs(MVScore& score, MVPart& part, const MVBar& bar);

    // --- Notes --------------------------------------------------------
    // False when the note's length cannot be written; it is then dropped.
    bool LoadNote(const LXMLElement& element, MVMusicXMLNote& note) const;
    // The record's value may change to what its duration says.
    void AddNote(MVScore& score, MVPart& part, MVBar& bar, MVMusicXMLNote& note);
    void AddForward(MVScore& score, MVPart& part, MVBar& bar, const LXMLElement& forward);
    // Moves the reading position back by the element's duration.
    void AddBackup(MVPart& part, MVBar& bar, const LXMLElement& backup);
    // Starts the time of a bar when the reading enters it.
    void EnterBarTime(MVPart& part, MVBar& bar);
    // The part ends: its open tuplets close and its voice table goes.
    void CloseVoiceTimes(MVScore& score);
    // The bar being left: voices that end early rest up to its end.
    void FinishBarTime();
    bool IsLayoutRestNote(const MVNote& note) const;
    // Spaces the notes of every bar by their durations within the bar's
    // width (MVMusicXMLNoteSpacing.cpp).
    void AdjustNoteLayout(MVScore& score);
    // Takes the spacer rests out of the score.
    void ClearLayoutRestNotes(MVScore& score);
    // Rests of one voice moved off the other voices' notes sounding with
    // them: up for the first and third voices, down for the others.
    void MoveRestsClearOfVoices(MVScore& score);

    // --- Slurs, tuplets and glissandi (MVMusicXMLConnections.cpp) -------
    void LoadConnections(const LXMLElement& element, const LXMLElement& notations, MVMusicXMLNote& note) const;
    void GetTuplets(const LXMLElement& notations, const LXMLElement& element, LVector<MVTupletData>& out) const;
    void GetGlissandos(const LXMLElement& notations, LVector<MVGlissandoData>& out) const;
    bool IsStraightGlissandoSaved(int number) const;
    // Keeps a start or stop of the placed note; PairSlurs joins them once
    // the part is read.
    void AddSlur(MVScore& score, MVNote& note, const MVSlurData& slur, const MVMusicXMLNote& record);
    void PairSlurs(MVScore& score);
    void AddGlissando(MVScore& score, MVPitch& pitch, const MVGlissandoData& glissando);
    // What a placed note, rest or chord pitch takes of its record: the
    // connections and the directions waiting for it.
    void BindPlacedNote(MVScore& score, MVNote& note, MVPitch* pitch, const MVMusicXMLNote& record);
    void BindPlacedRest(MVScore& score, MVNote& rest, const MVMusicXMLNote& record);
    void BindChordPitch(MVScore& score, MVNote& note, MVPitch* pitch, const MVMusicXMLNote& record);

    // --- Directions and harmony (MVMusicXMLDirections.cpp) ---------------
    void AddDirection(MVScore& score, MVPart& part, MVBar& bar, const LXMLElement& direction);
    // One "direction-type" of a direction, at the direction's stave cell.
    void AddDirectionType(MVScore& score, MVPart& part, MVBar& bar, MVCell& cell, int placement, unsigned staff,
                          const LXMLElement& direction, const LXMLElement& directionType);
    static const char* GetDirectionType(const LXMLElement& directionType);
    void SaveDynamics(int placement, unsigned staff, const LXMLElement& directionType);
    void SaveDynamicsText(int placement, unsigned staff, const LXMLElement& dynamics);
    // A text waiting for its note, in the word font at the element's size.
    MVMusicXMLCellText* SaveText(const char* text, int placement, unsigned staff, const LXMLElement& element);
    void AddOctaveMarkCell(MVCell& cell, int placement, unsigned staff, const LXMLElement& directionType);
    void AddMetronome(MVScore& score, uint32_t bar, const LXMLElement& directionType);
    void SaveDirectiontText(int placement, unsigned staff, const LXMLElement& directionType);
    // "rehearsal": a bold text bound to the next note like "words".
    void SaveRehearsalText(int placement, unsigned staff, const LXMLElement& directionType);
    void AddHairpinCell(MVCell& cell, int number, unsigned staff);
    void AddOctaveMarkCell(MVCell& cell, int number, unsigned staff);
    void AddPedalCell(MVCell& cell, unsigned staff);
    void AddDynamicsNote(MVNote& note, unsigned staff, int ownDynamics);
    void BindPendingDynamics(MVNote& note, unsigned staff);
    // At a part's end: what no note of its stave took binds to the stave's
    // last note.
    void BindLeftDirections(MVScore& s, const MVPart& part);
    void UpdateLoadedDynamics(MVNote& note, int dynamics, int placement, unsigned staff);
    void AddOctaveMarkNote(MVBaseNote& note, unsigned staff);
    void AddPedalNote(MVBaseNote& note, unsigned staff);
    void AddDashesNote(MVBaseNote& note, unsigned staff);
    void AddHairpinNote(MVBaseNote& note, unsigned staff);
    void AddDirectionTextNote(MVNote& note, unsigned staff);
    // The marks of one notehead onto its new pitch, and the texts the note
    // element gives its note.
    void SetPitchMarks(MVPitch& pitch, MVBaseNote& target, const MVMusicXMLNote& note);
    void AddFretBoardNote(MVNote& note);
    void AddFretBoard(const LXMLElement& harmony);
    static bool GetFretBoardName(const LXMLElement& harmony, char* name);
    static void GetFretBoardFrame(const LXMLElement& harmony, MVChordInfo& chord);
    // The octaves the open shifts of the part add to a pitch of the stave.
    int GetOctaveOffset(int staff) const;
    // Before a note element: an octave shift just opened follows the note
    // onto another stave when the note's voice belongs to the shift's stave
    // (a voice crossing to the stave above), and a voice's first note tells
    // the stave it belongs to.
    void FollowVoiceStaves(const LXMLElement& note);
    // The part ends: its open marks end in its last bar and its shifts end.
    void CloseOpenMarks(MVScore& score, MVPart& part);

    // --- Passes: clearance, dynamics, words, chords (MVMusicXMLPasses.cpp)
    // The clearance rule: y raised (above) or lowered (below) clear of the
    // note; placement 0 above, 1 below.
    static float AdjustAttachmentPositionY(const MVScore& score, const MVBaseNote& note, int placement, float y);
    static float AdjustAttachmentPositionY(const MVScore& score, const MVCell& cell, int placement, float y, float x1,
                                           float x2);
    static float AdjustAttachmentPositionY(const MVScore& score, const MVCell& cell, int placement, bool fromStart,
                                           float y, float x);
    void AttachDynamics(MVScore& score);
    void AttachDirectionText(MVScore& score);
    void AttachFretBoard(MVScore& score);

    // --- Passes: range marks, lyrics, stave room (MVMusicXMLRangePasses.cpp)
    void AttachPedals(MVScore& score);
    void AttachDashes(MVScore& score);
    void AttachHairpins(MVScore& score);
    void AttachOctaveMarks(MVScore& score);
    void AttachLyrics(MVScore& score);
    void AttachLyrics(MVScore& score, MVNote& note, float base, float& lowest);
    void AttachLoadedLyric(MVScore& score, const MVMusicXMLLoadedLyric& loaded, float base, float& lowest);
    void AdjustRangemarkStaveSpacing(MVScore& score, MVCell& startCell, MVCell& endCell, int placement, float y,
                                     float x1, float x2);
    void AdjustSystemStaveSpacing(MVScore& score, MVSystem& system, uint32_t stave, float lowest);
    // The last pass: every text, dynamic, chord symbol and metronome mark
    // of a cell that meets a notehead, stem, accidental, slur or lyric of
    // its bar, or a mark placed before it, moves out on its own side until
    // it is clear; a system whose marks reach into the lyrics or low marks
    // of the system above moves down.
    void KeepMarksClear(MVScore& score);
    void KeepCellMarksClear(MVScore& score, MVCell& cell);
    // A tuplet over a lower stave: the stave above moves up until its notes
    // and stems clear the bracket and number.
    void KeepTupletsUnderTheStaveAbove(MVScore& score, MVCell& cell);
    // And a slur over a lower stave that rises into the space above it.
    void KeepSlursUnderTheStaveAbove(MVScore& score);

    // --- Members ------------------------------------------------------
    char path[260] = {};
    MVScore* score = nullptr;
    int divisions = 1;
    int octaveOffset = 0;
    LList<MVMusicXMLGrace> graceNotes;
    LList<MVMusicXMLVolta> openEndings;
    LVector<MVMusicXMLJump> jumps;
    LList<MVMusicXMLUnpitchedInstrument> unpitchedInstruments;
    int errorCode = MVMusicXMLErrorNone;
    LStringLongTemplate<char> errorDetail;
    // The archive's root file, as its container names it.
    char rootFileName[260] = {};
    LVector<const LXMLElement*> scorePartIndex;
    const LXMLElement* scorePartIndexRoot = nullptr;
    // Measures of the part being read so far.
    uint32_t measuresRead = 0;
    // The bars of the first part's measures that the file leaves out of
    // the count ("implicit"), ascending.
    LVector<uint32_t> uncountedBars;
    // Parts whose name is printed, and how many of those hide their
    // abbreviation.
    uint32_t namesShown = 0;
    uint32_t abbreviationsHidden = 0;
    mutable LStringLongTemplate<char> errorMessage;
    MVBaseNote* lastNote = nullptr;
    LFontAttributes lyricFont;
    LFontAttributes wordFont;
    LVector<MVNote*> spacerRests;
    // Time in the bar being read (MVMusicXMLNotePlacement.cpp): the
    // reading position and the onset of the last note, in 256ths of a
    // whole note from the bar's start; the four voices of every stave of
    // the part; where each MusicXML voice went.
    double barTime = 0;
    double chordOnset = 0;
    // The furthest the reading came in the bar.
    double barLength = 0;
    MVBar* timeBar = nullptr;
    const MVPart* timePart = nullptr;
    LVector<MVMusicXMLVoiceTime> voiceTimes;
    LVector<MVMusicXMLVoiceSlot> voiceSlots;
    // The tied notes that continue the last note where its value needs
    // more than one of the model's (a long), first to last.
    LVector<MVNote*> lastPieces;
    // Notes and rests for which no voice of their stave was free at their
    // time (the model holds four voices a stave).
    uint64_t unplacedNotes = 0;
    // Notes (grace notes and chord notes too) on a staff number past the
    // part's staves.
    uint64_t undeclaredStaffNotes = 0;
    // Notes and rests without a usable length (neither a duration nor a
    // type, or longer than any bar); the note reader counts its refusals.
    mutable uint64_t valuelessNotes = 0;
    // Notes whose pitch names no note (a step "Q", an octave of 12).
    uint64_t badPitchNotes = 0;
    // The first note left out: its bar and part and why, for the warning.
    mutable char firstProblem[200] = {};
    // The number and part of the measure being read, copied: the measure's
    // tree goes before its part is closed.
    char measureNumber[24] = {};
    char measurePart[48] = {};
    // Keeps what as the first problem when none is kept yet.
    void NoteProblem(const char* what) const;
    // Time signatures beyond what a bar holds, kept as the nearest it
    // holds: how many, and the first of them told in words.
    uint64_t clampedMeters = 0;
    LStringLongTemplate<char> clampedMeter;
    // What the document holds beside its root element (not well-formed),
    // told as left out.
    LStringLongTemplate<char> strayContent;
    // What an ".mxl" archive may unpack to, and the cells a document may
    // make.
    PZipLimits zipLimits;
    uint64_t maxCells = kMVMusicXMLMaxCells;
    // The clef and key runs of the staves of the part being read, by stave
    // of the part.
    LVector<MVMusicXMLStaveRun> clefRuns;
    LVector<MVMusicXMLStaveRun> keyRuns;
    // The capo in the open strings of each tablature stave, by score stave.
    LVector<int> tabCapos;
    // Connections, directions and harmony.
    LVector<MVMusicXMLSlurEnd> slurEnds;
    LList<MVMusicXMLTuplet> tupletStarts;
    LList<MVMusicXMLGlissando> glissandoStarts;
    LList<MVMusicXMLDynamics> pendingDynamics;
    LList<MVMusicXMLLoadedDynamics> loadedDynamics;
    LList<MVMusicXMLRangeMark<MVHairpinType>> hairpins;
    LList<MVMusicXMLRangeMark<MVOctaveMarkType>> octaveMarks;
    LList<MVMusicXMLRangeMark<MVPedalLineType>> pedalLines;
    LList<MVMusicXMLRangeMark<MVGuitarLineType>> dashLines;
    // Newest first, as the other lists; the passes take them in reading
    // order. unbound* count the newest entries still without a note.
    LList<MVMusicXMLCellText> directionWords;
    // Texts a note element gives its own note (ornament accidentals),
    // bound already; placed with the words.
    LList<MVMusicXMLCellText> noteTexts;
    LList<MVMusicXMLLoadedLyric> loadedLyrics;
    // The verse each lyric line of the part went to (MVMusicXMLConnections.cpp).
    LVector<MVMusicXMLLyricLine> lyricLines;
    LList<MVMusicXMLFretBoard> fretBoards;
    uint64_t unboundWords = 0;
    uint64_t unboundFretBoards = 0;
    // The range marks not yet stopped, so that binding a note does not
    // walk every mark read so far.
    LVector<MVMusicXMLRangeMark<MVHairpinType>*> openHairpins;
    LVector<MVMusicXMLRangeMark<MVOctaveMarkType>*> openOctaveMarks;
    // The stave (0-based) of the first note of each voice of the part, -1
    // before it.
    int voiceStaves[64] = {};
    LVector<MVMusicXMLRangeMark<MVPedalLineType>*> openPedalLines;
    LVector<MVMusicXMLRangeMark<MVGuitarLineType>*> openDashLines;
    // The part being read, for the octave shifts.
    const MVPart* currentPart = nullptr;

private:
    // False when one more stave or bar would pass maxCells; the error code
    // is then set.
    bool RoomForStave();
    bool RoomForBar();
    LProcessResult LoadDocument(LProcessInterface& job, LXMLDocument& document, double& base);
    // The parts of the document's tree, or of the texts cut out of it, one
    // tree at a time. Each part's tree is freed once it is read.
    LProcessResult ReadParts(LProcessInterface& job, const LXMLElement& root);
    LProcessResult ReadPartTexts(LProcessInterface& job, const LXMLElement& root);
    LProcessResult ReadPart(LProcessInterface& job, const LXMLElement& root, LXMLElement& partElement);
    // A part read in three steps, so that its measures can come one tree
    // at a time: the part's staves from its element (attributes only is
    // enough), each measure, then the marks left open.
    LProcessResult BeginPart(const LXMLElement& root, const LXMLElement& partElement);
    LProcessResult ReadMeasure(LProcessInterface& job, const LXMLElement& measure);
    // The "measure" children of parent, in order.
    LProcessResult ReadMeasures(LProcessInterface& job, const LXMLElement& parent);
    LProcessResult EndPart(LProcessInterface& job);
    // One part's text, measure by measure.
    LProcessResult ReadPartText(LProcessInterface& job, const LXMLElement& root, uint64_t k);
    // The part being read.
    struct PartRead {
        MVPart* part = nullptr;
        uint32_t firstStave = 0;
        uint32_t barsAtStart = 0;
        uint32_t bar = 0;
        const char* id = "";
    } partRead;
    // The document's text while its parts wait, and their start and end
    // offsets in pairs; no bounds when the document was read whole. For
    // each part, partPieces from partPieceStarts[k / 2] on holds the end
    // of its start tag, the end of each child element and the start of
    // its end tag.
    LStringLongTemplate<char> documentText;
    LVector<uint64_t> partBounds;
    LVector<uint64_t> partPieces;
    LVector<uint64_t> partPieceStarts;
    // Where the text still held starts: the end of the last part read, for
    // the line and column of an error after it.
    MVMusicXMLTextMark textMark;
    void SetKeySignature(MVScore& score, MVPart& part, MVBar& bar, const LXMLElement& attributes);
    void SetClefSignature(MVScore& score, MVPart& part, MVBar& bar, const LXMLElement& attributes);
    void SetClefSignature(MVScore& score, MVStave& stave, uint32_t staveInPart, MVBar& bar, int clef);
    void SetStaffDetails(MVScore& score, MVPart& part, const LXMLElement& attributes);
    // "transpose": the instrument transposition of the part's staves, or
    // of the stave its "number" names.
    void SetTransposition(MVPart& part, const LXMLElement& attributes);
    void SetTuning(MVScore& score, MVStave& stave, const LXMLElement& details);
    void StartStaveRun(MVScore& score, MVPart& part, LVector<MVMusicXMLStaveRun>& runs, uint32_t staveInPart,
                       uint32_t bar, int value, bool clef);
    void WriteStaveRun(MVScore& score, MVStave& stave, MVMusicXMLStaveRun& run, uint32_t end, bool clef);

    void AddNoteToCell(MVScore& score, MVCell& cell, const MVMusicXMLNote& note);
    void AddNewNote(MVScore& score, MVVoice& voice, const MVMusicXMLNote& note);
    void AddRest(MVScore& score, MVVoice& voice, const MVMusicXMLNote& note);
    void AddChord(MVScore& score, MVBaseNote& last, const MVMusicXMLNote& note);
    void AddPitch(MVScore& score, MVNote& target, const MVMusicXMLNote& note);
    MVNote* AddGrandStaffNote(MVScore& score, MVVoice& voice, const MVMusicXMLNote& note);
    // Ties the host's pitches on through the tied notes that continue it.
    void TieChordPieces(MVScore& score, MVNote& host);
    void AddGraceNote(MVScore& score, MVNote& target);
    // The voice a note of the MusicXML voice takes on the stave at the
    // onset, claimed for it in this bar; -1 when all four are taken.
    int ChooseVoice(MVPart& part, int staff, int number, double onset);
    // Type, dots and tuplet ratio from what the duration says where the
    // written type disagrees; a whole-bar rest becomes the model's.
    void ResolveValue(const MVBar& bar, MVMusicXMLNote& note, double onset);
    MVMusicXMLVoiceTime* VoiceTime(int staff, int slot);
    // Rests from the voice's end up to the onset.
    void FillVoice(MVScore& score, MVVoice& voice, MVMusicXMLVoiceTime& time, double onset);
    // The values that sound the record's length: more than one when it is
    // longer than the model's longest value (tied notes, rests in a row).
    void TieOnPieces(MVScore& score, MVNote& note, const MVMusicXMLNote& record);
    // Tuplets of the voice: opened, filled and closed around each note.
    void PlaceTuplets(MVScore& score, MVMusicXMLVoiceTime& time, MVNote& note, const MVMusicXMLNote& record);
    void CloseTuplet(MVScore& score, MVMusicXMLVoiceTime& time);
    // The pitch of a record for the stave; false when a percussion note
    // names no known instrument.
    bool MakePitch(MVScore& score, MVStave& stave, const MVMusicXMLNote& note, MVBaseNote& target, MVPitch*& out);
    void SetTablaturePitchPosition(MVScore& score, MVStave& stave, MVPitch& pitch, const MVMusicXMLNote& note);
};

// The reading of a duration in divisions into 256ths of a whole note, and
// of such a length into a note type and dots; false when it is shorter than
// a 64th or not positive.
int MVMusicXMLDurationUnits(int duration, int divisions);
// The model's note type of a MusicXML "type" name: -1 for a breve, 0-6 for
// whole to 64th, 7 for anything else (a long, a 128th) or none.
int MVMusicXMLTypeOfName(const char* name);
// Counts of a "time-modification" beyond this are no rhythm anyone writes.
constexpr int kMVMusicXMLMaxTimeModification = 64;
bool MVMusicXMLNoteTypeFromUnits(int units, int& type, int& dots);
// 0-14 from "fifths", clamped to seven sharps or flats.
MVKeyType MVMusicXMLKeyFromFifths(int fifths);
// A "transpose" interval as the stave's octaves (0-9), direction and key
// (0-14, the sounding key of a written C), as playback sounds them: the
// key's tonic up, then the octaves in the direction; false for values out
// of range.
// Fingerings, plucking letters and a tremolo without a type, read after
// the note reader's own notations.
void MVMusicXMLReadNoteMarks(const LXMLElement& notations, MVMusicXMLNote& note);
bool MVMusicXMLTranspositionFromInterval(int diatonic, int chromatic, int octaveChange, int& octaves, bool& up,
                                         int& key);
// The clef type of a "clef" element; 9 for none.
int MVMusicXMLGetClefType(const LXMLElement& clef);
// The end barline type of a "barline" element.
int MVMusicXMLGetBarlineType(const LXMLElement& barline);
// The tempo of a "tempo" attribute, -1 when it is missing or out of range.
int MVMusicXMLGetBPM(const LXMLElement& element);
// Voice index 0-3 from a MusicXML voice number.
int MVMusicXMLFoldVoice(int number);

// The room a placed note's decorations take left of its head (grace notes,
// slide in, arpeggio, accidentals) and right of it (dots, slide out).
float MVMusicXMLLeftRoom(const MVBaseNote& note);
float MVMusicXMLRightRoom(const MVBaseNote& note);

// Element helpers over LXML.
const char* MVMusicXMLChildText(const LXMLElement& element, const char* name);
// The same of a child found already; "" for none.
const char* MVMusicXMLChildText(const LXMLElement* child);
const char* MVMusicXMLAttribute(const LXMLElement& element, const char* name, const char* fallback);
inline bool MVMusicXMLIs(const char* text, const char* literal)
{
    return text && __builtin_strcmp(text, literal) == 0;
}
// A decimal number of the text, or fallback when it holds none.
int MVMusicXMLParseInt(const char* text, int fallback);
double MVMusicXMLParseDouble(const char* text, double fallback);
// True when a syllable's text only draws a melisma's hyphens or extender
// line (hyphens, underscores, en and em dashes, spaces): it takes no room.
bool MVMusicXMLIsMelismaText(const char* text);
// What one note carries on one row (a verse 1 and up, its dynamics above
// -2 or below -1), from x + left to x + right, and the bar it stands in.
struct MVMusicXMLMarkSpan {
    uint32_t bar;
    uint32_t stave;
    int row;
    float x;
    float left;
    float right;
};
// The spans of the imported syllables and dynamics, sorted by bar, stave,
// row and place; false without memory.
bool MVMusicXMLCollectMarkSpans(const MVScore& s, const LList<MVMusicXMLLoadedLyric>& loadedLyrics,
                                const LList<MVMusicXMLLoadedDynamics>& loadedDynamics, const LFontAttributes& lyricFont,
                                LVector<MVMusicXMLMarkSpan>& spans);
