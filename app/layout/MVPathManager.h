#pragma once

#include <atomic>
#include <cstdint>

#include "library/core/LStream.h"
#include "library/core/LString.h"
#include "library/core/LThread.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGraphicsPath.h"

// The glyph outlines of the notation: one text file of SVG-style path data
// per glyph, read once at start-up into a process-wide store. Layout reads
// the stored bounds to measure symbols; the nodes draw the outlines.
//
// Glyph files are in hundredths of a stave height, y down. Space type 1
// glyphs have their reference line one stave height below the file origin.

// One row of the glyph table.
struct MVGlyphTableRow {
    const char* displayName;
    const char* fileName;
    int32_t spaceType;
};

// The path-data reader. It accepts the dialect the glyph files are written
// in, quirks included: a number runs up to a separator (line feed, carriage
// return, space, comma) or a command letter, so "10-5" reads as 10; a
// number cut off by the end of the file is dropped; a tab anywhere fails
// the glyph.
class MVSvgPathDataParser {
public:
    // Bytes of one glyph file (or of a memory block), one at a time with
    // one byte of look-ahead.
    class File {
    public:
        File(LReadFileBuffered& file, uint64_t size) : m_file(&file), m_size(size) {}
        File(const void* data, uint64_t size) : m_data(static_cast<const unsigned char*>(data)), m_size(size) {}
        File(const File&) = delete;
        File& operator=(const File&) = delete;

        // The next byte, or -1 at the end; Peek leaves it for the next call.
        int Peek();
        int Get();

        // Set by ReadFloat for a number the store refuses (not finite or
        // far outside any glyph); the text is kept for the message.
        bool HasBadNumber() const { return m_badNumber; }
        const char* GetBadNumber() const { return m_badText; }
        void SetBadNumber(const char* text);

    private:
        LReadFileBuffered* m_file = nullptr;
        const unsigned char* m_data = nullptr;
        uint64_t m_size = 0;
        uint64_t m_position = 0;
        int m_next = -2;
        bool m_badNumber = false;
        char m_badText[64] = {};
    };

    // Glyph files larger than this are refused: no real glyph comes near it,
    // and a byte-wise parse of a huge file would stall start-up.
    static constexpr uint64_t kMaxFileSize = 1024 * 1024;
    // Numbers and points beyond these are refused, so that no later float
    // conversion or sum can overflow.
    static constexpr float kMaxNumber = 1.0e6f;
    static constexpr float kMaxCoordinate = 1.0e7f;

    // Reads the file into path (emptied first); true on success. On failure
    // error (260 bytes) receives the reason, possibly empty, and the path
    // keeps what was built so far.
    static bool Parse(const char* filePath, LGraphicsPath& path, char* error);
    // The same over a memory block.
    static bool ParseData(const void* data, uint64_t size, LGraphicsPath& path, char* error);
    static bool ParseFile(File& file, LGraphicsPath& path, char* error);

    // One number; false when none could be read (a command letter, a tab
    // or the end of the file comes first, or the number was refused).
    static bool ReadFloat(File& file, float& value);
    // Two numbers.
    static bool ReadPoint(File& file, LPointTemplate<float>& point);
};

// The process-wide glyph store.
class MVPathManager {
public:
    // A glyph outline with the bounds computed when it was loaded (stave
    // heights).
    class Path : public LGraphicsPath {
    public:
        LBoundingBox2T<float> bounds;
    };

    static constexpr uint32_t kGlyphCount = 136;
    // The "none" slot, always empty: index functions return it when there
    // is nothing to draw.
    static constexpr uint32_t kEmptyPath = 136;
    static constexpr uint32_t kPathCount = 137;
    static constexpr uint32_t kNumberPathCount = 100;

    MVPathManager() = default;
    MVPathManager(const MVPathManager&) = delete;
    MVPathManager& operator=(const MVPathManager&) = delete;

    static MVPathManager& GetInstance();

    static const MVGlyphTableRow& GetGlyphRow(uint32_t row);
    // The row of a glyph file name; kEmptyPath when the table has none.
    static uint32_t FindGlyph(const char* fileName);

    // The "paths" folder of the shipped data (the bundle's resources:
    // "data" beside the executable, else the system's share folder), into
    // a 260-byte buffer; false when the path does not fit.
    static bool GetShippedFolder(char* out);
    // Loads every row of the glyph table from folder. Error text goes to the
    // end of report; false when anything failed.
    bool LoadFromFolder(const char* folder, LStringLongTemplate<char>& report);
    // Loads one glyph file into slot (0 to 135); true on success, else the
    // reason in error (260 bytes).
    bool LoadPath(const char* folder, const char* file, uint32_t slot, int32_t spaceType, char* error);

    // Hundredths of a stave height to stave heights.
    static void ConvertPathUnits(int32_t spaceType, LGraphicsPath& path);

    // The glyph of a slot; the empty slot for an index out of range.
    const Path& GetPath(uint32_t index) const { return m_paths[index < kPathCount ? index : kEmptyPath]; }
    // The outline of n mod 100 built from the digit glyphs on first use;
    // safe from any thread (picture workers draw too).
    const Path& CheckNumberPath(uint32_t n);

    // Which stored outline a path is, by identity: a slot (0 to 136), a
    // number outline (kPathCount + n mod 100), or kNotStored for any other
    // path, however alike. Lets output that can share an outline (a PDF
    // document) define each glyph once.
    static constexpr uint32_t kStoredPathCount = kPathCount + kNumberPathCount;
    static constexpr uint32_t kNotStored = 0xFFFFFFFFu;
    uint32_t GetStoredIndex(const LGraphicsPath& path) const;

private:
    Path m_paths[kPathCount];
    Path m_numbers[kNumberPathCount];
    // Set once a number outline is built and never changes again.
    std::atomic<bool> m_numberBuilt[kNumberPathCount] = {};
    LLockObject m_numbersLock;
};

// Slot indices. Note types: 0 whole, 1 half, 2 quarter ... 6 sixty-fourth;
// rest positions in staff steps from the bottom line.
uint32_t MVRestPath(int32_t noteType, int32_t staffPosition);
uint32_t MVNoteHeadPath(int32_t noteHeadGroup, int32_t noteType);
uint32_t MVGetHandbellMarkPath(int32_t handbellMarkType);
