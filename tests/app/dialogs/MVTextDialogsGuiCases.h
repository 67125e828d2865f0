#pragma once

// The text windows opened from their callers in the real main window on
// GTK at a GDK scale: the cell text (its preview drawn in the score behind
// it), the title and the part name by a double click of the real pointer on
// them, the lyric from its context menu command and the lyric style from
// the editor's menu action. The screenshots stay in the build tree under
// tests/MVSmallDialogsGui/ to be looked at.

#include "app/dialogs/MVLyricDialogs.h"
#include "app/dialogs/MVTextEditDialogs.h"
#include "app/model/MVNote.h"
#include "app/model/MVPart.h"
#include "tests/app/dialogs/MVSmallDialogsGuiCases.h"

namespace textgui {

template <int Scale>
class MVTextDialogsGui : public smallgui::MVSmallDialogsGui<Scale> {
protected:
    using Base = smallgui::MVSmallDialogsGui<Scale>;

    static bool ShootWindow(PWindow* window, const char* name)
    {
        PImage* image = PGtkTestCaptureWindow(window);
        if (!image)
            return false;
        const std::string path = "MVSmallDialogsGui/" + std::string(name) + "-s" + std::to_string(Scale) + ".png";
        const bool written = PImageWritePNGFile(image, path.c_str());
        PImageRelease(image);
        return written;
    }

    // The screen pixel, as xdotool takes it, of a scene point of the view;
    // empty outside the view's visible part.
    static std::string ScreenAt(MVScoreWindow* w, float x, float y)
    {
        MVEditorView& view = w->view;
        const LPointTemplate<float> at = view.mTransform.TransformPoint(x, y);
        if (!(at.x >= 0 && at.y >= 0 && at.x < view.GetWidth() && at.y < view.GetHeight()))
            return "";
        int left = 0, top = 0;
        w->_GetControlAbsoluteScreenPositionPixels(view.GetView(), left, top);
        return std::to_string(left + int(at.x)) + " " + std::to_string(top + int(at.y));
    }
    // The centre of the node the link has in the view's scene.
    static std::string ScreenAt(MVScoreWindow* w, MVNodeLink& link)
    {
        MVNodeLink::Item* item = link.Find(w->view.pRootNode);
        if (!item)
            return "";
        MVSceneNode* node = item->GetNode();
        const LBoundingBox2T<float> r = node->GetBoundingRect();
        return ScreenAt(w, (r.left + r.right) / 2 + node->GetPositionX(), (r.top + r.bottom) / 2 + node->GetPositionY());
    }
    static int DoubleClick(const std::string& where)
    {
        return Base::Xdotool("mousemove --sync " + where + " click --repeat 2 --delay 80 1");
    }

    void EachTextWindowFromItsCaller()
    {
        MVScoreWindow* w = Base::Open(Base::Piano(4, 2));
        MVEditorView& view = w->view;
        MVScore& score = *view.pScore;
        MVCellText* text = new MVCellText;
        text->text = "Allegro";
        text->binding.y = -2.5f;
        // Through the score, so that the scene gives it a node to click.
        score.AttachCellText(text, score.GetCell(0, 0));
        MVCell* cell = score.GetCell(0, 0);
        MVNote* note = cell->voices[0].notes.GetHead();
        ASSERT_NE(note, nullptr);
        MVLyric* lyric = score.CreateLyric(1);
        score.SetLyricString(*lyric, "Ky");
        MVCellBinding b;
        b.note = note;
        b.y = score.GetDefaultLyricYPos(*note, 1);
        score.SetLyricBinding(*lyric, b);
        score.AttachLyric(lyric, nullptr);
        score.CommitChange();
        view.UpdateScene();
        Base::Settle();

        // The cell text, double-clicked: a bigger red serif previewed behind
        // the dialog (in the selection's colour there: the click selected
        // it), then cancelled.
        const std::string onText = ScreenAt(w, text->link);
        ASSERT_NE(onText, "");
        ASSERT_TRUE(Base::GiveFocus(Base::main->GetCocoaWindow()));
        int turns = 0;
        bool previewed = false;
        std::string shownText;
        std::string typedCell;
        Base::Answer(
            "text-cell", [&] { ASSERT_EQ(DoubleClick(onText), 0); },
            [&](LDialog& d) {
                auto& t = static_cast<MVCellTextDlg&>(d);
                if (turns++ == 0) {
                    char shown[260] = {};
                    t.GetText(MVTextDialog::kTextId, shown, sizeof shown);
                    shownText = shown;
                    EXPECT_TRUE(Base::GiveFocus(d.GetCocoaWindow()));
                    t.PDLSetCurSel(MVTextDialog::kFontId, t.PDLFindString(MVTextDialog::kFontId, "DejaVu Serif"));
                    t.Command(MVTextDialog::kCmFont, 0);
                    t.PickColor(LGuiColor{0xC000, 0, 0});
                    t.SetText(MVTextDialog::kSizeId + 1, "28");
                    t.Command(MVTextDialog::kCmSize, 0);
                    // Off the text, so that the preview behind it shows.
                    t.MoveWindowPixels(20, 560);
                } else if (turns == 5) {
                    // The text offered is selected: what is typed replaces it.
                    EXPECT_EQ(Base::Xdotool("type --delay 30 dolce"), 0);
                }
                if (turns < 40)
                    return false;
                char typed[260] = {};
                t.GetText(MVTextDialog::kTextId, typed, sizeof typed);
                typedCell = typed;
                previewed = text->colour.red == 0xC000 && t.HasPreviewed();
                return ShootWindow(main()->GetCocoaWindow(), "text-cell-preview") && Base::Shoot(d, "text-cell-dialog") &&
                       Base::ClickControl(d, kCmCancel);
            });
        EXPECT_EQ(shownText, "Allegro");
        EXPECT_EQ(typedCell, "dolce");
        EXPECT_TRUE(previewed);
        EXPECT_EQ(text->colour.red, 0);
        EXPECT_EQ(view.commandStack.count, 0u);

        // The title, double-clicked: Ctrl+Shift+S typed in the field puts a
        // sharp at the caret, and the preview shows it.
        const std::string onTitle = ScreenAt(w, score.title.link);
        ASSERT_NE(onTitle, "");
        ASSERT_TRUE(Base::GiveFocus(Base::main->GetCocoaWindow()));
        bool titled = false;
        int titleTurns = 0;
        std::string typed;
        Base::Answer(
            "text-title", [&] { ASSERT_EQ(DoubleClick(onTitle), 0); },
            [&](LDialog& d) {
                titled = d.GetStoredCaption() == std::string("Edit Text");
                if (titleTurns++ == 0) {
                    EXPECT_TRUE(Base::GiveFocus(d.GetCocoaWindow()));
                    EXPECT_TRUE(Base::ClickControl(d, MVTextDialog::kTextId));
                    EXPECT_EQ(Base::Xdotool("key End ctrl+shift+s"), 0);
                    return false;
                }
                char text[260] = {};
                d.GetText(MVTextDialog::kTextId, text, sizeof text);
                typed = text;
                if (typed.find("♯") == std::string::npos && titleTurns < 100)
                    return false;
                return Base::Shoot(d, "text-title-sharp") && Base::ClickControl(d, kCmCancel);
            });
        EXPECT_TRUE(titled);
        EXPECT_EQ(typed, "Untitled Score♯");
        EXPECT_STREQ(score.title.text.GetString(), "Untitled Score");

        // The label measured, as a typed name is.
        score.parts.GetHead()->labelWidthChanged = true;
        score.bLayoutDirty = score.bLayoutWhole = true;
        score.CommitChange();
        view.UpdateScene();
        const MVSystem* system = score.bars[0]->system;
        ASSERT_NE(system, nullptr);
        // The middle of the drawn label, scrolled to the middle of the view
        // (the small window at scale 2 shows little more than one stave).
        const LBoundingBox2T<float> label = system->GetPartNameBBox(*score.parts.GetHead());
        ASSERT_LT(label.left, label.right);
        const float y = system->top + system->ComputeStaveOffset(0) * score.staveHeight + (label.top + label.bottom) / 2;
        const float x = system->ComputeLeft() + (label.left + label.right) / 2;
        const LPointTemplate<float> page =
            system->page ? score.ComputePagePosition(system->page->index) : LPointTemplate<float>{0, 0};
        view.PanDevice(0, int(view.mTransform.TransformPoint(x + page.x, y + page.y).y) - view.GetHeight() / 2);
        view.Update();
        bool named = false;
        // A double click on the part's label, where the score shows it.
        const std::string where = ScreenAt(w, x + page.x, y + page.y);
        ASSERT_NE(where, "");
        ASSERT_TRUE(Base::GiveFocus(Base::main->GetCocoaWindow()));
        Base::Answer(
            "text-part-name", [&] { ASSERT_EQ(DoubleClick(where), 0); },
            [&](LDialog& d) {
                named = d.GetStoredCaption() == std::string("Enter Part Name");
                return Base::ClickControl(d, kCmCancel);
            });
        EXPECT_TRUE(named);

        bool lyricShown = false;
        Base::Answer(
            "text-lyric",
            [&] {
                view.pContextItem = lyric;
                view.nContextItemKind = 5;
                view.PaintControlCommand(93, 0);
            },
            [&](LDialog& d) {
                lyricShown = d.GetStoredCaption() == std::string("Edit Lyrics");
                return Base::ClickControl(d, kCmCancel);
            });
        EXPECT_TRUE(lyricShown);

        // The lyric style on its Verse tab, verse 2.
        int styleTurns = 0;
        Base::Answer(
            "text-lyric-style", [&] { view.CmLyricsStyle(); },
            [&](LDialog& d) {
                auto& s = static_cast<MVLyricStyleDlg&>(d);
                if (styleTurns++ == 0) {
                    s.ClickTab(MVLyricStyleDlg::kTabVerse);
                    s.PDLSetCurSel(MVLyricStyleDlg::kVerseId, 1);
                    s.Command(MVLyricStyleDlg::kCmVerse, 0);
                }
                if (styleTurns < 10)
                    return false;
                return Base::Shoot(d, "text-lyric-style-verse") && Base::ClickControl(d, kCmCancel);
            });
        EXPECT_EQ(view.commandStack.count, 0u);
    }

    MainDialog* main() { return Base::main; }
};

} // namespace textgui
