/*
 * Checks the nodes a note is drawn with (heads, stems and flags, ledger lines, dots, accidentals),
 * the rules that hide voices, and the drag a click starts. Most tests build a score, let
 * UpdateScene make the nodes, find them through the links kept on the note or its pitches, and
 * compare their bounds or the calls noted by a recording painter with numbers worked out by hand.
 * Some tests make nodes directly on a note or pitch and call their update methods themselves.
 * Tests that compare shapes load the glyphs first, since the expected values come from the same
 * glyph table. Lengths are mostly written in stave heights and multiplied by the score's
 * staveHeight.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/MVNodeEvents.h"
#include "app/model/MVScore.h"
#include "app/scene/MVNoteNodes.h"
#include "app/layout/MVPathManager.h"
#include "app/tools/MVMovePitchOperation.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/PathDump.h"
#include "tests/support/RecordingPainter.h"

using testsupport::DumpPath;
using testsupport::RecordingPainter;

namespace {

using mvtest::FilterView;
using mvtest::NodeOf;

LGuiColor RGB(unsigned r, unsigned g, unsigned b)
{
    // An 8-bit value goes into the high byte of a 16-bit channel, so 155 becomes 0x9b00. Values up
    // to 255 fit: 255 << 8 is 65280.
    return LGuiColor{static_cast<uint16_t>(r << 8), static_cast<uint16_t>(g << 8), static_cast<uint16_t>(b << 8)};
}

// Compares all 16 bits of each channel, so a colour with a non-zero low byte differs from the one
// RGB makes.
bool Same(const LGuiColor& a, const LGuiColor& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// A view that shows the scene with a voice filter, as the editor does.
MVNoteHeadNode* HeadOf(const MVBaseNote* note, const MVSceneNode* root, unsigned pitch = 0)
{
    // The head's link is kept on the pitch, so each head of a chord is found by its own index.
    // Stem, dots and ledger lines are linked from the note instead.
    return NodeOf<MVNoteHeadNode>(note->pitches[pitch]->links[MVPitch::kNoteHeadLink], root);
}

// The scale and the mirroring of every transform set while drawing: "d"
// of each TransformReset, in order.
std::vector<float> VerticalScales(const RecordingPainter& painter)
{
    // A record that does not give four numbers is left out without a failure, which is why the
    // callers compare the number of results as well as their values.
    std::vector<float> out;
    for (const std::string& r : painter.With("TransformReset ")) {
        float a, b, c, d;
        if (std::sscanf(r.c_str(), "TransformReset %f %f %f %f", &a, &b, &c, &d) == 4)
            out.push_back(d);
    }
    return out;
}

// Counts the letter only at the start or after a space, so one inside another token is passed by:
// "M0,0 L1,1 M2,2" holds two M. Each separate shape of a path opens with an M, which lets the
// tests count dots and dashes.
size_t CountTokens(const std::string& dump, char letter)
{
    size_t n = 0;
    for (size_t i = 0; i < dump.size(); ++i)
        if (dump[i] == letter && (i == 0 || dump[i - 1] == ' '))
            ++n;
    return n;
}

// The bounds are in stave heights, as the glyph is stored; compare them with a node's bounds only
// after Scaled. The reference points into the path manager's table.
const LBoundingBox2T<float>& GlyphBounds(uint32_t glyph)
{
    return MVPathManager::GetInstance().GetPath(glyph).bounds;
}

// Allows a small difference, since the node and the test may round differently when they scale by
// the stave height.
void ExpectBox(const LBoundingBox2T<float>& box, const LBoundingBox2T<float>& expected, const char* what)
{
    EXPECT_NEAR(box.left, expected.left, 1e-4f) << what;
    EXPECT_NEAR(box.top, expected.top, 1e-4f) << what;
    EXPECT_NEAR(box.right, expected.right, 1e-4f) << what;
    EXPECT_NEAR(box.bottom, expected.bottom, 1e-4f) << what;
}

// Scales about the origin and not about the box's centre, so the glyph's anchor stays at 0: left
// -0.1 and right 0.2 with a scale of 10 become -1 and 2.
LBoundingBox2T<float> Scaled(const LBoundingBox2T<float>& b, float s)
{
    return {b.left * s, b.top * s, b.right * s, b.bottom * s};
}

// Looks only at the first bar and the first voice; a note in another voice has to be fetched
// through its cell.
MVNote* FirstNote(MVScore& score, unsigned stave)
{
    return score.bars[0]->cells[stave]->voices[0].notes.GetHead();
}

} // namespace

// Rows set competing inputs together to show who wins: the pickable state first, then playback,
// the range warning, the pitch's own colour, and last the voice's colour. A new rule needs a row
// in which it meets its neighbours in that order.
TEST(MVNoteNodes, HeadColourPrecedence)
{
    // Black also counts as having no colour of one's own: with voice colours on, a black pitch
    // takes the colour of its voice, while the red one keeps its red.
    const LGuiColor black;
    const LGuiColor red = RGB(200, 0, 0);
    const LGuiColor range = RGB(155, 2, 2);
    const LGuiColor voices[4] = {RGB(10, 10, 10), RGB(20, 20, 20), RGB(30, 30, 30), RGB(40, 40, 40)};
    struct Row {
        const char* what;
        LGuiColor own;
        bool outOfRange;
        bool sounding;
        int32_t voice;
        bool voiceColours;
        MVPickableState state;
        LGuiColor expected;
    };
    // The voice is an index from 0, so the row for playback in voice 2 passes 1. Both -1 and 9 lie
    // outside the four colours and fall back on index 0, for playback blue (-1) as for the voice
    // colours.
    const Row rows[] = {
        {"plain", black, false, false, 0, false, kMVPickableStateNormal, black},
        {"own colour", red, false, false, 0, true, kMVPickableStateNormal, red},
        {"out of range over own", red, true, false, 0, true, kMVPickableStateNormal, range},
        {"playback over range, voice 2", red, true, true, 1, true, kMVPickableStateNormal, RGB(51, 181, 0)},
        {"playback voice 3", black, false, true, 2, true, kMVPickableStateNormal, RGB(255, 179, 0)},
        {"playback voice 4", black, false, true, 3, true, kMVPickableStateNormal, RGB(255, 123, 219)},
        {"playback voice 1", black, false, true, 0, true, kMVPickableStateNormal, RGB(0, 120, 255)},
        {"playback without voice", black, false, true, -1, true, kMVPickableStateNormal, RGB(0, 120, 255)},
        {"voice colour for black", black, false, false, 2, true, kMVPickableStateNormal, voices[2]},
        {"no voice takes voice 1's", black, false, false, -1, true, kMVPickableStateNormal, voices[0]},
        {"voice 9 takes voice 1's", black, false, false, 9, true, kMVPickableStateNormal, voices[0]},
        {"no voice colours", black, false, false, 2, false, kMVPickableStateNormal, black},
        {"focus over playback", red, true, true, 1, true, kMVPickableStateFocused, RGB(255, 155, 0)},
        {"selection over everything", red, true, true, 2, true, kMVPickableStateSelected, RGB(0, 120, 255)},
    };
    for (const Row& row : rows) {
        MVNoteHeadColorInput input;
        input.own = row.own;
        input.outOfRange = row.outOfRange;
        input.outOfRangeColor = range;
        input.sounding = row.sounding;
        input.voice = row.voice;
        // A null pointer stands for a score without voice colours. The array carries no length, so
        // the computing function has to check the index against four by itself.
        input.voiceColors = row.voiceColours ? voices : nullptr;
        input.state = row.state;
        EXPECT_TRUE(Same(MVComputeNoteHeadColor(input), row.expected)) << row.what;
    }

    // The node feeds the pitch's colour, its playback flag, the score's
    // voice colours and its state in.
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 1, 0.5f, MVNoteTypeQuarter, {37})
                     .Build();
    MVNote* note = score->bars[0]->cells[0]->voices[1].notes.GetHead();
    MVNoteHeadNode head(note->pitches[0]);
    EXPECT_TRUE(Same(head.GetColor(), black)) << "no voice colours in the score";
    // The score holds this array through an owning raw pointer: the old one is freed with delete[]
    // before the new one takes its place, so the new one must come from new[], and the test does
    // not free it.
    LGuiColor* colours = new LGuiColor[4]{voices[0], voices[1], voices[2], voices[3]};
    delete[] score->voiceColors;
    score->voiceColors = colours;
    // The head was made before the colours were set and gets no update call, so GetColor has to
    // read the score each time. The note is in the voice with index 1, hence voices[1].
    EXPECT_TRUE(Same(head.GetColor(), voices[1]));
    note->pitches[0]->bHot = true;
    EXPECT_TRUE(Same(head.GetColor(), RGB(51, 181, 0)));
    head.SetState(kMVPickableStateSelected);
    EXPECT_TRUE(Same(head.GetColor(), RGB(0, 120, 255)));
}

TEST(MVNoteNodes, RestsOfEveryValue)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    mvtest::ScoreBuilder builder;
    builder.Part("A", {mvtest::Standard()}).Bars(7).Systems(7);
    // t is both the bar and the note type, so the rest in bar t has value t and the loop below can
    // tell the expected type from the bar.
    for (unsigned t = 0; t <= 6; ++t)
        builder.Rest(t, 0, 0, 0.5f, static_cast<MVNoteType>(t));
    auto score = builder.Build();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    const float H = score->staveHeight;
    for (unsigned t = 0; t <= 6; ++t) {
        MVNote* rest = score->bars[t]->cells[0]->voices[0].notes.GetHead();
        ASSERT_NE(rest, nullptr);
        MVNoteHeadNode* head = HeadOf(rest, &root);
        ASSERT_NE(head, nullptr) << t;
        // The glyph depends on the staff position as well as on the value, so the lookup uses the
        // position the layout gave the rest.
        const uint32_t glyph = MVRestPath(static_cast<int32_t>(t), rest->pitches[0]->staffPosition);
        ExpectBox(head->GetBoundingRect(), Scaled(GlyphBounds(glyph), H), "rest bounds");
        EXPECT_FALSE(head->GetBoundingRect().IsEmpty()) << t;
        EXPECT_EQ(head->GetFretNumber(), -1);
        EXPECT_TRUE(rest->links[MVBaseNote::kStemLink].IsEmpty()) << "rests have no stem";
        EXPECT_TRUE(rest->links[MVBaseNote::kLedgerLineLink].IsEmpty()) << "nor ledger lines";
        RecordingPainter painter;
        head->EvDraw(painter, LMatrix<float>());
        // Comparing the whole record checks colour and shape together. The path is in the glyph's
        // own units, because the scale is set through the painter's transform and not worked into
        // the points.
        const std::vector<std::string> fills = painter.With("FillPath ");
        ASSERT_EQ(fills.size(), 1u) << t;
        EXPECT_EQ(fills[0], "FillPath #000000ff " + DumpPath(MVPathManager::GetInstance().GetPath(glyph)));
    }

    // Whole and half rests far from the stave take the lined glyphs.
    MVPitch* whole = score->bars[0]->cells[0]->voices[0].notes.GetHead()->pitches[0];
    MVNoteHeadNode* head = HeadOf(whole->note, &root);
    const struct {
        int32_t position;
        const char* file;
    } places[] = {{7, "whole-rest.txt"}, {8, "whole-rest-lined.txt"}, {-3, "whole-rest-lined.txt"}};
    for (const auto& place : places) {
        // The position is written past the layout, so UpdateNode has to be called to choose the
        // glyph again. Position 7 still takes the plain glyph; 8 and -3 take the one with its own
        // line.
        whole->staffPosition = place.position;
        head->UpdateNode();
        ExpectBox(head->GetBoundingRect(), Scaled(GlyphBounds(MVPathManager::FindGlyph(place.file)), H), place.file);
    }
}

TEST(MVNoteNodes, FlagsUpAndDown)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // One unbeamed note a bar: eighth to sixty-fourth, low (stem up) and
    // high (stem down).
    mvtest::ScoreBuilder builder;
    builder.Part("A", {mvtest::Standard()}).Bars(8).Systems(4);
    // Bars 0 to 3 hold the low note and 4 to 7 the high one, each group running through types 3 to
    // 6. For i = 5 this gives type 4 on step 47: stem down, two flags.
    for (unsigned i = 0; i < 8; ++i)
        builder.Note(i, 0, 0, 0.5f, static_cast<MVNoteType>(3 + i % 4), {i < 4 ? 37u : 47u});
    auto score = builder.Build();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    const MVPathManager& paths = MVPathManager::GetInstance();
    const std::string flag = DumpPath(paths.GetPath(MVPathManager::FindGlyph("flag.txt")));
    const std::string stacked = DumpPath(paths.GetPath(MVPathManager::FindGlyph("flag-stacked.txt")));
    const float H = score->staveHeight;
    for (unsigned i = 0; i < 8; ++i) {
        MVNote* note = score->bars[i]->cells[0]->voices[0].notes.GetHead();
        const bool up = i < 4;
        ASSERT_EQ(note->GetStemOrientation(), up ? MVOrientationUp : MVOrientationDown) << i;
        MVStemNode* stem = NodeOf<MVStemNode>(note->links[MVBaseNote::kStemLink], &root);
        ASSERT_NE(stem, nullptr);
        // Follows from the type chosen above, 3 + i % 4: type 3 has one flag and each shorter
        // value one more, so i = 6 gives three.
        const uint32_t flags = 1 + i % 4;
        EXPECT_EQ(stem->GetFlagCount(), flags);
        // The flags start at the stem's far end.
        const LBoundingBox2T<float>& rect = stem->GetStemRect();
        EXPECT_NEAR(rect.GetWidth(), 0.02f * H, 1e-4f);
        // y grows downwards, so the far end is the top of an up stem and the bottom of a down
        // stem. The anchor's x is the right edge in both directions, as flags point right either
        // way.
        EXPECT_NEAR(stem->GetFlagAnchor().y, up ? rect.top : rect.bottom, 1e-4f);
        EXPECT_NEAR(stem->GetFlagAnchor().x, rect.right, 1e-4f);

        RecordingPainter painter;
        stem->EvDraw(painter, LMatrix<float>());
        ASSERT_EQ(painter.With("FillRect ").size(), 1u) << "the stem";
        const std::vector<std::string> fills = painter.With("FillPath ");
        ASSERT_EQ(fills.size(), flags);
        // The stacked glyph comes first and the full flag last: three flags are drawn as stacked,
        // stacked, flag, and a single one as flag alone.
        for (uint32_t k = 0; k < flags; ++k)
            EXPECT_EQ(fills[k], "FillPath #000000ff " + (k + 1 == flags ? flag : stacked)) << i << " flag " << k;
        const std::vector<float> scales = VerticalScales(painter);
        // There is one transform more than there are flags. Index 0 does not belong to a flag, so
        // the loop starts at 1. The sign of the scale tells an upright flag from a mirrored one.
        ASSERT_EQ(scales.size(), flags + 1u);
        for (uint32_t k = 1; k <= flags; ++k)
            EXPECT_NEAR(scales[k], (up ? 0.7f : -0.7f) * H, 1e-4f) << "down flags are mirrored";
        // Flags lie inside the stem's bounds.
        const LBoundingBox2T<float> bounds = stem->GetBoundingRect();
        // Flags reach to the right of the stem, so bounds that covered the stem alone would end at
        // rect.right and fail here.
        EXPECT_GT(bounds.right, rect.right);
    }
}

TEST(MVNoteNodes, LedgerLinesAboveAndBelow)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // Treble clef: step 50 stands at position 13, step 33 at -4.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard()})
                     .Bars(2)
                     .Systems(2)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {50})
                     .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {33})
                     .Build();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    const float H = score->staveHeight;
    // A position p lies at y = 1 - p / 8. Position 13 needs lines at positions 10 and 12, y -0.25
    // and -0.5; position -4 needs them at -2 and -4, y 1.25 and 1.5. Lines are listed from the
    // stave outwards.
    const struct {
        unsigned bar;
        float y[2];
    } cases[] = {{0, {-0.25f, -0.5f}}, {1, {1.25f, 1.5f}}};
    for (const auto& c : cases) {
        MVNote* note = score->bars[c.bar]->cells[0]->voices[0].notes.GetHead();
        MVLedgerLineNode* lines = NodeOf<MVLedgerLineNode>(note->links[MVBaseNote::kLedgerLineLink], &root);
        ASSERT_NE(lines, nullptr);
        ASSERT_EQ(lines->GetLineCount(), 2u);
        RecordingPainter painter;
        lines->EvDraw(painter, LMatrix<float>());
        const std::vector<std::string> drawn = painter.With("DrawLine ");
        ASSERT_EQ(drawn.size(), 2u);
        for (unsigned k = 0; k < 2; ++k) {
            float l[3] = {};
            // GetLine gives left, right and y in that order, while the painter records x1, y1, x2,
            // y2. That is why y, l[2], appears twice in the expected record.
            lines->GetLine(k, l[0], l[1], l[2]);
            EXPECT_FLOAT_EQ(l[2], c.y[k]);
            EXPECT_EQ(drawn[k], "DrawLine #000000ff w0.02 " + RecordingPainter::Nums({l[0], l[2], l[1], l[2]}));
        }
        // A single transform serves both lines. The line width of 0.02 is therefore in stave
        // heights too and grows with the stave.
        EXPECT_EQ(VerticalScales(painter), std::vector<float>{H}) << "drawn in stave heights";
        const LBoundingBox2T<float> box = lines->GetBoundingRect();
        // The bounds reach a full line width past the outermost line: -0.52 stave heights at the
        // top for bar 0, 1.52 at the bottom for bar 1.
        const float outer = c.bar == 0 ? (c.y[1] - 0.02f) * H : (c.y[1] + 0.02f) * H;
        EXPECT_NEAR(c.bar == 0 ? box.top : box.bottom, outer, 1e-4f);
    }
    // A note on the stave has none.
    MVNote* plain = mvtest::AddNote(*score, 0, 0, 0, 2.5f, MVNoteTypeQuarter, {39});
    score->CommitChange();
    score->UpdateScene(&root);
    EXPECT_TRUE(plain->links[MVBaseNote::kLedgerLineLink].IsEmpty());
    // The stem shows that the added note did reach the scene, so the empty ledger link above means
    // no lines are needed and not that the note was left out.
    EXPECT_NE(NodeOf<MVStemNode>(plain->links[MVBaseNote::kStemLink], &root), nullptr);
}

// The node keeps the lines it is given, bit for bit, whether they take the
// layout's shape (kept in two bits a line) or not (kept whole).
TEST(MVNoteNodes, LedgerLinesKeptExactly)
{
    // Each case is a flat run of left, right and y, so the 21 numbers of the third case make seven
    // lines. The second case mixes two lefts with two rights and goes on from above the stave to
    // below it.
    const std::vector<std::vector<float>> cases = {
        {-0.1f, 0.7f, -0.25f, -0.1f, 0.7f, -0.5f},
        {0.25f, 0.75f, -0.25f, -0.75f, 1.75f, -0.5f, 0.25f, 1.75f, 1.25f},
        {-0.1f, 0.7f, 1.25f, -0.1f, 0.7f, 1.5f, -0.1f, 0.7f, 1.75f, -0.1f, 0.7f, 2.0f, -0.1f, 0.7f, 2.25f,
         -0.1f, 0.7f, 2.5f, -0.1f, 0.7f, 2.75f},
        // Three lefts; a y off the layout's steps; below before above.
        {0.1f, 0.7f, -0.25f, 0.2f, 0.7f, -0.5f, 0.3f, 0.7f, -0.75f},
        {0.1f, 0.7f, -0.3f},
        {0.1f, 0.7f, 1.25f, 0.1f, 0.7f, -0.25f},
    };
    // One node takes all cases in turn, so each call to SetLines also has to replace what the last
    // one left, including a change from one way of keeping the lines to the other. No note is
    // needed to hold lines.
    MVLedgerLineNode node(nullptr);
    for (const std::vector<float>& c : cases) {
        LVector<float> triples;
        for (float v : c)
            ASSERT_TRUE(triples.Add(v));
        const uint32_t count = static_cast<uint32_t>(c.size() / 3);
        node.SetLines(triples, count);
        ASSERT_EQ(node.GetLineCount(), count);
        for (uint32_t i = 0; i < count; ++i) {
            float l[3] = {};
            node.GetLine(i, l[0], l[1], l[2]);
            // The comparison is exact: 0.1 and 0.7 have no exact float form, so a value rebuilt by
            // slightly different arithmetic would show.
            for (unsigned k = 0; k < 3; ++k)
                EXPECT_EQ(l[k], c[3 * i + k]) << "line " << i << " value " << k;
        }
    }
    // Twenty lines are more than the packed form holds.
    LVector<float> many;
    for (uint32_t k = 1; k <= 20; ++k)
        for (float v : {0.0f, 1.0f, -0.25f * static_cast<float>(k)})
            ASSERT_TRUE(many.Add(v));
    node.SetLines(many, 20);
    ASSERT_EQ(node.GetLineCount(), 20u);
    float l[3] = {};
    node.GetLine(19, l[0], l[1], l[2]);
    // Index 19 is the line added for k = 20, and 20 times -0.25 is -5. Quarters are exact in
    // floats, so no tolerance is needed.
    EXPECT_EQ(l[2], -5.0f);
    // The vector still holds sixty numbers; the count passed in decides how many lines there are,
    // and 0 empties the node.
    node.SetLines(many, 0);
    EXPECT_EQ(node.GetLineCount(), 0u);
}

TEST(MVNoteNodes, DotsAndNumberedDashes)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Numbered()})
                     .Bars(4)
                     .Systems(4)
                     .Build();
    // A second with the stem up: the upper head stands right of the stem
    // and the dots move right by half a head.
    MVNote* second = mvtest::AddNote(*score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {37, 38}, 1);
    // The last argument is the number of dots, and leaving it out means none.
    MVNote* single = mvtest::AddNote(*score, 1, 0, 0, 0.5f, MVNoteTypeQuarter, {37}, 1);
    MVNote* half = mvtest::AddNote(*score, 0, 1, 0, 0.5f, MVNoteTypeHalf, {35}, 1);
    MVNote* whole3 = mvtest::AddNote(*score, 1, 1, 0, 0.5f, MVNoteTypeWhole, {35}, 3);
    MVNote* whole4 = mvtest::AddNote(*score, 2, 1, 0, 0.5f, MVNoteTypeWhole, {35}, 4);
    MVNote* plainHalf = mvtest::AddNote(*score, 3, 1, 0, 0.5f, MVNoteTypeHalf, {35});
    score->CommitChange();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    const float H = score->staveHeight;

    ASSERT_EQ(second->GetStemOrientation(), MVOrientationUp);
    ASSERT_TRUE(second->pitches[1]->flipped);
    MVDotsNode* shifted = NodeOf<MVDotsNode>(second->links[MVBaseNote::kDotsLink], &root);
    MVDotsNode* plain = NodeOf<MVDotsNode>(single->links[MVBaseNote::kDotsLink], &root);
    ASSERT_NE(shifted, nullptr);
    ASSERT_NE(plain, nullptr);
    // Bounds are relative to each node's own place, so the notes standing in different bars does
    // not matter and the difference is the shift alone. Steps 37 and 38 stand at positions 0 and
    // 1, which both ask for the space at 1.
    EXPECT_NEAR(shifted->GetBoundingRect().left - plain->GetBoundingRect().left, 0.1625f * H, 1e-4f);
    // Both heads' dots share the space above the lower one: the lower dot
    // moves one space down, so there are two.
    EXPECT_EQ(CountTokens(DumpPath(shifted->GetPath()), 'M'), 2u);
    EXPECT_TRUE(shifted->CanSelect());

    // In numbered notation the digit counts for one quarter and each dash adds one. A dotted half
    // lasts three quarters, hence two dashes. A whole with three dots lasts 7.5: the digit, six
    // dashes and one dot for the half left over. With four dots it lasts 7.75, and the 0.75 left
    // over gets no dot.
    const struct {
        MVNote* note;
        size_t dashes;
        size_t dots;
        const char* what;
    } numbered[] = {{half, 2, 0, "dotted half"},
                    {whole3, 6, 1, "whole with three dots"},
                    {whole4, 6, 0, "four dots show none"},
                    {plainHalf, 1, 0, "undotted half"}};
    for (const auto& n : numbered) {
        MVDotsNode* node = NodeOf<MVDotsNode>(n.note->links[MVBaseNote::kDotsLink], &root);
        ASSERT_NE(node, nullptr) << n.what;
        const std::string dump = DumpPath(node->GetPath());
        // A dash and a dot each open one shape in the path, so the number of M tokens is compared
        // with their sum.
        EXPECT_EQ(CountTokens(dump, 'M'), n.dashes + n.dots) << n.what << ": " << dump;
        EXPECT_FALSE(node->CanSelect()) << "numbered dots are the value";
    }
}

TEST(MVNoteNodes, VoiceFilterRules)
{
    MVSceneVoiceFilter filter;
    // A filter left at its defaults shows and hits the four voices 0 to 3; indexes on either side
    // of them are refused below.
    for (int32_t v = 0; v < 4; ++v)
        EXPECT_TRUE(filter.IsVoiceDrawn(v) && filter.IsVoiceHit(v));
    EXPECT_FALSE(filter.IsVoiceDrawn(-1));
    EXPECT_FALSE(filter.IsVoiceDrawn(4));
    // From here each assignment adds to the state left by those above, so the steps cannot be
    // reordered. Voice 1 stays hidden until it is shown again further down.
    filter.bVoiceShown[1] = false;
    EXPECT_FALSE(filter.IsVoiceDrawn(1));
    EXPECT_FALSE(filter.IsVoiceHit(1));
    filter.bVoiceOverride = true;
    filter.nVoiceOverride = 1;
    // The override decides what an ordinary hit test finds, even for a hidden voice, and shuts out
    // the voices that are shown. The focus test below is stricter, since it also asks that the
    // voice be shown.
    EXPECT_TRUE(filter.IsVoiceHit(1)) << "a tool picks in its voice";
    EXPECT_FALSE(filter.IsVoiceHit(0));
    filter.bFocusTest = true;
    filter.nActiveVoice = 2;
    EXPECT_TRUE(filter.IsVoiceHit(2));
    EXPECT_FALSE(filter.IsVoiceHit(1)) << "a hidden voice takes no focus";
    filter.bVoiceShown[1] = true;
    EXPECT_TRUE(filter.IsVoiceHit(1)) << "the tool's voice takes focus";
    EXPECT_FALSE(filter.IsVoiceHit(0)) << "only the voice being entered takes focus";
    filter.bVoiceOverride = false;
    // Without the override only the active voice, 2, takes focus, although voice 1 is shown again.
    EXPECT_FALSE(filter.IsVoiceHit(1));
    filter.bChordLyricMode = true;
    // Voice 0 is still marked as shown, so it is the mode alone that hides the notes. The focus
    // test is still on with voice 2 active, and the mode wins over that as well.
    EXPECT_FALSE(filter.IsVoiceDrawn(0));
    EXPECT_FALSE(filter.IsVoiceHit(2)) << "notes take no focus among chords and lyrics";

    // Without a view nothing filters; a view without a filter neither.
    MVSceneNode node;
    EXPECT_EQ(MVGetSceneVoiceFilter(node), nullptr);
    EXPECT_TRUE(MVSceneVoiceDrawn(node, nullptr));
    // FilterView is a view and a filter at once, so the lookup is expected to return the address
    // of the view itself.
    FilterView view;
    node.SetView(&view);
    EXPECT_EQ(MVGetSceneVoiceFilter(node), &view);
    EXPECT_FALSE(MVSceneVoiceDrawn(node, nullptr)) << "a note without a voice is hidden in a view";
}

TEST(MVNoteNodes, DamagedNotesDrawNothingWrong)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // A note outside any cell, of a type past the table (as far as the
    // byte it is kept in goes), whose pitch was never placed.
    std::unique_ptr<MVNote> loose(MVScore::CreateNote());
    // This score only serves to attach the pitch. The note is never put into one of its cells,
    // which is why the cell is null and the bar index -1 below.
    MVScore scratch;
    scratch.AttachPitch(MVScore::CreatePitch(40, MVAccidentalNone, kMVDefaultVelocity), loose.get());
    for (int32_t type : {99, -5, 127, -128}) {
        loose->noteType = static_cast<MVNoteType>(type);
        // The largest 32-bit count: a loop that ran once for each dot would take billions of
        // rounds, and adding 1 would wrap to 0.
        loose->dots = 0xffffffffu;
        MVNoteHeadNode head(loose->pitches[0]);
        MVStemNode stem(loose.get());
        MVDotsNode dots(loose.get());
        MVLedgerLineNode lines(loose.get());
        // These nodes belong to no scene, so nothing updates them unless the test does. The ledger
        // line node is given no lines and is drawn as it was made.
        head.UpdateNode();
        stem.UpdateStem();
        dots.UpdateDots();
        EXPECT_TRUE(head.GetBoundingRect().IsEmpty()) << type;
        EXPECT_TRUE(stem.GetStemRect().IsEmpty()) << "no cell, no stem";
        EXPECT_EQ(stem.GetFlagCount(), 0u);
        EXPECT_TRUE(dots.GetBoundingRect().IsEmpty()) << "no place for dots";
        RecordingPainter painter;
        head.EvDraw(painter, LMatrix<float>());
        stem.EvDraw(painter, LMatrix<float>());
        dots.EvDraw(painter, LMatrix<float>());
        lines.EvDraw(painter, LMatrix<float>());
        // These loops check whatever was recorded and also pass when there is nothing. A record
        // that ends after the colour and a space is a path without points.
        for (const std::string& r : painter.With("FillPath"))
            EXPECT_EQ(r, "FillPath #000000ff ") << "only the empty dots";
        for (const std::string& r : painter.With("FillRect"))
            EXPECT_EQ(r, "FillRect #000000ff 0 0 0 0") << "only the empty stem";
        EXPECT_TRUE(dots.CanSelect()) << "no voice";
        EXPECT_EQ(head.GetBarIndex(), -1);
        EXPECT_EQ(head.GetCell(), nullptr);
    }
    // A head without any pitch: updating, hit testing and reading the colour each meet the null
    // pointer.
    MVNoteHeadNode orphan(nullptr);
    orphan.UpdateNode();
    EXPECT_EQ(orphan.IntersectPoint(0, 0, LMatrix<float>()), nullptr);
    EXPECT_TRUE(Same(orphan.GetColor(), LGuiColor{}));

    // On a laid-out score: a damaged type, an unplaced pitch and a stave
    // that lost its lines.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Percussion(), mvtest::Tablature(6), mvtest::Numbered()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeEighth, {37, 40}, 2)
                     .Note(0, 1, 0, 0.5f, MVNoteTypeEighth, {38}, 1)
                     .Note(0, 2, 0, 0.5f, MVNoteTypeEighth, {38}, 1)
                     .Note(0, 3, 0, 0.5f, MVNoteTypeEighth, {38}, 1)
                     .Rest(0, 0, 1, 0.5f, MVNoteTypeQuarter)
                     .Build();
    MVRootSceneNode root;
    // The scene is built once while the score is whole. The damage comes afterwards, so the second
    // update has to clear geometry that the nodes already hold.
    score->UpdateScene(&root);
    for (unsigned s = 0; s < 4; ++s) {
        MVCell* cell = score->bars[0]->cells[s];
        // With no lines left, any step that divides by the line count or counts down from it meets
        // 0, on each of the four kinds of stave.
        cell->stave->lineCount = 0;
        for (MVVoice& voice : cell->voices)
            for (MVNote* n = voice.notes.GetHead(); n; n = static_cast<MVNote*>(n->next)) {
                n->noteType = static_cast<MVNoteType>(100);
                n->pitches[0]->staffPosition = kMVStaffPositionUnset;
                // Writing the fields directly tells the scene nothing. Marking the note's own link
                // dirty is what makes the next UpdateScene rebuild its nodes; otherwise the old
                // geometry could remain.
                n->links[MVBaseNote::kOwnLink].Dirty();
            }
    }
    score->UpdateScene(&root);
    root.UpdateHierarchyBounds();
    RecordingPainter painter;
    // The clip box is large enough that no node is skipped for lying outside it. The records are
    // not examined: the drawing only has to run to its end on the damaged score.
    root.Draw(painter, LMatrix<float>(), LBoundingBox2T<float>{-1e9f, -1e9f, 1e9f, 1e9f});
    MVNote* note = score->bars[0]->cells[0]->voices[0].notes.GetHead();
    MVStemNode* stem = NodeOf<MVStemNode>(note->links[MVBaseNote::kStemLink], &root);
    ASSERT_NE(stem, nullptr);
    EXPECT_EQ(stem->GetFlagCount(), 0u) << "no flags for a value past the table";
    EXPECT_TRUE(HeadOf(note, &root)->GetBoundingRect().IsEmpty());
}

TEST(MVNoteNodes, HeadBoundsByStaff)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Tablature(6), mvtest::Percussion(), mvtest::Numbered()})
                     .Bars(1)
                     .Systems(1)
                     .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {37})
                     .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {37})
                     .Note(0, 2, 0, 0.5f, MVNoteTypeHalf, {38})
                     .Note(0, 3, 0, 0.5f, MVNoteTypeQuarter, {39})
                     .Build();
    const float H = score->staveHeight;
    auto head = [&](unsigned stave) { return FirstNote(*score, stave)->pitches[0]; };
    // Makes and updates a new node on each call, so it picks up the fields changed since the last
    // one. The bounds are returned by value because the node goes away with the call.
    auto bounds = [&](MVPitch* pitch) {
        MVNoteHeadNode node(pitch);
        node.UpdateNode();
        return node.GetBoundingRect();
    };

    // Standard: the plain head whatever the shape; parentheses widen it on
    // both sides, a ghost note alone does not.
    MVPitch* standard = head(0);
    standard->noteHead = MVNoteHeadGroup(2);
    const LBoundingBox2T<float> quarter =
        Scaled(GlyphBounds(MVPathManager::FindGlyph("note-head-quarter-and-shorter.txt")), H);
    ExpectBox(bounds(standard), quarter, "standard");
    standard->bGhostNote = true;
    ExpectBox(bounds(standard), quarter, "a ghost note has no parentheses on a standard stave");
    standard->bParenthesized = true;
    // The ghost flag is still set here. Since it left the bounds alone above, the widening comes
    // from the parentheses.
    const LBoundingBox2T<float> wide = bounds(standard);
    EXPECT_LT(wide.left, quarter.left);
    EXPECT_NEAR(quarter.left - wide.left, wide.right - quarter.right, 1e-4f) << "as much room on each side";

    // Percussion: the drum kit's head for the key; a kit id the score does
    // not hold falls back on the default kit; a ghost note is bracketed.
    MVPitch* drum = head(2);
    // The expected head is worked out step by step: the drum's step, read as a natural, gives a
    // semitone, the semitone picks the instrument in the default kit, and its notehead group with
    // the half-note value picks the glyph. The value must match the half note built on this stave.
    const uint32_t key = MVNoteSemitone(drum->step, MVAccidentalNatural, 0);
    const int32_t group = mapDefaultDrumKit.instruments[key].noteheadGroup;
    const LBoundingBox2T<float> kit = Scaled(GlyphBounds(MVNoteHeadPath(group, MVNoteTypeHalf)), H);
    ExpectBox(bounds(drum), kit, "default kit");
    score->staves[2]->drumKitMapId = 300;
    ExpectBox(bounds(drum), kit, "missing user kit");
    drum->bGhostNote = true;
    EXPECT_GT(bounds(drum).GetWidth(), kit.GetWidth());

    // Tablature: the fret of the pitch's string, centred on the node.
    MVNoteHeadNode fret(head(1));
    fret.UpdateNode();
    // Tablature positions count two to a string, so the string's index is half the position: 4
    // means string 2.
    int32_t string = head(1)->tabPosition / 2;
    EXPECT_EQ(fret.GetFretNumber(), score->staves[1]->GetStringFretFromSemitone(MVComputePitchSemitone(head(1), 0), string));
    const LBoundingBox2T<float> box = fret.GetBoundingRect();
    EXPECT_FALSE(box.IsEmpty());
    EXPECT_NEAR(box.left, -box.right, 1e-4f);
    EXPECT_NEAR(box.top, -box.bottom, 1e-4f);

    // Numbered: the digit of the step, centred; other staves show none.
    MVNoteHeadNode digit(head(3));
    digit.UpdateNode();
    // Steps count seven to an octave. Step 35, a C, has remainder 0 and digit 1; 39 has remainder
    // 4 and so digit 5.
    EXPECT_EQ(digit.GetNumberedDigit(), 39 % 7 + 1);
    EXPECT_NEAR(digit.GetBoundingRect().left, -digit.GetBoundingRect().right, 1e-4f);
    EXPECT_FALSE(digit.GetBoundingRect().IsEmpty());
    EXPECT_EQ(digit.GetFretNumber(), -1);
}

TEST(MVNoteNodes, GraceNoteSlash)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(3).Systems(3).Build();
    // flagSlash and lines are checked apart because they differ: the eighth acciaccatura draws its
    // slash although HasGraceSlash is false. The appoggiatura has neither.
    struct Case {
        MVNoteType type;
        MVGraceNoteType kind;
        bool flagSlash;
        size_t lines;
    } cases[] = {
        {MVNoteTypeQuarter, MVGraceAcciaccatura, true, 1},
        {MVNoteTypeEighth, MVGraceAcciaccatura, false, 1},
        {MVNoteTypeEighth, MVGraceAppoggiatura, false, 0},
    };
    std::vector<MVGraceNote*> graces;
    for (unsigned i = 0; i < 3; ++i) {
        // Each grace note hangs on a main note in a bar of its own, so cases[i], bar i and
        // graces[i] belong together.
        MVNote* note = mvtest::AddNote(*score, i, 0, 0, 1.0f, MVNoteTypeQuarter, {37});
        graces.push_back(mvtest::AddGraceNote(*score, note, {39}, cases[i].type, cases[i].kind));
    }
    score->CommitChange();
    MVRootSceneNode root;
    score->UpdateScene(&root);
    const float H = score->staveHeight;
    for (unsigned i = 0; i < 3; ++i) {
        MVStemNode* stem = NodeOf<MVStemNode>(graces[i]->links[MVBaseNote::kStemLink], &root);
        ASSERT_NE(stem, nullptr) << i;
        EXPECT_EQ(stem->HasGraceSlash(), cases[i].flagSlash) << i;
        RecordingPainter painter;
        stem->EvDraw(painter, LMatrix<float>());
        const std::vector<std::string> lines = painter.With("DrawLine ");
        ASSERT_EQ(lines.size(), cases[i].lines) << i;
        if (!lines.empty()) {
            // The slash is a diagonal a quarter of a stave height wide and high, centred on the
            // origin of its transform. Unlike the ledger lines, its ends and width are already
            // multiplied by H.
            EXPECT_EQ(lines[0], "DrawLine #000000ff w" + RecordingPainter::Num(0.02f * H) + " " +
                                    RecordingPainter::Nums({-H / 8, -H / 8, H / 8, H / 8}));
        }
        // Grace flags are drawn at 0.6 size.
        const std::vector<float> scales = VerticalScales(painter);
        // One transform comes first, then one for each flag, then one for the slash if it is
        // drawn. With one flag and a slash there are three, and only index 1 is a flag's. The
        // absolute value leaves mirroring out: the size is 0.7 * 0.6 = 0.42 stave heights.
        ASSERT_EQ(scales.size(), 1 + stem->GetFlagCount() + lines.size());
        for (uint32_t k = 1; k <= stem->GetFlagCount(); ++k)
            EXPECT_NEAR(std::fabs(scales[k]), 0.7f * 0.6f * H, 1e-4f);
    }
}

// Where each part of a note lands, in stave heights from the note's place
// on its stave's top line: staff position = step - 35 + the clef's offset
// (treble -2, bass 10, alto 4), head y = 1 - position / 8; stem 0.02 wide
// at +-0.1525 from the head, from 0.05 inside the head to its length;
// flags at the stem's far end, 0.7 high, mirrored on down stems; ledger
// lines 0.25 apart from 0.24375 left to 0.24375 right of the head; dots
// 0.35 right in the space; the accidental 0.065 left of the head's edge.
TEST(MVNoteNodes, WhereHeadStemFlagDotsLedgersAndAccidentalLand)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    const MVPathManager& paths = MVPathManager::GetInstance();
    auto glyph = [&](const char* file) -> const MVPathManager::Path& {
        return paths.GetPath(MVPathManager::FindGlyph(file));
    };
    // Worked through for the first row: 38 - 35 - 2 = 1 puts the head at y 0.875. Bass C2 gives 21
    // - 35 + 10 = -4 and y 1.5. The stems at position -4 are 1.0 long and not 0.875, which takes
    // them from y 1.5 to the middle line at 0.5.
    struct Case {
        const char* what;
        MVClefType clef;
        unsigned step;
        MVAccidentalType accidental;
        const char* accidentalFile;
        MVNoteType type;
        unsigned dots;
        int position;
        bool up;
        float stem;         // length
        float ledgers[2];   // y of each ledger line, 0 for none
    } cases[] = {
        {"treble F4 sharp", MVClefTreble, 38, MVAccidentalSharp, "sharp.txt", MVNoteTypeQuarter, 0, 1, true, 0.875f, {0, 0}},
        {"treble A5 natural", MVClefTreble, 47, MVAccidentalNatural, "natural.txt", MVNoteTypeQuarter, 0, 10, false,
         0.875f, {-0.25f, 0}},
        {"bass C2 double sharp", MVClefBass, 21, MVAccidentalDoubleSharp, "doublesharp.txt", MVNoteTypeEighth, 0, -4,
         true, 1.0f, {1.25f, 1.5f}},
        {"alto G4 flat, dotted", MVClefAlto, 39, MVAccidentalFlat, "flat.txt", MVNoteTypeEighth, 1, 8, false, 0.875f,
         {0, 0}},
        {"treble A3 double flat", MVClefTreble, 33, MVAccidentalDoubleFlat, "doubleflat.txt", MVNoteTypeHalf, 0, -4,
         true, 1.0f, {1.25f, 1.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto score = mvtest::ScoreBuilder()
                         .Part("A", {mvtest::Standard()})
                         .Bars(1)
                         .Clef(0, 0, c.clef)
                         .Systems(1)
                         .Note(0, 0, 0, 1.0f, c.type, {{c.step, c.accidental}}, c.dots)
                         .Build();
        MVRootSceneNode root;
        score->UpdateScene(&root);
        root.UpdateHierarchyBounds();
        MVNote* note = FirstNote(*score, 0);
        MVPitch* pitch = note->pitches[0];
        // The expected places below all follow from this position, so a wrong one ends the test
        // before it reports a string of failures.
        ASSERT_EQ(pitch->staffPosition, c.position);
        // The formula for the accidental further down has no term for this offset and holds only
        // while it is 0.
        ASSERT_EQ(pitch->accidentalOffset, 0.0f);
        const float H = score->staveHeight;

        // The note's place: its cell on the page, the bar's headers and the
        // note's position in the bar.
        const MVCell* cell = note->GetCell();
        const MVBar* bar = cell->bar;
        const LPointTemplate<float> page = score->ComputePagePosition(bar->system->page->index);
        // Page and cell offsets are added as they stand, while the header widths and the note's
        // position, 1.0, are in stave heights and need H. The note's position counts from the end
        // of the headers.
        const float nx =
            page.x + cell->pageX + (bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin + 1.0f) * H;
        const float ny = page.y + cell->pageY;
        auto expectAt = [&](const LPointTemplate<float>& at, float x, float y, const char* what) {
            EXPECT_NEAR(at.x, nx + x * H, 1e-3f) << what;
            EXPECT_NEAR(at.y, ny + y * H, 1e-3f) << what;
        };

        MVSceneNode* noteNode = NodeOf<MVSceneNode>(note->links[MVBaseNote::kOwnLink], &root);
        ASSERT_NE(noteNode, nullptr);
        // Only the note's node is drawn and not the whole page, so the test supplies the node's
        // own position as the starting matrix. Without it the marks would land relative to the
        // node and miss the page positions above.
        LMatrix<float> matrix;
        matrix.Translate(noteNode->GetPositionX(), noteNode->GetPositionY());
        RecordingPainter painter;
        noteNode->Draw(painter, matrix, LBoundingBox2T<float>{-1e6f, -1e6f, 1e6f, 1e6f});

        const float headY = 1.0f - static_cast<float>(c.position) / 8.0f;
        const char* headFile = c.type == MVNoteTypeHalf ? "note-head-half.txt" : "note-head-quarter-and-shorter.txt";
        const std::vector<RecordingPainter::Mark> heads =
            painter.MarksWith("FillPath #000000ff " + DumpPath(glyph(headFile)));
        ASSERT_EQ(heads.size(), 1u);
        expectAt(heads[0].At(), 0, headY, "head");
        // Entry 5 of the matrix is the vertical scale and entry 0 the horizontal one. The flag
        // check below uses the sign of entry 5 to see mirroring.
        EXPECT_NEAR(heads[0].transform.m[5], H, 1e-4f) << "head drawn a stave height high";

        // The stem, in the node's matrix.
        const std::vector<RecordingPainter::Mark> stems = painter.MarksWith("FillRect ");
        ASSERT_EQ(stems.size(), 1u);
        float x, y, w, h;
        ASSERT_EQ(std::sscanf(stems[0].record.c_str(), "FillRect #000000ff %f %f %f %f", &x, &y, &w, &h), 4);
        // 0.1525 is the stem's centre; taking off half its width of 0.02 gives the left edge. An
        // up stem thus runs from x 0.1425 to 0.1625. For the first row it starts at y 0.875 -
        // 0.875 = 0 and ends at 0.825, just inside the head.
        const float stemX = (c.up ? 0.1525f : -0.1525f) - 0.01f;
        const float top = c.up ? headY - c.stem : headY + 0.05f;
        const float bottom = c.up ? headY - 0.05f : headY + c.stem;
        expectAt(stems[0].At(x, y), stemX, top, "stem top left");
        expectAt(stems[0].At(x + w, y + h), stemX + 0.02f, bottom, "stem bottom right");

        // One flag for an eighth, at the far end, mirrored when the stem is down.
        const std::vector<RecordingPainter::Mark> flags =
            painter.MarksWith("FillPath #000000ff " + DumpPath(glyph("flag.txt")));
        ASSERT_EQ(flags.size(), c.type == MVNoteTypeEighth ? 1u : 0u);
        for (const RecordingPainter::Mark& flag : flags) {
            // The flag hangs on the right edge of the stem in both directions. For the dotted alto
            // note the stem goes down from a head at y 0, so the flag sits at x -0.1425 and y
            // 0.875.
            expectAt(flag.At(), stemX + 0.02f, c.up ? top : bottom, "flag");
            EXPECT_NEAR(flag.transform.m[5], (c.up ? 0.7f : -0.7f) * H, 1e-4f);
        }

        // Ledger lines.
        std::vector<float> ledgers;
        // 0 can stand for no line because y 0 is the stave's own top line, where no ledger line is
        // drawn.
        for (float l : c.ledgers)
            if (l != 0)
                ledgers.push_back(l);
        const std::vector<RecordingPainter::Mark> lines = painter.MarksWith("DrawLine ");
        ASSERT_EQ(lines.size(), ledgers.size());
        for (size_t k = 0; k < lines.size(); ++k) {
            float x1, y1, x2, y2;
            // The colour and the width are part of the scan format, so a line with another width
            // or colour reads no numbers and stops the test here.
            ASSERT_EQ(std::sscanf(lines[k].record.c_str(), "DrawLine #000000ff w0.02 %f %f %f %f", &x1, &y1, &x2, &y2), 4)
                << lines[k].record;
            expectAt(lines[k].At(x1, y1), -0.24375f, ledgers[k], "ledger line start");
            expectAt(lines[k].At(x2, y2), 0.24375f, ledgers[k], "ledger line end");
        }

        // The dot in the space above a head on a line.
        if (c.dots) {
            LGraphicsPath dot;
            // Setting the lowest bit moves an even position, a line, up to the space above it and
            // leaves a space as it is: 8 becomes 9, so the dot's centre is at y -0.125. The path
            // is built in scaled units from the note's place, which is why its own offset is 0, 0.
            dot.AddCircle(0.35f * H, (1.0f - static_cast<float>(c.position | 1) / 8.0f) * H, H / 24);
            const std::vector<RecordingPainter::Mark> dots = painter.MarksWith("FillPath #000000ff " + DumpPath(dot));
            ASSERT_EQ(dots.size(), 1u) << "the dot's path";
            expectAt(dots[0].At(), 0, 0, "dots drawn from the note's place");
        }

        // The accidental: its glyph's width, the gap and half a head left of
        // the head's centre, on the head's line.
        const MVPathManager::Path& sign = glyph(c.accidentalFile);
        const LBoundingBox2T<float>& head = glyph(headFile).bounds;
        const std::vector<RecordingPainter::Mark> accidentals =
            painter.MarksWith("FillPath #000000ff " + DumpPath(sign));
        ASSERT_EQ(accidentals.size(), 1u);
        const float ax = -(sign.bounds.GetWidth() + 0.065f + head.GetWidth() / 2);
        expectAt(accidentals[0].At(), ax, headY, "accidental");
        EXPECT_NEAR(accidentals[0].transform.m[0], H, 1e-4f);
        // Between the accidental's right edge and the head's left edge.
        const float gap = heads[0].At(head.left, 0).x - accidentals[0].At(sign.bounds.right, 0).x;
        // This is the head's left edge minus the sign's right edge, with the two placements put
        // in. If the head is centred on its origin and the sign starts at 0, the other terms
        // cancel and 0.065 is left. The next check allows the glyphs to be off from that by 0.01.
        EXPECT_NEAR(gap, (0.065f + head.GetWidth() / 2 + head.left - sign.bounds.left) * H, 1e-3f);
        EXPECT_NEAR(gap, 0.065f * H, 0.01f * H) << "the glyphs are drawn from their left and centre";
    }
}

TEST(MVNoteNodes, AClickOnAHeadStartsItsPitchsDrag)
{
    // A bare pitch without a note or score is enough here. The three start values differ, so a
    // mix-up between step, staff position and string position would show.
    MVPitch pitch;
    pitch.step = 40;
    pitch.staffPosition = 3;
    pitch.tabPosition = 2;
    MVNoteHeadNode head(&pitch);
    // The call hands over a new operation that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<MVOperation> op(MVNodeClickOperation(head));
    ASSERT_NE(op, nullptr);
    // static_cast does not check the type at run time, so the cast below is valid only after this
    // check, which ends the test if it fails.
    ASSERT_EQ(op->GetOperationType(), kMVOperationMovePitch);
    const auto& move = static_cast<const MVMovePitchOperation&>(*op);
    EXPECT_EQ(move.pitch, &pitch);
    EXPECT_EQ(move.startStep, 40);
    EXPECT_EQ(move.startStaffPosition, 3);
    EXPECT_EQ(move.startStringPosition, 2);
    // The click only notes where the drag starts: nothing has moved and no change is recorded yet.
    EXPECT_FALSE(move.moved);
    EXPECT_TRUE(move.records.IsEmpty());

    // A head without a pitch has nothing to drag, so a click gives no operation and callers have
    // to expect null.
    MVNoteHeadNode noPitch(nullptr);
    EXPECT_EQ(MVNodeClickOperation(noPitch), nullptr);
}
