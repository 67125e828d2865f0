#pragma once

// The screen side of an edit, as an editor view does it: a scene view that
// collects the area every changed node asks to have repainted, and pages
// kept as images in which only that area is drawn again.
//
//   mvtest::PageRedrawView view(score, dpi);
//   root.SetView(&view);   ... edit, CommitChange, UpdateScene ...
//   view.Redraw(root);     // the invalid area of every kept page

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/model/MVScore.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVRepaintArea.h"
#include "app/scene/MVSceneNode.h"
#include "library/graphics/LSceneNode.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "tests/support/EngravingImage.h"

namespace mvtest {

class PageRedrawView : public LSceneViewRef, public MVSceneVoiceFilter {
public:
    // Millimetres: more than half the widest stroke a node draws.
    static constexpr float kStrokeMargin = 0.5f;

    PageRedrawView(const MVScore& score, unsigned dpi) : m_score(score), m_dpi(dpi) {}

    // Pixels of a page side, rounded up as rasterers do.
    int PageWidth() const { return EngravingPixels(m_score.pageWidth, m_dpi); }
    int PageHeight() const { return EngravingPixels(m_score.pageHeight, m_dpi); }

    // Scene millimetres to the device pixels of the page.
    LMatrix<float> PageMatrix(uint32_t page) const { return EngravingPageMatrix(m_score, page, m_dpi); }

    // The node's area now, and the area its subtree had when the bounds
    // were last computed, which is what the page shows: a node asks
    // before it changes and after, but one leaving the tree asks once, its
    // children not at all, and its model may already be gone.
    void UpdateNode(LSceneNode& node) override
    {
        const float x = node.GetPositionX(), y = node.GetPositionY();
        const LBoundingBox2T<float> r = node.GetBoundingRect();
        if (!r.IsEmpty())
            Invalidate({x + r.left, y + r.top, x + r.right, y + r.bottom});
        if (const MVSceneNode* scene = MVSceneNode::From(&node)) {
            const LBoundingBox2T<float>& h = scene->GetHierarchyBounds();
            if (!h.IsEmpty())
                Invalidate({x + h.left, y + h.top, x + h.right, y + h.bottom});
        }
    }
    // The transform is the identity: a device rectangle is one in the scene.
    void Update(const LBoundingBox2T<int>& box) override
    {
        Invalidate({static_cast<float>(box.left), static_cast<float>(box.top), static_cast<float>(box.right),
                    static_cast<float>(box.bottom)});
    }
    LMatrix<float> GetTransform() const override { return {}; }

    // A scene rectangle (millimetres) to repaint.
    void Invalidate(const LBoundingBox2T<float>& r)
    {
        if (!(std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom)))
            return;
        m_invalid.Add(r);
    }
    bool HasInvalidArea() const { return !m_invalid.IsEmpty(); }
    // Parts of the area far apart stay apart: a page draws only its own.
    const MVRepaintArea<float>& GetInvalidArea() const { return m_invalid; }

    // Keeps pages first to first + count - 1 (all by default) as images
    // and draws them whole.
    void DrawAll(MVRootSceneNode& root, uint32_t first = 0, uint32_t count = UINT32_MAX)
    {
        m_pages.clear();
        m_first = first;
        m_count = count;
        for (uint32_t p = first; p < m_score.pageCount && p - first < count; ++p)
            AddPage(root, p);
        m_invalid.Clear();
    }

    // Draws the invalid area again on the kept pages it touches; kept
    // pages added by the edit are drawn whole, pages gone are dropped.
    // Returns the number of pixels drawn.
    uint64_t Redraw(MVRootSceneNode& root)
    {
        uint64_t pixels = 0;
        const uint32_t end = m_count == UINT32_MAX || m_first + m_count > m_score.pageCount
                                 ? m_score.pageCount
                                 : m_first + m_count;
        const size_t wanted = end > m_first ? end - m_first : 0;
        const size_t kept = std::min(m_pages.size(), wanted);
        m_pages.resize(kept);
        for (uint32_t p = m_first; p < end; ++p) {
            if (p - m_first >= kept) {
                AddPage(root, p);
                pixels += static_cast<uint64_t>(PageWidth()) * PageHeight();
                continue;
            }
            // The parts of the area on this page, drawn as one band: a
            // part on another page (the other half of a tie) is no reason
            // to draw everything between them here.
            float left = 0, top = 0, right = 0, bottom = 0;
            bool any = false;
            for (unsigned i = 0; i < m_invalid.GetCount(); ++i) {
                const LBoundingBox2T<float> device = MVTransformCorners(PageMatrix(p), m_invalid[i]);
                // Whole pixels, and a margin: node rectangles leave out half the
                // width of stroked lines and the smoothing around every edge.
                const float margin = 1 + std::ceil(kStrokeMargin * static_cast<float>(m_dpi) / 25.4f);
                const float l = std::fmax(0.0f, std::floor(device.left) - margin);
                const float t = std::fmax(0.0f, std::floor(device.top) - margin);
                const float r = std::fmin(static_cast<float>(PageWidth()), std::ceil(device.right) + margin);
                const float b = std::fmin(static_cast<float>(PageHeight()), std::ceil(device.bottom) + margin);
                if (r <= l || b <= t)
                    continue;
                left = any ? std::fmin(left, l) : l;
                top = any ? std::fmin(top, t) : t;
                right = any ? std::fmax(right, r) : r;
                bottom = any ? std::fmax(bottom, b) : b;
                any = true;
            }
            if (!any)
                continue;
            // Across the page: a clip edge that cuts a line lengthwise makes
            // the part inside come out a few levels apart from a whole draw.
            left = 0;
            right = static_cast<float>(PageWidth());
            Draw(root, p, LBoundingBox2T<float>{left, top, right, bottom});
            pixels += static_cast<uint64_t>((right - left) * (bottom - top));
        }
        m_invalid.Clear();
        return pixels;
    }

    // A copy of a kept page.
    PImage* CopyPage(uint32_t p) const
    {
        return p >= m_first && p - m_first < m_pages.size() ? m_pages[p - m_first]->painter.CreateImage() : nullptr;
    }
    size_t GetPageCount() const { return m_pages.size(); }

    // A page drawn whole on its own, as a fresh view would.
    PImage* DrawFresh(MVRootSceneNode& root, uint32_t p)
    {
        LImagePainter painter(nullptr);
        LPaintContext* context = StartEngravingImage(painter, PageWidth(), PageHeight());
        if (!context)
            return nullptr;
        MVSurfacePainter surface(context, true);
        root.Draw(surface, PageMatrix(p),
                  LBoundingBox2T<float>{0, 0, static_cast<float>(PageWidth()), static_cast<float>(PageHeight())});
        return painter.CreateImage();
    }

private:
    struct Page {
        Page() : painter(nullptr) {}
        LImagePainter painter;
    };

    void AddPage(MVRootSceneNode& root, uint32_t p)
    {
        m_pages.push_back(std::make_unique<Page>());
        Page& page = *m_pages.back();
        if (!StartEngravingImage(page.painter, PageWidth(), PageHeight()))
            return;
        Draw(root, p, LBoundingBox2T<float>{0, 0, static_cast<float>(PageWidth()), static_cast<float>(PageHeight())});
    }

    // The device rectangle cleared (a fresh page is transparent) and drawn,
    // clipped.
    void Draw(MVRootSceneNode& root, uint32_t p, const LBoundingBox2T<float>& device)
    {
        LPaintContext& context = m_pages[p - m_first]->painter.GetPaintContext();
        PGC* gc = context.graphicsContext;
        if (!gc)
            return;
        // Device y runs down; the context's base flip makes user space do
        // the same.
        const PRect rect{{device.left, device.top}, {device.right - device.left, device.bottom - device.top}};
        PGCSaveGState(gc);
        PGCClipToRect(gc, rect);
        PGCClearRect(gc, rect);
        MVSurfacePainter surface(&context, true);
        // Only the page's own subtree: every page hangs under the root,
        // and walking thousands of them to cull all but one costs more
        // than the drawing of a small area.
        const MVNodeLink::Item* item = p < m_score.pageCount ? m_score.pages[p]->link.Find(&root) : nullptr;
        MVSceneNode* page = item ? item->GetNode() : nullptr;
        if (page && page->GetParent() == &root) {
            LMatrix<float> matrix = PageMatrix(p);
            matrix.Translate(page->GetPositionX() - root.GetPositionX(), page->GetPositionY() - root.GetPositionY());
            page->Draw(surface, matrix, device);
        } else {
            root.Draw(surface, PageMatrix(p), device);
        }
        PGCRestoreGState(gc);
    }

    const MVScore& m_score;
    unsigned m_dpi;
    MVRepaintArea<float> m_invalid;
    uint32_t m_first = 0;
    uint32_t m_count = UINT32_MAX;
    std::vector<std::unique_ptr<Page>> m_pages;
};

} // namespace mvtest
