#pragma once

// The image options dialog opened by an image export from the real main
// window on GTK at a GDK scale: its picture is kept under
// tests/MVExportImageDialogGui/ to be looked at, a resolution is chosen in
// it and OK pressed with the real pointer, and the files come out at that
// resolution.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/dialogs/MVExportImageDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "platform/windows/PApplication.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PWindow.h"
#include "tests/app/dialogs/DialogGuiFixture.h"
#include "tests/app/dialogs/DialogGuiScript.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/MVToolFixtures.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace exportimagegui {

using dialoggui::Script;

template <int Scale>
class MVExportImageDialogGui : public dialoggui::MainWindowDialogGui {
protected:
    MVExportImageDialogGui() : MainWindowDialogGui(Scale, "MVExportImageDialogGui", "MVExportImageDialogGui.") {}
    // Neither scripted alerts nor the program's score dialogs.
    void BeforeMainWindow() override {}
    void AfterMainWindow() override {}
    static MVExportImageDialog* ShownDialog() { return ShownModal<MVExportImageDialog>(); }
    static bool Shoot(LDialog& dialog, const char* name)
    {
        return ShootAt(Scale, "MVExportImageDialogGui", dialog, name);
    }
    static bool ClickControl(LDialog& dialog, int id) { return ClickAt(Scale, dialog, id); }

    void ChooseAResolutionAndExport()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        delete w->view.pScore;
        w->view.pScore = mvtest::MakeNamedFixture("small").release();
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        ASSERT_TRUE(Until([&] { return w->view.GetWidth() > 0; }));
        Settle();

        const std::string song = m_out / "Song.png";
        MVExportImageDialog* dialog = nullptr;
        int drawnTurns = 0;
        bool hidden = false;
        Script script(
            {
                [&] { return (dialog = ShownDialog()) != nullptr; },
                [&] { return ++drawnTurns > 5; },
                [&] {
                    // The transparency choice stays hidden behind its switch.
                    PView* box = dialog->GetControlHandle(MVExportImageDialog::kTransparentId);
                    hidden = !box || box->IsHidden();
                    return Shoot(*dialog, "export-image");
                },
                [&] {
                    dialog->slider.SetValue(36);
                    return ClickControl(*dialog, kCmOk);
                },
            },
            [&] {
                if (MVExportImageDialog* d = ShownDialog())
                    d->Close(kCmCancel);
            });
        const int result = main->Export(song.c_str());
        EXPECT_TRUE(script.Finished());
        EXPECT_TRUE(hidden);
        EXPECT_EQ(result, 0);
        char stored[32];
        LUserSettingGetString("Settings", "ImageExportDPI", "", stored);
        EXPECT_STREQ(stored, "36");
        // 210 x 297 mm at 36 dpi.
        const testsupport::ProgramRun size =
            testsupport::RunProgram({"identify", "-format", "%wx%h", m_out / "Song (1).png"});
        EXPECT_EQ(size.output, "298x421");
    }

    testsupport::ScratchFolder m_out{"export-image-gui-"};
};

} // namespace exportimagegui
