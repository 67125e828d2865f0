// Every page of the new-score wizard drawn at scale 1 and 2 into
// score-wizard-pages/ of the test folder (for looking at), each control
// inside its page, the signature pictures loaded.

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/MVScoreWizard.h"
#include "app/model/MVScore.h"
#include "library/core/LFile.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PImage.h"
#include "platform/controls/PScrollView.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace {

// A hook walks the wizard through its three pages without a user, drawing each page to a PNG and
// noting the controls that reach outside it. The notes are kept in static storage, since the hook
// captures nothing, and are checked once the wizard has returned. This is done once for each
// scale, and the picture count is filled only on the signature page.
struct PageShot {
    std::string name;
    std::vector<std::string> outside;
    int loadedPictures = 0;
};

class MVScoreWizardPagesTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(home.Made());
        home.UseOwnXdgFolders();
        // The id is a global, set before the bundle with the signature pictures is registered
        // under it.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.wizardpages");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        std::system("mkdir -p score-wizard-pages");
    }
    void TearDown() override
    {
        // Removed so that a wizard opened by a later test in this process does not run it.
        MVSetScoreWizardHook(nullptr);
        // Has to come before the id is cleared, because it needs the name to find the bundle.
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        home.Restore();
        LMacWindowFixture::TearDown();
    }
    // Static, so the hook can call it without a fixture object. A failed assertion returns only
    // from here, and the hook goes on to the next step.
    static void Write(LMacWindow& window, const std::string& path)
    {
        PGC* gc = DrawContent(window);
        ASSERT_TRUE(gc);
        PImage* image = PGCBitmapContextCreateImage(gc);
        PGCRelease(gc);
        ASSERT_TRUE(image);
        EXPECT_TRUE(PImageWritePNGFile(image, path.c_str()));
        PImageRelease(image);
    }
    // Shown controls that reach past the page's bounds (half a point
    // allowed for rounding).
    static void Outside(PView* root, PView* view, std::vector<std::string>& out)
    {
        for (PView* child : view->GetSubviews()) {
            // Skips everything below a hidden view too.
            if (child->IsHidden())
                continue;
            // Nested controls are converted to the root's coordinates, so each is measured against
            // the page and not its parent. On a page 500 wide a right edge at 500.4 passes and one
            // at 500.6 is reported.
            const PRect r = root->ConvertRectFromView(child->GetBounds(), child);
            const PRect b = root->GetBounds();
            if (r.origin.x < -0.5 || r.origin.y < -0.5 || r.origin.x + r.size.width > b.size.width + 0.5 ||
                r.origin.y + r.size.height > b.size.height + 0.5)
                out.push_back("tag " + std::to_string(child->GetTag()) + " at " + std::to_string(r.origin.x) + "," +
                              std::to_string(r.origin.y) + " " + std::to_string(r.size.width) + "x" +
                              std::to_string(r.size.height));
            else if (!dynamic_cast<PScrollView*>(child))
                // A scroll view's document may be larger: it is clipped.
                Outside(root, child, out);
        }
    }
    testsupport::ScratchHome home{"MVScoreWizardPagesTest."};
};

TEST_F(MVScoreWizardPagesTest, EveryPageAtScaleOneAndTwo)
{
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        // Taken down first, so that the second round really runs at scale 2.
        Uninstall();
        Install(scale);
        static std::vector<PageShot> shots;
        static double s;
        s = scale;
        // The list outlives a round; without this the second would end with six entries instead of
        // three.
        shots.clear();
        MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) {
            const char* names[3] = {"template", "signature", "information"};
            for (int i = 0; i < 3; ++i) {
                LWizardPage* page = w.GetCurrentPage();
                // Stopping early leaves fewer than three entries, which the size check below
                // reports.
                if (!page || !page->GetRootView())
                    break;
                PageShot shot;
                shot.name = names[i];
                Write(w, "score-wizard-pages/" + shot.name + (s == 2 ? "@2x" : "") + ".png");
                Outside(page->GetRootView(), page->GetRootView(), shot.outside);
                if (auto* sig = dynamic_cast<MVSignaturePage*>(page))
                    for (int k = 0; k < 8; ++k)
                        if (auto* control = dynamic_cast<MVStaticImageControl*>(
                                LPaintControl::GetThisProperty(sig->GetControlHandle(kMVSigFirstImageId + k))))
                            shot.loadedPictures += control->IsImageLoaded();
                shots.push_back(shot);
                // Sent after the last page as well; the hook sends nothing else to end the wizard.
                w.Command(kCmWizardNext, 0);
            }
        });
        MVScore score;
        EXPECT_EQ(MVOpenNewScoreWizard(nullptr, &score), 1);
        // Fatal, because shots[1] is read below.
        ASSERT_EQ(shots.size(), 3u);
        for (const PageShot& shot : shots) {
            SCOPED_TRACE(shot.name);
            std::string list;
            for (const std::string& o : shot.outside)
                list += o + "; ";
            EXPECT_TRUE(shot.outside.empty()) << list;
        }
        EXPECT_EQ(shots[1].loadedPictures, 8);
    }
}

} // namespace
