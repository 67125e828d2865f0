// The parts dialog's drum kit map and string tuning rows on the null
// backend: which row shows for which stave, the map and preset operations
// as single undo steps, the name requests with their alerts, and the
// preset store following undo and redo.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/MVPartsDialog.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVStringTuning.h"
#include "platform/menus/PMenu.h"
#include "tests/support/MVHeadlessMainDialog.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using Dialog = MVPartsDialog;

// Rows of the every-staff-type fixture.
enum : uint32_t { kPiano1 = 1, kGuitarTab = 5, kDrumStave = 7 };

// Names and answers given in turn; the alerts and requests seen.
class ScriptedPresenter : public MVEditorPresenter {
public:
    // Logs the request's title, then uses up one name from the front of the queue. "<cancel>" is
    // used up as well, but answers false and leaves request.name as it was.
    bool RequestName(MVRequestName& request) override
    {
        requests.push_back(request.title);
        // An empty queue answers like a cancel, so a dialog that asks again after a refused name
        // comes to an end instead of looping.
        if (names.empty())
            return false;
        const std::string name = names.front();
        names.pop_front();
        if (name == "<cancel>")
            return false;
        // The copy is cut to the size of the request's array and stays terminated.
        std::snprintf(request.name, sizeof request.name, "%s", name.c_str());
        return true;
    }
    // Keeps the alert as "title: text", so a test gets the title back by cutting at the first
    // colon. Without a scripted answer it returns 1, which gives up on the name in these tests; 0
    // makes the dialog ask for another one.
    int Alert(const MVEditorAlert& alert) override
    {
        alerts.push_back(std::string(alert.title) + ": " + alert.text);
        if (answers.empty())
            return 1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool EditBend(MVBendInfo&) override { return false; }
    // With no callback set the window counts as cancelled. A callback works on the dialog object
    // itself, as a user would in the window, and its return value says whether the window was
    // accepted.
    bool Present(MVDrumKitDlg& dialog) override { return drumKit && drumKit(dialog); }
    bool Present(MVTuningDlg& dialog) override { return tuning && tuning(dialog); }

    std::deque<std::string> names;
    std::deque<int> answers;
    // Requests and alerts pile up over a whole test, so a check reads back() or clears the list
    // first.
    std::vector<std::string> requests;
    std::vector<std::string> alerts;
    std::function<bool(MVDrumKitDlg&)> drumKit;
    std::function<bool(MVTuningDlg&)> tuning;
};

// Drives the dialog through its commands and reads the results from the score, the command stack,
// the controls and the preset store. The scripted presenter takes the place of the modal windows,
// so no command waits for a user.
class MVPartsDialogPresetsTest : public mvtest::HeadlessMainDialog<MainDialog> {
protected:
    MVPartsDialogPresetsTest() : HeadlessMainDialog("MVPartsDialogPresetsTest.") {}
    void TearDown() override
    {
        // The store is the process's: leave no preset of a test behind.
        MVStringTuningPresets& presets = MVStringTuningPresets::GetInstance();
        // The head of the list is read anew each turn because the deletion changes the list. The
        // name is copied first, since the original lives in the preset that is being deleted.
        while (const MVStringTuningPreset* p = presets.GetUserPresets()) {
            const std::string name = p->name;
            presets.DeletePreset(name.c_str());
        }
        HeadlessMainDialog::TearDown();
    }
    // Puts the given score into a new tab and the dialog on that tab. The view is remembered for
    // the helpers below, which work on the score opened last.
    Dialog& Open(std::unique_ptr<MVScore> score)
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        main->SetFocusedScore(w);
        view = &w->view;
        view->pPresenter = &presenter;
        // The window came with a score of its own. It is deleted before the raw pointer is
        // replaced, and the view takes over the new score from the unique_ptr.
        delete view->pScore;
        view->pScore = score.release();
        view->pScore->CommitChange();
        view->UpdateScene();
        // CmParts toggles the dialog, so it may run only while the dialog is closed; an open one
        // is pointed at the new view instead.
        if (main->bPartsDialogClosed)
            main->CmParts();
        else
            main->pPartsDialog->SetEditor(view);
        main->pPartsDialog->UpdateFromScore(true);
        return *main->pPartsDialog;
    }
    Dialog& OpenEvery() { return Open(mvtest::MakeEveryStaffTypeScore(2)); }
    // Two percussion staves of one part, both on a map of the score's own.
    Dialog& OpenTwoDrums()
    {
        std::unique_ptr<MVScore> score =
            mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion(), mvtest::Percussion()}).Bars(2).Build();
        auto* map = new MVDrumKitMap(mapDefaultDrumKit);
        std::snprintf(map->name, sizeof map->name, "%s", "Jazz");
        EXPECT_TRUE(score->AttachCustomizedDrumKitMap(map, false));
        // The staves refer to the map by its id, not by a pointer, so sharing a map means carrying
        // the same number.
        score->GetStave(0)->drumKitMapId = uint32_t(map->id);
        score->GetStave(1)->drumKitMapId = uint32_t(map->id);
        return Open(std::move(score));
    }
    MVScore& Score() { return *view->pScore; }
    // currentIndex is the position of the last command in effect, so the count is one more, and an
    // undo lowers it by one even though the command stays on the stack for redo.
    int Steps() const { return view->commandStack.currentIndex + 1; }
    // The name of the command that the next undo would take back, or an empty string when there is
    // none.
    std::string Label() const
    {
        const MVCommand* current = view->commandStack.GetCurrent();
        return current ? current->GetName() : "";
    }
    // The id table is local to the call, so nothing carries over from one dump to the next and the
    // texts can be compared directly.
    std::string Dump()
    {
        mvtest::ObjectIds ids;
        return mvtest::DumpScore(Score(), ids);
    }
    std::vector<std::string> DrumList(Dialog& d)
    {
        std::vector<std::string> out;
        char text[260];
        for (int i = 0; i < d.PDLGetCount(Dialog::kDrumKitId); ++i) {
            d.PDLGetText(Dialog::kDrumKitId, i, text);
            out.push_back(text);
        }
        return out;
    }
    // Without a selection the index is negative and the zeroed buffer comes back as an empty
    // string.
    std::string DrumSelection(Dialog& d)
    {
        const int i = d.PDLGetCurSel(Dialog::kDrumKitId);
        char text[260] = {};
        if (i >= 0)
            d.PDLGetText(Dialog::kDrumKitId, i, text);
        return text;
    }
    // Reads the combo box's own text, which need not be an entry of its list: a tuning without a
    // preset shows its notes there.
    std::string TuningText(Dialog& d)
    {
        char text[260];
        d.CBGetText(Dialog::kTuningId, text);
        return text;
    }
    bool ComboHas(Dialog& d, const char* name) { return d.CBFindString(Dialog::kTuningId, name) >= 0; }
    // FindPreset looks among the built-in presets too and tells them apart through the flag, so a
    // built-in of that name does not count here.
    bool UserPreset(const char* name)
    {
        bool builtIn = false;
        const MVStringTuningPreset* p = MVStringTuningPresets::GetInstance().FindPreset(name, builtIn);
        return p && !builtIn;
    }
    bool Shown(Dialog& d, int id) { return d._IsControlVisible(d.GetControlHandle(id)); }
    bool Enabled(Dialog& d, int id) { return d.IsControlEnabled(d.GetControlHandle(id)); }
    // The items the next popup of the dialog offers; none is chosen.
    std::vector<std::string> Popup(Dialog& d, int command)
    {
        std::vector<std::string> seen;
        PMenu::SetPopUpTracker(
            [](PMenu* menu, void* context) {
                auto* out = static_cast<std::vector<std::string>*>(context);
                for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
                    out->push_back(menu->GetItemTitle(i));
                return PMenuChoice{};
            },
            &seen);
        // The tracker runs inside this call, so the list is filled when the command returns.
        d.Command(command, 0);
        // The tracker holds the address of the local list and has to go before the function
        // returns.
        PMenu::SetPopUpTracker(nullptr);
        return seen;
    }

    // Null until Open has run; the score, step and label helpers all read through it.
    MVEditorView* view = nullptr;
    ScriptedPresenter presenter;
};

// The two rows take turns: the tuning row shows for the tablature stave, the drum kit row for the
// other rows tried here. Visible and enabled are checked apart because the drum kit row stays in
// view, disabled, for a standard stave and for the part row 0.
TEST_F(MVPartsDialogPresetsTest, OneOfTheTwoRowsShowsForTheSelectedStave)
{
    Dialog& d = OpenEvery();
    struct Case {
        uint32_t row;
        bool tuning;     // the tuning row in view, else the drum kit map row
        bool drumActive; // the drum kit map row enabled
    };
    for (const Case& c : {Case{kPiano1, false, false}, Case{kGuitarTab, true, false}, Case{kDrumStave, false, true},
                          Case{0, false, false}}) {
        SCOPED_TRACE(c.row);
        d.SelectRow(c.row);
        for (int id : {Dialog::kTuningLabelId, Dialog::kTuningId, Dialog::kTuningButtonId}) {
            EXPECT_EQ(Shown(d, id), c.tuning) << id;
            EXPECT_EQ(Enabled(d, id), c.tuning) << id;
        }
        for (int id : {Dialog::kDrumKitLabelId, Dialog::kDrumKitId, Dialog::kDrumKitButtonId}) {
            EXPECT_EQ(Shown(d, id), !c.tuning) << id;
            EXPECT_EQ(Enabled(d, id), c.drumActive) << id;
        }
    }
    // This score has no maps of its own yet, so the list holds the built-in one alone.
    d.SelectRow(kDrumStave);
    EXPECT_EQ(DrumList(d), std::vector<std::string>{"Default Drum Kit Map"});
    EXPECT_EQ(DrumSelection(d), "Default Drum Kit Map");
}

TEST_F(MVPartsDialogPresetsTest, DuplicatingTheBuiltInMapByNameAddsAMapForTheStaveInOneStep)
{
    Dialog& d = OpenEvery();
    d.SelectRow(kDrumStave);
    // The built-in map can only be copied; Rename and Delete join the menu once the stave is on a
    // map of the score.
    EXPECT_EQ(Popup(d, Dialog::kCmDrumKitArrow), std::vector<std::string>{"Duplicate..."});
    const std::string before = Dump();
    const int steps = Steps();

    // Cancelled: nothing.
    presenter.names = {"<cancel>"};
    d.Command(Dialog::kCmNewDrumKit, 0);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Dump(), before);

    presenter.names = {"Brushes"};
    d.Command(Dialog::kCmNewDrumKit, 0);
    EXPECT_EQ(presenter.requests.back(), "Input Drum Kit Map");
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Label(), "Duplicate and apply drum kit map");
    ASSERT_EQ(Score().drumKitMaps.GetCount(), 1u);
    const MVDrumKitMap& map = *Score().drumKitMaps[0];
    // The first map a score gets of its own has the id 257, and the stave is switched to it in the
    // same step. Row 7 is stave 4, as the three part rows 0, 3 and 6 come before it.
    EXPECT_EQ(map.id, 257);
    EXPECT_STREQ(map.name, "Brushes");
    EXPECT_EQ(Score().GetStave(4)->drumKitMapId, 257u);
    // The new map is a full copy of the built-in one, tested on one of its instruments.
    EXPECT_EQ(std::string(map.instruments[38].name), mapDefaultDrumKit.instruments[38].name);
    EXPECT_EQ(DrumList(d), (std::vector<std::string>{"Default Drum Kit Map", "Brushes"}));
    EXPECT_EQ(DrumSelection(d), "Brushes");
    EXPECT_EQ(Popup(d, Dialog::kCmDrumKitArrow), (std::vector<std::string>{"Duplicate...", "Rename...", "Delete"}));

    // A single undo has to take out the map as well as the stave's reference to it, or the dump
    // would differ.
    main->CmUndo();
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(DrumList(d), std::vector<std::string>{"Default Drum Kit Map"});
}

// The built-in map is not changed itself: once the window is accepted, the dialog asks a name and
// puts the edit into a new map of the score. A map the score already has needs no name.
TEST_F(MVPartsDialogPresetsTest, EditingTheBuiltInMapAsksANameAndAScoreMapIsUpdatedInPlace)
{
    Dialog& d = OpenEvery();
    d.SelectRow(kDrumStave);
    bool changed = true;
    // The flag is captured by reference, so the same callback later accepts the window without
    // having changed anything.
    presenter.drumKit = [&](MVDrumKitDlg& dialog) {
        if (changed)
            dialog.map.instruments[38].noteheadGroup = 2;
        return true;
    };
    const std::string before = Dump();
    const int steps = Steps();

    // The window was accepted here, but cancelling the name request that follows drops the edit
    // altogether.
    presenter.names = {"<cancel>"};
    d.Command(Dialog::kDrumKitButtonId, 0);
    EXPECT_EQ(presenter.requests.back(), "Input Drum Kit Map Name");
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(Dump(), before);

    presenter.names = {"Diamonds"};
    d.Command(Dialog::kDrumKitButtonId, 0);
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Label(), "Edit and apply drum kit map");
    ASSERT_EQ(Score().drumKitMaps.GetCount(), 1u);
    EXPECT_EQ(Score().drumKitMaps[0]->id, 257);
    EXPECT_EQ(Score().drumKitMaps[0]->instruments[38].noteheadGroup, 2);
    EXPECT_EQ(Score().GetStave(4)->drumKitMapId, 257u);

    // The score's map, unchanged by the dialog: no command.
    changed = false;
    // The window is accepted again, yet an unchanged map must not leave an empty step on the undo
    // stack.
    d.Command(Dialog::kDrumKitButtonId, 0);
    EXPECT_EQ(Steps(), steps + 1);

    // One undo is enough to reach the first dump, which also shows that the unchanged edit added
    // nothing.
    main->CmUndo();
    EXPECT_EQ(Dump(), before);
}

TEST_F(MVPartsDialogPresetsTest, RenamingAMapRefusesItsOwnAndTakenNames)
{
    Dialog& d = OpenTwoDrums();
    {
        // A second map gives the rename a name to collide with. It is attached behind the dialog's
        // back, hence the forced update before a row is selected.
        auto* other = new MVDrumKitMap(mapDefaultDrumKit);
        std::snprintf(other->name, sizeof other->name, "%s", "Rock");
        ASSERT_TRUE(Score().AttachCustomizedDrumKitMap(other, false));
    }
    d.UpdateFromScore(true);
    d.SelectRow(1);
    ASSERT_EQ(DrumSelection(d), "Jazz");
    const int steps = Steps();
    struct Case {
        std::deque<std::string> names;
        std::deque<int> answers;
        const char* alert; // the first alert's title, null for none
        const char* name;  // the map's name after, null: unchanged
    };
    // The map's own name, the built-in map's name and another map's name are refused with an
    // alert. After "Rock" the answer 1 gives up, while 0 brings the request back and "Swing" is
    // taken. A cancelled request shows no alert.
    const Case cases[] = {
        {{"Jazz"}, {}, "Unchanged Drum Kit Name", nullptr},
        {{"Default Drum Kit Map"}, {1}, "Duplicate Drum Kit Name", nullptr},
        {{"Rock"}, {1}, "Duplicate Drum Kit Name", nullptr},
        {{"Rock", "Swing"}, {0}, "Duplicate Drum Kit Name", "Swing"},
        {{"<cancel>"}, {}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.front());
        // Both queues are replaced rather than extended, so nothing left over from one case
        // answers the next.
        presenter.names = c.names;
        presenter.answers = c.answers;
        presenter.alerts.clear();
        d.Command(Dialog::kCmRenameDrumKit, 0);
        if (c.alert) {
            ASSERT_FALSE(presenter.alerts.empty());
            EXPECT_EQ(presenter.alerts[0].substr(0, presenter.alerts[0].find(':')), c.alert);
        } else {
            EXPECT_TRUE(presenter.alerts.empty());
        }
        EXPECT_EQ(presenter.requests.back(), "Rename Drum Kit Map");
        if (!c.name) {
            EXPECT_EQ(Steps(), steps);
            continue;
        }
        ASSERT_EQ(Steps(), steps + 1);
        EXPECT_EQ(Label(), "Rename Drum Kit Map");
        EXPECT_EQ(DrumSelection(d), c.name);
        // Back to "Jazz", so the next case starts from the same name and the same step count.
        main->CmUndo();
        EXPECT_EQ(DrumSelection(d), "Jazz");
    }
}

// Both staves share the map. The command takes the map out of the score and sets the selected
// stave, row 2 and stave 1, to id 0, the built-in map; stave 0 keeps its number.
TEST_F(MVPartsDialogPresetsTest, DeletingAMapOfTwoStavesReassignsOnlyTheSelectedOne)
{
    Dialog& d = OpenTwoDrums();
    d.SelectRow(2);
    ASSERT_EQ(DrumSelection(d), "Jazz");
    const uint32_t id = Score().GetStave(1)->drumKitMapId;
    const std::string before = Dump();
    const int steps = Steps();
    d.Command(Dialog::kCmDeleteDrumKit, 0);
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Label(), "Delete Drumkit Map");
    EXPECT_EQ(Score().drumKitMaps.GetCount(), 0u);
    EXPECT_EQ(Score().GetStave(1)->drumKitMapId, 0u);
    EXPECT_EQ(Score().GetStave(0)->drumKitMapId, id);
    EXPECT_EQ(DrumList(d), std::vector<std::string>{"Default Drum Kit Map"});
    // The undo brings back the map under its old id and the stave's reference to it.
    main->CmUndo();
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(DrumSelection(d), "Jazz");

    // Choosing from the list is one step too.
    d.PDLSetCurSel(Dialog::kDrumKitId, 0);
    d.Command(Dialog::kCmDrumKitChanged, 0);
    EXPECT_EQ(Label(), "Set Drum Kit Map");
    EXPECT_EQ(Score().GetStave(1)->drumKitMapId, 0u);
}

TEST_F(MVPartsDialogPresetsTest, ChoosingAPresetSetsTheStaveAndAnUnknownTuningShowsItsNotes)
{
    Dialog& d = OpenEvery();
    d.SelectRow(kGuitarTab);
    // Row 5 is stave 3, as the part rows 0 and 3 come before it. The reference is used across the
    // command and its undo, which change this stave in place.
    MVStave& stave = *Score().GetStave(3);
    ASSERT_NE(stave.tuning.Get(), nullptr);
    EXPECT_TRUE(ComboHas(d, "Bass - 5 String"));
    // The fixture's strings match a preset, so the combo box starts with a selection; the odd
    // tuning further down loses it.
    EXPECT_GE(d.CBGetCurSel(Dialog::kTuningId), 0);
    const std::string before = Dump();
    const int steps = Steps();

    d.CBSetCurSel(Dialog::kTuningId, "Bass - 5 String");
    d.Command(Dialog::kCmTuningChanged, 0);
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Label(), "Set Tablature staff properties");
    EXPECT_EQ(stave.tuning->stringCount, 5);
    EXPECT_STREQ(stave.tuningName, "Bass - 5 String");
    EXPECT_EQ(TuningText(d), "Bass - 5 String");
    main->CmUndo();
    EXPECT_EQ(Dump(), before);

    // Strings no preset has: their notes, lowest first, and no selection.
    MVStringTuningProps odd = *stave.tuning;
    // Highest string first. 41 is F2, five semitones above C2 at 36, and the text starts from that
    // end.
    const uint8_t pitches[] = {64, 59, 55, 50, 45, 41};
    odd.SetTuning(6, pitches);
    // Set on the score directly and with an empty name, so the dialog has to be told to read the
    // stave again.
    Score().SetTabStaveTuning(stave, odd, "");
    d.UpdateFromScore(true);
    EXPECT_EQ(d.CBGetCurSel(Dialog::kTuningId), -1);
    std::string notes = TuningText(d);
    EXPECT_NE(notes.find("F2"), std::string::npos) << notes;
    // A first space at position 2 means the text begins with a note of two characters, which is F2
    // as the lowest string.
    EXPECT_EQ(notes.find(' '), 2u) << notes;
}

TEST_F(MVPartsDialogPresetsTest, ADuplicatedPresetLeavesTheStoreOnUndoAndComesBackOnRedo)
{
    Dialog& d = OpenEvery();
    d.SelectRow(kGuitarTab);
    EXPECT_EQ(Popup(d, Dialog::kCmTuningArrow), std::vector<std::string>{"Duplicate..."});
    const std::string before = Dump();
    const int steps = Steps();

    // Taken names are refused with the alert; the request is repeated.
    presenter.names = {"Bass - 5 String", "Open Low"};
    presenter.answers = {0};
    d.Command(Dialog::kCmNewTuning, 0);
    // One alert for two names: the first was refused, the second taken at once.
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0],
              "Duplicate Name: The name 'Bass - 5 String' is the name of a built-in tuning presets. Please input "
              "another name?");
    EXPECT_EQ(presenter.requests.back(), "Input Tuning Preset Name");
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Label(), "Duplicate Tab Tuning");
    // One command reaches four places: the store, the combo box's list, its text and the stave's
    // tuning name.
    EXPECT_TRUE(UserPreset("Open Low"));
    EXPECT_TRUE(ComboHas(d, "Open Low"));
    EXPECT_EQ(TuningText(d), "Open Low");
    EXPECT_STREQ(Score().GetStave(3)->tuningName, "Open Low");
    EXPECT_EQ(Popup(d, Dialog::kCmTuningArrow), (std::vector<std::string>{"Duplicate...", "Rename...", "Delete"}));

    main->CmUndo();
    EXPECT_EQ(Steps(), steps);
    // The store lies outside the score, so the dump cannot show whether the preset is gone and it
    // is asked directly.
    EXPECT_FALSE(UserPreset("Open Low"));
    EXPECT_FALSE(ComboHas(d, "Open Low"));
    EXPECT_EQ(Dump(), before);
    main->CmRedo();
    EXPECT_TRUE(UserPreset("Open Low"));
    EXPECT_TRUE(ComboHas(d, "Open Low"));

    // Renamed, then deleted: each one step that undo takes back.
    presenter.alerts.clear();
    presenter.names = {"Open Low"};
    d.Command(Dialog::kCmRenameTuning, 0);
    ASSERT_EQ(presenter.alerts.size(), 1u);
    // The title is 21 characters long; the rest of the alert's text is left open.
    EXPECT_EQ(presenter.alerts[0].substr(0, 21), "Unchanged Tuning Name");
    presenter.names = {"Drop Low"};
    d.Command(Dialog::kCmRenameTuning, 0);
    EXPECT_EQ(Label(), "Rename Tab Tuning");
    EXPECT_TRUE(UserPreset("Drop Low"));
    EXPECT_FALSE(UserPreset("Open Low"));
    EXPECT_EQ(TuningText(d), "Drop Low");
    d.Command(Dialog::kCmDeleteTuning, 0);
    EXPECT_EQ(Label(), "Delete Tab Tuning");
    EXPECT_FALSE(UserPreset("Drop Low"));
    EXPECT_FALSE(ComboHas(d, "Drop Low"));
    // The first undo takes back the deletion, the second the renaming, so the preset passes
    // through "Drop Low" to "Open Low".
    main->CmUndo();
    EXPECT_TRUE(UserPreset("Drop Low"));
    EXPECT_TRUE(ComboHas(d, "Drop Low"));
    main->CmUndo();
    EXPECT_TRUE(UserPreset("Open Low"));
}

TEST_F(MVPartsDialogPresetsTest, EditingTheTuningThroughTheWindowSavesAPresetAndSetsTheStave)
{
    Dialog& d = OpenEvery();
    d.SelectRow(kGuitarTab);
    std::string matched;
    // Plays the tuning window: it notes the preset name the dialog passed in, lowers the strings
    // and asks for the result to be saved under a new name.
    presenter.tuning = [&](MVTuningDlg& dialog) {
        matched = dialog.presetName;
        const uint8_t pitches[] = {62, 57, 53, 48, 43, 38};
        dialog.tuning.SetTuning(6, pitches);
        std::snprintf(dialog.newPresetName, sizeof dialog.newPresetName, "%s", "Whole Step Down");
        return true;
    };
    const int steps = Steps();
    d.Command(Dialog::kTuningButtonId, 0);
    // The stave's strings match a preset, so the window is opened with that preset's name.
    EXPECT_FALSE(matched.empty());
    ASSERT_EQ(Steps(), steps + 1);
    EXPECT_EQ(Label(), "Set Tablature staff properties");
    EXPECT_TRUE(UserPreset("Whole Step Down"));
    EXPECT_EQ(TuningText(d), "Whole Step Down");
    // String 0 is the first of the pitches given, the highest one.
    EXPECT_EQ(Score().GetStave(3)->tuning->GetStringPitch(0), 62);

    // Cancelled: nothing.
    presenter.tuning = [](MVTuningDlg&) { return false; };
    d.Command(Dialog::kTuningButtonId, 0);
    EXPECT_EQ(Steps(), steps + 1);
}

} // namespace
