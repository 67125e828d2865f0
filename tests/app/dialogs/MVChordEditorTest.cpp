/*
 * Each windowed test puts its steps in gAct and opens a HookedEditor; the steps run from
 * EvWindowReady, inside Open, and work on the live controls and the working chord. Once Open has
 * returned, the test reads the outcome with GetChordInfo. The helpers turn chart columns and rows
 * into pixel clicks and press OK, so the steps pass through the editor's own handlers. The
 * geometry tests call the free functions for the frame, the hit, number reading and name copying
 * with no window. gAct is shared by the whole file, so it has to be set before Open and is cleared
 * after each fixture test.
 */
#include "app/dialogs/MVChordEditor.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/controls/LTooltip.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

// Short enough for the fret tables below to read like a chord diagram. A muted string is not the
// same as 0, which is an open one.
constexpr uint8_t M = MVChordInfo::kFretMuted;

// Steps may capture a test's locals by reference because they run before Open returns.
std::function<void(MVChordEditor&)> gAct;

// The editor with the test's actions once its window is up; whatever the
// actions leave open is cancelled so that the run ends.
class HookedEditor : public MVChordEditor {
public:
    using MVChordEditor::MVChordEditor;
    void EvWindowReady() override
    {
        // With no steps set, the window opens and is cancelled at once.
        if (gAct)
            gAct(*this);
        // An accepted OK has already ended the run by now. Closing again would send a cancel after
        // it, so only a window that is still up gets one.
        if (IsWindowValid() && !IsClosing())
            Close(kCmCancel);
    }
};

// The open C chord with its lowest string, index 0, muted. The first fret is 1, so chart row and
// fret number are the same here, and both the name and the chart are switched on.
MVChordInfo CMajor()
{
    MVChordInfo info;
    std::strcpy(info.name, "C");
    const uint8_t frets[6] = {M, 3, 2, 0, 1, 0};
    std::memcpy(info.frets, frets, sizeof frets);
    info.stringCount = 6;
    info.baseFret = 1;
    info.display = MVChordInfo::kDisplayName | MVChordInfo::kDisplayChart;
    return info;
}

std::vector<int> Frets(const MVChordInfo& info)
{
    // Only the strings in use are copied, so a four-string chord compares with four values and the
    // unused slots of the array don't matter.
    return std::vector<int>(info.frets, info.frets + info.stringCount);
}

std::string TipText(MVChordEditor& d)
{
    // With no bubble up the text is empty, so a missing tip fails the comparison instead of
    // following a null pointer.
    LMacWindow::BubbleTip& tip = d.GetBubbleTip();
    return tip.tip ? std::string(tip.tip->GetText()) : std::string();
}

// A click at the centre of string column, fret row of the panel's chart.
void Click(MVChordEditor& d, int column, int row)
{
    MVFretboardPanel& panel = d.GetPanel();
    const MVChartFrame f = panel.GetChartFrameRectPixel();
    const int strings = d.GetWorkingInfo().stringCount;
    // Spacing is in whole pixels. A 300 by 200 panel at 100 pixels a unit with six strings has its
    // frame at 101, 35, 198, 165, so dx is 97 / 5 = 19 and fy is 130 / 5 = 26.
    const int dx = (f.right - f.left) / (strings - 1), fy = (f.bottom - f.top) / 5;
    // Row 3 of that frame is clicked at y = 35 + 2 * 26 + 13 = 100. Row 0 comes out half a row
    // above the top line, which is where a string is opened or muted.
    panel.EvLButtonDown(f.left + column * dx, f.top + (row - 1) * fy + fy / 2);
}

// True when OK was accepted. A refused OK leaves the window up with a tip, so a test can correct
// the input and press again.
bool PressOk(MVChordEditor& d)
{
    d.GetButton(kCmOk)->PerformClick();
    return !d.IsWindowValid() || d.IsClosing();
}

class MVChordEditorTest : public LMacWindowFixture {
protected:
    void TearDown() override
    {
        // The steps can hold references to locals of the finished test, so they must not survive
        // into the next one.
        gAct = nullptr;
        LMacWindowFixture::TearDown();
    }
};

TEST(MVChordEditorGeometry, AClickAtEachStringAndRowGivesThatStringAndRowAtTwoPanelSizes)
{
    struct Size {
        int w, h;
        float scale;
        // The second panel has another shape, scale and string count, so that its edges fall on
        // fractions: the chart is 3 * 0.195 * 143.5 = 83.9 wide and starts at 216.5.
        int strings;
    } sizes[] = {{300, 200, 100.0f, 6}, {517, 333, 143.5f, 4}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(s.w);
        const MVChartFrame f = MVChartFrameRectPixel(s.w, s.h, s.scale, s.strings);
        // The frame is centred, cut toward zero.
        const float c = (s.strings - 1) * 0.195f * s.scale;
        EXPECT_EQ(f.left, int((s.w - c) / 2));
        EXPECT_EQ(f.top, int((s.h - 1.3f * s.scale) / 2));
        // The right edge is cut after the sum, not before. The second panel gives 216.5 + 83.9 =
        // 300, while adding the two cut values would give 299.
        EXPECT_EQ(f.right, int((s.w - c) / 2 + c));
        EXPECT_EQ(f.bottom, int((s.h - 1.3f * s.scale) / 2 + 1.3f * s.scale));
        const int d = (f.right - f.left) / (s.strings - 1), fr = (f.bottom - f.top) / 5;
        for (int column = 0; column < s.strings; ++column)
            for (int row = 0; row <= 5; ++row) {
                // Starting at -1 means a hit that forgets to write its results can't pass for
                // column 0 or row 0.
                int gotColumn = -1, gotRow = -1;
                // Row 0 is the space above the top fret line.
                const int y = f.top + (row - 1) * fr + fr / 2;
                // The click is a third of a spacing to the right of the string, 6 pixels of 19 at
                // the first size, so it need not land exactly on the string to count.
                ASSERT_TRUE(MVChartHit(f, s.strings, f.left + column * d + d / 3, y, gotColumn, gotRow));
                EXPECT_EQ(gotColumn, column);
                EXPECT_EQ(gotRow, row);
            }
        int column = 0, row = 0;
        // Beside the chart, below it and above row 0: nothing.
        EXPECT_FALSE(MVChartHit(f, s.strings, f.left - d, f.top + fr, column, row));
        EXPECT_FALSE(MVChartHit(f, s.strings, f.right + d, f.top + fr, column, row));
        EXPECT_FALSE(MVChartHit(f, s.strings, f.left, f.bottom + fr / 2 + 1, column, row));
        // Row 0 is one row high, so this point is just above it: 35 - 26 - 1 = 8 at the first
        // size.
        EXPECT_FALSE(MVChartHit(f, s.strings, f.left, f.top - fr - 1, column, row));
    }
    // One string, none, or a chart too small for a pixel per string: no
    // division by a zero spacing, no hit.
    int column = 0, row = 0;
    EXPECT_FALSE(MVChartHit(MVChartFrameRectPixel(300, 200, 100.0f, 1), 1, 150, 100, column, row));
    // No strings give a width of -19.5, so the frame's right edge lies left of its left edge and x
    // = 150 falls between the two.
    EXPECT_FALSE(MVChartHit(MVChartFrameRectPixel(300, 200, 100.0f, 0), 0, 150, 100, column, row));
    // At scale 1 the chart is 0.975 wide and its edges are cut to 149 and 150. One pixel over five
    // gaps is a spacing of 0.
    EXPECT_FALSE(MVChartHit(MVChartFrameRectPixel(300, 200, 1.0f, 6), 6, 150, 100, column, row));
}

TEST(MVChordEditorGeometry, NumbersAreReadWholeAndNamesCutOnACharacter)
{
    struct Case {
        const char* text;
        bool ok;
        // The limit passed below is 15, so 16 is refused while 0 is accepted; the lower bound of 1
        // is applied by the editor when OK is pressed. Blanks around the number are allowed, a
        // sign is not, even a plus. 4294967303 is 2^32 + 7 and would read as 7 if it were cut to
        // 32 bits.
        long value;
    } cases[] = {
        {"7", true, 7},        {" 15 ", true, 15},      {"16", false, 0}, {"-3", false, 0},
        {"+3", false, 0},      {"3x", false, 0},        {"", false, 0},   {"99999999999999999999999", false, 0},
        {"4294967303", false, 0}, {"0", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        long value = -1;
        EXPECT_EQ(MVParseWholeNumber(c.text, 15, value), c.ok);
        // The value is only looked at after a success; a refused text promises nothing about it.
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    char name[32];
    // 30 letters and a two-byte character: 32 bytes, one too many.
    const std::string longName = std::string(30, 'a') + "\xC3\xA9" + "b";
    // The array holds 31 bytes and the terminator. Byte 31 would be the first half of the two-byte
    // character, so the copy has to stop at 30 or leave broken UTF-8 behind.
    MVCopyChordName(name, longName.c_str());
    EXPECT_EQ(std::string(name), std::string(30, 'a'));
    MVCopyChordName(name, "Cmaj7");
    EXPECT_STREQ(name, "Cmaj7");
}

// What counts is the final state, not whether anything was clicked: a string stopped and released
// again is reported as unchanged. A second click on a stopped fret mutes the string, and so does a
// click above an open one.
TEST_F(MVChordEditorTest, ClicksStopAndReleaseStringsAndOkWithoutChangeReportsNoChange)
{
    const MVChordInfo given = CMajor();
    struct Case {
        const char* name;
        std::function<void(MVChordEditor&)> act;
        std::vector<int> frets;
        bool unchanged;
    } cases[] = {
        {"nothing", [](MVChordEditor&) {}, {M, 3, 2, 0, 1, 0}, true},
        {"low string stopped at fret 3", [](MVChordEditor& d) { Click(d, 0, 3); }, {3, 3, 2, 0, 1, 0}, false},
        {"same click twice", [](MVChordEditor& d) {
             Click(d, 0, 3);
             Click(d, 0, 3);
         },
         {M, 3, 2, 0, 1, 0}, true},
        {"open string clicked open", [](MVChordEditor& d) { Click(d, 3, 0); }, {M, 3, 2, M, 1, 0}, false},
        {"muted string opened", [](MVChordEditor& d) { Click(d, 0, 0); }, {0, 3, 2, 0, 1, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays false if the steps never run, so a window that failed to come up can't pass.
        bool closed = false;
        gAct = [&](MVChordEditor& d) {
            EXPECT_STREQ(d.GetStoredCaption(), "Fretboard Editor");
            char text[260];
            EXPECT_STREQ(d.GetText(MVChordEditor::kNameId, text, sizeof text), "C");
            EXPECT_TRUE(d.GetCheck(MVChordEditor::kDiagramId));
            EXPECT_STREQ(d.GetControlHandle(MVChordEditor::kBarreFirstId + 4)->GetToolTip(),
                         "Make a barrie in the right fret");
            c.act(d);
            closed = PressOk(d);
        };
        HookedEditor editor(&given);
        EXPECT_TRUE(editor.Open(nullptr));
        EXPECT_TRUE(closed);
        MVChordInfo out;
        // Open is true for any accepted OK. Whether the chord differs from the one given is told
        // here, where true means no change.
        EXPECT_EQ(editor.GetChordInfo(out), c.unchanged);
        EXPECT_EQ(Frets(out), c.frets);
        EXPECT_STREQ(out.name, "C");
        EXPECT_EQ(out.display, given.display);
    }
}

TEST_F(MVChordEditorTest, TheFirstFretMovesStoppedStringsAndTheWheelStopsAtTheLimits)
{
    MVChordInfo given = CMajor();
    // The frets are absolute, not relative to the first fret: 5, 4 and 3 are rows 3, 2 and 1 of a
    // chart starting at fret 3.
    const uint8_t frets[6] = {M, 5, 4, 0, 3, M};
    std::memcpy(given.frets, frets, sizeof frets);
    given.baseFret = 3;
    gAct = [](MVChordEditor& d) {
        EXPECT_EQ(d.SBGetPosition(MVChordEditor::kScrollId), 3);
        d.SBSetPosition(MVChordEditor::kScrollId, 5);
        // The position is set first and the command sent after it, since the command itself passes
        // no position. Going from 3 to 5 adds 2 to each stopped string, 5 to 7, 4 to 6 and 3 to 5,
        // while open and muted strings stay as they are.
        d.Command(MVChordEditor::kCmScrollChange, 0);
        EXPECT_EQ(d.GetWorkingInfo().baseFret, 5);
        EXPECT_EQ(Frets(d.GetWorkingInfo()), (std::vector<int>{M, 7, 6, 0, 5, M}));
        char text[64];
        EXPECT_STREQ(d.GetText(MVChordEditor::kFretTextId, text, sizeof text), "5");
        // A click now lands relative to the new first fret.
        Click(d, 0, 2);
        // Row 2 on a chart starting at fret 5 is 5 + 2 - 1 = 6.
        EXPECT_EQ(d.GetWorkingInfo().frets[0], 6);

        // A fret a notch of the wheel, as the mouse handler reports it.
        const int notch = LMouseHandler::kWheelNotchDelta;
        struct Wheel {
            // A negative delta moves up the neck. Three notches from 14 would reach 17 and are
            // held at 15; three the other way from 2 are held at 1.
            int from, delta, to;
        } wheels[] = {{5, -notch, 6},    {14, -3 * notch, 15}, {15, -notch, 15},
                      {2, 3 * notch, 1}, {1, notch, 1},        {9, 2 * notch, 7}};
        for (const Wheel& w : wheels) {
            SCOPED_TRACE(w.from * 1000 + w.delta);
            d.CmFirstFretChange(w.from);
            d.GetPanel().EvMouseWheel(10, 10, w.delta);
            EXPECT_EQ(d.GetWorkingInfo().baseFret, w.to);
            EXPECT_EQ(d.SBGetPosition(MVChordEditor::kScrollId), w.to);
        }
        // Outside 1 to 15, nothing moves.
        d.CmFirstFretChange(16);
        d.CmFirstFretChange(0);
        // The last wheel case left the first fret at 7, so this number depends on the order of the
        // table.
        EXPECT_EQ(d.GetWorkingInfo().baseFret, 7);
    };
    HookedEditor editor(&given);
    editor.Open(nullptr);
}

TEST_F(MVChordEditorTest, ABarreBoxIsOnlyForARowStoppedOnTwoStrings)
{
    MVChordInfo given = CMajor();
    // Fret 1 is stopped on three strings, fret 2 on one and fret 3 on two, so rows 0 and 2 can
    // take a barre and row 1 can't.
    const uint8_t frets[6] = {1, 3, 3, 2, 1, 1}; // F major, barre on fret 1
    std::memcpy(given.frets, frets, sizeof frets);
    given.barres = 1 | 2; // row 1 (fret 2) has one string under it
    gAct = [](MVChordEditor& d) {
        // Brings the enabled state up to date before it is checked.
        d.EnableControls();
        EXPECT_TRUE(d.GetCheck(MVChordEditor::kBarreFirstId));
        EXPECT_FALSE(d.GetCheck(MVChordEditor::kBarreFirstId + 1));
        EXPECT_TRUE(d.IsControlEnabled(MVChordEditor::kBarreFirstId));
        // Row 2 (fret 3) is stopped on two strings, row 1 on one.
        EXPECT_TRUE(d.IsControlEnabled(MVChordEditor::kBarreFirstId + 2));
        EXPECT_FALSE(d.IsControlEnabled(MVChordEditor::kBarreFirstId + 1));
        // Barres are a bit per row, row 0 being 1. The given 1 | 2 has lost its 2 on loading,
        // because a single string can't carry a barre.
        EXPECT_EQ(d.GetWorkingInfo().barres, 1);
        d.SetCheck(MVChordEditor::kBarreFirstId + 2, true);
        d.Command(MVChordEditor::kBarreFirstId + 2, 0);
        EXPECT_EQ(d.GetWorkingInfo().barres, 1 | 4);
        // One of the two strings on fret 3 moves to fret 4: the box goes.
        Click(d, 2, 4);
        EXPECT_FALSE(d.GetCheck(MVChordEditor::kBarreFirstId + 2));
        EXPECT_FALSE(d.IsControlEnabled(MVChordEditor::kBarreFirstId + 2));
        EXPECT_EQ(d.GetWorkingInfo().barres, 1);
        // A box ticked on a row that is not stopped twice sets nothing.
        d.SetCheck(MVChordEditor::kBarreFirstId + 4, true);
        d.Command(MVChordEditor::kBarreFirstId + 4, 0);
        EXPECT_EQ(d.GetWorkingInfo().barres, 1);
    };
    HookedEditor editor(&given);
    editor.Open(nullptr);
}

TEST_F(MVChordEditorTest, OkTellsWhatIsMissingAndTheDiagramOffNeedsOnlyAName)
{
    bool closed = true;
    gAct = [&](MVChordEditor& d) {
        // A new chord starts with the diagram on and nothing played.
        EXPECT_TRUE(d.GetCheck(MVChordEditor::kDiagramId));
        // OK reports one problem at a time, in the order name, strings, first fret. Each step
        // below mends just the one reported so that the next can show.
        EXPECT_FALSE(PressOk(d));
        EXPECT_EQ(TipText(d), "Chord name is empty");
        d.SetText(MVChordEditor::kNameId, "Am");
        EXPECT_FALSE(PressOk(d));
        EXPECT_EQ(TipText(d), "Please define play strings if you want to use fretboard diagram");
        Click(d, 2, 2);
        for (const char* bad : {"0", "16", "3x", "-1", "99999999999999999999"}) {
            SCOPED_TRACE(bad);
            d.SetText(MVChordEditor::kFretTextId, bad);
            // No command follows the typing, so OK has to read the fret text itself.
            EXPECT_FALSE(PressOk(d));
            EXPECT_EQ(TipText(d), "Please input fret values from 1 to 15.");
        }
        d.SetText(MVChordEditor::kFretTextId, "1");
        // Switched off, every string goes and OK needs only the name.
        d.SetCheck(MVChordEditor::kDiagramId, false);
        d.Command(MVChordEditor::kDiagramId, 0);
        EXPECT_TRUE(d.GetPanel().IsDiagramOff());
        EXPECT_TRUE(d.GetPanel().GetNode().IsInvisible());
        EXPECT_EQ(Frets(d.GetWorkingInfo()), (std::vector<int>{M, M, M, M}));
        // The greyed chart takes no clicks.
        Click(d, 1, 1);
        EXPECT_EQ(Frets(d.GetWorkingInfo()), (std::vector<int>{M, M, M, M}));
        d.EnableControls();
        EXPECT_FALSE(d.IsControlEnabled(MVChordEditor::kPanelId));
        EXPECT_FALSE(d.IsControlEnabled(MVChordEditor::kScrollId));
        closed = PressOk(d);
    };
    // The eight-bit argument selects the constructor for a new chord with that many strings.
    HookedEditor editor(static_cast<uint8_t>(4));
    EXPECT_TRUE(editor.Open(nullptr));
    EXPECT_TRUE(closed);
    MVChordInfo out;
    // A new chord is never reported as unchanged.
    EXPECT_FALSE(editor.GetChordInfo(out));
    EXPECT_STREQ(out.name, "Am");
    EXPECT_EQ(out.stringCount, 4);
    EXPECT_EQ(out.id, -1);
    // A chord it creates shows its name; the chart follows the box.
    EXPECT_EQ(out.display, MVChordInfo::kDisplayName);
}

TEST_F(MVChordEditorTest, ANameLongerThanTheRecordIsCutOnACharacter)
{
    const MVChordInfo given = CMajor();
    gAct = [](MVChordEditor& d) {
        // Thirty-one bytes fit, so one byte of the three-byte sign would still have room; it is
        // left out whole.
        const std::string longName = std::string(30, 'x') + "\xE2\x99\xAF"; // 33 bytes
        d.SetText(MVChordEditor::kNameId, longName.c_str());
        PressOk(d);
    };
    HookedEditor editor(&given);
    EXPECT_TRUE(editor.Open(nullptr));
    MVChordInfo out;
    editor.GetChordInfo(out);
    EXPECT_EQ(std::string(out.name), std::string(30, 'x'));
}

TEST_F(MVChordEditorTest, ThePanelPaintsWithoutADisplay)
{
    const MVChordInfo given = CMajor();
    bool painted = false;
    gAct = [&](MVChordEditor& d) {
        PGC* gc = DrawContent(d);
        // Only that a drawing context comes back is checked, not its pixels. The caller owns the
        // context and releases it.
        painted = gc != nullptr;
        PGCRelease(gc);
    };
    HookedEditor editor(&given);
    editor.Open(nullptr);
    EXPECT_TRUE(painted);
}

} // namespace
