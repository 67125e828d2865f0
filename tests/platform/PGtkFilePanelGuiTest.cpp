/*
 * Drives a real file chooser twice, once through the panel class and once through the library's
 * open dialog, and compares the returned paths byte for byte. The fixture gives each test its own
 * scratch folder and an installed GTK backend. Each test creates its files, names the one to
 * choose, and only then opens the dialog, which blocks until it is answered.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/core/LFile.h"
#include "library/core/LFileDialogs.h"
#include "library/core/LSandboxBookmarks.h"
#include "platform/windows/PApplication.h"
#include "platform/files/PFilePanelPrivate.h"
#include "platform/gtk/PGtkBackend.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/windows/PWindow.h"
#include "tests/support/ScratchHome.h"

// A file chooser dialog under Xvfb, driven to choose a file in a scratch
// folder: the path comes back exactly as the file system names it.

namespace {

class PGtkFilePanelGuiTest : public ::testing::Test {
protected:
    // The environment is changed before the backend is created, so that GTK starts with the
    // scratch folders and the in-memory settings, which keep the chooser's saved state off the
    // disk.
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        m_scratch.SetEnv("GSETTINGS_BACKEND", "memory");
        m_folder = m_scratch.Root() + "/Noten für Übung";
        std::filesystem::create_directories(m_folder);
        PApplication::Get().Reset();
        backend = PRef<PGtkBackend>::Adopt(PGtkBackend::Create());
        ASSERT_TRUE(backend);
        installation = new PBackendInstallation(backend.Get());
    }
    // Runs even when an assertion in SetUp failed; installation is then still null and deleting it
    // does nothing. The installation goes before the backend reference it was built from, which
    // lives until the fixture is destroyed.
    void TearDown() override
    {
        delete installation;
        PApplication::Get().Reset();
        LSandboxBookmarkManager::Destroy();
        m_scratch.Restore();
    }
    // The folder must exist already, because the stream creates no folders and a failed open is
    // not reported here.
    std::string MakeFile(const std::string& name)
    {
        const std::string path = m_folder + "/" + name;
        std::ofstream(path) << "x";
        return path;
    }

    testsupport::ScratchHome m_scratch{"PGtkFilePanel"};
    std::string m_folder;
    PRef<PGtkBackend> backend;
    PBackendInstallation* installation = nullptr;
};

} // namespace

TEST_F(PGtkFilePanelGuiTest, AFileChooserOverAWindowHandsBackTheChosenFileExactly)
{
    // A second file of the same type, so that returning the wrong entry would show.
    MakeFile("andere.mvd");
    // The name would not survive a careless trip through a URI: %20 would decode to a space and #
    // would start a fragment.
    const std::string chosen = MakeFile("Lied in Dur – Ä ö #1 %20.mvd");
    PRef<PWindow> window = PRef<PWindow>::Adopt(
        new PWindow(PRectMake(100, 200, 400, 300), PWindowStyleTitled | PWindowStyleClosable));
    window->MakeKeyAndOrderFront();

    PRef<PFilePanel> panel = PRef<PFilePanel>::Adopt(new PFilePanel(PFilePanelOpen));
    panel->SetTitle("Open Score");
    panel->SetDirectory(m_folder.c_str());
    PFilePanelSetTypeGroups(*panel.Get(), "Enable:", {"Scores", "All Files"}, {{"mvd"}, {}});
    // Must come before RunModal, which does not return until the chooser has been answered.
    PGtkTestChooseFileInNextFileChooser(chosen.c_str());
    ASSERT_EQ(panel->RunModal(window.Get()), PFilePanelOK);
    EXPECT_EQ(PFilePanelCopyPaths(*panel.Get()), std::vector<std::string>{chosen});
    window->Close();
}

TEST_F(PGtkFilePanelGuiTest, TheLibrarysOpenDialogFillsThePathAndFolderBuffers)
{
    const std::string chosen = MakeFile("Sonate für Flöte.MVD");
    static const char kFilter[] = "Scores\0*.mvd\0All Files\0*.*\0";
    // The explicit size keeps the zeros between the parts, where a plain C string would stop after
    // "Scores". It also counts the literal's own terminator, so the list ends in two zeros.
    const std::string filter(kFilter, sizeof kFilter);
    char path[260] = "";
    // Goes in as the starting folder and comes back as the folder of the chosen file.
    char folder[260];
    std::snprintf(folder, sizeof folder, "%s", m_folder.c_str());
    // Starts at 0, so the 1 expected below must have been written by the call.
    int64_t group = 0;
    PGtkTestChooseFileInNextFileChooser(chosen.c_str());
    ASSERT_TRUE(LFile::BrowseReadFilePath(nullptr, path, "Open", folder, filter.c_str(), ".mvd", nullptr, &group));
    EXPECT_EQ(std::string(path), chosen);
    EXPECT_EQ(std::string(folder), m_folder);
    EXPECT_EQ(group, 1);
}
