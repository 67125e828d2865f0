// The title, tempo, chord, drum kit, tuning and spacing actions of the
// editor, their dialogs scripted, and the context-menu ids that reach them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/commands/MVPageCommands.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/model/MVBar.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "app/model/MVStringTuning.h"
#include "app/model/MVSystem.h"
#include "app/model/MVText.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LSettings.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVNoteMarkDump.h"

namespace {

// Drives the editor's score actions with dialogs answered in code and checks the score, the undo
// stack and the questions asked. A test loads a score through Use(), sets a hook on the presenter,
// then calls an action directly or sends a menu id through Choose(). The action opens its dialog
// on the presenter, whose hook checks what the dialog was filled with, writes new values into it
// and returns true for OK. The test then compares the model, the name and count of the commands,
// and often the state after Undo(). Hooks, queued names and the list of questions last for the
// whole test, so a later step that depends on them sets or clears them again.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each dialog answered by its hook, or cancelled without one; every
// request is recorded by name.
class ScriptedPresenter : public MVEditorPresenter {
public:
    bool RequestName(MVRequestName& request) override
    {
        // Recorded before the answer is known, so a cancelled request counts as asked too.
        asked.push_back(std::string("name:") + request.title);
        if (names.empty())
            return false;
        // Each request uses up one queued name, and an empty queue means cancel. A name longer
        // than the request's buffer is cut and still terminated.
        std::snprintf(request.name, sizeof request.name, "%s", names.front().c_str());
        names.pop_front();
        return true;
    }
    int Alert(const MVEditorAlert& alert) override
    {
        asked.push_back(std::string("alert:") + alert.title);
        return -1;
    }
    // A bend is refused without a record, so WasAsked() can't tell whether one was requested.
    bool EditBend(MVBendInfo&) override { return false; }
    // D is deduced from the hook and from the dialog alike, so pairing a dialog with the hook of
    // another type doesn't compile. An empty std::function would throw when called, hence the test
    // that turns a missing hook into a cancel.
    template <class D>
    bool Run(const char* name, const std::function<bool(D&)>& hook, D& d)
    {
        asked.push_back(name);
        return hook ? hook(d) : false;
    }
    // The overload is picked by the dialog's static type. The short name given here is the string
    // tests pass to WasAsked(), so changing one means changing both.
    bool Present(MVSystemSpaceDialog& d) override { return Run("system", system, d); }
    bool Present(MVStaveSpaceDialog& d) override { return Run("stave", stave, d); }
    bool Present(MVCellSpacingDialog& d) override { return Run("margins", margins, d); }
    bool Present(MVTitleTextDialog& d) override { return Run("title", title, d); }
    bool Present(MVMetronomeMarkDialog& d) override { return Run("tempo", tempo, d); }
    bool Present(MVChordFontDialog& d) override { return Run("chordfont", chordFont, d); }
    bool Present(MVDrumKitDlg& d) override { return Run("drumkit", drumKit, d); }
    bool Present(MVTuningDlg& d) override { return Run("tuning", tuning, d); }
    bool Present(MVLyricStyleDialog& d) override { return Run("lyricstyle", lyricStyle, d); }
    // Compares whole strings: a name request is found only with its "name:" prefix and full title,
    // an alert only with "alert:".
    bool WasAsked(const std::string& what) const
    {
        for (const std::string& a : asked)
            if (a == what)
                return true;
        return false;
    }

    std::function<bool(MVSystemSpaceDialog&)> system;
    std::function<bool(MVStaveSpaceDialog&)> stave;
    std::function<bool(MVCellSpacingDialog&)> margins;
    std::function<bool(MVTitleTextDialog&)> title;
    std::function<bool(MVMetronomeMarkDialog&)> tempo;
    std::function<bool(MVChordFontDialog&)> chordFont;
    std::function<bool(MVDrumKitDlg&)> drumKit;
    std::function<bool(MVTuningDlg&)> tuning;
    std::function<bool(MVLyricStyleDialog&)> lyricStyle;
    std::deque<std::string> names;
    std::vector<std::string> asked;
};

// Joins the editor fixture to the scripted presenter. The helpers put the view into a known state,
// so that a test can expect exact command counts.
class MVEditorScoreActions : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVEditorScoreActions() : EditorFixture("MVEditorScoreActionsTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A fatal failure inside the base SetUp() only returns from that function, so it has to be
        // tested for here before the view is used.
        if (HasFatalFailure())
            return;
        view->pPresenter = &presenter;
    }
    void TearDown() override
    {
        view->pPresenter = nullptr;
        EditorFixture::TearDown();
    }
    void Use(std::unique_ptr<MVScore> score)
    {
        // Selection and undo history go first, while the score they refer to is still there. The
        // reset also makes every test score start with a command count of 0.
        view->Deselect(false);
        view->commandStack.Reset();
        UseScore(std::move(score));
    }
    void Choose(void* item, int kind, int id)
    {
        // Stands in for a right click followed by a menu choice. The item travels as void*, so the
        // kind must match its real type: in these tests 1 goes with a text, 2 a cell, 3 a bar, 7 a
        // pitch and 12 a chord.
        view->pContextItem = item;
        view->nContextItemKind = kind;
        view->PaintControlCommand(id, 0);
    }
    std::string Dump()
    {
        // A new id table for every dump keeps the numbering of one dump out of the next, so dumps
        // taken before and after an action can be compared as strings.
        mvtest::ObjectIds ids;
        return mvtest::DumpScoreWithMarks(*view->pScore, ids);
    }
    const char* Top() const
    {
        const MVCommand* c = view->commandStack.GetCurrent();
        // An empty stack gives "" and not null, so a failed comparison prints a plain mismatch.
        return c ? c->GetName() : "";
    }
    MVScore& S() { return *view->pScore; }
    // The first system's top and drawn height.
    void FirstSystem(float& y, float& h)
    {
        MVSystem& system = *S().systems[0];
        // The node found under the view's root is used unchecked, so the system must already be in
        // the scene.
        MVSceneNode* node = system.link.Find(view->pRootNode)->GetNode();
        y = system.top;
        h = node->GetBoundingRect().GetHeight();
    }
    // Puts the chord straight into the cell without a command, so the undo count stays as it was.
    // Both display flags are set whether or not there are frets; a fretless chord therefore asks
    // for a chart it has no frets for.
    MVChord* AddChord(unsigned bar, unsigned stave, bool fretted)
    {
        auto* chord = new MVChord;
        std::snprintf(chord->chordInfo.name, sizeof chord->chordInfo.name, "%s", "C");
        chord->chordInfo.display = MVChordInfo::kDisplayName | MVChordInfo::kDisplayChart;
        if (fretted)
            chord->chordInfo.frets[0] = 3;
        S().GetCell(bar, stave)->chords.AddHead(chord);
        return chord;
    }
    // A drum note on the built-in kit whose staff position holds two or
    // more instruments.
    MVPitch* SharedDrumPitch()
    {
        Use(mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Build());
        // Integer division makes 38 / 12 equal 3, so the step is 3 * 7 + 1 = 22.
        MVNote* note = mvtest::AddNote(S(), 0, 0, 0, 0.5f, MVNoteTypeQuarter, {(38 / 12) * 7 + 1});
        S().CommitChange();
        view->UpdateScene();
        MVPitch* pitch = note->pitches[0];
        for (int p = MVDrumKitMap::kLowestSharedPosition; p <= MVDrumKitMap::kHighestSharedPosition; ++p)
            if (mapDefaultDrumKit.GetSharedInstruments(p).GetCount() >= 2) {
                // The position is overwritten after the commit with the first one in the range
                // that has at least two instruments. If there is none the result is null, which
                // callers must check.
                pitch->staffPosition = static_cast<int8_t>(p);
                return pitch;
            }
        return nullptr;
    }

    ScriptedPresenter presenter;
};

// --- Spacing, layout and page checks -------------------------------------------------------

TEST_F(MVEditorScoreActions, StaffSpacingOnOneStaffGivesTheAdviceOnly)
{
    Use(mvtest::ScoreBuilder().Part("Flute", {mvtest::Standard()}).Bars(2).Systems(1).Build());
    // With a single staff there is no distance between staves to edit, so id 120 fills the info
    // bar and offers command 2085 in place of the dialog.
    Choose(S().GetCell(0, 0), 2, 120);
    EXPECT_STREQ(m_main.szInfoBarText, "Change the spacing between lines using system spacing dialog.");
    EXPECT_STREQ(m_main.szInfoBarButton, "Change System Spacing");
    EXPECT_EQ(m_main.nInfoBarCommand, 2085);
    EXPECT_FALSE(presenter.WasAsked("stave"));
    EXPECT_EQ(view->commandStack.count, 0u);

    // With one staff the limits are the current values, cut to 0.1 mm.
    S().staveSpacingMM = 1.27f;
    // 2.38 * 10 is 23.8, floored to 23, giving 2.3 where rounding would give 2.4. In the global
    // limit the base distance is added before the cut, so the sum is floored and not the 1.27
    // alone.
    S().systems[0]->extraSpacingMM[0] = 2.38f;
    EXPECT_FLOAT_EQ(view->GetGlobalMaxStaveSpacing(), std::floor((S().staveSpacing * S().staveHeight + 1.27f) * 10) / 10);
    EXPECT_FLOAT_EQ(view->GetStaveMaxSpacing(0), 2.3f);
}

TEST_F(MVEditorScoreActions, GlobalStaffDistanceClearsThePerStaffExtrasInOneStep)
{
    Use(NotesInBarsZeroAndTwoScore());
    MVSystem& first = *S().systems[0];
    MVSystem& second = *S().systems[1];
    first.extraSpacingMM[1] = 5;
    second.extraSpacingMM[1] = 2;
    // The score keeps the normal staff distance in staff heights; multiplied by the staff height
    // it is in the same unit as the millimetre extras added to it.
    const float base = S().staveSpacing * S().staveHeight;
    // The hook captures this by reference, so assigning a new value later changes the answer of
    // the same hook.
    float entered = base + S().staveSpacingMM; // the current global distance
    presenter.stave = [&](MVStaveSpaceDialog& d) {
        EXPECT_FLOAT_EQ(d.base, base);
        EXPECT_TRUE(d.applyToAll) << "offered for every system";
        d.distance = entered;
        return true;
    };
    view->SetBarSelection(0, 1, 1);
    view->CmStaveExtraSpace();
    // The extras of 5 and 2 are still there at this point. They are cleared as part of a changed
    // global distance and don't make a command by themselves.
    EXPECT_EQ(view->commandStack.count, 0u) << "the same global distance";

    // The dialog holds the full distance, and the score stores it less the base: base + 4 becomes
    // an extra of 4. The command also clears the extras in both systems, and the single undo below
    // has to restore all three values.
    entered = base + 4;
    view->CmStaveExtraSpace();
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(Top(), "Set global staff sapcing");
    EXPECT_FLOAT_EQ(S().staveSpacingMM, 4);
    EXPECT_FLOAT_EQ(first.extraSpacingMM[1], 0);
    EXPECT_FLOAT_EQ(second.extraSpacingMM[1], 0);
    view->Undo();
    EXPECT_FLOAT_EQ(S().staveSpacingMM, 0);
    EXPECT_FLOAT_EQ(first.extraSpacingMM[1], 5);
    EXPECT_FLOAT_EQ(second.extraSpacingMM[1], 2);

    // One staff: the entered distance less base and global extra.
    presenter.stave = [&](MVStaveSpaceDialog& d) {
        // The field shows the whole distance, so the limit counts it too:
        // what is left is the room the page has.
        EXPECT_NEAR(d.staveMax - d.distance, view->GetStaveMaxSpacing(1) - first.extraSpacingMM[1], 0.11f);
        // The undo left the global extra at 0, so (base + 7) - base - 0 stores 7 for this staff in
        // this system.
        d.distance = base + 7;
        d.applyToAll = false;
        return true;
    };
    view->SetBarSelection(0, 1, 1); // undo cleared the range
    view->CmStaveExtraSpace();
    EXPECT_FLOAT_EQ(first.extraSpacingMM[1], 7);
    // The first staff has no space above it to change.
    const unsigned before = view->commandStack.count;
    view->SetBarSelection(0, 1, 0);
    view->CmStaveExtraSpace();
    EXPECT_EQ(view->commandStack.count, before);
}

TEST_F(MVEditorScoreActions, MarginsOverThreeSystemsAreOneGroup)
{
    // Systems(2) puts two bars in each system, so six bars make three systems.
    Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(6).Systems(2).Build());
    ASSERT_EQ(S().systemCount, 3u);
    presenter.margins = [](MVCellSpacingDialog& d) {
        d.left = 21;
        d.right = 9;
        return true;
    };
    // The range covers all six bars, and ~0u stands for every staff. One margin command per system
    // is expected, gathered in a group so that a single undo step covers them.
    view->SetBarSelection(0, 6, ~0u);
    Choose(S().GetCell(0, 0), 2, 107);
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(Top(), "Edit Staff Margins");
    EXPECT_EQ(static_cast<MVGroupCommand*>(view->commandStack.GetCurrent())->GetCount(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(S().systems[i]->leftOffset, 21) << i;
        EXPECT_FLOAT_EQ(S().systems[i]->rightOffset, 9) << i;
    }
    // The same margins again change nothing.
    view->CmCellSpacing();
    EXPECT_EQ(view->commandStack.count, 1u);
}

TEST_F(MVEditorScoreActions, PageChecksMeasureTheFirstSystem)
{
    Use(NotesInBarsZeroAndTwoScore());
    float y = 0, h = 0;
    FirstSystem(y, h);
    ASSERT_GT(h, 0);
    // The system's top, its drawn height and the bottom margin together are what a page must hold.
    // The comparison is strict: a page of exactly this height is refused and one 0.5 higher is
    // accepted.
    const float extent = h + y + S().bottomMargin;
    EXPECT_FALSE(view->IsNewPageHeightEnoughForSystem(extent)) << "just the system's extent is too small";
    EXPECT_TRUE(view->IsNewPageHeightEnoughForSystem(extent + 0.5f));
    // Comparisons with NaN are false, so a check written as "refuse if too small" would let it
    // through; the result here has to be a refusal.
    EXPECT_FALSE(view->IsNewPageHeightEnoughForSystem(kNaN));
    EXPECT_TRUE(view->IsPageEnoughForNewStaveHeight(S().staveHeight));
    EXPECT_FALSE(view->IsPageEnoughForNewStaveHeight(S().pageHeight));
    for (float bad : {0.0f, -3.0f, kNaN, kInf})
        EXPECT_FALSE(view->IsPageEnoughForNewStaveHeight(bad)) << bad;

    // A score with a system but no node under this root: no limits.
    Use(mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard(), mvtest::Standard()}).Bars(2).Systems(1).Build());
    // Clearing the link leaves the system without a drawn node to measure. The spacing limit then
    // has to be 0, and even a page height of 1000 is refused, because nothing can be measured
    // against it.
    view->pScore->systems[0]->link.Clear();
    EXPECT_EQ(view->GetGlobalMaxStaveSpacing(), 0);
    EXPECT_FALSE(view->IsNewPageHeightEnoughForSystem(1000));
}

// Values from the dialogs that are not finite, or not above 0, make no
// command; a staff height of 0 asks no chord font at all.
TEST_F(MVEditorScoreActions, DialogValuesNotFiniteOrNotAboveZeroAreRefused)
{
    Use(NotesInBarsZeroAndTwoScore());
    // Added before the dump, so that the chord is part of the state compared at the end.
    MVChord* chord = AddChord(0, 0, false);
    const std::string before = Dump();
    for (float bad : {kNaN, kInf, -kInf, 0.0f, -2.0f}) {
        SCOPED_TRACE(bad);
        // The comma operator stores the bad value and then returns true, so each dialog ends with
        // OK and the refusal has to come from the editor.
        presenter.system = [&](MVSystemSpaceDialog& d) { return d.distance = bad, true; };
        view->CmSystemExtraSpace();
        presenter.stave = [&](MVStaveSpaceDialog& d) { return d.distance = bad, d.applyToAll = true, true; };
        view->SetBarSelection(0, 1, 1);
        view->CmStaveExtraSpace();
        // A margin of 0 is a valid answer, unlike a distance or font size of 0, so that round uses
        // -1.
        presenter.margins = [&](MVCellSpacingDialog& d) { return d.left = bad == 0 ? -1 : bad, true; };
        view->CmCellSpacing();
        presenter.chordFont = [&](MVChordFontDialog& d) { return d.font.size = bad, true; };
        Choose(chord, 12, 178);
        presenter.title = [&](MVTitleTextDialog& d) { return d.font.size = bad, true; };
        view->CmTitleEdit();
    }
    EXPECT_EQ(view->commandStack.count, 0u);
    // The dump finds changes made outside the undo stack, which the count of 0 would miss.
    EXPECT_EQ(Dump(), before);
    // Below the smallest system distance, or margins past the limit.
    presenter.system = [](MVSystemSpaceDialog& d) { return d.distance = d.minimum - 1, true; };
    view->CmSystemExtraSpace();
    presenter.margins = [](MVCellSpacingDialog& d) { return d.left = d.limit + 1, true; };
    view->CmCellSpacing();
    EXPECT_EQ(view->commandStack.count, 0u);

    // The loop above has already recorded "chordfont", so the list is emptied before checking that
    // the dialog stays closed.
    presenter.asked.clear();
    // Chord sizes are kept in staff heights and shown in millimetres, so the dialog's answer is
    // converted back by dividing by the staff height. A height of 0 would leave a size that isn't
    // finite.
    S().staveHeight = 0;
    presenter.chordFont = [](MVChordFontDialog&) { return true; };
    Choose(chord, 12, 178);
    EXPECT_FALSE(presenter.WasAsked("chordfont"));
    EXPECT_TRUE(std::isfinite(chord->font.size));
}

// --- Title, tempo and chords --------------------------------------------------------------

TEST_F(MVEditorScoreActions, TitleOnAnUntitledScoreReappliesTheTwoTexts)
{
    Use(NotesInBarsZeroAndTwoScore());
    S().title.SetText("");
    MVText* composer = S().GetScoreText(MVTextTypeComposer);
    ASSERT_NE(composer, nullptr);
    composer->SetText("J. Composer");
    // The lyricist text may be absent, but if it exists it is emptied, so that the composer is the
    // one filled text and the group below has exactly two commands.
    if (MVText* lyricist = S().GetScoreText(MVTextTypeLyricist))
        lyricist->SetText("");
    presenter.title = [](MVTitleTextDialog& d) { return true; };
    view->CmTitleEdit();
    EXPECT_EQ(view->commandStack.count, 0u) << "OK without a change";

    presenter.title = [](MVTitleTextDialog& d) {
        EXPECT_EQ(d.type, MVTextTypeTitle);
        std::snprintf(d.text, sizeof d.text, "%s", "Sonata");
        return true;
    };
    // Going from no title to a title takes the group path, which sets the filled score text along
    // with it. The composer must keep its words through this.
    view->CmTitleEdit();
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(Top(), "Set title");
    EXPECT_EQ(static_cast<MVGroupCommand*>(view->commandStack.GetCurrent())->GetCount(), 2u)
        << "the title and the one score text that is not empty";
    EXPECT_STREQ(S().title.text.GetString(), "Sonata");
    EXPECT_STREQ(composer->text.GetString(), "J. Composer");
    view->Undo();
    EXPECT_STREQ(S().title.text.GetString(), "");

    // A title that exists changes alone; the font counts as a change too.
    view->Redo();
    presenter.title = [](MVTitleTextDialog& d) { return d.font.size += 1, true; };
    view->CmTitleEdit();
    EXPECT_EQ(view->commandStack.count, 2u);
    // This name has a capital T and the group's name doesn't; the comparison is case-sensitive, so
    // it tells the two paths apart.
    EXPECT_STREQ(Top(), "Set Title");

    // A placeholder text through its menu id.
    presenter.title = [](MVTitleTextDialog& d) {
        EXPECT_EQ(d.type, MVTextTypeComposer);
        std::snprintf(d.text, sizeof d.text, "%s", "Another");
        return true;
    };
    Choose(composer, 1, 91);
    EXPECT_STREQ(composer->text.GetString(), "Another");
}

TEST_F(MVEditorScoreActions, LyricStyleChangesOnlyTheLinesThatDiffer)
{
    Use(NotesInBarsZeroAndTwoScore());
    // Every line on the default already: marking them so adds nothing.
    presenter.lyricStyle = [](MVLyricStyleDialog& d) {
        EXPECT_EQ(d.verses, 255u);
        for (auto& line : d.lines)
            EXPECT_TRUE(line.useDefault);
        return true;
    };
    view->CmLyricsStyle();
    EXPECT_EQ(view->commandStack.count, 0u);

    presenter.lyricStyle = [](MVLyricStyleDialog& d) {
        d.lines[2].useDefault = false;
        d.lines[2].font.size *= 2;
        d.lines[2].font.SetFamily("DejaVu Serif");
        d.lines[2].colour = LGuiColor{100, 0, 0};
        return true;
    };
    const float size = S().GetLyricFont(2).size;
    view->CmLyricsStyle();
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(Top(), "Set Lyrics style");
    EXPECT_EQ(static_cast<MVGroupCommand*>(view->commandStack.GetCurrent())->GetCount(), 1u);
    EXPECT_FLOAT_EQ(S().GetLyricFont(2).size, 2 * size);
    EXPECT_EQ(S().GetLyricColor(2).red, 100);

    // Back to the default: one command for the line that has its own.
    presenter.lyricStyle = [](MVLyricStyleDialog& d) {
        EXPECT_FALSE(d.lines[2].useDefault);
        d.lines[2].useDefault = true;
        return true;
    };
    view->CmLyricsStyle();
    EXPECT_EQ(view->commandStack.count, 2u);
    EXPECT_FLOAT_EQ(S().GetLyricFont(2).size, size);
    // A size that is no number is refused.
    presenter.lyricStyle = [](MVLyricStyleDialog& d) { return d.defaultFont.size = kNaN, true; };
    // A bad default font is refused as a whole, although none of the separate lines was touched.
    view->CmLyricsStyle();
    EXPECT_EQ(view->commandStack.count, 2u);
}

TEST_F(MVEditorScoreActions, TempoOverARangeWithReplace)
{
    Use(mvtest::ScoreBuilder()
            .Part("Piano", {mvtest::Standard()})
            .Bars(4)
            .Tempo(1, 100, 64)
            .Tempo(2, 80, 64)
            .Systems(2)
            .Build());
    // The range takes in bars 0 to 2. With replace, one visible mark of 132 is set on bar 0 and
    // the marks on bars 1 and 2 are removed; bar 3 lies outside.
    view->ChangeTempo(2, 132, 0, 0, nullptr, 0, 3, true);
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(Top(), "Change all tempos");
    EXPECT_TRUE(S().GetBar(0)->bTempoMark);
    EXPECT_EQ(S().GetBar(0)->tempo, 132u);
    EXPECT_TRUE(S().GetBar(0)->bShowTempoMark);
    EXPECT_FALSE(S().GetBar(1)->bTempoMark);
    EXPECT_FALSE(S().GetBar(2)->bTempoMark);
    view->Undo();
    EXPECT_EQ(S().GetBar(1)->tempo, 100u);
    EXPECT_TRUE(S().GetBar(2)->bTempoMark);

    // Without replace the marks in the range keep their own tempo.
    view->ChangeTempo(1, 0, 32, 0, nullptr, 0, 3, false);
    EXPECT_EQ(S().GetBar(1)->tempo, 100u);
    EXPECT_EQ(S().GetBar(1)->tempoBeatUnit, 32u);
    EXPECT_EQ(S().GetBar(2)->tempo, 80u);

    // The tempo mark dialog on the context bar (id 151).
    presenter.tempo = [](MVMetronomeMarkDialog& d) {
        EXPECT_FALSE(d.visible);
        d.bpm = 66;
        d.visible = true;
        return true;
    };
    // Bar 3 was outside both ranges, so it has no visible mark and the dialog opens with visible
    // off.
    Choose(S().GetBar(3), 3, 151);
    EXPECT_EQ(S().GetBar(3)->tempo, 66u);
    EXPECT_TRUE(S().GetBar(3)->bShowTempoMark);
    presenter.tempo = [](MVMetronomeMarkDialog& d) { return d.bpm = 0, true; };
    const unsigned before = view->commandStack.count;
    Choose(S().GetBar(3), 3, 151);
    EXPECT_EQ(view->commandStack.count, before) << "0 beats per minute";
}

TEST_F(MVEditorScoreActions, ChordDisplayCountsFretlessChordsAsNameOnly)
{
    Use(NotesInBarsZeroAndTwoScore());
    MVChord* fretless = AddChord(0, 0, false);
    MVChord* fretted = AddChord(0, 0, true);
    MVChord* lower = AddChord(1, 1, true);
    // Three chords are in range but only two commands are made. The fretless one has the chart
    // flag set, yet without frets it counts as showing its name alone.
    view->ChangeChordDisplayMode(MVChordInfo::kDisplayName, 0, 4, ~0u);
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(Top(), "Change chord display style group");
    EXPECT_EQ(static_cast<MVGroupCommand*>(view->commandStack.GetCurrent())->GetCount(), 2u)
        << "the fretless chord shows its name already";
    EXPECT_EQ(fretted->chordInfo.display, MVChordInfo::kDisplayName);
    EXPECT_EQ(lower->chordInfo.display, MVChordInfo::kDisplayName);
    view->Undo();

    // The second staff only.
    view->ChangeChordDisplayMode(MVChordInfo::kDisplayChart, 0, 4, 1);
    EXPECT_EQ(lower->chordInfo.display, MVChordInfo::kDisplayChart);
    EXPECT_NE(fretted->chordInfo.display, MVChordInfo::kDisplayChart);
    EXPECT_NE(fretless->chordInfo.display, MVChordInfo::kDisplayChart);

    // The context chord's style for all (id 179), and its flags remembered.
    fretted->font.size = 0.5f;
    // Copies the chosen chord's font size and display flags to the other chords, and stores the
    // flags in the user settings as decimal text.
    Choose(fretted, 12, 179);
    EXPECT_STREQ(Top(), "Set default chord display style");
    EXPECT_FLOAT_EQ(lower->font.size, 0.5f);
    EXPECT_EQ(lower->chordInfo.display, fretted->chordInfo.display);
    char flag[16] = {};
    ASSERT_TRUE(LUserSettingGetString("Settings", "ChordFlag", "", flag));
    EXPECT_EQ(std::string(flag), std::to_string(fretted->chordInfo.display));

    // The font dialog works in millimetres; the chord keeps staff heights.
    presenter.chordFont = [&](MVChordFontDialog& d) {
        EXPECT_FLOAT_EQ(d.font.size, 0.5f * S().staveHeight);
        // With h as the staff height, the dialog opens at 0.5 * h; the answer 2 * h is divided by
        // h again, so the chord stores 2.
        d.font.size = 2 * S().staveHeight;
        return true;
    };
    Choose(fretted, 12, 178);
    EXPECT_FLOAT_EQ(fretted->font.size, 2);
    EXPECT_EQ(fretted->font.sizeUnit, LFontAttributes::kUnitContext);
}

// --- Drum kits and tunings -----------------------------------------------------------------

TEST_F(MVEditorScoreActions, EditingTheBuiltInKitMakesAUserMapThatUndoTakesBack)
{
    Use(mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(1).Build());
    MVStave& stave = *S().GetStave(0);
    presenter.drumKit = [](MVDrumKitDlg&) { return true; };
    Choose(S().GetCell(0, 0), 2, 223);
    EXPECT_TRUE(presenter.WasAsked("drumkit"));
    EXPECT_EQ(view->commandStack.count, 0u) << "OK without a change";
    EXPECT_FALSE(presenter.WasAsked("name:Input Drum Kit Map Name"));

    presenter.drumKit = [](MVDrumKitDlg& d) {
        // The entry is copied, changed and put back with SetInstrument(), which works on the
        // dialog's own map. The built-in kit must still have group 0 afterwards.
        MVUnpitchedInstrument entry = d.map.instruments[38];
        entry.noteheadGroup = 2;
        d.map.SetInstrument(38, entry);
        return true;
    };
    // An edited built-in kit becomes a new map and needs a name; with this queue empty the request
    // would be cancelled.
    presenter.names = {"Brushes"};
    Choose(S().GetCell(0, 0), 2, 223);
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(Top(), "Edit and apply drum kit map");
    // Refers to the new map in the score, so it is read only before the undo, which takes that map
    // out again.
    const MVDrumKitMap& made = stave.GetDrumKitMap(S());
    EXPECT_GE(made.id, 256);
    EXPECT_STREQ(made.name, "Brushes");
    EXPECT_EQ(made.instruments[38].noteheadGroup, 2);
    EXPECT_EQ(mapDefaultDrumKit.instruments[38].noteheadGroup, 0);
    view->Undo();
    // Compares addresses: the staff must be back on the built-in kit itself, not on an equal copy.
    EXPECT_EQ(&stave.GetDrumKitMap(S()), &mapDefaultDrumKit);
    EXPECT_EQ(S().drumKitMaps.GetCount(), 0u);

    // Not a percussion staff: no dialog.
    Use(NotesInBarsZeroAndTwoScore());
    presenter.asked.clear();
    Choose(S().GetCell(0, 0), 2, 223);
    EXPECT_FALSE(presenter.WasAsked("drumkit"));
}

// Cancelling the map's name takes the pitch's move back with it: nothing
// changes at all.
TEST_F(MVEditorScoreActions, DefaultInstrumentCancelledNameKeepsThePitchToo)
{
    MVPitch* pitch = SharedDrumPitch();
    ASSERT_NE(pitch, nullptr);
    // Taken before the pitch moves. The menu ids count up from 225 through this list, so 226 means
    // shared[1]; for a position with two instruments, 227 is the first id past the end.
    const LVector<signed char>& shared = mapDefaultDrumKit.GetSharedInstruments(pitch->staffPosition);
    const std::string before = Dump();
    const uint32_t step = pitch->step;

    presenter.names.clear(); // the name request is cancelled
    Choose(pitch, 7, 226);
    EXPECT_TRUE(presenter.WasAsked("name:Input Drum Kit Map Name"));
    EXPECT_EQ(view->commandStack.count, 0u);
    EXPECT_EQ(pitch->step, step);
    EXPECT_EQ(Dump(), before);

    // Past the instruments of the position: nothing, not even a question.
    presenter.asked.clear();
    Choose(pitch, 7, 225 + static_cast<int>(shared.GetCount()));
    EXPECT_TRUE(presenter.asked.empty());

    presenter.names = {"Kit"};
    Choose(pitch, 7, 226);
    // The new map and the pitch's move form one command, so the single undo below returns both the
    // step and the built-in kit.
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_STREQ(Top(), "Set default drum kit instrument");
    EXPECT_NE(pitch->step, step) << "the pitch moves to the chosen instrument";
    const MVDrumKitMap& made = S().GetStave(0)->GetDrumKitMap(S());
    EXPECT_GE(made.id, 256);
    EXPECT_TRUE(made.instruments[shared[1]].bDefault);
    EXPECT_FALSE(made.instruments[shared[0]].bDefault);
    view->Undo();
    EXPECT_EQ(pitch->step, step);
    EXPECT_EQ(&S().GetStave(0)->GetDrumKitMap(S()), &mapDefaultDrumKit);
}

TEST_F(MVEditorScoreActions, TuningEditsTheTablatureStaffAndStoresANewPreset)
{
    Use(mvtest::ScoreBuilder().Part("Guitar", {mvtest::Tablature(6)}).Bars(1).Build());
    MVStave& stave = *S().GetStave(0);
    ASSERT_NE(stave.tuning.Get(), nullptr);
    presenter.tuning = [](MVTuningDlg&) { return true; };
    Choose(S().GetCell(0, 0), 2, 258);
    EXPECT_TRUE(presenter.WasAsked("tuning"));
    EXPECT_EQ(view->commandStack.count, 0u);

    presenter.tuning = [](MVTuningDlg& d) {
        // The subtraction is done in int, hence the cast back to a byte. Lowering one string by 2
        // is enough to make the tuning differ.
        d.tuning.pitches[d.tuning.firstString] = static_cast<uint8_t>(d.tuning.pitches[d.tuning.firstString] - 2);
        std::snprintf(d.newPresetName, sizeof d.newPresetName, "%s", "Drop test");
        return true;
    };
    // A copy, because the staff's own tuning is about to change and the undo is checked against
    // the old values.
    const MVStringTuningProps old = *stave.tuning.Get();
    Choose(S().GetCell(0, 0), 2, 258);
    ASSERT_EQ(view->commandStack.count, 1u);
    EXPECT_NE(*stave.tuning.Get(), old);
    EXPECT_STREQ(stave.tuningName, "Drop test");
    // Starts as true, so the false expected below can only have been written by FindPreset().
    bool builtIn = true;
    EXPECT_NE(MVStringTuningPresets::GetInstance().FindPreset("Drop test", builtIn), nullptr);
    EXPECT_FALSE(builtIn);
    // The presets belong to one shared instance and not to this score, so the test removes its own
    // entry to keep it from later tests.
    MVStringTuningPresets::GetInstance().DeletePreset("Drop test");
    view->Undo();
    EXPECT_EQ(*stave.tuning.Get(), old);

    // A tuning of no strings is refused.
    presenter.tuning = [](MVTuningDlg& d) { return d.tuning.stringCount = 0, true; };
    Choose(S().GetCell(0, 0), 2, 258);
    EXPECT_EQ(view->commandStack.count, 1u);
}

// --- The menu ids ------------------------------------------------------------------------------

TEST_F(MVEditorScoreActions, EachWaitingMenuIdNowActs)
{
    struct Case {
        int id;
        const char* asked; // the dialog it opens, or null when it makes a command
    };
    const Case cases[] = {{107, "margins"}, {119, "system"}, {120, "stave"}, {151, "tempo"},
                          {178, "chordfont"}, {223, "drumkit"}, {258, "tuning"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Use(mvtest::MakeEveryStaffTypeScore(4, 2));
        presenter.asked.clear();
        MVChord* chord = AddChord(0, 0, true);
        // Each id needs an item it can act on: the chord for 178, staff 4 for the drum kit, staff
        // 3 for the tuning and staff 0 for the rest. No hooks are set, so every dialog is
        // cancelled after being recorded.
        void* item = c.id == 178 ? static_cast<void*>(chord) : S().GetCell(0, c.id == 223 ? 4 : c.id == 258 ? 3 : 0);
        Choose(item, c.id == 178 ? 12 : 2, c.id);
        EXPECT_TRUE(presenter.WasAsked(c.asked));
    }

    // Commands: chord style default, the three layout controls, auto layout.
    Use(NotesInBarsZeroAndTwoScore());
    Choose(AddChord(0, 0, true), 12, 179);
    EXPECT_EQ(view->commandStack.count, 1u);
    for (int id : {180, 181, 182}) {
        const int32_t before = S().GetBar(1)->layoutBreak;
        Choose(S().GetCell(1, 0), 2, id);
        EXPECT_STREQ(Top(), "SetBarLayoutControl") << id;
        // Ids 180 and 181 must change the bar's break; 182 may leave it as it was, so only its
        // command name is checked.
        EXPECT_TRUE(id == 182 || S().GetBar(1)->layoutBreak != before) << id;
    }
    MVNote* note = NoteAt(0, 0);
    // Moved by hand without a command, so the auto layout has a misplaced note to put right and
    // the count rises by just its own step.
    note->position = 0.1f;
    S().CommitChange();
    const unsigned before = view->commandStack.count;
    Choose(S().GetCell(0, 0), 2, 106);
    EXPECT_EQ(view->commandStack.count, before + 1);
    EXPECT_STREQ(Top(), "Auto layout score");

    // Verses: each id starts the lyric editor on its verse.
    for (int id = 291; id <= 296; ++id) {
        // Ends the operation left by the previous id; otherwise the check for a non-null operation
        // would pass on the old one.
        view->CancelOperation();
        Choose(NoteAt(0, 1)->pitches[0], 7, id);
        EXPECT_NE(view->pOperation, nullptr) << id;
    }
    // The lyric editor is closed before SharedDrumPitch() replaces the score it works on.
    view->CancelOperation();

    // The default instrument ids, on a staff position of two instruments.
    MVPitch* pitch = SharedDrumPitch();
    ASSERT_NE(pitch, nullptr);
    presenter.names = {"First"};
    // The lowest of these ids picks the first instrument of the position. SharedDrumPitch() reset
    // the stack, so the count expected here is 1.
    Choose(pitch, 7, 225);
    EXPECT_EQ(view->commandStack.count, 1u);
}

} // namespace
