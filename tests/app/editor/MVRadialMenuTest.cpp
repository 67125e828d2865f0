#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/editor/MVRadialMenu.h"
#include "app/scene/MVPainter.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/drawing/LPaintSurface.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "tests/support/RasterCompare.h"

namespace {

constexpr float kPi = 3.14159265f;

// What a drawn leaf was given.
struct LeafDraw {
    int id;
    LMatrix<float> matrix;
    bool highlighted;
};

// The leaves asked for their path, in order.
std::vector<int> gAsked;

// A leaf that keeps what it was asked to draw.
class TestLeaf : public MVRadialLeaf {
public:
    MVRadialMenuPath GetPathAtPoint(const LPointTemplate<float>& point, const LPointTemplate<float>& centre,
                                    float radius, float startAngle, float sweep) override
    {
        gAsked.push_back(commandId);
        return MVRadialLeaf::GetPathAtPoint(point, centre, radius, startAngle, sweep);
    }
    TestLeaf(int id, std::vector<LeafDraw>* log, float extra = 1.0f) : MVRadialLeaf(id), m_log(log), m_extra(extra) {}
    float GetExtraScale(int depth) const override { return depth >= 2 ? m_extra : 1.0f; }
    void DrawSymbol(MVPainter&, const LMatrix<float>& matrix, bool highlighted) override
    {
        if (m_log)
            m_log->push_back({commandId, matrix, highlighted});
    }

private:
    std::vector<LeafDraw>* m_log;
    float m_extra;
};

MVRadialMenu* MakeMenu(std::initializer_list<MVRadialItem*> items)
{
    MVRadialMenu* menu = new MVRadialMenu;
    for (MVRadialItem* item : items)
        menu->AddItem(item);
    return menu;
}

std::vector<int> Branches(const MVRadialMenuPath& path)
{
    std::vector<int> out;
    for (const MVRadialMenuPathBranch* b = path.branches.GetHead(); b; b = b->next)
        out.push_back(b->index);
    return out;
}

MVRadialMenuPath PathOf(std::initializer_list<int> branches)
{
    MVRadialMenuPath path = MVRadialMenuPath::Empty();
    for (int b : branches)
        path.AddTail(b);
    return path;
}

LPointTemplate<float> Polar(LPointTemplate<float> c, float distance, float angle)
{
    return {c.x + distance * std::cos(angle), c.y + distance * std::sin(angle)};
}

// A picture of the menu on white, smoothed as the screen draws it.
struct MenuPicture {
    explicit MenuPicture(MVRadialMenu& menu, const MVRadialMenuPath& highlight, float sweep = -kPi,
                         int size = 400)
    {
        LImagePainterImageTarget target;
        {
            LImagePainter painter(&target);
            painter.CreateContext(size, size);
            LPaintContext& context = painter.GetPaintContext();
            PGCSetShouldAntialias(context.graphicsContext, true);
            context.antiAliasing = true;
            LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xFF00, 0xFF00, 0xFF00, 255}), 0, 0,
                                    static_cast<float>(size), static_cast<float>(size));
            menu.Draw(context, LMatrix<float>(), 0, 150 / 1.8f, {200, 200}, 150, 3 * kPi / 2, sweep, highlight, 0);
        }
        image = target.image;
        target.image = nullptr;
    }
    ~MenuPicture() { PImageRelease(image); }
    uint32_t At(LPointTemplate<float> p) const
    {
        return PImageGetPixel(image, static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
    }
    PImage* image = nullptr;
};

} // namespace

TEST(MVRadialMenuPath, EnterExitExpansionAndCopies)
{
    const MVRadialMenuPath path = PathOf({2, 5, -1});
    EXPECT_EQ(Branches(path.Enter()), (std::vector<int>{5, -1}));
    EXPECT_TRUE(path.Enter().valid);
    EXPECT_EQ(Branches(path.Exit()), (std::vector<int>{2, 5}));
    EXPECT_TRUE(path.IsExpansion());
    EXPECT_FALSE(path.Exit().IsExpansion());

    MVRadialMenuPath enlarged = PathOf({3});
    enlarged.enlarged = true;
    EXPECT_TRUE(enlarged.Enter().valid);
    EXPECT_TRUE(enlarged.Enter().IsEmpty());
    EXPECT_TRUE(enlarged.Enter().enlarged);
    EXPECT_TRUE(enlarged.Exit().enlarged);

    // An invalid path, and one without branches, go nowhere.
    for (const MVRadialMenuPath& p : {MVRadialMenuPath::Invalid(), MVRadialMenuPath::Empty()}) {
        EXPECT_FALSE(p.Enter().valid);
        EXPECT_FALSE(p.Exit().valid);
        EXPECT_TRUE(p.Enter().IsEmpty());
        EXPECT_FALSE(p.IsExpansion());
    }
    MVRadialMenuPath invalidCentre = PathOf({-1});
    invalidCentre.valid = false;
    EXPECT_FALSE(invalidCentre.IsExpansion());

    // Copies own their branches.
    MVRadialMenuPath copy = path;
    copy.AddTail(7);
    MVRadialMenuPath assigned;
    assigned = copy;
    EXPECT_EQ(Branches(path), (std::vector<int>{2, 5, -1}));
    EXPECT_EQ(Branches(assigned), (std::vector<int>{2, 5, -1, 7}));
    EXPECT_TRUE(assigned.valid);
}

TEST(MVRadialMenuLayout, StepsAndItemRadius)
{
    // One item: the step is the sweep and the item sits at the start.
    MVRadialLayout one = MVRadialComputeLayout(100, -kPi, 1);
    EXPECT_FLOAT_EQ(one.step, -kPi);
    EXPECT_FLOAT_EQ(one.itemRadius, 25);
    const LPointTemplate<float> at = MVRadialItemCenter({0, 0}, 100, one, 1.0f, 0);
    EXPECT_NEAR(at.x, 75 * std::cos(1.0f), 1e-4);
    EXPECT_NEAR(at.y, 75 * std::sin(1.0f), 1e-4);

    // A full circle shares the sweep, an arc puts items at both ends.
    const MVRadialLayout full = MVRadialComputeLayout(100, -kMVRadialFullCircle, 12);
    EXPECT_TRUE(full.fullCircle);
    EXPECT_FLOAT_EQ(full.step, -kMVRadialFullCircle / 12);
    const float h = std::sin(kMVRadialFullCircle / 24);
    EXPECT_FLOAT_EQ(full.itemRadius, 100 * h / (h + 1)); // touching, below the cap

    const MVRadialLayout arc = MVRadialComputeLayout(100, -kPi, 5);
    EXPECT_FALSE(arc.fullCircle);
    EXPECT_FLOAT_EQ(arc.step, -kPi / 4);
    const float expected[5] = {270, 225, 180, 135, 90};
    for (int k = 0; k < 5; ++k) {
        const LPointTemplate<float> c = MVRadialItemCenter({0, 0}, 100, arc, 3 * kPi / 2, k);
        const float distance = 100 - arc.itemRadius;
        EXPECT_NEAR(c.x, distance * std::cos(expected[k] * kPi / 180), 1e-3) << k;
        EXPECT_NEAR(c.y, distance * std::sin(expected[k] * kPi / 180), 1e-3) << k;
    }
    // 3 items on a half ring would overlap at their touching size: capped.
    EXPECT_FLOAT_EQ(MVRadialComputeLayout(100, -kPi, 3).itemRadius, 25);

    // One item alone on a full circle keeps the capped size instead of
    // shrinking to nothing.
    EXPECT_FLOAT_EQ(MVRadialComputeLayout(100, -kMVRadialFullCircle, 1).itemRadius, 25);
}

TEST(MVRadialMenuHitTest, RingHoleItemsAndSubmenus)
{
    // A half ring from straight up anticlockwise: items at 270, 225, 180,
    // 135 and 90 degrees; item 2 is a submenu of three leaves.
    MVRadialMenu* sub = MakeMenu({new TestLeaf(31, nullptr), new TestLeaf(32, nullptr), new TestLeaf(33, nullptr)});
    MVRadialMenu* menu = MakeMenu({new TestLeaf(10, nullptr), new TestLeaf(11, nullptr), sub,
                                   new TestLeaf(13, nullptr), new TestLeaf(14, nullptr)});
    const LPointTemplate<float> c{200, 200};
    const float R = 100, A0 = 3 * kPi / 2, S = -kPi;
    const MVRadialLayout layout = MVRadialComputeLayout(R, S, 5);
    const float r = layout.itemRadius;
    auto hit = [&](LPointTemplate<float> p) { return menu->GetPathAtPoint(p, c, R, A0, S); };

    // On the outer circle is inside, just beyond is outside.
    EXPECT_TRUE(hit({c.x, c.y + R}).valid);
    EXPECT_FALSE(hit({c.x, c.y + R + 0.01f}).valid);
    // The hole.
    const MVRadialMenuPath hole = hit({c.x + 5, c.y});
    EXPECT_TRUE(hole.valid);
    EXPECT_EQ(Branches(hole), (std::vector<int>{-1}));
    // On each leaf.
    for (int k : {0, 1, 3, 4}) {
        const MVRadialMenuPath p = hit(MVRadialItemCenter(c, R, layout, A0, k));
        EXPECT_EQ(Branches(p), (std::vector<int>{k})) << k;
        EXPECT_EQ(menu->GetPathCommand(p), 10 + k);
    }
    // On the ring between items 0 and 1, outside both circles.
    const MVRadialMenuPath between = hit(Polar(c, R - r, A0 - kPi / 8 + 0.0f));
    EXPECT_TRUE(between.valid);
    EXPECT_TRUE(between.IsEmpty());
    // The submenu's centre, and its small items.
    const LPointTemplate<float> sc = MVRadialItemCenter(c, R, layout, A0, 2);
    EXPECT_EQ(Branches(hit(sc)), (std::vector<int>{2, -1}));
    EXPECT_EQ(menu->GetPathCommand(hit(sc)), -1);
    const MVRadialLayout small = MVRadialComputeLayout(r, -kMVRadialFullCircle, 3);
    for (int j = 0; j < 3; ++j) {
        const MVRadialMenuPath p = hit(MVRadialItemCenter(sc, r, small, kMVRadialItemStartAngle, j));
        EXPECT_EQ(Branches(p), (std::vector<int>{2, j})) << j;
        EXPECT_EQ(menu->GetPathCommand(p), 31 + j);
        EXPECT_EQ(menu->GetItemAtPath(p), sub->GetItem(j));
    }

    // Hidden items count for nothing: the visible item 1 is then leaf 13.
    sub->visible = false;
    const MVRadialLayout four = MVRadialComputeLayout(R, S, 4);
    const MVRadialMenuPath p = hit(MVRadialItemCenter(c, R, four, A0, 2));
    EXPECT_EQ(Branches(p), (std::vector<int>{2}));
    EXPECT_EQ(menu->GetPathCommand(p), 13);
    delete menu;
}

TEST(MVRadialMenuHitTest, TiesGoToTheFirstItem)
{
    MVRadialMenu menu;
    menu.AddItem(new TestLeaf(1, nullptr));
    menu.AddItem(new TestLeaf(2, nullptr));
    const float R = 100;
    // An arc without extent puts both items on the same spot: every point
    // of the ring is exactly as near to both.
    gAsked.clear();
    menu.GetPathAtPoint({R, 0}, {0, 0}, R, 0, 0.0f);
    EXPECT_EQ(gAsked, (std::vector<int>{1}));
    // Facing each other at 0 and 180 degrees, the nearer one is asked; a
    // point off both circles is on the ring between them.
    gAsked.clear();
    const MVRadialMenuPath p = menu.GetPathAtPoint({-5, 0.9f * R}, {0, 0}, R, 0, -kMVRadialFullCircle);
    EXPECT_EQ(gAsked, (std::vector<int>{2}));
    EXPECT_TRUE(p.valid);
    EXPECT_TRUE(p.IsEmpty());
}

TEST(MVRadialMenuItems, AddressesCountsAndCommands)
{
    MVRadialMenu* sub = MakeMenu({new TestLeaf(21, nullptr), new TestLeaf(22, nullptr)});
    sub->GetItem(1)->omissible = true;
    MVRadialMenu menu;
    menu.AddItem(new TestLeaf(0, nullptr));
    menu.AddItem(sub);
    menu.AddItem(new TestLeaf(12, nullptr));
    menu.AddItem(nullptr);
    menu.items.GetHead()->omissible = true;

    EXPECT_EQ(menu.GetItemCount(), 3);
    EXPECT_EQ(menu.GetRequiredItemCount(), 2);
    EXPECT_EQ(menu.GetVisibleItemCount(), 3);
    EXPECT_EQ(menu.GetItem(-1), nullptr);
    EXPECT_EQ(menu.GetItem(3), nullptr);
    EXPECT_EQ(sub->GetItemCount(), 2);
    EXPECT_EQ(sub->GetItem(0)->GetItemCount(), 0);
    EXPECT_TRUE(sub->GetItem(1)->IsOmissible());

    const struct {
        MVRadialMenuPath path;
        MVRadialItem* item;
        int command;
    } cases[] = {
        {MVRadialMenuPath::Invalid(), nullptr, 0},
        {MVRadialMenuPath::Empty(), &menu, -1},
        {PathOf({-1}), nullptr, -1},
        {PathOf({0}), menu.GetItem(0), 0},
        {PathOf({1}), sub, -1},
        {PathOf({1, -1}), nullptr, -1},
        {PathOf({1, 1}), sub->GetItem(1), 22},
        {PathOf({1, 2}), nullptr, 0},
        {PathOf({2}), menu.GetItem(2), 12},
        {PathOf({2, 0}), nullptr, 12},
        {PathOf({3}), nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(menu.GetItemAtPath(c.path), c.item) << ::testing::PrintToString(Branches(c.path));
        EXPECT_EQ(menu.GetPathCommand(c.path), c.command) << ::testing::PrintToString(Branches(c.path));
    }
}

TEST(MVRadialMenuDraw, LeavesGetTheirScaleCentreAndHighlight)
{
    std::vector<LeafDraw> log;
    MVRadialMenu menu;
    for (int id = 1; id <= 5; ++id)
        menu.AddItem(new TestLeaf(id, &log));
    MenuPicture picture(menu, PathOf({1}));
    ASSERT_EQ(log.size(), 5u);

    const MVRadialLayout layout = MVRadialComputeLayout(150, -kPi, 5);
    const float r = layout.itemRadius;
    const float scale = 2.5f * r / 150 * (150 / 1.8f);
    for (int k = 0; k < 5; ++k) {
        const LeafDraw& d = log[k];
        EXPECT_EQ(d.id, k + 1);
        const LPointTemplate<float> c = MVRadialItemCenter({200, 200}, 150, layout, 3 * kPi / 2, k);
        EXPECT_NEAR(d.matrix.m[12], c.x, 1e-3);
        EXPECT_NEAR(d.matrix.m[13], c.y, 1e-3);
        EXPECT_NEAR(d.matrix.m[0], k == 1 ? 1.2f * scale : scale, 1e-4) << k;
        EXPECT_FLOAT_EQ(d.matrix.m[0], d.matrix.m[5]);
        EXPECT_EQ(d.highlighted, k == 1);
    }

    // The discs of the ring in their colours: the highlighted one opaque,
    // the others at 204 of 255 over the white; the band is light grey.
    auto blend = [](int c, int a) { return (c * a + 255 * (255 - a) + 127) / 255; };
    auto rgb = [](int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); };
    for (int k = 0; k < 5; ++k) {
        const LGuiColor& bg = MVRadialMenuBackgroundColors[k];
        const int a = k == 1 ? 255 : 204;
        // Inside the disc, away from where a symbol would be.
        const LPointTemplate<float> c = MVRadialItemCenter({200, 200}, 150, layout, 3 * kPi / 2, k);
        const uint32_t pixel = picture.At({c.x, c.y + 0.8f * r});
        EXPECT_LE(testsupport::ChannelDifference(pixel, rgb(blend(bg.red >> 8, a), blend(bg.green >> 8, a),
                                                            blend(bg.blue >> 8, a))),
                  2)
            << k << std::hex << " " << pixel;
    }
    const uint32_t band = picture.At(Polar({200, 200}, 150 - r, 3 * kPi / 2 - kPi / 8));
    EXPECT_LE(testsupport::ChannelDifference(band, rgb(blend(240, 180), blend(240, 180), blend(240, 180))), 2)
        << std::hex << band;
    // Beyond the outer tangent of the first item, and in the hole: white.
    EXPECT_EQ(picture.At(Polar({200, 200}, 150 - r, 3 * kPi / 2 + 0.5f)), 0xFFFFFFFFu);
    EXPECT_EQ(picture.At({200, 200}), 0xFFFFFFFFu);
    // The numbers outside the ring: something dark near each label.
    for (int k = 0; k < 5; ++k) {
        const LPointTemplate<float> l = Polar({200, 200}, 150 + 12, 3 * kPi / 2 - k * kPi / 4);
        int dark = 0;
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx)
                dark += testsupport::PixelGrey(picture.At({l.x + dx, l.y + dy})) < 128;
        EXPECT_GT(dark, 3) << k;
    }
}

TEST(MVRadialMenuDraw, SubmenusDrawSmallWithTheirPlusSign)
{
    std::vector<LeafDraw> log;
    MVRadialMenu* sub = MakeMenu({new TestLeaf(31, &log), new TestLeaf(32, &log), new TestLeaf(33, &log)});
    MVRadialMenu menu;
    menu.AddItem(new TestLeaf(1, &log));
    menu.AddItem(sub);
    menu.AddItem(new TestLeaf(3, &log));
    const MVRadialLayout layout = MVRadialComputeLayout(150, -kPi, 3);
    const float r = layout.itemRadius;
    const LPointTemplate<float> sc = MVRadialItemCenter({200, 200}, 150, layout, 3 * kPi / 2, 1);
    const MVRadialLayout small = MVRadialComputeLayout(r, -kMVRadialFullCircle, 3);

    {
        // The pointer on the submenu's second item.
        MenuPicture picture(menu, PathOf({1, 1}));
        ASSERT_EQ(log.size(), 5u);
        const float itemScale = 2.5f * r / 150 * (150 / 1.8f);
        const float smallScale = 2.5f * small.itemRadius / r * itemScale;
        for (int j = 0; j < 3; ++j) {
            const LeafDraw& d = log[1 + j];
            EXPECT_EQ(d.id, 31 + j);
            const LPointTemplate<float> c = MVRadialItemCenter(sc, r, small, kMVRadialItemStartAngle, j);
            EXPECT_NEAR(d.matrix.m[12], c.x, 1e-3);
            EXPECT_NEAR(d.matrix.m[13], c.y, 1e-3);
            EXPECT_NEAR(d.matrix.m[0], j == 1 ? 1.2f * smallScale : smallScale, 1e-4);
            EXPECT_EQ(d.highlighted, j == 1);
        }
        // The submenu's disc is opaque while the pointer is in it, with a
        // black plus at its centre; small leaves have no discs of their own.
        EXPECT_EQ(picture.At(sc), 0xFF000000u);
        const uint32_t disc = picture.At({sc.x + r / 6 + 2, sc.y});
        EXPECT_LE(testsupport::ChannelDifference(disc, 0xFFFFFF99u), 2) << std::hex << disc;
    }
    log.clear();
    {
        // On its centre: a bigger plus in the disc colour's complement.
        MenuPicture picture(menu, PathOf({1, -1}));
        const uint32_t plus = picture.At({sc.x + r / 4 - 2, sc.y});
        EXPECT_LE(testsupport::ChannelDifference(plus, 0xFF000066u), 2) << std::hex << plus;
        for (size_t i = 1; i < 4; ++i)
            EXPECT_FALSE(log[i].highlighted);
    }
    log.clear();
    {
        // Elsewhere: translucent disc, small black plus.
        MenuPicture picture(menu, PathOf({0}));
        EXPECT_EQ(picture.At(sc), 0xFF000000u);
        EXPECT_EQ(testsupport::PixelGrey(picture.At({sc.x + r / 4 - 2, sc.y})) > 128, true);
        const uint32_t disc = picture.At({sc.x + r / 6 + 2, sc.y});
        EXPECT_LE(testsupport::ChannelDifference(disc, 0xFFFFFFADu), 2) << std::hex << disc;
    }
}

TEST(MVRadialMenuDraw, EnlargedSubmenuComesLastAndLarger)
{
    std::vector<LeafDraw> log;
    MVRadialMenu* sub = MakeMenu({new TestLeaf(31, &log), new TestLeaf(32, &log)});
    MVRadialMenu menu;
    menu.AddItem(sub);
    menu.AddItem(new TestLeaf(2, &log));
    menu.AddItem(new TestLeaf(3, &log));
    MVRadialMenuPath highlight = PathOf({0, 0});
    highlight.enlarged = true;
    MenuPicture picture(menu, highlight);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].id, 2);
    EXPECT_EQ(log[1].id, 3);
    EXPECT_EQ(log[2].id, 31);
    EXPECT_TRUE(log[2].highlighted);

    const MVRadialLayout layout = MVRadialComputeLayout(150, -kPi, 3);
    const float r = layout.itemRadius;
    const LPointTemplate<float> sc = MVRadialItemCenter({200, 200}, 150, layout, 3 * kPi / 2, 0);
    const MVRadialLayout big = MVRadialComputeLayout(1.5f * r, -kMVRadialFullCircle, 2);
    const float bigScale = 2.5f * 1.5f * r / 150 * (150 / 1.8f);
    const LPointTemplate<float> c = MVRadialItemCenter(sc, 1.5f * r, big, kMVRadialItemStartAngle, 1);
    EXPECT_NEAR(log[3].matrix.m[12], c.x, 1e-3);
    EXPECT_NEAR(log[3].matrix.m[13], c.y, 1e-3);
    EXPECT_NEAR(log[3].matrix.m[0], 2.5f * big.itemRadius / (1.5f * r) * bigScale, 1e-4);
    // The enlarged disc covers its neighbour's edge and reaches 1.5 r.
    const uint32_t edge = picture.At({sc.x - 1.4f * r, sc.y});
    EXPECT_LE(testsupport::ChannelDifference(edge, 0xFF99CCFFu), 2) << std::hex << edge;
}

TEST(MVRadialMenuDraw, DeepSubmenusLeaveOutOmissibleItems)
{
    std::vector<LeafDraw> log;
    // root > sub (depth 1) > inner (depth 2) with an omissible middle leaf.
    MVRadialMenu* inner = MakeMenu({new TestLeaf(41, &log), new TestLeaf(42, &log, 0.5f), new TestLeaf(43, &log, 0.5f)});
    inner->GetItem(1)->omissible = true;
    MVRadialMenu* sub = MakeMenu({inner, new TestLeaf(22, &log)});
    MVRadialMenu menu;
    menu.AddItem(sub);
    menu.AddItem(new TestLeaf(2, &log));

    {
        MenuPicture picture(menu, MVRadialMenuPath::Invalid());
        std::vector<int> ids;
        for (const LeafDraw& d : log)
            ids.push_back(d.id);
        EXPECT_EQ(ids, (std::vector<int>{41, 43, 22, 2}));
        EXPECT_EQ(inner->GetVisibleItemCount(), 2);
        // Laid out as a menu of two, with the leaves' extra scale at depth 3.
        const MVRadialLayout l0 = MVRadialComputeLayout(150, -kPi, 2);
        const LPointTemplate<float> c0 = MVRadialItemCenter({200, 200}, 150, l0, 3 * kPi / 2, 0);
        const MVRadialLayout l1 = MVRadialComputeLayout(l0.itemRadius, -kMVRadialFullCircle, 2);
        const LPointTemplate<float> c1 = MVRadialItemCenter(c0, l0.itemRadius, l1, kMVRadialItemStartAngle, 0);
        const MVRadialLayout l2 = MVRadialComputeLayout(l1.itemRadius, -kMVRadialFullCircle, 2);
        const LPointTemplate<float> c2 = MVRadialItemCenter(c1, l1.itemRadius, l2, kMVRadialItemStartAngle, 1);
        EXPECT_NEAR(log[1].matrix.m[12], c2.x, 1e-3);
        EXPECT_NEAR(log[1].matrix.m[13], c2.y, 1e-3);
        const float s0 = 2.5f * l0.itemRadius / 150 * (150 / 1.8f);
        const float s1 = 2.5f * l1.itemRadius / l0.itemRadius * s0;
        const float s2 = 2.5f * l2.itemRadius / l1.itemRadius * s1;
        EXPECT_NEAR(log[1].matrix.m[0], 0.5f * s2, 1e-4);
        // The hit test follows the drawing: the second visible item is 43.
        EXPECT_EQ(menu.GetPathCommand(menu.GetPathAtPoint(c2, {200, 200}, 150, 3 * kPi / 2, -kPi)), 43);
    }
    log.clear();
    {
        // Shown as the ring itself, the inner menu shows all three again.
        MVRadialMenuPath none = MVRadialMenuPath::Invalid();
        LImagePainter painter(nullptr);
        painter.CreateContext(50, 50);
        inner->Draw(painter.GetPaintContext(), LMatrix<float>(), 0, 10, {25, 25}, 20, 0, -kPi, none, 0);
        EXPECT_EQ(log.size(), 3u);
        EXPECT_EQ(inner->GetVisibleItemCount(), 3);
    }
}
