// Entering and editing notes in the main window on a real X server, on
// files of the public MusicXML suite as they import: the note tool kept
// over Ctrl+S, a click on the last bar's rest, the digit keys with a note
// selected, a note over a rest the file's gaps left hidden, hairpins level
// at the stave's dynamic line.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/files/MVScoreFile.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVNoteTime.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/model/MVRangeMark.h"
#include "app/scene/MVRangeMarkNodes.h"
#include "app/tools/MVInsertPitchOperation.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/ToolPath.h"
#include "tests/support/XDriver.h"

namespace {

std::string SuiteFile(const char* name)
{
    std::string tree = mvtest::SourceGlyphFolder();
    tree = tree.substr(0, tree.rfind('/'));
    tree = tree.substr(0, tree.rfind('/'));
    for (const char* up : {"/..", "/../.."}) {
        const std::string path = tree + up + "/shared/testdata/musicxml-suite/" + name;
        if (std::ifstream(path).good())
            return path;
    }
    return "";
}

// The notes of a voice as "onset:value" in quarters, rests marked "r",
// hidden rests "h".
std::string VoiceText(const MVVoice& voice)
{
    std::string out;
    float at = 0;
    for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
        const float d = MVComputeActualNoteTimeFloat(n);
        char item[64];
        std::snprintf(item, sizeof item, "%s%g:%g ", n->IsInvisibleRest() ? "h" : (n->IsRest() ? "r" : ""), at / 64,
                      d / 64);
        out += item;
        at += d;
    }
    return out;
}

class MVScoreEntryGui : public mvtest::MainWindowGui {
protected:
    MVScoreEntryGui() : MainWindowGui("MVScoreEntryGui") {}

    // The suite file imported into a tab of its own; null when the suite is
    // not there.
    MVEditorView* Import(const char* name)
    {
        const std::string suite = SuiteFile(name);
        if (suite.empty())
            return nullptr;
        const std::string xml = m_scratch.Root() + "/" + name;
        {
            std::ifstream in(suite, std::ios::binary);
            std::ofstream(xml, std::ios::binary) << in.rdbuf();
        }
        main->Load(xml.c_str());
        EXPECT_TRUE(Until([&] {
            MVScoreWindow* w = main->GetFocusedScoreWindow();
            return w && w->view.pScore && w->view.pScore->barCount > 0 && w->view.GetWidth() > 0;
        }));
        Settle();
        MVScoreWindow* w = main->GetFocusedScoreWindow();
        return w ? &w->view : nullptr;
    }
    // The screen point at bar position t (stave units from the bar body's
    // start) and height v (0 the top line, 1 the bottom line) of a cell.
    void CellPoint(MVEditorView& view, const MVCell& cell, float t, float v, int& sx, int& sy)
    {
        const MVBar& b = *cell.bar;
        const float h = view.pScore->staveHeight;
        const LPointTemplate<float> page = view.pScore->ComputePagePosition(
            b.system && b.system->page ? b.system->page->index : 0);
        ScreenPoint(view, page.x + cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + t) * h,
                    page.y + cell.pageY + v * h, sx, sy);
    }
    void MoveTo(int sx, int sy)
    {
        ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy)), 0);
        Settle();
    }
    void Key(const char* keys)
    {
        ASSERT_EQ(Xdotool(std::string("key --delay 40 ") + keys), 0);
        Settle();
    }
    MVInsertPitchOperation* NoteTool(MVEditorView& view)
    {
        return dynamic_cast<MVInsertPitchOperation*>(view.pOperation);
    }
    // The score as the file keeps it.
    std::unique_ptr<MVScore> Reload(const std::string& path)
    {
        auto loaded = std::make_unique<MVScore>();
        EXPECT_EQ(MVLoadScore(loaded.get(), path.c_str()), 1);
        return loaded;
    }
};

// 41g: one bar, one whole rest. A quarter clicked on the rest takes its
// place; no bar is added, neither on the way nor by the click.
TEST_F(MVScoreEntryGui, AClickOnTheLastBarsRestEntersTheNoteThere)
{
    MVEditorView* view = Import("41g-PartNoId.xml");
    if (!view)
        GTEST_SKIP() << "the MusicXML test suite is not there";
    MVScore& s = *view->pScore;
    ASSERT_EQ(s.barCount, 1u);
    MVCell& cell = *s.GetCell(0, 0);
    const MVNote* rest = cell.voices[0].notes.GetHead();
    ASSERT_TRUE(rest && rest->IsRest());
    main->SetTool(static_cast<MVToolID>(14), 0);
    Settle();
    ASSERT_NE(NoteTool(*view), nullptr);
    int sx = 0, sy = 0;
    // On the rest, at the second line from the top (D5 in the treble).
    CellPoint(*view, cell, rest->GetBarPosition(), 0.25f, sx, sy);
    MoveTo(sx, sy);
    Shot("hover");
    EXPECT_EQ(s.barCount, 1u) << "a bar was added while hovering over the rest";
    Click(sx, sy);
    Shot("clicked");
    EXPECT_EQ(s.barCount, 1u) << "the click added a bar";
    EXPECT_EQ(VoiceText(s.GetCell(0, 0)->voices[0]), "0:1 r1:1 r2:2 ");
    const MVNote* first = s.GetCell(0, 0)->voices[0].notes.GetHead();
    ASSERT_TRUE(first && !first->IsRest() && first->pitches.GetCount() == 1);
    EXPECT_EQ(first->pitches[0]->step, 36u + 7u) << "D5";
    // One step back to the file's bar.
    Key("ctrl+z");
    EXPECT_EQ(s.barCount, 1u);
    EXPECT_EQ(VoiceText(s.GetCell(0, 0)->voices[0]), "r0:4 ");
}

// Ctrl+S with the note tool over the music: the file is written without the
// preview, and the tool, its preview and the next click carry on.
TEST_F(MVScoreEntryGui, CtrlSKeepsTheNoteToolAndItsPreview)
{
    MVEditorView* view = Import("01a-Pitches-Pitches.xml");
    if (!view)
        GTEST_SKIP() << "the MusicXML test suite is not there";
    MVScore& s = *view->pScore;
    // As if saved under a name before: Ctrl+S writes without a panel.
    const std::string path = m_scratch.Root() + "/pitches.mvd";
    std::snprintf(s.szFilePath, sizeof s.szFilePath, "%s", path.c_str());
    main->SetTool(static_cast<MVToolID>(14), 0);
    Settle();
    ASSERT_NE(NoteTool(*view), nullptr);
    MVCell& cell = *s.GetCell(1, 0);
    const uint32_t notesBefore = cell.voices[0].notes.GetCount();
    // Between the bar's first two notes, on the top line.
    const MVNote* a = cell.voices[0].notes.GetHead();
    ASSERT_TRUE(a && a->next);
    const float t = (a->GetBarPosition() + static_cast<const MVNote*>(a->next)->GetBarPosition()) / 2;
    int sx = 0, sy = 0;
    CellPoint(*view, cell, t, 0.0f, sx, sy);
    MoveTo(sx, sy);
    ASSERT_NE(NoteTool(*view)->pPreviewCommand, nullptr) << "no preview before the save";
    // An edit first, so that Ctrl+S has something to save.
    Click(sx, sy);
    ASSERT_EQ(cell.voices[0].notes.GetCount(), notesBefore + 1);
    // Over the note just entered, a line lower: the preview adds a pitch.
    int px = 0, py = 0;
    CellPoint(*view, cell, t, 0.25f, px, py);
    MoveTo(px, py);
    ASSERT_NE(NoteTool(*view)->pPreviewCommand, nullptr) << "no preview of the chord's pitch";
    Key("ctrl+s");
    Shot("saved");
    ASSERT_TRUE(std::ifstream(path).good()) << "Ctrl+S wrote nothing";
    EXPECT_TRUE(s.bUnmodified);
    EXPECT_EQ(main->nToolID, static_cast<MVToolID>(14));
    MVInsertPitchOperation* op = NoteTool(*view);
    ASSERT_NE(op, nullptr) << "the save ended the note tool";
    EXPECT_NE(op->pPreviewCommand, nullptr) << "the preview did not come back";
    // The file holds the one note clicked, not the preview over it.
    std::unique_ptr<MVScore> saved = Reload(path);
    const MVVoice& kept = saved->GetCell(1, 0)->voices[0];
    EXPECT_EQ(kept.notes.GetCount(), notesBefore + 1);
    for (const MVNote* n = kept.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
        EXPECT_EQ(n->pitches.GetCount(), 1u) << "the preview's pitch was saved";
    // The next click enters the pitch instead of selecting the bar.
    Click(px, py);
    uint32_t chords = 0;
    for (const MVNote* n = cell.voices[0].notes.GetHead(); n; n = static_cast<const MVNote*>(n->next))
        chords += n->pitches.GetCount() == 2;
    EXPECT_EQ(chords, 1u) << "the click after the save entered nothing";
    EXPECT_FALSE(view->HasBarSelection()) << "the click selected the bar";
}


// The digit keys choose the note tools, a note selected or not (the key
// map's rows); the selected note's value is changed from the Duration items
// (Notation > More Symbols > Duration, or the note's own menu).
TEST_F(MVScoreEntryGui, ADigitWithANoteSelectedChoosesTheToolAndDurationChangesTheNote)
{
    MVEditorView* view = Import("01a-Pitches-Pitches.xml");
    if (!view)
        GTEST_SKIP() << "the MusicXML test suite is not there";
    MVScore& s = *view->pScore;
    MVNote* note = s.GetCell(1, 0)->voices[0].notes.GetHead();
    ASSERT_TRUE(note && note->pitches.GetCount() == 1);
    const MVNoteType type = note->noteType;
    ASSERT_NE(type, MVNoteTypeHalf);
    auto selectNote = [&] {
        main->SetTool(kMVToolSelection, 0);
        Settle();
        int sx = 0, sy = 0;
        HeadPoint(*view, *note->pitches[0], sx, sy);
        Click(sx, sy);
    };
    selectNote();
    ASSERT_EQ(view->nSelectionCount, 1u) << "the click selected nothing";
    Key("2");
    EXPECT_EQ(main->nToolID, static_cast<MVToolID>(12)) << "2 did not choose the half note";
    EXPECT_EQ(note->noteType, type) << "the digit changed the note";
    // The menu's Duration > Half/Minim on the selected note.
    selectNote();
    ASSERT_EQ(view->nSelectionCount, 1u);
    main->Command(2104, 0);
    Settle();
    EXPECT_EQ(note->noteType, MVNoteTypeHalf);
    Shot("half");
    const std::string path = m_scratch.Root() + "/half.mvd";
    ASSERT_TRUE(view->Save(path.c_str(), false, false));
    std::unique_ptr<MVScore> saved = Reload(path);
    EXPECT_EQ(saved->GetCell(1, 0)->voices[0].notes.GetHead()->noteType, MVNoteTypeHalf);
}



// 43d: the voice that moves between the staves leaves hidden rests where it
// is on the other stave. An eighth clicked on one takes its place; one
// clicked inside a hidden quarter's time sounds there, the rest keeping
// what is left before it; nothing later moves, in the view and in the
// saved file.
TEST_F(MVScoreEntryGui, ANoteGoesOverAHiddenRestAndInsideItsTime)
{
    MVEditorView* view = Import("43d-MultiStaff-StaffChange.xml");
    if (!view)
        GTEST_SKIP() << "the MusicXML test suite is not there";
    MVScore& s = *view->pScore;
    MVCell& cell = *s.GetCell(0, 1);
    const MVVoice& voice = cell.voices[1];
    const std::string before = VoiceText(voice);
    ASSERT_EQ(before, "0:0.5 h0.5:0.5 1:0.5 h1.5:1 h2.5:0.5 3:0.5 3.5:0.5 ");
    auto nth = [&](unsigned i) {
        const MVNote* n = voice.notes.GetHead();
        for (unsigned k = 0; n && k < i; ++k)
            n = static_cast<const MVNote*>(n->next);
        return n;
    };
    Key("ctrl+2");
    main->SetTool(static_cast<MVToolID>(16), 0);
    Settle();
    ASSERT_NE(NoteTool(*view), nullptr);
    int sx = 0, sy = 0;
    // On the hidden eighth rest, the middle line.
    CellPoint(*view, cell, nth(1)->GetBarPosition(), 0.5f, sx, sy);
    MoveTo(sx, sy);
    EXPECT_NE(NoteTool(*view)->pPreviewCommand, nullptr) << "no preview over the hidden rest";
    Click(sx, sy);
    Shot("on-the-rest");
    EXPECT_EQ(VoiceText(voice), "0:0.5 0.5:0.5 1:0.5 h1.5:1 h2.5:0.5 3:0.5 3.5:0.5 ");
    // Halfway between the hidden quarter and the hidden eighth after it.
    const float inside = (nth(3)->GetBarPosition() + nth(4)->GetBarPosition()) / 2;
    CellPoint(*view, cell, inside, 0.5f, sx, sy);
    Click(sx, sy);
    Shot("inside-its-time");
    const std::string entered = "0:0.5 0.5:0.5 1:0.5 h1.5:0.5 2:0.5 h2.5:0.5 3:0.5 3.5:0.5 ";
    EXPECT_EQ(VoiceText(voice), entered);
    const std::string path = m_scratch.Root() + "/43d.mvd";
    ASSERT_TRUE(view->Save(path.c_str(), false, false));
    std::unique_ptr<MVScore> saved = Reload(path);
    EXPECT_EQ(VoiceText(saved->GetCell(0, 1)->voices[1]), entered);
    // The upper stave's part of the voice, as it was.
    EXPECT_EQ(VoiceText(saved->GetCell(0, 0)->voices[1]), VoiceText(s.GetCell(0, 0)->voices[1]));
    Key("ctrl+z");
    Key("ctrl+z");
    EXPECT_EQ(VoiceText(voice), before);
}


// A crescendo drawn with its tool from the first note of a bar to its last
// (clicks on heads at different heights): level at the stave's dynamic
// line, under the stave and the heads it spans, the wedge's ends at one
// height, in the window and in the saved file.
TEST_F(MVScoreEntryGui, AHairpinDrawnFromNoteToNoteIsLevel)
{
    MVEditorView* view = Import("01a-Pitches-Pitches.xml");
    if (!view)
        GTEST_SKIP() << "the MusicXML test suite is not there";
    MVScore& s = *view->pScore;
    MVCell& cell = *s.GetCell(1, 0);
    const MVNote* first = cell.voices[0].notes.GetHead();
    const MVNote* last = first;
    while (last && last->next)
        last = static_cast<const MVNote*>(last->next);
    ASSERT_TRUE(first && last && first != last);
    ASSERT_NE(first->pitches[0]->step, last->pitches[0]->step);
    main->SetTool(static_cast<MVToolID>(50), 0);
    Settle();
    int ax = 0, ay = 0, bx = 0, by = 0;
    HeadPoint(*view, *first->pitches[0], ax, ay);
    HeadPoint(*view, *last->pitches[0], bx, by);
    Click(ax, ay);
    MoveTo((ax + bx) / 2, (ay + by) / 2);
    Click(bx, by);
    Shot("hairpin");
    ASSERT_EQ(s.hairpins.GetCount(), 1u);
    const MVHairpin& hairpin = *s.hairpins[0];
    ASSERT_GE(hairpin.points.GetCount(), 2u);
    const float y0 = hairpin.GetStart()->binding.y;
    const float y1 = hairpin.GetEnd()->binding.y;
    std::printf("ends at %g and %g stave heights below the top line\n", y0, y1);
    EXPECT_NEAR(y0, y1, 1e-4);
    ASSERT_FALSE(hairpin.links.IsEmpty());
    ASSERT_NE(hairpin.links[0], nullptr);
    const MVNodeLink::Item* item = hairpin.links[0]->Find(view->pRootNode);
    const auto* node = item ? dynamic_cast<const MVHairpinNode*>(item->GetNode()) : nullptr;
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetPointCount(), 3u);
    const LPointTemplate<float>* p = node->GetPoints();
    // An opening wedge: the point, and both lines' open ends one above the
    // other.
    EXPECT_NEAR(p[0].x, p[2].x, 1e-3);
    EXPECT_NEAR((p[0].y + p[2].y) / 2, p[1].y, 1e-3) << "the wedge tilts";
    // Under the stave and clear of every head it spans, not at the height
    // of the heads clicked.
    EXPECT_GT(y0, 1.0f);
    for (const MVNote* n = first; n; n = static_cast<const MVNote*>(n->next))
        EXPECT_GT(y0, MVPitchStaveHeightFromPosition(n->pitches[0]) + 0.25f);
    // The same height in the printed page's scene.
    const std::string path = m_scratch.Root() + "/hairpin.mvd";
    ASSERT_TRUE(view->Save(path.c_str(), false, false));
    std::unique_ptr<MVScore> saved = Reload(path);
    ASSERT_EQ(saved->hairpins.GetCount(), 1u);
    EXPECT_NEAR(saved->hairpins[0]->GetStart()->binding.y, saved->hairpins[0]->GetEnd()->binding.y, 1e-4);
    EXPECT_NEAR(saved->hairpins[0]->GetStart()->binding.y, y0, 1e-4);
}


// Strict Auto Format (Edit > Auto Format) on 01a, bars of four quarters: a
// half note clicked between the third and fourth quarter of bar 2 takes the
// fourth's time and goes on, tied, over the first beat of bar 3; every bar
// keeps its meter and every later onset stays (read back from the saved
// file), and one undo step takes it all back. Delete then leaves a rest.
TEST_F(MVScoreEntryGui, StrictEntryIntoAFullBarTiesTheOverflowIntoTheNextBar)
{
    MVEditorView* view = Import("01a-Pitches-Pitches.xml");
    if (!view)
        GTEST_SKIP() << "the MusicXML test suite is not there";
    MVScore& s = *view->pScore;
    ASSERT_GE(s.barCount, 4u);
    main->Command(1383, 0);
    Settle();
    ASSERT_TRUE(s.bStrictMode);
    std::vector<std::string> before;
    for (uint32_t b = 0; b < s.barCount; ++b)
        before.push_back(VoiceText(s.GetCell(b, 0)->voices[0]));
    ASSERT_EQ(before[1], "0:1 1:1 2:1 3:1 ");
    MVCell& cell = *s.GetCell(1, 0);
    const MVNote* third = cell.voices[0].notes.GetHead();
    third = static_cast<const MVNote*>(third->next->next);
    const MVNote* fourth = static_cast<const MVNote*>(third->next);
    const int32_t steps = view->commandStack.currentIndex;
    main->SetTool(static_cast<MVToolID>(12), 0);
    Settle();
    int sx = 0, sy = 0;
    CellPoint(*view, cell, (third->GetBarPosition() + fourth->GetBarPosition()) / 2, 0.0f, sx, sy);
    MoveTo(sx, sy);
    Click(sx, sy);
    Shot("entered");
    EXPECT_EQ(view->commandStack.currentIndex, steps + 1) << "not one undo step";
    auto check = [&](const MVScore& score, const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(VoiceText(score.GetCell(1, 0)->voices[0]), "0:1 1:1 2:1 3:1 ");
        EXPECT_EQ(VoiceText(score.GetCell(2, 0)->voices[0]), "0:1 1:1 2:1 3:1 ");
        for (uint32_t b = 3; b < score.barCount && b < before.size(); ++b)
            EXPECT_EQ(VoiceText(score.GetCell(b, 0)->voices[0]), before[b]) << "bar " << b;
        EXPECT_EQ(score.barCount, uint32_t(before.size()));
        // Beat 4 of bar 2 tied to beat 1 of bar 3, one pitch, the top line.
        const MVNote* a = score.GetCell(1, 0)->voices[0].notes.GetHead();
        while (a && a->next)
            a = static_cast<const MVNote*>(a->next);
        const MVNote* b = score.GetCell(2, 0)->voices[0].notes.GetHead();
        ASSERT_TRUE(a && b && a->pitches.GetCount() == 1 && b->pitches.GetCount() == 1);
        EXPECT_EQ(a->pitches[0]->step, b->pitches[0]->step);
        ASSERT_NE(a->pitches[0]->Marks().tie, nullptr) << "no tie over the bar line";
    };
    check(s, "in the view");
    const std::string path = m_scratch.Root() + "/strict.mvd";
    ASSERT_TRUE(view->Save(path.c_str(), false, false));
    std::unique_ptr<MVScore> saved = Reload(path);
    check(*saved, "in the file");
    Key("ctrl+z");
    for (uint32_t b = 0; b < s.barCount && b < before.size(); ++b)
        EXPECT_EQ(VoiceText(s.GetCell(b, 0)->voices[0]), before[b]) << "bar " << b << " after undo";

    // Delete on a selected note leaves a rest of its value.
    main->SetTool(kMVToolSelection, 0);
    Settle();
    MVNote* second = static_cast<MVNote*>(cell.voices[0].notes.GetHead()->next);
    HeadPoint(*view, *second->pitches[0], sx, sy);
    Click(sx, sy);
    ASSERT_EQ(view->nSelectionCount, 1u);
    Key("Delete");
    EXPECT_EQ(VoiceText(cell.voices[0]), "0:1 r1:1 2:1 3:1 ");
    Key("ctrl+z");
    EXPECT_EQ(VoiceText(cell.voices[0]), "0:1 1:1 2:1 3:1 ");
}


// The same on a score another program wrote: MuseScore 3's demo fugue
// exported as MusicXML by mscore3. In the first full bar of the upper
// voice that ends in two notes, a note of twice the last one's value
// clicked between them: both bars hold their meter, the last note of the
// bar is tied over the bar line, and every later bar of every stave is as
// it was, in the view and in the saved file.
TEST_F(MVScoreEntryGui, StrictEntryOnAnExportedDemoScoreKeepsTheLaterBars)
{
    const std::string demo = "/usr/share/mscore3-3.2/demos/Fugue_1.mscx";
    if (!std::ifstream(demo).good() || !HasProgram("mscore3"))
        GTEST_SKIP() << "MuseScore 3 and its demo scores are not installed";
    const std::string xml = m_scratch.Root() + "/Fugue_1.musicxml";
    const testsupport::ProgramRun run = testsupport::RunProgram({"mscore3", "-o", xml, demo});
    ASSERT_TRUE(std::ifstream(xml).good()) << run.output;
    main->Load(xml.c_str());
    ASSERT_TRUE(Until([&] {
        MVScoreWindow* w = main->GetFocusedScoreWindow();
        return w && w->view.pScore && w->view.pScore->barCount > 4 && w->view.GetWidth() > 0;
    }));
    Settle();
    MVEditorView& view = main->GetFocusedScoreWindow()->view;
    MVScore& s = *view.pScore;
    main->Command(1383, 0);
    Settle();
    ASSERT_TRUE(s.bStrictMode);
    // The bar: full, three notes or more, no tuplet, the last two sounding,
    // the last without dots and shorter than a whole note.
    uint32_t bar = 0;
    const MVNote* penultimate = nullptr;
    const MVNote* last = nullptr;
    for (uint32_t b = 0; b + 3 < s.barCount && !last; ++b) {
        const MVVoice& voice = s.GetCell(b, 0)->voices[0];
        if (voice.notes.GetCount() < 3 || !s.IsVoiceFull(&voice))
            continue;
        bool tuplet = false;
        const MVNote* a = nullptr;
        const MVNote* z = voice.notes.GetHead();
        for (; z->next; z = static_cast<const MVNote*>(z->next)) {
            tuplet = tuplet || z->tuplet;
            a = z;
        }
        // Room between the two for a click that hits neither.
        if (!tuplet && !z->tuplet && !a->IsRest() && !z->IsRest() && z->dots == 0 && z->noteType > MVNoteTypeWhole &&
            a->pitches.GetCount() && z->pitches.GetCount() && z->GetBarPosition() - a->GetBarPosition() > 0.9f) {
            bar = b;
            penultimate = a;
            last = z;
        }
    }
    ASSERT_NE(last, nullptr) << "no bar to enter into";
    std::printf("bar %u: %s\n", bar + 1, VoiceText(s.GetCell(bar, 0)->voices[0]).c_str());
    std::vector<std::string> later;
    for (uint32_t b = bar + 2; b < s.barCount; ++b)
        for (uint32_t st = 0; st < s.staveCount; ++st)
            for (const MVVoice& voice : s.GetCell(b, st)->voices)
                later.push_back(VoiceText(voice));
    const uint32_t bars = s.barCount;
    const float length = static_cast<float>(MVBarLength(*s.GetBar(bar)));
    main->SetTool(static_cast<MVToolID>(10 + 2 * (last->noteType - 1)), 0);
    Settle();
    MVCell& cell = *s.GetCell(bar, 0);
    view.ScrollShowBar(*cell.bar);
    Settle();
    int sx = 0, sy = 0;
    CellPoint(view, cell, (penultimate->GetBarPosition() + last->GetBarPosition()) / 2, -0.25f, sx, sy);
    MoveTo(sx, sy);
    Click(sx, sy);
    Shot("entered");
    std::printf("after: %s| %s\n", VoiceText(s.GetCell(bar, 0)->voices[0]).c_str(),
                VoiceText(s.GetCell(bar + 1, 0)->voices[0]).c_str());
    auto check = [&](const MVScore& score, const char* where) {
        SCOPED_TRACE(where);
        EXPECT_EQ(score.barCount, bars);
        for (uint32_t b = bar; b <= bar + 1; ++b)
            EXPECT_NEAR(score.GetTotalNoteTime(&score.GetCell(b, 0)->voices[0]), length, 3.0f) << "bar " << b + 1;
        const MVNote* end = score.GetCell(bar, 0)->voices[0].notes.GetHead();
        while (end && end->next)
            end = static_cast<const MVNote*>(end->next);
        ASSERT_TRUE(end && end->pitches.GetCount());
        EXPECT_NE(end->pitches[0]->Marks().tie, nullptr) << "not tied over the bar line";
        size_t i = 0;
        for (uint32_t b = bar + 2; b < score.barCount; ++b)
            for (uint32_t st = 0; st < score.staveCount; ++st)
                for (const MVVoice& voice : score.GetCell(b, st)->voices)
                    if (i < later.size())
                        EXPECT_EQ(VoiceText(voice), later[i++]) << "bar " << b + 1 << " stave " << st + 1;
    };
    check(s, "in the view");
    const std::string path = m_scratch.Root() + "/fugue.mvd";
    ASSERT_TRUE(view.Save(path.c_str(), false, false));
    std::unique_ptr<MVScore> saved = Reload(path);
    check(*saved, "in the file");
}

} // namespace
