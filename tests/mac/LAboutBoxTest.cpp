// The About box: its tabs from the registered texts, the two layouts and
// their sizes at scale 1 and 2, and the link's address.
#include "mac/dialogs/LAboutBox.h"

#include <functional>
#include <string>

#include "library/core/LSettings.h"
#include "mac/services/LLicenseTerms.h"
#include "mac/controls/LTabView.h"
#include "mac/controls/LHyperLink.h"
#include "platform/files/PDesktop.h"
#include "tests/support/LMacWindowFixture.h"

namespace {

// The checks have to run while the box is open. EvWindowReady therefore calls the test's function
// and then cancels the box, which lets Open return without a user.
class ScriptedAboutBox : public LAboutBox {
public:
    void EvWindowReady() override
    {
        if (onReady)
            onReady(*this);
        SendCommand(kCmCancel);
    }
    std::function<void(ScriptedAboutBox&)> onReady;
};

// Rounds to the nearest whole number, halves upwards: 229.5 becomes 230. The cast cuts towards
// zero, so this holds only for values that are not negative, as they are here.
int Rnd(double v)
{
    return int(v + 0.5);
}

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect&) const = default;
};

Rect Place(LAboutBox& d, int id)
{
    Rect r{};
    d.GetControlPixels(id, r.x, r.y, r.w, r.h);
    return r;
}

// Joins the labels with a bar, so that one comparison covers their number, order and text. If the
// control is not a tab view the cast gives null and the result is empty, which fails the
// comparison without a crash.
std::string TabLabels(LAboutBox& d)
{
    auto* tabs = dynamic_cast<LCocoaTabViewImpl*>(d.GetControlHandle(LAboutBox::kTabsId));
    std::string out;
    for (int i = 0; tabs && i < tabs->GetCount(); ++i)
        out += std::string(i ? "|" : "") + tabs->GetTabLabel(i);
    return out;
}

// A failed ASSERT returns from this helper only; the calling test goes on.
void SelectTab(LAboutBox& d, int index)
{
    auto* tabs = dynamic_cast<LCocoaTabViewImpl*>(d.GetControlHandle(LAboutBox::kTabsId));
    ASSERT_NE(tabs, nullptr);
    tabs->SelectTab(index);
}

// The registered texts live in one shared object, so they are cleared before and after each test.
// Otherwise texts from another test would turn up in the box.
class LAboutBoxTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        LLicenseTermsAndCredits::Get().Clear();
    }
    void TearDown() override
    {
        LLicenseTermsAndCredits::Get().Clear();
        LMacWindowFixture::TearDown();
    }
};

} // namespace

TEST_F(LAboutBoxTest, WithoutCreditsOnlyTheAboutAndTermsTabsShow)
{
    LInstallLicenseTermsAndCredits("Terms of A", nullptr);
    ScriptedAboutBox box;
    // If the window never became ready, the checks inside the function would be skipped silently;
    // this flag turns that into a failure.
    bool ran = false;
    box.onReady = [&](ScriptedAboutBox& d) {
        ran = true;
        EXPECT_EQ(TabLabels(d), "About|License Terms");
        EXPECT_STREQ(d.GetStoredCaption(), "About Duveziz Ostrel");
        EXPECT_TRUE(d.GetCredits().IsEmpty());
        const std::string terms = d.GetLicenseTerms().GetString();
        // The box's own terms come first, then the registered ones after a divider line.
        EXPECT_EQ(terms, std::string(kLAboutBoxEndUserTerms) + "\r\n\r\n===================\r\n\r\nTerms of A");
    };
    box.Open(nullptr);
    EXPECT_TRUE(ran);

    // Credits bring the third tab; each opening builds the texts anew.
    LInstallLicenseTermsAndCredits("Terms of B", "Credit of B");
    box.onReady = [&](ScriptedAboutBox& d) {
        EXPECT_EQ(TabLabels(d), "About|License Terms|Credits");
        EXPECT_STREQ(d.GetCredits().GetString(), "Credit of B");
        SelectTab(d, 2);
        EXPECT_FALSE(d.IsAboutPageShown());
        char text[64] = {};
        // Terms and credits share one text control, whose content follows the selected tab.
        EXPECT_STREQ(d.GetText(LAboutBox::kTextId, text, sizeof text), "Credit of B");
    };
    box.Open(nullptr);
}

TEST_F(LAboutBoxTest, TheTwoLayoutsTakeTheirSizesAtScaleOneAndTwo)
{
    LInstallLicenseTermsAndCredits("Terms", "Credits");
    for (double s : {1.0, 2.0}) {
        SCOPED_TRACE(s);
        // The scale is given when the fixture is installed, so each pass installs it anew before
        // the box is made.
        Uninstall();
        Install(s);
        ScriptedAboutBox box;
        box.onReady = [s](ScriptedAboutBox& d) {
            // The character cell in pixels, 8 by 17 at scale 1 and 16 by 34 at scale 2. The page's
            // sizes are multiples of it, each rounded on its own, so the sums below must round the
            // same parts in the same order.
            const double cw = 8 * s, ch = 17 * s;
            // The tab view's frame takes in its bezel around the box.
            auto tabFrame = [s](int x, int y, int w, int h) {
                // The frame reaches 7 points out on the left and right, 6 above and 10 below, so
                // the width grows by 14 and the height by 16.
                return Rect{x - int(7 * s), y - int(6 * s), w + int(14 * s), h + int(16 * s)};
            };
            // At scale 1 this is 340 by 230, with margins of 10 both ways.
            const int W = Rnd(42.5 * cw), H = Rnd(13.5 * ch);
            const int mx = Rnd(1.25 * cw), my = Rnd(0.59 * ch);
            // Run twice, on opening and after coming back from a text tab, to show that the window
            // returns to its smaller size and the page's controls reappear.
            auto checkAbout = [&] {
                int w = 0, h = 0;
                d.GetClientSize(w, h);
                EXPECT_EQ(w, W);
                EXPECT_EQ(h, H);
                EXPECT_EQ(Place(d, LAboutBox::kTabsId), tabFrame(mx, my, W - 2 * mx, H - 2 * my));
                EXPECT_TRUE(d.IsAboutPageShown());
                EXPECT_FALSE(d._IsControlVisible(d.GetControlHandle(LAboutBox::kTextId)));
                for (int id : {101, 102, 103, 104, 107})
                    EXPECT_TRUE(d._IsControlVisible(d.GetControlHandle(id))) << id;
            };
            checkAbout();
            // The icon: 64 points square, centred, below the tab row.
            const int size = int(64 * s);
            // At scale 1 the x is (340 - 64) / 2 = 138 and the y is 20 + 2 * 10 = 40.
            EXPECT_EQ(Place(d, LAboutBox::kIconId), (Rect{(W - size) / 2, Rnd(1.2 * ch) + 2 * my, size, size}));
            const Rect name = Place(d, LAboutBox::kNameId);
            // Spans the whole client width, and starts at 40 + 64 + 10 = 114 at scale 1.
            EXPECT_EQ(name, (Rect{0, Rnd(1.2 * ch) + 2 * my + size + my, W, Rnd(1.25 * ch)}));
            const Rect version = Place(d, LAboutBox::kVersionId);
            EXPECT_EQ(version.y, name.y + name.h + my);
            // Follows the version without a gap, while name and version are a margin apart.
            EXPECT_EQ(Place(d, LAboutBox::kRightsId).y, version.y + version.h);
            // Everything of the page lies inside the tab view.
            const Rect link = Place(d, LAboutBox::kLinkId);
            EXPECT_LE(link.y + link.h, H - my);
            EXPECT_EQ(link.h, Rnd(1.23 * ch));

            SelectTab(d, 1);
            int w = 0, h = 0;
            d.GetClientSize(w, h);
            // The text tabs enlarge the window, to 500 by 600 at scale 1.
            const int TW = Rnd(62.5 * cw), TH = Rnd(35.3 * ch);
            EXPECT_EQ(w, TW);
            EXPECT_EQ(h, TH);
            EXPECT_EQ(Place(d, LAboutBox::kTabsId), tabFrame(mx, my, TW - 2 * mx, TH - 2 * my));
            // At scale 1 the text starts at 20, 40 and is 460 by 540: a margin on each side inside
            // the tab view, and the tab row's 20 taken off the height.
            EXPECT_EQ(Place(d, LAboutBox::kTextId),
                      (Rect{2 * mx, 2 * my + Rnd(1.2 * ch), TW - 4 * mx, TH - 4 * my - Rnd(1.2 * ch)}));
            EXPECT_TRUE(d._IsControlVisible(d.GetControlHandle(LAboutBox::kTextId)));
            for (int id : {101, 102, 103, 104, 107})
                EXPECT_FALSE(d._IsControlVisible(d.GetControlHandle(id))) << id;

            SelectTab(d, 0);
            checkAbout();
        };
        box.Open(nullptr);
    }
}

TEST_F(LAboutBoxTest, TheLinkUsesTheSharedAddressAsItIsWhenItNamesAScheme)
{
    struct Case {
        const char* shared; // null: not set
        std::string expected;
    } cases[] = {
        {"https://x", "https://x"},
        {"http://plain.example/p", "http://plain.example/p"},
        {"example.org/page", "https://example.org/page"},
        {nullptr, "https://reriru.example/duveziz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        if (c.shared)
            ASSERT_TRUE(LSharedSettingSetString("Distributor", "URL", c.shared));
        else
            ASSERT_TRUE(LSharedSettingSetString("Distributor", "URL", ""));
        char out[260];
        LAboutBox::GetWebPageAddress(out);
        EXPECT_EQ(std::string(out), c.expected);
    }
    // Set again, because the last case of the loop left another value behind.
    ASSERT_TRUE(LSharedSettingSetString("Distributor", "URL", "https://x"));
    ScriptedAboutBox box;
    box.onReady = [](ScriptedAboutBox& d) {
        // The link in the open box has to carry the same address that GetWebPageAddress returns.
        auto* link = dynamic_cast<LCocoaHyperLinkImpl*>(d.GetControlHandle(LAboutBox::kLinkId));
        ASSERT_NE(link, nullptr);
        ASSERT_NE(link->GetURL(), nullptr);
        EXPECT_STREQ(link->GetURL()->GetString(), "https://x");
    };
    box.Open(nullptr);
    // A long value is cut to 259 characters.
    ASSERT_TRUE(LSharedSettingSetString("Distributor", "URL", ("https://" + std::string(400, 'a')).c_str()));
    char out[260];
    LAboutBox::GetWebPageAddress(out);
    // The value is 8 + 400 = 408 characters long; the buffer of 260 holds 259 of them and the
    // closing zero.
    EXPECT_EQ(std::string(out).size(), 259u);
}

TEST_F(LAboutBoxTest, TheComponentsRegisterTheirLicencesAndCredits)
{
    // SetUp has emptied the register, so the texts found below come from this call.
    LInstallComponentLicenseTerms();
    LStringLongTemplate<char> terms, credits;
    LGetLicenseTermsAndCredits(terms, credits);
    const std::string t = terms.GetString(), c = credits.GetString();
    for (const char* heading : {"FluidSynth", "LAME", "libzip", "DejaVu", "SIL Open Font License", "GTK 3"})
        EXPECT_NE(t.find(heading), std::string::npos) << heading;
    // The BSD licence's conditions and disclaimer go with libzip.
    EXPECT_NE(t.find("Redistributions in binary form must reproduce"), std::string::npos);
    for (const char* credit : {"FluidSynth", "LAME", "libzip", "DejaVu", "SIL Open Font License"})
        EXPECT_NE(c.find(credit), std::string::npos) << credit;
    // The same divider that stands before the registered terms in the box also separates the
    // credits of different components.
    EXPECT_NE(c.find("\r\n\r\n===================\r\n\r\n"), std::string::npos);
}
