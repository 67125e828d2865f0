#pragma once

#include <cstdint>

// Paper sizes: ids 1 to 26 index the table; 0 and 27 bound it.
typedef int32_t LPaperSizeID;

enum LPaperCategory : int32_t {
    LPaperCategoryNone = 0,
    LPaperCategoryISOA = 1,
    LPaperCategoryISOB = 2,
    LPaperCategoryNorthAmerican = 3,
    LPaperCategoryUserDefined = 4,
    LPaperCategoryThermal = 5,
};

struct LPaperSizeEntry {
    LPaperSizeID id;
    double widthMm;
    double heightMm;
    LPaperCategory category;
    const char* shortName;
    const char* displayName;
};

constexpr LPaperSizeID kLPaperSizeFirst = 1;
constexpr LPaperSizeID kLPaperSizeLast = 26;
constexpr int kLPaperSizeRowCount = 28;
// A page of its own size, matching no row.
constexpr LPaperSizeID kLPaperSizeCustom = 28;

// Row i has id i.
extern const LPaperSizeEntry LPaperSizeArray[kLPaperSizeRowCount];

// Portrait millimetres of ids 1 to 26; 0 and 0 for any other id.
void LPaperSizeGetPhysicalDimensionsMm(LPaperSizeID id, double& width, double& height);
// Millimetres / 25.4 x dots per inch, truncated; for an id without
// dimensions the outputs are left as they are.
void LPaperSizeGetPhysicalDimensionsInPixels(LPaperSizeID id, unsigned long dotsPerInch,
                                             unsigned long& width, unsigned long& height);

// Walks the sizes a user picks from: the A and B series and the North
// American sizes (ids 1 to 21). Call Next before each IsValid.
class LPaperSizeIterator {
public:
    LPaperSizeIterator() = default;

    virtual bool IsValid();
    virtual void Next();
    virtual ~LPaperSizeIterator() = default;

    // The current row's id and category; 0 without row.
    LPaperSizeID GetPaperSize() const;
    LPaperCategory GetPaperCategory() const;
    // The empty text outside ids 1 to 26.
    const char* GetDisplayName() const;

private:
    LPaperSizeID m_id = 0;
    const LPaperSizeEntry* m_row = nullptr;
};
