#pragma once

// A main window made the way the program makes it (MainWindowInit) on the
// null backend, in a scratch home, with its alerts and file panels
// answered by the test: every alert is recorded, and answered by the next
// scripted button (the first button when none is left).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "mac/dialogs/LAlert.h"
#include "platform/files/PFilePanelPrivate.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace mvtest {

struct ShownAlert {
    std::string caption, text;
    std::vector<std::string> buttons;
    int kind = 0;
};

struct AlertScript {
    std::deque<int> answers;
    std::vector<ShownAlert> shown;
};

inline AlertScript& Alerts()
{
    static AlertScript script;
    return script;
}

inline int AnswerScriptedAlert(const LAlert& alert)
{
    ShownAlert shown{alert.GetCaption(), alert.GetText(), {}, alert.GetKind()};
    for (int i = 0; i < 3 && alert.GetButtonText(i)[0]; ++i)
        shown.buttons.push_back(alert.GetButtonText(i));
    Alerts().shown.push_back(shown);
    if (Alerts().answers.empty())
        return 1;
    const int answer = Alerts().answers.front();
    Alerts().answers.pop_front();
    return answer;
}

using FileBytes = std::vector<unsigned char>;

inline FileBytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return FileBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool WriteBytes(const std::string& path, const FileBytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return static_cast<bool>(out);
}

inline bool WriteText(const std::string& path, const std::string& text)
{
    return WriteBytes(path, FileBytes(text.begin(), text.end()));
}

// A one-stave score of the bars, written as a native file.
inline bool WriteScoreFile(const std::string& path, unsigned bars = 2, const char* title = "")
{
    auto score = ScoreBuilder().Part("Piano", {Standard()}).Bars(bars).Build();
    score->title.text = title;
    return MVSaveScoreFile(score.get(), path.c_str());
}

class MVMainDialogFixture : public LMacWindowFixture {
protected:
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(LoadGlyphs());
        Alerts() = AlertScript();
        LAlert::SetPresenter(AnswerScriptedAlert);
        m_docs = m_scratch.Root() + "/docs";
        std::filesystem::create_directories(m_docs);
        main = MakeMain();
        ASSERT_TRUE(main->MainWindowInit());
        Drain();
    }
    void TearDown() override
    {
        PFilePanelSetNullResponder({});
        if (main) {
            main->Close();
            Drain();
            main.reset();
        }
        LAlert::SetPresenter(nullptr);
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }

    std::string Doc(const char* name) const { return m_docs + "/" + name; }

    // The tab captions in order.
    std::vector<std::string> Tabs() const
    {
        std::vector<std::string> out;
        for (const LTab* tab = main->tabBar.GetTabs().GetHead(); tab; tab = tab->next)
            out.push_back(tab->caption);
        return out;
    }
    // The score paths of the windows in order.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (MVScoreWindow* w = main->scoreWindowPanel.GetFirst(); w; w = w->pNext)
            out.push_back(w->GetScore()->szFilePath);
        return out;
    }
    MVScore* Focused() const
    {
        return main->GetFocusedScoreWindow() ? main->GetFocusedScoreWindow()->GetScore() : nullptr;
    }
    std::string InfoBar() const { return main->bInfoBarShown ? main->szInfoBarText : ""; }
    std::vector<ShownAlert>& Shown() { return Alerts().shown; }
    void Answer(std::initializer_list<int> answers) { Alerts().answers = answers; }
    // The next save or open panel chooses these paths.
    void ChoosePaths(std::vector<std::string> paths)
    {
        PFilePanelSetNullResponder([paths, this](PFilePanel& panel) {
            panels.push_back(panel.GetTitle());
            PFilePanelChoosePaths(panel, paths);
            return PFilePanelOK;
        });
    }

    testsupport::ScratchHome m_scratch{"mvmaindialog"};
    std::string m_docs;
    // A fixture that watches the window's own calls makes a subclass.
    virtual std::unique_ptr<MainDialog> MakeMain() { return std::make_unique<MainDialog>(); }
    std::unique_ptr<MainDialog> main;
    std::vector<std::string> panels;
};

} // namespace mvtest
