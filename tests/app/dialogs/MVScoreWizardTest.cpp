/*
 * Runs the new-score wizard without a user, first its parts and then the whole, and checks the
 * score that comes out. Templates are built with ScoreBuilder, saved in a scratch home and read
 * back by SetTemplateFilePath, which notes their time and key in an MVScoreWizardData. The
 * signature page puts its choices into the same data, and MVBuildWizardScore makes the bars from
 * both. Scripts reach an open wizard through gOnReady or MVSetScoreWizardHook; both outlive a
 * single test, so they are set before the wizard opens and cleared in TearDown.
 */
#include "app/dialogs/MVScoreWizard.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/model/MVDrumKitMap.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/services/LHelpPage.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

using mvtest::ScoreBuilder;

// The script for the next HookedWizard that becomes ready. RunSignature sets it just before Open
// and empties it right after, because the script refers to locals of RunSignature and of the
// calling test.
std::function<void(LWizard&)> gOnReady;

// A wizard that needs no user: once the base class has done its part in EvWindowReady it runs
// gOnReady, then closes itself. RunSignature relies on this to get control back from Open.
class HookedWizard : public LWizard {
public:
    void EvWindowReady() override
    {
        LWizard::EvWindowReady();
        if (gOnReady)
            gOnReady(*this);
        // A script may have finished the wizard already, as the accepted values in the custom
        // signature test do with kCmWizardFinish. A wizard still open here, for instance after
        // refused input, is cancelled.
        if (IsWindowValid() && !IsClosing())
            Close(kCmCancel);
    }
};

class MVScoreWizardTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        // A fatal failure here makes the framework skip the test body, so no test writes files
        // when the scratch folder could not be made. TearDown still runs.
        ASSERT_TRUE(home.Made());
        home.UseOwnXdgFolders();
    }
    void TearDown() override
    {
        // Both script hooks go first, while the window fixture is still up, then the home folder,
        // then the base class, in the reverse order of SetUp. This also covers a test that stopped
        // early at an ASSERT.
        gOnReady = nullptr;
        MVSetScoreWizardHook(nullptr);
        home.Restore();
        LMacWindowFixture::TearDown();
    }
    // Writes the built score to <name>.mvd in the scratch home and returns its path. A failed save
    // is recorded but does not stop the test, and the path is returned all the same. Templates
    // that must exist side by side need different names.
    std::string Save(const char* name, const ScoreBuilder& builder)
    {
        const std::string path = home.Home() + "/" + name + ".mvd";
        std::unique_ptr<MVScore> score = builder.Build();
        EXPECT_TRUE(MVSaveScoreFile(score.get(), path.c_str()));
        return path;
    }
    // The signature page alone in a wizard, for the data given; the
    // script runs once it shows.
    void RunSignature(MVScoreWizardData& data, std::function<void(LWizard&, MVSignaturePage&)> script)
    {
        HookedWizard wizard;
        MVSignaturePage page(data);
        wizard.AddPage(page, LDialogGenData("Signature", 984, 451, &DlgGendlgSIG, false), "Choose Signature",
                       "Set time signature and key", true);
        // The checks inside the script count for nothing if the wizard never gets ready, so a
        // script that did not run has to fail the test by itself.
        bool ran = false;
        gOnReady = [&](LWizard& w) {
            ran = true;
            script(w, page);
        };
        wizard.Open(nullptr, "New Score Wizard");
        gOnReady = nullptr;
        EXPECT_TRUE(ran);
    }
    // Tries the radio ids in order, from the first fixed signature up to and including the custom
    // one, and returns the first that is checked, or -1 when none is.
    static int CheckedRadio(MVSignaturePage& page)
    {
        for (int id = kMVSigFirstRadioId; id <= kMVSigCustomRadioId; ++id)
            if (page.GetRadioCheck(id))
                return id;
        return -1;
    }
    testsupport::ScratchHome home{"MVScoreWizardTest."};
};

// A time or key is preset when all bars of the template agree on it, and the two are judged apart.
// With 3/4 from bar 0 and 6/8 from bar 2 no radio is checked, yet key 2 is still selected. A
// template without bars presets neither.
TEST_F(MVScoreWizardTest, TheSignaturePagePresetsWhatEveryBarShares)
{
    struct Case {
        const char* name;
        ScoreBuilder builder;
        int radio;
        // The selected row of the key list, with -1 for no selection. The 5/4 template sets no key
        // and still expects row 0, so a missing key is not the same as keys that differ.
        int key;
    } cases[] = {
        {"one time and key", ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(3).Time(0, MVTimeNumbers, 3, 4).Key(0, 2),
         kMVSigFirstRadioId + 1, 2},
        {"two time signatures",
         ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(3).Time(0, MVTimeNumbers, 3, 4).Time(2, MVTimeNumbers, 6, 8).Key(0, 2),
         -1, 2},
        {"two keys", ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(3).Time(0, MVTimeCut, 2, 2).Key(0, 2).Key(1, 9),
         kMVSigFirstRadioId + 6, -1},
        {"another kind-2 signature", ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(2).Time(0, MVTimeNumbers, 5, 4),
         kMVSigCustomRadioId, 0},
        {"no bars", ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(0), -1, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MVScoreWizardData data;
        // The template has to be in the data before RunSignature makes the page, as the presets
        // come from there. The counter gives the files the names t0, t1 and so on.
        data.SetTemplateFilePath(Save(("t" + std::to_string(n++)).c_str(), c.builder).c_str(), 3);
        RunSignature(data, [&](LWizard&, MVSignaturePage& page) {
            EXPECT_EQ(CheckedRadio(page), c.radio);
            EXPECT_EQ(page.ISLGetCurSel(kMVSigKeyListId), c.key);
            // No fixed radio offers 5/4, so the page falls back to the custom one and must show
            // the template's own numbers in its two fields.
            if (c.radio == kMVSigCustomRadioId) {
                EXPECT_EQ(page.UDGetInt(kMVSigBeatsId), 5);
                EXPECT_EQ(page.UDGetInt(kMVSigUnitId), 4);
            }
        });
        // Nothing was chosen: the template's values stay.
        EXPECT_EQ(data.nTimeKind, -1);
        EXPECT_EQ(data.nKey, -1);
    }
}

// One data object serves several template choices in a row, so picking a blank template must wipe
// what the last file left. Here kind 2 and key 1 from the 3/4 file both go back to -1.
TEST_F(MVScoreWizardTest, ABlankTemplateAfterAFilePresetsNothing)
{
    MVScoreWizardData data;
    data.SetTemplateFilePath(
        Save("f", ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(2).Time(0, MVTimeNumbers, 3, 4).Key(0, 1)).c_str(), 0);
    EXPECT_EQ(data.nTemplateTimeKind, 2);
    EXPECT_EQ(data.nTemplateKey, 1);
    data.SetTemplateFilePath("", kMVBlankTemplateTreble);
    EXPECT_EQ(data.nTemplateId, kMVBlankTemplateTreble);
    EXPECT_EQ(data.nTemplateTimeKind, -1);
    EXPECT_EQ(data.nTemplateKey, -1);
}

// Follows one page from its preset to a custom 5/4 and back. Reset puts 7 and 8 into the custom
// fields, checks the template's 3/4 and key 1 again, and sets the choices in the data to -1, so
// the template decides once more.
TEST_F(MVScoreWizardTest, CustomThenResetGivesSevenOverEightAndTheTemplatesPreset)
{
    MVScoreWizardData data;
    data.SetTemplateFilePath(
        Save("r", ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(2).Time(0, MVTimeNumbers, 3, 4).Key(0, 1)).c_str(), 0);
    RunSignature(data, [&](LWizard&, MVSignaturePage& page) {
        EXPECT_FALSE(page.IsControlEnabled(kMVSigResetId));
        page.GetButton(kMVSigCustomRadioId)->PerformClick();
        page.UDSetInt(kMVSigBeatsId, 5);
        page.UDSetInt(kMVSigUnitId, 4);
        // The command is sent after both numbers are in place, and one is enough: the data then
        // holds 5 and 4 together with kind 2.
        page.Command(kMVSigBeatsCmd, 0);
        EXPECT_TRUE(page.IsControlEnabled(kMVSigBeatsId));
        EXPECT_TRUE(page.IsControlEnabled(kMVSigResetId));
        EXPECT_EQ(data.nTimeKind, 2);
        EXPECT_EQ(data.nTimeBeats, 5);
        EXPECT_EQ(data.nTimeUnit, 4);
        page.GetButton(kMVSigResetId)->PerformClick();
        EXPECT_EQ(page.UDGetInt(kMVSigBeatsId), 7);
        EXPECT_EQ(page.UDGetInt(kMVSigUnitId), 8);
        EXPECT_EQ(CheckedRadio(page), kMVSigFirstRadioId + 1);
        EXPECT_EQ(page.ISLGetCurSel(kMVSigKeyListId), 1);
        EXPECT_EQ(data.nTimeKind, -1);
        EXPECT_EQ(data.nKey, -1);
        EXPECT_FALSE(page.IsControlEnabled(kMVSigBeatsId));
    });
}

// Finish is refused while either custom field is outside 1 to 99, and the tip points at the text
// part of the bad field, whose id is the field's id plus 1. The value 4294967301 is 2^32 + 5, so a
// reader that wrapped at 32 bits would take it for 5 and let it through.
TEST_F(MVScoreWizardTest, CustomValuesOutsideOneToNinetyNineKeepThePage)
{
    struct Case {
        const char* beats;
        const char* unit;
        int tipAt; // 0: accepted
    } cases[] = {
        {"5", "4", 0},
        {"0", "4", kMVSigBeatsId + 1},
        {"100", "4", kMVSigBeatsId + 1},
        {"4", "0", kMVSigUnitId + 1},
        // Read whole: no wrapping, signs or trailing text.
        {"4294967301", "4", kMVSigBeatsId + 1},
        {"-3", "4", kMVSigBeatsId + 1},
        {"4x", "4", kMVSigBeatsId + 1},
        {"4", "", kMVSigUnitId + 1},
        {"99", "99", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.beats) + "/" + c.unit);
        MVScoreWizardData data;
        data.SetTemplateFilePath("", kMVBlankTemplateTreble);
        RunSignature(data, [&](LWizard& w, MVSignaturePage& page) {
            page.GetButton(kMVSigCustomRadioId)->PerformClick();
            page.SetText(kMVSigBeatsId + 1, c.beats);
            page.SetText(kMVSigUnitId + 1, c.unit);
            // Finish makes the page check its fields. IsClosing tells the outcome at once, before
            // HookedWizard cancels a wizard that stayed open.
            w.Command(kCmWizardFinish, 0);
            EXPECT_EQ(w.IsClosing(), c.tipAt == 0);
            if (c.tipAt) {
                ASSERT_TRUE(page.GetTipText());
                EXPECT_STREQ(page.GetTipText(), "Please enter values from 1 to 99.");
                EXPECT_EQ(page.GetTipControlId(), c.tipAt);
            }
        });
        if (c.tipAt == 0) {
            EXPECT_EQ(data.nTimeKind, 2);
        }
    }
}

// The whole text must be digits: signs, blanks, points and trailing letters are refused. Leading
// zeros are fine, so "099" gives 99. The largest value is 2147483647, and one more fails instead
// of wrapping.
TEST_F(MVScoreWizardTest, WizardCountsAreReadWhole)
{
    struct Case {
        const char* text;
        bool ok;
        int value;
    } cases[] = {{"7", true, 7},           {"099", true, 99},   {"2147483647", true, 2147483647},
                 {"2147483648", false, 0}, {"-1", false, 0},    {"+1", false, 0},
                 {"1 ", false, 0},         {" 1", false, 0},    {"", false, 0},
                 {"1.5", false, 0},        {"12abc", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No accepted text can give -5, so finding it afterwards shows that a failed parse leaves
        // the caller's variable alone.
        int value = -5;
        EXPECT_EQ(MVParseWizardCount(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -5);
    }
}

// ---- Building

int Keys(const MVScore& s, int key)
{
    // Counts the cells with this key over all bars; a comparison that holds adds 1. With 3 bars of
    // 2 staves each, a key set everywhere gives 6.
    int n = 0;
    for (uint32_t b = 0; b < s.barCount; ++b)
        for (uint32_t c = 0; c < s.bars[b]->cellCount; ++c)
            n += s.bars[b]->GetCell(c)->key == key;
    return n;
}

TEST_F(MVScoreWizardTest, AKeyWithoutATimeSignatureChangesOnlyTheKeys)
{
    MVScoreWizardData data;
    data.SetTemplateFilePath(
        Save("k", ScoreBuilder().Part("P", {mvtest::Standard(), mvtest::Standard()}).Bars(3).Time(0, MVTimeNumbers, 3, 4).Time(1, MVTimeNumbers, 6, 8))
            .c_str(),
        0);
    // nTimeKind stays at -1, so the bars must keep their own 3/4 and 6/8 while all cells take key
    // 10.
    data.nKey = 10;
    MVScore score;
    ASSERT_EQ(MVBuildWizardScore(score, data), 1);
    ASSERT_EQ(score.barCount, 3u);
    EXPECT_EQ(Keys(score, 10), 6);
    EXPECT_EQ(score.bars[0]->timeSignature.beats, 3u);
    EXPECT_EQ(score.bars[1]->timeSignature.beats, 6u);
    EXPECT_EQ(score.bars[1]->timeSignature.beatUnit, 8u);
    // The new score has no file yet.
    EXPECT_STREQ(score.szFilePath, "");
}

// Both directions end at 32 bars: a template of 40 loses 8 and a template of 1 gains 31. Bars that
// are added must carry the template's 3/4 and key 1.
TEST_F(MVScoreWizardTest, MeasureCountAddsOrRemovesBarsAndMovesTheFinalBarLine)
{
    struct Case {
        unsigned bars;
        unsigned expected;
    } cases[] = {{40, 32}, {1, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bars);
        std::unique_ptr<MVScore> score = ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(c.bars).Time(0, MVTimeNumbers, 3, 4).Key(0, 1).Build();
        // With the end line on the template's last bar, the move can be seen. Of 40 bars the one
        // holding it is cut away, so bar 31 must get it; of 1 bar, bar 0 must give it up.
        score->bars[score->barCount - 1]->endBarLine = MVBarLineEnd;
        MVScoreWizardData data;
        // Set before the template is chosen, so this also shows that SetTemplateFilePath leaves
        // the count alone.
        data.nMeasureCount = 32;
        const std::string path = home.Home() + "/m" + std::to_string(c.bars) + ".mvd";
        ASSERT_TRUE(MVSaveScoreFile(score.get(), path.c_str()));
        data.SetTemplateFilePath(path.c_str(), 0);
        MVScore built;
        ASSERT_EQ(MVBuildWizardScore(built, data), 1);
        ASSERT_EQ(built.barCount, c.expected);
        for (uint32_t b = 0; b < built.barCount; ++b) {
            EXPECT_EQ(built.bars[b]->endBarLine, b + 1 == built.barCount ? MVBarLineEnd : MVBarLineStandard) << b;
            EXPECT_EQ(built.bars[b]->timeSignature.beats, 3u) << b;
            EXPECT_EQ(built.bars[b]->GetCell(0)->key, 1) << b;
        }
    }
}

TEST_F(MVScoreWizardTest, LinesPerPageBreaksBeforeTheNinthSystem)
{
    std::unique_ptr<MVScore> score = ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(10).Build();
    // A page tall enough for ten systems of one bar.
    score->pageHeight = 600;
    mvtest::LayOutSystems(*score, 1);
    ASSERT_GE(score->pageCount, 1u);
    // All ten systems must start out on one page. Otherwise the layout itself, and not the limit
    // of 8 lines, could have ended the first page.
    ASSERT_EQ(score->pages[0]->systemCount, 10u);
    MVTemplatePageLines(*score, 8);
    // Bars and systems count from 0 and each system holds one bar, so the ninth system begins with
    // bar 8. The break goes on that bar, and the second page then starts there.
    EXPECT_EQ(score->bars[8]->layoutBreak, 3);
    EXPECT_EQ(score->pages[0]->systemCount, 8u);
    ASSERT_GE(score->pageCount, 2u);
    EXPECT_EQ(score->systems[score->pages[1]->firstSystem]->firstBar, 8u);
}

TEST_F(MVScoreWizardTest, BlankTemplates)
{
    struct Case {
        unsigned id;
        MVStaffType type;
        // 0 means the line count is not checked, as for the numbered staff.
        unsigned lines;
    } cases[] = {
        {kMVBlankTemplateTreble, MVStaffTypeStandard, 5},   {kMVBlankTemplateTablature, MVStaffTypeTablature, 6},
        {kMVBlankTemplateDrums, MVStaffTypePercussion, 5},  {kMVBlankTemplateTablature5, MVStaffTypeTablature, 5},
        {kMVBlankTemplateSnare, MVStaffTypePercussion, 1},  {kMVBlankTemplateNumbered, MVStaffTypeNumbered, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MVScore score;
        ASSERT_EQ(MVInitTemplateScore(score, c.id), 1);
        ASSERT_EQ(score.staveCount, 1u);
        ASSERT_EQ(score.barCount, 1u);
        EXPECT_EQ(score.GetStave(0)->staffType, c.type);
        if (c.lines) {
            EXPECT_EQ(score.GetStave(0)->lineCount, c.lines);
        }
    }
    // The snare template brings a drum kit of its own with a single instrument, at index 38, so
    // the count of used entries below must be 1.
    MVScore snare;
    ASSERT_EQ(MVInitTemplateScore(snare, kMVBlankTemplateSnare), 1);
    const MVDrumKitMap& kit = snare.GetStave(0)->GetDrumKitMap(snare);
    EXPECT_GE(kit.id, 256);
    EXPECT_STREQ(kit.name, "Snare");
    EXPECT_STREQ(kit.instruments[38].name, "Acoustic Snare");
    EXPECT_EQ(kit.instruments[38].soundKey, 38);
    int used = 0;
    for (const MVUnpitchedInstrument& i : kit.instruments)
        used += !i.IsEmpty();
    EXPECT_EQ(used, 1);

    MVScore unknown;
    EXPECT_EQ(MVInitTemplateScore(unknown, 10000006), 0);
    MVScoreWizardData data;
    // An empty path makes the id decide, and 9 is no blank template. The build must return 0 and
    // leave the score without staves.
    data.SetTemplateFilePath("", 9);
    EXPECT_EQ(MVBuildWizardScore(unknown, data), 0);
    EXPECT_EQ(unknown.staveCount, 0u);
}

// Choosing an unreadable file is quiet: the presets just stay at -1. The failure shows when the
// score is built, as a return of 0.
TEST_F(MVScoreWizardTest, ATemplateThatCannotBeLoadedBuildsNothing)
{
    MVScoreWizardData data;
    const std::string bad = home.Home() + "/bad.mvd";
    FILE* f = std::fopen(bad.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("not a score", f);
    std::fclose(f);
    data.SetTemplateFilePath(bad.c_str(), 0);
    EXPECT_EQ(data.nTemplateTimeKind, -1);
    EXPECT_EQ(data.nTemplateKey, -1);
    MVScore score;
    EXPECT_EQ(MVBuildWizardScore(score, data), 0);
}

TEST_F(MVScoreWizardTest, TheWholeWizardBuildsTheScoreWithItsTexts)
{
    // 250 'x' then three-byte characters: the cut must fall between them.
    std::string longTitle(250, 'x');
    for (int i = 0; i < 10; ++i)
        longTitle += "\xE2\x82\xAC";
    // The long title has 250 + 30 = 280 bytes. The expected text keeps three of the ten
    // characters, 250 + 9 = 259 bytes, which with the closing zero fills 260.
    struct Case {
        const char* name;
        std::string title;
        std::string expected;
    } cases[] = {{"short", "T", "T"}, {"long", longTitle, std::string(250, 'x') + "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The hook is a lambda without captures, so it reaches the current case through a static
        // variable, set anew in each round before the wizard opens.
        static const Case* current;
        current = &c;
        MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) {
            // Blank Treble is selected first.
            w.Command(kCmWizardNext, 0);
            auto* sig = dynamic_cast<MVSignaturePage*>(w.GetCurrentPage());
            ASSERT_TRUE(sig);
            sig->GetButton(kMVSigFirstRadioId + 1)->PerformClick();
            sig->ISLSetCurSel(kMVSigKeyListId, 1);
            sig->Command(kMVSigKeyCmd, 0);
            w.Command(kCmWizardNext, 0);
            auto* info = dynamic_cast<MVScoreInfoPage*>(w.GetCurrentPage());
            ASSERT_TRUE(info);
            EXPECT_TRUE(w.GetControlHandle(kCmWizardBack) && !w.GetControlHandle(kCmWizardBack)->IsHidden());
            char text[260];
            EXPECT_STREQ(info->GetText(kMVInfoTitleId, text, sizeof text), "Untitled Score");
            info->SetText(kMVInfoTitleId, current->title.c_str());
            info->SetText(kMVInfoComposerId, "C");
            // The count box is ticked and 16 entered, then the command reports the change. The
            // blank treble template has one bar, so 16 bars in the result must come from here.
            info->GetButton(kMVInfoCountCheckId)->PerformClick();
            info->UDSetInt(kMVInfoCountId, 16);
            info->Command(kMVInfoFirstCountCmd, 0);
            w.Command(kCmWizardFinish, 0);
        });
        MVScore score;
        ASSERT_EQ(MVOpenNewScoreWizard(nullptr, &score), 1);
        ASSERT_EQ(score.barCount, 16u);
        EXPECT_EQ(score.bars[15]->timeSignature.beats, 3u);
        EXPECT_EQ(score.bars[15]->timeSignature.beatUnit, 4u);
        EXPECT_EQ(score.bars[15]->GetCell(0)->key, 1);
        EXPECT_EQ(std::string(score.GetScoreText(MVTextTypeTitle)->text.GetString()), c.expected);
        EXPECT_STREQ(score.GetScoreText(MVTextTypeComposer)->text.GetString(), "C");
        // Laid out: the title has its size on the page.
        EXPECT_GT(score.GetScoreText(MVTextTypeTitle)->width, 0.f);
        EXPECT_GE(score.pageCount, 1u);
    }
    // A cancel builds nothing.
    MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) { w.Command(kCmCancel, 0); });
    MVScore score;
    EXPECT_EQ(MVOpenNewScoreWizard(nullptr, &score), 0);
    EXPECT_EQ(score.staveCount, 0u);
    EXPECT_EQ(MVOpenNewScoreWizard(nullptr, nullptr), 0);
}

// Filled by the help opener, a lambda without captures that can reach no locals. Cleared at the
// start of the test.
std::vector<std::string> gHelp;

TEST_F(MVScoreWizardTest, DoubleClickGoesOnAndHelpOpensEachPagesTopic)
{
    gHelp.clear();
    // The opener is shared by the whole process, so the old one is kept and put back after the
    // wizard closes. While the test runs, topics are recorded and no help page opens.
    const LHelpPageOpener previous =
        LSetHelpPageOpener([](PView*, const char* page, void*) { gHelp.push_back(page); }, nullptr);
    MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) {
        w.Command(kCmHelp, 0);
        // A double-clicked template is taken at once.
        w.GetCurrentPage()->Command(kMVTemplateDoubleClickCmd, 0);
        EXPECT_TRUE(dynamic_cast<MVSignaturePage*>(w.GetCurrentPage()));
        w.Command(kCmHelp, 0);
        w.Command(kCmWizardNext, 0);
        w.Command(kCmHelp, 0);
        // Going back asks for no help, so the list must hold three topics, in the order of the
        // pages.
        w.Command(kCmWizardBack, 0);
        EXPECT_TRUE(dynamic_cast<MVSignaturePage*>(w.GetCurrentPage()));
        w.Command(kCmCancel, 0);
    });
    MVScore score;
    EXPECT_EQ(MVOpenNewScoreWizard(nullptr, &score), 0);
    LSetHelpPageOpener(previous, nullptr);
    EXPECT_EQ(gHelp, (std::vector<std::string>{"selecttemplatedlg", "sigdlg", "scoreinfodlg"}));
}

} // namespace
