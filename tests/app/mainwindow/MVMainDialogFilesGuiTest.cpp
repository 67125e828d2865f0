// Round trips through the real main window on GTK: a blank score of each
// kind made by its key, a note entered by a click, Save As through the
// file chooser, closed, and opened again through the chooser; a MusicXML
// file imported, edited and saved natively; and Save As to a name of no
// format. Screenshots of each step are kept in the build tree under
// MVMainDialogFilesGui/<test>/.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/files/MVScoreFile.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/ToolPath.h"

#if defined(__SANITIZE_ADDRESS__)
// The platform's own suppressions (fonts), and GIO's: from the second pair
// of file choosers on, GIO keeps a few small blocks of its folder
// reading past the end of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpangoft2-1.0.so\nleak:libfontconfig.so\nleak:libgio-2.0.so\n";
}
#endif

namespace {

std::vector<std::string> gAlerts;
int RecordAlert(const LAlert& alert)
{
    gAlerts.push_back(alert.GetText());
    return 1;
}

// The note list render-score gives of a file, sorted.
std::vector<std::string> ToolNoteList(const std::string& path)
{
    const std::string tool = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    EXPECT_FALSE(tool.empty()) << "render-score is not built";
    const testsupport::ProgramRun run = testsupport::RunProgram({tool, path, "--note-list"});
    EXPECT_EQ(run.status, 0) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class MVMainDialogFilesGuiTest : public mvtest::MainWindowGui {
protected:
    MVMainDialogFilesGuiTest() : MainWindowGui("MVMainDialogFilesGui") {}
    void SetUp() override
    {
        MainWindowGui::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The file chooser's settings and folders without a session bus:
        // what GIO makes for one is kept past the end of the process.
        m_scratch.SetEnv("GSETTINGS_BACKEND", "memory");
        m_scratch.SetEnv("GIO_USE_VFS", "local");
        m_docs = m_scratch.Root() + "/docs";
        std::filesystem::create_directories(m_docs);
        LUserSettingSetString("Settings", "DefaultFolder", m_docs.c_str());
        gAlerts.clear();
        LAlert::SetPresenter(RecordAlert);
    }
    void TearDown() override
    {
        // The choosers' folder reading finishes in the background.
        for (int i = 0; i < 100; ++i)
            PRunLoopGetMain().RunOnce(10000);
        LAlert::SetPresenter(nullptr);
        MainWindowGui::TearDown();
    }
    std::string Doc(const std::string& name) const { return m_docs + "/" + name; }
    MVScore* Focused() const { return main->pFocusedView ? main->pFocusedView->pScore : nullptr; }
    void Key(const char* keys)
    {
        ASSERT_EQ(Xdotool(std::string("key ") + keys), 0);
        Settle();
    }
    // A quarter note by its key and a click into the first bar of the
    // first stave; the radial menu it opens is closed again.
    void EnterNote()
    {
        MVEditorView& view = *main->pFocusedView;
        ASSERT_TRUE(Until([&] { return view.GetWidth() > 0; }));
        Settle();
        MVScore& s = *view.pScore;
        MVCell& cell = *s.GetBar(0)->GetCell(0);
        const MVBar& b = *cell.bar;
        const float h = s.staveHeight;
        int sx = 0, sy = 0;
        ScreenPoint(view, cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + 2.0f) * h,
                    cell.pageY + 0.5f * h, sx, sy);
        Key("3");
        ASSERT_TRUE(Until([&] { return view.nToolID == static_cast<MVToolID>(14); })) << int(view.nToolID);
        Click(sx, sy);
        ASSERT_TRUE(Until([&] { return cell.voices[0].notes.GetHead() != nullptr; }));
        if (view.pRadialMenu) {
            Key("Escape");
            ASSERT_TRUE(Until([&] { return view.pRadialMenu == nullptr; }));
        }
        Key("Escape");
        EXPECT_FALSE(s.bUnmodified);
    }
    // Save As through the file chooser, which is given the path.
    void SaveAs(const std::string& path)
    {
        PGtkTestChooseFileInNextFileChooser(path.c_str());
        main->Command(1005, 0);
        Settle();
    }
    void OpenThroughChooser(const std::string& path)
    {
        PGtkTestChooseFileInNextFileChooser(path.c_str());
        main->Command(1002, 0);
        Settle();
    }

    std::string m_docs;
};

TEST_F(MVMainDialogFilesGuiTest, EachBlankKindSavedClosedAndOpenedAgain)
{
    const struct {
        const char* keys;
        const char* name;
        MVStaffType type;
        unsigned staves;
    } kinds[] = {
        {"ctrl+shift+b", "treble", MVStaffTypeStandard, 1},    {"ctrl+g", "grand", MVStaffTypeStandard, 2},
        {"ctrl+t", "tablature", MVStaffTypeTablature, 1},      {"ctrl+d", "drums", MVStaffTypePercussion, 1},
        {"ctrl+m", "numbered", MVStaffTypeNumbered, 1},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        const std::string name = k.name;
        Key(k.keys);
        ASSERT_TRUE(Until([&] { return Focused() != nullptr; }));
        ASSERT_EQ(Focused()->staveCount, k.staves);
        ASSERT_EQ(Focused()->GetStave(0)->staffType, k.type);
        Shot((name + "-new").c_str());
        EnterNote();
        if (HasFatalFailure())
            return;
        Shot((name + "-note").c_str());
        const std::string path = Doc(name + ".mvd");
        SaveAs(path);
        ASSERT_TRUE(std::filesystem::exists(path));
        EXPECT_TRUE(Focused()->bUnmodified);
        EXPECT_EQ(std::string(Focused()->szFilePath), path);
        const std::string saved = mvtest::DumpScore(*Focused());
        ASSERT_NE(saved.find("note #"), std::string::npos);
        Shot((name + "-saved").c_str());
        main->Command(1003, 0);
        Settle();
        ASSERT_EQ(Focused(), nullptr);
        EXPECT_TRUE(gAlerts.empty());

        OpenThroughChooser(path);
        ASSERT_NE(Focused(), nullptr);
        EXPECT_EQ(mvtest::DumpScore(*Focused()), saved);
        Shot((name + "-reopened").c_str());
        main->Command(1003, 0);
        Settle();
        EXPECT_TRUE(gAlerts.empty());
    }
}

TEST_F(MVMainDialogFilesGuiTest, MusicXMLEditedAndSavedNatively)
{
    const std::string xml = Doc("tune.musicxml");
    ASSERT_TRUE(mvtest::WriteTextFile(
        xml, mvtest::MusicXMLDocument(mvtest::MusicXMLPart(
                 {"<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                  "<clef><sign>G</sign><line>2</line></clef></attributes>" +
                      mvtest::MusicXMLNote("E", 4, "half", 2) + mvtest::MusicXMLNote("G", 4, "half", 2),
                  "<note><rest/><duration>4</duration><type>whole</type></note>"}))));
    PGtkTestChooseFileInNextFileChooser(xml.c_str());
    main->Command(1361, 0);
    Settle();
    ASSERT_NE(Focused(), nullptr);
    const std::string imported = mvtest::NoteListText(*Focused());
    Shot("imported");

    // The edit: the whole rest of bar 2 becomes a note by a click.
    MVEditorView& view = *main->pFocusedView;
    MVScore& s = *view.pScore;
    MVCell& cell = *s.GetBar(1)->GetCell(0);
    const MVBar& b = *cell.bar;
    const float h = s.staveHeight;
    int sx = 0, sy = 0;
    ScreenPoint(view, cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + 2.0f) * h,
                cell.pageY + 0.5f * h, sx, sy);
    Key("3");
    Click(sx, sy);
    ASSERT_TRUE(Until([&] { return view.commandStack.CanUndo(); }));
    if (view.pRadialMenu)
        Key("Escape");
    Key("Escape");
    const std::string editedNotes = mvtest::NoteListText(s);
    EXPECT_NE(editedNotes, imported);
    Shot("edited");

    // A score from MusicXML goes to Save As.
    const std::string path = Doc("tune.mvd");
    PGtkTestChooseFileInNextFileChooser(path.c_str());
    main->Command(1004, 0);
    Settle();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_TRUE(s.bUnmodified);
    const std::string edited = mvtest::DumpScore(s);
    main->Command(1003, 0);
    Settle();
    ASSERT_EQ(Focused(), nullptr);
    OpenThroughChooser(path);
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(mvtest::DumpScore(*Focused()), edited);
    EXPECT_EQ(mvtest::NoteListText(*Focused()), editedNotes);
    Shot("reopened");

    // The saved file holds the notes of the MusicXML file and the one
    // note of the edit, as render-score reads both.
    const std::vector<std::string> source = ToolNoteList(xml);
    const std::vector<std::string> saved = ToolNoteList(path);
    ASSERT_EQ(source.size(), 2u);
    std::vector<std::string> added;
    std::set_difference(saved.begin(), saved.end(), source.begin(), source.end(), std::back_inserter(added));
    EXPECT_EQ(added.size(), 1u);
    EXPECT_TRUE(std::includes(saved.begin(), saved.end(), source.begin(), source.end()));
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_TRUE(gAlerts.empty());
}

TEST_F(MVMainDialogFilesGuiTest, SaveAsToANameOfNoFormatWritesNothing)
{
    Key("ctrl+shift+b");
    ASSERT_TRUE(Until([&] { return Focused() != nullptr; }));
    EnterNote();
    if (HasFatalFailure())
        return;
    SaveAs(Doc("x.txt"));
    EXPECT_FALSE(std::filesystem::exists(Doc("x.txt")));
    EXPECT_FALSE(std::filesystem::exists(Doc("x.txt.mvd")));
    EXPECT_EQ(gAlerts, std::vector<std::string>{"The specified file format is not recognized."});
    EXPECT_FALSE(Focused()->bUnmodified);
    Shot("refused");
}

} // namespace
