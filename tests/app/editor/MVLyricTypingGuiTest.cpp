// The lyrics tool in the main window on a real X server: a click below the
// first note and typed text give syllables on consecutive notes, and a
// selected slur deleted comes back with Ctrl+Z as the same saved bytes.

#include <gtest/gtest.h>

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
#include "mac/LImagePainter.h"
#include "platform/PImage.h"
#include "platform/PKeyboard.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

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
    static std::string Text(const MVLyric* l) { return l && l->text.GetString() ? l->text.GetString() : "<none>"; }

    bool m_restoreLayout = false;
};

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

} // namespace
