#pragma once

#include <cstdint>

#include "library/core/LPtr.h"

template <class T>
class LStringShortTemplate;
template <class T>
class LSizedArray;
template <class S>
class LSDFReader;
template <class S>
class LSDFReaderChunk;
template <class S>
class LSDFWriter;
class LInputStreamBufferBase;
using LInputStreamBuffer = LInputStreamBufferBase;
class LOutputStreamByteArray;

// The tuning of a tablature stave: the open-string pitches (MIDI note
// numbers) of 1-12 strings, stored from firstString within 12 places.
// Places below firstString are strings hidden by a smaller count; they
// keep their notes so that a larger count brings them back.
class MVStringTuningProps {
public:
    static constexpr uint8_t kMaxStrings = 12;

    MVStringTuningProps() = default;
    // Program, variant, string count, fret count, extra and the notes from
    // the bottom string up. More than 12 strings are 12; without notes
    // there are no strings.
    MVStringTuningProps(uint8_t program, uint8_t variant, uint8_t count, uint8_t frets, uint8_t extra,
                        const uint8_t* notes);

    // Equal strings and fret range; the instrument plays no part.
    bool operator==(const MVStringTuningProps& other) const;
    bool operator!=(const MVStringTuningProps& other) const { return !(*this == other); }

    // count 0 changes nothing; more than 12 strings become 12. Without
    // pitches the strings kept keep theirs and each added string is a
    // fourth above the one before (at most 127).
    void SetTuning(unsigned count, const uint8_t* newPitches);
    // String 1 (index 0) is the top one, the last of the window; an index
    // past the strings or a note above 127 changes nothing.
    void SetStringTuning(uint8_t index, uint8_t note);
    // 1 to 12 strings, else nothing. Fewer hide the lowest strings; more
    // bring hidden ones back first, then add strings below, each a fourth
    // under the one above it (never below 0). The other strings keep
    // their notes.
    void SetStrings(uint8_t count);
    // " E2 A2 ..." from the bottom string up, appended.
    void GetNoteSequenceInSPN(LStringShortTemplate<char>& out, bool sharp) const;

    // The open pitch of string i (0 first); 0 outside the strings.
    uint8_t GetStringPitch(unsigned i) const;

    void UpdateRising();

    uint8_t instrument = 0;
    uint8_t setting = 0;
    uint8_t stringCount = 0;
    uint8_t highestFret = 21;
    uint8_t lowestFret = 0;
    uint8_t pitches[kMaxStrings] = {};
    bool bRising = false;
    uint8_t firstString = 0;
};

// A named tuning of the preset store.
struct MVStringTuningPreset {
    MVStringTuningPreset() = default;
    // A null or empty name is an empty one; longer than 259 bytes is cut at
    // a character boundary.
    MVStringTuningPreset(const char* presetName, uint8_t program, uint8_t variant, uint8_t count, uint8_t frets,
                         uint8_t extra, const uint8_t* notes);
    MVStringTuningPreset(const char* presetName, const MVStringTuningProps& props);

    // A 0x3481 record: its name and its tuning. False, with the preset
    // unchanged, for a record that gives no usable preset.
    bool Load(LSDFReader<LInputStreamBuffer>& reader, LSDFReaderChunk<LInputStreamBuffer>& chunk);
    bool Save(LSDFWriter<LOutputStreamByteArray>& writer) const;

    MVStringTuningPreset* next = nullptr;
    char name[260] = {};
    MVStringTuningProps tuning;
};

constexpr uint32_t kMVStringTuningFileType = 5;
constexpr uint16_t kMVStringTuningFileVersion = 3;
// A preset file larger than this is not read.
constexpr uint64_t kMVStringTuningFileMaxBytes = 4u << 20;

// The built-in tunings a stave gets when it becomes tablature, and the
// process-wide store of named presets: the built-in list in its fixed
// order and the user's own, sorted by name; names are unique across both.
// The user list is kept in "user_tuning.prs" in the user's own "tuning"
// folder: every change saves it, and the result of a change is that of
// the save.
class MVStringTuningPresets {
public:
    // Made on first use with the user's presets read.
    static MVStringTuningPresets& GetInstance();
    // The built-in presets only.
    MVStringTuningPresets();
    ~MVStringTuningPresets();
    MVStringTuningPresets(const MVStringTuningPresets&) = delete;
    MVStringTuningPresets& operator=(const MVStringTuningPresets&) = delete;

    // Builds the built-in list again and reads the user's presets.
    bool Init();

    // The built-in preset of the name (builtIn set), else the user one;
    // null for a null or empty name.
    const MVStringTuningPreset* FindPreset(const char* name, bool& builtIn) const;
    // The preset equal to the tuning, preferring one of the given name: a
    // built-in of that name, a user one of that name, then the first equal
    // built-in, then the first equal user preset. Without a name the first
    // equal built-in, else user preset.
    const MVStringTuningPreset* MatchTuning(const char* name, const MVStringTuningProps& tuning,
                                            bool& builtIn) const;
    // The first built-in, else user, preset of the program and strings.
    const MVStringTuningPreset* GetDefaultTuning(uint8_t program, uint8_t count) const;
    // False for a null or empty name or a tuning of 0 or more than 12
    // strings; a name in use sets exists and replaces nothing.
    bool AddPreset(const char* name, const MVStringTuningProps& tuning, bool& exists);
    // Only a user preset and a tuning of 1 to 12 strings; an equal tuning
    // changes nothing and gives false.
    bool UpdatePreset(const MVStringTuningPreset* preset, const MVStringTuningProps& tuning);
    // Only a user preset, and a non-empty name (cut to 259 bytes) that no
    // other preset has.
    bool RenamePreset(const MVStringTuningPreset* preset, const char* name);
    // Only a user preset; false when there is none of the name.
    bool DeletePreset(const char* name);
    const MVStringTuningPreset* GetBuiltInPresets() const { return m_builtIn; }
    const MVStringTuningPreset* GetUserPresets() const { return m_user; }

    // A missing file is no presets and true; a file that cannot be had or
    // is damaged gives false and keeps the presets read before the damage.
    bool LoadCustomizedPresets();
    // The whole file replaced in one step, or left as it was.
    bool SaveCustomizedPresets() const;
    // The file's bytes into the user list (which a preset list in them
    // replaces), and the list as a file's bytes.
    bool ReadCustomizedPresets(const void* data, uint64_t size);
    bool WriteCustomizedPresets(LSizedArray<unsigned char>& bytes) const;
    // "user_tuning.prs" in the user's private "tuning" folder, made when
    // missing; false without one.
    static bool GetCustomizedPresetsPath(char (&path)[260]);

    // Guitar strings: the standard six up to 6 strings, the eight-string
    // set up to 8, and fourths above that.
    static MVStringTuningProps GetInitialTuning(uint8_t instrument, uint8_t count);

    // Fills the tuning, allocating it when null, with the store's default
    // tuning for the instrument and count, else the initial one; count 0
    // is 1, above 12 is 12.
    static void MakeDefaultTuning(uint8_t instrument, uint8_t count, LPtr<MVStringTuningProps>& tuning);

private:
    MVStringTuningPreset* FindUser(const char* name) const;
    void SortUser();
    void BuildBuiltIn();
    static void FreeList(MVStringTuningPreset*& head);

    // Owned lists, linked through next.
    MVStringTuningPreset* m_builtIn = nullptr;
    MVStringTuningPreset* m_user = nullptr;
};
