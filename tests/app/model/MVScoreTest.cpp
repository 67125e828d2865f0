/*
 * Drives an MVScore directly and reads its fields back: what a new score starts with, how
 * CommitChange answers its two dirty flags, when notes and pitches are freed, and what the stamp
 * logs list. Scores that need parts and bars come from the fixture builders; the others are bare
 * locals. The ownership tests share one counter, raised by the destructors of two local
 * subclasses, and must zero it before they start. Many tests set fields by hand just before a
 * call, so the order of statements is part of the case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "app/model/MVScore.h"
#include "tests/support/MVScoreFixture.h"

namespace {

// The family is compared with the default font name for every font checked here. A failure is
// reported at the lines of this helper, with no trace of the caller, so the size and style in the
// message are what tell which font was wrong.
void ExpectFont(const LFontAttributes& font, float size, int style)
{
    EXPECT_STREQ(font.szFamily, MVGetDefaultFontName());
    EXPECT_FLOAT_EQ(font.size, size);
    EXPECT_EQ(font.sizeUnit, LFontAttributes::kUnitContext);
    EXPECT_FLOAT_EQ(font.secondFactor, 1.0f);
    EXPECT_EQ(font.style, style);
}

} // namespace

TEST(MVScore, NewScoreDefaults)
{
    MVScore s;
    EXPECT_EQ(s.GetPartCount(), 0u);
    EXPECT_EQ(s.staveCount, 0u);
    EXPECT_EQ(s.barCount, 0u);
    // The counters are unsigned, so short of a wrap their sum is 0 only when each one is 0.
    EXPECT_EQ(s.systemCount + s.systemCapacity + s.pageCount + s.pageCapacity, 0u);
    EXPECT_EQ(s.tempo, 120u);
    EXPECT_EQ(s.tempoBeatUnit, 64u);
    EXPECT_EQ(s.paperSize, 5);
    EXPECT_FLOAT_EQ(s.pageWidth, 210.0f);
    EXPECT_FLOAT_EQ(s.pageHeight, 297.0f);
    EXPECT_EQ(s.pageAlignment, MVPageAlignmentVertical);

    // The values are copied when the array is built, so the loop checks a snapshot and can name
    // the field that differs. A new size or spacing default needs only another row.
    struct {
        const char* name;
        float value;
        float expected;
    } floats[] = {
        {"staveHeight", s.staveHeight, 8.0f},       {"systemLeftOffset", s.systemLeftOffset, 14.0f},
        {"systemRightOffset", s.systemRightOffset, 14.0f}, {"bottomMargin", s.bottomMargin, 20.0f},
        {"titleSpacing", s.titleSpacing, 15.0f},    {"systemSpacing", s.systemSpacing, 3.0f},
        {"staveSpacing", s.staveSpacing, 2.0f},     {"systemSpacingMM", s.systemSpacingMM, 0},
        {"staveSpacingMM", s.staveSpacingMM, 0},    {"defaultCellTextSize", s.defaultCellTextSize, 4.0f},
        {"dynamicsScale", s.dynamicsScale, 1.0f},   {"fretDigitHeight", s.fretDigitHeight, -1.0f},
        {"numberedDigitHeight", s.numberedDigitHeight, -1.0f}, {"braceIndent", s.braceIndent, 0},
    };
    for (const auto& f : floats)
        EXPECT_FLOAT_EQ(f.value, f.expected) << f.name;

    // The start value 256 for lastDrumKitMapId fits the rule checked in the stave string tests,
    // where a map id below 256 selects the default drum map.
    struct {
        const char* name;
        int32_t value;
        int32_t expected;
    } ints[] = {
        {"clefRepetition", s.clefRepetition, 2}, {"keyRepetition", s.keyRepetition, 2},
        {"timeRepetition", s.timeRepetition, 0}, {"partLabelRepetition", s.partLabelRepetition, 2},
        {"fullLabelRepetition", s.fullLabelRepetition, 0}, {"measureNumberMode", s.measureNumberMode, 1},
        {"pageNumberMode", s.pageNumberMode, 3}, {"lastDrumKitMapId", int32_t(s.lastDrumKitMapId), 256},
    };
    for (const auto& i : ints)
        EXPECT_EQ(i.value, i.expected) << i.name;

    EXPECT_FALSE(s.bLayoutDirty);
    EXPECT_FALSE(s.bPartsDirty);
    // A new score counts as unmodified until the first commit; the flag cases below show that even
    // a commit with nothing dirty clears this.
    EXPECT_TRUE(s.bUnmodified);
    EXPECT_FALSE(s.bDeferDestruction);
    EXPECT_TRUE(s.bSortVoiceOnMove);
    EXPECT_FALSE(s.bShowPitchNames);
    EXPECT_FALSE(s.bStrictMode);
    EXPECT_FALSE(s.bVoiceStemDirections);
    EXPECT_STREQ(s.szFilePath, "");

    EXPECT_STREQ(s.title.text, "Untitled Score");
    EXPECT_EQ(s.title.type, MVTextTypeTitle);
    ExpectFont(s.title.font, 10.0f, 0);
    EXPECT_EQ(s.composerText.type, MVTextTypeComposer);
    ExpectFont(s.composerText.font, 5.64f, 0);
    EXPECT_EQ(s.lyricistText.type, MVTextTypeLyricist);
    ExpectFont(s.lyricistText.font, 5.64f, 0);
    EXPECT_EQ(s.copyrightText.type, MVTextTypeCopyright);
    ExpectFont(s.copyrightText.font, 4.23333f, 0);
    for (const MVText* t : {&s.composerText, &s.lyricistText, &s.copyrightText}) {
        EXPECT_TRUE(t->text.IsEmpty());
        EXPECT_EQ(t->score, &s);
        EXPECT_EQ(t->color.red + t->color.green + t->color.blue, 0);
    }

    ExpectFont(s.partLabelFont, 0.5f, LFontAttributes::kItalic);
    ExpectFont(s.tupletNumberFont, 0.5f, LFontAttributes::kBold | LFontAttributes::kItalic);
    ExpectFont(s.measureNumberFont, 0.33f, LFontAttributes::kItalic);
    ExpectFont(s.guitarLineFont, 0.5f, LFontAttributes::kItalic);
    ExpectFont(s.fretNumberFont, 0.3f, 0);
    ExpectFont(s.numberedNotationFont, 0.8f, LFontAttributes::kBold);
    ExpectFont(s.chordNameFont, 0.3f, 0);
    ExpectFont(s.defaultLyricFont, 2.8224f, 0);
    ExpectFont(s.watermark.font, 10.0f, 0);
    EXPECT_FALSE(s.watermark.bShowText);
    EXPECT_FALSE(s.watermark.bShowImage);

    // Has to be an ASSERT, because the loop reads four entries through the pointer, one for each
    // voice of a cell.
    ASSERT_NE(s.voiceColors, nullptr);
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(s.voiceColors[v].red + s.voiceColors[v].green + s.voiceColors[v].blue, 0);
}

// The layout clears the voices' changed flags, which tells whether the
// commit laid out.
TEST(MVScore, CommitChangeFlagCases)
{
    // The laysOut column is the expected result. Either dirty flag is enough for a layout, so
    // "parts only" lays out as well, and only "neither" leaves the voices alone.
    struct Case {
        const char* name;
        bool layoutDirty;
        bool partsDirty;
        bool laysOut;
    } cases[] = {
        {"neither", false, false, false},
        {"layout only", true, false, true},
        {"parts only", false, true, true},
        {"both", true, true, true},
    };
    // Each case builds its own score, so flags and label widths left by one commit can't reach the
    // next case.
    for (const Case& c : cases) {
        auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Part("B", {mvtest::Standard()}).Bars(2).Build();
        // Set by hand so that the false read after the commit must come from the commit itself, in
        // the "neither" case too.
        score->bUnmodified = true;
        for (MVPart* p = score->parts.GetHead(); p; p = p->next)
            p->labelWidthChanged = false;
        // Marks one voice of the last bar in the second part. The dirty flags are assigned after
        // this, so the values of the case hold whatever marking a voice may do to them.
        score->GetCell(1, 1)->voices[2].MarkChanged();
        score->bLayoutDirty = c.layoutDirty;
        score->bPartsDirty = c.partsDirty;

        score->CommitChange();

        EXPECT_FALSE(score->bLayoutDirty) << c.name;
        EXPECT_FALSE(score->bPartsDirty) << c.name;
        EXPECT_FALSE(score->bUnmodified) << c.name;
        EXPECT_EQ(score->GetCell(1, 1)->voices[2].bChanged, !c.laysOut) << c.name;
        // The commit asks for the labels to be measured again and the
        // layout measures them.
        for (MVPart* p = score->parts.GetHead(); p; p = p->next) {
            // False in all four cases, for two reasons: without bPartsDirty nothing raises the
            // flag, and with it the commit raises the flag and the layout lowers it again.
            EXPECT_FALSE(p->labelWidthChanged) << c.name;
            // In "layout only" the width stays 0 although a layout ran, so a layout measures just
            // the labels it was asked to measure.
            EXPECT_EQ(p->labelWidth > 0, c.partsDirty) << c.name;
        }
    }
}

namespace {

// Counts destructor runs of the two classes below. It is shared by several tests that may run in
// any order, so each sets it to 0 first.
int gMVScoreTestDeleted = 0;

// The score deletes through a pointer to the base class; the count rises because that destructor
// is virtual, as the override demands.
class MVScoreTestNote : public MVNote {
public:
    ~MVScoreTestNote() override { ++gMVScoreTestDeleted; }
};

class MVScoreTestPitch : public MVPitch {
public:
    ~MVScoreTestPitch() override { ++gMVScoreTestDeleted; }
};

} // namespace

// Walks one score through both modes: DestroyNote deletes at once while bDeferDestruction is off,
// and only queues while it is on. EndDeferredDestruction then frees both queues and turns the flag
// off.
TEST(MVScore, DeferredDestruction)
{
    MVScore s;
    gMVScoreTestDeleted = 0;
    s.DestroyNote(new MVScoreTestNote);
    EXPECT_EQ(gMVScoreTestDeleted, 1) << "without playback a note goes at once";

    s.bDeferDestruction = true;
    // The pointer is kept so that bDestroyed can be read after DestroyPitch. That is valid only
    // because the pitch is queued and not yet deleted.
    auto* pitch = new MVScoreTestPitch;
    s.DestroyNote(new MVScoreTestNote);
    // Null must not be queued: the count of deferred notes is still 1 below.
    s.DestroyNote(nullptr);
    s.DestroyPitch(pitch);
    EXPECT_EQ(gMVScoreTestDeleted, 1);
    EXPECT_TRUE(pitch->bDestroyed);
    EXPECT_EQ(s.deferredNotes.GetCount(), 1u);
    EXPECT_EQ(s.deferredPitches.GetCount(), 1u);

    s.EndDeferredDestruction();
    EXPECT_FALSE(s.bDeferDestruction);
    // One note deleted at once, plus the queued note and the queued pitch, makes 3.
    EXPECT_EQ(gMVScoreTestDeleted, 3);
    EXPECT_TRUE(s.deferredNotes.IsEmpty());
    EXPECT_TRUE(s.deferredPitches.IsEmpty());
}

// EndDeferredDestruction acts only while bDeferDestruction is on. With the flag switched off by
// hand the queued note is neither freed nor dropped. The inner scope makes the score's destructor
// run before the last count is checked.
TEST(MVScore, EndDeferredDestructionWithoutFlagKeepsVectors)
{
    gMVScoreTestDeleted = 0;
    {
        MVScore s;
        s.bDeferDestruction = true;
        s.DestroyNote(new MVScoreTestNote);
        s.bDeferDestruction = false;
        s.EndDeferredDestruction();
        EXPECT_EQ(gMVScoreTestDeleted, 0);
        EXPECT_EQ(s.deferredNotes.GetCount(), 1u);
        // Not freed by the score now; the test owns it again.
        delete s.deferredNotes[0];
        // The score's destructor frees what is still queued, so the deleted note has to leave the
        // vector or it would be deleted a second time. The final count of 1 is the test's own
        // delete.
        s.deferredNotes.SetCount(0);
    }
    EXPECT_EQ(gMVScoreTestDeleted, 1);
}

TEST(MVScore, DestructionFreesEverythingItOwns)
{
    // LeakSanitizer checks what the score frees: bars, cells, staves,
    // tunings, parts, systems, pages, deferred notes and score-wide marks.
    gMVScoreTestDeleted = 0;
    {
        auto score = mvtest::MakeEveryStaffTypeScore(6, 2);
        // The marks are put straight into the score's containers, with no attach call and no
        // layout, so this checks ownership alone. A container newly owned by the score needs an
        // entry here to be covered.
        score->slurs.Add(new MVSlur);
        score->hairpins.Add(new MVHairpin);
        score->octaveMarks.Add(new MVOctaveMark);
        score->pedalLines.Add(new MVPedalLine);
        score->glissandi.Add(new MVGlissando);
        score->shiftSlides.Add(new MVShiftSlide);
        score->stringArticulations.Add(new MVStringArticulation);
        score->guitarLines.Add(new MVGuitarLine);
        score->vibratos.Add(new MVVibrato);
        score->drumKitMaps.Add(new MVDrumKitMap);
        score->similes.AddHead(new MVSimile);
        score->voltaBrackets.AddHead(new MVVoltaBracket);
        score->GetCell(0, 0)->voices[0].notes.AddHead(new MVScoreTestNote);
        score->GetCell(0, 0)->cellTexts.AddHead(new MVCellText);
        score->bars[0]->dynamicTempos.AddHead(new MVDynamicTempo);
        // The flag stays on up to the end of the scope, so the destructor has to free the queues
        // without EndDeferredDestruction being called first.
        score->bDeferDestruction = true;
        score->DestroyNote(new MVScoreTestNote);
        score->DestroyPitch(new MVScoreTestPitch);
    }
    // The note in the voice, the deferred note and the deferred pitch make 3.
    EXPECT_EQ(gMVScoreTestDeleted, 3);
}

// Both page setters must mark the layout and the pages already there, so each is called from a
// state in which neither is dirty or is cleaned in between.
TEST(MVScore, PageSettingsDirtyPagesAndLayout)
{
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(3).Systems(1).Build();
    ASSERT_EQ(score->pageCount, 1u);
    ASSERT_EQ(score->pageCapacity, 10u) << "the pool grows by ten";
    score->SetPageSize(18, 215.9f, 279.4f);
    EXPECT_EQ(score->paperSize, 18);
    EXPECT_FLOAT_EQ(score->pageWidth, 215.9f);
    EXPECT_FLOAT_EQ(score->pageHeight, 279.4f);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_TRUE(score->pages[0]->link.IsDirty());

    score->CommitChange();
    // The commit takes back bLayoutDirty, and the page's link is cleared by hand. The dirty state
    // seen below can then only come from SetPageAlignment.
    score->pages[0]->link.Clear();
    score->SetPageAlignment(MVPageAlignmentHorizontal);
    EXPECT_EQ(score->pageAlignment, MVPageAlignmentHorizontal);
    EXPECT_TRUE(score->bLayoutDirty);
    EXPECT_TRUE(score->pages[0]->link.IsDirty());
    EXPECT_FALSE(score->AlternatePageSizeA4AsLetter());
}

TEST(MVScore, SetScoreTextColorDirtiesOnlyThatText)
{
    MVScore s;
    s.SetScoreTextColor(MVTextTypeCopyright, LGuiColor{1, 2, 3});
    EXPECT_EQ(s.copyrightText.color.blue, 3);
    EXPECT_TRUE(s.copyrightText.link.IsDirty());
    EXPECT_FALSE(s.title.link.IsDirty());
    EXPECT_FALSE(s.bLayoutDirty);
    // The value 7 names no score text. The call must change nothing, and the title keeps its red
    // of 0 instead of taking the colour as a fallback.
    s.SetScoreTextColor(static_cast<MVTextType>(7), LGuiColor{9, 9, 9});
    EXPECT_EQ(s.title.color.red, 0);
}

TEST(MVText, CopiesFontAndText)
{
    // The 399 letters are more than szFamily can hold, so the copy fills it up to its last byte,
    // which is set to zero. The 259 expected below is a full field of 260 bytes less that zero.
    char family[400];
    std::memset(family, 'x', sizeof(family));
    family[sizeof(family) - 1] = 0;
    LFontAttributes font;
    std::memcpy(font.szFamily, family, sizeof(font.szFamily) - 1);
    font.szFamily[sizeof(font.szFamily) - 1] = 0;
    font.size = 3.5f;
    font.sizeUnit = 4;
    font.secondFactor = 2.0f;
    font.style = 8;
    // A text can be built without a score. Font fields unlike those of a new score, such as a
    // secondFactor of 2, must come through as given.
    MVText text(nullptr, MVTextTypeComposer, font, "J. Doe", LGuiColor{7, 8, 9});
    EXPECT_EQ(std::strlen(text.font.szFamily), 259u);
    EXPECT_FLOAT_EQ(text.font.size, 3.5f);
    EXPECT_FLOAT_EQ(text.font.secondFactor, 2.0f);
    EXPECT_EQ(text.font.style, 8);
    EXPECT_STREQ(text.text, "J. Doe");
    EXPECT_EQ(text.color.green, 8);

    MVText empty(nullptr, MVTextTypeLyricist, font, "", LGuiColor{});
    EXPECT_TRUE(empty.text.IsEmpty());
    // Nothing is measured on construction, so an empty text starts with no extent.
    EXPECT_EQ(empty.width + empty.height, 0);
}

TEST(MVScore, ComputeDefaultSystemHeightMM)
{
    // With no staves the sum is just systemSpacingMM; the spacing counted in stave heights comes
    // in with the first stave.
    MVScore empty;
    empty.systemSpacingMM = 4.0f;
    EXPECT_FLOAT_EQ(empty.ComputeDefaultSystemHeightMM(), 4.0f);

    // Standard, six-line tablature, collapsed standard.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Tablature(6), mvtest::Standard()})
                     .Build();
    // A collapsed stave still takes part in the sum, but with a height of 0.1 instead of its own.
    score->staves[2]->bCollapsed = true;
    score->systemSpacingMM = 1.0f;
    score->staveSpacingMM = 4.0f;
    const float u = 8.0f;
    // The first stave adds systemSpacing and its height, (3 + 1) * 8 = 32. Each later one adds
    // staveSpacingMM / u = 4 / 8 = 0.5, staveSpacing 2 and its height: 4.375 * 8 = 35 for the
    // tablature, 2.6 * 8 = 20.8 for the collapsed one. With the 1 mm of systemSpacingMM that makes
    // 88.8.
    const float expected = 1.0f + (3.0f + 1.0f) * u + (0.5f + 2.0f + 1.875f) * u + (0.5f + 2.0f + 0.1f) * u;
    EXPECT_NEAR(score->ComputeDefaultSystemHeightMM(), expected, 1e-4);
}

// The log of stamped systems and pages: what was stamped after a tick, each
// index once and ascending; a log that fills starts again after its last
// stamp, and scans from before that are told it no longer holds them.
TEST(MVScore, IndexStampLogListsWhatWasStampedSince)
{
    MVScore::IndexStampLog log;
    for (const auto& [index, tick] : std::initializer_list<std::pair<uint32_t, uint64_t>>{
             {4, 10}, {2, 11}, {4, 12}, {4, 13}, {7, 14}, {1, 15}})
        log.Log(index, tick);
    // The tick is exclusive. Since 11 leaves out index 2, stamped at 11, and since 13 leaves out
    // index 4, whose last stamp is 13, which gives {1, 7}.
    struct Case {
        uint64_t since;
        std::vector<uint32_t> expected;
    };
    for (const Case& c : {Case{0, {1, 2, 4, 7}}, Case{11, {1, 4, 7}}, Case{13, {1, 7}}, Case{15, {}}}) {
        SCOPED_TRACE(c.since);
        LVector<uint32_t> out;
        ASSERT_TRUE(log.Listed(c.since));
        ASSERT_TRUE(log.GetSince(c.since, out));
        EXPECT_EQ(std::vector<uint32_t>(out.begin(), out.end()), c.expected);
    }
    // Trimming to 12 makes 12 the earliest tick the log can answer for. Index 4 stays in the
    // result because it was stamped again at 13.
    log.Trim(12);
    EXPECT_FALSE(log.Listed(11));
    LVector<uint32_t> kept;
    ASSERT_TRUE(log.GetSince(12, kept));
    EXPECT_EQ(std::vector<uint32_t>(kept.begin(), kept.end()), (std::vector<uint32_t>{1, 4, 7}));

    // One stamp more than the limit goes in, with ticks from 101 on, and just two different
    // indexes are used. So it is the number of stamps that fills the log, not the number of
    // systems or pages.
    MVScore::IndexStampLog full;
    uint64_t tick = 100;
    for (uint64_t i = 0; i <= MVScore::kBarStampLogLimit; ++i)
        full.Log(static_cast<uint32_t>(i % 2), ++tick);
    EXPECT_FALSE(full.Listed(100));
    EXPECT_TRUE(full.Listed(tick));
    full.Log(9, ++tick);
    LVector<uint32_t> after;
    ASSERT_TRUE(full.GetSince(tick - 1, after));
    EXPECT_EQ(std::vector<uint32_t>(after.begin(), after.end()), (std::vector<uint32_t>{9}));
}

// Stamping a system or page keeps its stamp by index and logs it.
TEST(MVScore, StampingASystemOrPageLogsIt)
{
    // The counts are set with no systems or pages behind them, since stamping needs only the index
    // and the count.
    MVScore s;
    s.systemCount = 3;
    s.pageCount = 2;
    ASSERT_TRUE(s.StampSystem(2, 40));
    ASSERT_TRUE(s.StampPage(1, 41));
    ASSERT_GE(s.systemStamps.GetCount(), 3u);
    EXPECT_EQ(s.systemStamps[2], 40u);
    EXPECT_EQ(s.pageStamps[1], 41u);
    LVector<uint32_t> systems, pages;
    ASSERT_TRUE(s.systemStampLog.GetSince(39, systems));
    ASSERT_TRUE(s.pageStampLog.GetSince(40, pages));
    EXPECT_EQ(std::vector<uint32_t>(systems.begin(), systems.end()), (std::vector<uint32_t>{2}));
    EXPECT_EQ(std::vector<uint32_t>(pages.begin(), pages.end()), (std::vector<uint32_t>{1}));
    // Back to 0 before the score is destroyed, so that its destructor does not look for three
    // systems and two pages that were never made.
    s.systemCount = 0;
    s.pageCount = 0;
}
