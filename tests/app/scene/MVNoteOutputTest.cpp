#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/layout/MVPathManager.h"
#include "app/model/MVScore.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneNode.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPDFWriter.h"
#include "platform/drawing/PImage.h"
#include "tests/support/EngravingImage.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/ScratchHome.h"

// Notes and accidentals as printing, image export and PDF export draw
// them, against the screen: every voice is drawn, and each accidental's
// ink lies where its note's place, the glyph's width, the gap and half a
// head put it.

namespace {

constexpr unsigned kDpi = 150;

enum class Output { Screen, Image, Pdf };

struct Sign {
    const char* what;
    unsigned voice;
    float position;
    unsigned step;
    int staffPosition;
    MVAccidentalType accidental;
    const char* file;
};

// Treble stave: three signs in voice 1 (stems up), a double sharp in voice
// 2 (stem down), every head in a space.
const Sign kSigns[] = {
    {"double sharp", 0, 1.0f, 38, 1, MVAccidentalDoubleSharp, "doublesharp.txt"},
    {"natural", 0, 2.0f, 40, 3, MVAccidentalNatural, "natural.txt"},
    {"flat", 0, 3.0f, 42, 5, MVAccidentalFlat, "flat.txt"},
    {"second voice's double sharp", 1, 4.0f, 36, -1, MVAccidentalDoubleSharp, "doublesharp.txt"},
};

// The score with every sign but the one left out (-1: none).
std::unique_ptr<MVScore> SignScore(int without)
{
    mvtest::ScoreBuilder builder;
    builder.Part("A", {mvtest::Standard()}).Bars(1).Systems(1);
    for (int i = 0; i < 4; ++i) {
        const Sign& s = kSigns[i];
        builder.Note(0, 0, s.voice, s.position, MVNoteTypeQuarter,
                     {{s.step, i == without ? MVAccidentalNone : s.accidental}});
    }
    return builder.Build();
}

// The page drawn as the output draws it; null when it could not be made.
PImage* Draw(MVScore& score, Output output, const std::string& folder)
{
    MVRootSceneNode root;
    score.UpdateScene(&root);
    root.UpdateHierarchyBounds();
    const int width = mvtest::EngravingPixels(score.pageWidth, kDpi);
    const int height = mvtest::EngravingPixels(score.pageHeight, kDpi);
    const LMatrix<float> matrix = mvtest::EngravingPageMatrix(score, 0, kDpi);
    if (output == Output::Pdf) {
        const std::string pdf = folder + "/page.pdf";
        LPDFWriter writer(pdf.c_str(), score.paperSize, LPaperSizeOrientationPortrait, kDpi);
        if (!writer.GetPaintContext().graphicsContext)
            return nullptr;
        writer.StartPage();
        MVPDFPainter painter(&writer, true);
        root.Draw(painter, matrix, LBoundingBox2T<float>{0, 0, writer.GetPageWidth(), writer.GetPageHeight()});
        writer.EndPage();
        if (!writer.Close())
            return nullptr;
        return testsupport::RasterPdfPage(pdf, 1, kDpi, width, height);
    }
    // The editor's view hides the second voice; printing and image export
    // draw the tree without a view.
    mvtest::FilterView view;
    view.bVoiceShown[1] = false;
    if (output == Output::Screen)
        root.SetView(&view);
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        MVSurfacePainter surface(mvtest::StartEngravingImage(painter, width, height), output != Output::Screen);
        root.Draw(surface, matrix, LBoundingBox2T<float>{0, 0, static_cast<float>(width), static_cast<float>(height)});
    }
    root.SetView(nullptr);
    if (!target.image)
        return nullptr;
    PImageRetain(target.image);
    return target.image;
}

// The accidental's glyph box in page pixels, from the note's place.
LBoundingBox2T<float> SignBox(MVScore& score, const Sign& s)
{
    const float H = score.staveHeight;
    const MVCell* cell = score.GetCell(0, 0);
    const MVBar* bar = cell->bar;
    const LPointTemplate<float> page = score.ComputePagePosition(0);
    const float nx =
        page.x + cell->pageX + (bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin + s.position) * H;
    const float ny = page.y + cell->pageY;
    const MVPathManager& paths = MVPathManager::GetInstance();
    const LBoundingBox2T<float>& glyph = paths.GetPath(MVPathManager::FindGlyph(s.file)).bounds;
    const float head = paths.GetPath(MVPathManager::FindGlyph("note-head-quarter-and-shorter.txt")).bounds.GetWidth();
    const float x = nx - (glyph.GetWidth() + 0.065f + head / 2) * H;
    const float y = ny + (1.0f - static_cast<float>(s.staffPosition) / 8.0f) * H;
    const LMatrix<float> matrix = mvtest::EngravingPageMatrix(score, 0, kDpi);
    const LPointTemplate<float> a = matrix.TransformPoint(x + glyph.left * H, y + glyph.top * H);
    const LPointTemplate<float> b = matrix.TransformPoint(x + glyph.right * H, y + glyph.bottom * H);
    return {a.x, a.y, b.x, b.y};
}

} // namespace

TEST(MVNoteOutput, EachAccidentalInkedWhereItsNoteWantsIt)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    testsupport::ScratchFolder folder("note-output-");
    ASSERT_FALSE(folder.Path().empty());
    const struct {
        Output output;
        const char* what;
        bool secondVoice;
    } outputs[] = {{Output::Screen, "screen", false}, {Output::Image, "image export", true}, {Output::Pdf, "PDF", true}};
    for (const auto& o : outputs) {
        SCOPED_TRACE(o.what);
        std::unique_ptr<MVScore> full = SignScore(-1);
        PImage* all = Draw(*full, o.output, folder.Path());
        ASSERT_NE(all, nullptr);
        for (int i = 0; i < 4; ++i) {
            const Sign& s = kSigns[i];
            SCOPED_TRACE(s.what);
            std::unique_ptr<MVScore> without = SignScore(i);
            PImage* less = Draw(*without, o.output, folder.Path());
            ASSERT_NE(less, nullptr);
            // What the sign adds to the page: inside its box (a pixel of
            // smoothing around it), nothing outside.
            const LBoundingBox2T<float> box = SignBox(*full, s);
            long inside = 0, outside = 0;
            for (int y = 0; y < PImageGetHeight(all); ++y)
                for (int x = 0; x < PImageGetWidth(all); ++x) {
                    if (testsupport::ChannelDifference(PImageGetPixel(all, x, y), PImageGetPixel(less, x, y)) <= 48)
                        continue;
                    const bool in = x >= std::floor(box.left) - 1 && x <= std::ceil(box.right) + 1 &&
                                    y >= std::floor(box.top) - 1 && y <= std::ceil(box.bottom) + 1;
                    ++(in ? inside : outside);
                }
            const bool drawn = s.voice == 0 || o.secondVoice;
            EXPECT_EQ(outside, 0) << "ink outside " << box.left << "," << box.top << " " << box.right << ","
                                  << box.bottom;
            if (drawn)
                EXPECT_GE(inside, 12) << "too little ink in the sign's box";
            else
                EXPECT_EQ(inside, 0) << "a hidden voice's sign on the screen";
            PImageRelease(less);
        }
        PImageRelease(all);
    }
}
