// Free lyrics on the real X clipboard, read and offered by another program
// (xclip): what a copy offers under the private type is the free-lyrics
// container, bytes offered under that type paste as lyrics, and plain text
// offered by xclip pastes into the lyric box with Ctrl+V.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/files/MVClipboardCopy.h"
#include "app/files/MVFreeLyricsClipboard.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/tools/MVLyricOperations.h"
#include "mac/windows/LClipboard.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ProcessGroup.h"
#include "tests/support/ScratchHome.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Runs the editor view against a GTK backend on a private server, so that a separate xclip process
// can act as the other side of the clipboard.
class MVFreeLyricsClipboardGui : public LGtkPrivateServerFixture {
protected:
    void SetUp() override
    {
        LGtkPrivateServerFixture::SetUp();
        // GTEST_SKIP and a failed ASSERT in the base SetUp return from that function only, so both
        // outcomes are checked before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!HasProgram("xclip"))
            GTEST_SKIP() << "xclip is not installed";
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        view = std::make_unique<MVEditorView>(main, "");
        main.pFocusedView = view.get();
        delete view->pScore;
        view->pScore = mvtest::ScoreBuilder()
                           .Part("Voice", {mvtest::Standard()})
                           .Bars(2)
                           .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                           .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {36})
                           .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {37})
                           .Build()
                           .release();
        view->UpdateScene();
    }
    void TearDown() override
    {
        // The dialog must not keep a pointer to the view that the next line destroys. After a
        // skipped SetUp the view is still null and reset() does nothing.
        main.pFocusedView = nullptr;
        view.reset();
        // The clipboard object keeps the backend's pasteboard, and with it
        // the backend, past the test.
        if (LMacPasteBoard* board = LClipboardGetMacPasteBoard())
            board->SetPasteBoard(nullptr);
        LGtkPrivateServerFixture::TearDown();
        m_scratch.Restore();
    }
    // Finds note i of the first voice on stave 0 by walking the list, or null when the bar holds
    // fewer: Note(0, 1) is the note at 1.5, while Note(1, 1) is null.
    MVNote* Note(unsigned bar, unsigned i)
    {
        MVNote* n = view->pScore->GetCell(bar, 0)->voices[0].notes.GetHead();
        for (unsigned k = 0; n && k < i; ++k)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
    // Adds a verse 1 lyric under the note. Text and binding are set before the lyric is attached,
    // and the scene is rebuilt after the change is committed so that the view shows it.
    void AddLyric(MVNote* note, const char* text)
    {
        MVScore& s = *view->pScore;
        MVLyric* l = s.CreateLyric(1);
        s.SetLyricString(*l, text);
        MVCellBinding b;
        b.note = note;
        b.y = s.GetDefaultLyricYPos(*note, 1);
        s.SetLyricBinding(*l, b);
        s.AttachLyric(l, nullptr);
        s.CommitChange();
        view->UpdateScene();
    }
    // xclip runs while the main loop serves the selection; its output.
    std::string XclipOut(const std::vector<std::string>& args)
    {
        const std::string log = m_scratch.Root() + "/xclip.out";
        testsupport::ProcessGroup xclip;
        EXPECT_TRUE(xclip.Start(args, {}, log));
        // xclip gets its data from this process, so the wait has to keep the main loop turning; a
        // blocking wait would leave both sides waiting for each other.
        Until([&] { return !xclip.Running(); });
        EXPECT_FALSE(xclip.Running());
        // Binary mode and the stream iterators keep zero bytes and line ends as they are, since
        // the clipboard data is not text.
        std::ifstream in(log, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    testsupport::ScratchHome m_scratch{"MVFreeLyricsClipboardGuiTest."};
    MainDialog main;
    std::unique_ptr<MVEditorView> view;
};

TEST_F(MVFreeLyricsClipboardGui, XclipReadsTheChunkOffersLyricsBackAndPlainTextPastesInTheBox)
{
    AddLyric(Note(0, 0), "Hal");
    AddLyric(Note(0, 1), "le");
    view->SetBarSelection(0, 1, 0);
    view->CopyAsFreeLyrics();

    LVector<MVFreeLyricEntry> entries;
    // The expected bytes are built straight from the same cell, without the clipboard. The strings
    // below are compared by length and content, so zero bytes inside them do not end the
    // comparison.
    view->SaveFreeLyrics(*view->pScore->GetCell(0, 0), entries);
    LSizedArray<unsigned char> expected;
    ASSERT_TRUE(MVFreeLyricsBytes(entries, expected));
    const std::string read =
        XclipOut({"xclip", "-selection", "clipboard", "-t", kMVClipboardSelectionType, "-o"});
    EXPECT_EQ(read, std::string(expected.Get(), expected.Get() + expected.GetSize()));

    // The same bytes offered by xclip paste as lyrics on bar 1.
    const std::string file = m_scratch.Root() + "/offer.clip";
    {
        // The block closes the file, which writes out its buffer before xclip opens it.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(expected.Get()), static_cast<std::streamsize>(expected.GetSize()));
    }
    testsupport::ProcessGroup offer;
    // With -quiet xclip stays in the foreground, so the process group still holds it and Kill can
    // end the offer.
    ASSERT_TRUE(offer.Start({"xclip", "-quiet", "-selection", "clipboard", "-t", kMVClipboardSelectionType, "-i",
                             file},
                            {}, m_scratch.Root() + "/offer.log"));
    ASSERT_TRUE(Until([&] { return view->IsFreeLyricsCopied(); }));
    view->PasteFreeLyrics(*Note(1, 0));
    const MVLyric* pasted = Note(1, 0)->SearchLyricVerse(1);
    ASSERT_NE(pasted, nullptr);
    EXPECT_STREQ(pasted->text.GetString(), "Hal");
    // Ends the first offer before the next xclip claims the same selection.
    offer.Kill();

    // Plain text offered by xclip goes into the lyric box with Ctrl+V. One
    // test for both: the GTK backend is made once a process here.
    const std::string text = m_scratch.Root() + "/text.txt";
    {
        std::ofstream out(text);
        out << "jubi";
    }
    testsupport::ProcessGroup plain;
    ASSERT_TRUE(plain.Start({"xclip", "-quiet", "-selection", "clipboard", "-i", text}, {},
                            m_scratch.Root() + "/text.log"));
    // xclip starts in its own time, so the paste waits until the clipboard reports text.
    ASSERT_TRUE(Until([] { return LClipboard::HasText(); }));
    MVCellBinding b;
    b.note = Note(0, 0);
    b.y = view->pScore->GetDefaultLyricYPos(*Note(0, 0), 2);
    // Verse 2 is still free on this note, whose verse 1 holds "Hal", so the box starts without
    // text and must contain exactly the pasted word.
    view->StartOperation(MVCreateLyricTextOperation(2, Note(0, 0)->GetCell(), b));
    auto* op = dynamic_cast<MVLyricTextOperation*>(view->pOperation);
    ASSERT_NE(op, nullptr);
    EXPECT_TRUE(view->EvKeyDown(LKey('V' | kLKeyCommand)));
    EXPECT_STREQ(op->GetText(), "jubi");
    view->EvKeyDown(LKey(LKeyValueOfCode(kLKeyCodeEscape)));
    // Escape closes the box but keeps what was entered: the text is now a lyric of the note.
    EXPECT_STREQ(Note(0, 0)->SearchLyricVerse(2)->text.GetString(), "jubi");
    plain.Kill();
}

} // namespace
