/*
 * Holds the table of paper sizes and answers questions about a size from its id, which doubles as
 * the row index. The millimetre lookup checks the id and reads the row; the pixel lookup builds on
 * it and converts each side. LPaperSizeIterator steps through the same table, keeping an id and a
 * row pointer in step: it starts before the first row, so Next comes before IsValid and the
 * getters, and at the end the pointer is null and the id lies past the last valid one.
 */
#include "library/core/LPaperSize.h"

// Lookups index this array directly with an id, so a row inserted or moved without renumbering
// makes them return another size. Rows 0 and 27 have no dimensions and fail the id check; a new
// last size also means raising kLPaperSizeLast and kLPaperSizeRowCount.
const LPaperSizeEntry LPaperSizeArray[kLPaperSizeRowCount] = {
    {0, 0, 0, LPaperCategoryNone, "invalid", "Invalid"},
    {1, 841, 1189, LPaperCategoryISOA, "a0", "A0"},
    {2, 594, 841, LPaperCategoryISOA, "a1", "A1"},
    {3, 420, 594, LPaperCategoryISOA, "a2", "A2"},
    {4, 297, 420, LPaperCategoryISOA, "a3", "A3"},
    {5, 210, 297, LPaperCategoryISOA, "a4", "A4"},
    {6, 148, 210, LPaperCategoryISOA, "a5", "A5"},
    {7, 105, 148, LPaperCategoryISOA, "a6", "A6"},
    {8, 75, 105, LPaperCategoryISOA, "a7", "A7"},
    {9, 1000, 1414, LPaperCategoryISOB, "b0", "B0"},
    {10, 707, 1000, LPaperCategoryISOB, "b1", "B1"},
    {11, 500, 707, LPaperCategoryISOB, "b2", "B2"},
    {12, 353, 500, LPaperCategoryISOB, "b3", "B3"},
    {13, 250, 353, LPaperCategoryISOB, "b4", "B4"},
    {14, 176, 250, LPaperCategoryISOB, "b5", "B5"},
    {15, 125, 176, LPaperCategoryISOB, "b6", "B6"},
    {16, 88, 125, LPaperCategoryISOB, "b7", "B7"},
    {17, 140, 216, LPaperCategoryNorthAmerican, "usstatement", "Statement"},
    {18, 216, 279, LPaperCategoryNorthAmerican, "usletter", "Letter"},
    {19, 216, 356, LPaperCategoryNorthAmerican, "uslegal", "Legal"},
    {20, 279, 432, LPaperCategoryNorthAmerican, "usledger", "Ledger"},
    {21, 279, 432, LPaperCategoryNorthAmerican, "ustabloid", "Tabloid"},
    {22, 127.54, 178.54, LPaperCategoryUserDefined, "rerirumanual", "Manual"},
    {23, 56, 5000, LPaperCategoryThermal, "thermal56", "Thermal paper - 56mm"},
    {24, 57, 5000, LPaperCategoryThermal, "thermal57", "Thermal paper - 57mm"},
    {25, 58, 5000, LPaperCategoryThermal, "thermal58", "Thermal paper - 58mm"},
    {26, 80, 5000, LPaperCategoryThermal, "thermal80", "Thermal paper - 80mm"},
    {27, 0, 0, LPaperCategoryNone, "max", "Max"},
};

namespace {

bool LPaperSizeIsValidID(LPaperSizeID id)
{
    return id >= kLPaperSizeFirst && id <= kLPaperSizeLast;
}

// Truncated, and held at the largest value instead of overflowing for an
// absurd resolution.
unsigned long LPaperSizeMmToPixels(double mm, unsigned long dotsPerInch)
{
    // For example, 210 mm at 300 dots per inch is 2480.3 and becomes 2480.
    const double pixels = mm / 25.4 * static_cast<double>(dotsPerInch);
    // Written as a negated comparison so that NaN, which fails every comparison, gives 0 as well
    // as a negative value.
    if (!(pixels >= 0))
        return 0;
    // 2^64 as a double; everything from there on does not fit.
    if (pixels >= 18446744073709551616.0)
        return static_cast<unsigned long>(-1);
    return static_cast<unsigned long>(pixels);
}

} // namespace

void LPaperSizeGetPhysicalDimensionsMm(LPaperSizeID id, double& width, double& height)
{
    if (!LPaperSizeIsValidID(id)) {
        width = 0;
        height = 0;
        return;
    }
    width = LPaperSizeArray[id].widthMm;
    height = LPaperSizeArray[id].heightMm;
}

void LPaperSizeGetPhysicalDimensionsInPixels(LPaperSizeID id, unsigned long dotsPerInch,
                                             unsigned long& width, unsigned long& height)
{
    double mmWidth = 0;
    double mmHeight = 0;
    LPaperSizeGetPhysicalDimensionsMm(id, mmWidth, mmHeight);
    // Unlike the millimetre lookup, which zeroes its outputs for a bad id, this one returns before
    // writing them, so callers should set them first.
    if (mmWidth == 0 || mmHeight == 0)
        return;
    width = LPaperSizeMmToPixels(mmWidth, dotsPerInch);
    height = LPaperSizeMmToPixels(mmHeight, dotsPerInch);
}

bool LPaperSizeIterator::IsValid()
{
    return LPaperSizeIsValidID(m_id) && m_row;
}

// The user-defined size ends the walk: it and the thermal rolls that follow
// are looked up by id only.
void LPaperSizeIterator::Next()
{
    // The id stops at 27 however often Next is called after the end, so it cannot overflow or
    // reach a row again.
    if (m_id < kLPaperSizeLast)
        ++m_id;
    else
        m_id = kLPaperSizeLast + 1;
    if (m_id > kLPaperSizeLast) {
        m_row = nullptr;
        return;
    }
    m_row = &LPaperSizeArray[m_id];
    // From id 21 the step lands on row 22, which has the user-defined category; the id jumps to 27
    // and the row is cleared, so IsValid turns false.
    if (m_row->category == LPaperCategoryUserDefined) {
        m_id = kLPaperSizeLast + 1;
        m_row = nullptr;
    }
}

LPaperSizeID LPaperSizeIterator::GetPaperSize() const
{
    return m_row ? m_row->id : 0;
}

LPaperCategory LPaperSizeIterator::GetPaperCategory() const
{
    return m_row ? m_row->category : LPaperCategoryNone;
}

const char* LPaperSizeIterator::GetDisplayName() const
{
    return m_row && LPaperSizeIsValidID(m_id) ? m_row->displayName : "";
}
