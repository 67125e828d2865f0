// A glyph folder with missing and damaged outlines: the load reports each
// one, and a score drawn afterwards in the main window leaves those glyphs
// out while the others still draw. Its own program, for the glyph store is
// the process's.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/layout/MVPathManager.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PImage.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/PageMarks.h"
#include "tests/support/ScratchHome.h"

namespace {

namespace fs = std::filesystem;

class MVMainDialogDamagedGlyphs : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        folder = fs::temp_directory_path() / ("MVMainDialogDamagedGlyphs." + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& entry : fs::directory_iterator(mvtest::SourceGlyphFolder()))
            fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    void TearDown() override
    {
        if (main) {
            if (!main->IsMainWindowDestroyed())
                main->MainWindowDestroy();
            delete main;
        }
        // The healthy outlines again for whatever runs after.
        LStringLongTemplate<char> report;
        MVPathManager::GetInstance().LoadFromFolder(mvtest::SourceGlyphFolder().c_str(), report);
        fs::remove_all(folder);
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    void Write(const char* name, const std::string& bytes)
    {
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    testsupport::ScratchHome m_scratch{"MVMainDialogDamagedGlyphs."};
    fs::path folder;
    MainDialog* main = nullptr;
};

TEST_F(MVMainDialogDamagedGlyphs, AScoreDrawnLaterLeavesTheMissingGlyphsOut)
{
    // The quarter head is gone, the flag is not a path, the sharp is binary
    // and cut off, the treble clef runs off to a huge coordinate.
    fs::remove(folder / "note-head-quarter-and-shorter.txt");
    Write("flag.txt", "M 1 2 L three four\nZ\n");
    Write("sharp.txt", std::string("\x00\xff\x7f C 1 2 3", 9));
    Write("clef-g.txt", "M 0 0 L 1e30 5 L 2 2 Z\n");
    LStringLongTemplate<char> report;
    EXPECT_FALSE(MVPathManager::GetInstance().LoadFromFolder(folder.c_str(), report));
    const std::string told = report.GetString();
    for (const char* file : {"note-head-quarter-and-shorter.txt", "flag.txt", "sharp.txt", "clef-g.txt"}) {
        EXPECT_NE(told.find(file), std::string::npos) << file;
        EXPECT_TRUE(mvtest::Glyph(file).IsEmpty()) << file;
    }
    EXPECT_EQ(told.find("natural.txt"), std::string::npos);
    EXPECT_FALSE(mvtest::Glyph("note-head-half.txt").IsEmpty());

    main = new MainDialog;
    ASSERT_TRUE(main->MainWindowInit());
    Drain();
    MVScoreWindow* w = main->NewScoreWindow();
    ASSERT_NE(w, nullptr);
    MVScore& score = *w->GetScore();
    MainDialog::InitEmptyScore(score, MVStaffTypeStandard);
    mvtest::AddNote(score, 0, 0, 0, 0, MVNoteTypeQuarter, {{38, MVAccidentalSharp}});
    mvtest::AddNote(score, 0, 0, 0, 0.25f, MVNoteTypeEighth, {{40, MVAccidentalNatural}, {42}});
    mvtest::AddNote(score, 0, 0, 0, 0.375f, MVNoteTypeHalf, {{36, MVAccidentalSharp}});
    score.bLayoutDirty = true;
    score.CommitChange();
    w->view.UpdateScene();
    main->SetFocusedScore(w);
    Drain();

    // What the page draws: the healthy glyphs, nothing of the damaged ones.
    auto* root = dynamic_cast<MVRootSceneNode*>(w->view.pRootNode);
    ASSERT_NE(root, nullptr);
    const auto fills = mvtest::DrawnPage(*root, "FillPath");
    EXPECT_FALSE(mvtest::FillsOf(*root, mvtest::Glyph("note-head-half.txt")).empty());
    EXPECT_FALSE(mvtest::FillsOf(*root, mvtest::Glyph("natural.txt")).empty());
    EXPECT_GT(fills.size(), 3u);
    // A missing glyph is at most a fill of an empty outline: nothing.
    for (const auto& fill : fills) {
        if (fill.record.back() == ' ') {
            EXPECT_EQ(fill.record, "FillPath #000000ff ");
        }
    }

    // And the view painted as the screen paints it.
    const int width = w->view.GetWidth() > 0 ? w->view.GetWidth() : 800;
    const int height = w->view.GetHeight() > 0 ? w->view.GetHeight() : 600;
    LImagePainterImageTarget target;
    {
        LImagePainter image(&target);
        image.CreateContext(width, height);
        LPaintContext& context = image.GetPaintContext();
        context.paintX = 0;
        context.paintY = 0;
        context.paintWidth = width;
        context.paintHeight = height;
        w->view.Prepaint(context);
    }
    ASSERT_TRUE(target.image);
    EXPECT_EQ(PImageGetWidth(target.image), width);
    int ink = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ink += (PImageGetPixel(target.image, x, y) & 0xFF) < 0x40;
    EXPECT_GT(ink, 50);
    target.image->Release();
    target.image = nullptr;
}

} // namespace
