/*
 * Opens the dialogs in a real main window and answers them with pointer and keys sent by xdotool,
 * with some values set in code, so that focus, hit areas and the GDK scale are part of what is
 * tested. A body opens a score, sets what the command acts on and runs it through Answer; the
 * answer lambda returns false to be called again on a later turn and true once its closing click
 * is sent. Since the lambda starts from its top on each turn, flags outside it record what is
 * already done. Results are then read back from the score and the command stack.
 */
#pragma once

// The transpose, key change, number, tuning, layout, colour, chord font and
// name dialogs opened from
// their callers in the real main window on GTK at a GDK scale, each
// answered with the real pointer. The screenshots stay in the build tree
// under tests/MVEditingDialogsGui/ to be looked at.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "app/dialogs/MVBendDialog.h"
#include "app/dialogs/MVChordFontDlg.h"
#include "app/dialogs/MVColorDialogs.h"
#include "app/dialogs/MVLayoutDialogs.h"
#include "app/dialogs/MVNameDialog.h"
#include "app/dialogs/MVNumberDialogs.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/dialogs/MVTransposeDlg.h"
#include "app/dialogs/MVTuningWindow.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "library/core/LFile.h"
#include "library/core/LSystem.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LListViewCells.h"
#include "mac/controls/LTooltip.h"
#include "platform/core/PBundle.h"
#include "platform/drawing/PImage.h"
#include "platform/windows/PWindow.h"
#include "tests/app/dialogs/DialogGuiFixture.h"
#include "tests/app/dialogs/DialogGuiScript.h"
#include "tests/support/LGtkWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVConnectionFixtures.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace editinggui {

using dialoggui::Script;

// Scale turns the sizes of views into the pixels that xdotool aims at and marks the screenshot
// names, so the same cases serve each scale the template is used with.
template <int Scale>
class MVEditingDialogsGui : public dialoggui::MainWindowDialogGui {
protected:
    MVEditingDialogsGui() : MainWindowDialogGui(Scale, "MVEditingDialogsGui", "MVEditingDialogsGuiTest.") {}
    void BeforeMainWindow() override
    {
        // The drawn button pictures, as the program finds them.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.editing-dialogs");
        // The id must be in the buffer before it is registered, and the bundle registered before
        // the base goes on towards the main window, or the buttons could not find their pictures.
        // AfterMainWindow goes the other way round and reads the id from the same buffer.
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        MainWindowDialogGui::BeforeMainWindow();
    }
    void AfterMainWindow() override
    {
        MainWindowDialogGui::AfterMainWindow();
        PBundleUnregister(szBundleIdCurrent);
    }
    static LDialog* ShownDialog() { return ShownModal<LDialog>(); }
    static bool Shoot(LDialog& dialog, const char* name) { return ShootAt(Scale, "MVEditingDialogsGui", dialog, name); }
    static bool ClickControl(LDialog& dialog, int id)
    {
        // A synced move to where the pointer already is waits for a motion
        // that never comes.
        Xdotool("mousemove 1 1");
        return ClickAt(Scale, dialog, id);
    }
    // The first pull-down cell of a list, in the order of the view tree.
    static LCocoaListViewCellPullDown* FirstCellPullDown(PView* view)
    {
        // Looks at the view itself, then at its children in order, each to its full depth. A null
        // root or a tree without such a cell gives null, and the tuning case then tries again on a
        // later turn.
        if (!view)
            return nullptr;
        if (auto* pdl = dynamic_cast<LCocoaListViewCellPullDown*>(view))
            return pdl;
        const PItems<PView*> children = view->GetSubviews();
        for (size_t i = 0; i < children.size(); ++i)
            if (LCocoaListViewCellPullDown* found = FirstCellPullDown(children[i]))
                return found;
        return nullptr;
    }
    // The whole screen, a dropped-down list over the dialog included.
    static void ScreenShot(const char* name)
    {
        // Lets pending drawing reach the screen before the capture. A failed capture is recorded
        // but does not stop the case. At scale 2 the dropdown picture is
        // MVEditingDialogsGui/tuning-dropdown-s2.png, relative to the working directory.
        PGtkTestSync();
        const std::string path = "MVEditingDialogsGui/" + std::string(name) + "-s" + std::to_string(Scale) + ".png";
        if (std::system(("import -window root '" + path + "' >/dev/null 2>&1").c_str()) != 0)
            ADD_FAILURE() << "no screenshot " << path;
    }
    // Replaces a field's text with keys typed as the user would; the
    // field may sit in a panel of the dialog.
    static bool TypeInto(LDialog& dialog, LMacWindow& owner, int id, const std::string& text)
    {
        // owner is the window or panel that knows the id, while dialog gives the window that must
        // have the focus for the keys. For a field of the dialog itself both are the same object.
        PView* field = owner.GetControlHandle(id);
        if (!field)
            return false;
        int x = 0, y = 0;
        owner._GetControlAbsoluteScreenPositionPixels(field, x, y);
        // Aims at the middle: a field 60 wide adds 30 pixels to its left edge at scale 1 and 60 at
        // scale 2.
        x += int(field->GetFrame().size.width * Scale / 2);
        y += int(field->GetFrame().size.height * Scale / 2);
        Xdotool("windowfocus --sync " + XId(dialog.GetCocoaWindow()));
        Xdotool("mousemove 1 1");
        // The chain stops at the first command that fails and gives false, so the caller can start
        // over; ctrl+a and BackSpace clear what is there, so a second try does not add to the
        // first. The text goes to the shell in single quotes and must hold none itself.
        return Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)) == 0 &&
               Xdotool("click 1") == 0 && Xdotool("key --clearmodifiers ctrl+a BackSpace") == 0 &&
               Xdotool("type --delay 30 '" + text + "'") == 0;
    }
    // For a step: types the text on the first turn, then true once the
    // field shows it.
    static bool TypedInto(LDialog& dialog, LMacWindow& owner, int id, const std::string& text, bool& typed)
    {
        // Typing and reading back take separate turns, since the keys still have to go through the
        // event loop. typed is set only once all the commands have worked, and the caller must
        // reset it before using the flag for another dialog.
        if (!typed) {
            typed = TypeInto(dialog, owner, id, text);
            return false;
        }
        char shown[260] = {};
        owner.GetText(id, shown, sizeof shown);
        return shown == text;
    }

    void EachDialogFromItsCaller()
    {
        MVScoreWindow* w = Open(Piano(4, 2));
        MVEditorView& view = w->view;
        ASSERT_EQ(view.pPresenter, &w->presenter);
        MVScore& score = *view.pScore;
        mvtest::ObjectIds ids;
        const std::string before = mvtest::DumpScore(score, ids);

        // Up a tone by the interval slider.
        Answer(
            "transpose", [&] { view.CmTranspose(); },
            [&](LDialog& d) {
                // The first turns choose the interval mode with the pointer; the slider is set
                // only when the radio button shows the choice, and its 2 semitones make the tone.
                if (!d.GetRadioCheck(MVTransposeDlg::kByIntervalId)) {
                    ClickControl(d, MVTransposeDlg::kByIntervalId);
                    return false;
                }
                static_cast<MVTransposeDlg&>(d).GetSlider().SetValue(2);
                return ClickControl(d, kCmOk);
            });
        EXPECT_STREQ(view.commandStack.GetCurrent() ? view.commandStack.GetCurrent()->GetName() : "", "Transpose");
        view.Undo();
        EXPECT_EQ(mvtest::DumpScore(score, ids), before);

        // D major from bar 0, the notes up with it.
        Answer(
            "key-change", [&] { view.CmChangeKeySignature(*score.GetCell(0, 0), static_cast<MVKeyType>(2)); },
            [&](LDialog& d) { return ClickControl(d, MVTransposeKeyDlg::kUpId); });
        EXPECT_EQ(score.GetCell(0, 0)->key, 2);
        // Undone so that the parts below start from the first key again; the edits from the time
        // signature on are left in place.
        view.Undo();

        view.pContextItem = score.GetCell(1, 0);
        view.nContextItemKind = 2;
        Answer(
            "time-signature", [&] { view.CmTimeSignatureCustomize(); },
            [&](LDialog& d) {
                d.SetText(MVTimeSignatureDlg::kUpperId + 1, "3");
                return ClickControl(d, kCmOk);
            });
        EXPECT_EQ(score.GetBar(1)->timeSignature.beats, 3u);

        const unsigned bars = score.barCount;
        view.pContextItem = score.GetCell(1, 0);
        view.nContextItemKind = 2;
        Answer(
            "insert-measures", [&] { view.CmMutipleMeasures(true); },
            [&](LDialog& d) { return ClickControl(d, kCmOk); });
        // No count is typed, so the four bars are the dialog's own starting value.
        EXPECT_EQ(score.barCount, bars + 4);

        // This and the next two dialogs are only opened and cancelled; nothing in the score is
        // read back after them.
        view.pContextItem = score.GetCell(0, 0);
        view.nContextItemKind = 2;
        Answer(
            "system-spacing", [&] { view.CmSystemExtraSpace(); },
            [&](LDialog& d) { return ClickControl(d, kCmCancel); });
        view.pContextItem = score.GetCell(0, 0);
        view.nContextItemKind = 2;
        Answer(
            "staff-spacing", [&] { view.CmStaveExtraSpace(); },
            [&](LDialog& d) { return ClickControl(d, kCmCancel); });
        view.pContextItem = score.GetCell(0, 0);
        view.nContextItemKind = 2;
        Answer(
            "split-staff", [&] { view.CmSplitStaff(); },
            [&](LDialog& d) { return ClickControl(d, kCmCancel); });
        Answer(
            "auto-layout", [&] { main->CmAutoLayoutWithOption(); },
            [&](LDialog& d) { return ClickControl(d, kCmOk); });
        EXPECT_STREQ(view.commandStack.GetCurrent() ? view.commandStack.GetCurrent()->GetName() : "",
                     "Tidy Bar Width");
    }

    void TuningFromTheTablatureStave()
    {
        mvtest::ScoreBuilder b;
        b.Part("Guitar", {mvtest::Tablature(6)}).Bars(2);
        MVScoreWindow* w = Open(b.Build());
        MVEditorView& view = w->view;
        // The first pitch-name cell dropped down with the pointer and
        // closed again; then the lowest string down a tone with two clicks
        // on the down arrow of its semitone cell.
        LCocoaListViewCellPullDown* names = nullptr;
        // State kept between turns: turns counts those with the list open, shot and steppedShot
        // record the two pictures, and clickedAt is the pitch at the last click, with -1 for none
        // since no string has that pitch.
        int turns = 0;
        bool shot = false;
        int clickedAt = -1;
        bool steppedShot = false;
        Answer(
            "tuning", [&] { view.EditTuning(*view.pScore->GetStave(0)); },
            [&](LDialog& d) {
                if (!names) {
                    names = FirstCellPullDown(d.GetRootView());
                    if (!names)
                        return false;
                    int x = 0, y = 0;
                    d._GetControlAbsoluteScreenPositionPixels(names, x, y);
                    Xdotool("mousemove 1 1");
                    Xdotool("mousemove --sync " + std::to_string(x + 8 * Scale) + " " + std::to_string(y + 6 * Scale));
                    Xdotool("click 1");
                    return false;
                }
                if (!shot) {
                    // The count goes up only while the list is open, so the checks start on its
                    // tenth open turn, when it has had time to be drawn.
                    if (!names->IsMenuOpen() || ++turns < 10)
                        return false;
                    // The names of semitones 0 to 126, beside the cell's
                    // own title item.
                    const int count = int(names->GetNumberOfItems());
                    int named = 0;
                    for (int i = 0; i < count; ++i)
                        named += names->GetItemTitleAtIndex(i)[0] != 0;
                    // Semitones 0 to 126 make 127 names; the title item has an empty one and is
                    // not counted. 126 = 10 * 12 + 6 is F#9, the last, so G9 at 127 must be
                    // missing.
                    EXPECT_EQ(named, 127);
                    EXPECT_GE(names->FindItem("F#9"), 0);
                    EXPECT_LT(names->FindItem("G9"), 0);
                    ScreenShot("tuning-dropdown");
                    shot = true;
                    Xdotool("key Escape");
                    return false;
                }
                // Escape may need some turns to close the list, and a click sent before that could
                // go to the list and not to the arrows.
                if (names->IsMenuOpen())
                    return false;
                auto& t = static_cast<MVTuningWindow&>(d);
                const int pitch = t.GetTuning().GetStringPitch(0);
                // From 40 two steps lead to 38: 40 is clicked once and noted, later turns wait
                // until the pitch reads 39, and then that is clicked. Without the note a slow turn
                // would send a second click for the same pitch and could go past 38.
                if (pitch > 38) {
                    // One click for each pitch seen.
                    if (pitch == clickedAt)
                        return false;
                    auto* list = d.ScrollableControlGetImplById<LCocoaListViewImpl>(MVTuningWindow::kListId);
                    LCocoaListViewManager* m = list ? list->GetManager() : nullptr;
                    // Row 5 is the last of six and shows string 0. A missing list, manager or
                    // stepper just means another turn.
                    auto* arrows = m ? dynamic_cast<LCocoaListViewCellStepper*>(m->CellViewAt(
                                           5, list->ColumnWithIdentifier(m->GetColumnId(MVTuningWindow::kColumnSemitone)),
                                           false))
                                     : nullptr;
                    if (!arrows)
                        return false;
                    int x = 0, y = 0;
                    d._GetControlAbsoluteScreenPositionPixels(arrows, x, y);
                    const PSize size = arrows->GetFrame().size;
                    Xdotool("mousemove 1 1");
                    // Three quarters of the way down lies in the lower half of the stepper, on the
                    // down arrow: a cell 20 high gives 30 of its 40 pixels at scale 2.
                    Xdotool("mousemove --sync " + std::to_string(x + int(size.width * Scale / 2)) + " " +
                            std::to_string(y + int(size.height * Scale * 3 / 4)));
                    Xdotool("click 1");
                    clickedAt = pitch;
                    return false;
                }
                if (!steppedShot) {
                    EXPECT_EQ(pitch, 38);
                    steppedShot = Shoot(d, "tuning-stepped");
                    return false;
                }
                return ClickControl(d, kCmOk);
            });
        // Shows that the dropdown part did run; a dialog that ended early would otherwise pass
        // over its checks unseen.
        EXPECT_TRUE(shot);
        EXPECT_EQ(view.pScore->GetStave(0)->tuning->GetStringPitch(0), 38);
    }

    // A triplet of eighths made five with the count typed; OK with the
    // pointer is one step that Undo takes back.
    void TupletFromItsContext()
    {
        mvtest::ScoreBuilder b;
        b.Part("Piano", {mvtest::Standard()}).Bars(1);
        for (int k = 0; k < 3; ++k)
            b.Note(0, 0, 0, 0.5f + k, MVNoteTypeEighth, {35});
        MVScoreWindow* w = Open(b.Build());
        MVEditorView& view = w->view;
        MVScore& score = *view.pScore;
        const std::vector<MVNote*> notes = mvtest::FirstVoiceNotes(score);
        ASSERT_EQ(notes.size(), 3u);
        MVTuplet* tuplet = mvtest::AttachTestTuplet(score, notes.front(), notes.back(), nullptr);
        score.CommitChange();
        view.UpdateScene();
        Settle();
        mvtest::ObjectIds ids;
        const std::string before = mvtest::DumpScore(score, ids);
        // Kept as a pointer, since the command's name is not checked: a different current command
        // afterwards shows that OK added a step.
        const MVCommand* last = view.commandStack.GetCurrent();
        bool typed = false;
        Answer(
            "tuplet",
            [&] {
                view.pContextItem = tuplet;
                view.nContextItemKind = 8;
                view.CmTupletValues();
            },
            [&](LDialog& d) {
                // OK waits until the field shows the 5, or the dialog could close on the old
                // count.
                if (!TypedInto(d, d, MVTupletDlg::kCountId + 1, "5", typed))
                    return false;
                Shoot(d, "tuplet-5");
                return ClickControl(d, kCmOk);
            });
        EXPECT_EQ(tuplet->actual, 5u);
        // Only the count was typed, so the space stays at the 2 of a triplet: five in the time of
        // two.
        EXPECT_EQ(tuplet->normal, 2u);
        EXPECT_NE(view.commandStack.GetCurrent(), last);
        view.Undo();
        EXPECT_EQ(mvtest::DumpScore(score, ids), before);
    }

    // The bend panel on every preset and on a curve of its own; the last
    // one confirmed with the pointer.
    void BendOnEveryPreset()
    {
        mvtest::ScoreBuilder b;
        b.Part("Guitar", {mvtest::Standard()}).Bars(1);
        b.Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35});
        MVScoreWindow* w = Open(b.Build());
        MVEditorView& view = w->view;
        MVPitch* pitch = view.pScore->GetCell(0, 0)->voices[0].notes.GetHead()->pitches[0];
        view.pContextItem = pitch;
        view.nContextItemKind = 7;
        view.CmSetGuitarBend(kMVBendPresetBend);
        MVBend* bend = pitch->Marks().bend;
        ASSERT_NE(bend, nullptr);
        // Indexed by preset number, so the order has to match the presets, with custom last, where
        // the loop ends.
        const char* names[] = {"bend", "bend-release", "pre-bend", "pre-bend-release", "custom"};
        for (int preset = 0; preset <= kMVBendPresetCustom; ++preset) {
            LDialog* dialog = nullptr;
            int turns = 0;
            const bool last = preset == kMVBendPresetCustom;
            // Built before the command, because CmEditGuitarBend returns only when the dialog
            // closes and the steps have to run meanwhile, each repeated until it gives true. The
            // lambda after the steps is the way out when the script gives up: it cancels the
            // dialog so that the command can return and the case fails instead of hanging.
            Script script(
                {
                    [&] { return (dialog = ShownDialog()) != nullptr; },
                    [&] {
                        auto& d = static_cast<MVBendDialog&>(*dialog);
                        if (last) {
                            // A release added at point 9 of the curve the
                            // previous turn left.
                            int x = 0, y = 0;
                            // A press and release at crossing 9, 1 of the panel's grid sets point
                            // 9 to 1, which is read from values[9] after the loop.
                            d.GetPanel().GetIntersection(9, 1, x, y);
                            d.GetPanel().EvLButtonDown(x, y);
                            d.GetPanel().EvLButtonUp(x, y);
                        } else {
                            d.PDLSetCurSel(MVBendDialog::kPresetId, preset);
                            d.Command(MVBendDialog::kCmPresetChanged, 0);
                        }
                        return true;
                    },
                    [&] { return ++turns > 5; },
                    [&] { return Shoot(*dialog, (std::string("bend-") + names[preset]).c_str()); },
                    [&] { return ClickControl(*dialog, kCmOk); },
                },
                [&] {
                    if (LDialog* d = ShownDialog())
                        d->Close(kCmCancel);
                });
            view.pContextItem = bend;
            view.nContextItemKind = 15;
            view.CmEditGuitarBend();
            // The command can return before the script has seen its last step through, so its end
            // is waited for.
            EXPECT_TRUE(Until([&] { return script.Finished(); })) << names[preset];
            if (!last) {
                EXPECT_EQ(MVGetBendPreset(bend->info), preset) << names[preset];
            }
        }
        EXPECT_EQ(bend->info.values[9], 1);
    }

    // The voice colours and a note's colour from the main window's
    // commands: voice 3 reset with its button, a note given a colour; each
    // confirmed with the pointer.
    void ColoursFromTheMainWindow()
    {
        MVScoreWindow* w = Open(Piano(2, 2));
        MVEditorView& view = w->view;
        MVScore& score = *view.pScore;
        ASSERT_TRUE(score.voiceColors);
        // Both colours are set before the dump, so they belong to the state Undo must give back.
        // Voice 2 has one to show that the reset leaves its neighbour alone.
        score.voiceColors[1] = LGuiColor8(0, 140, 0);
        score.voiceColors[2] = LGuiColor8(200, 0, 0);
        mvtest::ObjectIds ids;
        const std::string before = mvtest::DumpScore(score, ids);
        bool resetClicked = false;
        Answer(
            "voice-colours", [&] { main->Command(2177, 0); },
            [&](LDialog& d) {
                auto& dialog = static_cast<MVVoiceColorDlg&>(d);
                if (!resetClicked) {
                    // The button at + 8 belongs to swatch 2, the third voice, as the wait below
                    // shows. The flag keeps the click from being sent again on later turns.
                    resetClicked = ClickControl(d, MVVoiceColorDlg::kResetId + 8);
                    return false;
                }
                if (!LGuiColorSame(dialog.GetSwatch(2).GetColor(), LGuiColor{}))
                    return false;
                Shoot(d, "voice-colours-reset");
                return ClickControl(d, kCmOk);
            });
        EXPECT_STREQ(view.commandStack.GetCurrent() ? view.commandStack.GetCurrent()->GetName() : "",
                     "Set Voice Color");
        EXPECT_TRUE(LGuiColorSame(score.voiceColors[2], LGuiColor{}));
        EXPECT_TRUE(LGuiColorSame(score.voiceColors[1], LGuiColor8(0, 140, 0)));
        view.Undo();
        EXPECT_EQ(mvtest::DumpScore(score, ids), before);

        MVPitch* pitch = score.GetCell(0, 0)->voices[0].notes.GetHead()->pitches[0];
        view.Deselect(false);
        // The command works on the selection, so that is emptied and then given just this
        // notehead, through the link the pitch keeps for it.
        view.Select(&pitch->links[MVPitch::kNoteHeadLink]);
        Answer(
            "note-colour", [&] { main->Command(2088, 0); },
            [&](LDialog& d) {
                static_cast<MVPitchColorDlg&>(d).GetSwatch().SetColor(LGuiColor8(0, 0, 210));
                return ClickControl(d, kCmOk);
            });
        EXPECT_STREQ(view.commandStack.GetCurrent() ? view.commandStack.GetCurrent()->GetName() : "",
                     "Set pitch color");
        EXPECT_TRUE(LGuiColorSame(pitch->color, LGuiColor8(0, 0, 210)));
        view.Undo();
        EXPECT_EQ(mvtest::DumpScore(score, ids), before);
    }

    // The chord font from the main window's command for the score's
    // default and from the editor on one chord, the size typed; then the
    // name of a user drum kit map typed into the name window.
    void ChordFontAndNameFromTheirCallers()
    {
        using P = MVTextStylePanel;
        MVScoreWindow* w = Open(Piano(2, 2));
        MVEditorView& view = w->view;
        MVScore& score = *view.pScore;
        auto* chord = new MVChord;
        std::snprintf(chord->chordInfo.name, sizeof chord->chordInfo.name, "%s", "Am");
        chord->chordInfo.display = MVChordInfo::kDisplayName;
        // The chord starts with the score's default font and colour, and a new default is expected
        // to reach it too: both sizes are compared after the first dialog.
        chord->font = score.chordNameFont;
        chord->colour = score.chordNameColor;
        score.GetCell(0, 0)->chords.AddHead(chord);
        score.CommitChange();
        view.UpdateScene();
        Settle();
        mvtest::ObjectIds ids;
        const std::string before = mvtest::DumpScore(score, ids);
        const float height = score.staveHeight;
        ASSERT_GT(height, 0);

        bool typed = false;
        Answer(
            "chord-font-default", [&] { main->Command(2210, 0); },
            [&](LDialog& d) {
                P& p = static_cast<MVChordFontDlg&>(d).GetPanel();
                // The size field sits in the style panel, so p is the owner that knows its id
                // while d has the window to focus.
                if (!TypedInto(d, p, P::kSizeId + 1, "24", typed))
                    return false;
                Shoot(d, "chord-font-default-24");
                return ClickControl(d, kCmOk);
            });
        EXPECT_STREQ(view.commandStack.GetCurrent() ? view.commandStack.GetCurrent()->GetName() : "",
                     "Set default chord name style");
        // Sizes are a share of the stave height: 24 points in millimetres divided by the height,
        // which is why a height of 0 was ruled out above.
        EXPECT_FLOAT_EQ(score.chordNameFont.size, MVTextPointsToMillimetres(24) / height);
        EXPECT_FLOAT_EQ(chord->font.size, MVTextPointsToMillimetres(24) / height);
        view.Undo();
        EXPECT_EQ(mvtest::DumpScore(score, ids), before);

        // Too big a size keeps the dialog open; Cancel then leaves the chord.
        typed = false;
        bool refused = false;
        Answer(
            "chord-font-chord", [&] {
                view.pContextItem = chord;
                view.nContextItemKind = 12;
                view.CmChordFont();
            },
            [&](LDialog& d) {
                P& p = static_cast<MVChordFontDlg&>(d).GetPanel();
                if (!TypedInto(d, p, P::kSizeId + 1, "201", typed))
                    return false;
                if (!refused) {
                    // refused means only that OK was clicked; the panel's tip tells that 201 was
                    // turned down, and later turns wait for it.
                    refused = ClickControl(d, kCmOk);
                    return false;
                }
                if (std::strcmp(p.GetLastTip(), "Please input value between 2 and 200") != 0)
                    return false;
                // The whole screen, for the bubble tip beside the dialog.
                ScreenShot("chord-font-chord-201");
                return ClickControl(d, kCmCancel);
            });
        EXPECT_EQ(mvtest::DumpScore(score, ids), before);

        mvtest::ScoreBuilder b;
        b.Part("Drums", {mvtest::Percussion()}).Bars(1);
        // Snare: key 38 (D2).
        b.Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {(38 / 12) * 7 + 1});
        MVScoreWindow* drums = Open(b.Build());
        MVEditorView& drumView = drums->view;
        MVPitch* pitch = drumView.pScore->GetCell(0, 0)->voices[0].notes.GetHead()->pitches[0];
        // The flags are used again; a typed left true by the last dialog would skip both the wait
        // for the tip and the typing.
        typed = false;
        refused = false;
        Answer(
            "name", [&] {
                drumView.pContextItem = pitch;
                drumView.nContextItemKind = 7;
                drumView.CmSetNoteheadGroup(MVNoteHeadGroup(1));
            },
            [&](LDialog& d) {
                // OK on the empty name first: refused with its tip.
                if (!refused) {
                    refused = ClickControl(d, kCmOk);
                    return false;
                }
                // Waits for the tip only until the name is typed, as the tip need not stay up
                // after that.
                if (!typed) {
                    LMacWindow::BubbleTip& tip = d.GetBubbleTip();
                    if (!tip.tip || std::strcmp(tip.tip->GetText(), "Please input a valid name") != 0)
                        return false;
                    ScreenShot("name-empty");
                }
                if (!TypedInto(d, d, MVNameDialog::kNameId, "Brushes", typed))
                    return false;
                Shoot(d, "name-typed");
                return ClickControl(d, kCmOk);
            });
        EXPECT_STREQ(drumView.commandStack.GetCurrent() ? drumView.commandStack.GetCurrent()->GetName() : "",
                     "Set drumkit instrument notehead");
        // One map and not two: the refused empty name must not have left one behind.
        ASSERT_EQ(drumView.pScore->drumKitMaps.GetCount(), 1u);
        EXPECT_STREQ(drumView.pScore->drumKitMaps[0]->name, "Brushes");
    }
};

} // namespace editinggui
