/*
 * Runs the percussion window with steps given to gModal: a test sets act, calls Post, then opens
 * the dialog, which runs the steps before Open returns. The helpers change a control and then send
 * its command, as a user's input would, and read back the list, the fields and the preview. After
 * Open, the edited map comes from GetResult, or from the record when the presenter opened the
 * window. The position parser is tested without a window. Time moves only through Advance, on a
 * manual clock, so the delayed check of a typed position can be stepped to.
 */
#include "app/dialogs/MVDrumKitDialog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "platform/drawing/PGC.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

// One for the whole file, so the fixture clears its steps after each test: they hold references to
// that test's locals.
mvtest::NextModal<MVDrumKitDialog> gModal;

using D = MVDrumKitDialog;

std::string Cell(D& d, int key, int column)
{
    char text[kLListTextBytes];
    // The row is found by its key, so the order of the list doesn't matter. The text is copied
    // into the returned string before the buffer goes.
    return d.LVGetColumnString(D::kListId, d.LVFindItemData(D::kListId, key), column, text);
}

std::string Field(D& d, int id)
{
    char text[kLListTextBytes];
    return d.GetText(id, text, sizeof text);
}

void Select(D& d, int key)
{
    d.LVSetCurSel(D::kListId, d.LVFindItemData(D::kListId, key));
    // The selection has to be set before this command, whose handler fills the fields for the
    // chosen key. The fields are read, or typed into, only after that.
    d.Command(D::kCmSelection, 0);
}

void TypeName(D& d, const char* text)
{
    d.SetText(D::kNameId, text);
    d.Command(D::kCmName, 0);
}

void TypePosition(D& d, const char* text)
{
    d.SetText(D::kPositionId + 1, text);
    d.Command(D::kCmPosition, 0);
}

void SetDefault(D& d, bool on)
{
    d.SetCheck(D::kDefaultId, on);
    d.Command(D::kDefaultId, 0);
}

class MVDrumKitDialogTest : public LMacWindowFixture {
public:
    // Public so that the free function counting pixels below can draw a window too.
    static PGC* Draw(LMacWindow& window) { return DrawContent(window); }

protected:
    void TearDown() override
    {
        gModal.act = nullptr;
        LMacWindowFixture::TearDown();
    }
    // Moves the manual clock and lets the loop fire what is due.
    void Advance(int milliseconds)
    {
        const PClockTime now = m_clock.GetMonotonicTime();
        m_clock.SetMonotonicTime(now.seconds, now.microseconds + int64_t(milliseconds) * 1000);
        // Several turns without waiting, so that a timer now due, and work it queues in turn, can
        // run.
        for (int i = 0; i < 5; ++i)
            Loop()->RunOnce(0);
    }
};

TEST_F(MVDrumKitDialogTest, ShowsTheKitAndResetsNamesOfTheGeneralMidiKeysOnly)
{
    MVDrumKitDialog dialog(mapDefaultDrumKit);
    gModal.act = [&](D& d) {
        EXPECT_EQ(std::string(d.GetCocoaWindow()->GetTitle()), "Edit Percussion Instruments");
        EXPECT_EQ(d.LVGetCount(D::kListId), 128);
        // Key 36 can be reset, 20 can't, and the upper limit is pinned by 87 and 88 on its two
        // sides.
        Select(d, 36);
        EXPECT_EQ(Field(d, D::kNameId), "Bass Drum 1");
        EXPECT_EQ(Cell(d, 36, D::kColumnKey), "36");
        EXPECT_TRUE(d.IsControlEnabled(D::kResetId));
        // A typed name reaches the list at once, without OK; the reset then has to put back both
        // the field and the list.
        TypeName(d, "Kick");
        EXPECT_EQ(Cell(d, 36, D::kColumnName), "Kick");
        d.Command(D::kResetId, 0);
        EXPECT_EQ(Field(d, D::kNameId), "Bass Drum 1");
        EXPECT_EQ(Cell(d, 36, D::kColumnName), "Bass Drum 1");
        Select(d, 20);
        EXPECT_FALSE(d.IsControlEnabled(D::kResetId));
        Select(d, 87);
        EXPECT_TRUE(d.IsControlEnabled(D::kResetId));
        Select(d, 88);
        EXPECT_FALSE(d.IsControlEnabled(D::kResetId));
        EXPECT_STREQ(d.GetControlHandle(D::kDefaultId)->GetToolTip(), "Set as default staff line instrument");
    };
    gModal.Post();
    EXPECT_FALSE(dialog.Open(nullptr));
    EXPECT_TRUE(gModal.acted);
    // A cancelled window hands out no map at all, not even an unedited one.
    EXPECT_EQ(dialog.GetResult(), nullptr);
}

TEST_F(MVDrumKitDialogTest, ClearingTheNameDisablesItsControlsAndEmptiesThePreview)
{
    MVDrumKitDialog dialog(mapDefaultDrumKit);
    gModal.act = [&](D& d) {
        Select(d, 38);
        EXPECT_EQ(d.GetCheck(D::kDefaultId), mapDefaultDrumKit.instruments[38].bDefault);
        EXPECT_TRUE(d.IsControlEnabled(D::kClearId));
        // The group count is one past the last valid notehead, and the preview uses it to mean no
        // note. A named instrument must therefore be below it and a cleared one exactly at it.
        EXPECT_LT(d.GetPanel().GetNode().GetNotehead(), kMVNoteHeadGroupCount);
        EXPECT_TRUE(d.IsControlEnabled(D::kNoteHeadId));
        d.Command(D::kClearId, 0);
        EXPECT_EQ(Cell(d, 38, D::kColumnName), "");
        EXPECT_FALSE(d.IsControlEnabled(D::kNoteHeadId));
        EXPECT_FALSE(d.IsControlEnabled(D::kPositionId + 1));
        EXPECT_FALSE(d.IsControlEnabled(D::kClearId));
        // The name stays open for typing, since giving a name is what brings the instrument back.
        EXPECT_TRUE(d.IsControlEnabled(D::kNameId));
        EXPECT_EQ(d.GetPanel().GetNode().GetNotehead(), kMVNoteHeadGroupCount);
    };
    gModal.Post();
    dialog.Open(nullptr);
    EXPECT_TRUE(gModal.acted);
}

TEST_F(MVDrumKitDialogTest, AnOutOfRangePositionIsClampedAfterTheDelayAndAValidOneTakenAtOnce)
{
    MVDrumKitDialog dialog(mapDefaultDrumKit);
    gModal.act = [&](D& d) {
        Select(d, 38);
        TypePosition(d, "13");
        // A value out of range isn't corrected while the user may still be typing; it only starts
        // a timer. Nothing has happened after 540 ms, and after 560 the tip is up and 13 has
        // become 12.
        EXPECT_TRUE(d.HasTimer(D::kPositionTimer));
        Advance(540);
        EXPECT_STREQ(d.GetLastTip(), "");
        Advance(20);
        EXPECT_STREQ(d.GetLastTip(), "The stave position should be from -4 to 12 inclusive");
        EXPECT_EQ(Field(d, D::kPositionId + 1), "12");
        EXPECT_EQ(Cell(d, 38, D::kColumnPosition), "12");

        TypePosition(d, "-4");
        // No time is advanced here: a position in range is taken as soon as it is typed.
        EXPECT_EQ(Cell(d, 38, D::kColumnPosition), "-4");
        EXPECT_EQ(d.GetPanel().GetNode().GetPosition(), -4);
        // Two ledger lines below the staff.
        EXPECT_EQ(d.GetPanel().GetNode().GetLedgerLineCount(), 2);

        // Trailing text is refused rather than read as its leading number.
        TypePosition(d, "3x");
        // Past the delay the field goes back to the last accepted position, -4.
        Advance(600);
        EXPECT_EQ(Cell(d, 38, D::kColumnPosition), "-4");
        EXPECT_EQ(Field(d, D::kPositionId + 1), "-4");
    };
    gModal.Post();
    dialog.Open(nullptr);
    EXPECT_TRUE(gModal.acted);
}

// Dark pixels inside the preview as the window draws it.
int DarkPreviewPixels(D& d)
{
    // Draws the whole window; the preview's rectangle is cut out of it below.
    PGC* gc = MVDrumKitDialogTest::Draw(d);
    int x = 0, y = 0, w = 0, h = 0;
    d.GetControlPixels(D::kPreviewId, x, y, w, h);
    // The control's rectangle is in window units and the bitmap in device pixels, so each edge is
    // multiplied by the scale. At scale 2 a control 50 wide covers 100 pixels.
    const double s = d.GetBackingScaleFactor();
    if (const char* out = std::getenv("DRUMKIT_PREVIEW_PPM")) {
        // The first drawing, for looking at by eye.
        if (FILE* f = std::fopen(out, "wbx")) {
            const int W = PGCBitmapContextGetWidth(gc), H = PGCBitmapContextGetHeight(gc);
            std::fprintf(f, "P6 %d %d 255\n", W, H);
            for (int py = 0; py < H; ++py)
                for (int px = 0; px < W; ++px) {
                    const uint32_t c = PGCBitmapContextGetPixel(gc, px, py);
                    const unsigned char rgb[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
                    std::fwrite(rgb, 1, 3, f);
                }
            std::fclose(f);
        }
    }
    int dark = 0;
    for (int py = int(y * s); py < int((y + h) * s); ++py)
        for (int px = int(x * s); px < int((x + w) * s); ++px) {
            const uint32_t c = PGCBitmapContextGetPixel(gc, px, py);
            // All three channels must be below 128, so light greys and strong colours such as pure
            // red aren't counted as ink.
            if (((c >> 16) & 0xFF) < 0x80 && ((c >> 8) & 0xFF) < 0x80 && (c & 0xFF) < 0x80)
                ++dark;
        }
    PGCRelease(gc);
    return dark;
}

TEST_F(MVDrumKitDialogTest, ThePreviewDrawsTheStaffAndNoteOnlyForANamedInstrument)
{
    // The note is drawn with these glyphs, so the pixel counts mean nothing unless they are
    // loaded.
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVDrumKitDialog dialog(mapDefaultDrumKit);
    gModal.act = [&](D& d) {
        Select(d, 38);
        const int named = DarkPreviewPixels(d);
        EXPECT_GT(named, 50);
        d.PDLSetCurSel(D::kNoteHeadId, 2);
        d.Command(D::kCmNoteHead, 0);
        EXPECT_EQ(d.GetPanel().GetNode().GetNotehead(), 2);
        EXPECT_NE(DarkPreviewPixels(d), named) << "a diamond is not the normal head";
        TypePosition(d, "12");
        // The ledger lines above the staff add ink.
        EXPECT_GT(DarkPreviewPixels(d), named);
        d.Command(D::kClearId, 0);
        // Not just the note but the staff lines must be gone, or some dark pixels would remain.
        EXPECT_EQ(DarkPreviewPixels(d), 0);
    };
    gModal.Post();
    dialog.Open(nullptr);
    EXPECT_TRUE(gModal.acted);
}

TEST(MVDrumKitPositionTest, IsParsedWhole)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Unlike the chord editor's numbers, these may carry one sign, plus or minus. 4294967300 is
    // 2^32 + 4 and would pass as 4 if it were cut to 32 bits.
    const Case cases[] = {{"12", true, 12},    {"-4", true, -4},  {"+3", true, 3},   {" 7 ", true, 7},
                          {"", false, 0},      {"-", false, 0},   {"3x", false, 0},  {"1.5", false, 0},
                          {"4294967300", false, 0}, {"--2", false, 0}, {"99999999999999999999", false, 0}};
    for (const Case& c : cases) {
        // A start value that no case expects, so a success that writes nothing is caught.
        int value = -100;
        EXPECT_EQ(MVDrumKitDialog::ParsePosition(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST_F(MVDrumKitDialogTest, OneDefaultPerPositionAndAMovedInstrumentLosesItsMark)
{
    MVDrumKitDialog dialog(mapDefaultDrumKit);
    gModal.act = [&](D& d) {
        Select(d, 38);
        TypePosition(d, "3");
        SetDefault(d, true);
        Select(d, 40);
        TypePosition(d, "3");
        // Both instruments now sit at position 3, so marking 40 takes the mark from 38.
        SetDefault(d, true);
        EXPECT_EQ(Cell(d, 40, D::kColumnDefault), "Yes");
        EXPECT_EQ(Cell(d, 38, D::kColumnDefault), "");
        // Moving 40 to 5 drops its own mark and doesn't give the one at position 3 back to 38, as
        // the result shows after OK.
        TypePosition(d, "5");
        EXPECT_EQ(Cell(d, 40, D::kColumnDefault), "");
        EXPECT_FALSE(d.GetCheck(D::kDefaultId));
        d.GetButton(kCmOk)->PerformClick();
    };
    gModal.Post();
    ASSERT_TRUE(dialog.Open(nullptr));
    ASSERT_NE(dialog.GetResult(), nullptr);
    const MVDrumKitMap& result = *dialog.GetResult();
    // The result carries id -1, not the id of the map it was made from.
    EXPECT_EQ(result.id, -1);
    EXPECT_EQ(result.instruments[38].staffPosition, 3);
    EXPECT_FALSE(result.instruments[38].bDefault);
    EXPECT_EQ(result.instruments[40].staffPosition, 5);
    EXPECT_FALSE(result.instruments[40].bDefault);
}

TEST_F(MVDrumKitDialogTest, OkWithoutEditsGivesTheSameMapAndThePresenterHandsEditsBack)
{
    MVDrumKitDialog dialog(mapDefaultDrumKit);
    gModal.act = [&](D& d) { d.GetButton(kCmOk)->PerformClick(); };
    gModal.Post();
    ASSERT_TRUE(dialog.Open(nullptr));
    ASSERT_NE(dialog.GetResult(), nullptr);
    for (unsigned key = 0; key < MVDrumKitMap::kKeyCount; ++key) {
        const MVUnpitchedInstrument& want = mapDefaultDrumKit.instruments[key];
        const MVUnpitchedInstrument& got = dialog.GetResult()->instruments[key];
        EXPECT_STREQ(got.name, want.name) << key;
        // For an instrument without a name only the empty name has to match; its other values
        // aren't compared.
        if (!want.IsEmpty()) {
            EXPECT_EQ(got.staffPosition, want.staffPosition) << key;
            EXPECT_EQ(got.noteheadGroup, want.noteheadGroup) << key;
            EXPECT_EQ(got.bDefault, want.bDefault) << key;
        }
    }

    MVDrumKitDlg record(mapDefaultDrumKit);
    MVScoreDialogsPresenter presenter;
    // The second half goes through the presenter, which opens the same window and writes the
    // accepted map back into the record. The steps are replaced and posted again before this
    // second run.
    gModal.act = [&](D& d) {
        Select(d, 42);
        TypeName(d, "Hat");
        d.PDLSetCurSel(D::kNoteHeadId, 1);
        d.Command(D::kCmNoteHead, 0);
        d.GetButton(kCmOk)->PerformClick();
    };
    gModal.Post();
    ASSERT_TRUE(record.Open(&presenter));
    EXPECT_STREQ(record.map.instruments[42].name, "Hat");
    EXPECT_EQ(record.map.instruments[42].noteheadGroup, 1);
    // The ids are left out of the comparison, so the difference has to come from the edited
    // instrument.
    EXPECT_FALSE(record.map.CompareIgnoreID(mapDefaultDrumKit));
}

} // namespace
