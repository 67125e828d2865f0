// The wizard's template page: the categories read from the catalogue, the
// pictures of each, the worker's thumbnails and their hand-over to the
// main thread.

#include "app/dialogs/MVTemplateDialog.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "app/dialogs/MVScoreWizard.h"
#include "app/files/MVScoreFile.h"
#include "app/layout/MVPathManager.h"
#include "app/model/MVScore.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "platform/core/PMainQueue.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/ScratchHome.h"

namespace fs = std::filesystem;

namespace {

// Runs the wizard's template page with a real window against catalogues written into a scratch
// home, then checks the listing, the pictures and how the page ends. A test passes a script to
// RunPage, which stores it here. HookedWizard calls it from its window-ready event, so the script
// runs on the main thread while Open has yet to return. Nothing turns the event loop in the
// meantime, so the worker's notifications arrive only when WaitForPictures drains the main queue.
std::function<void(LWizard&)> gOnReady;

class HookedWizard : public LWizard {
public:
    void EvWindowReady() override
    {
        LWizard::EvWindowReady();
        if (gOnReady)
            gOnReady(*this);
        // A script may already have closed the wizard. Otherwise it is cancelled here, so that
        // Open returns even when an ASSERT has left the script early.
        if (IsWindowValid() && !IsClosing())
            Close(kCmCancel);
    }
};

// Reads the rows back through the list control, so the tests compare what the page shows and not
// what the catalogue holds.
std::vector<std::string> Captions(const MVTemplateDialog& page, int id)
{
    std::vector<std::string> out;
    for (int i = 0; i < page.LVGetCount(id); ++i) {
        char text[260] = {};
        page.LVGetString(id, i, text);
        out.push_back(text);
    }
    return out;
}

// A template from a file is named by its file name without folder and extension. A blank one has
// an empty path and is named by its blankId in decimal, so both kinds compare as strings in
// listing order.
std::vector<std::string> Names(const MVTemplateEmbeddedDlg& embedded)
{
    std::vector<std::string> out;
    for (const MVTemplateInfo* info = embedded.GetTemplates().GetHead(); info; info = info->next)
        out.push_back(info->path[0] ? fs::path(info->path).stem().string() : std::to_string(info->blankId));
    return out;
}

// Gives each test its own scratch home, a registered bundle and an empty or self-filled templates
// folder. The path data is the exception: it is loaded into a process-wide singleton and stays
// there for later tests.
class MVTemplateDialogTest : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(home.Made());
        // The folders are redirected and the bundle id is set before the shared folder is looked
        // up, because the tests write into and delete from the folder that lookup returns.
        home.UseOwnXdgFolders();
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.templatepage");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        char folder[260];
        ASSERT_TRUE(LFile::GetSharedDataFolderAppSubFolder("templates", folder));
        templates = folder;
        // Set only when loading succeeds: after a failure the ASSERT ends this SetUp and the next
        // test tries again.
        static bool pathsLoaded = false;
        if (!pathsLoaded) {
            std::string tree(__FILE__);
            // Four cuts at the last slash take off the file name, dialogs, app and tests, which
            // leaves the root of the source tree. Moving this file to another depth means changing
            // the count.
            for (int i = 0; i < 4; ++i)
                tree = tree.substr(0, tree.rfind('/'));
            LStringLongTemplate<char> report;
            pathsLoaded = MVPathManager::GetInstance().LoadFromFolder((tree + "/data/paths").c_str(), report);
            ASSERT_TRUE(pathsLoaded);
        }
    }
    void TearDown() override
    {
        // Both hooks outlive a test, so they are cleared here even if the test ended early. The
        // bundle is unregistered before its id is blanked, since the id is the key.
        gOnReady = nullptr;
        MVTemplateThumbnailGenerator::SetBeforeTemplateHook(nullptr);
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
        home.Restore();
        LMacWindowFixture::TearDown();
    }
    // The shipped catalogue in the user's shared folder.
    void InstallShipped()
    {
        fs::copy(fs::path(DUVEZIZ_BUNDLE_DATA_DIR) / "templates", templates,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    void WriteIndex(const std::string& text)
    {
        // The stream is a temporary, closed at the end of this statement, so the whole index is on
        // disk before a page reads it.
        std::ofstream(templates + "/index.xml", std::ios::binary) << text;
    }
    // Settings and index have to be in place before the call, as the page reads them while it
    // opens. An ASSERT that fails in the script leaves only the script: the wizard still closes,
    // and the test goes on after RunPage.
    void RunPage(const std::function<void(LWizard&, MVTemplateDialog&)>& script)
    {
        MVScoreWizardData data;
        HookedWizard wizard;
        MVTemplateDialog page(data);
        wizard.AddPage(page, LDialogGenData("Select Template", 960, 466, &DlgGendlgSELECTTEMPLATE, false),
                       "Choose Template", "Select a template for a new score", true);
        // Shows that the window-ready event came at all. Without this check a wizard that failed
        // to open would skip every expectation in the script and the test would pass.
        bool ran = false;
        gOnReady = [&](LWizard& w) {
            ran = true;
            script(w, page);
        };
        wizard.Open(nullptr, "New Score Wizard");
        // The hook holds references to the locals of this call, so it must not outlast them.
        gOnReady = nullptr;
        EXPECT_TRUE(ran);
    }
    // Delivers notifications until every picture of the listing has its
    // image or the time is up.
    static bool WaitForPictures(MVTemplateEmbeddedDlg& embedded, unsigned expected)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            // The script occupies the main thread, so notifications the worker has queued are
            // delivered only by this call.
            PMainQueue::GetMain().Drain();
            if (embedded.GetReplacedCount() >= expected)
                return true;
            MVTemplateThumbnailGenerator* g = embedded.GetGenerator();
            if (g && !g->IsRunning()) {
                // The worker may have queued its last pictures between the drain above and the
                // check that it has stopped. One more drain collects them; after that no more can
                // come, so the count is final and there is no need to wait for the time limit.
                PMainQueue::GetMain().Drain();
                return embedded.GetReplacedCount() >= expected;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    testsupport::ScratchHome home{"MVTemplateDialogTest."};
    std::string templates;
};

TEST_F(MVTemplateDialogTest, CategoryRowsFromTheCatalogue)
{
    // Three catalogues, of which "missing" gets no folder on disk and "choral" has an empty
    // uiname. The rows expected are therefore General and choral, the latter under its folder
    // name, between the fixed Blank and Example.
    const char* kGood = "<catalogues><catalogue foldername=\"general\" uiname=\"General\">"
                        "<template filename=\"treble\"/></catalogue>"
                        "<catalogue foldername=\"missing\" uiname=\"Gone\"/>"
                        "<catalogue foldername=\"choral\" uiname=\"\"><template filename=\"satb\"/></catalogue>"
                        "</catalogues>";
    // The stored number is the row to select on opening. With kGood the rows are 0 to 3: a stored
    // 3 selects Example, while 4 and -2 are out of range and fall back to row 0.
    struct Case {
        const char* name;
        const char* index; // null: no file
        int stored;
        std::vector<std::string> rows;
        int selected;
    } cases[] = {
        {"no index", nullptr, 0, {"Blank", "Example"}, 0},
        {"broken index", "<catalogues><catalogue foldername=", 0, {"Blank", "Example"}, 0},
        {"no catalogues element", "<other/>", 0, {"Blank", "Example"}, 0},
        {"missing folder left out", kGood, 0, {"Blank", "General", "choral", "Example"}, 0},
        {"stored above the count", kGood, 4, {"Blank", "General", "choral", "Example"}, 0},
        {"stored equal to the count", kGood, 3, {"Blank", "General", "choral", "Example"}, 3},
        {"stored negative", kGood, -2, {"Blank", "General", "choral", "Example"}, 0},
    };
    fs::create_directories(templates + "/general");
    fs::create_directories(templates + "/choral");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(templates + "/index.xml");
        if (c.index)
            WriteIndex(c.index);
        LSettingSetInt("Settings", "CurrentCatalogType", c.stored);
        RunPage([&](LWizard&, MVTemplateDialog& page) {
            EXPECT_EQ(Captions(page, kMVTemplateCategoryListId), c.rows);
            EXPECT_EQ(page.LVGetCurSel(kMVTemplateCategoryListId), c.selected);
            // GetRowCount leaves out the Example row, so it is also that row's index: four
            // captions give 3.
            EXPECT_EQ(page.GetRowCount(), static_cast<int>(c.rows.size()) - 1);
        });
    }
    // The rows after a left-out catalogue still open their own.
    WriteIndex(kGood);
    LSettingSetInt("Settings", "CurrentCatalogType", 0);
    RunPage([&](LWizard&, MVTemplateDialog& page) {
        // The index counts the catalogues that were listed, not those in the file: choral is third
        // in the XML but number 1 here, because the one without a folder takes no place. Number 2
        // is past the end and gives null.
        ASSERT_TRUE(page.GetCatalogXMLInfo(1));
        EXPECT_STREQ(page.GetCatalogXMLInfo(1)->attributes.GetString("foldername", nullptr), "choral");
        EXPECT_FALSE(page.GetCatalogXMLInfo(2));
    });
}

TEST_F(MVTemplateDialogTest, PicturesOfEachCategory)
{
    InstallShipped();
    // A template whose file is gone is not listed.
    ASSERT_TRUE(fs::remove(templates + "/general/note_name.mvd"));
    LSettingSetInt("Settings", "CurrentCatalogType", 0);
    RunPage([&](LWizard&, MVTemplateDialog& page) {
        MVTemplateEmbeddedDlg& embedded = page.GetEmbedded();
        // The Blank row lists built-in templates that have no file, so Names returns their ids.
        // The order is part of the expectation: 10000003 comes before 10000002.
        EXPECT_EQ(Names(embedded), (std::vector<std::string>{"10000000", "10000001", "10000003", "10000002",
                                                              "10000005"}));
        std::vector<std::string> rows = Captions(page, kMVTemplateCategoryListId);
        ASSERT_EQ(rows.size(), 6u);
        // Row 0 is Blank and the last row is Example, so with six captions the loop visits rows 1
        // to 4. Row n belongs to catalogue n - 1.
        for (int row = 1; row < page.GetRowCount(); ++row) {
            SCOPED_TRACE(rows[row]);
            page.LVSetCurSel(kMVTemplateCategoryListId, row);
            // The selection is set by code, so the command that goes with a user's choice is sent
            // by hand. It is what makes the page list the new category.
            page.Command(kMVTemplateCategoryCmd, 0);
            EXPECT_EQ(page.GetCategoryRow(), row);
            const std::string folder = page.GetCatalogXMLInfo(row - 1)->attributes.GetString("foldername", nullptr);
            std::vector<std::string> names = Names(embedded);
            EXPECT_FALSE(names.empty());
            for (const MVTemplateInfo* info = embedded.GetTemplates().GetHead(); info; info = info->next)
                EXPECT_EQ(fs::path(info->path).parent_path().filename().string(), folder) << info->path;
            for (const std::string& n : names) {
                EXPECT_NE(n, "note_name");
                EXPECT_NE(n, "soprano+alto") << "its switch is off";
            }
            // Each change of category starts again with the first picture selected.
            EXPECT_EQ(embedded.GetSelected(), 0);
        }
        // Example: every score file of the examples folder.
        page.LVSetCurSel(kMVTemplateCategoryListId, page.GetRowCount());
        page.Command(kMVTemplateCategoryCmd, 0);
        EXPECT_TRUE(page.IsWindowValid());
        // OK stores the row and hands the picture over.
        page.LVSetCurSel(kMVTemplateCategoryListId, 2);
        page.Command(kMVTemplateCategoryCmd, 0);
        EXPECT_TRUE(page.CmOk());
        // The default of -1 is no valid row, so a setting that was never written cannot pass for
        // the stored 2.
        EXPECT_EQ(LUserSettingGet<int>("Settings", "CurrentCatalogType", -1), 2);
    });
}

TEST_F(MVTemplateDialogTest, PlantedNamesStayInsideTheFolder)
{
    fs::create_directories(templates + "/general");
    fs::create_directories(home.Home() + "/outside");
    std::ofstream(templates + "/general/ok.mvd") << "x";
    std::ofstream(home.Home() + "/outside/secret.mvd") << "x";
    fs::create_symlink(home.Home() + "/outside", templates + "/general/out");
    fs::create_symlink(home.Home() + "/outside/secret.mvd", templates + "/general/leak.mvd");
    fs::create_symlink(templates + "/general/ok.mvd", templates + "/general/inner.mvd");
    // Without the extension, like the names in a catalogue. It is a named variable because the
    // table below keeps pointers into it.
    const std::string absolute = home.Home() + "/outside/secret";
    // A link is looked up from the templates folder or, as a bare name like "ok", in the
    // category's own folder; a filename only in the category's folder. What counts for a symbolic
    // link is its target: "inner" ends inside the folder and is listed, "leak" and "out/secret"
    // end outside and are not. Names containing "..", a doubled slash or a leading slash are
    // refused by their spelling, even where they would lead to the existing ok.mvd.
    struct Case {
        const char* link;
        const char* filename;
        bool listed;
    } cases[] = {
        {"", "ok", true},
        {"general/ok", "", true},
        {"ok", "", true},
        {"", "inner", true},
        {"", "leak", false},
        {"", "out/secret", false},
        {"", "../general/ok", false},
        {"general/../general/ok", "", false},
        {absolute.c_str(), "", false},
        {"", absolute.c_str(), false},
        {"general//ok", "", false},
        {"/general/ok", "", false},
        {"", "missing", false},
        {"", "", false},
    };
    char path[260];
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link) + "|" + c.filename);
        EXPECT_EQ(MVTemplateResolve(templates.c_str(), "general", c.link, c.filename, path), c.listed);
        if (!c.listed) {
            // A refused name must also leave the buffer empty, so that a caller who looks only at
            // the path finds none.
            EXPECT_STREQ(path, "");
        }
    }
    // A catalogue folder name is held to the same rule.
    WriteIndex("<catalogues><catalogue foldername=\"..\"/><catalogue foldername=\"/tmp\"/>"
               "<catalogue foldername=\"general\"/></catalogues>");
    RunPage([&](LWizard&, MVTemplateDialog& page) {
        // Of the three folder names only "general" remains, shown under its folder name since it
        // has no uiname.
        EXPECT_EQ(Captions(page, kMVTemplateCategoryListId),
                  (std::vector<std::string>{"Blank", "general", "Example"}));
    });
}

TEST_F(MVTemplateDialogTest, OversizedOrCrowdedCatalogueIsBounded)
{
    fs::create_directories(templates + "/general");
    std::string big = "<catalogues>";
    for (int i = 0; i < 200; ++i)
        big += "<catalogue foldername=\"general\" uiname=\"G" + std::to_string(i) + "\"/>";
    big += "</catalogues>";
    WriteIndex(big);
    RunPage([&](LWizard&, MVTemplateDialog& page) {
        // All 200 entries name the same existing folder, so only the limit can cut the list. The 1
        // is the Blank row, which GetRowCount includes.
        EXPECT_EQ(page.GetRowCount(), 1 + static_cast<int>(kMVTemplateMaxCatalogues));
    });
    // The padding alone is as long as the limit, and the two tags add 25 bytes. The page then has
    // just Blank and Example, hence a row count of 1.
    WriteIndex("<catalogues>" + std::string(kMVTemplateIndexMaxBytes, ' ') + "</catalogues>");
    RunPage([&](LWizard&, MVTemplateDialog& page) { EXPECT_EQ(page.GetRowCount(), 1); });
    // More templates than a catalogue may list: the first ones only. The
    // file is no score, so each keeps its placeholder at once.
    std::ofstream(templates + "/general/t.mvd", std::ios::binary) << "not a score";
    std::string crowded = "<catalogues><catalogue foldername=\"general\" uiname=\"G\">";
    // Every entry names the same file. Repeats are not merged, so the list reaches its limit
    // without thousands of files on disk.
    for (unsigned i = 0; i < kMVTemplateMaxTemplates + 100; ++i)
        crowded += "<template filename=\"t\" uiname=\"T" + std::to_string(i) + "\"/>";
    crowded += "</catalogue></catalogues>";
    WriteIndex(crowded);
    LSettingSetInt("Settings", "CurrentCatalogType", 1);
    RunPage([&](LWizard&, MVTemplateDialog& page) {
        // The stored 1 already selects the crowded category on opening, so no command is sent. The
        // limit has to hold for the control's pictures and for the list behind them alike.
        ASSERT_EQ(page.GetCategoryRow(), 1);
        EXPECT_EQ(page.GetEmbedded().GetPictureCount(), static_cast<int>(kMVTemplateMaxTemplates));
        EXPECT_EQ(page.GetEmbedded().GetTemplates().GetCount(), kMVTemplateMaxTemplates);
    });
}

// The picture drawn as the page is drawn for a PNG of render-score, at
// the thumbnail's scale in the same frame, over the white page.
PImage* ReferencePicture(const char* path, int tw, int th)
{
    MVScore score;
    if (!MVLoadScore(&score, path))
        return nullptr;
    // The change is committed before the scene is built from the score, and the bounds are
    // computed once the nodes exist, ahead of the drawing.
    score.CommitChange();
    MVRootSceneNode root;
    score.UpdateScene(&root);
    root.UpdateHierarchyBounds();
    // The frame adds 15 units on each side of the page, and the smaller ratio makes it fit both
    // ways. A 210 x 297 page in a 480 x 700 picture has a frame of 240 x 327, so s = min(2, 2.14)
    // = 2, ox = 0 + 30 and oy = 23 + 30 = 53.
    const double fw = score.pageWidth + 30.0, fh = score.pageHeight + 30.0;
    const double s = std::fmin(tw / fw, th / fh);
    const double ox = (tw - fw * s) / 2 + 15 * s, oy = (th - fh * s) / 2 + 15 * s;
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        painter.CreateContext(tw, th);
        LPaintContext& context = painter.GetPaintContext();
        PGCSetShouldAntialias(context.graphicsContext, true);
        context.antiAliasing = true;
        context.exactCoordinates = true;
        const PRect pageRect = PRectMake(ox, oy, score.pageWidth * s, score.pageHeight * s);
        PGCSetFillColor(context.graphicsContext, 1, 1, 1, 1);
        PGCFillRect(context.graphicsContext, pageRect);
        PGCClipToRect(context.graphicsContext, pageRect);
        const LPointTemplate<float> page = score.ComputePagePosition(0);
        LMatrix<float> matrix;
        // Read from the last call to the first: the page's corner moves to the origin, the page is
        // scaled, then it is shifted to (ox, oy), where the white rectangle was filled.
        matrix.Translate(float(ox), float(oy));
        matrix.Scale(float(s), float(s));
        matrix.Translate(-page.x, -page.y);
        MVSurfacePainter surface(&context, true);
        root.Draw(surface, matrix, LBoundingBox2T<float>{0, 0, float(tw), float(th)});
    }
    // The painter is gone by now, its block having ended. Clearing the target's pointer passes the
    // image to the caller, who has to release it.
    PImage* image = target.image;
    target.image = nullptr;
    return image;
}

TEST_F(MVTemplateDialogTest, ThumbnailsMatchTheDrawnFirstPage)
{
    InstallShipped();
    // A damaged template keeps its placeholder; the others get theirs.
    std::ofstream(templates + "/choral/satb.mvd", std::ios::binary | std::ios::trunc) << "not a score";
    LSettingSetInt("Settings", "CurrentCatalogType", 2);
    RunPage([&](LWizard&, MVTemplateDialog& page) {
        MVTemplateEmbeddedDlg& embedded = page.GetEmbedded();
        ASSERT_STREQ(page.GetCatalogXMLInfo(1)->attributes.GetString("foldername", nullptr), "choral");
        const unsigned count = static_cast<unsigned>(embedded.GetPictureCount());
        ASSERT_GE(count, 3u);
        // The damaged satb.mvd never gets a picture, so one fewer than the listing is awaited. The
        // exact comparison after it also catches a picture too many.
        EXPECT_TRUE(WaitForPictures(embedded, count - 1));
        EXPECT_EQ(embedded.GetReplacedCount(), count - 1);
        MVTemplateThumbnailGenerator* g = embedded.GetGenerator();
        ASSERT_TRUE(g);
        for (const MVTemplateInfo* info = embedded.GetTemplates().GetHead(); info; info = info->next) {
            SCOPED_TRACE(info->path);
            const LGuiJPG* slot = g->GetSlot(info->index);
            if (fs::path(info->path).stem() == "satb") {
                // Both no slot and an empty slot count as keeping the placeholder.
                EXPECT_FALSE(slot && !slot->IsEmpty());
                continue;
            }
            ASSERT_TRUE(slot && !slot->IsEmpty());
            // For looking at.
            std::system("mkdir -p template-thumbnails");
            PImageWritePNGFile(slot->GetImage(),
                               ("template-thumbnails/" + fs::path(info->path).stem().string() + ".png").c_str());
            PImage* reference = ReferencePicture(info->path, g->GetWidth(), g->GetHeight());
            ASSERT_TRUE(reference);
            // Inside the page, away from its edge where the shadow meets it.
            const int w = PImageGetWidth(slot->GetImage()), h = PImageGetHeight(slot->GetImage());
            ASSERT_EQ(w, PImageGetWidth(reference));
            ASSERT_EQ(h, PImageGetHeight(reference));
            std::vector<uint32_t> a(size_t(w) * h), b(size_t(w) * h);
            ASSERT_TRUE(PImageCopyPixels(slot->GetImage(), a.data(), uint64_t(w) * 4));
            ASSERT_TRUE(PImageCopyPixels(reference, b.data(), uint64_t(w) * 4));
            PImageRelease(reference);
            long differing = 0, inked = 0, compared = 0;
            for (size_t i = 0; i < a.size(); ++i) {
                // The reference has only the white page on a transparent ground, so full alpha
                // marks the pixels that belong to the page.
                if ((b[i] >> 24) != 255)
                    continue; // outside the page: the shadow's gradients
                ++compared;
                inked += ((b[i] >> 16) & 0xFF) < 128;
                // Compares the three colour channels with a tolerance of 8 steps out of 255. The
                // break counts a pixel once, however many of its channels differ.
                for (int k = 0; k < 24; k += 8)
                    if (std::abs(int((a[i] >> k) & 0xFF) - int((b[i] >> k) & 0xFF)) > 8) {
                        ++differing;
                        break;
                    }
            }
            // Two blank pages would match perfectly, so the reference must contain some dark
            // pixels.
            EXPECT_GT(inked, 20) << "the page shows notation";
            // Half a percent may differ: of 40000 compared pixels, at most 200.
            EXPECT_LE(differing, compared / 200) << "of " << compared;
        }
    });
}

// render-score writes a page at whole dots per inch only: at 127 dpi a
// millimetre is 5 pixels, so a thumbnail of the framed page's size at that
// scale puts the page on whole pixels, and its page is render-score's.
TEST_F(MVTemplateDialogTest, AThumbnailAtAScaleOfRenderScoreIsItsPage)
{
    const std::string file = std::string(DUVEZIZ_BUNDLE_DATA_DIR) + "/templates/choral/satb+piano.mvd";
    MVScore score;
    ASSERT_EQ(MVLoadScore(&score, file.c_str()), 1);
    // 127 dots per inch over 25.4 mm per inch is 5 pixels per millimetre. A 210 x 297 mm page has
    // a frame of 240 x 327 mm and so a thumbnail of 1200 x 1635. The checks below make sure that
    // rounding changed nothing, since another size would alter the scale and shift the page off
    // whole pixels.
    const double fw = (score.pageWidth + 30.0) * 5, fh = (score.pageHeight + 30.0) * 5;
    const int tw = int(std::lround(fw)), th = int(std::lround(fh));
    ASSERT_NEAR(fw, tw, 1e-3);
    ASSERT_NEAR(fh, th, 1e-3);
    LList<MVTemplateInfo> list;
    MVTemplateInfo* info = new MVTemplateInfo;
    std::snprintf(info->path, sizeof info->path, "%s", file.c_str());
    list.AddTail(info);
    MVTemplateThumbnailGenerator generator(&list, tw, th);
    // The slots have to exist before a picture is made. Generation is called directly here, so no
    // worker thread or notification takes part and the slot can be read at once.
    ASSERT_TRUE(generator.SetPictureCount(1));
    ASSERT_TRUE(generator.TemplateThumbnailGenerate(*info));
    const LGuiJPG* slot = generator.GetSlot(0);
    ASSERT_TRUE(slot && !slot->IsEmpty());

    const std::string out = home.Root() + "/render-score";
    fs::create_directories(out);
    // Leak detection is switched off for the child process, so that a leak report cannot turn its
    // exit code into a failure. The paths are quoted for the shell.
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 '") + DUVEZIZ_RENDER_SCORE + "' '" + file +
                                "' --pages 1 --dpi 127 --png '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    PImage* page = PImageCreateFromPNGFile((out + "/page-1.png").c_str());
    ASSERT_TRUE(page);
    const PImage* thumbnail = slot->GetImage();
    const int pw = PImageGetWidth(page), ph = PImageGetHeight(page);
    EXPECT_EQ(pw, int(std::lround(score.pageWidth * 5)));
    EXPECT_EQ(ph, int(std::lround(score.pageHeight * 5)));
    // The page sits 15 mm inside the frame; render-score's page over white.
    long differing = 0, inked = 0;
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            // The page begins 15 mm inside the frame, at 5 pixels each: 75 pixels from the left
            // and from the top.
            const uint32_t a = PImageGetPixel(thumbnail, x + 75, y + 75), b = PImageGetPixel(page, x, y);
            // The PNG's colours are premultiplied by alpha, so laying them over white means adding
            // 255 - alpha to each channel. A transparent pixel becomes 0 + 255 = 255, a black one
            // of alpha 128 becomes 0 + 127 = 127.
            const int over = 255 - int(b >> 24);
            inked += int((b >> 16) & 0xFF) + over < 128;
            for (int k = 0; k < 24; k += 8)
                if (std::abs(int((a >> k) & 0xFF) - (int((b >> k) & 0xFF) + over)) > 8) {
                    ++differing;
                    break;
                }
        }
    PImageRelease(page);
    EXPECT_GT(inked, 1000) << "the page shows notation";
    EXPECT_LE(differing, long(pw) * ph / 200) << "of " << long(pw) * ph;
}

TEST_F(MVTemplateDialogTest, CategoryChangeDuringRenderingShowsNoFormerPicture)
{
    InstallShipped();
    LSettingSetInt("Settings", "CurrentCatalogType", 1);
    // The worker finishes the first template, then waits until released.
    static std::mutex mutex;
    static std::condition_variable changed;
    static int reached;
    static bool release;
    // The variables are static because the hook captures nothing, so they keep their values when
    // the test is repeated in one process and are reset here.
    reached = 0;
    release = false;
    MVTemplateThumbnailGenerator::SetBeforeTemplateHook([](const MVTemplateInfo& info) {
        std::unique_lock<std::mutex> lock(mutex);
        // The hook runs before each template, so on reaching index 1 the worker has finished
        // picture 0. The wait gives up the mutex meanwhile, and its limit of 20 seconds keeps a
        // failed test from hanging.
        if (info.index == 1) {
            ++reached;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(20), [] { return release; });
        }
    });
    RunPage([&](LWizard&, MVTemplateDialog& page) {
        MVTemplateEmbeddedDlg& embedded = page.GetEmbedded();
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The condition is checked before waiting, so it does not matter if the worker got
            // there first.
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [] { return reached > 0; }));
        }
        // The first picture's notification is queued, not yet delivered.
        MVTemplateThumbnailGenerator* g = embedded.GetGenerator();
        ASSERT_TRUE(g);
        const unsigned formerGeneration = g->GetGeneration();
        {
            std::lock_guard<std::mutex> lock(mutex);
            // The worker is released before the category changes, because the change waits for it
            // to stop. Left in the hook, it would hold up the main thread until its 20 seconds
            // were over, far beyond the 5 allowed below.
            release = true;
        }
        changed.notify_all();
        // Removed so that the worker of the new listing is not counted or held at its own index 1.
        MVTemplateThumbnailGenerator::SetBeforeTemplateHook(nullptr);
        // Choral: CleanUp stops the worker, the listing starts again.
        page.LVSetCurSel(kMVTemplateCategoryListId, 2);
        const auto before = std::chrono::steady_clock::now();
        page.Command(kMVTemplateCategoryCmd, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
        // The page keeps the same generator for the new listing and only its generation moves on.
        // That number is how a queued notification of the former listing is told apart.
        EXPECT_NE(g->GetGeneration(), formerGeneration);
        // A late note naming a slot of the new array at the former listing.
        const MVTemplateThumbnailNote stale{reinterpret_cast<uint64_t>(&g) , formerGeneration};
        // Delivered before any drain, so a note that was accepted would count as an extra
        // replacement and break the exact count below.
        embedded.EvQueuedNotifyData(0, &stale, sizeof stale);
        const unsigned count = static_cast<unsigned>(embedded.GetPictureCount());
        EXPECT_TRUE(WaitForPictures(embedded, count));
        // Each listed picture replaced once, all of them of the new listing.
        EXPECT_EQ(embedded.GetReplacedCount(), count);
        // Anything else is ignored.
        const unsigned replaced = embedded.GetReplacedCount();
        const LGuiJPG* slot0 = g->GetSlot(0);
        ASSERT_TRUE(slot0);
        // Each call spoils one thing in a note for slot 0: the generation, the index (1 does not
        // match the slot's address, count is past the last picture), the size (4 bytes is less
        // than a note), or the data pointer (null). None may change the count.
        const MVTemplateThumbnailNote former{reinterpret_cast<uint64_t>(slot0), formerGeneration};
        embedded.EvQueuedNotifyData(0, &former, sizeof former);
        const MVTemplateThumbnailNote wrongSlot{reinterpret_cast<uint64_t>(slot0), g->GetGeneration()};
        embedded.EvQueuedNotifyData(1, &wrongSlot, sizeof wrongSlot);
        embedded.EvQueuedNotifyData(count, &wrongSlot, sizeof wrongSlot);
        embedded.EvQueuedNotifyData(0, &wrongSlot, 4);
        embedded.EvQueuedNotifyData(0, nullptr, 16);
        EXPECT_EQ(embedded.GetReplacedCount(), replaced);
    });
}

TEST_F(MVTemplateDialogTest, QuittingWhileAThumbnailRendersWaitsForTheWorker)
{
    InstallShipped();
    LSettingSetInt("Settings", "CurrentCatalogType", 1);
    // The worker is held inside the second template when the wizard goes,
    // and let go only later from another thread.
    static std::mutex mutex;
    static std::condition_variable changed;
    static bool reached, release, left;
    reached = release = left = false;
    MVTemplateThumbnailGenerator::SetBeforeTemplateHook([](const MVTemplateInfo& info) {
        if (info.index != 1)
            return;
        std::unique_lock<std::mutex> lock(mutex);
        reached = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(20), [] { return release; });
        // Set under the mutex after the wait, so it is true only once the worker is on its way out
        // of the hook.
        left = true;
    });
    // Declared outside the script because the thread has to go on after the script returns and the
    // wizard starts to close.
    std::thread releaser;
    const auto start = std::chrono::steady_clock::now();
    RunPage([&](LWizard&, MVTemplateDialog&) {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [] { return reached; }));
        // The delay lets the script return first, so the page is being closed while the worker is
        // still held. Release has to come from another thread, since the main thread is then busy
        // waiting for the worker.
        releaser = std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            std::lock_guard<std::mutex> guard(mutex);
            release = true;
            changed.notify_all();
        });
    }); // the wizard closes here, its page is freed on return
    {
        // The page went only once the worker had left the template.
        std::lock_guard<std::mutex> guard(mutex);
        EXPECT_TRUE(left);
    }
    // A page that did not wait would be gone well before the 300 milliseconds are over.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // If the script's ASSERT failed, the thread was never started and must not be joined; if it
    // did start, destroying it unjoined would end the program.
    if (releaser.joinable())
        releaser.join();
}

TEST_F(MVTemplateDialogTest, DoubleClickActsAsNext)
{
    InstallShipped();
    LSettingSetInt("Settings", "CurrentCatalogType", 2);
    // RunPage makes a wizard of one page, but going on needs a second one. Both pages share the
    // same data, which is still there to be examined after Open returns.
    MVScoreWizardData data;
    HookedWizard wizard;
    MVTemplateDialog page(data);
    MVSignaturePage signature(data);
    wizard.AddPage(page, LDialogGenData("Select Template", 960, 466, &DlgGendlgSELECTTEMPLATE, false),
                   "Choose Template", "Select a template for a new score", true);
    wizard.AddPage(signature, LDialogGenData("Signature", 984, 451, &DlgGendlgSIG, false), "Choose Signature",
                   "Set time signature and key", true);
    bool reached = false;
    gOnReady = [&](LWizard& w) {
        // Setting the selection by code is followed by the list's own command, as a click would
        // be, and then by the double click. The page changes within that last command, so the
        // current page can be compared right away.
        page.GetEmbedded().ISLSetCurSel(kMVTemplatePictureListId, 1);
        page.GetEmbedded().Command(kMVTemplatePictureListId, 0);
        page.GetEmbedded().Command(kMVTemplateDoubleClickCmd, 0);
        reached = w.GetCurrentPage() == &signature;
    };
    wizard.Open(nullptr, "New Score Wizard");
    EXPECT_TRUE(reached);
    // The id is the picture's index counted from 0, so the second picture gives 1. It stays in the
    // data although HookedWizard cancels the wizard afterwards.
    EXPECT_EQ(data.nTemplateId, 1u);
    EXPECT_EQ(fs::path(data.szTemplatePath).parent_path().filename(), "choral");
}

} // namespace

namespace {

// The editor lays out and draws on the main thread while the worker does
// the same for the pictures: the shared services they both call (glyph
// store, scene links, text layout) must hold up; the thread-sanitizer
// tree runs this.
TEST_F(MVTemplateDialogTest, MainThreadScenesWhileThumbnailsRender)
{
    InstallShipped();
    LSettingSetInt("Settings", "CurrentCatalogType", 1);
    // Only a preference: if the catalogue has no such file, the first template of the listing is
    // drawn instead.
    const std::string grand = templates + "/general/grand_staff.mvd";
    RunPage([&](LWizard&, MVTemplateDialog& page) {
        MVTemplateEmbeddedDlg& embedded = page.GetEmbedded();
        const unsigned count = static_cast<unsigned>(embedded.GetPictureCount());
        // Three full rounds of loading, layout and drawing on this thread, without a drain in
        // between, overlap with the worker's rendering. Its notifications wait in the queue until
        // WaitForPictures, which shows that none were lost.
        for (int round = 0; round < 3; ++round) {
            PImage* picture = ReferencePicture(fs::exists(grand) ? grand.c_str() : embedded.GetTemplates().GetHead()->path,
                                               200, 280);
            EXPECT_TRUE(picture);
            PImageRelease(picture);
        }
        EXPECT_TRUE(WaitForPictures(embedded, count));
    });
}

} // namespace
