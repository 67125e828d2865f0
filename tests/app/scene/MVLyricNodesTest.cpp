#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/model/MVScore.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVLyricNodes.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RecordingPainter.h"
#include "tests/support/SceneTestSupport.h"

namespace {

using testsupport::RecordingPainter;

constexpr float kTol = 1e-3f;

// Four bars of one standard stave, two to a system, a note in bar 0.
struct MVLyricNodesScene {
    MVLyricNodesScene()
    {
        score = mvtest::ScoreBuilder().Part("P", {mvtest::Standard()}).Bars(4).Systems(2).Build();
        note = mvtest::AddNote(*score, 0, 0, 0, 0, MVNoteTypeQuarter, {{60}});
        cell = score->bars[0]->cells[0];
        lyric = new MVLyric;
        lyric->binding.note = note;
        lyric->binding.y = 4.0f;
        lyric->text = "la";
        note->lyrics.AddTail(lyric);
    }
    MVBindingPosition Start() const
    {
        MVBindingPosition p;
        p.cell = cell;
        p.binding = lyric->binding;
        return p;
    }
    MVBindingPosition At(MVCell* c, float x, float y) const
    {
        MVBindingPosition p;
        p.cell = c;
        p.binding.x = x;
        p.binding.y = y;
        return p;
    }
    float Scale() const { return score->staveHeight; }

    std::unique_ptr<MVScore> score;
    MVNote* note = nullptr;
    MVCell* cell = nullptr;
    MVLyric* lyric = nullptr;
};

std::vector<std::string> Draw(MVLyricNode& node, const LMatrix<float>& matrix = LMatrix<float>())
{
    RecordingPainter painter;
    node.EvDraw(painter, matrix);
    return painter.records;
}

TEST(MVLyricNodesTest, FirstSegmentShowsTextAndEndsLineAtTheText)
{
    MVLyricNodesScene s;
    const MVBindingPosition start = s.Start();
    MVLyricNode node(s.lyric, start, start);
    node.UpdateData();
    const float u = s.Scale();
    const LFontAttributes font = MVGetLyricFont(*s.score, s.lyric);
    const MVStringSize size = MVMeasureStringFloat("la", font, true, true);
    const float a = font.GetAscent();
    const MVBar& bar = *s.cell->bar;
    const LPointTemplate<float> c{bar.systemX + bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin,
                                  bar.system->ComputeStaveOffset(0)};
    const float xs = c.x + s.note->GetBarPosition();
    const float ys = c.y + 4.0f;
    EXPECT_NEAR(node.GetTextBox().left, xs * u, kTol);
    EXPECT_NEAR(node.GetTextBox().top, ys * u - a, kTol);
    EXPECT_NEAR(node.GetTextBox().right, xs * u + 1 + size.width, kTol);
    EXPECT_NEAR(node.GetTextBox().bottom, ys * u + size.height - a, kTol);
    const float d = xs + (size.width + 1 - font.size / 6) / u;
    EXPECT_NEAR(node.GetLineStart().x, d * u, kTol);
    EXPECT_NEAR(node.GetLineStart().y, ys * u, kTol);

    const std::vector<std::string> records = Draw(node);
    int texts = 0;
    for (const std::string& r : records) {
        texts += r.rfind("DrawText", 0) == 0 && r.find("\"la\"") != std::string::npos;
        EXPECT_NE(r.rfind("DrawPath", 0), 0u) << r;
    }
    EXPECT_EQ(texts, 1);

    // Being edited: the text is left to the editor.
    s.lyric->bEditing = true;
    for (const std::string& r : Draw(node))
        EXPECT_NE(r.rfind("DrawText", 0), 0u) << r;
}

// Where the hyphen after "la" may start: past the text and its gap, as
// a bar position of the syllable's cell.
float HyphenStart(const MVLyricNodesScene& s)
{
    const LFontAttributes font = MVGetLyricFont(*s.score, s.lyric);
    const MVStringSize size = MVMeasureStringFloat("la", font, true, true);
    return s.note->GetBarPosition() + (size.width + 1 - font.size / 6) / s.Scale() + 0.1f;
}

float CellStart(const MVCell& cell)
{
    const MVBar& bar = *cell.bar;
    return bar.systemX + bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin;
}

int Strokes(MVLyricNode& node)
{
    int strokes = 0;
    for (const std::string& r : Draw(node))
        if (r.rfind("DrawPath", 0) == 0)
            strokes = static_cast<int>(std::count(r.begin(), r.end(), 'M'));
    return strokes;
}

// The hyphen line holds whole dash periods: trimmed equally at both ends.
TEST(MVLyricNodesTest, HyphenLineKeepsWholeDashPeriods)
{
    struct Case {
        float extra;    // beyond 0.125 + 2 periods
        float trimEach; // stave heights
    };
    for (const Case& c : {Case{0.0f, 0.0f}, Case{0.5f, 0.25f}}) {
        MVLyricNodesScene s;
        s.lyric->bHyphen = true;
        // To a point that is not the lyric's end.
        const float start = HyphenStart(s);
        const float len = 0.125f + 2 * 2.625f + c.extra;
        const MVBindingPosition to = s.At(s.cell, start + len, 4.0f);
        s.lyric->segments.Add((s.At(s.cell, start + len + 5, 4.0f)));
        MVLyricNode node(s.lyric, s.Start(), to);
        node.UpdateData();
        const float u = s.Scale();
        const float x0 = CellStart(*s.cell);
        EXPECT_NEAR(node.GetLineStart().x, (x0 + start + c.trimEach) * u, kTol) << c.extra;
        EXPECT_NEAR(node.GetLineEnd().x, (x0 + start + len - c.trimEach) * u, kTol) << c.extra;
        EXPECT_EQ(Strokes(node), 3) << c.extra;
    }
}

TEST(MVLyricNodesTest, ShortHyphenAndExtenderAndSilentLaterSegment)
{
    MVLyricNodesScene s;
    MVCell* other = s.score->bars[2]->cells[0];
    const MVBindingPosition from = s.At(other, 0.0f, 4.0f);
    s.lyric->segments.Add((s.At(other, 9, 4.0f)));

    // Less room than a dash and its gaps: still drawn, one shorter dash in
    // the middle of the room between the texts; where the syllables crowd
    // or touch, at least a short stroke.
    s.lyric->bHyphen = true;
    const float u0 = s.Scale();
    const float textEnd = HyphenStart(s) - 0.1f;
    const float x0 = CellStart(*s.cell);
    for (const float room : {0.2f, 0.05f, 0.0f, -0.3f}) {
        MVLyricNode shortNode(s.lyric, s.Start(), s.At(s.cell, textEnd + room, 4.0f));
        shortNode.UpdateData();
        const float dash = std::fmax(std::fmin(0.125f, 0.6f * room), 0.08f);
        EXPECT_NEAR(shortNode.GetLineEnd().x - shortNode.GetLineStart().x, dash * u0, kTol) << room;
        EXPECT_NEAR((shortNode.GetLineEnd().x + shortNode.GetLineStart().x) / 2, (x0 + textEnd + room / 2) * u0,
                    kTol)
            << room;
        EXPECT_EQ(Strokes(shortNode), 1) << room;
    }

    // A hyphen's piece at the start of a later system draws nothing: the
    // syllable there starts the line.
    MVLyricNode later(s.lyric, from, s.At(other, 3.0f, 4.0f));
    later.UpdateData();
    for (const std::string& r : Draw(later))
        EXPECT_TRUE(r.rfind("DrawPath", 0) != 0 && r.rfind("DrawText", 0) != 0) << r;

    // An extender keeps its whole length and draws one line.
    s.lyric->bHyphen = false;
    s.lyric->bExtender = true;
    const MVBindingPosition far = s.At(other, 3.0f, 4.0f);
    MVLyricNode extender(s.lyric, from, far);
    extender.UpdateData();
    const float u = s.Scale();
    EXPECT_NEAR(extender.GetLineEnd().x - extender.GetLineStart().x, 3.0f * u, kTol);
    EXPECT_NEAR(extender.GetLineStart().y, extender.GetLineEnd().y, kTol);
    bool drew = false;
    for (const std::string& r : Draw(extender))
        drew |= r.rfind("DrawPath", 0) == 0;
    EXPECT_TRUE(drew);
    // The line answers a hit test along its length, and not far from it.
    const float midX = (extender.GetLineStart().x + extender.GetLineEnd().x) / 2;
    EXPECT_EQ(extender.IntersectPoint(midX, extender.GetLineStart().y, LMatrix<float>()), &extender);
    EXPECT_EQ(extender.IntersectPoint(midX, extender.GetLineStart().y + 5, LMatrix<float>()), nullptr);

    // Neither flag: a later segment draws nothing.
    s.lyric->bExtender = false;
    MVLyricNode silent(s.lyric, from, far);
    silent.UpdateData();
    for (const std::string& r : Draw(silent))
        EXPECT_TRUE(r.rfind("DrawPath", 0) != 0 && r.rfind("DrawText", 0) != 0) << r;
}

TEST(MVLyricNodesTest, TextBoxIsHitAndHiddenVoiceIsNot)
{
    MVLyricNodesScene s;
    const MVBindingPosition start = s.Start();
    MVLyricNode node(s.lyric, start, start);
    node.UpdateData();
    const LBoundingBox2T<float> box = node.GetTextBox();
    const float cx = (box.left + box.right) / 2;
    const float cy = (box.top + box.bottom) / 2;
    EXPECT_EQ(node.IntersectPoint(cx, cy, LMatrix<float>()), &node);
    EXPECT_EQ(node.IntersectPoint(box.right + 50, cy, LMatrix<float>()), nullptr);

    mvtest::FilterView view;
    view.bVoiceShown[0] = false;
    node.SetView(&view);
    EXPECT_EQ(node.IntersectPoint(cx, cy, LMatrix<float>()), nullptr);
    EXPECT_TRUE(Draw(node).empty());
    node.SetView(nullptr);
    // Printed all the same.
    EXPECT_FALSE(Draw(node).empty());
}

TEST(MVLyricNodesTest, BadInputDrawsAndUpdatesNothing)
{
    MVLyricNodesScene s;
    MVBindingPosition none;
    MVLyricNode orphan(nullptr, none, none);
    orphan.UpdateData();
    EXPECT_TRUE(Draw(orphan).empty());
    EXPECT_EQ(orphan.IntersectPoint(0, 0, LMatrix<float>()), nullptr);
    EXPECT_EQ(orphan.GetCell(), nullptr);

    // A zero stave height gives no NaN.
    s.score->staveHeight = 0;
    s.lyric->bHyphen = true;
    const MVBindingPosition start = s.Start();
    MVLyricNode flat(s.lyric, start, start);
    flat.UpdateData();
    EXPECT_TRUE(std::isfinite(flat.GetLineStart().x) && std::isfinite(flat.GetLineStart().y));
    EXPECT_TRUE(std::isfinite(flat.GetLineEnd().x) && std::isfinite(flat.GetLineEnd().y));

    // Empty text: the scene update takes the nodes away.
    s.score->staveHeight = 8;
    MVSceneNode root;
    s.lyric->Dirty();
    s.lyric->UpdateScene(&root);
    EXPECT_NE(mvtest::NodeOf<MVLyricNode>(s.lyric->link, &root), nullptr);
    s.lyric->text = "";
    s.lyric->UpdateScene(&root);
    EXPECT_EQ(mvtest::NodeOf<MVLyricNode>(s.lyric->link, &root), nullptr);
}

TEST(MVLyricNodesTest, SceneUpdateMakesOneNodePerSegmentOnRebuildOnly)
{
    MVLyricNodesScene s;
    MVCell* second = s.score->bars[2]->cells[0];
    s.lyric->bExtender = true;
    // End of the first segment, then one more segment in the second system.
    s.lyric->segments.Add((s.At(s.cell, 3, 4)));
    s.lyric->segments.Add((s.At(second, 0, 4)));
    s.lyric->segments.Add((s.At(second, 2, 4)));
    MVSceneNode root;
    s.score->UpdateScene(&root);
    s.lyric->Dirty();
    s.lyric->UpdateScene(&root);
    MVLyricNode* first = mvtest::NodeOf<MVLyricNode>(s.lyric->link, &root);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(s.lyric->segmentLinks.GetCount(), 1u);
    MVLyricNode* later = mvtest::NodeOf<MVLyricNode>(*s.lyric->segmentLinks[0], &root);
    ASSERT_NE(later, nullptr);
    EXPECT_FALSE(later->GetTextBox().IsEmpty() && first->GetTextBox().IsEmpty());
    EXPECT_TRUE(later->GetTextBox().IsEmpty());

    // Without a rebuild the nodes stay.
    s.lyric->UpdateScene(&root);
    EXPECT_EQ(mvtest::NodeOf<MVLyricNode>(s.lyric->link, &root), first);
}

// A score laid out whole, with its scene under a root.
struct MVLyricNodesLaidOut {
    explicit MVLyricNodesLaidOut(unsigned bars, unsigned barsPerSystem)
    {
        mvtest::ScoreBuilder builder;
        builder.Part("P", {mvtest::Standard()}).Bars(bars).Systems(barsPerSystem);
        for (unsigned b = 0; b < bars; ++b) {
            builder.Note(b, 0, 0, 0, MVNoteTypeHalf, {35});
            builder.Note(b, 0, 0, 2, MVNoteTypeHalf, {36});
        }
        score = builder.Build();
    }
    MVNote* Note(unsigned bar, unsigned index) const
    {
        MVNote* n = score->bars[bar]->GetCell(0)->voices[0].notes.GetHead();
        while (n && index--)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
    MVLyric* Syllable(MVNote* note, const char* text, bool hyphen)
    {
        MVLyric* lyric = score->CreateLyric(1);
        MVCellBinding b;
        b.note = note;
        b.y = 5.0f;
        score->SetLyricBinding(*lyric, b);
        score->SetLyricString(*lyric, text);
        lyric->bHyphen = hyphen;
        score->AttachLyric(lyric, nullptr);
        return lyric;
    }
    void Commit()
    {
        score->CommitChange();
        score->UpdateScene(&root);
    }
    // Every lyric node of the lyric under the root.
    std::vector<MVLyricNode*> Nodes(const MVLyric* lyric, MVSceneNode* under = nullptr)
    {
        std::vector<MVLyricNode*> out;
        std::vector<LSceneNode*> stack{under ? under : &root};
        while (!stack.empty()) {
            LSceneNode* n = stack.back();
            stack.pop_back();
            if (auto* l = dynamic_cast<MVLyricNode*>(n); l && l->GetLyric() == lyric)
                out.push_back(l);
            for (LSceneNode* c = n->GetFirstChild(); c; c = c->GetNextSibling())
                stack.push_back(c);
        }
        return out;
    }

    std::unique_ptr<MVScore> score;
    MVRootSceneNode root;
};

TEST(MVLyricNodesTest, ADetachedLyricLeavesNoNodeOrLinkBehind)
{
    MVLyricNodesLaidOut s(2, 1);
    MVLyric* hap = s.Syllable(s.Note(0, 1), "hap", true);
    s.Syllable(s.Note(1, 0), "py", false);
    s.Commit();
    ASSERT_EQ(hap->segments.GetCount(), 3u);
    ASSERT_EQ(s.Nodes(hap).size(), 2u);

    s.score->DetachLyric(hap);
    EXPECT_TRUE(s.Nodes(hap).empty());
    EXPECT_TRUE(hap->link.IsEmpty());
    EXPECT_TRUE(hap->segmentLinks.IsEmpty()) << "the segment links go with the nodes";
    s.Commit();
    EXPECT_TRUE(s.Nodes(hap).empty());

    // Put back, as an undo does: both nodes again.
    s.score->AttachLyric(hap, nullptr);
    s.Commit();
    EXPECT_EQ(s.Nodes(hap).size(), 2u);
}

TEST(MVLyricNodesTest, AContinuationsBoundsHoldOnlyItsLine)
{
    MVLyricNodesLaidOut s(2, 1);
    MVLyric* hap = s.Syllable(s.Note(0, 1), "hap", true);
    s.Syllable(s.Note(1, 1), "py", false);
    s.Commit();
    ASSERT_EQ(hap->segmentLinks.GetCount(), 1u);
    MVLyricNode* later = mvtest::NodeOf<MVLyricNode>(*hap->segmentLinks[0], &s.root);
    ASSERT_NE(later, nullptr);
    ASSERT_TRUE(later->GetTextBox().IsEmpty());
    const float grow = 0.02f * s.score->staveHeight;
    const LBoundingBox2T<float> box = later->GetBoundingRect();
    const LPointTemplate<float> a = later->GetLineStart();
    const LPointTemplate<float> b = later->GetLineEnd();
    ASSERT_GT(a.x, 1.0f) << "the line starts after the clef, away from the system's origin";
    EXPECT_NEAR(box.left, std::fmin(a.x, b.x) - grow, kTol);
    EXPECT_NEAR(box.right, std::fmax(a.x, b.x) + grow, kTol);
    EXPECT_NEAR(box.top, std::fmin(a.y, b.y) - grow, kTol);
    EXPECT_NEAR(box.bottom, std::fmax(a.y, b.y) + grow, kTol);
}

// Editing one syllable rebuilds its own nodes and leaves the neighbours'
// in place, even the hyphen that ends at it.
TEST(MVLyricNodesTest, EditingOneSyllableRebuildsOnlyItsNodes)
{
    MVLyricNodesLaidOut s(2, 1);
    MVLyric* hap = s.Syllable(s.Note(0, 0), "hap", true);
    MVLyric* py = s.Syllable(s.Note(0, 1), "py", true);
    MVLyric* day = s.Syllable(s.Note(1, 0), "day", false);
    s.Commit();
    ASSERT_EQ(py->segments.GetCount(), 3u);
    // A node built again comes back in its normal state.
    std::vector<MVLyricNode*> kept;
    for (MVLyric* l : {hap, day})
        for (MVLyricNode* n : s.Nodes(l)) {
            n->SetState(kMVPickableStateSelected);
            kept.push_back(n);
        }
    for (MVLyricNode* n : s.Nodes(py))
        n->SetState(kMVPickableStateSelected);

    s.score->SetLyricString(*py, "pi");
    s.Commit();
    for (MVLyricNode* n : kept)
        EXPECT_EQ(n->GetState(), kMVPickableStateSelected);
    EXPECT_EQ(s.Nodes(hap).size() + s.Nodes(day).size(), kept.size());
    ASSERT_EQ(s.Nodes(py).size(), 2u);
    for (MVLyricNode* n : s.Nodes(py))
        EXPECT_EQ(n->GetState(), kMVPickableStateNormal);

    // A layout with nothing changed rebuilds nothing at all.
    for (MVLyricNode* n : s.Nodes(py))
        n->SetState(kMVPickableStateSelected);
    s.score->bLayoutDirty = true;
    s.Commit();
    for (MVLyric* l : {hap, py, day})
        for (MVLyricNode* n : s.Nodes(l))
            EXPECT_EQ(n->GetState(), kMVPickableStateSelected);
}

// A second scene (a print preview) gets the lyric's nodes though no layout
// asked for them, and each scene keeps its own.
TEST(MVLyricNodesTest, EverySceneRootGetsItsOwnNodes)
{
    MVLyricNodesLaidOut s(2, 1);
    MVLyric* hap = s.Syllable(s.Note(0, 1), "hap", true);
    s.Syllable(s.Note(1, 0), "py", false);
    s.Commit();
    ASSERT_EQ(s.Nodes(hap).size(), 2u);
    MVRootSceneNode preview;
    s.score->UpdateScene(&preview);
    EXPECT_EQ(s.Nodes(hap, &preview).size(), 2u);
    s.score->UpdateScene(&s.root);
    EXPECT_EQ(s.Nodes(hap).size(), 2u);
    EXPECT_EQ(s.Nodes(hap, &preview).size(), 2u);
    // Changed segments are rebuilt under both.
    s.score->SetLyricString(*hap, "hap!");
    s.Commit();
    s.score->UpdateScene(&preview);
    EXPECT_EQ(s.Nodes(hap).size(), 2u);
    EXPECT_EQ(s.Nodes(hap, &preview).size(), 2u);
}

// The continuation hangs under a later system: when the layout moves that
// system, the scene update must reach the syllable through its own bar,
// which the move did not touch.
TEST(MVLyricNodesTest, AMovedLaterSystemBringsTheSyllablesBarBack)
{
    MVLyricNodesLaidOut s(4, 1);
    MVLyric* hap = s.Syllable(s.Note(1, 1), "hap", true);
    s.Syllable(s.Note(2, 0), "py", false);
    MVLyric* alone = s.Syllable(s.Note(0, 0), "one", true);
    s.Syllable(s.Note(0, 1), "two", false);
    s.Commit();
    ASSERT_EQ(hap->segments.GetCount(), 3u);
    ASSERT_EQ(alone->segments.GetCount(), 1u);

    // As the layout does: the lyric pass, then the systems it moved are
    // stamped, then the lyrics are looked at again.
    s.score->ComputeLyricsLayout();
    const uint64_t tick = MVNodeLink::Now();
    ASSERT_GE(s.score->systemStamps.GetCount(), 3u);
    s.score->systemStamps[2] = MVNodeLink::Tick();
    s.score->MarkLyricScenes(tick);
    EXPECT_GT(s.score->bars[1]->sceneStamp, tick);
    EXPECT_LE(s.score->bars[0]->sceneStamp, tick) << "a line inside one system needs no second look";
    EXPECT_TRUE(s.score->continuedLyrics.IsEmpty()) << "the list lives for one layout";

    // A system no continuation reaches marks nothing.
    s.score->ComputeLyricsLayout();
    const uint64_t later = MVNodeLink::Now();
    s.score->systemStamps[3] = MVNodeLink::Tick();
    s.score->MarkLyricScenes(later);
    EXPECT_LE(s.score->bars[1]->sceneStamp, later);
}

} // namespace
