#pragma once

// The drum kit window from the editor's command on a percussion stave of
// the real main window, on GTK at a GDK scale; the screenshot stays in the
// build tree under tests/MVSmallDialogsGui/ to be looked at.

#include "app/dialogs/MVDrumKitDialog.h"
#include "tests/app/dialogs/MVSmallDialogsGuiCases.h"

namespace drumgui {

template <int Scale>
class MVDrumKitDialogGui : public smallgui::MVSmallDialogsGui<Scale> {
protected:
    using Base = smallgui::MVSmallDialogsGui<Scale>;

    void OpenedFromTheCommandAndCancelled()
    {
        MVScoreWindow* w = Base::Open(mvtest::ScoreBuilder().Part("Drums", {mvtest::Percussion()}).Bars(2).Build());
        MVEditorView& view = w->view;
        MVStave* stave = view.pScore->GetStave(0);
        ASSERT_NE(stave, nullptr);
        bool shown = false;
        int turns = 0;
        bool ticked = false, clearable = false;
        Base::Answer(
            "drum-kit", [&] { view.CmOpenDrumkitDialog(stave); },
            [&](LDialog& d) {
                shown = d.GetStoredCaption() == std::string("Edit Percussion Instruments");
                // The snare selected, its preview drawn, then a second picture.
                if (turns == 0) {
                    d.LVSetCurSel(MVDrumKitDialog::kListId, d.LVFindItemData(MVDrumKitDialog::kListId, 38));
                    d.Command(MVDrumKitDialog::kCmSelection, 0);
                }
                if (++turns < 6)
                    return false;
                ticked = d.GetCheck(MVDrumKitDialog::kDefaultId);
                clearable = d.IsControlEnabled(MVDrumKitDialog::kClearId);
                return Base::Shoot(d, "drum-kit-snare") && Base::ClickControl(d, kCmCancel);
            });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(ticked);
        EXPECT_TRUE(clearable);
        EXPECT_EQ(view.commandStack.count, 0u);
    }
};

} // namespace drumgui
