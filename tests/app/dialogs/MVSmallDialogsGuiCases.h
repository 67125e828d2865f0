#pragma once

// The small dialogs opened from their callers in the real main window on
// GTK at a GDK scale: the staff paste question from Ctrl+V on a selection,
// the system margins, the volta passes and the multi-measure rest from the
// editor's actions, each answered with the real pointer. The screenshots
// stay in the build tree under tests/MVSmallDialogsGui/ to be looked at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/files/MVClipboardCopy.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "library/core/LVector.h"
#include "mac/dialogs/LAlert.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PPasteboard.h"
#include "platform/windows/PWindow.h"
#include "tests/app/dialogs/DialogGuiFixture.h"
#include "tests/app/dialogs/DialogGuiScript.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace smallgui {

using dialoggui::Script;

template <int Scale>
class MVSmallDialogsGui : public dialoggui::MainWindowDialogGui {
protected:
    MVSmallDialogsGui() : MainWindowDialogGui(Scale, "MVSmallDialogsGui", "MVSmallDialogsGuiTest.") {}
    static LDialog* ShownDialog() { return ShownModal<LDialog>(); }
    static bool Shoot(LDialog& dialog, const char* name) { return ShootAt(Scale, "MVSmallDialogsGui", dialog, name); }
    static bool ClickControl(LDialog& dialog, int id) { return ClickAt(Scale, dialog, id); }

    void StaffPasteFromCtrlVAndTheEditorsDialogs()
    {
        MVScoreWindow* w = Open(Piano(8, 0));
        MVEditorView& view = w->view;
        ASSERT_EQ(view.pPresenter, &w->presenter);

        // Five copied bars onto two selected: insert all of them.
        auto source = Piano(5, 5);
        LSizedArray<unsigned char> data;
        ASSERT_TRUE(MVWriteStaffClipboard(*source, 0, 0, 5, data));
        PPasteboard* board = m_backend->GetGeneralPasteboard();
        ASSERT_NE(board, nullptr);
        board->Clear();
        ASSERT_TRUE(board->PutItemFlavor(1, kMVClipboardStaffType, data.Get(), data.GetSize()));
        view.nBarSelectionStave = 0;
        view.nBarSelectionStart = 1;
        view.nBarSelectionCount = 2;
        ASSERT_TRUE(GiveFocus(main->GetCocoaWindow()));
        Answer(
            "staff-paste", [&] { ASSERT_EQ(Xdotool("key --clearmodifiers ctrl+v"), 0); },
            [&](LDialog& d) { return ClickControl(d, MVStaffPasteOptionsDlg::kInsertAllId); });
        EXPECT_TRUE(Until([&] { return view.pScore->barCount == 11; })) << view.pScore->barCount;

        // The margins of the first system, confirmed as they are.
        view.nBarSelectionStave = 0;
        view.nBarSelectionStart = 0;
        view.nBarSelectionCount = 1;
        const unsigned before = view.commandStack.count;
        bool spacingShown = false;
        Answer(
            "cell-spacing", [&] { view.CmCellSpacing(); },
            [&](LDialog& d) {
                spacingShown = d.GetStoredCaption() == std::string(MVCellSpacingDialog::kCaption);
                return ClickControl(d, kCmOk);
            });
        EXPECT_TRUE(spacingShown);
        EXPECT_EQ(view.commandStack.count, before);

        // A bracket over bars 1 and 2 for passes 1, 3 and 4; pass 2 ticked.
        MVScore& score = *view.pScore;
        MVVoltaBracket* bracket = score.CreateVoltaBracket(MVVoltaBracket::kPassSet | 1 | 4 | 8, false);
        ASSERT_NE(bracket, nullptr);
        bracket->startBar = score.GetBar(1);
        bracket->endBar = score.GetBar(2);
        bracket->startBar->voltaBracket = bracket;
        bracket->endBar->voltaBracket = bracket;
        bracket->startBar->MarkChanged();
        score.bLayoutDirty = true;
        score.CommitChange();
        view.UpdateScene();
        view.nContextItemKind = 16;
        view.pContextItem = bracket;
        Answer(
            "volta", [&] { view.CmVoltaBraketEdit(); },
            [&](LDialog& d) {
                if (!d.GetCheck(MVVoltaBracketDlg::kFirstPassId + 1)) {
                    ClickControl(d, MVVoltaBracketDlg::kFirstPassId + 1);
                    return false;
                }
                return ClickControl(d, kCmOk);
            });
        EXPECT_EQ(bracket->passes, MVVoltaBracket::kPassSet | 1 | 2 | 4 | 8);
        view.nContextItemKind = 0;
        view.pContextItem = nullptr;

        // Bar 3 becomes a rest of two bars.
        const unsigned bars = view.pScore->barCount;
        Answer(
            "multimeasure-rest", [&] { view.CmMultiMeasureRestInsert(view.pScore->GetBar(3)); },
            [&](LDialog& d) { return ClickControl(d, kCmOk); });
        EXPECT_EQ(view.pScore->barCount, bars);
        EXPECT_EQ(view.pScore->GetBar(3)->multiRestCount, 2u);
    }
};

} // namespace smallgui
