// Lyrics copied without their notes travel on the clipboard and paste
// onto consecutive notes; the text dialogs change a verse line's style or
// keep a text's baseline; deleting and aligning verses.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/MVCommand.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorPresenter.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVLyricTextDialogs.h"
#include "app/files/MVClipboardCopy.h"
#include "app/files/MVFreeLyricsClipboard.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "library/core/LSDF.h"
#include "library/core/LStream.h"
#include "platform/windows/PPasteboard.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Takes the place of the dialogs' user. Each Present writes the scripted values into the dialog it
// is handed and answers with ok, as if the user had typed them and pressed a button. With the
// defaults a dialog comes back unchanged and accepted. The fields keep their values between calls,
// so a test resets what a later step must not edit.
class ScriptedPresenter : public MVEditorPresenter {
public:
    bool RequestName(MVRequestName&) override { return false; }
    int Alert(const MVEditorAlert&) override { return -1; }
    bool EditBend(MVBendInfo&) override { return false; }
    bool Present(MVCellTextDialog& d) override
    {
        ++shown;
        if (cellFontSize > 0)
            d.font.size = cellFontSize;
        return ok;
    }
    // The edits go into d before ok is returned, so a dialog answered with ok false may still
    // carry changed values, and the caller has to discard them. A null lyricText means the text
    // stays as the dialog offered it.
    bool Present(MVLyricTextDialog& d) override
    {
        ++shown;
        if (lyricText)
            d.text = lyricText;
        if (recolour)
            d.colour = LGuiColor{0xFFFF, 0, 0};
        // A scripted size also makes the font bold, so one setting covers both size and style.
        // Zero leaves the font alone.
        if (lyricFontSize > 0) {
            d.font.size = lyricFontSize;
            d.font.style = LFontAttributes::kBold;
        }
        return ok;
    }
    bool Present(MVLyricStyleDialog& d) override
    {
        ++shown;
        // styleLine is an index into d.lines, and -1 touches no line. lyricFontSize is written
        // here without a check for zero, so set it together with styleLine.
        if (styleLine >= 0) {
            d.lines[styleLine].useDefault = false;
            d.lines[styleLine].font.size = lyricFontSize;
        }
        return ok;
    }
    bool ok = true;
    int shown = 0;
    float cellFontSize = 0;
    const char* lyricText = nullptr;
    bool recolour = false;
    float lyricFontSize = 0;
    int styleLine = -1;
};

class MVLyricTextActions : public LMacWindowFixture {
protected:
    // A failed ASSERT leaves SetUp early, and gtest then skips the test body but still runs
    // TearDown, which therefore has to cope with a null view. The scratch folders are put in place
    // before the glyphs are loaded and the view is made.
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        view = std::make_unique<MVEditorView>(main, "");
        main.pFocusedView = view.get();
        view->pPresenter = &presenter;
        // Two staves, three bars: stave 0 has two notes in bars 0 and 1 and
        // one in bar 2; stave 1 one note in bar 0.
        Use(mvtest::ScoreBuilder()
                .Part("Choir", {mvtest::Standard(), mvtest::Standard()})
                .Bars(3)
                .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
                .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {36})
                .Note(1, 0, 0, 0.5f, MVNoteTypeQuarter, {37})
                .Note(1, 0, 0, 1.5f, MVNoteTypeQuarter, {38})
                .Note(2, 0, 0, 0.5f, MVNoteTypeQuarter, {39})
                .Note(0, 1, 0, 0.5f, MVNoteTypeQuarter, {30})
                .Build());
    }
    void TearDown() override
    {
        // main holds a plain pointer to the view, so it is cleared before the view is destroyed.
        // The view goes before the window fixture it was made under, and the home folders are
        // restored last.
        main.pFocusedView = nullptr;
        view.reset();
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    // Replaces the view's score and takes ownership of the new one. The undo stack and the
    // selection are emptied while the old score still exists, because both can refer to objects in
    // it. MVLyric and MVNote pointers taken from the old score are dangling afterwards.
    void Use(std::unique_ptr<MVScore> score)
    {
        view->commandStack.Reset();
        view->Deselect(false);
        delete view->pScore;
        view->pScore = score.release();
        view->UpdateScene();
    }
    MVScore& Score() { return *view->pScore; }
    // Counts along the first voice's list, not by beat: Note(0, 0, 1) is the note built at 1.5 in
    // bar 0. An index past the end gives null, but the bar and stave themselves must exist.
    MVNote* Note(unsigned bar, unsigned stave, unsigned index)
    {
        MVNote* n = Score().GetCell(bar, stave)->voices[0].notes.GetHead();
        for (unsigned i = 0; n && i < index; ++i)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
    // Builds the lyric directly in the score, at the default height for its verse, and puts no
    // step on the view's command stack. Tests rely on that when they take commandStack.count
    // before calling this and compare it later.
    MVLyric* Lyric(MVNote* note, unsigned char verse, const char* text, bool extender = false)
    {
        MVLyric* l = Score().CreateLyric(verse);
        Score().SetLyricString(*l, text);
        l->bExtender = extender;
        MVCellBinding b;
        b.note = note;
        b.y = Score().GetDefaultLyricYPos(*note, verse);
        Score().SetLyricBinding(*l, b);
        Score().AttachLyric(l, nullptr);
        Score().CommitChange();
        view->UpdateScene();
        return l;
    }
    PPasteboard* Board() const { return m_backend->GetGeneralPasteboard(); }
    // Returns a copy, so the bytes stay usable after the clipboard is cleared or written again. A
    // clipboard without this flavour and one whose flavour is empty both give an empty vector.
    Bytes Clipboard() const
    {
        size_t n = 0;
        const unsigned char* d = Board()->GetItemFlavorData(Board()->FindItemWithFlavor(kMVClipboardSelectionType),
                                                            kMVClipboardSelectionType, &n);
        return d ? Bytes(d, d + n) : Bytes();
    }
    void Put(const Bytes& b)
    {
        Board()->Clear();
        ASSERT_TRUE(Board()->PutItemFlavor(1, kMVClipboardSelectionType, b.data(), b.size()));
    }
    // Sets the state that the Cm commands and menu items act on. The kind has to agree with the
    // item's type: 5 goes with a lyric here, 7 with a pitch in the pitch paste test.
    void Context(MVLyric* l)
    {
        view->pContextItem = l;
        view->nContextItemKind = 5;
    }
    std::string Newest() const
    {
        const MVCommand* c = view->commandStack.GetCurrent();
        return c ? c->GetName() : "";
    }
    // The placeholder covers a missing lyric as well as a null string. Building a std::string from
    // a null pointer would be undefined, and this way a failed comparison prints something
    // readable.
    static std::string Text(const MVLyric* l) { return l && l->text.GetString() ? l->text.GetString() : "<none>"; }

    // Members are destroyed in reverse order, so the view goes before the presenter and the window
    // it points to, and the scratch folder outlasts them all.
    testsupport::ScratchHome m_scratch{"MVLyricTextActionsTest."};
    MainDialog main;
    ScriptedPresenter presenter;
    std::unique_ptr<MVEditorView> view;
};

// The chunk tree spelt out with the container writer: what the copy must
// produce, byte for byte.
struct Expected {
    int voice;
    int verse;       // -1: voice only
    const char* text;
    bool extender;
    float y;
    int note;
};

// Writes one 0x1380 record per entry inside a single 0x1370 container. The result is compared byte
// for byte, so the order of the fields matters as much as their values. With verse -1 the record
// ends after the voice, and the entry's other fields are ignored.
Bytes ExpectedChunk(const std::vector<Expected>& lyrics)
{
    LSizedArray<unsigned char> bytes;
    {
        // The stream writes into bytes. The inner block closes and destroys the writer and the
        // stream before bytes is read for the result.
        LOutputStreamByteArray stream(bytes);
        LSDFWriter<LOutputStreamByteArray> w;
        EXPECT_TRUE(w.Open(stream, 6, 3));
        w.StartContainer(0x1370);
        for (const Expected& e : lyrics) {
            w.StartContainer(0x1380);
            w.WriteInt(0x2404, e.voice);
            if (e.verse >= 0) {
                w.StartContainer(0x1371);
                w.WriteInt(0x1363, e.verse);
                w.WriteString(0x1353, e.text);
                // The flag is written only when set. A lyric without an extender has no 0x1373
                // field at all, so writing false here would break the comparison.
                if (e.extender)
                    w.WriteBool(0x1373, true);
                w.StartContainer(0x1601);
                w.WriteFloat(0x1602, 0);
                w.WriteFloat(0x1603, e.y);
                w.WriteInt(0x1605, e.note);
                w.EndContainer(0x1601);
                w.EndContainer(0x1371);
            }
            w.EndContainer(0x1380);
        }
        w.EndContainer(0x1370);
        EXPECT_TRUE(w.Close());
        stream.Close();
    }
    return Bytes(bytes.Get(), bytes.Get() + bytes.GetSize());
}

TEST_F(MVLyricTextActions, FreeLyricsChunkNumbersEachNoteOnceFirstStaveFirst)
{
    MVLyric* a = Lyric(Note(0, 0, 0), 1, "a");
    MVLyric* b = Lyric(Note(0, 0, 0), 2, "b");
    MVLyric* e = Lyric(Note(0, 0, 1), 1, "", true);
    MVLyric* c = Lyric(Note(1, 0, 0), 1, "c");
    MVLyric* d = Lyric(Note(0, 1, 0), 1, "d");
    // Two bars from bar 0, on every stave. The records run stave by stave, so c in bar 1 of the
    // upper stave comes before d in bar 0 of the lower one. a and b share note 0, e's note takes 1
    // although its record carries no binding, c gets 2 and d gets 3.
    view->SetBarSelection(0, 2, static_cast<unsigned>(-1));
    Context(a);
    view->CmLyricCopy();
    // The empty syllable keeps only its voice, and its note is still
    // numbered.
    const Bytes expected = ExpectedChunk({{0, 1, "a", false, a->binding.y, 0},
                                          {0, 2, "b", false, b->binding.y, 0},
                                          {0, -1, "", true, e->binding.y, 1},
                                          {0, 1, "c", false, c->binding.y, 2},
                                          {0, 1, "d", false, d->binding.y, 3}});
    EXPECT_EQ(Clipboard(), expected);
    EXPECT_TRUE(view->IsFreeLyricsCopied());
}

TEST_F(MVLyricTextActions, ACopyWithoutLyricsLeavesTheClipboard)
{
    // These three bytes are a marker: finding them unchanged shows that the copy neither cleared
    // nor replaced the clipboard. They are no lyrics chunk either, so IsFreeLyricsCopied has to
    // say no.
    Put({1, 2, 3});
    view->SetBarSelection(0, 1, 0);
    view->CopyAsFreeLyrics();
    EXPECT_EQ(Clipboard(), (Bytes{1, 2, 3}));
    EXPECT_FALSE(view->IsFreeLyricsCopied());
}

TEST_F(MVLyricTextActions, PasteBeforeAndAfterFindTheirNotesAcrossBars)
{
    MVLyric* first = Lyric(Note(0, 0, 0), 1, "x");
    Lyric(Note(0, 0, 1), 1, "y");
    view->SetBarSelection(0, 1, 0);
    Context(first);
    view->CmLyricCopy();
    ASSERT_TRUE(view->IsFreeLyricsCopied());

    // Before the first note of bar 1: the last note of bar 0 onwards.
    MVLyric* bar1 = Lyric(Note(1, 0, 0), 2, "k");
    Context(bar1);
    // k is in verse 2, which leaves verse 1 of its note free for the paste. The two copied
    // syllables start one note earlier: x replaces y on the second note of bar 0, and y moves on
    // to the first note of bar 1.
    view->CmLyricPasteBefore();
    EXPECT_EQ(Newest(), "Paste lyrics");
    EXPECT_EQ(Text(Note(0, 0, 1)->SearchLyricVerse(1)), "x");
    EXPECT_EQ(Text(Note(1, 0, 0)->SearchLyricVerse(1)), "y");

    // After the last note of the score: nothing.
    const uint32_t count = view->commandStack.count;
    // count was taken before this lyric was made. That is sound because Lyric adds no command, so
    // any difference would come from the paste.
    MVLyric* last = Lyric(Note(2, 0, 0), 2, "z");
    Context(last);
    view->CmLyricPasteAfter();
    EXPECT_EQ(view->commandStack.count, count);
    // Before the score's first note: nothing either.
    Context(first);
    view->CmLyricPasteBefore();
    EXPECT_EQ(view->commandStack.count, count);
    // After the last note of bar 0: the first note of bar 1.
    Context(Note(0, 0, 1)->SearchLyricVerse(1));
    // The context lyric is now the x that the first paste put on the last note of bar 0. Pasting
    // after it overwrites the y on bar 1's first note with x, and y goes to the second note.
    view->CmLyricPasteAfter();
    EXPECT_EQ(Text(Note(1, 0, 0)->SearchLyricVerse(1)), "x");
    EXPECT_EQ(Text(Note(1, 0, 1)->SearchLyricVerse(1)), "y");
}

TEST_F(MVLyricTextActions, BadPayloadsPasteNothing)
{
    Lyric(Note(0, 0, 0), 1, "x");
    view->SetBarSelection(0, 1, 0);
    view->CopyAsFreeLyrics();
    const Bytes good = Clipboard();
    // Has to stop the test when empty, since the cut and damaged payloads below are made by
    // shortening good and indexing into it.
    ASSERT_FALSE(good.empty());

    // Builds a chunk with one record in which one value at a time can be made invalid. It mirrors
    // the layout in ExpectedChunk but leaves out 0x1602, which the reader must accept, as the well
    // formed case shows.
    auto chunk = [](int voice, int verse, float size, int note) {
        LSizedArray<unsigned char> bytes;
        LOutputStreamByteArray stream(bytes);
        LSDFWriter<LOutputStreamByteArray> w;
        w.Open(stream, 6, 3);
        w.StartContainer(0x1370);
        w.StartContainer(0x1380);
        w.WriteInt(0x2404, voice);
        w.StartContainer(0x1371);
        w.WriteInt(0x1363, verse);
        w.WriteString(0x1353, "q");
        w.StartContainer(0x1601);
        w.WriteFloat(0x1603, 2.0f);
        w.WriteInt(0x1605, note);
        w.EndContainer(0x1601);
        // Size 0 leaves the font container out. NAN compares unequal to everything, so it passes
        // this test and is written, as INFINITY is.
        if (size != 0) {
            w.StartContainer(0x1340);
            w.WriteFloat(0x1342, size);
            w.EndContainer(0x1340);
        }
        w.EndContainer(0x1371);
        w.EndContainer(0x1380);
        w.EndContainer(0x1370);
        w.Close();
        // The stream is still alive when the bytes are copied out on return, so writer and stream
        // are closed explicitly first.
        stream.Close();
        return Bytes(bytes.Get(), bytes.Get() + bytes.GetSize());
    };
    Bytes cut = good;
    cut.resize(cut.size() - 3);
    Bytes longer = good;
    // A chunk length claiming more than is there.
    longer[longer.size() / 2] ^= 0x7F;
    const struct {
        const char* name;
        Bytes payload;
        bool pastes;
    } cases[] = {
        {"the copy itself", good, true},
        {"well formed", chunk(0, 1, 0, 0), true},
        {"verse 6", chunk(0, 6, 0, 0), false},
        {"voice 4", chunk(4, 1, 0, 0), false},
        {"voice -1", chunk(-1, 1, 0, 0), false},
        {"note index past the records", chunk(0, 1, 0, 5), false},
        {"negative note index", chunk(0, 1, 0, -2), false},
        {"infinite font size", chunk(0, 1, INFINITY, 0), false},
        {"not a number font size", chunk(0, 1, NAN, 0), false},
        {"cut short", cut, false},
        {"damaged", longer, false},
        {"empty", Bytes{}, false},
    };
    // Each payload goes to the reader directly and then, unless empty, through the clipboard and a
    // real paste. Both must agree: a rejected payload loads no lyric and adds no command. The
    // count is read afresh per case, so earlier pastes onto the same note do not matter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LVector<MVLoadedFreeLyric> loaded;
        EXPECT_EQ(MVReadFreeLyricsClipboard(Score(), c.payload.data(), c.payload.size(), loaded), c.pastes);
        EXPECT_EQ(loaded.GetCount() != 0, c.pastes);
        // The loaded lyrics belong to the caller and are not attached to the score, so they are
        // released here.
        MVDestroyLoadedLyrics(loaded);
        if (c.payload.empty())
            continue;
        Put(c.payload);
        const uint32_t count = view->commandStack.count;
        view->PasteFreeLyrics(*Note(1, 0, 0));
        EXPECT_EQ(view->commandStack.count != count, c.pastes);
    }
}

TEST_F(MVLyricTextActions, ALyricsColourColoursItsVerseLineInOneStep)
{
    MVLyric* l = Lyric(Note(0, 0, 0), 2, "la");
    presenter.recolour = true;
    view->CmLyricTextEdit(l);
    EXPECT_EQ(Newest(), "Set lyric text and properties");
    EXPECT_EQ(Score().GetLyricColor(2).red, 0xFFFF);
    EXPECT_EQ(Score().GetLyricColor(2).green, 0);
    EXPECT_EQ(Text(l), "la");
    // A single undo has to take the colour back, which shows that the dialog's changes were made
    // as one step.
    view->Undo();
    EXPECT_NE(Score().GetLyricColor(2).red, 0xFFFF);

    // Only the text: one "Set lyric".
    presenter.recolour = false;
    presenter.lyricText = "lo";
    view->CmLyricTextEdit(l);
    EXPECT_EQ(Newest(), "Set lyric");
    EXPECT_EQ(Text(l), "lo");
    // Cancel and unchanged dialogs change nothing.
    const uint32_t count = view->commandStack.count;
    // lyricText is still "lo", which l already holds. The first call below is cancelled, and the
    // second is accepted with nothing changed; neither may add a command.
    presenter.ok = false;
    view->CmLyricTextEdit(l);
    presenter.ok = true;
    view->CmLyricTextEdit(l);
    EXPECT_EQ(view->commandStack.count, count);
}

// The default family may be empty (the interface font); a verse line given
// its own size or style in either dialog must still draw with it.
TEST_F(MVLyricTextActions, AVerseLineTakesItsOwnSizeWithTheDefaultFamily)
{
    LFontAttributes base = Score().defaultLyricFont;
    base.SetFamily("");
    Score().SetDefaultLyricFont(base);
    MVLyric* l = Lyric(Note(0, 0, 0), 2, "la");
    // Differs from the default, so a verse line that kept the default size would fail. Verse 1 is
    // checked as well, because only the edited verse may change.
    const float size = base.size * 1.5f;
    presenter.lyricFontSize = size;
    view->CmLyricTextEdit(l);
    EXPECT_EQ(Newest(), "Set lyric text and properties");
    EXPECT_FLOAT_EQ(Score().GetLyricFont(2).size, size);
    EXPECT_EQ(Score().GetLyricFont(2).style, LFontAttributes::kBold);
    EXPECT_FLOAT_EQ(Score().GetLyricFont(1).size, base.size);
    view->Undo();
    EXPECT_FLOAT_EQ(Score().GetLyricFont(2).size, base.size);
    EXPECT_EQ(Score().GetLyricFont(2).style, base.style);

    // The lyrics style dialog, for verse 3.
    presenter.styleLine = 3;
    view->CmLyricsStyle();
    EXPECT_EQ(Newest(), "Set Lyrics style");
    EXPECT_FLOAT_EQ(Score().GetLyricFont(3).size, size);
    view->Undo();
    EXPECT_FLOAT_EQ(Score().GetLyricFont(3).size, base.size);

    // A colour alone gives the line no font of its own.
    presenter.lyricFontSize = 0;
    // With the size back at 0 the presenter leaves the font alone and changes only the colour. The
    // verse's family must then still read as the empty default.
    presenter.recolour = true;
    view->CmLyricTextEdit(l);
    EXPECT_EQ(Score().GetLyricColor(2).red, 0xFFFF);
    EXPECT_STREQ(Score().GetLyricFont(2).szFamily, "");
}

TEST_F(MVLyricTextActions, ALargerTextFontKeepsTheBaseline)
{
    MVCellText* text = new MVCellText;
    text->text = "Allegro";
    MVCell* cell = Score().GetCell(0, 0);
    text->cell = cell;
    text->binding.y = -2.0f;
    cell->cellTexts.AddTail(text);
    Score().CommitChange();
    view->UpdateScene();
    // A copy, because the edit changes text->font and the old size and ascent are needed for the
    // checks.
    const LFontAttributes old = text->font;
    presenter.cellFontSize = old.size * 2;
    view->CmTextEdit(text);
    EXPECT_EQ(Newest(), "Change Text on Baseline");
    EXPECT_FLOAT_EQ(text->font.size, old.size * 2);
    // y is the text's top in stave heights, and the baseline lies one ascent below it. A larger
    // ascent therefore moves the top up by the difference: with a stave height of 24, an ascent
    // growing by 6 would take y from -2 to -2.25.
    EXPECT_NEAR(text->binding.y, -2.0f - (text->font.GetAscent() - old.GetAscent()) / Score().staveHeight, 1e-5f);
    view->Undo();
    EXPECT_FLOAT_EQ(text->binding.y, -2.0f);
    EXPECT_FLOAT_EQ(text->font.size, old.size);
}

TEST_F(MVLyricTextActions, DeleteVerseTakesTheWholeVoiceAndAlignLevelsIt)
{
    MVLyric* one = Lyric(Note(0, 0, 0), 2, "a");
    MVLyric* two = Lyric(Note(1, 0, 0), 2, "b");
    Lyric(Note(1, 0, 0), 1, "keep");
    // Moves one of the two lyrics a whole stave height down, so they start at different heights
    // and the alignment has something to level.
    MVCellBinding b = two->binding;
    b.y += 1.0f;
    Score().SetLyricBinding(*two, b);
    view->CmLyricTextAlignVerseVertically(two);
    EXPECT_FLOAT_EQ(one->binding.y, two->binding.y);
    view->CmLyricTextDeleteVerse(two);
    EXPECT_EQ(Newest(), "Delete Lyric Verse");
    EXPECT_EQ(Note(0, 0, 0)->SearchLyricVerse(2), nullptr);
    EXPECT_EQ(Note(1, 0, 0)->SearchLyricVerse(2), nullptr);
    EXPECT_EQ(Text(Note(1, 0, 0)->SearchLyricVerse(1)), "keep");
    view->Undo();
    // Compares pointers: undo puts the same lyric object back, not a copy, so pointers held from
    // before the deletion stay valid.
    EXPECT_EQ(Note(0, 0, 0)->SearchLyricVerse(2), one);
}

} // namespace

namespace {

// The context menus' copy, delete and paste on one object.
TEST_F(MVLyricTextActions, PasteAfterAPitchPastesAndLeavesNoStaleHighlight)
{
    MVPitch* source = Note(0, 0, 0)->pitches[0];
    view->pContextItem = source;
    view->nContextItemKind = 7;
    view->CopyPitchInFocus();
    ASSERT_FALSE(Clipboard().empty());

    // An old range elsewhere, highlighted.
    view->SetBarSelection(2, 1, 0);
    // Fills the highlight for the range in bar 2, away from the pitch pasted at. Without it there
    // would be no old rectangles that could be left behind.
    view->ComputeSelectionRect();
    MVPitch* target = Note(1, 0, 1)->pitches[0];
    const uint32_t count = view->commandStack.count;
    view->PitchPasteAfter(*target);
    // The paste ran at the pitch.
    EXPECT_GT(view->commandStack.count, count);
    // Whatever range the paste left, the highlight is that range's, not
    // the old one's.
    std::vector<LBoundingBox2T<float>> shown(view->vecBarSelectionRects.begin(), view->vecBarSelectionRects.end());
    // shown is a copy taken before this call, which computes the rectangles anew from the current
    // selection. If the paste had left the old ones in place, the two sets would differ.
    view->ComputeSelectionRect();
    std::vector<LBoundingBox2T<float>> fresh(view->vecBarSelectionRects.begin(), view->vecBarSelectionRects.end());
    // Stops on unequal sizes, because the loop uses one index for both vectors.
    ASSERT_EQ(shown.size(), fresh.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].left, fresh[i].left);
        EXPECT_EQ(shown[i].top, fresh[i].top);
    }

}

TEST_F(MVLyricTextActions, MenuItemsCopyDeleteAndPasteTheContextLyric)
{
    MVLyric* lyric = Lyric(Note(0, 0, 0), 1, "go");
    view->pFocusLink = &lyric->link;
    // Delete (105) goes through the lyric node's own deletion.
    Context(lyric);
    view->PaintControlCommand(105, 0);
    EXPECT_EQ(Newest(), "Delete lyric");
    EXPECT_EQ(Note(0, 0, 0)->SearchLyricVerse(1), nullptr);
    view->Undo();
    // The same object must be back on its note, since lyric is used again as the context item for
    // Copy and for the last Delete.
    ASSERT_EQ(Note(0, 0, 0)->SearchLyricVerse(1), lyric);

    // Copy (94) with a bar range copies free lyrics; Paste (99) on another
    // lyric puts them from its note on.
    view->SetBarSelection(0, 1, 0);
    Context(lyric);
    view->PaintControlCommand(94, 0);
    EXPECT_TRUE(view->IsFreeLyricsCopied());
    // Verse 2 leaves verse 1 of this note free. "go" was copied from verse 1 and keeps its verse,
    // so it lands beside x instead of replacing it.
    MVLyric* other = Lyric(Note(2, 0, 0), 2, "x");
    Context(other);
    view->PaintControlCommand(99, 0);
    EXPECT_EQ(Newest(), "Paste lyrics");
    EXPECT_EQ(Text(Note(2, 0, 0)->SearchLyricVerse(1)), "go");
    // Delete Verse (97) and Delete (96) on the context lyric.
    Context(other);
    // Removes verse 2, and with it the lyric that is the context item. The context is therefore
    // set to another lyric before the next command.
    view->PaintControlCommand(97, 0);
    EXPECT_EQ(Newest(), "Delete Lyric Verse");
    Context(lyric);
    view->PaintControlCommand(96, 0);
    EXPECT_EQ(Newest(), "Delete lyric");
}

} // namespace
