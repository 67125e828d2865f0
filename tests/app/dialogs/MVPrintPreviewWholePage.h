#pragma once

// The preview's page shown whole: in landscape at actual size a portrait
// page is higher than the paper, and its top (the title) and its foot
// still lie in the view, beyond the paper's edges.

#include <gtest/gtest.h>

#include "app/dialogs/MVPrintPreview.h"
#include "app/model/MVScore.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintContext.h"
#include "platform/drawing/PImage.h"

namespace previewgui {

// Whether a row band of the image holds ink (a pixel darker than grey 100).
inline bool InkIn(const PImage* image, int left, int right, int top, int bottom)
{
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint32_t p = PImageGetPixel(image, x, y);
            if (((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100)
                return true;
        }
    return false;
}

// The preview's page view as it paints now, checked for the whole page.
inline void ExpectWholePage(MVPrintPreviewDialog& d)
{
    MVPrintPreviewView& view = d.view;
    const int width = view.GetWidth(), height = view.GetHeight();
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    const LBoundingBox2T<float> paper = view.PaperRect(width, height);
    const float k = (paper.right - paper.left) / view.GetPaperWidth() * view.GetOutputScale();
    const float pageHeight = d.score.pageHeight * k, pageWidth = d.score.pageWidth * k;
    const float top = (float(height) - pageHeight) / 2, left = (float(width) - pageWidth) / 2;
    EXPECT_GE(top, 0) << "the page's top lies above the view";
    EXPECT_LE(top + pageHeight, float(height)) << "the page's foot lies below the view";
    EXPECT_GE(left, 0);
    EXPECT_LE(left + pageWidth, float(width));
    // Higher than the paper: its title is drawn above the paper's top.
    EXPECT_LT(top + 2, paper.top);
    LImagePainterImageTarget picture;
    {
        LImagePainter painter(&picture);
        painter.CreateContext(width, height);
        view.PaintInto(painter.GetPaintContext(), width, height);
    }
    ASSERT_NE(picture.image, nullptr);
    EXPECT_TRUE(InkIn(picture.image, int(left), int(left + pageWidth), int(top) + 1, int(paper.top)))
        << "no title above the paper";
}

} // namespace previewgui
