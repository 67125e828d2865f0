// Title, score-text, cell-text and watermark commands over every kind of
// stave: done (or recorded), undone and redone with the very same objects,
// deleted done or undone.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "app/commands/MVTextCommands.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "app/model/MVText.h"
#include "library/images/LImageBuffer.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVRecordedRoundTrip.h"
#include "tests/support/MVScoreFixture.h"

namespace {

using mvtest::AddNote;

// Fills in the text before attaching it. AttachCellText puts the newcomer at the head of the
// cell's list, so two calls for one cell read back in reverse order. From then on the cell holds
// the text, and the returned pointer is only for the caller to refer to it. A null note leaves the
// text bound to no note.
MVCellText* AddText(MVScore& s, unsigned bar, unsigned stave, const char* string, MVBaseNote* note = nullptr)
{
    MVCellText* text = MVScore::CreateCellText();
    text->text = string;
    text->binding.x = 0.5f;
    text->binding.y = -1.5f;
    text->binding.note = note;
    s.AttachCellText(text, s.GetCell(bar, stave));
    return text;
}

// The every-kind fixture (the guitar's standard stave 2 linked with the
// tablature 3, drums on 4) over four bars, two to a system, with notes on
// every stave in bars 0 and 1, two texts in the first piano cell, one on
// the tablature and one on the drums bound to a note, and a composer.
std::unique_ptr<MVScore> MakeScore()
{
    // A non-fatal check, because gtest's ASSERT macros can't be used in a function that returns a
    // value.
    EXPECT_TRUE(mvtest::LoadGlyphs());
    auto score = mvtest::MakeEveryStaffTypeScore(4, 2);
    MVScore& s = *score;
    // Bars 2 and 3 stay without notes. The drums' note in bar 1 must exist before the last AddText
    // below binds to it.
    for (unsigned bar : {0u, 1u}) {
        AddNote(s, bar, 0, 0, 1, MVNoteTypeQuarter, {{40}, {44}});
        AddNote(s, bar, 1, 0, 1, MVNoteTypeHalf, {{28}});
        AddNote(s, bar, 2, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(s, bar, 3, 0, 1, MVNoteTypeQuarter, {{37}});
        AddNote(s, bar, 4, 0, 1, MVNoteTypeQuarter, {{38}});
        AddNote(s, bar, 5, 0, 1, MVNoteTypeQuarter, {{35}});
    }
    // After these two calls the cell reads "legato,dolce": place 0 is "legato" and place 1 is
    // "dolce". The delete and move cases count on that order.
    AddText(s, 0, 0, "dolce");
    AddText(s, 0, 0, "legato");
    AddText(s, 1, 3, "let ring");
    // Bound to the first note of the drums' first voice. MoveToAnotherCell uses this to see that
    // undo restores the note of the binding and not just the cell.
    AddText(s, 1, 4, "rim", s.GetCell(1, 4)->voices[0].notes.GetHead());
    // SameStringOtherFont passes this very string again, so a change here must be made there too.
    s.composerText.SetText("Composer");
    s.CommitChange();
    return score;
}

// Returns null when the cell has fewer texts than place asks for. The cast relies on cellTexts
// holding nothing but MVCellText objects.
MVCellText* TextAt(MVScore& s, unsigned bar, unsigned stave, unsigned place = 0)
{
    MVCellMark* m = s.GetCell(bar, stave)->cellTexts.GetHead();
    // The pointer is tested before the count, so a short list ends the walk. For place 1 in
    // "legato,dolce", the first test sees 1 and steps to "dolce", the second sees 0 and stops
    // there.
    while (m && place--)
        m = m->next;
    return static_cast<MVCellText*>(m);
}

// Joins the strings head first with commas, so one comparison covers both the content and the
// order. A cell without texts gives an empty string, which is what DeleteOnDrums expects.
std::string Strings(MVScore& s, unsigned bar, unsigned stave)
{
    std::string out;
    for (MVCellMark* m = s.GetCell(bar, stave)->cellTexts.GetHead(); m; m = m->next)
        out += std::string(out.empty() ? "" : ",") + static_cast<MVCellText*>(m)->text.GetString();
    return out;
}

// Must differ from the composer's initial font, or the undone check of SameStringOtherFont could
// not tell the two apart.
const LFontAttributes kSerif("DejaVu Serif", 6.0f, LFontAttributes::kUnitContext, LFontAttributes::kItalic, 1.0f);
const LGuiColor kRed{0xFF00, 0, 0};

// Hands back the score's own watermark values for everything but the opacity, so the command built
// has a single difference to apply. The option keeps its alignments as plain numbers, hence the
// casts back to the enums.
MVCommand* TextWatermark(MVScore& s, unsigned opacity)
{
    const MVWatermarkOption& w = s.watermark;
    return MVSetTextWatermarkExecution(s, w.bShowText, w.szText, w.color, w.font,
                                       static_cast<LAlignmentX>(w.textHorizontalAlignment),
                                       static_cast<LAlignmentY>(w.textVerticalAlignment), opacity, w.bDiagonal);
}

// Each row gives the test name, the expected label, the builder, whether the builder has already
// made the change itself, the check of the done state and, where present, a check of the undone
// state. A row marked true must leave the score already changed when its builder returns.
const mvtest::CommandCase kCases[] = {
    {"Title", "Set Title",
     [](MVScore& s) { return new MVSetTitleCommand(&s, "Sonata", kSerif, kRed); }, false,
     [](MVScore& s) {
         EXPECT_STREQ(s.title.text.GetString(), "Sonata");
         EXPECT_EQ(s.title.font, kSerif);
         EXPECT_EQ(s.title.color.red, 0xFF00);
         // Doing the command must also mark the score as modified, not just change the title.
         EXPECT_FALSE(s.bUnmodified);
     },
     [](MVScore& s) { EXPECT_STREQ(s.title.text.GetString(), "Untitled Score"); }},
    {"Composer", "Set score text",
     [](MVScore& s) { return new MVSetScoreTextCommand(s, MVTextTypeComposer, "J. Doe", kSerif, kRed); }, false,
     [](MVScore& s) { EXPECT_STREQ(s.composerText.text.GetString(), "J. Doe"); }},
    // The same string in another font changes the font only.
    {"SameStringOtherFont", "Set score text",
     [](MVScore& s) {
         // String and colour are the score's current ones, so the font is the only thing left to
         // change.
         return new MVSetScoreTextCommand(s, MVTextTypeComposer, "Composer", kSerif, s.composerText.color);
     },
     false,
     [](MVScore& s) {
         EXPECT_STREQ(s.composerText.text.GetString(), "Composer");
         EXPECT_EQ(s.composerText.font, kSerif);
     },
     [](MVScore& s) { EXPECT_NE(s.composerText.font, kSerif); }},
    {"CopyrightColour", "Set score text",
     [](MVScore& s) {
         // Keeps the score's own font, leaving the string and the colour as the changes.
         return new MVSetScoreTextCommand(s, MVTextTypeCopyright, "(c) 2026", s.copyrightText.font, kRed);
     },
     false, [](MVScore& s) { EXPECT_EQ(s.copyrightText.color.red, 0xFF00); }},
    // The text tool has put a new text at the head of the tablature cell.
    {"CreateOnTablature", "Create Text",
     [](MVScore& s) { return MVCreateTextUndo(&s, AddText(s, 1, 3, "harm.")); }, true,
     [](MVScore& s) { EXPECT_EQ(Strings(s, 1, 3), "harm.,let ring"); },
     [](MVScore& s) { EXPECT_EQ(Strings(s, 1, 3), "let ring"); }},
    // The second of two texts comes back second.
    {"DeleteSecondOfTwo", "Delete Text", [](MVScore& s) { return MVDeleteTextExecution(&s, TextAt(s, 0, 0, 1)); },
     false, [](MVScore& s) { EXPECT_EQ(Strings(s, 0, 0), "legato"); },
     [](MVScore& s) { EXPECT_EQ(Strings(s, 0, 0), "legato,dolce"); }},
    {"DeleteOnDrums", "Delete Text", [](MVScore& s) { return MVDeleteTextExecution(&s, TextAt(s, 1, 4)); }, false,
     [](MVScore& s) { EXPECT_EQ(Strings(s, 1, 4), ""); }},
    {"EditOnTablature", "Set Text",
     [](MVScore& s) { return new MVSetTextCommand(&s, TextAt(s, 1, 3), "ring on", kSerif, kRed); }, false,
     [](MVScore& s) {
         EXPECT_EQ(Strings(s, 1, 3), "ring on");
         // An edit replaces the font along with the string, on the same text object.
         EXPECT_EQ(TextAt(s, 1, 3)->font, kSerif);
     }},
    // The move tool dragged the drums' text into the first piano cell.
    {"MoveToAnotherCell", "Move Text",
     [](MVScore& s) {
         // The former cell and binding are read before the detach and the new binding overwrite
         // them. The command receives them as the state that undo returns to.
         MVCellText* text = TextAt(s, 1, 4);
         MVCell* former = text->GetCell();
         const MVCellBinding binding = text->binding;
         s.DetachCellText(text);
         // The new binding names no note. The non-null note checked after undo can therefore only
         // come from the saved binding.
         text->binding = MVCellBinding{1.0f, -2.0f, 0.25f, nullptr};
         s.AttachCellText(text, s.GetCell(0, 0));
         return new MVMoveTextCommand(&s, text, former, binding);
     },
     true, [](MVScore& s) { EXPECT_EQ(Strings(s, 0, 0), "rim,legato,dolce"); },
     [](MVScore& s) {
         // The moved text entered at the head, so taking it out leaves the two piano texts in
         // their old order.
         EXPECT_EQ(Strings(s, 0, 0), "legato,dolce");
         EXPECT_EQ(Strings(s, 1, 4), "rim");
         EXPECT_NE(TextAt(s, 1, 4)->binding.note, nullptr);
     }},
    {"MoveWithinItsCell", "Move Text",
     [](MVScore& s) {
         // The former cell passed to the command is the cell the text is still in, so only the
         // binding differs between done and undone.
         MVCellText* text = TextAt(s, 1, 3);
         const MVCellBinding binding = text->binding;
         // AddText set y to -1.5, so the done state is -1.5 + 2.0 = 0.5, the value checked below.
         text->binding.y += 2.0f;
         return new MVMoveTextCommand(&s, text, text->GetCell(), binding);
     },
     true, [](MVScore& s) { EXPECT_FLOAT_EQ(TextAt(s, 1, 3)->binding.y, 0.5f); }},
    // Only the opacity changed: nothing else is touched.
    {"WatermarkOpacityOnly", "Set Watermark Text Option", [](MVScore& s) { return TextWatermark(s, 40); }, false,
     [](MVScore& s) {
         EXPECT_EQ(s.watermark.textOpacity, 40);
         // The builder passed on the stored false, so changing the opacity must not switch the
         // text on.
         EXPECT_FALSE(s.watermark.bShowText);
     }},
    {"WatermarkText", "Set Watermark Text Option",
     [](MVScore& s) {
         return MVSetTextWatermarkExecution(s, true, "DRAFT", kRed, kSerif, kAlignmentXRight, kAlignmentYBottom, 25,
                                            true);
     },
     false,
     [](MVScore& s) {
         const MVWatermarkOption& w = s.watermark;
         EXPECT_TRUE(w.bShowText);
         EXPECT_STREQ(w.szText, "DRAFT");
         EXPECT_EQ(w.font, kSerif);
         // kAlignmentXRight and kAlignmentYBottom are both stored as 2. For the horizontal one,
         // the next value up, 3, is refused in the edge tests below.
         EXPECT_EQ(w.textHorizontalAlignment, 2);
         EXPECT_EQ(w.textVerticalAlignment, 2);
         EXPECT_TRUE(w.bDiagonal);
     }},
    {"WatermarkImage", "Set Watermark Image Option",
     [](MVScore& s) {
         return MVSetImageWatermarkExecution(s, true, "/pictures/seal.png", kAlignmentXLeft, kAlignmentYTop, 50, 30);
     },
     false,
     [](MVScore& s) {
         EXPECT_STREQ(s.watermark.szImagePath, "/pictures/seal.png");
         EXPECT_EQ(s.watermark.imageSize, 30);
     }},
    {"WatermarkDisplay", "Set watermark display", [](MVScore& s) { return new MVSetWatermarkDisplayCommand(s, true); },
     false, [](MVScore& s) { EXPECT_TRUE(s.watermark.bShowInEditor); }},
};

// Adds nothing to the gtest base; it only carries the case as the test parameter.
class TextCommands : public ::testing::TestWithParam<mvtest::CommandCase> {};

// Every case runs twice, because a command may hold different objects when it is destroyed done
// than when it is destroyed undone. A deleted text, for instance, is in its cell again once the
// deletion is undone.
TEST_P(TextCommands, UndoAndRedoGiveBackTheSameObjects)
{
    for (bool endUndone : {false, true}) {
        SCOPED_TRACE(endUndone ? "left undone" : "left done");
        // Built anew for each pass, so what the first pass leaves done can't reach the second.
        auto score = MakeScore();
        mvtest::RunCommandCase(*score, GetParam(), endUndone);
    }
}

// gtest requires these names to be unique and made of letters and digits, so a new row needs such
// a name.
INSTANTIATE_TEST_SUITE_P(Cases, TextCommands, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Undone, the created text is out of its cell and the command's: dropping
// the command then frees it (the leak check would see it otherwise).
TEST(TextCommandEdges, UndoneCreationOwnsTheText)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVCellText* text = AddText(s, 1, 3, "harm.");
    // The text is already in its cell, so the command only records the creation and is undone
    // without an Execute first.
    MVCommand* command = MVCreateTextUndo(&s, text);
    ASSERT_NE(command, nullptr);
    command->Undo();
    // The pointer may still be read here, since the undone command keeps the text alive. After the
    // delete below it must not be used.
    EXPECT_EQ(text->cell, nullptr);
    EXPECT_EQ(Strings(s, 1, 3), "let ring");
    delete command;
    s.CommitChange();
}

// A text without a cell has no place that undo or redo could use, so both builders return null for
// it as they do for a null text.
TEST(TextCommandEdges, RefusedWithoutATextOrACell)
{
    auto score = MakeScore();
    MVScore& s = *score;
    EXPECT_EQ(MVCreateTextUndo(&s, nullptr), nullptr);
    EXPECT_EQ(MVDeleteTextExecution(&s, nullptr), nullptr);
    // Never attached, and the refusing builders don't take it over. It stays with the test, which
    // deletes it.
    MVCellText* loose = MVScore::CreateCellText();
    EXPECT_EQ(MVCreateTextUndo(&s, loose), nullptr);
    EXPECT_EQ(MVDeleteTextExecution(&s, loose), nullptr);
    delete loose;

    // A score-text type outside the table changes nothing.
    const std::string before = mvtest::DumpScore(s);
    // Built directly, since this command has no builder that could refuse the type. Execute and
    // Undo themselves must leave the score alone, which the two dumps show.
    MVSetScoreTextCommand outside(s, static_cast<MVTextType>(7), "x", kSerif, kRed);
    outside.Execute();
    outside.Undo();
    EXPECT_EQ(mvtest::DumpScore(s), before);
}

// Each call has one value out of range and the rest acceptable, so a null result points to that
// value. Nothing is built, so there is nothing to free.
TEST(TextCommandEdges, WatermarkValuesOutsideTheirRangesAreRefused)
{
    auto score = MakeScore();
    MVScore& s = *score;
    const LFontAttributes& f = s.watermark.font;
    // 3 is one above kAlignmentXRight, and the -1 of the next call is one below the range.
    EXPECT_EQ(MVSetTextWatermarkExecution(s, true, "x", kRed, f, static_cast<LAlignmentX>(3), kAlignmentYTop, 10,
                                          false),
              nullptr);
    EXPECT_EQ(MVSetTextWatermarkExecution(s, true, "x", kRed, f, kAlignmentXLeft, static_cast<LAlignmentY>(-1), 10,
                                          false),
              nullptr);
    EXPECT_EQ(MVSetTextWatermarkExecution(s, true, "x", kRed, f, kAlignmentXLeft, kAlignmentYTop, 101, false),
              nullptr);
    // 0x80000000 is 2^31, the first size that no longer fits a signed 32-bit integer.
    EXPECT_EQ(MVSetImageWatermarkExecution(s, true, "p", kAlignmentXLeft, kAlignmentYTop, 10, 0x80000000u), nullptr);
    EXPECT_EQ(MVSetImageWatermarkExecution(s, true, "p", static_cast<LAlignmentX>(9), kAlignmentYTop, 10, 10),
              nullptr);
}

// The text and the path keep at most 259 bytes; undo gives back the
// former text exactly.
TEST(TextCommandEdges, WatermarkTextIsCutToItsField)
{
    auto score = MakeScore();
    MVScore& s = *score;
    std::strcpy(s.watermark.szText, "old");
    const std::string longText(400, 'w');
    // Declared after the score, so the command is destroyed first, while the score it refers to
    // still exists.
    std::unique_ptr<MVCommand> command(MVSetTextWatermarkExecution(s, true, longText.c_str(), kRed, kSerif,
                                                                   kAlignmentXLeft, kAlignmentYTop, 10, false));
    ASSERT_NE(command, nullptr);
    command->Execute();
    // 400 bytes go in and the first 259 are kept, which leaves room for the terminator in a field
    // of 260.
    EXPECT_EQ(std::string(s.watermark.szText), std::string(259, 'w'));
    command->Undo();
    EXPECT_STREQ(s.watermark.szText, "old");
}

// A font that differs only in the last bit of its size is the same font:
// the score keeps its own.
TEST(TextCommandEdges, NearlyEqualWatermarkFontIsKept)
{
    auto score = MakeScore();
    MVScore& s = *score;
    s.watermark.font = LFontAttributes("DejaVu Sans", 1.0f, LFontAttributes::kUnitContext, 0, 1.0f);
    LFontAttributes near = s.watermark.font;
    // 1.1920929e-7 is 2^-23, the gap between 1.0f and the next float above it, so the size differs
    // by the smallest possible step.
    near.size = 1.0f + 1.1920929e-7f;
    std::unique_ptr<MVCommand> command(
        MVSetTextWatermarkExecution(s, false, "", s.watermark.color, near, kAlignmentXCenter, kAlignmentYCenter, 10,
                                    false));
    command->Execute();
    // Compared exactly on purpose: a tolerant comparison would also pass if the score had taken
    // the nearly equal size.
    EXPECT_EQ(s.watermark.font.size, 1.0f);
    // The counterpart: 1.5 is a real difference, so the font is replaced, and undo must give back
    // exactly 1.0.
    near.size = 1.5f;
    std::unique_ptr<MVCommand> other(MVSetTextWatermarkExecution(s, false, "", s.watermark.color, near,
                                                                 kAlignmentXCenter, kAlignmentYCenter, 10, false));
    other->Execute();
    EXPECT_EQ(s.watermark.font.size, 1.5f);
    other->Undo();
    EXPECT_EQ(s.watermark.font.size, 1.0f);
}

// The path, the opacity and the enabled flag change the rendering; the
// size and the placement do not.
TEST(TextCommandEdges, OnlyImageChangesDropTheCachedRendering)
{
    auto score = MakeScore();
    MVScore& s = *score;
    MVWatermarkOption& w = s.watermark;
    w.bShowImage = true;
    w.SetWatermarkImagePath("/pictures/seal.png");
    struct Change {
        const char* what;
        bool enabled;
        const char* path;
        LAlignmentX x;
        uint32_t opacity;
        uint32_t resize;
        // Whether the cached image must be gone after Execute, and likewise after Undo.
        bool drops;
    };
    // Each row departs in one value from the starting state: enabled, seal.png, centred, opacity
    // 10, size 10. A dropped or kept image can then be put down to that value alone.
    const Change changes[] = {
        {"resize", true, "/pictures/seal.png", kAlignmentXCenter, 10, 40, false},
        {"alignment", true, "/pictures/seal.png", kAlignmentXRight, 10, 10, false},
        {"path", true, "/pictures/other.png", kAlignmentXCenter, 10, 10, true},
        {"opacity", true, "/pictures/seal.png", kAlignmentXCenter, 60, 10, true},
        {"enabled", false, "/pictures/seal.png", kAlignmentXCenter, 10, 10, true},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Filled again for every row, because the row before may have dropped it. Two by two
        // pixels are enough, as only validity is checked.
        ASSERT_TRUE(w.cachedImage.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, 2, 2)));
        std::unique_ptr<MVCommand> command(
            MVSetImageWatermarkExecution(s, c.enabled, c.path, c.x, kAlignmentYCenter, c.opacity, c.resize));
        ASSERT_NE(command, nullptr);
        command->Execute();
        EXPECT_EQ(w.cachedImage.IsValid(), !c.drops);
        // Execute may have dropped the image, so it is refilled to let Undo be judged on its own.
        // Going back to the former path or opacity changes the rendering just as much as going
        // forward.
        ASSERT_TRUE(w.cachedImage.AllocateNewBuffer(LImageFormat(kLPFB8G8R8A8, 2, 2)));
        command->Undo();
        EXPECT_EQ(w.cachedImage.IsValid(), !c.drops);
        // Undo must restore the starting state in full, since the next row is measured against it.
        EXPECT_STREQ(w.szImagePath, "/pictures/seal.png");
        EXPECT_EQ(w.imageSize, 10);
    }
    w.cachedImage.Destroy();
}

// The first check needs DejaVu Sans to be available where the tests run. The others differ from it
// in case only, by one trailing space, or by having no name at all.
TEST(TextCommandEdges, FontInstalledOnlyByItsExactName)
{
    EXPECT_TRUE(MVIsFontInstalled(LFontAttributes("DejaVu Sans", 1.0f, 0)));
    EXPECT_FALSE(MVIsFontInstalled(LFontAttributes("dejavu sans", 1.0f, 0)));
    EXPECT_FALSE(MVIsFontInstalled(LFontAttributes("DejaVu Sans ", 1.0f, 0)));
    EXPECT_FALSE(MVIsFontInstalled(LFontAttributes("", 1.0f, 0)));
}

} // namespace
