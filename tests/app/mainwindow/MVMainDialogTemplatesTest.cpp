// The built templates in the main window: each opens in a tab of its own,
// through the open road and through the new-score wizard's template page,
// with the staves its file holds.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/dialogs/MVScoreWizard.h"
#include "app/dialogs/MVTemplateDialog.h"
#include "app/files/MVScoreFile.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/model/MVStringTuning.h"
#include "library/core/LFile.h"
#include "mac/dialogs/LWizard.h"
#include "platform/core/PBundle.h"
#include "tests/support/MVMainDialogFixture.h"

namespace {

namespace fs = std::filesystem;

// Parts, then per stave its kind, first clef, lines and open strings.
std::vector<std::string> Staves(MVScore& score)
{
    std::vector<std::string> out;
    for (uint32_t p = 0; p < score.GetPartCount(); ++p)
        out.push_back(std::string("part ") + score.GetPart(p)->name.GetString());
    for (uint32_t s = 0; s < score.staveCount; ++s) {
        const MVStave* stave = score.GetStave(s);
        const MVCell* cell = score.GetCell(0, s);
        std::string row = "stave " + std::to_string(int(stave->staffType)) + " clef " +
                          std::to_string(cell ? int(cell->clef) : -1) + " lines " + std::to_string(stave->lineCount);
        if (stave->tuning)
            for (unsigned i = 0; i < stave->tuning->stringCount; ++i)
                row += " " + std::to_string(stave->tuning->GetStringPitch(i));
        out.push_back(row);
    }
    return out;
}

// What the wizard's hook picks and what it saw.
struct WizardPick {
    int row = 1, picture = 0;
    int rows = 0, pictures = 0;
    std::string path;
    // The number of measures ticked on the information page; 0: not ticked.
    int measures = 0;
};
WizardPick gPick;

class MVMainDialogTemplates : public mvtest::MVMainDialogFixture {
protected:
    void SetUp() override
    {
        MVMainDialogFixture::SetUp();
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.maintemplates");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        char folder[260];
        ASSERT_TRUE(LFile::GetSharedDataFolderAppSubFolder("templates", folder));
        templates = folder;
        fs::copy(fs::path(DUVEZIZ_BUNDLE_DATA_DIR) / "templates", templates,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    void TearDown() override
    {
        MVSetScoreWizardHook(nullptr);
        MVMainDialogFixture::TearDown();
        PBundleUnregister(szBundleIdCurrent);
        szBundleIdCurrent[0] = 0;
    }
    // The window that came up, checked against the file's own staves.
    void ExpectNewTab(size_t tabsBefore, const std::string& file)
    {
        EXPECT_TRUE(Shown().empty()) << Shown()[0].text;
        EXPECT_EQ(Tabs().size(), tabsBefore + 1);
        MVScore* opened = Focused();
        ASSERT_NE(opened, nullptr);
        MVScore expected;
        ASSERT_EQ(MVLoadScore(&expected, file.c_str()), 1);
        EXPECT_EQ(Staves(*opened), Staves(expected));
        EXPECT_EQ(opened->barCount, expected.barCount);
    }
    std::string templates;
};

TEST_F(MVMainDialogTemplates, EveryBuiltTemplateOpensInATabWithItsStaves)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(templates))
        if (entry.path().extension() == ".mvd")
            files.insert(entry.path().string());
    ASSERT_EQ(files.size(), 17u);

    // Opened as a document: a tab named after the file.
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const size_t before = Tabs().size();
        main->Load(file.c_str());
        ExpectNewTab(before, file);
        EXPECT_EQ(Tabs().back(), fs::path(file).stem().string());
    }

    // A new score from each picture of each catalogue's row, finished on
    // the template page.
    MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData& data) {
        auto* page = dynamic_cast<MVTemplateDialog*>(w.GetCurrentPage());
        if (!page)
            return w.Command(kCmCancel, 0);
        gPick.rows = page->GetRowCount();
        page->LVSetCurSel(kMVTemplateCategoryListId, gPick.row);
        page->Command(kMVTemplateCategoryCmd, 0);
        MVTemplateEmbeddedDlg& embedded = page->GetEmbedded();
        gPick.pictures = embedded.GetPictureCount();
        embedded.ISLSetCurSel(kMVTemplatePictureListId, gPick.picture);
        embedded.Command(kMVTemplatePictureListId, 0);
        w.Command(kCmWizardFinish, 0);
        gPick.path = data.szTemplatePath;
    });
    std::set<std::string> reached;
    for (gPick = WizardPick(); gPick.rows == 0 || gPick.row < gPick.rows;) {
        SCOPED_TRACE("row " + std::to_string(gPick.row) + " picture " + std::to_string(gPick.picture));
        const size_t before = Tabs().size();
        gPick.path.clear();
        main->CmNew(true, MVStaffTypeStandard, nullptr);
        ASSERT_FALSE(gPick.path.empty());
        ExpectNewTab(before, gPick.path);
        EXPECT_TRUE(reached.insert(fs::weakly_canonical(gPick.path).string()).second) << gPick.path;
        if (++gPick.picture >= gPick.pictures) {
            gPick.picture = 0;
            ++gPick.row;
        }
    }
    // Every template but the one whose switch is off.
    std::set<std::string> listed;
    for (const std::string& file : files)
        if (fs::path(file).stem() != "soprano+alto")
            listed.insert(fs::weakly_canonical(file).string());
    EXPECT_EQ(reached, listed);
}


// "The Number of Measures in Score:" ticked: every template of every row
// gives that many bars, fewer than the template has or more.
TEST_F(MVMainDialogTemplates, EveryTemplateGivesTheNumberOfMeasuresAsked)
{
    MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData& data) {
        auto* page = dynamic_cast<MVTemplateDialog*>(w.GetCurrentPage());
        if (!page)
            return w.Command(kCmCancel, 0);
        gPick.rows = page->GetRowCount();
        page->LVSetCurSel(kMVTemplateCategoryListId, gPick.row);
        page->Command(kMVTemplateCategoryCmd, 0);
        MVTemplateEmbeddedDlg& embedded = page->GetEmbedded();
        gPick.pictures = embedded.GetPictureCount();
        embedded.ISLSetCurSel(kMVTemplatePictureListId, gPick.picture);
        embedded.Command(kMVTemplatePictureListId, 0);
        data.nMeasureCount = gPick.measures;
        w.Command(kCmWizardFinish, 0);
        gPick.path = data.szTemplatePath;
    });
    int built = 0;
    for (int measures : {8, 3, 40}) {
        for (gPick = WizardPick(), gPick.measures = measures; gPick.rows == 0 || gPick.row < gPick.rows;) {
            SCOPED_TRACE("row " + std::to_string(gPick.row) + " picture " + std::to_string(gPick.picture) + ", " +
                         std::to_string(measures) + " measures");
            const size_t before = Tabs().size();
            gPick.path.clear();
            main->CmNew(true, MVStaffTypeStandard, nullptr);
            ASSERT_FALSE(gPick.path.empty());
            ASSERT_EQ(Tabs().size(), before + 1);
            MVScore* opened = Focused();
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(opened->barCount, unsigned(measures)) << gPick.path;
            // The template's final bar line ends the score still.
            MVScore file;
            ASSERT_EQ(MVLoadScore(&file, gPick.path.c_str()), 1);
            if (opened->barCount > 0 && file.barCount > 0)
                EXPECT_EQ(opened->bars[opened->barCount - 1]->endBarLine, file.bars[file.barCount - 1]->endBarLine)
                    << gPick.path;
            ++built;
            if (++gPick.picture >= gPick.pictures) {
                gPick.picture = 0;
                ++gPick.row;
            }
        }
    }
    EXPECT_EQ(built, 3 * 16);
}

} // namespace
