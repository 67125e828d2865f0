/*
 * Checks the nodes that show clefs, key signatures and time signatures: which glyphs they fill,
 * where, how large, and what they report as bounds and hits. The nodes draw into a
 * RecordingPainter, whose text records are compared with glyph paths and with the numbers of the
 * transforms set before them. Key and time nodes take in the model only when updated, so the tests
 * set the model first, then update, then draw; hidden and collapsed staves are looked up at
 * drawing time. Glyphs must be loaded before any of this, and each test begins by asserting that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/layout/MVPathManager.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSignatureNodes.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RecordingPainter.h"

using testsupport::DumpPath;
using testsupport::RecordingPainter;

namespace {

// Slots in the path manager for the three accidentals, used both for the expected fills and for
// the widths that space them.
constexpr uint32_t kSharp = 35;
constexpr uint32_t kFlat = 36;
constexpr uint32_t kNatural = 37;

// One transform: a and d are the horizontal and vertical scale, tx and ty the place of the glyph's
// origin.
struct Reset {
    float a, b, c, d, tx, ty;
};

// The matrices of the painter's TransformReset records, in order.
std::vector<Reset> Resets(const RecordingPainter& painter)
{
    std::vector<Reset> out;
    for (const std::string& r : painter.With("TransformReset ")) {
        Reset m{};
        // A record counts only if all six numbers were read. One that does not parse is left out,
        // so the size checks fail instead of a matrix of zeros slipping through.
        if (std::sscanf(r.c_str(), "TransformReset %f %f %f %f %f %f", &m.a, &m.b, &m.c, &m.d, &m.tx, &m.ty) == 6)
            out.push_back(m);
    }
    return out;
}

// The record of a fill in opaque black. Comparing the whole dumped path tells exactly which glyph
// was drawn, not just that something was.
std::string Fill(const LGraphicsPath& path)
{
    return "FillPath #000000ff " + DumpPath(path);
}

// Returns a reference into the shared path manager, so the glyphs have to be loaded before this is
// called.
const MVPathManager::Path& Glyph(uint32_t slot)
{
    return MVPathManager::GetInstance().GetPath(slot);
}

float Width(const LBoundingBox2T<float>& b)
{
    return b.right - b.left;
}

// Null both when there is no entry for the root and when the node is of another class. A test that
// must tell the two apart also checks the link's count.
template <class Node>
Node* NodeOf(const MVNodeLink& link, const MVSceneNode* root)
{
    const MVNodeLink::Item* item = link.Find(root);
    return item ? dynamic_cast<Node*>(item->GetNode()) : nullptr;
}

// The centre of the node's box as drawn with the identity matrix.
MVPickable* HitCentre(MVPickable& node)
{
    // Returns the node itself on a hit and null on a miss, so one comparison covers both the
    // bounds and the hit test that should agree with them.
    const LBoundingBox2T<float> b = node.GetBoundingRect();
    return node.IntersectPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2, LMatrix<float>());
}

// One standard stave, two bars in one laid-out system; the key node of
// bar 1 after the keys and clef are set.
struct KeyFixture {
    // The order of steps matters: both keys and the clef are in the model before Update reads
    // them, the bounds follow from the updated state, and drawing comes last. KeyFixture(3, 0,
    // MVClefTreble), for example, gives bar 0 three sharps and bar 1 none, so the node draws three
    // naturals.
    KeyFixture(int previousKey, int key, MVClefType clef)
        : score(mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(2).Systems(2).Build())
    {
        score->GetCell(0, 0)->key = static_cast<MVKeyType>(previousKey);
        cell = score->GetCell(1, 0);
        cell->key = static_cast<MVKeyType>(key);
        cell->clef = clef;
        node = std::make_unique<MVKeySignatureNode>(cell);
        node->Update();
        node->UpdateBounds();
        node->EvDraw(painter, LMatrix<float>());
    }
    // Declared before the node, which was made from a cell of this score. Members are destroyed in
    // reverse order, so the node is gone before its cell.
    std::unique_ptr<MVScore> score;
    MVCell* cell = nullptr;
    std::unique_ptr<MVKeySignatureNode> node;
    RecordingPainter painter;
};

} // namespace

TEST(MVSignatureNodes, KeyAccidentalsFromSevenFlatsToSevenSharps)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // Staff positions, half-line steps up from the bottom line.
    const std::vector<int> trebleSharps = {8, 5, 9, 6, 3, 7, 4};
    // Position 8 is the top line and 0 the bottom line. The first flat, at 4, therefore sits on
    // the middle line.
    const std::vector<int> trebleFlats = {4, 7, 3, 6, 2, 5, 1};
    // The bass rows are the treble rows lowered by 2: 8, 5, 9 becomes 6, 3, 7. The last flat lands
    // on -1, just below the stave, so a negative position has to work.
    const std::vector<int> bassSharps = {6, 3, 7, 4, 1, 5, 2};
    const std::vector<int> bassFlats = {2, 5, 1, 4, 0, 3, -1};
    // Alto is the treble row lowered by 1, and the tenor flats below are the treble flats raised
    // by 1.
    const std::vector<int> altoSharps = {7, 4, 8, 5, 2, 6, 3};
    const std::vector<int> tenorFlats = {5, 8, 4, 7, 3, 6, 2};
    // The drawn glyph and the spacing glyph are held apart because they differ when a key is
    // cancelled: naturals are filled, but they stand at the distances of the sharps or flats they
    // replace.
    struct Case {
        int previous, key;
        MVClefType clef;
        uint32_t drawn;        // glyph filled
        uint32_t spacing;      // glyph whose width spaces them
        const std::vector<int>* positions;
        unsigned count;
    };
    std::vector<Case> cases;
    // Key values 1 to 7 mean that many sharps and 8 to 14 mean one to seven flats, so k + 7 is the
    // key with k flats; 9, for instance, has two.
    for (int k = 1; k <= 7; ++k) {
        cases.push_back({0, k, MVClefTreble, kSharp, kSharp, &trebleSharps, unsigned(k)});
        cases.push_back({0, k + 7, MVClefTreble, kFlat, kFlat, &trebleFlats, unsigned(k)});
        cases.push_back({0, k, MVClefBass, kSharp, kSharp, &bassSharps, unsigned(k)});
        cases.push_back({0, k + 7, MVClefBass, kFlat, kFlat, &bassFlats, unsigned(k)});
    }
    // Treble 8vb places accidentals like treble; alto and tenor rows.
    cases.push_back({0, 7, MVClefTreble8vb, kSharp, kSharp, &trebleSharps, 7});
    cases.push_back({0, 7, MVClefAlto, kSharp, kSharp, &altoSharps, 7});
    cases.push_back({0, 14, MVClefTenor, kFlat, kFlat, &tenorFlats, 7});
    // A change to other accidentals shows the new key only.
    cases.push_back({3, 9, MVClefTreble, kFlat, kFlat, &trebleFlats, 2});
    // C major after a key: naturals at the cancelled key's places, spaced
    // by its glyph.
    cases.push_back({3, 0, MVClefTreble, kNatural, kSharp, &trebleSharps, 3});
    cases.push_back({14, 0, MVClefTreble, kNatural, kFlat, &trebleFlats, 7});
    cases.push_back({7, 0, MVClefBass, kNatural, kSharp, &bassSharps, 7});
    // The value 10 stands for 10 - 7 = 3 flats, so three naturals appear at the first three places
    // of the bass row, set apart by the width of the flat.
    cases.push_back({10, 0, MVClefBass, kNatural, kFlat, &bassFlats, 3});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.previous) + " -> " + std::to_string(c.key) + " clef " + std::to_string(c.clef));
        KeyFixture f(c.previous, c.key, c.clef);
        const float H = f.score->staveHeight;
        const float w = Width(Glyph(c.spacing).bounds);
        // The node reports the key whose accidentals it places. For a change to C major that is
        // the cancelled key, so 3 -> 0 gives 3.
        EXPECT_EQ(f.node->GetKey(), c.key ? c.key : c.previous);
        const std::vector<Reset> resets = Resets(f.painter);
        // Asserted, not just expected, since the loop below indexes the records up to this count.
        ASSERT_EQ(resets.size(), c.count);
        EXPECT_EQ(f.painter.With("FillPath").size(), c.count);
        for (unsigned i = 0; i < c.count; ++i) {
            // Turns a position into a fraction of the stave height measured down from the top
            // line: 8 gives 0, 4 gives 0.5, 0 gives 1 and -1 gives 1.125.
            const float y = 1.0f - (*c.positions)[i] / 8.0f;
            EXPECT_NEAR(resets[i].a, H, 1e-4);
            EXPECT_NEAR(resets[i].d, H, 1e-4);
            // Accidentals follow one another at exactly one glyph width, with no extra gap: the
            // third one starts at 2 * w * H.
            EXPECT_NEAR(resets[i].tx, i * w * H, 1e-3) << i;
            EXPECT_NEAR(resets[i].ty, y * H, 1e-3) << i;
        }
        EXPECT_EQ(f.painter.With("FillPath")[0], Fill(Glyph(c.drawn)));

        // Bounds: the accidental boxes of the glyph that spaces them.
        const LBoundingBox2T<float>& g = Glyph(c.spacing).bounds;
        // Starts with the limits swapped so that the first accidental sets both. The positions
        // rise and fall along a row, so the extremes may belong to any accidental and not just the
        // first or last.
        float top = 1e9f, bottom = -1e9f;
        for (unsigned i = 0; i < c.count; ++i) {
            const float y = 1.0f - (*c.positions)[i] / 8.0f;
            top = std::min(top, (y + g.top) * H);
            bottom = std::max(bottom, (y + g.bottom) * H);
        }
        const LBoundingBox2T<float> b = f.node->GetBoundingRect();
        EXPECT_NEAR(b.left, g.left * H, 1e-3);
        // The last glyph's origin plus its own right edge. For three accidentals that is 2 * w +
        // g.right, which differs from 3 * w if the glyph does not begin at 0.
        EXPECT_NEAR(b.right, ((c.count - 1) * w + g.right) * H, 1e-3);
        EXPECT_NEAR(b.top, top, 1e-3);
        EXPECT_NEAR(b.bottom, bottom, 1e-3);
        EXPECT_EQ(HitCentre(*f.node), f.node.get());
        EXPECT_EQ(f.node->IntersectPoint(b.right + 1, b.bottom, LMatrix<float>()), nullptr);
    }
}

TEST(MVSignatureNodes, KeyShowsNothingWithoutAccidentalsOrOutOfRange)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // The pairs cover no key on either side, a new key just past 14 or below 0, and a change to C
    // major from a previous key that is itself out of range and so has nothing to cancel.
    const struct {
        int previous, key;
    } cases[] = {{0, 0}, {0, 15}, {0, -1}, {3, 99}, {99, 0}, {-5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.previous) + " -> " + std::to_string(c.key));
        KeyFixture f(c.previous, c.key, MVClefTreble);
        // No records at all: the node stops before it sets a transform, and does not merely fill
        // empty paths.
        EXPECT_TRUE(f.painter.records.empty());
        EXPECT_TRUE(f.node->GetBoundingRect().IsEmpty());
        EXPECT_EQ(f.node->IntersectPoint(0, 0, LMatrix<float>()), nullptr);
    }
    // The first bar has nothing to cancel.
    KeyFixture f(0, 0, MVClefTreble);
    // Bar 0 has no cell before it, so the previous key is read as C major and the search must not
    // step back past the first bar.
    MVKeySignatureNode first(f.score->GetCell(0, 0));
    f.score->GetCell(0, 0)->key = MVKeyC;
    first.Update();
    EXPECT_EQ(first.GetPreviousCellKey(), MVKeyC);
    EXPECT_EQ(first.GetKey(), MVKeyC);

    // A clef without a row of its own places accidentals as treble.
    KeyFixture odd(0, 2, static_cast<MVClefType>(42));
    // Two sharps, the first at treble position 8, which puts it at height 0, on the top line.
    ASSERT_EQ(Resets(odd.painter).size(), 2u);
    EXPECT_NEAR(Resets(odd.painter)[0].ty, (1.0f - 8 / 8.0f) * odd.score->staveHeight, 1e-3);
}

TEST(MVSignatureNodes, KeyOnStavesOfZeroOrOneLine)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // With fewer than two lines there is no distance between lines to place the accidentals by, so
    // they are all set at one height: the top for no line, half the usual stave height for a
    // single line. All three still appear and still have bounds.
    for (unsigned lines : {0u, 1u}) {
        SCOPED_TRACE(lines);
        auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(1).Systems(1).Build();
        // Set on the stave before the node is updated, since the heights are worked out from the
        // line count.
        score->staves[0]->lineCount = lines;
        MVCell* cell = score->GetCell(0, 0);
        cell->key = static_cast<MVKeyType>(3);
        MVKeySignatureNode node(cell);
        node.Update();
        node.UpdateBounds();
        RecordingPainter painter;
        node.EvDraw(painter, LMatrix<float>());
        const std::vector<Reset> resets = Resets(painter);
        ASSERT_EQ(resets.size(), 3u);
        for (const Reset& r : resets)
            EXPECT_FLOAT_EQ(r.ty, lines == 0 ? 0.0f : 0.5f * score->staveHeight);
        EXPECT_FALSE(node.GetBoundingRect().IsEmpty());
    }
}

TEST(MVSignatureNodes, CellUpdatePlacesClefsAndKeys)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    // Staves 0 and 1 are standard, 2 is a tablature of four strings, 3 percussion and 4 numbered.
    // Stave 0 changes to a bass clef at bar 1 and the score has two sharps from bar 0, so the
    // tests below know which bars hold a change.
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Standard()})
                     .Part("B", {mvtest::Tablature(4), mvtest::Percussion(), mvtest::Numbered()})
                     .Bars(4)
                     .Clef(1, 0, MVClefBass)
                     .Key(0, 2)
                     .Systems(2)
                     .Build();
    // These assertions fix what the layout must have produced. If the bars were spread over the
    // systems differently, the checks on changes inside a system would test something else.
    ASSERT_EQ(score->systemCount, 2u);
    ASSERT_EQ(score->bars[1]->system, score->bars[0]->system);
    ASSERT_TRUE(score->bars[0]->showClef);
    ASSERT_TRUE(score->bars[1]->showClef);
    ASSERT_TRUE(score->bars[0]->showKey);
    // Even where the bar shows clefs, an unchanged clef is not repeated.
    score->bars[3]->showClef = true;
    MVRootSceneNode root;
    score->UpdateScene(&root);
    const float u = score->staveHeight;

    auto clefOf = [&](unsigned b, unsigned s) { return NodeOf<MVClefNode>(score->GetCell(b, s)->clefLink, &root); };
    auto keyOf = [&](unsigned b, unsigned s) {
        return NodeOf<MVKeySignatureNode>(score->GetCell(b, s)->keyLink, &root);
    };
    auto cellNode = [&](unsigned b, unsigned s) { return score->GetCell(b, s)->link.Find(&root)->GetNode(); };

    // Bar 0: every stave but the numbered one has a clef; the four-string
    // tablature takes the small glyph.
    const MVStave& tab = *score->staves[2];
    // g is the vertical offset from the cell in stave heights. The tablature's value centres a
    // glyph one stave height tall on three gaps between strings: with a line distance of 1.5 the
    // stave is 3 * 1.5 * 0.25 = 1.125 high, and g is 0.125 / 2 = 0.0625.
    const struct {
        unsigned stave;
        MVClefType kind;
        float g;
    } first[] = {
        {0, MVClefTreble, 0.75f},
        {1, MVClefTreble, 0.75f},
        {2, MVClefSmallTablature, (3 * tab.lineDistance * 0.25f - 1) * 0.5f},
        {3, MVClefPercussion, 0.5f},
    };
    for (const auto& c : first) {
        SCOPED_TRACE(c.stave);
        MVClefNode* clef = clefOf(0, c.stave);
        ASSERT_NE(clef, nullptr);
        EXPECT_EQ(clef->GetClef(), c.kind);
        EXPECT_FLOAT_EQ(clef->GetScale(), u);
        // The clef begins 0.2 stave heights inside the cell. Its position, like the cell's, is in
        // scene coordinates, so the cell's own position has to be added.
        EXPECT_FLOAT_EQ(clef->GetPositionX(), cellNode(0, c.stave)->GetPositionX() + 0.2f * u);
        EXPECT_FLOAT_EQ(clef->GetPositionY(), cellNode(0, c.stave)->GetPositionY() + c.g * u);
        EXPECT_EQ(clef->GetPickableType(), kMVPickableTypeClef);
        EXPECT_FALSE(clef->CanSelect());
        EXPECT_EQ(clef->GetCell(), score->GetCell(0, c.stave));
    }
    EXPECT_EQ(clefOf(0, 4), nullptr);
    // The count is checked too, because the lookup would also give null for a node of some other
    // class.
    EXPECT_EQ(score->GetCell(0, 4)->clefLink.GetCount(), 0u);

    // Only standard staves carry key signatures.
    for (unsigned s = 0; s < 5; ++s)
        EXPECT_EQ(score->GetCell(0, s)->keyLink.GetCount(), s < 2 ? 1u : 0u) << s;
    MVKeySignatureNode* key = keyOf(0, 0);
    ASSERT_NE(key, nullptr);
    // The key starts after the width reserved for the clef, with the same inset of 0.2. It begins
    // at the top of the cell, because the height of each accidental is part of the drawing.
    EXPECT_FLOAT_EQ(key->GetPositionX(), cellNode(0, 0)->GetPositionX() + (score->bars[0]->clefWidth + 0.2f) * u);
    EXPECT_FLOAT_EQ(key->GetPositionY(), cellNode(0, 0)->GetPositionY());
    EXPECT_FLOAT_EQ(key->GetScale(), u);
    EXPECT_EQ(HitCentre(*key), key);
    EXPECT_EQ(key->GetPickableType(), kMVPickableTypeKeySignature);
    EXPECT_FALSE(key->CanSelect());
    // The unchanged key of bar 1 is not repeated.
    EXPECT_EQ(score->GetCell(1, 0)->keyLink.GetCount(), 0u);

    // Bar 1: the clef change inside the system is drawn at three quarters;
    // the unchanged clefs draw nothing.
    MVClefNode* change = clefOf(1, 0);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->GetClef(), MVClefBass);
    // Only the size is reduced to three quarters. The offset of 0.25 below stays in full stave
    // heights, so the smaller clef still sits on its proper line.
    EXPECT_FLOAT_EQ(change->GetScale(), 0.75f * u);
    EXPECT_FLOAT_EQ(change->GetPositionY(), cellNode(1, 0)->GetPositionY() + 0.25f * u);
    for (unsigned s = 1; s < 5; ++s)
        EXPECT_EQ(clefOf(1, s), nullptr) << s;
    RecordingPainter painter;
    change->EvDraw(painter, LMatrix<float>());
    // Exactly one transform and one fill, in that order, which is why the fill is read from index
    // 1 further down.
    ASSERT_EQ(painter.records.size(), 2u);
    const Reset r = Resets(painter).at(0);
    EXPECT_FLOAT_EQ(r.a, 0.75f * u);
    EXPECT_FLOAT_EQ(r.d, 0.75f * u);
    EXPECT_EQ(painter.records[1], Fill(Glyph(1)));
    const LBoundingBox2T<float>& g = Glyph(1).bounds;
    const LBoundingBox2T<float> b = change->GetBoundingRect();
    // The bounds shrink with the glyph; with the full size here, a click beside the small clef
    // would still select it.
    EXPECT_FLOAT_EQ(b.left, g.left * 0.75f * u);
    EXPECT_FLOAT_EQ(b.bottom, g.bottom * 0.75f * u);
    EXPECT_EQ(HitCentre(*change), change);
    EXPECT_EQ(change->IntersectPoint(b.right + 0.5f, b.top, LMatrix<float>()), nullptr);

    // Bar 3 repeats bar 2's bass clef in the same system: nothing.
    ASSERT_EQ(score->bars[3]->system, score->bars[2]->system);
    EXPECT_EQ(clefOf(3, 0), nullptr);

    // A stave the system hides neither draws nor has bounds.
    MVSystem& system = *score->bars[0]->system;
    // Neither node is updated after this change, so the flag must be read from the system when the
    // node is drawn, measured or hit.
    system.hidden[0] = true;
    RecordingPainter hidden;
    clefOf(0, 0)->EvDraw(hidden, LMatrix<float>());
    key->EvDraw(hidden, LMatrix<float>());
    EXPECT_TRUE(hidden.records.empty());
    EXPECT_TRUE(clefOf(0, 0)->GetBoundingRect().IsEmpty());
    EXPECT_TRUE(key->GetBoundingRect().IsEmpty());
    EXPECT_EQ(HitCentre(*key), nullptr);
    // Restored so that the next check meets a collapsed stave and nothing else out of the
    // ordinary.
    system.hidden[0] = false;

    // A collapsed stave keeps the clef's bounds but draws no clef.
    score->staves[1]->bCollapsed = true;
    RecordingPainter collapsed;
    // Here drawing and bounds part ways: an empty record must not be taken to mean that the bounds
    // are empty too.
    clefOf(0, 1)->EvDraw(collapsed, LMatrix<float>());
    EXPECT_TRUE(collapsed.records.empty());
    EXPECT_FALSE(clefOf(0, 1)->GetBoundingRect().IsEmpty());
}

TEST(MVSignatureNodes, ClefKindOutOfRangeIsEmpty)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::ScoreBuilder().Part("A", {mvtest::Standard()}).Bars(1).Systems(1).Build();
    MVCell* cell = score->GetCell(0, 0);
    // Values below and above the kinds that have a glyph. The node is built directly on the cell,
    // without a scene, and takes its kind and scale from the setters.
    for (int kind : {-1, 7, 9, 1000}) {
        SCOPED_TRACE(kind);
        MVClefNode node(cell);
        node.SetClef(static_cast<MVClefType>(kind));
        node.SetScale(score->staveHeight);
        EXPECT_TRUE(node.GetBoundingRect().IsEmpty());
        EXPECT_EQ(HitCentre(node), nullptr);
        RecordingPainter painter;
        node.EvDraw(painter, LMatrix<float>());
        // Filling an empty path is allowed, and its record ends right after the colour. The loop
        // also passes when nothing was filled at all.
        for (const std::string& rec : painter.With("FillPath"))
            EXPECT_EQ(rec, "FillPath #000000ff ");
    }
    // The cell update of a stray clef value makes a node that shows nothing.
    cell->clef = static_cast<MVClefType>(77);
    MVRootSceneNode root;
    // Updates the one cell straight under the root, without a pass over the score. The link gets
    // its node even though the value is unknown; only the contents stay empty.
    cell->UpdateScene(&root);
    MVClefNode* node = NodeOf<MVClefNode>(cell->clefLink, &root);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->GetBoundingRect().IsEmpty());
}

namespace {

// Standard, six-string tablature, standard; two bars in one system with
// the spacings above the staves set by hand.
std::unique_ptr<MVScore> TimeScore()
{
    auto score = mvtest::ScoreBuilder()
                     .Part("A", {mvtest::Standard(), mvtest::Tablature(6), mvtest::Standard()})
                     .Bars(2)
                     .Systems(2)
                     .Build();
    // A reference into the score's own system, so the spacings set here stay in place when the
    // score is handed to the caller. They are three different values, which makes a spacing
    // applied to the wrong stave visible.
    MVSystem& system = *score->bars[0]->system;
    system.staveSpacing[0] = 2;
    system.staveSpacing[1] = 3;
    system.staveSpacing[2] = 4;
    return score;
}

} // namespace

TEST(MVSignatureNodes, TimeSignatureOnEveryShownStave)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = TimeScore();
    MVBar* bar = score->bars[0];
    const float H = score->staveHeight;
    // The height of the tablature in units of a standard stave: six strings have five gaps, hence
    // the 5 in the check below.
    const float k = score->staves[1]->GetStaveHeight();
    ASSERT_FLOAT_EQ(k, 5 * score->staves[1]->lineDistance * 0.25f);
    MVPathManager& paths = MVPathManager::GetInstance();

    struct Case {
        MVTimeSignature signature;
        std::vector<std::string> perStave; // fills of one stave
    };
    const Case cases[] = {
        {{MVTimeCommon, 4, 4}, {Fill(Glyph(17))}},
        {{MVTimeCut, 2, 2}, {Fill(Glyph(18))}},
        {{MVTimeFree, 4, 4}, {Fill(Glyph(19))}},
        {{MVTimeNumbers, 4, 4}, {Fill(paths.CheckNumberPath(4)), Fill(paths.CheckNumberPath(4))}},
        {{MVTimeNumbers, 12, 8}, {Fill(paths.CheckNumberPath(12)), Fill(paths.CheckNumberPath(8))}},
    };
    for (bool hideMiddle : {false, true}) {
        bar->system->hidden[1] = hideMiddle;
        // Offsets: spacing above, centred on the taller tablature.
        std::vector<float> offsets = {2 * H, ((k - 1) * 0.5f + 6) * H, (10 + k) * H};
        // With all staves shown, the third offset adds spacing 2, stave 1, spacing 3, stave k and
        // spacing 4, which is 10 + k. Hiding the middle stave takes out both its spacing and its
        // height, leaving 2 + 1 + 4 = 7.
        if (hideMiddle)
            offsets = {2 * H, 3, 7 * H};
        std::vector<unsigned> shown = hideMiddle ? std::vector<unsigned>{0, 2} : std::vector<unsigned>{0, 1, 2};
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.signature.form) + " " + std::to_string(c.signature.beats) + "/" +
                         std::to_string(c.signature.beatUnit) + (hideMiddle ? " hidden" : ""));
            // The signature is set before the node is updated, since the rectangle and the offsets
            // checked below come from that update.
            bar->timeSignature = c.signature;
            MVTimeSignatureNode node(bar);
            node.UpdateNode();
            // There is one offset per stave of the score, hidden ones included, so the index into
            // the offsets remains the stave number.
            ASSERT_EQ(node.GetStaveOffsets().GetCount(), 3u);
            for (unsigned i = 0; i < 3; ++i)
                EXPECT_NEAR(node.GetStaveOffsets()[i], offsets[i], 1e-3) << i;

            RecordingPainter painter;
            node.EvDraw(painter, LMatrix<float>());
            // The fills come stave by stave, the upper number before the lower. A 12/8 on three
            // shown staves gives six fills, on two staves four.
            std::vector<std::string> fills;
            for (size_t i = 0; i < shown.size(); ++i)
                fills.insert(fills.end(), c.perStave.begin(), c.perStave.end());
            EXPECT_EQ(painter.With("FillPath"), fills);
            const std::vector<Reset> resets = Resets(painter);
            ASSERT_EQ(resets.size(), fills.size());
            float xNum = 0, xDen = 0;
            MVTimeSignatureNode::AlignNumbers(c.signature, xNum, xDen);
            for (size_t i = 0; i < shown.size(); ++i) {
                const float off = offsets[shown[i]];
                // The records of one stave lie together, so its first one is found by stepping in
                // units of one or two: for stave i of a numbered signature, 2 * i is the upper
                // number and 2 * i + 1 the lower.
                const Reset& first = resets[i * c.perStave.size()];
                EXPECT_FLOAT_EQ(first.a, H);
                EXPECT_NEAR(first.ty, off, 1e-3);
                if (c.perStave.size() == 2) {
                    const Reset& den = resets[i * 2 + 1];
                    EXPECT_NEAR(first.tx, xNum * H, 1e-3);
                    EXPECT_NEAR(den.tx, xDen * H, 1e-3);
                    // The lower number starts half a stave height below the upper one. This is the
                    // standard height H even on the taller tablature, where the whole signature
                    // has been centred beforehand.
                    EXPECT_NEAR(den.ty, off + 0.5f * H, 1e-3);
                }
            }

            // Bounds cover the shown staves only; any stave's place hits.
            const LBoundingBox2T<float> rect = node.GetSignatureRect();
            ASSERT_FALSE(rect.IsEmpty());
            const LBoundingBox2T<float> b = node.GetBoundingRect();
            // The signature rectangle is relative to one stave. The first and last staves are
            // shown in both rounds, so their offsets give the top and bottom.
            EXPECT_NEAR(b.top, rect.top + offsets[0], 1e-3);
            EXPECT_NEAR(b.bottom, rect.bottom + offsets[2], 1e-3);
            for (unsigned i = 0; i < 3; ++i)
                EXPECT_EQ(node.IntersectPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2 + offsets[i],
                                              LMatrix<float>()),
                          &node)
                    << i;
            EXPECT_EQ(node.IntersectPoint(rect.right + 1, rect.top + offsets[0], LMatrix<float>()), nullptr);
            EXPECT_EQ(node.GetPickableType(), kMVPickableTypeTimeSignature);
            EXPECT_FALSE(node.CanSelect());
        }
    }
}

TEST(MVSignatureNodes, TimeSignatureNumbersAlignAndStayDefined)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    MVPathManager& paths = MVPathManager::GetInstance();
    const float w12 = Width(paths.CheckNumberPath(12).bounds);
    const float w8 = Width(paths.CheckNumberPath(8).bounds);
    const float w2 = Width(paths.CheckNumberPath(2).bounds);
    const float w16 = Width(paths.CheckNumberPath(16).bounds);
    ASSERT_GT(w12, w8);
    // Begins at -1 so that an output left unwritten would not pass for the expected 0.
    float xNum = -1, xDen = -1;
    MVTimeSignatureNode::AlignNumbers({MVTimeNumbers, 12, 8}, xNum, xDen);
    EXPECT_FLOAT_EQ(xNum, 0);
    // The wider number stays at 0 and the narrower is moved by half the difference, so both share
    // one centre. The call with 2 over 16 checks the same with the wide number below.
    EXPECT_FLOAT_EQ(xDen, (w12 - w8) / 2);
    MVTimeSignatureNode::AlignNumbers({MVTimeNumbers, 2, 16}, xNum, xDen);
    EXPECT_FLOAT_EQ(xNum, (w16 - w2) / 2);
    EXPECT_FLOAT_EQ(xDen, 0);

    auto score = TimeScore();
    MVBar* bar = score->bars[0];
    const float H = score->staveHeight;
    // No beats: only the beat unit shows; a unit past 99 shows its two
    // lowest digits; 100 shows nothing; the "none" form draws nothing.
    const struct {
        // The remainder after division by 100 decides what is shown: 128 gives 28 and 100 gives 0,
        // which has no digits to draw. The form -3 is none of the known ones and is treated like
        // "none".
        MVTimeSignature signature;
        uint32_t unitShown;
        bool empty;
    } cases[] = {
        {{MVTimeNumbers, 0, 4}, 4, false},
        {{MVTimeNumbers, 3, 128}, 28, false},
        {{MVTimeNumbers, 0, 100}, 0, true},
        {{MVTimeNone, 4, 4}, 0, true},
        {{-3, 4, 4}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.signature.form) + " " + std::to_string(c.signature.beats) + "/" +
                     std::to_string(c.signature.beatUnit));
        bar->timeSignature = c.signature;
        MVTimeSignatureNode node(bar);
        node.UpdateNode();
        EXPECT_EQ(node.GetSignatureRect().IsEmpty(), c.empty);
        EXPECT_EQ(node.GetBoundingRect().IsEmpty(), c.empty);
        // Only the cases with a visible unit are drawn. The static Draw needs no node and no
        // update, just the signature itself.
        if (c.signature.form == MVTimeNumbers && c.unitShown) {
            RecordingPainter painter;
            MVTimeSignatureNode::Draw(painter, LMatrix<float>(), LGuiColor{}, c.signature);
            // Two fills even for 0 over 4: the missing beats are still filled, as an empty path,
            // so the unit is always the second record here.
            ASSERT_EQ(painter.With("FillPath").size(), 2u);
            EXPECT_EQ(painter.With("FillPath")[1], Fill(paths.CheckNumberPath(c.unitShown)));
        }
        if (c.signature.beats == 0 && !c.empty) {
            const LBoundingBox2T<float>& unit = paths.CheckNumberPath(c.unitShown).bounds;
            // Without beats the rectangle begins at the unit's own top, half a stave height down.
            // Had the empty upper number been joined in, the top would lie too high.
            EXPECT_NEAR(node.GetSignatureRect().top, (unit.top + 0.5f) * H, 1e-3);
        }
    }
}

TEST(MVSignatureNodes, ShortPerStaveArraysCountAsHidden)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    auto score = TimeScore();
    MVBar* bar = score->bars[0];
    MVSystem& system = *bar->system;
    // The arrays hold one stave of three: the others are not shown.
    system.perStaveCount = 1;
    // Count and arrays are shortened together, so the system describes stave 0 alone while the
    // score still has three staves.
    system.staveSpacing.SetArrayCapacity(1)[0] = 2;
    system.extraSpacingMM.SetArrayCapacity(1)[0] = 0;
    system.hidden.SetArrayCapacity(1)[0] = false;

    MVTimeSignatureNode time(bar);
    time.UpdateNode();
    // The offsets go by the number of staves in the score, not by the shortened arrays, so staves
    // 1 and 2 have entries although nothing is drawn for them.
    ASSERT_EQ(time.GetStaveOffsets().GetCount(), 3u);
    RecordingPainter painter;
    time.EvDraw(painter, LMatrix<float>());
    // The upper and lower number of a single stave; three shown staves would give six fills.
    EXPECT_EQ(painter.With("FillPath").size(), 2u);
    EXPECT_FALSE(time.GetBoundingRect().IsEmpty());

    // Stave 2 lies past the end of the arrays. The key of two sharps makes sure that an empty
    // result comes from the hidden stave and not from a key without accidentals.
    MVCell* cell = score->GetCell(0, 2);
    cell->key = static_cast<MVKeyType>(2);
    MVClefNode clef(cell);
    clef.SetScale(score->staveHeight);
    MVKeySignatureNode key(cell);
    key.Update();
    key.UpdateBounds();
    RecordingPainter other;
    clef.EvDraw(other, LMatrix<float>());
    key.EvDraw(other, LMatrix<float>());
    EXPECT_TRUE(other.records.empty());
    EXPECT_TRUE(clef.GetBoundingRect().IsEmpty());
    EXPECT_TRUE(key.GetBoundingRect().IsEmpty());

    // Staves added after the last update have no offsets and are skipped.
    MVTimeSignatureNode stale(bar);
    // This node has not been updated, so it holds no offsets at all. Bounds, hit test and drawing
    // each have to check the number of offsets before reading one for a stave.
    EXPECT_TRUE(stale.GetBoundingRect().IsEmpty());
    EXPECT_EQ(stale.IntersectPoint(0, 0, LMatrix<float>()), nullptr);
    RecordingPainter none;
    stale.EvDraw(none, LMatrix<float>());
    EXPECT_TRUE(none.records.empty());

    // A bar outside any system.
    MVBar loose;
    // The bar was made on its own, so there is no system to take spacings from and the update must
    // leave the offsets empty.
    MVTimeSignatureNode orphan(&loose);
    orphan.UpdateNode();
    EXPECT_TRUE(orphan.GetStaveOffsets().IsEmpty());
    // A node without a bar accepts the update as well and reports empty bounds.
    MVTimeSignatureNode null(nullptr);
    null.UpdateNode();
    EXPECT_TRUE(null.GetBoundingRect().IsEmpty());
}
