/*
 * Checks the paper size table, the conversion of its millimetre sizes to pixels, and the iterator
 * that offers sizes by name. A paper size id doubles as the index of its table row, which the
 * lookups here depend on. Ids 0 and 27 have rows but no dimensions, and the two size functions
 * treat them differently.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/LPaperSize.h"

TEST(LPaperSize, TableRowsCarryTheirIdsAndBoundaries)
{
    // Inserting or moving a row without renumbering breaks this, and with it any lookup by id.
    for (int i = 0; i < kLPaperSizeRowCount; ++i)
        EXPECT_EQ(LPaperSizeArray[i].id, i);

    struct Row {
        int id;
        const char* shortName;
        const char* displayName;
        double width, height;
        int category;
    };
    const Row rows[] = {
        {0, "invalid", "Invalid", 0, 0, 0},
        {5, "a4", "A4", 210, 297, 1},
        {8, "a7", "A7", 75, 105, 1},
        {9, "b0", "B0", 1000, 1414, 2},
        {17, "usstatement", "Statement", 140, 216, 3},
        {20, "usledger", "Ledger", 279, 432, 3},
        {21, "ustabloid", "Tabloid", 279, 432, 3},
        {22, "rerirumanual", "Manual", 127.54, 178.54, 4},
        {23, "thermal56", "Thermal paper - 56mm", 56, 5000, 5},
        {26, "thermal80", "Thermal paper - 80mm", 80, 5000, 5},
        {27, "max", "Max", 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const LPaperSizeEntry& e = LPaperSizeArray[r.id];
        EXPECT_STREQ(e.shortName, r.shortName);
        EXPECT_STREQ(e.displayName, r.displayName);
        EXPECT_EQ(e.widthMm, r.width);
        EXPECT_EQ(e.heightMm, r.height);
        EXPECT_EQ(e.category, r.category);
    }
}

TEST(LPaperSize, DimensionsInMillimetresOnlyForValidIds)
{
    struct Case {
        LPaperSizeID id;
        double width, height;
    };
    const Case cases[] = {
        {5, 210, 297}, {1, 841, 1189}, {26, 80, 5000}, {0, 0, 0}, {27, 0, 0}, {28, 0, 0}, {-1, 0, 0},
        {INT32_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Neither output starts at 0, so the expected zeros prove that the function writes them
        // for invalid ids.
        double w = -7, h = -7;
        LPaperSizeGetPhysicalDimensionsMm(c.id, w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
}

TEST(LPaperSize, DimensionsInPixelsTruncateAndLeaveUnknownIdsAlone)
{
    unsigned long w = 0, h = 0;
    // A4 at 300 per inch is 210 / 25.4 * 300 = 2480.3 by 3507.9. The height becomes 3507, so the
    // fraction is cut off and not rounded.
    LPaperSizeGetPhysicalDimensionsInPixels(5, 300, w, h);
    EXPECT_EQ(w, 2480u);
    EXPECT_EQ(h, 3507u);

    LPaperSizeGetPhysicalDimensionsInPixels(22, 72, w, h);
    EXPECT_EQ(w, 361u);
    EXPECT_EQ(h, 506u);

    // Unlike the millimetre function, this one leaves the outputs untouched for an id without
    // dimensions, so callers must set them beforehand.
    for (LPaperSizeID id : {0, 27, 28, -3}) {
        w = 11;
        h = 12;
        LPaperSizeGetPhysicalDimensionsInPixels(id, 300, w, h);
        EXPECT_EQ(w, 11u) << id;
        EXPECT_EQ(h, 12u) << id;
    }

    // An absurd resolution saturates instead of overflowing the conversion.
    LPaperSizeGetPhysicalDimensionsInPixels(23, static_cast<unsigned long>(-1), w, h);
    EXPECT_EQ(w, static_cast<unsigned long>(-1));
    EXPECT_EQ(h, static_cast<unsigned long>(-1));
    // A zero resolution with a valid id does write the outputs, replacing the saturated values
    // left by the previous call.
    LPaperSizeGetPhysicalDimensionsInPixels(5, 0, w, h);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(h, 0u);
}

TEST(LPaperSizeIterator, YieldsTheSeriesAndNorthAmericanSizesThenEnds)
{
    // A new iterator stands before the first size, so Next must be called once before anything is
    // read.
    LPaperSizeIterator it;
    EXPECT_FALSE(it.IsValid());
    EXPECT_EQ(it.GetPaperSize(), 0);
    EXPECT_STREQ(it.GetDisplayName(), "");

    std::vector<std::string> names;
    std::vector<int> categories;
    LPaperSizeID expected = 1;
    for (it.Next(); it.IsValid(); it.Next()) {
        EXPECT_EQ(it.GetPaperSize(), expected++);
        names.push_back(it.GetDisplayName());
        categories.push_back(it.GetPaperCategory());
    }
    const std::vector<std::string> wanted = {"A0", "A1", "A2", "A3", "A4", "A5", "A6",
                                             "A7", "B0", "B1", "B2", "B3", "B4", "B5",
                                             "B6", "B7", "Statement", "Letter", "Legal",
                                             "Ledger", "Tabloid"};
    EXPECT_EQ(names, wanted);
    // Stops the test here on a wrong count, since the indexing below reaches element 20.
    ASSERT_EQ(categories.size(), 21u);
    // Iteration starts at id 1, so the index is the id less one: 7 is A7, 8 is B0 and 20 is
    // Tabloid, the last size before the "Manual" row with id 22.
    EXPECT_EQ(categories[7], LPaperCategoryISOA);
    EXPECT_EQ(categories[8], LPaperCategoryISOB);
    EXPECT_EQ(categories[20], LPaperCategoryNorthAmerican);

    // Ended at the user-defined size: no row, and further steps stay ended.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(it.IsValid());
        EXPECT_EQ(it.GetPaperSize(), 0);
        EXPECT_EQ(it.GetPaperCategory(), LPaperCategoryNone);
        EXPECT_STREQ(it.GetDisplayName(), "");
        it.Next();
    }
}
