// The lyrics tool in the main window on a real X server: a click below the
// first note and typed text give syllables on consecutive notes, and a
// selected slur deleted comes back with Ctrl+Z as the same saved bytes; on
// a piano staff of the public MusicXML suite, syllables typed in the gap
// under the upper stave stay on it, and what is typed on past the last
// note goes to the window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/editor/MVEditorView.h"
#include "app/files/MVScoreFile.h"
#include "app/mainwindow/MainDialog.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/tools/MVLyricOperations.h"
#include "mac/dialogs/LAlert.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PKeyboard.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/XDriver.h"

namespace {

using mvtest::ReadAll;

class MVLyricTypingGui : public mvtest::MainWindowGui {
protected:
    MVLyricTypingGui() : MainWindowGui("MVLyricTypingGui") {}
    void TearDown() override
    {
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
            main = nullptr;
        }
        if (m_restoreLayout)
            std::system("setxkbmap us >/dev/null 2>&1");
        MainWindowGui::TearDown();
    }
    MVScoreWindow* Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        w->view.pScore = mvtest::ScoreBuilder()
                             .Part("Voice", {mvtest::Standard()})
                             .Bars(3)
                             .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                             .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37})
                             .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {36})
                             .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {38})
                             .Build()
                             .release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        EXPECT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        Settle();
        return w;
    }
    MVNote* Note(MVEditorView& view, unsigned bar, unsigned i)
    {
        MVNote* n = view.pScore->GetCell(bar, 0)->voices[0].notes.GetHead();
        for (unsigned k = 0; n && k < i; ++k)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
    MVLyricTextOperation* StartTyping(MVEditorView& view);
    // Screen rows and columns of a bar of two staves: the bar's ends, the
    // treble's bottom line, the bass from a quarter space above its top
    // line to below its heads on the third space.
    struct Places {
        int left = 0, right = 0, trebleBottom = 0, bassTop = 0, bassHeads = 0;
    };
    Places PlacesOf(MVEditorView& view, const MVCell& upper, const MVCell& lower)
    {
        const MVBar& bar = *upper.bar;
        const float h = view.pScore->staveHeight;
        Places p;
        int ignored = 0;
        ScreenPoint(view, upper.pageX, upper.pageY + h, p.left, p.trebleBottom);
        ScreenPoint(view,
                    upper.pageX + (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin + bar.bodyWidth) * h,
                    upper.pageY, p.right, ignored);
        ScreenPoint(view, lower.pageX, lower.pageY - 0.25f * h, ignored, p.bassTop);
        ScreenPoint(view, lower.pageX, lower.pageY + 0.75f * h, ignored, p.bassHeads);
        return p;
    }
    static std::string Text(const MVLyric* l) { return l && l->text.GetString() ? l->text.GetString() : "<none>"; }

    bool m_restoreLayout = false;
};

// A file of the public MusicXML suite beside the source tree (or beside the
// folder of worktrees it is in); "" when missing.
std::string MusicXMLSuiteFile(const char* name)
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

// Whether the w x h pixels at (ax, ay) of a are those at (bx, by) of b
// (screen pixels; the page may have moved between the shots).
bool SameRegion(const testsupport::ScreenImage& a, int ax, int ay, const testsupport::ScreenImage& b, int bx, int by,
                int w, int h)
{
    if (a.rgb.empty() || b.rgb.empty() || w <= 0 || h <= 0)
        return false;
    if (ax < 0 || ay < 0 || bx < 0 || by < 0 || ax + w > a.width || ay + h > a.height || bx + w > b.width ||
        by + h > b.height)
        return false;
    for (int row = 0; row < h; ++row)
        for (int col = 0; col < w * 3; ++col)
            if (a.rgb[(static_cast<size_t>(ay + row) * a.width + ax) * 3 + col] !=
                b.rgb[(static_cast<size_t>(by + row) * b.width + bx) * 3 + col])
                return false;
    return true;
}

// With the lyrics tool, a click below the first note at the first verse's
// height: the box that opens there, or null.
MVLyricTextOperation* MVLyricTypingGui::StartTyping(MVEditorView& view)
{
    MVScore& s = *view.pScore;
    main->SetTool(static_cast<MVToolID>(35), 0);
    Settle();
    if (!dynamic_cast<MVLyricTextOperation*>(view.pOperation))
        return nullptr;
    MVNote* first = Note(view, 0, 0);
    const MVCell& cell = *first->GetCell();
    const MVBar& bar = *cell.bar;
    const float h = s.staveHeight;
    const float x = cell.pageX + (bar.clefWidth + bar.keyWidth + bar.timeWidth + bar.repeatMargin +
                                  first->GetBarPosition()) * h;
    const float y = cell.pageY + s.GetDefaultLyricYPos(*first, 1) * h;
    int sx = 0, sy = 0;
    ScreenPoint(view, x, y, sx, sy);
    Click(sx, sy);
    auto* op = dynamic_cast<MVLyricTextOperation*>(view.pOperation);
    return op && op->IsEditing() ? op : nullptr;
}

TEST_F(MVLyricTypingGui, TypedSyllablesAndASlurDeletedAndBack)
{
    MVScoreWindow* w = Open();
    MVEditorView& view = w->view;
    MVScore& s = *view.pScore;
    MVLyricTextOperation* op = StartTyping(view);
    ASSERT_NE(op, nullptr);

    ASSERT_EQ(Xdotool("type --delay 30 'Hal-le lu'"), 0);
    Settle();
    Shot("typing");
    EXPECT_STREQ(op->GetText(), "lu");
    ASSERT_EQ(Xdotool("key Escape"), 0);
    Settle();

    const MVLyric* a = Note(view, 0, 0)->SearchLyricVerse(1);
    const MVLyric* b = Note(view, 0, 1)->SearchLyricVerse(1);
    const MVLyric* c = Note(view, 0, 2)->SearchLyricVerse(1);
    EXPECT_EQ(Text(a), "Hal");
    EXPECT_TRUE(a && a->bHyphen);
    EXPECT_EQ(Text(b), "le");
    EXPECT_TRUE(b && !b->bHyphen);
    EXPECT_EQ(Text(c), "lu");
    Headless(view, m_shots + "/engraved.png");
    Shot("typed");

    // A slur clicked with the selection tool goes with Delete; Ctrl+Z
    // brings back the same saved bytes.
    main->SetTool(kMVToolSelection, 0);
    MVSlur* slur = mvtest::AttachTestSlur(s, Note(view, 0, 1), Note(view, 0, 2));
    ASSERT_NE(slur, nullptr);
    s.bLayoutDirty = true;
    s.CommitChange();
    view.UpdateScene();
    Settle();
    const std::string before = m_scratch.Root() + "/before.mvd";
    const std::string after = m_scratch.Root() + "/after.mvd";
    ASSERT_TRUE(view.Save(before.c_str(), false, false));
    ASSERT_FALSE(slur->links.GetCount() == 0);
    // Selected as a click on it selects it; Delete goes through the
    // window's own key handling and its key map.
    view.Select(slur->links[0]);
    Settle();
    Shot("slur-selected");
    ASSERT_EQ(view.nSelectionCount, 1u);
    ASSERT_EQ(Xdotool("key Delete"), 0);
    Settle();
    EXPECT_EQ(Note(view, 0, 1)->Marks().slurs.GetCount(), 0u);
    ASSERT_EQ(Xdotool("key ctrl+z"), 0);
    Settle();
    EXPECT_EQ(Note(view, 0, 1)->Marks().slurs.GetCount(), 1u);
    ASSERT_TRUE(view.Save(after.c_str(), false, false));
    EXPECT_TRUE(ReadAll(before) == ReadAll(after)) << "the saved bytes differ after undo";
    Shot("slur-back");
}

TEST_F(MVLyricTypingGui, ADeadKeyComposesThroughTheInputMethod)
{
    MVScoreWindow* w = Open();
    MVEditorView& view = w->view;
    MVLyricTextOperation* op = StartTyping(view);
    ASSERT_NE(op, nullptr);
    // A layout with dead keys of its own (the apostrophe key is the dead
    // acute, the grave key the dead grave).
    if (!HasProgram("setxkbmap"))
        GTEST_SKIP() << "setxkbmap is not installed";
    ASSERT_EQ(std::system("setxkbmap us -variant intl >/dev/null 2>&1"), 0);
    m_restoreLayout = true;
    ASSERT_TRUE(Until([] {
        PKeyboardLayout* layout = PKeyboardGetCurrentLayout();
        return layout && layout->CharacterForKeyCode(39, 0) == U'\u00B4'; // the quote key
    }));
    Settle();
    // The dead key waits for the next one; the two make one character.
    ASSERT_EQ(Xdotool("key --delay 30 c a f dead_acute e"), 0);
    Settle();
    Shot("composed");
    EXPECT_STREQ(op->GetText(), "caf\xC3\xA9");
    ASSERT_EQ(Xdotool("key --delay 30 space dead_grave a space"), 0);
    Settle();
    ASSERT_EQ(Xdotool("key Escape"), 0);
    Settle();
    EXPECT_EQ(Text(Note(view, 0, 0)->SearchLyricVerse(1)), "caf\xC3\xA9");
    EXPECT_EQ(Text(Note(view, 0, 1)->SearchLyricVerse(1)), "\xC3\xA0");
    // What the file keeps.
    const std::string path = m_scratch.Root() + "/composed.mvd";
    ASSERT_TRUE(view.Save(path.c_str(), false, false));
    MVScore loaded;
    ASSERT_EQ(MVLoadScore(&loaded, path.c_str()), 1);
    const MVCell* cell = loaded.GetCell(0, 0);
    ASSERT_TRUE(cell && cell->voices[0].notes.GetHead());
    EXPECT_EQ(Text(cell->voices[0].notes.GetHead()->SearchLyricVerse(1)), "caf\xC3\xA9");
}

// 61c of the suite: one part on a piano staff, four quarters a stave, each
// with its verse-1 syllable. A click at the second verse's height under
// the treble, in the gap above the bass, and "one two three four" typed:
// the four syllables go under the treble, none over the bass's top line
// and heads; the Space at the last note closes the box, and a key typed on
// ("t", the text tool's) reaches the window.
TEST_F(MVLyricTypingGui, SyllablesTypedUnderTheUpperOfTwoImportedStavesStayOnIt)
{
    const std::string suite = MusicXMLSuiteFile("61c-Lyrics-Pianostaff.xml");
    if (suite.empty())
        GTEST_SKIP() << "the MusicXML test suite (shared/testdata/musicxml-suite) is not there";
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr);
    const testsupport::XDriver x(display);
    const std::string xml = m_scratch.Root() + "/61c-Lyrics-Pianostaff.xml";
    {
        std::ifstream in(suite, std::ios::binary);
        std::ofstream(xml, std::ios::binary) << in.rdbuf();
    }
    main->Load(xml.c_str());
    ASSERT_TRUE(Until([&] {
        MVScoreWindow* w = main->GetFocusedScoreWindow();
        return w && w->view.pScore && w->view.pScore->staveCount == 2 && w->view.GetWidth() > 0;
    }));
    Settle();
    MVEditorView& view = main->GetFocusedScoreWindow()->view;
    MVScore& s = *view.pScore;
    const float h = s.staveHeight;
    MVCell* upper = s.GetCell(0, 0);
    MVCell* lower = s.GetCell(0, 1);
    ASSERT_TRUE(upper && lower);
    MVNote* first = upper->voices[0].notes.GetHead();
    ASSERT_NE(first, nullptr);
    // The lyrics tool chosen first: its hint shows in the info bar.
    main->SetTool(static_cast<MVToolID>(35), 0);
    Settle();
    ASSERT_NE(dynamic_cast<MVLyricTextOperation*>(view.pOperation), nullptr);
    // The pointer on the page above the music before the first shot.
    int sx = 0, sy = 0;
    ScreenPoint(view, upper->pageX, upper->pageY - 3 * h, sx, sy);
    ASSERT_EQ(Xdotool("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy)), 0);
    Settle();
    testsupport::ScreenImage opened, typed;
    ASSERT_TRUE(x.Screenshot(m_shots + "/opened.png", &opened));
    const Places then = PlacesOf(view, *upper, *lower);

    MVCellBinding at;
    at.note = first;
    const LPointTemplate<float> noteAt = _ComputeAbsolutionPositionFromCellBinding(at, s, upper);
    const float clickY = upper->pageY + s.GetDefaultLyricYPos(*first, 2) * h;
    ScreenPoint(view, noteAt.x + 0.2f * h, clickY, sx, sy);
    ASSERT_LT(sy, then.bassTop) << "the click is not in the gap";
    std::printf("the click: %d px below the treble's bottom line, %d px above the bass's top line\n",
                sy - then.trebleBottom, then.bassTop - sy);
    Click(sx, sy);
    auto* op = dynamic_cast<MVLyricTextOperation*>(view.pOperation);
    ASSERT_TRUE(op && op->IsEditing()) << "no box opened";
    EXPECT_EQ(op->pCell, upper) << "the box opened under the bass";
    const unsigned char verse = op->nCurrentVerse;

    // "t" is the text tool's key, Space playback's: while a syllable is
    // typed both stay in the box.
    ASSERT_EQ(Xdotool("type --delay 40 'one two three four'"), 0);
    Settle();
    Shot("four");
    EXPECT_EQ(main->nToolID, static_cast<MVToolID>(35));
    EXPECT_STREQ(op->GetText(), "four");
    ASSERT_EQ(Xdotool("key space"), 0);
    Settle();
    ASSERT_TRUE(x.Screenshot(m_shots + "/typed.png", &typed));
    op = dynamic_cast<MVLyricTextOperation*>(view.pOperation);
    ASSERT_NE(op, nullptr) << "the lyrics tool ended";
    EXPECT_FALSE(op->IsEditing()) << "the box stays open past the last note";

    // Typed on past the last note, a key goes to the window as any key
    // does: "t" chooses the text tool; the score stays as it was.
    const uint32_t steps = view.commandStack.count;
    ASSERT_EQ(Xdotool("key t"), 0);
    Settle();
    Shot("typed-on");
    EXPECT_EQ(main->nToolID, static_cast<MVToolID>(34)) << "the key typed on was dropped";
    EXPECT_EQ(dynamic_cast<MVLyricTextOperation*>(view.pOperation), nullptr);
    EXPECT_EQ(view.commandStack.count, steps);

    // On the screen: the bass's top line and heads as they opened, the
    // gap under the treble with the syllables (where the page now is).
    const Places now = PlacesOf(view, *upper, *lower);
    EXPECT_TRUE(SameRegion(opened, then.left, then.bassTop, typed, now.left, now.bassTop, then.right - then.left,
                           then.bassHeads - then.bassTop))
        << "something was drawn over the bass: " << m_shots << "/typed.png";
    EXPECT_FALSE(SameRegion(opened, then.left, then.trebleBottom + 2, typed, now.left, now.trebleBottom + 2,
                            then.right - then.left, then.bassTop - then.trebleBottom - 2))
        << "no syllables under the treble";

    // In the saved file: the four syllables of the verse on the treble, the
    // bass's own verse alone on the bass.
    const std::string path = m_scratch.Root() + "/typed.mvd";
    ASSERT_TRUE(view.Save(path.c_str(), false, false));
    MVScore loaded;
    ASSERT_EQ(MVLoadScore(&loaded, path.c_str()), 1);
    // Per note its lyrics as verse:text in verse order.
    std::string staves[2];
    for (unsigned stave = 0; stave < 2; ++stave)
        for (const MVVoice& voice : loaded.GetCell(0, stave)->voices)
            for (const MVNote* n = voice.notes.GetHead(); n; n = static_cast<const MVNote*>(n->next)) {
                std::vector<std::string> lyrics;
                for (const MVLyric* l = n->lyrics.GetHead(); l; l = l->next)
                    lyrics.push_back(std::to_string(l->verse) + ":" + Text(l));
                std::sort(lyrics.begin(), lyrics.end());
                for (const std::string& l : lyrics)
                    staves[stave] += l + ",";
                staves[stave] += " ";
            }
    // The file's verse is the first line (0); the one typed below it the next.
    EXPECT_EQ(verse, 1);
    EXPECT_EQ(staves[0], "0:tra,1:one, 0:la,1:two, 0:li,1:three, 0:ja!,1:four, ");
    EXPECT_EQ(staves[1], "0:TRA, 0:LA, 0:LI, 0:JA!, ");
}

} // namespace
