// The transpose, key change, number, tuning, layout, colour, chord font
// and name windows on their records, driven as a user would through their controls.

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/MVBendDialog.h"
#include "app/dialogs/MVChordFontDlg.h"
#include "app/dialogs/MVColorDialogs.h"
#include "app/dialogs/MVLayoutDialogs.h"
#include "app/dialogs/MVNameDialog.h"
#include "app/dialogs/MVNumberDialogs.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/dialogs/MVTransposeDlg.h"
#include "app/dialogs/MVTuningWindow.h"
#include "app/editor/MVEditDialogs.h"
#include "app/dialogs/MVAutoLayoutOptionDialog.h"
#include "app/model/MVStringTuning.h"
#include "library/core/LSettings.h"
#include "library/core/LSystem.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/controls/LListView.h"
#include "mac/controls/LListViewCells.h"
#include "mac/controls/LTooltip.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/controls/PPopUpButtonPrivate.h"
#include "tests/app/dialogs/ModalScript.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

// Drives each dialog through one shared script. A test fills a record, sets act, calls Post and
// then opens the record, which does not return until the dialog has closed. While the dialog is
// up, act types into it, presses its buttons and copies out tips and field texts, because the
// window is gone once Open returns. The test then compares Open's answer, the record and the
// copies. An act that leaves the dialog unanswered makes Open return false, which is how refused
// and cancelled cases end. acted shows that the script did run, so expectations inside it were not
// silently passed over.
mvtest::NextModal<LDialog> gModal;

using mvtest::Static;
using mvtest::Button;
using mvtest::PressOk;

// Number controls are read and typed into at their id + 1, while their tips are expected at the id
// itself. Callers therefore pass kUpperId + 1 here but kUpperId to TipAt.
std::string Field(LDialog& d, int id)
{
    char text[260];
    return d.GetText(id, text, sizeof text);
}

// Gives an empty string unless there is both a tip and a control it belongs to, so comparing with
// "" means that no tip is showing.
std::string TipText(LDialog& d)
{
    LMacWindow::BubbleTip& tip = d.GetBubbleTip();
    return tip.tip && tip.control ? std::string(tip.tip->GetText()) : std::string();
}

// The tip's text and that it points at the control of the id.
std::string TipAt(LDialog& d, int id)
{
    // A tip on the wrong control keeps its text behind a prefix, so the comparison fails and the
    // message still shows which tip came up. The prefix also appears when there is no tip at all,
    // so callers look at the result only where they expect one.
    return d.GetBubbleTip().control == d.GetControlHandle(id) ? TipText(d) : "(elsewhere) " + TipText(d);
}

// The program's presenter with the name dialog answered from a list and
// alerts recorded and answered with their first button.
class ScriptedPresenter : public MVScoreDialogsPresenter {
public:
    // The title is recorded before the list is looked at, so a request that gets no name still
    // counts as asked. An empty list answers false, as a cancelled name dialog would. Each name is
    // used once, which lets a test give a refused name first and a good one second.
    bool RequestName(MVRequestName& request) override
    {
        asked.push_back(request.title);
        if (names.empty())
            return false;
        // Bounded by the record's own buffer: a longer name is cut and still ends in a zero byte.
        std::snprintf(request.name, sizeof request.name, "%s", names.front().c_str());
        names.erase(names.begin());
        return true;
    }
    // Title and text are joined with a bar so that one string comparison covers both. The answer
    // is the same for each alert until the test changes alertAnswer.
    int Alert(const MVEditorAlert& alert) override
    {
        alerts.push_back(std::string(alert.title) + "|" + alert.text);
        return alertAnswer;
    }
    std::vector<std::string> names;
    std::vector<std::string> asked;
    std::vector<std::string> alerts;
    // Zero-based button index. In the save-as cases 0 asks for another name and 1 gives up.
    int alertAnswer = 0;
};

// Restores the process-wide state that these tests change: the measurement unit, the transpose
// presenter, the menu tracker and the modal script. Without that, one test's inches or scripted
// answers would reach the next.
class MVEditingDialogsTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // Saved before the test body runs, because the spacing test writes this global directly.
        m_unit = g_iLocaleMeasurementUnit;
    }
    void TearDown() override
    {
        // The tracker and act hold lambdas that capture locals of the test body by reference.
        // Those locals are gone by now, so both are cleared before the base class takes the
        // windows down.
        g_iLocaleMeasurementUnit = m_unit;
        MVTransposeDialog::SetPresenter(nullptr);
        PPopUpButton::SetMenuTracker(nullptr);
        gModal.act = nullptr;
        LMacWindowFixture::TearDown();
    }
    // Moves the fixture's clock rather than waiting, so a timer's period can be checked to the
    // millisecond. The clock alone fires nothing: the loop has to turn afterwards, and it does so
    // without blocking.
    void Advance(int milliseconds)
    {
        const PClockTime now = m_clock.GetMonotonicTime();
        m_clock.SetMonotonicTime(now.seconds, now.microseconds + int64_t(milliseconds) * 1000);
        for (int i = 0; i < 5; ++i)
            Loop()->RunOnce(0);
    }
    ScriptedPresenter presenter;
    int m_unit = 0;
};

// ---- Whole numbers

TEST_F(MVEditingDialogsTest, TimeSignatureKeepsItselfOpenAtTheFirstFieldOutOfRange)
{
    using D = MVTimeSignatureDlg;
    // tipAt does two jobs: 0 means that OK is accepted, any other value is the control where the
    // tip must appear. In the 0/0 case both fields are wrong and the tip is expected at the upper
    // one, which fixes the order of the checks.
    struct Case {
        const char* upper;
        const char* lower;
        int tipAt; // 0: taken
        const char* tip;
    } cases[] = {
        {"0", "4", D::kUpperId, "Please input integer between 1 and 99"},
        {"100", "4", D::kUpperId, "Please input integer between 1 and 99"},
        {"3", "100", D::kLowerId, "Please input integer between 1 and 99"},
        {"3", "0", D::kLowerId, "Please input integer between 1 and 99"},
        {"0", "0", D::kUpperId, "Please input integer between 1 and 99"},
        {"x", "4", D::kUpperId, "Please input integer between 1 and 99"},
        // Not a note value: refused rather than dropped after OK.
        {"3", "6", D::kLowerId, "The lower number should be 1, 2, 4, 8, 16, 32 or 64"},
        {"99", "8", 0, nullptr},
        {"1", "64", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.upper) + "/" + c.lower);
        MVTimeSignatureDialog record;
        record.beats = 6;
        record.beatUnit = 4;
        std::string tip;
        gModal.act = [&](LDialog& d) {
            EXPECT_STREQ(d.GetStoredCaption(), "Time Signature");
            // The record's 6 and 4 must be in the fields before anything is typed. Otherwise a
            // dialog that ignored its record would still pass the accepted cases.
            EXPECT_EQ(Field(d, D::kUpperId + 1), "6");
            EXPECT_EQ(Field(d, D::kLowerId + 1), "4");
            d.SetText(D::kUpperId + 1, c.upper);
            d.SetText(D::kLowerId + 1, c.lower);
            PressOk(d);
            // Has to be read here, while the dialog is up. After a refused OK it is still open
            // with the tip showing.
            tip = c.tipAt ? TipAt(d, c.tipAt) : TipText(d);
        };
        gModal.Post();
        EXPECT_EQ(record.Open(&presenter), c.tipAt == 0);
        EXPECT_TRUE(gModal.acted);
        if (c.tipAt) {
            EXPECT_EQ(tip, c.tip);
            // A refused value must not reach the record, so it still holds the 6 it was opened
            // with.
            EXPECT_EQ(record.beats, 6u);
        } else {
            EXPECT_EQ(record.beats, std::strtoul(c.upper, nullptr, 10));
            EXPECT_EQ(record.beatUnit, std::strtoul(c.lower, nullptr, 10));
        }
    }
}

TEST_F(MVEditingDialogsTest, InsertMeasuresTakesOneToOneHundred)
{
    using D = MVInsertMeasureDlg;
    // Covers one past the top, zero, empty, digits followed by a letter, and then both ends of the
    // accepted range. The record starts at its own default of -1, which is also what a refusal
    // must leave in it.
    for (const char* text : {"101", "0", "", "4x", "100", "1"}) {
        SCOPED_TRACE(text);
        MVInsertMeasureDialog record;
        const bool valid = std::strcmp(text, "100") == 0 || std::strcmp(text, "1") == 0;
        std::string tip;
        gModal.act = [&](LDialog& d) {
            EXPECT_STREQ(d.GetStoredCaption(), "Insert Measures");
            // The editor's -1 shows as the usual four.
            EXPECT_EQ(Field(d, D::kCountId + 1), "4");
            // This dialog has no Help button, so looking it up gives null.
            EXPECT_EQ(d.GetButton(kCmHelp), nullptr);
            d.SetText(D::kCountId + 1, text);
            PressOk(d);
            tip = TipAt(d, D::kCountId);
        };
        gModal.Post();
        EXPECT_EQ(record.Open(&presenter), valid);
        if (valid) {
            EXPECT_EQ(record.count, std::atoi(text));
        } else {
            EXPECT_EQ(tip, "Please specify number of measures to insert from 1 to 100.");
            EXPECT_EQ(record.count, -1);
        }
    }
}

TEST_F(MVEditingDialogsTest, TupletSelectsItsDivisionAndKeepsAValueTheListLacks)
{
    using D = MVTupletDlg;
    // Two runs of seven, each halving: 256 down to 4, then 384 down to 6. An entry in the second
    // run is one and a half times its partner in the first, as entry 9 is 96 and entry 2 is 64.
    // The order matters because the list's selection index is turned into a value through it.
    const unsigned values[14] = {256, 128, 64, 32, 16, 8, 4, 384, 192, 96, 48, 24, 12, 6};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(D::DivisionValue(i), values[i]) << i;
    // The unit comes from the list only when an entry is selected. Starting at 64 and choosing
    // entry 3 gives 32, while 160 matches no entry, shows as selection -1 and comes back as 160.
    struct Case {
        unsigned unit;
        int selected;
        int choose; // -1 leaves the list alone
        const char* count;
        unsigned unitAfter, actualAfter;
    } cases[] = {
        {96, 9, -1, "5", 96, 5},
        {64, 2, 3, "7", 32, 7},
        // No division selected: OK keeps the tuplet's own value.
        {160, -1, -1, "3", 160, 3},
        // Counts are held in the field's range.
        {32, 3, -1, "250", 32, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        MVTupletDialog record;
        record.unitTime = c.unit;
        record.actual = 3;
        record.normal = 2;
        gModal.act = [&](LDialog& d) {
            EXPECT_STREQ(d.GetStoredCaption(), "Tuplet");
            EXPECT_EQ(d.PDLGetCount(D::kDivisionId), 14);
            EXPECT_EQ(d.PDLGetCurSel(D::kDivisionId), c.selected);
            EXPECT_EQ(Field(d, D::kCountId + 1), "3");
            EXPECT_EQ(Field(d, D::kSpaceId + 1), "2");
            if (c.choose >= 0)
                d.PDLSetCurSel(D::kDivisionId, c.choose);
            d.SetText(D::kCountId + 1, c.count);
            // OK goes through in every case, even with 250 typed. This field pulls the count back
            // to 99, unlike the time signature fields, which refuse and show a tip.
            EXPECT_TRUE(PressOk(d));
        };
        gModal.Post();
        EXPECT_TRUE(presenter.Present(record));
        EXPECT_EQ(record.unitTime, c.unitAfter);
        EXPECT_EQ(record.actual, c.actualAfter);
        // The second number is not edited in any case and has to come back as it went in.
        EXPECT_EQ(record.normal, 2u);
    }
}

// ---- Transposition

TEST_F(MVEditingDialogsTest, KeyChangeOffersTheShiftsBetweenTheTonics)
{
    using D = MVTransposeKeyDlg;
    // Up and down reach the same tonic an octave apart, so the two shifts differ by 12: C to D is
    // 2 or 2 - 12 = -10, and C to F# is 6 or -6. With no single old key there is no distance to
    // compute, and 1 and -1 then stand for the direction alone. Both -1 and 15 lie outside the key
    // list, whose entries run from 0 to 14.
    struct Case {
        const char* name;
        int oldKey, newKey;
        const char* caption;
        const char* up;
        const char* down;
        int upShift, downShift;
    } cases[] = {
        {"C to D", 0, 2, "Change Key to 'D Major/B Minor'", "Transpose Up 2 Semitones to Match the Key Change",
         "Transpose Down 10 Semitones to Match the Key Change", 2, -10},
        {"C to F#", 0, 6, "Change Key to 'F# Major/D# Minor'", "Transpose Up 6 Semitones to Match the Key Change",
         "Transpose Down 6 Semitones to Match the Key Change", 6, -6},
        // Staves that differ: only the direction, whatever the editor
        // passes for it.
        {"differing staves (-1)", -1, 2, "Change Key to 'D Major/B Minor'", "Transpose Up to Match the Key Change",
         "Transpose Down to Match the Key Change", 1, -1},
        {"differing staves (15)", 15, 2, "Change Key to 'D Major/B Minor'", "Transpose Up to Match the Key Change",
         "Transpose Down to Match the Key Change", 1, -1},
    };
    for (const Case& c : cases) {
        for (int answer : {D::kUpId, D::kDownId, D::kKeepPitchesId, D::kKeepNotationId}) {
            SCOPED_TRACE(std::string(c.name) + " answer " + std::to_string(answer));
            MVTransposeKeyDialog record;
            record.oldKey = c.oldKey;
            record.newKey = c.newKey;
            record.enableSingleStaff = true;
            gModal.act = [&](LDialog& d) {
                EXPECT_STREQ(d.GetStoredCaption(), c.caption);
                EXPECT_EQ(Static(d, D::kQuestionId), "How would you like to deal with the notes in this changed passage?");
                EXPECT_EQ(Button(d, D::kUpId), c.up);
                EXPECT_EQ(Button(d, D::kDownId), c.down);
                EXPECT_EQ(Button(d, D::kKeepNotationId), "Don't Change the Notation");
                // OK is hidden because each of the four answers is a button that closes the dialog
                // itself.
                EXPECT_FALSE(d._IsControlVisible(d.GetControlHandle(kCmOk)));
                EXPECT_TRUE(d.IsControlEnabled(D::kSingleStaffId));
                d.SetCheck(D::kSingleStaffId, true);
                d.GetButton(answer)->PerformClick();
            };
            gModal.Post();
            EXPECT_TRUE(record.Open(&presenter));
            EXPECT_TRUE(gModal.acted);
            // Keeping the pitches and keeping the notation both give a shift of 0. They are told
            // apart by changeNotation, which is false only for the latter, so a caller has to read
            // both members.
            const int expect = answer == D::kUpId ? c.upShift : (answer == D::kDownId ? c.downShift : 0);
            EXPECT_EQ(record.semitones, expect);
            EXPECT_EQ(record.changeNotation, answer != D::kKeepNotationId);
            EXPECT_TRUE(record.singleStaff);
        }
    }

    // One stave: the box is greyed; Cancel leaves the record alone.
    MVTransposeKeyDialog record;
    record.oldKey = 0;
    record.newKey = 2;
    record.enableSingleStaff = false;
    record.singleStaff = true;
    gModal.act = [&](LDialog& d) {
        EXPECT_FALSE(d.IsControlEnabled(D::kSingleStaffId));
        EXPECT_EQ(Button(d, kCmCancel), "Cancel");
        d.GetButton(kCmCancel)->PerformClick();
    };
    gModal.Post();
    EXPECT_FALSE(record.Open(&presenter));
    EXPECT_TRUE(gModal.acted);
    // Neither member was set above, so these are the record's defaults: the cancelled dialog wrote
    // nothing into them.
    EXPECT_EQ(record.semitones, 0);
    EXPECT_FALSE(record.changeNotation);
}

TEST_F(MVEditingDialogsTest, TransposeChoosesByKeyOrByTheSlider)
{
    using D = MVTransposeDlg;
    // Run takes no presenter, unlike Open in the other tests, so one has to be installed for the
    // program first. TearDown removes it again.
    MVInstallScoreDialogs();
    struct Case {
        const char* name;
        // Each script changes the dialog from its opening state, and the shared part then presses
        // OK. The empty one therefore checks the defaults: first key, first direction, key
        // signatures changed.
        std::function<void(LDialog&)> act;
        int key, direction, interval;
        bool changeKeys;
    } cases[] = {
        {"the first key, closest", [](LDialog&) {}, 0, 0, 0, true},
        {"F# down, keys kept",
         [](LDialog& d) {
             d.PDLSetCurSel(D::kKeyId, 6);
             d.PDLSetCurSel(D::kDirectionId, 2);
             d.SetCheck(D::kChangeKeyId, false);
         },
         6, 2, 0, false},
        {"by 5 semitones",
         [](LDialog& d) {
             // Setting the radio button changes its mark, and Command then delivers what a click
             // would report. The key controls are expected to be greyed after that.
             d.SetRadioCheck(D::kByIntervalId, true);
             d.Command(D::kByIntervalId, 0);
             EXPECT_FALSE(d.IsControlEnabled(D::kKeyId));
             EXPECT_FALSE(d.IsControlEnabled(D::kDirectionId));
             EXPECT_FALSE(d.IsControlEnabled(D::kChangeKeyId));
             static_cast<D&>(d).GetSlider().SetValue(5);
         },
         -1, 0, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two numbers are the lowest and highest shift allowed and become the ends of the
        // slider. It opens at 0, which has to lie between them.
        MVTransposeDialog record(nullptr, -7, 9);
        gModal.act = [&](LDialog& d) {
            EXPECT_STREQ(d.GetStoredCaption(), "Transpose");
            EXPECT_TRUE(d.GetRadioCheck(D::kByKeyId));
            ASSERT_EQ(d.PDLGetCount(D::kKeyId), 15);
            char text[260];
            d.PDLGetText(D::kKeyId, 14, text);
            // Entry 14 is the last of the fifteen keys, so the count and this text together pin
            // both the length of the list and its end.
            EXPECT_STREQ(text, "Cb Major/Ab Minor");
            EXPECT_EQ(d.PDLGetCount(D::kDirectionId), 3);
            EXPECT_EQ(Button(d, kCmOk), "Transpose");
            EXPECT_TRUE(d.IsControlEnabled(D::kKeyId));
            auto& slider = static_cast<D&>(d).GetSlider();
            EXPECT_EQ(slider.GetMinimum(), -7);
            EXPECT_EQ(slider.GetMaximum(), 9);
            EXPECT_EQ(slider.GetValue(), 0);
            // The dialog opens in by-key mode, where the slider's track bar is greyed. The
            // semitone case has to switch modes before it sets a value.
            EXPECT_FALSE(slider.IsControlEnabled(LEditSlider::kTrackBarId));
            c.act(d);
            EXPECT_TRUE(PressOk(d));
        };
        gModal.Post();
        EXPECT_TRUE(record.Run());
        EXPECT_TRUE(gModal.acted);
        EXPECT_EQ(record.nTargetKey, c.key);
        // A target key of -1 marks a transposition by interval. The direction has no part in it,
        // so it is not compared. In the by-key cases it is the interval that stays 0.
        if (c.key >= 0) {
            EXPECT_EQ(record.nDirection, c.direction);
        }
        EXPECT_EQ(record.nInterval, c.interval);
        EXPECT_EQ(record.bChangeKeySignatures, c.changeKeys);
    }
    // Cancel: no transposition.
    MVTransposeDialog record(nullptr, 2, 9);
    // With no script the dialog ends without an answer, which must come back as false from Run.
    gModal.act = nullptr;
    gModal.Post();
    EXPECT_FALSE(record.Run());
    EXPECT_TRUE(gModal.acted);
}

// ---- Tuning

using T = MVTuningWindow;

// Returns the text as the list shows it. Comparing it with GetStringPitch checks that the display
// and the tuning have not drifted apart.
std::string Cell(LDialog& d, int row, int column)
{
    char text[kLListTextBytes];
    return d.LVGetColumnString(T::kListId, row, column, text);
}

// A press and release on the up or down arrow of a semitone cell.
void ClickSemitoneArrow(LDialog& d, int row, bool up)
{
    auto* list = d.ScrollableControlGetImplById<LCocoaListViewImpl>(T::kListId);
    ASSERT_NE(list, nullptr);
    // Brings the list up to date first, so that the cell fetched below belongs to the current
    // rows. An edit made just before could otherwise leave an outdated cell to click on.
    list->GetManager()->ReloadAndRestoreSelectionsNow();
    // Looks the column up by its identifier, since CellViewAt wants a position in the list and not
    // the column's id.
    const long position = list->ColumnWithIdentifier(list->GetManager()->GetColumnId(T::kColumnSemitone));
    auto* arrows = dynamic_cast<LCocoaListViewCellStepper*>(list->GetManager()->CellViewAt(row, position, true));
    ASSERT_NE(arrows, nullptr);
    const PRect b = arrows->GetBounds();
    // A quarter of the way down the cell lies in the up arrow and three quarters in the down
    // arrow. The point is then converted to window coordinates, which is what an event sent to the
    // window carries.
    const PPoint at = arrows->ConvertPointToView(
        PPointMake(b.size.width / 2, up ? b.size.height / 4 : b.size.height * 3 / 4), nullptr);
    PWindow* w = d.GetCocoaWindow();
    // Both halves of the click go through the window rather than straight to the cell, so finding
    // the target under the pointer is tested as well.
    for (PEventType type : {PEventType::LeftMouseDown, PEventType::LeftMouseUp}) {
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(new PMouseEvent(type, w, at, 0, 1));
        w->SendMouseEvent(event.Get());
    }
}

// Six strings with 21 frets. In the tuning, index 0 is the lowest string, pitch 40 or E2, and
// index 5 is the highest, 64 or E4. The list shows them the other way round, so row r is index 5 -
// r.
MVTuningDlg StandardGuitar()
{
    MVTuningDlg record;
    record.tuning = MVStringTuningPresets::GetInitialTuning(24, 6);
    return record;
}

TEST_F(MVEditingDialogsTest, TuningRowsShowTheStringsFromTheFirstAndTakeTypedSemitones)
{
    MVTuningDlg record = StandardGuitar();
    std::vector<std::string> refused;
    int namesOffered = -1;
    std::string firstName, lastName;
    gModal.act = [&](LDialog& dialog) {
        auto& d = static_cast<T&>(dialog);
        EXPECT_STREQ(d.GetStoredCaption(), "String Tuning Data");
        ASSERT_EQ(d.LVGetCount(T::kListId), 6);
        EXPECT_EQ(d.LVGetCurSel(T::kListId), 0);
        // The first string is the highest.
        EXPECT_EQ(Cell(d, 0, T::kColumnString), "1");
        EXPECT_EQ(Cell(d, 0, T::kColumnName), "E4");
        EXPECT_EQ(Cell(d, 0, T::kColumnSemitone), "64");
        EXPECT_EQ(Cell(d, 5, T::kColumnName), "E2");
        EXPECT_EQ(Field(d, T::kStringsFieldId), "6");
        EXPECT_EQ(Field(d, T::kFretsFieldId), "21");

        // Semitone cells: digits up to 127; the unchanged text passes.
        EXPECT_TRUE(d.EvLVEditLostFocus(T::kListId, 5, T::kColumnSemitone, "64", nullptr));
        EXPECT_EQ(Cell(d, 5, T::kColumnName), "E4");
        EXPECT_TRUE(d.EvLVEditLostFocus(T::kListId, 5, T::kColumnSemitone, "64", nullptr));
        // One text for each way to be wrong: a letter, one above the top, empty, a sign, and a
        // number too large for an int. Refused texts are collected and compared after the dialog
        // closes, so a failure names the one that got through.
        for (const char* bad : {"6a", "128", "", "-1", "99999999999"})
            if (!d.EvLVEditLostFocus(T::kListId, 4, T::kColumnSemitone, bad, nullptr))
                refused.push_back(bad);
        // Still 45, so none of the refused texts changed the string.
        EXPECT_EQ(Cell(d, 4, T::kColumnSemitone), "45");
        EXPECT_TRUE(d.EvLVEditLostFocus(T::kListId, 4, T::kColumnSemitone, "127", nullptr));
        EXPECT_EQ(Cell(d, 4, T::kColumnName), "G9");
        // The cell's arrows: up from 127 holds at the top; down steps.
        ClickSemitoneArrow(d, 4, true);
        EXPECT_EQ(Cell(d, 4, T::kColumnSemitone), "127");
        ClickSemitoneArrow(d, 4, false);
        EXPECT_EQ(Cell(d, 4, T::kColumnSemitone), "126");
        EXPECT_EQ(Cell(d, 4, T::kColumnName), "F#9");
        // Row 4 is the second lowest string, index 6 - 1 - 4 = 1. This checks that the arrow
        // changed the tuning and not just the cell's text.
        EXPECT_EQ(d.GetTuning().GetStringPitch(1), 126);
        ClickSemitoneArrow(d, 4, true);
        EXPECT_EQ(d.GetTuning().GetStringPitch(1), 127);
        // Row 0 down to 0 and held there, then up to E4 again.
        EXPECT_TRUE(d.EvLVEditLostFocus(T::kListId, 0, T::kColumnSemitone, "1", nullptr));
        // The first click goes from 1 to 0 and the second has to stay there, since a pitch below 0
        // does not exist.
        ClickSemitoneArrow(d, 0, false);
        ClickSemitoneArrow(d, 0, false);
        EXPECT_EQ(Cell(d, 0, T::kColumnSemitone), "0");
        EXPECT_EQ(Cell(d, 0, T::kColumnName), "C-1");
        EXPECT_TRUE(d.EvLVEditLostFocus(T::kListId, 0, T::kColumnSemitone, "63", nullptr));
        ClickSemitoneArrow(d, 0, true);
        EXPECT_EQ(Cell(d, 0, T::kColumnName), "E4");
        EXPECT_EQ(d.GetTuning().GetStringPitch(5), 64);

        // The pitch-name cell's pull-down: 0 to 126 by name.
        auto* list = d.ScrollableControlGetImplById<LCocoaListViewImpl>(T::kListId);
        ASSERT_NE(list, nullptr);
        list->GetManager()->ReloadAndRestoreSelectionsNow();
        auto* pdl = dynamic_cast<LCocoaListViewCellPullDown*>(list->GetManager()->CellViewAt(1, T::kColumnName, true));
        ASSERT_NE(pdl, nullptr);
        // Takes the place of the opened menu: it looks at the entries and returns the user's
        // choice. The answer 62 means entry 61, which is C#4, as the two cells checked below
        // confirm.
        PPopUpButtonSetMenuTracker([&](PPopUpButton*) {
            namesOffered = pdl->GetItemCount();
            firstName = pdl->GetItemTitleAtIndex(0);
            lastName = pdl->GetItemTitleAtIndex(namesOffered - 1);
            // The tracker answers the menu's item, one past the entry.
            return 62L;
        });
        // Opens the menu, which runs the tracker at once, so the choice has already been made when
        // this returns.
        pdl->MouseDown(nullptr);
        EXPECT_EQ(Cell(d, 1, T::kColumnName), "C#4");
        EXPECT_EQ(Cell(d, 1, T::kColumnSemitone), "61");

        // Flats rename without moving a pitch.
        d.SetRadioCheck(T::kFlatsId, true);
        // The radio button alone does not stand for a click. Command reports the change, after
        // which the names are expected to be rewritten.
        d.Command(T::kFlatsId, 0);
        EXPECT_EQ(Cell(d, 1, T::kColumnName), "Db4");
        EXPECT_EQ(Cell(d, 1, T::kColumnSemitone), "61");
        EXPECT_EQ(d.GetTuning().GetStringPitch(4), 61);
        EXPECT_TRUE(PressOk(d));
    };
    gModal.Post();
    EXPECT_TRUE(record.Open(&presenter));
    EXPECT_TRUE(gModal.acted);
    EXPECT_EQ(refused, (std::vector<std::string>{"6a", "128", "", "-1", "99999999999"}));
    // Entries run from pitch 0 to 126, so the last is F#9. Pitch 127 can still be typed or reached
    // with the arrow, as row 4 showed.
    EXPECT_EQ(namesOffered, 127);
    EXPECT_EQ(firstName, "C-1");
    EXPECT_EQ(lastName, "F#9");
    // Rows count from the first string; the tuning holds the last first.
    const uint8_t expect[6] = {64, 127, 50, 55, 61, 64};
    ASSERT_EQ(record.tuning.stringCount, 6);
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(record.tuning.GetStringPitch(i), expect[i]) << i;
    // Edits made without ticking the preset box or saving under a name change this tuning alone.
    // Both preset outputs stay at their empty state.
    EXPECT_FALSE(record.updatePreset);
    EXPECT_EQ(record.newPresetName[0], 0);
}

TEST_F(MVEditingDialogsTest, TuningCountsOutOfRangeShowTheirTipOnTheTimerAndBlockOk)
{
    struct Case {
        int field, command;
        const char* text;
        const char* tip;
    } cases[] = {
        {T::kStringsFieldId, T::kCmStringsTyped, "2", "The number of staff lines(strings) should be from 3 to 12 inclusive"},
        {T::kStringsFieldId, T::kCmStringsTyped, "13", "The number of staff lines(strings) should be from 3 to 12 inclusive"},
        {T::kStringsFieldId, T::kCmStringsTyped, "", "The number of staff lines(strings) should be from 3 to 12 inclusive"},
        {T::kFretsFieldId, T::kCmFretsTyped, "100", "The number of frets should be less than 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        MVTuningDlg record = StandardGuitar();
        gModal.act = [&](LDialog& dialog) {
            auto& d = static_cast<T&>(dialog);
            d.SetText(c.field, c.text);
            // Setting the text does not report typing by itself, so the command is sent as the
            // field would send it. A bad count is not reported straight away, which leaves the
            // user time to type a second digit: the 1 of 12 would be out of range too.
            d.Command(c.command, 0);
            EXPECT_EQ(TipText(d), "");
            // 549 ms must show nothing and one more must show the tip, which pins the period at
            // 550 ms.
            Advance(549);
            EXPECT_EQ(TipText(d), "");
            Advance(1);
            EXPECT_EQ(TipAt(d, c.field), c.tip);
            // Checked again each period while the window is up.
            d.BubbleTipHide();
            Advance(550);
            EXPECT_EQ(TipAt(d, c.field), c.tip);
            d.BubbleTipHide();
            // OK runs the same check on the spot. The tip was hidden just before, so the one found
            // next comes from the button and not from the timer.
            EXPECT_FALSE(PressOk(d));
            EXPECT_EQ(TipAt(d, c.field), c.tip);
        };
        gModal.Post();
        EXPECT_FALSE(record.Open(&presenter));
        EXPECT_TRUE(gModal.acted);
        EXPECT_EQ(record.tuning.stringCount, 6);
    }

    // In range: the list follows, new strings below the lowest, the ones
    // taken away come back.
    MVTuningDlg record = StandardGuitar();
    gModal.act = [&](LDialog& d) {
        d.SetText(T::kStringsFieldId, "4");
        d.Command(T::kCmStringsTyped, 0);
        // Going from six strings to four takes rows 4 and 5 away. Growing to eight has to bring
        // back 40 in row 5, so a count typed on the way to another loses no pitches.
        EXPECT_EQ(d.LVGetCount(T::kListId), 4);
        d.SetText(T::kStringsFieldId, "8");
        d.Command(T::kCmStringsTyped, 0);
        ASSERT_EQ(d.LVGetCount(T::kListId), 8);
        EXPECT_EQ(Cell(d, 5, T::kColumnSemitone), "40");
        // The two added strings each lie 5 semitones below the one above: 40 - 5 = 35, then 35 - 5
        // = 30.
        EXPECT_EQ(Cell(d, 6, T::kColumnSemitone), "35");
        EXPECT_EQ(Cell(d, 7, T::kColumnSemitone), "30");
        d.SetText(T::kFretsFieldId, "24");
        d.Command(T::kCmFretsTyped, 0);
        // More than one period of 550 ms, so the check has run and found both counts in range.
        Advance(600);
        EXPECT_EQ(TipText(d), "");
        EXPECT_TRUE(PressOk(d));
    };
    gModal.Post();
    EXPECT_TRUE(record.Open(&presenter));
    EXPECT_EQ(record.tuning.stringCount, 8);
    EXPECT_EQ(record.tuning.highestFret, 24);
    // The added strings come in at the low end, so the pitches already there move up: the highest,
    // 64, goes from index 5 to index 7.
    EXPECT_EQ(record.tuning.GetStringPitch(0), 30);
    EXPECT_EQ(record.tuning.GetStringPitch(7), 64);
}

TEST_F(MVEditingDialogsTest, TuningPresetsAreAppliedOnlyWhenChangedAndSavedUnderANewName)
{
    // A built-in preset cannot be changed.
    {
        MVTuningDlg record = StandardGuitar();
        std::snprintf(record.presetName, sizeof record.presetName, "%s", "Guitar - Standard");
        record.builtIn = true;
        // The script presses nothing, so the dialog ends unanswered and Open is expected to be
        // false.
        gModal.act = [](LDialog& d) { EXPECT_FALSE(d.IsControlEnabled(T::kApplyId)); };
        gModal.Post();
        EXPECT_FALSE(record.Open(&presenter));
        EXPECT_TRUE(gModal.acted);
    }
    // A user preset: the box without an edit has nothing to save.
    {
        MVTuningDlg record = StandardGuitar();
        std::snprintf(record.presetName, sizeof record.presetName, "%s", "Mine");
        std::string tip, title;
        // Starts as true, the opposite of what is expected, so the check below cannot pass merely
        // because the script did not run.
        bool closed = true;
        gModal.act = [&](LDialog& dialog) {
            auto& d = static_cast<T&>(dialog);
            EXPECT_TRUE(d.IsControlEnabled(T::kApplyId));
            d.SetCheck(T::kApplyId, true);
            closed = PressOk(d);
            tip = TipAt(d, T::kApplyId);
            title = d.GetTipTitle();
            // With an edit it goes through.
            d.EvLVEditLostFocus(T::kListId, 5, T::kColumnSemitone, "62", nullptr);
            EXPECT_TRUE(PressOk(d));
        };
        gModal.Post();
        EXPECT_TRUE(record.Open(&presenter));
        EXPECT_FALSE(closed);
        EXPECT_EQ(tip, "The tuning properties are not changed.");
        EXPECT_EQ(title, "Nothing to save");
        EXPECT_TRUE(record.updatePreset);
        EXPECT_EQ(record.tuning.GetStringPitch(0), 62);
    }
    // Save as: a taken name is refused and asked again, the matched
    // name ends it, a new one closes the window as OK.
    struct Case {
        // names are the answers to the name dialog in turn and tryAgain is the answer to the
        // alerts. A built-in name with 0 asks again and takes "Open G", while with 1 it stops. The
        // record's own name, "Mine", ends the attempt after one alert without asking again.
        const char* name;
        std::vector<std::string> names;
        int tryAgain;
        bool closed;
        const char* saved;
        std::vector<std::string> alerts;
    } cases[] = {
        {"a new name", {"Drop D"}, 0, true, "Drop D", {}},
        {"a built-in name, then a new one", {"Guitar - Standard", "Open G"}, 0, true, "Open G",
         {"Duplicate Name|A tuning preset of this name exists already."}},
        {"a built-in name, given up", {"Guitar - Standard"}, 1, false, "",
         {"Duplicate Name|A tuning preset of this name exists already."}},
        {"the matched name", {"Mine"}, 0, false, "",
         {"Unchanged Tuning Name|Please input a name different from the current tuning preset."}},
        {"the name dialog cancelled", {}, 0, false, "", {}},
    };
    // The duplicate cases depend on this preset being present and built in. If it were missing
    // they would fail for a reason that has nothing to do with the dialog.
    bool builtIn = false;
    ASSERT_NE(MVStringTuningPresets::GetInstance().FindPreset("Guitar - Standard", builtIn), nullptr);
    ASSERT_TRUE(builtIn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter.names = c.names;
        presenter.alerts.clear();
        presenter.asked.clear();
        presenter.alertAnswer = c.tryAgain;
        MVTuningDlg record = StandardGuitar();
        std::snprintf(record.presetName, sizeof record.presetName, "%s", "Mine");
        bool closed = false;
        gModal.act = [&](LDialog& d) {
            static_cast<T&>(d).EvLVEditLostFocus(T::kListId, 5, T::kColumnSemitone, "38", nullptr);
            d.GetButton(T::kSaveAsId)->PerformClick();
            // Save as closes the window as OK does. By this point the window may be gone already
            // or still on its way out, and either counts as closed.
            closed = !d.IsWindowValid() || d.IsClosing();
        };
        gModal.Post();
        EXPECT_EQ(record.Open(&presenter), c.closed);
        EXPECT_EQ(closed, c.closed);
        EXPECT_STREQ(record.newPresetName, c.saved);
        EXPECT_EQ(presenter.alerts, c.alerts);
        if (!presenter.asked.empty()) {
            EXPECT_EQ(presenter.asked[0], "Input Tuning Preset Name");
        }
        if (c.closed) {
            EXPECT_EQ(record.tuning.GetStringPitch(0), 38);
        }
    }
}

// ---- Layout

TEST_F(MVEditingDialogsTest, AutoLayoutAllowsWhatThePageHoldsAndRemembersTheValue)
{
    // Both results stay between 1 and kMaxMeasures. A stave height of 0 or below gives 1 and 1, so
    // no division by the height may be reached in that case.
    struct Limits {
        float width, height;
        int maximum, proposed;
    } limits[] = {
        {210, 8, 18, 4},
        // Too narrow for two bars; no stave height at all.
        {40, 8, 1, 1},
        {210, 0, 1, 1},
        {210, -3, 1, 1},
        // Tiny staves: no more than the editor takes.
        {420, 0.5f, MVAutoLayoutOptionDialog::kMaxMeasures, MVAutoLayoutOptionDialog::kMaxMeasures},
    };
    for (const Limits& l : limits) {
        SCOPED_TRACE(l.height);
        int maximum = 0, proposed = 0;
        MVAutoLayoutMeasureLimits(l.width, l.height, maximum, proposed);
        EXPECT_EQ(maximum, l.maximum);
        EXPECT_EQ(proposed, l.proposed);
    }

    using D = MVAutoLayoutOptionDlg;
    // The stored value is offered again but first brought within the page's limits. For this page
    // they are 1 to 18, so 30 shows as 18 and 0 as 1. With nothing stored the proposed 4 is shown.
    struct Case {
        const char* stored; // null: none
        const char* shown;
        const char* typed;
        bool taken;
    } cases[] = {
        {nullptr, "4", "12", true},
        {"30", "18", "18", true},
        {"0", "1", "19", false},
        {"7", "7", "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Written for every case, because an accepted case stores what was typed and the next one
        // would otherwise open with it.
        LUserSettingSetString("Settings", "AutoLayoutMaxMeasure", c.stored ? c.stored : "");
        MVAutoLayoutOptionDialog record;
        record.pageWidth = 210;
        record.staveHeight = 8;
        std::string tip;
        gModal.act = [&](LDialog& d) {
            EXPECT_STREQ(d.GetStoredCaption(), "Auto Layout");
            EXPECT_EQ(Field(d, D::kCountId + 1), c.shown);
            d.SetText(D::kCountId + 1, c.typed);
            PressOk(d);
            tip = TipAt(d, D::kCountId);
        };
        gModal.Post();
        EXPECT_EQ(record.Open(&presenter), c.taken);
        char stored[32];
        LUserSettingGetString("Settings", "AutoLayoutMaxMeasure", "", stored);
        if (c.taken) {
            EXPECT_EQ(record.value, std::atoi(c.typed));
            EXPECT_STREQ(stored, c.typed);
        } else {
            // The 18 in the text is the maximum worked out for a page 210 wide with staves 8 high,
            // the same numbers as the first limits case.
            EXPECT_EQ(tip, "Please specify expected measures for systems between 1 and 18");
            // The refused value must not be remembered either. A refused case therefore needs a
            // stored text, since this compares with it directly.
            EXPECT_STREQ(stored, c.stored);
        }
    }
}

TEST_F(MVEditingDialogsTest, SpacingShowsTheLocaleUnitAndRefusesMoreThanTheLimit)
{
    using D = MVStaveSpaceDlg;
    // The record is in millimetres whatever unit is shown, so 0.5 in comes back as 0.5 * 25.4 =
    // 12.7. The box for all systems picks the limit: 25.4 mm or 1.00 in for this system, 19.05 mm
    // or 0.75 in for all. That is why 0.8 in is refused with the box ticked, though this system
    // alone would allow it.
    struct Case {
        const char* name;
        int unit;
        bool all;
        const char* typed;
        bool taken;
        const char* tip;
        float stored;
    } cases[] = {
        {"inches, within this system's limit", 1, false, "0.5", true, nullptr, 12.7f},
        {"inches, above this system's limit", 1, false, "1.2", false, "Cannot be greater than 1.00in", 20},
        {"inches, above the limit of all", 1, true, "0.8", false, "Cannot be greater than 0.75in", 20},
        {"millimetres, above", 0, false, "30", false, "Cannot be greater than 25.40mm", 20},
        {"millimetres, a letter", 0, false, "1x", false, "You can only type a number here.", 20},
        {"millimetres, all", 0, true, "19", true, nullptr, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_iLocaleMeasurementUnit = c.unit;
        MVStaveSpaceDialog record;
        record.distance = 20;
        record.staveMax = 25.4f;
        record.globalMax = 19.05f;
        record.applyToAll = true;
        std::string tip;
        gModal.act = [&](LDialog& d) {
            EXPECT_EQ(Static(d, D::kLabelId), c.unit ? "Staff Spacing (in):" : "Staff Spacing (mm):");
            // 20 mm is 0.787 in and shows as 0.79. The tolerance is just over half of the last
            // digit shown.
            EXPECT_NEAR(std::atof(Field(d, D::kValueId + 1).c_str()), c.unit ? 0.79 : 20.0, 0.0051);
            EXPECT_EQ(d.GetCheck(D::kAllId), record.applyToAll);
            // Set before OK is pressed, as the limit depends on the box at that moment.
            d.SetCheck(D::kAllId, c.all);
            d.SetText(D::kValueId + 1, c.typed);
            PressOk(d);
            tip = TipAt(d, D::kValueId);
        };
        gModal.Post();
        EXPECT_EQ(record.Open(&presenter), c.taken);
        // Refused cases expect the 20 the record was opened with, accepted ones the typed value in
        // millimetres.
        EXPECT_NEAR(record.distance, c.stored, 0.001);
        if (c.tip)
            EXPECT_EQ(tip, c.tip);
        else
            EXPECT_EQ(record.applyToAll, c.all);
    }

    // System spacing: 10 mm opens as 0.40 in, rounded up.
    using S = MVSystemSpaceDlg;
    g_iLocaleMeasurementUnit = 1;
    MVSystemSpaceDialog system;
    system.distance = 10;
    system.minimum = 5;
    std::string tip;
    gModal.act = [&](LDialog& d) {
        EXPECT_EQ(Static(d, S::kLabelId), "System Spacing (in):");
        // 0.3937 rounded up, not to the nearest.
        EXPECT_NEAR(std::atof(Field(d, S::kValueId + 1).c_str()), 0.40, 1e-9);
        // The minimum of 5 mm is 0.197 in and is shown as 0.20. The typed 0.1 in is 2.54 mm and
        // falls below it. The dialog stays open after the refusal, so a second value can be tried
        // in the same script.
        d.SetText(S::kValueId + 1, "0.1");
        EXPECT_FALSE(PressOk(d));
        tip = TipAt(d, S::kValueId);
        d.SetText(S::kValueId + 1, "0.5");
        EXPECT_TRUE(PressOk(d));
    };
    gModal.Post();
    EXPECT_TRUE(system.Open(&presenter));
    EXPECT_EQ(tip, "Cannot be less than 0.20in");
    EXPECT_NEAR(system.distance, 12.7f, 0.001);
}

TEST_F(MVEditingDialogsTest, SplitStaffShowsTheNoteAndOctaveOfThePoint)
{
    using D = MVSplitStaffWindow;
    // A pitch is (octave + 1) * 12 + note, so note 10 in octave 2 is 36 + 10 = 46. Note 8 in
    // octave 9 would be 128, one past the end, and is refused. Point 5 lies in octave -1, which
    // the list does not have: it opens as octave 0 and OK stores 12 + 5 = 17, even though nothing
    // was chosen.
    struct Case {
        unsigned point;
        int note, octave;
        int chooseNote, chooseOctave; // -1: as shown
        bool taken;
        unsigned result;
    } cases[] = {
        {60, 0, 4, 10, 2, true, 46},
        {60, 0, 4, -1, -1, true, 60},
        {127, 7, 9, -1, -1, true, 127},
        // Past the last MIDI note.
        {60, 0, 4, 8, 9, false, 60},
        {5, 5, 0, -1, -1, true, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        MVSplitStaffDlg record;
        record.splitNote = c.point;
        std::string tip;
        gModal.act = [&](LDialog& d) {
            EXPECT_STREQ(d.GetStoredCaption(), "Split Staff");
            EXPECT_EQ(d.PDLGetCount(D::kNoteId), 12);
            EXPECT_EQ(d.PDLGetCount(D::kOctaveId), 10);
            EXPECT_EQ(d.PDLGetCurSel(D::kNoteId), c.note);
            EXPECT_EQ(d.PDLGetCurSel(D::kOctaveId), c.octave);
            // Both lists are set together. With -1 the selection stays as the dialog made it from
            // the point, so OK tests the way there and back.
            if (c.chooseNote >= 0) {
                d.PDLSetCurSel(D::kNoteId, c.chooseNote);
                d.PDLSetCurSel(D::kOctaveId, c.chooseOctave);
            }
            PressOk(d);
            tip = TipAt(d, D::kOctaveId);
        };
        gModal.Post();
        EXPECT_EQ(record.Open(&presenter), c.taken);
        EXPECT_EQ(record.splitNote, c.result);
        if (!c.taken) {
            EXPECT_EQ(tip, "The split point should be at most G9");
        }
    }
}

// ---- Bend

using B = MVBendDialog;

// Copies the positions into a vector, so that a failed comparison prints the whole curve. A value
// of -1 means that the position has no point.
std::vector<int> Points(const MVBendInfo& curve)
{
    return std::vector<int>(curve.values, curve.values + MVBendInfo::kPointCount);
}

// The release lies one pixel away from the press, as a hand would leave it, and must still count
// as a click and not as a drag.
void Click(MVBendPanel& panel, int index, int value)
{
    int x = 0, y = 0;
    panel.GetIntersection(index, value, x, y);
    panel.EvLButtonDown(x, y);
    panel.EvLButtonUp(x + 1, y - 1);
}

// Goes through the grid's own coordinates, so the cases can be written as position and value
// whatever the size of the panel.
void Drag(MVBendPanel& panel, int index, int value, int toIndex, int toValue)
{
    int x = 0, y = 0;
    panel.GetIntersection(index, value, x, y);
    panel.EvLButtonDown(x, y);
    panel.GetIntersection(toIndex, toValue, x, y);
    panel.EvMouseMove(x, y);
    panel.EvLButtonUp(x, y);
}

TEST_F(MVEditingDialogsTest, BendPresetsFollowTheSegmentsOfTheCurve)
{
    // Takes each preset to its curve and back. A preset whose curve was recognised as a different
    // one would show the wrong entry when the dialog opens.
    for (int preset = 0; preset < 4; ++preset) {
        MVBendInfo curve;
        ASSERT_TRUE(MVBendPresetCurve(preset, curve));
        EXPECT_EQ(MVGetBendPreset(curve), preset);
    }
    MVBendInfo curve;
    // Custom names no fixed shape, so there is no curve to give and the call returns false.
    EXPECT_FALSE(MVBendPresetCurve(kMVBendPresetCustom, curve));
    // Values do not count, only the kinds of the segments.
    curve.values[5] = 9;
    EXPECT_EQ(MVGetBendPreset(curve), kMVBendPresetBend);
    // The assignments add up: each check looks at the curve with all the points set so far.
    curve.values[8] = 2;
    EXPECT_EQ(MVGetBendPreset(curve), kMVBendPresetBendRelease);
    curve.values[10] = 5;
    EXPECT_EQ(MVGetBendPreset(curve), kMVBendPresetCustom);
}

TEST_F(MVEditingDialogsTest, BendDragsKeepTheEndLinkAndTurnCustomWhenTheSegmentsChange)
{
    // points is the curve expected just before OK, with positions 0 to 12 and -1 for no point.
    // presetAfter is the pull-down at that same moment. tip is compared only when OK is refused.
    struct Case {
        const char* name;
        int preset;
        std::function<void(B&)> act;
        int presetAfter;
        bool taken;
        const char* tip;
        std::vector<int> points;
    } cases[] = {
        {"Bend, point 3 from 4 to 6 takes the end along", kMVBendPresetBend,
         [](B& d) { Drag(d.GetPanel(), 3, 4, 3, 6); }, kMVBendPresetBend, true, nullptr,
         {0, -1, -1, 6, -1, -1, -1, -1, -1, -1, -1, -1, 6}},
        {"Bend, point 3 moved sideways keeps the link", kMVBendPresetBend,
         [](B& d) { Drag(d.GetPanel(), 3, 4, 5, 4); }, kMVBendPresetBend, true, nullptr,
         {0, -1, -1, -1, -1, 4, -1, -1, -1, -1, -1, -1, 4}},
        {"Bend/Release, point 3 down to 0 is flat", kMVBendPresetBendRelease,
         [](B& d) { Drag(d.GetPanel(), 3, 4, 3, 0); }, kMVBendPresetCustom, false,
         "Invalid bend values. Please select a preset or update values using the edit panel.",
         {0, -1, -1, 0, -1, -1, 0, -1, -1, -1, -1, -1, 0}},
        {"seven points", kMVBendPresetBend,
         [](B& d) {
             // A click on an empty crossing adds a point. The preset has three, at 0, 3 and 12, so
             // four more make seven, one over the limit. The points stay in the panel, and it is
             // OK that refuses them.
             for (int i : {1, 5, 7, 9})
                 Click(d.GetPanel(), i, 2);
         },
         kMVBendPresetCustom, false, "Bend point limit reached. Add up to 6 points for bend values.",
         {0, 2, -1, 4, -1, 2, -1, 2, -1, 2, -1, -1, 4}},
        {"six points", kMVBendPresetBend,
         [](B& d) {
             // Three points added to the preset's three make six, which is just allowed.
             for (int i : {1, 5, 7})
                 Click(d.GetPanel(), i, 2);
         },
         kMVBendPresetCustom, true, nullptr, {0, 2, -1, 4, -1, 2, -1, 2, -1, -1, -1, -1, 4}},
        {"the ends reset to 0 and do not move sideways", kMVBendPresetPreBend,
         [](B& d) {
             // The drag must leave the end where it is, at 4, or the click that follows would find
             // no point there to reset.
             Drag(d.GetPanel(), 12, 4, 9, 4);
             Click(d.GetPanel(), 12, 4);
         },
         kMVBendPresetCustom, true, nullptr, {4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0}},
        {"a new last point ends the link", kMVBendPresetBend,
         [](B& d) {
             Click(d.GetPanel(), 8, 5);
             Drag(d.GetPanel(), 8, 5, 8, 7);
         },
         kMVBendPresetCustom, true, nullptr, {0, -1, -1, 4, -1, -1, -1, -1, 7, -1, -1, -1, 4}},
        {"reset brings the preset back", kMVBendPresetBend,
         [](B& d) {
             Drag(d.GetPanel(), 3, 4, 3, 6);
             d.GetButton(B::kResetId)->PerformClick();
         },
         kMVBendPresetBend, true, nullptr, {0, -1, -1, 4, -1, -1, -1, -1, -1, -1, -1, -1, 4}},
        {"leaving during a drag keeps the values, not the pull-down", kMVBendPresetBendRelease,
         [](B& d) {
             // A press and a move with no release. Leaving the panel ends the drag and keeps the
             // value reached, but the pull-down is not brought up to date. OK then judges the
             // curve itself: it is flat and refused, though the pull-down still names a preset.
             int x = 0, y = 0;
             d.GetPanel().GetIntersection(3, 4, x, y);
             d.GetPanel().EvLButtonDown(x, y);
             d.GetPanel().GetIntersection(3, 0, x, y);
             d.GetPanel().EvMouseMove(x, y);
             d.GetPanel().EvMouseOut();
             EXPECT_FALSE(d.GetPanel().IsDragging());
         },
         kMVBendPresetBendRelease, false,
         "Invalid bend values. Please select a preset or update values using the edit panel.",
         {0, -1, -1, 0, -1, -1, 0, -1, -1, -1, -1, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MVBendInfo curve;
        MVBendPresetCurve(c.preset, curve);
        MVBendInfo edited = curve;
        // Neither a list entry nor the -1 of an empty selection, so a script that did not run
        // cannot match by accident.
        int presetAfter = -2;
        std::string tip;
        bool closed = false;
        gModal.act = [&](LDialog& dialog) {
            auto& d = static_cast<B&>(dialog);
            EXPECT_STREQ(d.GetStoredCaption(), "Edit Bend");
            EXPECT_EQ(d.PDLGetCurSel(B::kPresetId), c.preset);
            EXPECT_TRUE(d.IsControlEnabled(B::kResetId));
            c.act(d);
            // The pull-down and the curve are read before OK, since an accepted dialog closes and
            // can no longer be asked.
            presetAfter = d.PDLGetCurSel(B::kPresetId);
            edited = d.GetCurve();
            closed = PressOk(d);
            tip = TipAt(d, B::kPanelId);
        };
        gModal.Post();
        const bool taken = presenter.EditBend(curve);
        EXPECT_TRUE(gModal.acted);
        EXPECT_EQ(presetAfter, c.presetAfter);
        EXPECT_EQ(Points(edited), c.points);
        EXPECT_EQ(taken, c.taken);
        EXPECT_EQ(closed, c.taken);
        if (c.taken) {
            // The caller's curve is compared only when OK was accepted. The refused cases compare
            // the tip instead.
            EXPECT_EQ(Points(curve), c.points);
        } else {
            EXPECT_EQ(tip, c.tip);
        }
    }
}

// ---- Names

TEST_F(MVEditingDialogsTest, NamesAreRefusedEmptyAndCutWithinACharacter)
{
    // The scripted presenter answers RequestName from its list and opens no window. The real
    // dialog is reached only through the base class.
    MVScoreDialogsPresenter plain;
    std::string accented;
    for (int i = 0; i < 150; ++i)
        accented += "\xC3\xA9"; // 300 bytes
    // The name holds at most 259 bytes and its closing zero, which is less than the limit of 300
    // set below. Each accented letter takes two bytes, so 259 would split the 130th and 129
    // letters or 258 bytes are kept. A leading one-byte letter shifts the pairs, and 1 + 258 = 259
    // then fits exactly.
    struct Case {
        std::string typed;
        bool taken;
        size_t length;
    } cases[] = {
        {"", false, 0},
        {"Brushes", true, 7},
        // 259 bytes would end inside a character: 258 are kept.
        {accented, true, 258},
        {"a" + accented, true, 259},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.size());
        MVRequestName request;
        request.title = "Input Drum Kit Map Name";
        request.limit = 300;
        std::string tip;
        gModal.act = [&](LDialog& d) {
            EXPECT_STREQ(d.GetStoredCaption(), "Input Drum Kit Map Name");
            d.SetText(MVNameDialog::kNameId, c.typed.c_str());
            PressOk(d);
            tip = TipAt(d, MVNameDialog::kNameId);
        };
        gModal.Post();
        EXPECT_EQ(plain.RequestName(request), c.taken);
        EXPECT_TRUE(gModal.acted);
        if (!c.taken) {
            EXPECT_EQ(tip, "Please input a valid name");
            // Nothing was accepted, so there is no name to compare.
            continue;
        }
        EXPECT_EQ(std::strlen(request.name), c.length);
        // The result must be the start of what was typed, so the cut drops bytes from the end and
        // alters none before it.
        EXPECT_EQ(std::string(request.name), c.typed.substr(0, c.length));
    }
}

// ---- Colours

TEST_F(MVEditingDialogsTest, VoiceColourResetTouchesOnlyItsVoiceAndCancelNothing)
{
    using D = MVVoiceColorDlg;
    // Colours that differ in both red and green, so comparing these two channels is enough to tell
    // red, green and a reset colour apart.
    const LGuiColor red = LGuiColor8(255, 0, 0), green = LGuiColor8(0, 160, 0);
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        MVVoiceColorDialog record;
        for (LGuiColor& c : record.colors)
            c = red;
        gModal.act = [&](LDialog& dialog) {
            auto& d = static_cast<D&>(dialog);
            EXPECT_STREQ(d.GetStoredCaption(), "Voice Note Color");
            EXPECT_EQ(d.GetButton(kCmHelp), nullptr);
            // Each voice's controls are 4 ids apart, so + 8 is the third voice, index 2. The reset
            // button below uses the same step.
            EXPECT_EQ(Static(d, D::kLabelId + 8), "Voice 3:");
            EXPECT_EQ(d.GetSwatch(2).GetColor().red, red.red);
            d.GetButton(D::kResetId + 8)->PerformClick();
            d.GetSwatch(3).SetColor(green);
            // Without OK the dialog ends as cancelled, after the reset and the new colour have
            // already been made in it.
            if (ok)
                PressOk(d);
        };
        gModal.Post();
        EXPECT_EQ(presenter.Present(record), ok);
        EXPECT_TRUE(gModal.acted);
        // After OK, voice 2 holds the empty colour and voice 3 the green, while the first two stay
        // red. After Cancel all four are still red, so the dialog must work on a copy.
        const LGuiColor expect[4] = {red, red, ok ? LGuiColor{} : red, ok ? green : red};
        for (int v = 0; v < 4; ++v) {
            EXPECT_EQ(record.colors[v].red, expect[v].red) << v;
            EXPECT_EQ(record.colors[v].green, expect[v].green) << v;
        }
    }

    // The dialog for a single note has one swatch and a plain label, but goes through the
    // presenter in the same way.
    MVPitchColorDialog one;
    gModal.act = [&](LDialog& dialog) {
        auto& d = static_cast<MVPitchColorDlg&>(dialog);
        EXPECT_STREQ(d.GetStoredCaption(), "Note Color");
        EXPECT_EQ(Static(d, MVPitchColorDlg::kLabelId), "Color:");
        d.GetSwatch().SetColor(green);
        PressOk(d);
    };
    gModal.Post();
    EXPECT_TRUE(presenter.Present(one));
    EXPECT_EQ(one.color.green, green.green);
}

// ---- Chord font

TEST_F(MVEditingDialogsTest, ChordFontTakesTwoToTwoHundredPointsAndKeepsAnUntouchedSize)
{
    using P = MVTextStylePanel;
    const LGuiColor blue = LGuiColor8(0, 0, 200), green = LGuiColor8(0, 160, 0);
    const auto mm = [](double points) { return MVTextPointsToMillimetres(points); };
    // The record keeps millimetres and the panel shows whole points. 3.3 mm is 9.35 points and
    // shows as 9, and 9 points are 9 * 25.4 / 72 = 3.175 mm. Reading the field back would shrink a
    // font each time the dialog was closed with OK, so a size that was not typed has to be
    // returned as it was.
    struct Case {
        const char* typed; // nullptr: the size left as shown
        bool ok;
        bool taken;
        float size;
    } cases[] = {
        // 3.3 mm shows as 9 points; read back it would be 3.175.
        {nullptr, true, true, 3.3f},
        {"1", true, false, 0},
        {"201", true, false, 0},
        {"2", true, true, mm(2)},
        {"200", true, true, mm(200)},
        {"14", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "untouched");
        MVChordFontDialog record;
        record.font.SetFamily("DejaVu Serif");
        record.font.size = 3.3f;
        record.font.sizeUnit = LFontAttributes::kUnitContext;
        record.font.style = LFontAttributes::kItalic;
        record.colour = blue;
        std::string tip;
        bool stayed = false;
        gModal.act = [&](LDialog& dialog) {
            auto& d = static_cast<MVChordFontDlg&>(dialog);
            P& p = d.GetPanel();
            EXPECT_STREQ(d.GetStoredCaption(), "Chord Font Style");
            EXPECT_NE(d.GetButton(kCmHelp), nullptr);
            EXPECT_NE(d.GetControlHandle(MVChordFontDlg::kLineId), nullptr);
            EXPECT_EQ(p.UDGetIntUnclamped(P::kSizeId), 9);
            EXPECT_TRUE(p.GetCheck(P::kItalicId));
            EXPECT_FALSE(p.GetCheck(P::kBoldId));
            EXPECT_EQ(p.GetColor().blue, blue.blue);
            // The mark is set and then reported, as a click would do, so that the panel takes up
            // the new style. Italic was set by the record and must survive next to it.
            p.SetCheck(P::kBoldId, true);
            p.Command(P::kBoldId, 0);
            p.PickColor(green);
            if (c.typed)
                p.SetText(P::kSizeId + 1, c.typed);
            // Returns without OK after the style, colour and size have been changed, so the case
            // shows that leaving the dialog drops all three.
            if (!c.ok)
                return;
            stayed = !PressOk(d);
            // The size belongs to the panel, which shows its own tip, so the text is taken from
            // there and not from the dialog.
            tip = p.GetLastTip();
        };
        gModal.Post();
        EXPECT_EQ(presenter.Present(record), c.taken);
        EXPECT_TRUE(gModal.acted);
        if (!c.taken) {
            // A refused size keeps the dialog open and sets stayed. In the cancelled case OK was
            // not pressed and stayed keeps its false.
            EXPECT_EQ(stayed, c.ok);
            if (c.ok) {
                EXPECT_EQ(tip, "Please input value between 2 and 200");
            }
            EXPECT_EQ(record.font.size, 3.3f);
            EXPECT_EQ(record.font.style, LFontAttributes::kItalic);
            EXPECT_EQ(record.colour.blue, blue.blue);
            continue;
        }
        // An exact comparison on purpose: the untouched 3.3 must come back bit for bit, not as a
        // value that went through points.
        EXPECT_EQ(record.font.size, c.size);
        EXPECT_EQ(record.font.sizeUnit, LFontAttributes::kUnitContext);
        EXPECT_EQ(record.font.style, LFontAttributes::kBold | LFontAttributes::kItalic);
        EXPECT_STREQ(record.font.szFamily, "DejaVu Serif");
        EXPECT_EQ(record.colour.green, green.green);
        // The old colour was pure blue, so a 0 here shows that it was replaced as a whole and not
        // mixed with the green.
        EXPECT_EQ(record.colour.blue, 0);
    }
}

} // namespace
