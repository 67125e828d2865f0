// The main window's document commands: blank new scores, the open panel,
// saving and Save As (never native data under a foreign name), the
// overwrite question, and closing or quitting with the save question.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/dialogs/MVScoreWizard.h"
#include "app/files/MVScoreFile.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "library/midi/LMidiFile.h"
#include "tests/support/MVMainDialogFixture.h"

namespace {

using mvtest::FileBytes;

const char* const kQuestion = "Save score before closing?";

std::string Setting(const char* name)
{
    char value[260];
    LUserSettingGetString("Settings", name, "", value);
    return value;
}

class MVMainDialogFiles : public mvtest::MVMainDialogFixture {
protected:
    // a.mvd open, with a note added so that it differs from its file.
    MVScore& OpenChanged(const char* name = "a.mvd")
    {
        EXPECT_TRUE(mvtest::WriteScoreFile(Doc(name)));
        main->Load(Doc(name).c_str());
        MVScore& score = *Focused();
        mvtest::AddNote(score, 0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
        score.CommitChange();
        return score;
    }
    // Whether the file holds a note in bar 0.
    static bool FileHasNote(const std::string& path)
    {
        MVScore score;
        if (!MVLoadScore(&score, path.c_str()))
            return false;
        const MVCell* cell = score.GetCell(0, 0);
        return cell && cell->voices[0].notes.GetHead();
    }
    std::string AutoSavePath() const { return main->GetFocusedScoreWindow()->view.szAutoSavePath; }
};

TEST_F(MVMainDialogFiles, TheSaveQuestionAtClosing)
{
    struct Case {
        int answer;
        bool closed, written;
    };
    // Save, Cancel, Don't Save.
    for (const Case c : {Case{2, false, false}, Case{3, true, false}, Case{1, true, true}}) {
        SCOPED_TRACE(c.answer);
        OpenChanged();
        const FileBytes before = mvtest::ReadBytes(Doc("a.mvd"));
        const std::string autoSave = AutoSavePath();
        ASSERT_TRUE(mvtest::WriteText(autoSave, "auto-saved"));
        Shown().clear();
        Answer({c.answer});
        main->CmClose();
        ASSERT_EQ(Shown().size(), 1u);
        EXPECT_EQ(Shown()[0].caption, "Duveziz Music Notation Editor");
        EXPECT_EQ(Shown()[0].text, kQuestion);
        EXPECT_EQ(Shown()[0].buttons, (std::vector<std::string>{"Save", "Cancel", "Don't Save"}));
        EXPECT_EQ(Tabs().empty(), c.closed);
        EXPECT_EQ(mvtest::ReadBytes(Doc("a.mvd")) != before, c.written);
        EXPECT_EQ(FileHasNote(Doc("a.mvd")), c.written);
        // Cancel keeps the auto-save file; both other answers remove it.
        EXPECT_EQ(std::filesystem::exists(autoSave), !c.closed);
        if (!c.closed) {
            EXPECT_FALSE(Focused()->bUnmodified);
            Focused()->bUnmodified = true;
            main->CmClose();
        }
        EXPECT_TRUE(Tabs().empty());
    }
}

// A save that fails keeps the score, modified, in its window.
TEST_F(MVMainDialogFiles, AFailedSaveKeepsTheWindow)
{
    MVScore& score = OpenChanged();
    std::snprintf(score.szFilePath, sizeof score.szFilePath, "%s", Doc("gone/a.mvd").c_str());
    Answer({1});
    main->CmClose();
    EXPECT_EQ(Tabs(), std::vector<std::string>{"a"});
    EXPECT_FALSE(Focused()->bUnmodified);
    EXPECT_FALSE(std::filesystem::exists(Doc("gone")));
}

TEST_F(MVMainDialogFiles, QuittingAsksForEveryChangedScore)
{
    OpenChanged("a.mvd");
    OpenChanged("b.mvd");
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("c.mvd")));
    main->Load(Doc("c.mvd").c_str());
    // c is unchanged: no question; b: Don't Save; a: Cancel ends the quit.
    Answer({3, 2});
    EXPECT_FALSE(main->CmCancel());
    EXPECT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Tabs(), std::vector<std::string>{"a"});
    Answer({3});
    EXPECT_TRUE(main->CmCancel());
    EXPECT_TRUE(Tabs().empty());
    EXPECT_FALSE(FileHasNote(Doc("a.mvd")));
    EXPECT_FALSE(FileHasNote(Doc("b.mvd")));
}

// Save As writes native data only under a native name: a name without an
// extension, or with one no exporter writes, gets ".mvd".
TEST_F(MVMainDialogFiles, SaveAsNeverWritesNativeDataUnderAForeignName)
{
    struct Case {
        const char* chosen;
        const char* written;
        const char* tab;
    };
    const Case cases[] = {
        {"name", "name.mvd", "name"},
        {"notes.txt", "notes.txt.mvd", "notes.txt"},
        {"Other.MVD", "Other.MVD", "Other"},
    };
    OpenChanged();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Focused()->bUnmodified = false;
        ChoosePaths({Doc(c.chosen)});
        EXPECT_TRUE(main->CmSaveAs(false));
        EXPECT_TRUE(FileHasNote(Doc(c.written)));
        if (std::string(c.chosen) != c.written) {
            EXPECT_FALSE(std::filesystem::exists(Doc(c.chosen)));
        }
        EXPECT_EQ(std::string(Focused()->szFilePath), Doc(c.written));
        EXPECT_TRUE(Focused()->bUnmodified);
        EXPECT_EQ(Tabs(), std::vector<std::string>{c.tab});
        EXPECT_EQ(Setting("DefaultFolder"), m_docs);
    }
    EXPECT_EQ(panels, (std::vector<std::string>{"Save As", "Save As", "Save As"}));
    EXPECT_TRUE(Shown().empty());

    // A name with ".mvd" added that is taken already is asked about.
    ASSERT_TRUE(mvtest::WriteText(Doc("taken.mvd"), "mine"));
    Answer({2});
    ChoosePaths({Doc("taken")});
    EXPECT_FALSE(main->CmSaveAs(false));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "File Already Exists");
    EXPECT_EQ(mvtest::ReadBytes(Doc("taken.mvd")), FileBytes({'m', 'i', 'n', 'e'}));

    // Native only: another format is refused.
    Shown().clear();
    ChoosePaths({Doc("x.pdf")});
    EXPECT_FALSE(main->CmSaveAs(true));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "Error in exporting file");
    EXPECT_EQ(Shown()[0].text, "The specified file format is not recognized.");
    EXPECT_FALSE(std::filesystem::exists(Doc("x.pdf")));
}

TEST_F(MVMainDialogFiles, SaveWritesOnlyAChangedScoreAndAsksANameForAForeignOne)
{
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("a.mvd")));
    main->Load(Doc("a.mvd").c_str());
    const FileBytes before = mvtest::ReadBytes(Doc("a.mvd"));
    const auto stamp = std::filesystem::last_write_time(Doc("a.mvd"));
    EXPECT_TRUE(main->CmSave());
    EXPECT_EQ(mvtest::ReadBytes(Doc("a.mvd")), before);
    EXPECT_EQ(std::filesystem::last_write_time(Doc("a.mvd")), stamp);
    EXPECT_TRUE(panels.empty());

    // An imported MIDI file goes through the Save As panel, proposed under
    // the score's title in the default folder.
    LMidiFile file;
    LMidiSong song(1);
    song.timeDivision = 480;
    song.GetTrack(0)->AppendEvent(LMidiEvent(0, 0x90, 60, 100));
    song.GetTrack(0)->AppendEvent(LMidiEvent(470, 0x80, 60, 0));
    file.SetMidiSong(song);
    ASSERT_TRUE(file.Save(Doc("tune.mid").c_str()));
    const FileBytes midi = mvtest::ReadBytes(Doc("tune.mid"));
    main->Load(Doc("tune.mid").c_str());
    Focused()->bUnmodified = false;
    std::string proposed;
    PFilePanelSetNullResponder([&](PFilePanel& panel) {
        panels.push_back(panel.GetTitle());
        proposed = std::string(panel.GetDirectory()) + "/" + panel.GetNameFieldValue();
        PFilePanelChoosePaths(panel, {Doc("tune.mvd")});
        return PFilePanelOK;
    });
    LUserSettingSetString("Settings", "DefaultFolder", m_docs.c_str());
    EXPECT_TRUE(main->CmSave());
    EXPECT_EQ(panels, std::vector<std::string>{"Save As"});
    EXPECT_EQ(proposed, Doc("tune.mvd"));
    EXPECT_TRUE(std::filesystem::exists(Doc("tune.mvd")));
    EXPECT_EQ(mvtest::ReadBytes(Doc("tune.mid")), midi);
    EXPECT_EQ(std::string(Focused()->szFilePath), Doc("tune.mvd"));
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"a", "tune"}));
}

TEST_F(MVMainDialogFiles, TheOverwriteQuestion)
{
    EXPECT_TRUE(main->TestFileOverwritable(main->pView, Doc("free.mvd").c_str()));
    EXPECT_TRUE(Shown().empty());
    ASSERT_TRUE(mvtest::WriteText(Doc("there.mvd"), "x"));
    Answer({2, 1});
    EXPECT_FALSE(main->TestFileOverwritable(main->pView, Doc("there.mvd").c_str()));
    EXPECT_TRUE(main->TestFileOverwritable(main->pView, Doc("there.mvd").c_str()));
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].caption, "File Already Exists");
    EXPECT_EQ(Shown()[0].text, "File \"" + Doc("there.mvd") + "\" already exists. Do you want to overwrite it?");
    EXPECT_EQ(Shown()[0].buttons, (std::vector<std::string>{"Overwrite", "Cancel"}));
}

TEST_F(MVMainDialogFiles, NewScoresOfEachKind)
{
    LSizedArray<MVClefType> grand;
    ASSERT_TRUE(grand.SetArrayCapacity(2));
    grand.SetSize(2);
    grand[0] = MVClefTreble;
    grand[1] = MVClefBass;
    main->CmNew(false, MVStaffTypeStandard, &grand);
    MVScore* score = Focused();
    ASSERT_NE(score, nullptr);
    ASSERT_EQ(score->staveCount, 2u);
    EXPECT_EQ(score->parts.GetCount(), 1u);
    EXPECT_EQ(score->GetCell(0, 0)->clef, MVClefTreble);
    EXPECT_EQ(score->GetCell(0, 1)->clef, MVClefBass);
    EXPECT_TRUE(score->bUnmodified);
    EXPECT_GT(score->pageCount, 0u);
    EXPECT_EQ(Setting("StandardScoreOpen"), "1");

    main->CmNew(false, MVStaffTypeTablature, nullptr);
    ASSERT_EQ(Focused()->staveCount, 1u);
    EXPECT_EQ(Focused()->GetStave(0)->staffType, MVStaffTypeTablature);
    EXPECT_EQ(Focused()->GetStave(0)->instrument, 24);
    EXPECT_EQ(Setting("TablatureScoreOpen"), "1");

    // The wizard, finished at once, gives a blank treble score; the type
    // passed is not used.
    MVSetScoreWizardHook([](LWizard& w, MVScoreWizardData&) { w.Command(kCmWizardFinish, 0); });
    main->CmNew(true, MVStaffTypePercussion, nullptr);
    MVSetScoreWizardHook(nullptr);
    EXPECT_EQ(Focused()->GetStave(0)->staffType, MVStaffTypeStandard);
    EXPECT_EQ(Setting("StandardScoreOpen"), "2");
    EXPECT_EQ(Setting("DrumScoreOpen"), "");
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"Unsaved Score", "Unsaved Score", "Unsaved Score"}));
    EXPECT_TRUE(Shown().empty());
}

TEST_F(MVMainDialogFiles, OpenLoadsEveryChosenFileAndReportsTheMissing)
{
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("a.mvd")));
    ASSERT_TRUE(mvtest::WriteScoreFile(Doc("b.mvd")));
    ChoosePaths({Doc("a.mvd"), Doc("missing.mvd"), Doc("b.mvd")});
    EXPECT_TRUE(main->CmOpen());
    EXPECT_EQ(panels, std::vector<std::string>{"Open Files"});
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "File does not exist");
    EXPECT_EQ(Shown()[0].text, "The File " + Doc("missing.mvd") + " is not valid. Please choose another file.");
    EXPECT_EQ(Setting("DefaultFolder"), m_docs);

    // Cancelled: nothing.
    PFilePanelSetNullResponder({});
    EXPECT_FALSE(main->CmOpen());
    EXPECT_EQ(Tabs().size(), 2u);
}

} // namespace
