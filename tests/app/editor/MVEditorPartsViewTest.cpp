// After a change of the parts and staves, and its undo and redo, the editor
// view shows what a fresh view of the saved score shows: the clefs, keys
// and time signatures drawn on each stave, the staves the braces join, the
// part labels, where the notes stand, and the stave a click on each drawn
// stave lands on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/MVStaveCommands.h"
#include "app/files/MVScoreFile.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreLocation.h"
#include "app/scene/MVFrameNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVSignatureNodes.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/RecordingPainter.h"

namespace {

using testsupport::RecordingPainter;

// Rounds to two decimals, so that two dumps can be compared as text without tiny float differences
// showing. Values closer to zero than 0.005 become plain 0 first: -0.003 prints "0.00", where the
// format alone would print "-0.00" and make equal pictures differ.
std::string MVPartsViewNumber(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::fabs(v) < 0.005f ? 0.0f : v);
    return text;
}

// Holds the node's own position and nothing else, with no scale and no offset of a parent. Marks
// recorded while drawing with it come out at that position.
LMatrix<float> MVPartsViewAt(const LSceneNode& node)
{
    LMatrix<float> m;
    m.Translate(node.GetPositionX(), node.GetPositionY());
    return m;
}

// A system as its node draws it: the stave lines grouped into staves, in
// scene millimetres.
struct MVPartsViewSystem {
    float left = 0, top = 0, bottom = 0, width = 0;
    // The first and the last line of each stave, in the order they were drawn. The index in this
    // list is the stave number used throughout the dump.
    std::vector<std::pair<float, float>> staves;
    std::vector<std::string> lines;

    // The drawn stave whose lines, widened by half a stave height, hold y.
    int StaveAt(float y, float unit) const
    {
        // With a unit of 8, a stave from 20 to 28 holds 16 to 32. The first match wins where two
        // widened staves overlap, and -1 means that y lies between or outside them.
        for (size_t k = 0; k < staves.size(); ++k)
            if (y >= staves[k].first - 0.5f * unit && y <= staves[k].second + 0.5f * unit)
                return static_cast<int>(k);
        return -1;
    }
};

MVPartsViewSystem MVPartsViewReadSystem(MVSystemNode& node, float unit)
{
    MVPartsViewSystem out;
    RecordingPainter painter;
    // The system is drawn into a recorder instead of being asked for its layout, so the dump
    // reflects what is painted, not what the model says.
    node.EvDraw(painter, MVPartsViewAt(node));
    const LBoundingBox2T<float> r = node.GetBoundingRect();
    out.left = node.GetPositionX();
    out.top = node.GetPositionY() + r.top;
    out.bottom = node.GetPositionY() + r.bottom;
    std::vector<float> ys;
    for (const RecordingPainter::Mark& m : painter.MarksWith("DrawLine")) {
        float x1, y1, x2, y2;
        char colour[16];
        float w;
        // All six fields must be read, or the record is passed over. The limit of 15 characters
        // leaves room for the terminator in the colour buffer.
        if (std::sscanf(m.record.c_str(), "DrawLine %15s w%f %f %f %f %f", colour, &w, &x1, &y1, &x2, &y2) != 6)
            continue;
        // A level line running left to right counts as a stave line; upright lines are left out
        // here. The longest one gives the width along which the clicks are spread.
        if (y1 == y2 && x2 > x1) {
            ys.push_back(m.At(0, y1).y);
            out.width = std::max(out.width, x2 - x1);
        }
    }
    // Lines of one stave stand a quarter of a stave height apart; staves
    // far more.
    for (float y : ys) {
        // Lines at 0, 0.25, 0.5, 0.75 and 1 unit join into one stave, as each gap is below 0.6; a
        // gap above that opens the next. The heights aren't sorted, so this relies on the lines
        // being drawn from top to bottom.
        if (out.staves.empty() || y - out.staves.back().second > 0.6f * unit)
            out.staves.push_back({y, y});
        else
            out.staves.back().second = y;
    }
    // Lists the staves that lie wholly between two heights, such as "0,1", or "none". The slack of
    // 0.01 keeps float rounding from dropping a stave whose edge line falls on the limit.
    auto covered = [&](float top, float bottom) {
        std::string text;
        for (size_t k = 0; k < out.staves.size(); ++k)
            if (out.staves[k].first >= top - 0.01f && out.staves[k].second <= bottom + 0.01f)
                text += (text.empty() ? "" : ",") + std::to_string(k);
        return text.empty() ? std::string("none") : text;
    };
    // The path's own heights 0 and 1, carried through the transform it was filled with, give the
    // top and the bottom of the brace in the scene.
    for (const RecordingPainter::Mark& m : painter.MarksWith("FillPath"))
        out.lines.push_back("brace staves " + covered(m.At(0, 0).y, m.At(0, 1).y));
    for (const RecordingPainter::Mark& m : painter.MarksWith("DrawText")) {
        // The text runs from the first quote to the last, so a quote inside a label is kept. The
        // four numbers after the closing quote are the label's box, which decides the staves it
        // stands beside.
        const size_t open = m.record.find('"');
        const size_t close = m.record.rfind('"');
        float l, t, rr, b;
        if (open == std::string::npos || close <= open ||
            std::sscanf(m.record.c_str() + close + 1, " %f %f %f %f", &l, &t, &rr, &b) != 4)
            continue;
        out.lines.push_back("label '" + m.record.substr(open + 1, close - open - 1) + "' staves " +
                            covered(m.At(l, t).y, m.At(rr, b).y));
    }
    // Stave heights are written from the top of the system. A system that merely moves then
    // changes its "system at" line and leaves these as they were.
    for (size_t k = 0; k < out.staves.size(); ++k)
        out.lines.push_back("stave " + std::to_string(k) + " lines " + MVPartsViewNumber(out.staves[k].first - out.top) +
                            " to " + MVPartsViewNumber(out.staves[k].second - out.top));
    return out;
}

// Parents come before their children, and the root itself is included. The list holds bare
// pointers, so the tree must not change while it is in use.
void MVPartsViewCollect(LSceneNode& node, std::vector<LSceneNode*>& out)
{
    out.push_back(&node);
    for (LSceneNode* child = node.GetFirstChild(); child; child = child->GetNextSibling())
        MVPartsViewCollect(*child, out);
}

// The part and the stave within it that a point hits, as the note tool
// finds it.
std::string MVPartsViewHit(const MVScore& score, float x, float y)
{
    MVScoreLocation location;
    score.ComputeLocation(LPointTemplate<float>{x, y}, location, 0.5f);
    // A point may hit no cell, and a cell is followed to its part only when each link is there;
    // otherwise the dump says "nothing".
    const MVCell* cell = location.cell;
    if (!cell || !cell->stave || !cell->stave->part)
        return "nothing";
    const MVPart& part = *cell->stave->part;
    // "Piano/1" is the second stave of the part Piano, counted within the part. A part without a
    // name shows as "?".
    return std::string(part.name.GetLength() ? part.name.GetString() : "?") + "/" +
           std::to_string(part.FindStave(cell->stave));
}

// What the scene under root shows, stave by stave, and what a click in the
// middle of each drawn stave hits.
std::string MVPartsViewDump(const MVScore& score, MVSceneNode& root)
{
    const float unit = score.staveHeight;
    std::vector<LSceneNode*> nodes;
    MVPartsViewCollect(root, nodes);
    std::vector<MVPartsViewSystem> systems;
    for (LSceneNode* node : nodes)
        if (auto* system = dynamic_cast<MVSystemNode*>(node))
            systems.push_back(MVPartsViewReadSystem(*system, unit));
    // Systems are numbered from the top down, whatever order their nodes have in the scene, so an
    // updated scene and a new one number them alike.
    std::sort(systems.begin(), systems.end(),
              [](const MVPartsViewSystem& a, const MVPartsViewSystem& b) { return a.top < b.top; });
    // Gives the system and the stave at a height. A system reaches one stave height beyond its
    // box, and the upper one wins where two reach the same point. A stave of -1 means inside the
    // system but on no stave; both are -1 outside all systems.
    auto where = [&](float y) -> std::pair<int, int> {
        for (size_t s = 0; s < systems.size(); ++s)
            if (y >= systems[s].top - unit && y <= systems[s].bottom + unit)
                return {static_cast<int>(s), systems[s].StaveAt(y, unit)};
        return {-1, -1};
    };
    std::vector<std::string> marks;
    auto place = [&](const std::string& what, float y) {
        const std::pair<int, int> at = where(y);
        marks.push_back("system " + std::to_string(at.first) + " stave " + std::to_string(at.second) + " " + what);
    };
    for (LSceneNode* node : nodes) {
        auto* scene = MVSceneNode::From(node);
        if (!scene)
            continue;
        const LBoundingBox2T<float> r = scene->GetBoundingRect();
        const float x = node->GetPositionX(), y = node->GetPositionY();
        // The middle of the box is used to find the stave, since a symbol's top or bottom can
        // stick out beyond the lines.
        const float middle = y + (r.top + r.bottom) / 2;
        if (auto* clef = dynamic_cast<MVClefNode*>(scene)) {
            place("clef " + std::to_string(clef->GetClef()) + " at " + MVPartsViewNumber(x), middle);
        } else if (auto* key = dynamic_cast<MVKeySignatureNode*>(scene)) {
            place("key " + std::to_string(key->GetKey()) + " at " + MVPartsViewNumber(x), middle);
        } else if (auto* time = dynamic_cast<MVTimeSignatureNode*>(scene)) {
            // One node can draw the time signature on several staves, so it gives a mark for each
            // offset. Half a stave height is added to reach the middle of the stave.
            for (float offset : time->GetStaveOffsets())
                place("time at " + MVPartsViewNumber(x), y + offset + 0.5f * unit);
        } else if (dynamic_cast<MVNoteHeadNode*>(scene)) {
            const std::pair<int, int> at = where(middle);
            // A head's height is measured from the first line of its stave. Where no stave was
            // found the base is 0, and the scene height itself is written.
            const float stave = at.first >= 0 && at.second >= 0 ? systems[at.first].staves[at.second].first : 0;
            place("head at " + MVPartsViewNumber(x) + " " + MVPartsViewNumber(middle - stave), middle);
        }
    }
    // Sorting makes the dump independent of node order. Equal marks are kept, so a symbol drawn
    // twice still shows as a difference.
    std::sort(marks.begin(), marks.end());
    std::string out;
    for (size_t s = 0; s < systems.size(); ++s) {
        const MVPartsViewSystem& system = systems[s];
        out += "system " + std::to_string(s) + " at " + MVPartsViewNumber(system.top) + "\n";
        for (const std::string& line : system.lines)
            out += "  " + line + "\n";
        for (size_t k = 0; k < system.staves.size(); ++k) {
            const float y = (system.staves[k].first + system.staves[k].second) / 2;
            out += "  click on stave " + std::to_string(k) + ":";
            // Three points along each stave are tried, to reach different bars. With the left edge
            // at 10 and a width of 200 they fall at 70, 120 and 170.
            for (float along : {0.3f, 0.55f, 0.8f})
                out += " " + MVPartsViewHit(score, system.left + along * system.width, y);
            out += "\n";
        }
    }
    for (const std::string& mark : marks)
        out += mark + "\n";
    return out;
}

// A grand staff with a part below it, with notes on every stave, over two
// systems whose second shows the short names.
std::unique_ptr<MVScore> MVPartsViewScore()
{
    // Stave numbers in the builder run through all parts: 0 and 1 belong to Piano, 2 to Flute.
    std::unique_ptr<MVScore> score = mvtest::ScoreBuilder()
                                         .Part("Piano", {mvtest::Standard(), mvtest::Standard()})
                                         .Part("Flute", {mvtest::Standard()})
                                         .Bars(6)
                                         .Key(0, 2)
                                         .Clef(0, 1, MVClefBass)
                                         .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {38})
                                         .Note(0, 1, 0, 0.5f, MVNoteTypeHalf, {24})
                                         .Note(1, 2, 0, 0.5f, MVNoteTypeQuarter, {42})
                                         .Note(4, 1, 0, 1.5f, MVNoteTypeQuarter, {26, 30})
                                         .Note(5, 2, 0, 0.5f, MVNoteTypeQuarter, {40})
                                         .Systems(3)
                                         .Build();
    score->GetPart(0)->shortName = "Pno.";
    score->GetPart(1)->shortName = "Fl.";
    // The short names are written straight into the parts, without a command, so the parts are
    // marked dirty by hand before the commit.
    score->bPartsDirty = true;
    score->CommitChange();
    return score;
}

class MVEditorPartsView : public mvtest::EditorFixture<mvtest::RecordingView> {
protected:
    MVEditorPartsView() : EditorFixture("MVEditorPartsViewTest.") {}
    void SetUp() override
    {
        EditorFixture::SetUp();
        // A fatal failure in the base only returns from the base's own SetUp, so it must be
        // checked here before the view is used.
        if (HasFatalFailure())
            return;
        UseScore(MVPartsViewScore(), 1200, 900);
    }

    MVScore& Score() { return *view->pScore; }

    // The score saved and read back, laid out and given a scene of its own.
    std::string FreshDump()
    {
        // Going through the file makes the comparison cover saving as well: a change that lives
        // only in memory shows up as a difference. Each call writes over the same file.
        const std::string path = m_folder.Path("saved.mvd");
        EXPECT_TRUE(MVSaveScoreFile(view->pScore, path.c_str()));
        MVScore reloaded;
        EXPECT_EQ(MVLoadScore(&reloaded, path.c_str()), 1);
        reloaded.CommitChange();
        // Declared after the score, the root is destroyed before it, so the nodes never outlive
        // the score they were made from.
        MVRootSceneNode root;
        reloaded.UpdateScene(&root);
        root.UpdateHierarchyBounds();
        return MVPartsViewDump(reloaded, root);
    }
    // Reads the scene as the view holds it and asks for no update, so a scene left stale by a
    // command, an undo or a redo is caught.
    std::string ViewDump() { return MVPartsViewDump(Score(), *view->pRootNode); }

    // The change through the editor's road, then its undo and its redo:
    // after each the view agrees with a fresh one.
    void CheckChange(const char* name, const std::function<MVCommand*()>& make)
    {
        SCOPED_TRACE(name);
        const std::string before = ViewDump();
        // The command is made only now, when the score is in the state the command has to start
        // from.
        view->DoCommand(make());
        const std::string after = FreshDump();
        // Without this, a command that did nothing would pass all the comparisons below.
        EXPECT_NE(after, before) << "the change shows nothing";
        EXPECT_EQ(ViewDump(), after) << "done";
        view->Undo();
        // The undone view is held against both the saved score and the earlier picture. The first
        // finds a stale view, the second an undo that restores the score only in part.
        EXPECT_EQ(ViewDump(), FreshDump()) << "undone";
        EXPECT_EQ(ViewDump(), before) << "undone";
        view->Redo();
        // The change stays in force after this, so the next one in a series starts from the
        // changed score.
        EXPECT_EQ(ViewDump(), after) << "redone";
    }

    mvtest::sdf::Folder m_folder;
};

TEST_F(MVEditorPartsView, TheViewAtStartIsTheSavedScoresView)
{
    const std::string dump = ViewDump();
    EXPECT_EQ(dump, FreshDump());
    // The dump sees what it is meant to: the grand staff's brace and
    // clefs, labels, and clicks that find each stave.
    EXPECT_NE(dump.find("brace staves 0,1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("label 'Flute' staves 2"), std::string::npos) << dump;
    // The short name is drawn on a later system, so finding it shows that the dump reads more than
    // the first one.
    EXPECT_NE(dump.find("label 'Pno.' staves 0,1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("click on stave 1: Piano/1 Piano/1 Piano/1"), std::string::npos) << dump;
    EXPECT_NE(dump.find("system 0 stave 1 clef 1"), std::string::npos) << dump;
}

// Each change of the parts and staves, one after another on one score.
TEST_F(MVEditorPartsView, EveryChangeOfThePartsAndItsUndoAndRedoShowWhatTheSavedScoreShows)
{
    MVScore& score = Score();
    struct Change {
        const char* name;
        // A maker and not a finished command, because the parts and staves it names are looked up
        // when it is called.
        std::function<MVCommand*()> make;
    };
    // The indexes follow the changes before them. Flute moves up to part 0, so the second entry
    // takes part 0 to move it down, and Piano is part 0 again from the third on. Once a part is
    // appended there are three, and the count less one gives the new part at index 2.
    const std::vector<Change> changes = {
        {"the part below the grand staff moved up",
         [&] { return new MVMovePartCommand(&score, score.GetPart(1), -1); }},
        {"the moved part down again", [&] { return new MVMovePartCommand(&score, score.GetPart(0), 1); }},
        {"the grand staff renamed", [&] {
             return MVSetPartNameExecution(&score, score.GetPart(0), "Grand piano", "Gr.");
         }},
        {"the lower stave of the grand staff moved up",
         [&] { return new MVMoveStaveCommand(&score, score.GetPart(0)->staves[1], -1); }},
        {"a part appended", [&] { return new MVAppendPartCommand(&score, MVStaffTypeStandard); }},
        {"a stave inserted at the top of the lowest part",
         [&] { return new MVInsertStaveCommand(&score, score.GetPart(score.GetPartCount() - 1), 0, MVStaffTypeStandard); }},
        {"the lowest stave of the grand staff deleted",
         [&] { return MVDeleteStaveExecution(&score, score.GetPart(0)->staves[1]); }},
        {"the first part deleted", [&] { return MVDeletePartExecution(&score, score.GetPart(0)); }},
    };
    for (const Change& change : changes) {
        CheckChange(change.name, change.make);
        // Each change builds on the result of the one before, so after a failure the later ones
        // would only report its consequences.
        if (HasFailure())
            return;
    }
}

} // namespace
