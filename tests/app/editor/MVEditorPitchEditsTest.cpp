// Unisons, drum-kit noteheads with the map name request, bends, string
// articulations and pitch names.

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "app/editor/MVEditorPresenter.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVPitchConnections.h"
#include "app/scene/MVBendNode.h"
#include "library/core/LSettings.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVNoteMarkDump.h"

namespace {

// Answers the requests from a script and records what was asked.
class ScriptedPresenter : public MVEditorPresenter {
public:
    // The title is recorded before the answer is chosen, so cancelled requests are counted too. An
    // empty script cancels, as does the entry "<cancel>", which is used up like any other.
    bool RequestName(MVRequestName& request) override
    {
        asked.push_back(std::string("name:") + request.title);
        if (names.empty())
            return false;
        const std::string next = names.front();
        names.pop_front();
        if (next == "<cancel>")
            return false;
        // The name goes in as an argument and not as the format, so a percent sign in it stays as
        // it is. A name too long for the buffer is cut and still terminated.
        std::snprintf(request.name, sizeof request.name, "%s", next.c_str());
        return true;
    }
    // Answers with the next scripted button index, or -1 when the script has run out, so an
    // unexpected alert can't hold up the test.
    int Alert(const MVEditorAlert& alert) override
    {
        asked.push_back(std::string("alert:") + alert.title + ":" + alert.text);
        if (buttons.empty())
            return -1;
        const int b = buttons.front();
        buttons.pop_front();
        return b;
    }
    bool EditBend(MVBendInfo& curve) override
    {
        asked.push_back("bend");
        if (!confirmBend)
            return false;
        // One fixed value is changed, which the tests look for to tell that the edited curve
        // reached the bend. When the edit is declined the curve is left alone.
        curve.values[6] = 2;
        return true;
    }
    bool confirmBend = true;
    // Answers are taken from the front. What was asked keeps growing until a test clears it, so
    // the expected counts include earlier requests.
    std::deque<std::string> names;
    std::deque<int> buttons;
    std::vector<std::string> asked;
};

class MVEditorPitchEdits : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVEditorPitchEdits() : EditorFixture("MVEditorPitchEditsTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        if (HasFatalFailure())
            return;
        // The view holds a plain pointer to a member of the fixture, which TearDown takes back
        // before the base class cleans up.
        view->pPresenter = &presenter;
    }
    void TearDown() override
    {
        view->pPresenter = nullptr;
        EditorFixture::TearDown();
    }
    void Use(std::unique_ptr<MVScore> score)
    {
        // The recorded commands belong to the score being replaced, so they go first. It also lets
        // a test count its steps from zero after each new score.
        view->commandStack.Reset();
        UseScore(std::move(score));
    }
    MVNote* Voice(unsigned bar, unsigned stave, unsigned voice, unsigned index = 0)
    {
        // Null comes back for an empty voice and for an index past its last note, so tests can
        // also use this to check that a note is absent.
        MVNote* n = view->pScore->GetCell(bar, stave)->voices[voice].notes.GetHead();
        for (unsigned i = 0; n && i < index; ++i)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
    // Stands in for the click that picks the target of a command. The item is untyped, so the kind
    // must match it: these tests pass 7 with a pitch and 15 with a bend.
    void Context(void* item, int kind)
    {
        view->pContextItem = item;
        view->nContextItemKind = kind;
    }
    std::string Dump()
    {
        // Each dump starts with its own set of ids, so dumps taken before and after an edit can be
        // compared as text.
        mvtest::ObjectIds ids;
        return mvtest::DumpScoreWithMarks(*view->pScore, ids);
    }
    ScriptedPresenter presenter;
};

TEST_F(MVEditorPitchEdits, UnisonRefusalsAndANewNoteInAnEmptyVoice)
{
    // The first note has one dot, the last argument, which the unison must copy. Voice 3 has a
    // note too, but at 1.5, away from the source at 0.5.
    Use(mvtest::ScoreBuilder()
            .Part("Piano", {mvtest::Standard(), mvtest::Tablature(6)})
            .Bars(1)
            .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35}, 1)
            .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {35, 37})
            .Note(0, 0, 3, 1.5f, MVNoteTypeQuarter, {40})
            .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {35})
            .Build());
    MVNote& single = *Voice(0, 0, 0);
    EXPECT_FALSE(view->CanAddUnison(single, 0)) << "its own voice";
    // Voices 0 and 2 are both even. A unison needs an even and an odd voice, so from voice 0 only
    // 1 and 3 can take one.
    EXPECT_FALSE(view->CanAddUnison(single, 2)) << "same parity";
    EXPECT_FALSE(view->CanAddUnison(*Voice(0, 0, 0, 1), 1)) << "a chord";
    EXPECT_FALSE(view->CanAddUnison(*Voice(0, 1, 0), 1)) << "not a standard stave";
    // Voice 3 isn't empty, but it has nothing at 0.5, and that place is what counts.
    EXPECT_TRUE(view->CanAddUnison(single, 3));
    // Asking for the command directly meets the same refusal, as a null that callers must check
    // before adding it.
    EXPECT_EQ(view->CreateAddUnisonUndoCommand(single, 2), nullptr);

    const std::string before = Dump();
    Context(single.pitches[0], 7);
    view->CmAddUnison(1);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Add unison");
    // Voice 1 was empty before, so its first note can only be the new one.
    MVNote* added = Voice(0, 0, 1);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->noteType, MVNoteTypeQuarter);
    EXPECT_EQ(added->dots, 1u);
    EXPECT_FLOAT_EQ(added->position, 0.5f);
    EXPECT_EQ(added->pitches[0]->step, 35u);
    // Voice 1 now has a note there: refused.
    EXPECT_FALSE(view->CanAddUnison(single, 1));
    view->Undo();
    EXPECT_EQ(Dump(), before);
}

TEST_F(MVEditorPitchEdits, WholeNotesStandApartAndRestsTakeTheirVoicesPlaces)
{
    struct Case {
        unsigned voice;
        float source;
        float added;
    };
    // Both odd voices behave alike: the source stays at 0.5 and the new whole note stands 0.41 to
    // its right, at 0.91.
    for (const Case& c : {Case{1, 0.5f, 0.91f}, Case{3, 0.5f, 0.91f}}) {
        Use(mvtest::ScoreBuilder()
                .Part("Piano", {mvtest::Standard()})
                .Bars(1)
                .Note(0, 0, 0, 0.5f, MVNoteTypeWhole, {35})
                .Build());
        MVCommand* unison = view->CreateAddUnisonUndoCommand(*Voice(0, 0, 0), c.voice);
        ASSERT_NE(unison, nullptr);
        view->AddCommand(unison);
        EXPECT_FLOAT_EQ(Voice(0, 0, 0)->position, c.source);
        ASSERT_NE(Voice(0, 0, c.voice), nullptr);
        EXPECT_NEAR(Voice(0, 0, c.voice)->position, c.added, 1e-5f);
    }
    // From voice 1 into voice 0: the source moves right, the new note
    // takes its place.
    Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(1).Note(0, 0, 1, 0.5f, MVNoteTypeWhole, {35}).Build());
    view->AddCommand(view->CreateAddUnisonUndoCommand(*Voice(0, 0, 1), 0));
    EXPECT_NEAR(Voice(0, 0, 1)->position, 0.91f, 1e-5f);
    ASSERT_NE(Voice(0, 0, 0), nullptr);
    EXPECT_FLOAT_EQ(Voice(0, 0, 0)->position, 0.5f);
    view->Undo();
    // The step both moved the source and added a note, so its undo has to put back the one and
    // remove the other.
    EXPECT_FLOAT_EQ(Voice(0, 0, 1)->position, 0.5f);
    EXPECT_EQ(Voice(0, 0, 0), nullptr);

    // Rests: the upper voice at 8, the lower at 0, a whole rest at -2.
    for (MVNoteType type : {MVNoteTypeQuarter, MVNoteTypeWhole}) {
        Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(1).Rest(0, 0, 0, 0.5f, type).Build());
        view->AddCommand(view->CreateAddUnisonUndoCommand(*Voice(0, 0, 0), 1));
        ASSERT_NE(Voice(0, 0, 1), nullptr);
        // The unison of a rest is a rest as well. Its height is kept in the staff position of its
        // first pitch entry.
        EXPECT_TRUE(Voice(0, 0, 1)->IsRest());
        EXPECT_EQ(Voice(0, 0, 0)->pitches[0]->staffPosition, 8);
        EXPECT_EQ(Voice(0, 0, 1)->pitches[0]->staffPosition, type == MVNoteTypeWhole ? -2 : 0);
    }
}

// The built-in kit is never changed: a notehead change asks for a name and
// the edited copy becomes a user map of the stave.
TEST_F(MVEditorPitchEdits, NoteheadOnTheBuiltInKitMakesANamedUserMap)
{
    Use(mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Build());
    // Snare: key 38 (D2), on the stave.
    MVNote* snare = mvtest::AddNote(*view->pScore, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {(38 / 12) * 7 + 1});
    // The note was added without a command, so the commit and the scene update that a command
    // would bring are done by hand.
    view->pScore->CommitChange();
    view->UpdateScene();
    MVPitch* pitch = snare->pitches[0];
    MVStave& stave = *view->pScore->GetStave(0);
    const std::string before = Dump();

    presenter.names = {"<cancel>"};
    Context(pitch, 7);
    view->CmSetNoteheadGroup(MVNoteHeadGroup(1));
    EXPECT_EQ(Dump(), before) << "cancelled: nothing changes";
    // Cancelling must leave no step behind either, or the next undo would appear to do nothing.
    EXPECT_EQ(view->commandStack.count, 0u);
    ASSERT_EQ(presenter.asked.size(), 1u);
    EXPECT_EQ(presenter.asked[0], "name:Input Drum Kit Map Name");

    presenter.names = {"Brushes"};
    view->CmSetNoteheadGroup(MVNoteHeadGroup(1));
    // Adding the map and giving it to the stave make up one step, so a single undo takes back
    // both.
    EXPECT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Set drumkit instrument notehead");
    ASSERT_EQ(view->pScore->drumKitMaps.GetCount(), 1u);
    const MVDrumKitMap& map = *view->pScore->drumKitMaps[0];
    EXPECT_GE(map.id, 256);
    EXPECT_STREQ(map.name, "Brushes");
    EXPECT_EQ(stave.drumKitMapId, uint32_t(map.id));
    EXPECT_EQ(map.instruments[38].noteheadGroup, 1);
    // The same key in the built-in kit still has its old notehead, which shows that the edit went
    // into a copy.
    EXPECT_EQ(mapDefaultDrumKit.instruments[38].noteheadGroup, 0);

    view->Undo();
    EXPECT_EQ(view->pScore->drumKitMaps.GetCount(), 0u);
    // The addresses are compared, so the stave must be back on the built-in kit itself and not on
    // an equal copy.
    EXPECT_EQ(&stave.GetDrumKitMap(*view->pScore), &mapDefaultDrumKit);
    view->Redo();
    // The map is looked up again through the stave. The reference taken earlier isn't used here,
    // since the undo took that map out of the score.
    EXPECT_EQ(stave.GetDrumKitMap(*view->pScore).instruments[38].noteheadGroup, 1);

    // A user map is edited in place, keeping its id.
    const int32_t id = stave.GetDrumKitMap(*view->pScore).id;
    presenter.asked.clear();
    // The script of names is used up by now. A request would be recorded and cancelled, so both
    // the empty list and the new notehead would fail.
    view->CmSetNoteheadGroup(MVNoteHeadGroup(2));
    EXPECT_TRUE(presenter.asked.empty()) << "no name asked for a user map";
    EXPECT_EQ(stave.GetDrumKitMap(*view->pScore).id, id);
    EXPECT_EQ(stave.GetDrumKitMap(*view->pScore).instruments[38].noteheadGroup, 2);
}

TEST_F(MVEditorPitchEdits, TheNameLoop)
{
    Use(mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Build());
    auto* user = new MVDrumKitMap(mapDefaultDrumKit);
    std::snprintf(user->name, sizeof user->name, "%s", "Jazz");
    ASSERT_TRUE(view->pScore->AttachCustomizedDrumKitMap(user, false));

    // The built-in name, then a duplicate, each answered with "Try Another
    // Name", then a free one.
    presenter.names = {mapDefaultDrumKit.name, "Jazz", "Rock"};
    // Button 0 goes round the loop again. The record then reads name, alert, name, alert, name:
    // five entries, with the alerts at 1 and 3.
    presenter.buttons = {0, 0};
    char name[MVDrumKitMap::kNameSize] = {};
    // The last argument is the id of the map being renamed; ~0u is passed when there is none, so
    // that "Jazz" counts as a duplicate and not as the map's own name.
    EXPECT_TRUE(view->RequestDrumKitMapName(name, "Input Drum Kit Map Name", ~0u));
    EXPECT_STREQ(name, "Rock");
    ASSERT_EQ(presenter.asked.size(), 5u);
    EXPECT_NE(presenter.asked[1].find("is the name of a built-in drum kit map"), std::string::npos);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // record begins with the title.
    EXPECT_EQ(presenter.asked[1].rfind("alert:Duplicate Drum Kit Name:", 0), 0u);
    EXPECT_NE(presenter.asked[3].find("The drum kit map name 'Jazz' already exists."), std::string::npos);

    // Cancel at the alert.
    presenter.asked.clear();
    presenter.names = {"Jazz"};
    // Button 1 gives up: the loop ends with false after one name and one alert.
    presenter.buttons = {1};
    EXPECT_FALSE(view->RequestDrumKitMapName(name, "T", ~0u));

    // The map's own name again.
    presenter.asked.clear();
    presenter.names = {"Jazz"};
    // With the id of "Jazz" itself, the same answer is reported as unchanged instead of duplicate.
    // The request ends after that alert and doesn't ask for another name.
    EXPECT_FALSE(view->RequestDrumKitMapName(name, "T", static_cast<unsigned>(user->id)));
    ASSERT_EQ(presenter.asked.size(), 2u);
    EXPECT_EQ(presenter.asked[1],
              "alert:Unchanged Drum Kit Name:The name could not be changed because you gave the same name as before.");

    // Without a presenter: cancelled.
    view->pPresenter = nullptr;
    EXPECT_FALSE(view->RequestDrumKitMapName(name, "T", ~0u));
}

TEST_F(MVEditorPitchEdits, BendPresetsKeepTheBendObject)
{
    const int8_t expected[4][13] = {
        {0, -1, -1, 4, -1, -1, -1, -1, -1, -1, -1, -1, 4},
        {0, -1, -1, 4, -1, -1, 0, -1, -1, -1, -1, -1, 0},
        {4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 4},
        {4, -1, -1, 0, -1, -1, -1, -1, -1, -1, -1, -1, 0},
    };
    for (int preset = 0; preset < 4; ++preset) {
        const MVBendInfo curve = MVEditorView::GuitarBendPreset(preset);
        // The values are single bytes, so comparing 13 bytes compares the whole curve.
        EXPECT_EQ(std::memcmp(curve.values, expected[preset], 13), 0) << "preset " << preset;
    }
    Use(mvtest::MakeEveryStaffTypeScore(2));
    MVNote* note = mvtest::AddNote(*view->pScore, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
    view->pScore->CommitChange();
    Context(note->pitches[0], 7);
    view->CmSetGuitarBend(0);
    MVBend* bend = note->pitches[0]->Marks().bend;
    ASSERT_NE(bend, nullptr);
    view->CmSetGuitarBend(3);
    // A second preset rewrites the curve inside the bend that is already there. Pointers to it,
    // such as the context item set below, stay good.
    EXPECT_EQ(note->pitches[0]->Marks().bend, bend);
    EXPECT_EQ(std::memcmp(bend->info.values, expected[3], 13), 0);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Set bend info");
    Context(bend, 15);
    view->CmEditGuitarBend();
    EXPECT_EQ(bend->info.values[6], 2);

    // On a linked stave: one group named by the pitch's own command.
    MVNote* linked = mvtest::AddNote(*view->pScore, 0, 2, 0, 0.5f, MVNoteTypeQuarter, {35});
    MVNote* tab = mvtest::AddNote(*view->pScore, 0, 3, 0, 0.5f, MVNoteTypeQuarter, {35});
    view->pScore->CommitChange();
    Context(linked->pitches[0], 7);
    const unsigned entries = view->commandStack.count;
    view->CmSetGuitarBend(1);
    // Two pitches change, but the user sees one step and undoes it as one.
    EXPECT_EQ(view->commandStack.count, entries + 1);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Set pitch bend");
    // Only the pitch on stave 2 was the target; the one on stave 3 gets its bend through the link.
    EXPECT_NE(tab->pitches[0]->Marks().bend, nullptr);
}

TEST_F(MVEditorPitchEdits, ADoubleClickOnABendOpensItsEditor)
{
    Use(mvtest::ScoreBuilder()
            .Part("Guitar", {mvtest::Standard()})
            .Bars(1)
            .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {35})
            .Build());
    MVPitch& pitch = *Voice(0, 0, 0)->pitches[0];
    Context(&pitch, 7);
    view->CmSetGuitarBend(0);
    MVBend* bend = pitch.Marks().bend;
    ASSERT_NE(bend, nullptr);
    // A copy of the curve and not a reference, since the edit below changes the bend in place.
    const MVBendInfo before = bend->info;
    // Counted after the preset was applied, so only steps made by the double clicks add to it.
    const unsigned entries = view->commandStack.count;

    // The pointer on the arrow head, as the view's mouse moves find it.
    auto doubleClick = [&] {
        // The node is found anew on each call, as the scene may have been updated since the last
        // one. A failed assertion in here leaves only the lambda, and the test goes on after it.
        const MVNodeLink::Item* item = bend->link.Find(view->pRootNode);
        ASSERT_NE(item, nullptr);
        auto* node = dynamic_cast<MVBendNode*>(item->GetNode());
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetSegments().GetHead(), nullptr);
        // The arrow's box is in stave heights from the node. With a stave height of 8, an arrow
        // from 1 to 1.5 has its middle 1.25 * 8 = 10 to the right of the node. The view's
        // transform then turns the scene point into pixels.
        const LBoundingBox2T<float>& arrow = node->GetSegments().GetHead()->arrowBounds;
        const float unit = view->pScore->staveHeight;
        const LPointTemplate<float> p =
            view->mTransform.TransformPoint(node->GetPositionX() + (arrow.left + arrow.right) / 2 * unit,
                                            node->GetPositionY() + (arrow.top + arrow.bottom) / 2 * unit);
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        // The move comes first because it sets the focus on the bend's node, which is checked
        // before the double click is sent.
        view->EvMouseMove(x, y);
        ASSERT_EQ(view->GetLiveNode(view->pFocusLink), node);
        view->EvDoubleClick(x, y);
        // The double click must not leave an operation such as a drag running in the view.
        EXPECT_EQ(view->pOperation, nullptr);
    };

    presenter.confirmBend = false;
    doubleClick();
    ASSERT_EQ(presenter.asked, std::vector<std::string>{"bend"});
    EXPECT_EQ(view->commandStack.count, entries) << "cancelled: no step";
    EXPECT_EQ(std::memcmp(bend->info.values, before.values, 13), 0);

    presenter.confirmBend = true;
    doubleClick();
    // The list wasn't cleared, so the cancelled request is still the first of the two.
    EXPECT_EQ(presenter.asked.size(), 2u);
    EXPECT_EQ(bend->info.values[6], 2);
    EXPECT_EQ(pitch.Marks().bend, bend);
    EXPECT_EQ(view->commandStack.count, entries + 1);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Set bend info");
    view->Undo();
    EXPECT_EQ(std::memcmp(bend->info.values, before.values, 13), 0);
}

TEST_F(MVEditorPitchEdits, PitchNames)
{
    // A note and a rest on the standard stave and a note on the tablature: only the first of the
    // three may show a name.
    Use(mvtest::ScoreBuilder()
            .Part("Guitar", {mvtest::Standard(), mvtest::Tablature(6)})
            .Bars(2)
            .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
            .Rest(0, 0, 0, 1.5f, MVNoteTypeQuarter)
            .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {35})
            .Build());
    const unsigned entries = view->commandStack.count;
    view->DisplayPitchNameInRange(true, 0, 1, 1);
    // A stave that can't show names must not leave an empty step on the undo stack.
    EXPECT_EQ(view->commandStack.count, entries) << "a tablature stave shows no names";

    view->DisplayPitchNameInRange(true, ~0u, 0, ~0u);
    EXPECT_TRUE(Voice(0, 0, 0)->pitches[0]->bShowName);
    // The rest lies in the range and has a pitch entry as well, yet its flag has to stay off.
    EXPECT_FALSE(Voice(0, 0, 0, 1)->pitches[0]->bShowName) << "not a rest";
    EXPECT_FALSE(Voice(0, 1, 0)->pitches[0]->bShowName);
    EXPECT_TRUE(view->pScore->bShowPitchNames);
    EXPECT_STREQ(view->commandStack.GetCurrent()->GetName(), "Display pitch name group");
    // Again: no pitch changes; the default flips back.
    view->DisplayPitchNameInRange(true, ~0u, 0, ~0u);
    // The call still passes true, but as the names already show, the score's default goes from
    // true to false.
    EXPECT_FALSE(view->pScore->bShowPitchNames);
    view->SetDefaultPitchNameDisplay(false);
    EXPECT_FALSE(view->pScore->bShowPitchNames);
}

TEST_F(MVEditorPitchEdits, ShowSymbolDefaultsAreStored)
{
    // Writing 0 first and 1 afterwards means that neither check depends on what was stored before
    // the test.
    view->CmStringArticulationShowTextAll(false);
    char value[260] = {};
    LUserSettingGetString("Settings", "StringArticulationShowSymbol", "", value);
    EXPECT_STREQ(value, "0");
    // The view's own flag has to follow the stored setting at once, without the setting being read
    // again.
    EXPECT_FALSE(view->bStringArticulationShowSymbol);
    view->CmStringArticulationShowTextAll(true);
    LUserSettingGetString("Settings", "StringArticulationShowSymbol", "", value);
    EXPECT_STREQ(value, "1");
}

} // namespace
