#pragma once

// The main window as a user of a GTK desktop meets it, at a GDK scale:
// the unsaved mark in the title, the recent files newest first, the wheel
// and smooth scrolling, the zoom steps and "Fit to View", saving an
// imported score, export names, the no-extension question, the key names
// of hints, the status bar after a drag, the 2x pictures at scale 2, and
// the tooltips under a window manager.
// Screenshots go to the build tree under MVMainDialogDesktopGui/scale<n>/.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVBar.h"
#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "mac/menus/LMainMenu.h"
#include "library/core/LFile.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/controls/LStatusBar.h"
#include "platform/core/PBundle.h"
#include "platform/gtk/PGtkTestSupport.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenu.h"
#include "platform/windows/PToolTip.h"
#include "tests/support/MVMainDialogFixture.h"
#include "tests/support/MVMainWindowGui.h"
#include "tests/support/MVMusicXMLFixtures.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVScoreDump.h"
#include "tests/support/ProcessGroup.h"
#include "tests/support/RasterCompare.h"

namespace desktopgui {

template <int Scale>
class MVMainDialogDesktopGui : public mvtest::ScaledMainWindowGui<Scale> {
protected:
    using Base = mvtest::ScaledMainWindowGui<Scale>;
    using Base::main;
    using Base::m_scratch;
    MVMainDialogDesktopGui() : Base("MVMainDialogDesktopGui") {}

    void SetUp() override
    {
        // The drawn images and cursors of the build, at both scales.
        std::strcpy(szBundleIdCurrent, "org.duveziz.test.desktop");
        ASSERT_TRUE(PBundleRegister(szBundleIdCurrent, DUVEZIZ_BUNDLE_DATA_DIR));
        Base::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        // The file chooser without a session bus.
        m_scratch.SetEnv("GSETTINGS_BACKEND", "memory");
        m_scratch.SetEnv("GIO_USE_VFS", "local");
        m_docs = m_scratch.Root() + "/docs";
        std::filesystem::create_directories(m_docs);
        LUserSettingSetString("Settings", "DefaultFolder", m_docs.c_str());
        mvtest::Alerts() = mvtest::AlertScript();
        LAlert::SetPresenter(mvtest::AnswerScriptedAlert);
        this->Place(1200, 800);
    }
    void TearDown() override
    {
        for (int i = 0; i < 100; ++i)
            PRunLoopGetMain().RunOnce(10000);
        LAlert::SetPresenter(nullptr);
        Base::TearDown();
        PBundleUnregister(szBundleIdCurrent);
    }
    // A picture of the build's resources folder, or null.
    static PImage* Resource(const std::string& name)
    {
        return PImageCreateFromPNGFile((std::string(DUVEZIZ_BUNDLE_DATA_DIR) + "/resources/png/" + name + ".png").c_str());
    }
    // Whether the picture lies in the image at whole pixels, one to one:
    // every opaque pixel of the picture is the image's pixel there.
    static bool Contains(const PImage* image, const PImage* picture)
    {
        const int w = PImageGetWidth(image), h = PImageGetHeight(image);
        const int pw = PImageGetWidth(picture), ph = PImageGetHeight(picture);
        std::vector<std::pair<int, int>> opaque;
        for (int y = 0; y < ph; ++y)
            for (int x = 0; x < pw; ++x)
                if ((PImageGetPixel(picture, x, y) >> 24) == 0xFF)
                    opaque.emplace_back(x, y);
        if (opaque.size() < 8)
            return false;
        for (int y = 0; y + ph <= h; ++y)
            for (int x = 0; x + pw <= w; ++x) {
                bool all = true;
                for (const auto& [px, py] : opaque)
                    if (PImageGetPixel(image, x + px, y + py) != PImageGetPixel(picture, px, py)) {
                        all = false;
                        break;
                    }
                if (all)
                    return true;
            }
        return false;
    }
    static std::string Setting(const char* name)
    {
        char value[260];
        LUserSettingGetString("Settings", name, "", value);
        return value;
    }
    std::string Doc(const std::string& name) const { return m_docs + "/" + name; }
    MVScore* Focused() const { return main->pFocusedView ? main->pFocusedView->pScore : nullptr; }
    void Key(const std::string& keys)
    {
        ASSERT_EQ(this->Xdotool("key --clearmodifiers " + keys), 0);
        this->Settle();
    }
    // The title the window system shows, read back from the X server.
    std::string XTitle()
    {
        PGtkTestSync();
        const std::string command = "xdotool getwindowname " + this->XId(main->GetCocoaWindow());
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            pclose(pipe);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
            out.pop_back();
        return out;
    }
    // The screen point of a page point of the focused view.
    void ScreenPoint(float x, float y, int& sx, int& sy)
    {
        MVEditorView& view = *main->pFocusedView;
        const LPointTemplate<float> p = view.mTransform.TransformPoint(x, y);
        int vx = 0, vy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        sx = vx + int(p.x + 0.5f);
        sy = vy + int(p.y + 0.5f);
    }
    // A quarter note by its key and a click into the first bar's first
    // stave; the radial menu it opens is closed again.
    void EnterNote()
    {
        MVEditorView& view = *main->pFocusedView;
        MVScore& s = *view.pScore;
        MVCell& cell = *s.GetBar(0)->GetCell(0);
        const MVBar& b = *cell.bar;
        const float h = s.staveHeight;
        int sx = 0, sy = 0;
        ScreenPoint(cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + 2.0f) * h,
                    cell.pageY + 0.5f * h, sx, sy);
        Key("3");
        ASSERT_TRUE(this->Until([&] { return view.nToolID == static_cast<MVToolID>(14); })) << int(view.nToolID);
        this->Click(sx, sy);
        ASSERT_TRUE(this->Until([&] { return cell.voices[0].notes.GetHead() != nullptr; }));
        if (view.pRadialMenu) {
            Key("Escape");
            ASSERT_TRUE(this->Until([&] { return view.pRadialMenu == nullptr; }));
        }
        Key("Escape");
    }
    // The page's width on the screen, in device pixels.
    float PageWidthOnScreen()
    {
        MVEditorView& view = *main->pFocusedView;
        return view.mTransform.TransformPoint(view.pScore->pageWidth, 0).x - view.mTransform.TransformPoint(0, 0).x;
    }
    float PageHeightOnScreen()
    {
        MVEditorView& view = *main->pFocusedView;
        return view.mTransform.TransformPoint(0, view.pScore->pageHeight).y - view.mTransform.TransformPoint(0, 0).y;
    }
    // The zoom read-out's number, as the status bar shows it.
    int ZoomReadOut()
    {
        const char* text = main->StatusBarGetText(kMainDialogZoomStatusPart);
        const char* digits = std::strpbrk(text, "0123456789");
        return digits ? std::atoi(digits) : -1;
    }
    // The percentage the view shows: 100 is the page's physical size.
    int ViewPercent()
    {
        MVEditorView& view = *main->pFocusedView;
        const float physical = float(int(view.GetBackingScaleFactor() * 72)) / 25.4f;
        return int(std::lround(view.GetScale() / physical * 100));
    }

    // A program's output, or "" when it failed.
    static std::string Output(const std::string& command)
    {
        std::string out;
        if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            if (pclose(pipe) != 0)
                out.clear();
        }
        return out;
    }
    // The first shown view of the window with the tooltip.
    static PView* ViewWithTip(PView* view, const char* tip)
    {
        if (!view || view->IsHidden() || !(view->GetFrame().size.width > 0))
            return nullptr;
        if (std::strcmp(view->GetToolTip(), tip) == 0)
            return view;
        for (PView* child : view->GetSubviews())
            if (PView* found = ViewWithTip(child, tip))
                return found;
        return nullptr;
    }
    // Rests the pointer at the screen pixel: a move there and one pixel on.
    void Rest(int x, int y)
    {
        ASSERT_EQ(this->Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        ASSERT_EQ(this->Xdotool("mousemove --sync " + std::to_string(x + 1) + " " + std::to_string(y)), 0);
    }
    // The pointer's action with the key held down around it.
    void Held(const std::string& key, const std::string& action)
    {
        ASSERT_EQ(this->Xdotool("keydown " + key), 0);
        this->Settle();
        ASSERT_EQ(this->Xdotool(action), 0);
        this->Settle();
        ASSERT_EQ(this->Xdotool("keyup " + key), 0);
    }
    // The tooltip's box on the screen once it shows the text, seen on a
    // screenshot: a window of its own that no window manager frames, just
    // below the pointer, in the box's pale yellow.
    void ExpectTip(const std::string& text, int x, int y, const std::string& step)
    {
        const bool shown = this->Until([&] { return PToolTipGetShownText() == text; });
        if (!shown)
            this->Shot(step);
        ASSERT_TRUE(shown) << step << " at " << x << ", " << y << ": \"" << PToolTipGetShownText() << "\"";
        this->Settle();
        PWindow* box = PToolTipGetShownWindow();
        ASSERT_NE(box, nullptr);
        PGtkTestWindowState state;
        ASSERT_TRUE(PGtkTestGetWindowState(box, &state));
        EXPECT_TRUE(state.mapped) << step;
        const std::string info = Output("xwininfo -id " + this->XId(box));
        EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << step << info;
        EXPECT_NE(info.find("Override Redirect State: yes"), std::string::npos) << step << info;
        const int left = state.x * Scale, top = state.y * Scale;
        EXPECT_NEAR(left, x, 8 * Scale) << step;
        EXPECT_GT(top, y) << step;
        EXPECT_LT(top, y + 40 * Scale) << step;
        this->Shot(step);
        PImage* shot = PImageCreateFromPNGFile((this->m_shots + "/" + step + ".png").c_str());
        ASSERT_NE(shot, nullptr);
        const uint32_t inside = PImageGetPixel(shot, left + 2 * Scale, top + 2 * Scale);
        EXPECT_LE(testsupport::ChannelDifference(inside, 0xFFFFFFE0u), 3) << step << std::hex << " " << inside;
        PImageRelease(shot);
    }

    std::string m_docs;

    // --- The cases --------------------------------------------------------

    void TitleMarksUnsavedChanges()
    {
        const std::string path = Doc("Nocturne.mvd");
        ASSERT_TRUE(mvtest::WriteScoreFile(path, 4, "Nocturne"));
        main->Load(path.c_str());
        this->Settle();
        ASSERT_NE(Focused(), nullptr);
        EXPECT_NE(XTitle().find(" - Nocturne.mvd"), std::string::npos) << XTitle();
        EXPECT_EQ(XTitle().find('*'), std::string::npos) << XTitle();
        EnterNote();
        if (this->HasFatalFailure())
            return;
        ASSERT_FALSE(Focused()->bUnmodified);
        EXPECT_NE(XTitle().find(" - *Nocturne.mvd"), std::string::npos) << XTitle();
        this->Shot("title-edited");
        Key("ctrl+s");
        EXPECT_TRUE(this->Until([&] { return Focused()->bUnmodified; }));
        EXPECT_NE(XTitle().find(" - Nocturne.mvd"), std::string::npos) << XTitle();
        EXPECT_EQ(XTitle().find('*'), std::string::npos) << XTitle();
        this->Shot("title-saved");
    }

    // Undo and redo that come back to the saved state take the "*" away;
    // leaving it, either way, brings it back.
    void TheMarkGoesWhenUndoReturnsToTheSavedState()
    {
        const std::string path = Doc("Etude.mvd");
        ASSERT_TRUE(mvtest::WriteScoreFile(path, 4, "Etude"));
        main->Load(path.c_str());
        this->Settle();
        ASSERT_NE(Focused(), nullptr);
        auto marked = [&] { return XTitle().find(" - *Etude.mvd") != std::string::npos; };
        auto clean = [&] { return XTitle().find(" - Etude.mvd") != std::string::npos && XTitle().find('*') == std::string::npos; };
        EnterNote();
        if (this->HasFatalFailure())
            return;
        EXPECT_TRUE(marked()) << XTitle();
        // Back to the file as loaded.
        ASSERT_TRUE(this->GiveFocus(main->GetCocoaWindow()));
        Key("ctrl+z");
        EXPECT_TRUE(this->Until(clean)) << XTitle();
        EXPECT_TRUE(Focused()->bUnmodified);
        Key("ctrl+shift+z");
        EXPECT_TRUE(this->Until(marked)) << XTitle();
        // Saved with the note; a bar appended, then undo to the save.
        Key("ctrl+s");
        EXPECT_TRUE(this->Until(clean)) << XTitle();
        const unsigned bars = Focused()->barCount;
        main->Command(1016, 0);
        this->Settle();
        ASSERT_EQ(Focused()->barCount, bars + 1);
        EXPECT_TRUE(marked()) << XTitle();
        ASSERT_TRUE(this->GiveFocus(main->GetCocoaWindow()));
        Key("ctrl+z");
        EXPECT_TRUE(this->Until(clean)) << XTitle();
        this->Shot("undo-to-saved");
        // One step more: the note goes, which the file keeps.
        Key("ctrl+z");
        EXPECT_TRUE(this->Until(marked)) << XTitle();
        this->Shot("undo-past-saved");
        Key("ctrl+shift+z");
        EXPECT_TRUE(this->Until(clean)) << XTitle();
        // A new edit after undoing leaves the saved state out of reach.
        Key("ctrl+z");
        EXPECT_TRUE(this->Until(marked)) << XTitle();
        main->Command(1016, 0);
        this->Settle();
        Key("ctrl+z");
        this->Settle();
        EXPECT_TRUE(marked()) << XTitle();
        EXPECT_FALSE(Focused()->bUnmodified);
    }

    void RecentFilesNewestFirst()
    {
        for (const char* name : {"First", "Second", "Third"}) {
            const std::string path = Doc(std::string(name) + ".mvd");
            ASSERT_TRUE(mvtest::WriteScoreFile(path, 2, name));
            main->Load(path.c_str());
            this->Settle();
        }
        PMenu* file = LMainMenu::GetMenuByCaption("File");
        ASSERT_NE(file, nullptr);
        std::vector<std::string> recent;
        for (unsigned long i = 0; i < file->GetItemCount(); ++i)
            if (file->GetItemTag(i) >= 9050 && file->GetItemTag(i) <= 9059)
                recent.push_back(file->GetItemTitle(i));
        EXPECT_EQ(recent, (std::vector<std::string>{"Third.mvd", "Second.mvd", "First.mvd"}));
    }

    void OneNotchScrollsATenthOfThePage()
    {
        const std::string path = Doc("Long.mvd");
        ASSERT_TRUE(mvtest::WriteScoreFile(path, 120, "Long"));
        main->Load(path.c_str());
        this->Settle();
        MVEditorView& view = *main->pFocusedView;
        int x = 0, y = 0;
        this->ControlCentre(*main, view.GetView(), x, y);
        ASSERT_EQ(this->Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        this->Settle();
        // The page's top on the screen, in device pixels.
        auto top = [&] { return view.mTransform.TransformPoint(0, 0).y; };
        const float before = top();
        ASSERT_EQ(this->Xdotool("click 5"), 0);
        ASSERT_TRUE(this->Until([&] { return top() != before; }));
        this->Settle();
        const float notch = before - top();
        // pow(page, 2/3) points of a page of the view's height.
        const double page = double(view.GetHeight()) / Scale;
        const double step = std::pow(page, 2.0 / 3.0) * Scale;
        EXPECT_NEAR(notch, step, 2.0 * Scale) << "page " << page;
        EXPECT_GT(notch, 0.08 * view.GetHeight());
        this->Shot("wheel-notch");

        // A touchpad's smooth scroll of half a notch moves half as far.
        const float middle = top();
        PGtkTestEvent smooth{PGtkTestEventKind::Scroll};
        smooth.scrollDeltaY = 0.5;
        smooth.x = x / Scale;
        smooth.y = y / Scale;
        PGtkTestPutWindowEvent(main->GetCocoaWindow(), smooth);
        ASSERT_TRUE(this->Until([&] { return top() != middle; }));
        EXPECT_NEAR(middle - top(), step / 2, 2.0 * Scale);
    }

    // An unchanged MusicXML import: Save is offered, Ctrl+S asks for a
    // native file through the chooser, the file reopens with the notes,
    // and the next key goes to the score.
    void AnImportedScoreIsSavedWithCtrlS()
    {
        const std::string xml = Doc("tune.musicxml");
        ASSERT_TRUE(mvtest::WriteTextFile(
            xml, mvtest::MusicXMLDocument(mvtest::MusicXMLPart(
                     {"<attributes><divisions>1</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
                      "<clef><sign>G</sign><line>2</line></clef></attributes>" +
                      mvtest::MusicXMLNote("E", 4, "half", 2) + mvtest::MusicXMLNote("G", 4, "half", 2)}))));
        main->LoadMusicXML(xml.c_str(), true);
        this->Settle();
        ASSERT_NE(Focused(), nullptr);
        ASSERT_TRUE(Focused()->bUnmodified);
        const std::string notes = mvtest::NoteListText(*Focused());
        EXPECT_TRUE(LCocoaMenuImpl::IsItemEnabled(LMainMenu::GetMenuBar(), 1004));
        this->Shot("import-unchanged");
        const std::string path = Doc("tune.mvd");
        PGtkTestChooseFileInNextFileChooser(path.c_str());
        Key("ctrl+s");
        ASSERT_TRUE(this->Until([&] { return std::filesystem::exists(path); }));
        this->Settle();
        EXPECT_EQ(std::string(Focused()->szFilePath), path);
        EXPECT_TRUE(mvtest::Alerts().shown.empty());
        // Typing goes on in the score: "3" takes the quarter note.
        ASSERT_TRUE(this->GiveFocus(main->GetCocoaWindow()));
        Key("3");
        EXPECT_TRUE(this->Until([&] { return main->pFocusedView->nToolID == static_cast<MVToolID>(14); }))
            << int(main->pFocusedView->nToolID);
        this->Shot("import-saved");
        main->Command(1003, 0);
        this->Settle();
        ASSERT_EQ(Focused(), nullptr);
        main->Load(path.c_str());
        this->Settle();
        ASSERT_NE(Focused(), nullptr);
        EXPECT_EQ(mvtest::NoteListText(*Focused()), notes);
    }

    // Export PDF of "Op. 48" accepted as the chooser proposes it.
    void AnExportKeepsTheWholeTitle()
    {
        main->CmNew(false, MVStaffTypeStandard, nullptr);
        this->Settle();
        ASSERT_NE(Focused(), nullptr);
        Focused()->title.SetText("Op. 48");
        PGtkTestAcceptNextFileChooser();
        main->Command(1102, 0);
        this->Settle();
        EXPECT_EQ(std::string(PGtkTestLastFileChooserName()), "Op. 48.pdf");
        EXPECT_TRUE(this->Until([&] { return std::filesystem::exists(Doc("Op. 48.pdf")); }));
        EXPECT_FALSE(std::filesystem::exists(Doc("Op.pdf")));
    }

    // Save As to a name without an extension, with "Proceed Without An
    // Extension": the file has the name as typed.
    void ProceedingWithoutAnExtensionKeepsTheName()
    {
        main->CmNew(false, MVStaffTypeStandard, nullptr);
        this->Settle();
        EnterNote();
        if (this->HasFatalFailure())
            return;
        mvtest::Alerts().answers = {3};
        PGtkTestChooseFileInNextFileChooser(Doc("Plain").c_str());
        main->Command(1005, 0);
        this->Settle();
        ASSERT_EQ(mvtest::Alerts().shown.size(), 1u);
        EXPECT_EQ(mvtest::Alerts().shown[0].caption, "Selection Has No File Extension");
        EXPECT_TRUE(std::filesystem::exists(Doc("Plain")));
        EXPECT_FALSE(std::filesystem::exists(Doc("Plain.mvd")));
        EXPECT_TRUE(Focused()->bUnmodified);
        EXPECT_NE(XTitle().find(" - Plain"), std::string::npos) << XTitle();
    }

    // Hints name this desktop's keys.
    void HintsNameTheLinuxKeys()
    {
        LUserSettingSetString("Settings", "ShowRadialInfobar", "1");
        main->ShowInfoBarRadialMenu();
        this->Settle();
        const std::string hint = main->infoBar.GetText();
        EXPECT_NE(hint.find("Press Alt + "), std::string::npos) << hint;
        EXPECT_EQ(hint.find("Option"), std::string::npos) << hint;
        this->Shot("radial-hint");
        main->Command(1387, 0);
        // The tab's close button and the playback strip's tips.
        EXPECT_EQ(std::string(main->tabBar.closeButtonTooltip), "Close tab  (Ctrl+W)");
    }

    // A note dragged a step up: the status bar reads its new pitch.
    void TheStatusBarFollowsADraggedNote()
    {
        auto builder = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Note(0, 0, 0, 0.5f,
                                                                                                 MVNoteTypeQuarter, {35});
        MVScoreWindow* window = this->Open(builder);
        ASSERT_NE(window, nullptr);
        MVEditorView& view = window->view;
        MVPitch& pitch = *view.pScore->GetBar(0)->GetCell(0)->voices[0].notes.GetHead()->pitches[0];
        // The head on the screen.
        const MVCell& cell = *pitch.note->GetCell();
        const MVBar& b = *cell.bar;
        const float h = view.pScore->staveHeight;
        int sx = 0, sy = 0;
        ScreenPoint(cell.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + pitch.note->GetBarPosition()) * h,
                    cell.pageY + MVPitchStaveHeightFromPosition(&pitch) * h, sx, sy);
        ASSERT_EQ(this->Xdotool("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy)), 0);
        this->Settle();
        const std::string before = main->StatusBarGetText(1);
        EXPECT_FALSE(before.empty());
        const int step = int(std::lround(view.mTransform.TransformPoint(0, h).y - view.mTransform.TransformPoint(0, 0).y));
        ASSERT_EQ(this->Xdotool("mousedown 1"), 0);
        this->Settle();
        for (int i = 1; i <= 4; ++i) {
            ASSERT_EQ(this->Xdotool("mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy - step * i / 8)), 0);
            this->Settle();
        }
        ASSERT_EQ(this->Xdotool("mouseup 1"), 0);
        this->Settle();
        const MVPitch& moved = *view.pScore->GetBar(0)->GetCell(0)->voices[0].notes.GetHead()->pitches[0];
        ASSERT_NE(moved.step, 35u) << "the drag moved nothing";
        const std::string after = main->StatusBarGetText(1);
        EXPECT_NE(after, before);
        char expected[260] = {};
        // What hovering the moved head shows.
        ASSERT_EQ(this->Xdotool("mousemove --sync 5 5"), 0);
        this->Settle();
        int mx = 0, my = 0;
        const MVCell& c2 = *moved.note->GetCell();
        ScreenPoint(c2.pageX + (b.clefWidth + b.keyWidth + b.timeWidth + b.repeatMargin + moved.note->GetBarPosition()) * h,
                    c2.pageY + MVPitchStaveHeightFromPosition(&moved) * h, mx, my);
        ASSERT_EQ(this->Xdotool("mousemove --sync " + std::to_string(mx) + " " + std::to_string(my)), 0);
        this->Settle();
        std::snprintf(expected, sizeof expected, "%s", main->StatusBarGetText(1));
        EXPECT_EQ(after, std::string(expected));
        this->Shot("dragged");
    }

    // The lyric hint goes with the lyric tool.
    void TheLyricHintGoesWithItsTool()
    {
        auto builder = mvtest::ScoreBuilder().Part("Piano", {mvtest::Standard()}).Bars(2).Note(0, 0, 0, 0.5f,
                                                                                                 MVNoteTypeQuarter, {35});
        this->Open(builder);
        // The radial menu's hint was up before (entering a note shows it).
        LUserSettingSetString("Settings", "ShowRadialInfobar", "1");
        main->ShowInfoBarRadialMenu();
        LUserSettingSetString("Settings", "Runs", "1");
        main->SetTool(static_cast<MVToolID>(35), 0);
        this->Settle();
        ASSERT_TRUE(main->bInfoBarShown);
        EXPECT_NE(std::string(main->infoBar.GetText()).find("lyrics mode"), std::string::npos);
        this->Shot("lyric-hint");
        Key("3");
        EXPECT_TRUE(this->Until([&] { return main->pFocusedView->nToolID == static_cast<MVToolID>(14); }));
        EXPECT_FALSE(main->bInfoBarShown);
        this->Shot("lyric-hint-gone");
    }

    // At scale 2 the cursors and the caption strip come from the @2x
    // pictures (at scale 1 from the plain ones).
    void PicturesAtTheScreensScale()
    {
        const std::string suffix = Scale == 2 ? "@2x" : "";
        // The caption strip's Open and New buttons.
        ASSERT_TRUE(PGtkTestHasOwnTitleBar(main->GetCocoaWindow()));
        PImage* bar = PGtkTestCaptureTitleBar(main->GetCocoaWindow());
        ASSERT_NE(bar, nullptr);
        PImageWritePNGFile(bar, (this->m_shots + "/caption.png").c_str());
        for (const char* number : {"329", "330"}) {
            PImage* picture = Resource(number + suffix);
            ASSERT_NE(picture, nullptr) << number << suffix;
            EXPECT_TRUE(Contains(bar, picture)) << number << suffix;
            PImageRelease(picture);
        }
        PImageRelease(bar);

        // A tool's cursor over the score.
        main->CmNew(false, MVStaffTypeStandard, nullptr);
        this->Settle();
        Key("3");
        MVEditorView& view = *main->pFocusedView;
        int x = 0, y = 0;
        this->ControlCentre(*main, view.GetView(), x, y);
        ASSERT_EQ(this->Xdotool("mousemove --sync " + std::to_string(x) + " " + std::to_string(y)), 0);
        ASSERT_EQ(this->Xdotool("mousemove --sync " + std::to_string(x + 3) + " " + std::to_string(y + 3)), 0);
        this->Settle();
        PGtkTestCursor cursor;
        ASSERT_TRUE(PGtkTestGetWindowCursor(main->GetCocoaWindow(), &cursor));
        ASSERT_TRUE(cursor.set);
        EXPECT_EQ(cursor.scale, double(Scale));
        PImage* shown = PGtkTestCopyWindowCursorImage(main->GetCocoaWindow());
        ASSERT_NE(shown, nullptr);
        PImageWritePNGFile(shown, (this->m_shots + "/cursor.png").c_str());
        // One of the tools' cursor pictures of this scale, pixel for pixel.
        bool found = false;
        for (int n = 682; n <= 746 && !found; ++n)
            if (PImage* picture = Resource(std::to_string(n) + suffix)) {
                found = PImageGetWidth(picture) == PImageGetWidth(shown) &&
                        PImageGetHeight(picture) == PImageGetHeight(shown) && Contains(shown, picture);
                PImageRelease(picture);
            }
        EXPECT_TRUE(found) << PImageGetWidth(shown) << " x " << PImageGetHeight(shown);
        PImageRelease(shown);

        // The status bar's zoom buttons of this scale.
        LStatusBarZoomButton button(309, 310, 311, Scale);
        PImage* picture = Resource("309" + suffix);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(PImageGetWidth(button.normalImage.GetImage()), PImageGetWidth(picture));
        PImageRelease(picture);
    }

    // Tooltips of a button of the bottom bar, the ribbon, the tool
    // palette and a symbol panel show after the rest, at the pointer, over
    // everything, under a window manager as on a desktop; leaving the
    // window, a click and a key take them away.
    void TooltipsShowAtThePointer()
    {
        testsupport::ProcessGroup manager;
        if (HasProgram("openbox")) {
            ASSERT_TRUE(manager.Start({"openbox", "--sm-disable"}, {}, this->m_shots + "/openbox.log"));
            ASSERT_TRUE(this->Until([] { return !Output("xprop -root _NET_SUPPORTING_WM_CHECK").empty(); }))
                << manager.Log();
            this->Settle();
        }
        main->CmNew(false, MVStaffTypeStandard, nullptr);
        this->Settle();
        ASSERT_NE(Focused(), nullptr);
        PView* content = main->GetCocoaWindow()->GetContentView();
        struct Spot {
            std::string step;
            int x, y;
            std::string text;
        };
        std::vector<Spot> spots;
        int x = 0, y = 0;
        this->ControlCentre(*main, main->GetControlHandle(kMainDialogTempoScaleId), x, y);
        spots.push_back({"tip-bottom-bar", x, y, "Tempo scale"});
        int w = 0, h = 0;
        ASSERT_TRUE(main->GetTabbedToolBarControlBounds(1002, x, y, w, h));
        LPoint p;
        p.x = x + w / 2;
        p.y = y + h / 2;
        main->ClientToScreen(main->GetRootView(), &p);
        spots.push_back({"tip-ribbon", int(p.x), int(p.y), "Open Score (Ctrl+O)"});
        for (const char* tip : {"Zoom tool", "Mezzo-forte"}) {
            PView* view = ViewWithTip(content, tip);
            ASSERT_NE(view, nullptr) << tip;
            this->ControlCentre(*main, view, x, y);
            spots.push_back({std::string("tip-") + (tip[0] == 'Z' ? "palette" : "panel"), x, y, tip});
        }
        for (const Spot& spot : spots) {
            Rest(spot.x, spot.y);
            ExpectTip(spot.text, spot.x, spot.y, spot.step);
            if (this->HasFatalFailure())
                return;
        }
        // Leaving the window.
        const PRect frame = main->GetCocoaWindow()->GetFrame();
        ASSERT_EQ(this->Xdotool("mousemove --sync " + std::to_string(int(frame.size.width * Scale) + 20) + " " +
                                std::to_string(int(frame.size.height * Scale) + 20)),
                  0);
        EXPECT_TRUE(this->Until([] { return PToolTipGetShownWindow() == nullptr; }));
        // A click: the pointer stays on the button.
        const Spot& tempo = spots[0];
        Rest(tempo.x, tempo.y);
        ExpectTip(tempo.text, tempo.x, tempo.y, "tip-again");
        ASSERT_EQ(this->Xdotool("mousedown 1"), 0);
        EXPECT_TRUE(this->Until([] { return PToolTipGetShownWindow() == nullptr; }));
        ASSERT_EQ(this->Xdotool("mouseup 1"), 0);
        this->Settle();
        Key("Escape");
        this->Settle();
        // A key.
        const Spot& panel = spots[3];
        Rest(panel.x, panel.y);
        ExpectTip(panel.text, panel.x, panel.y, "tip-before-key");
        ASSERT_TRUE(this->GiveFocus(main->GetCocoaWindow()));
        Key("Escape");
        EXPECT_TRUE(this->Until([] { return PToolTipGetShownWindow() == nullptr; }));
        this->Shot("tip-gone");
    }

    // Ctrl with the wheel zooms by the zoom steps about the pointer; the
    // horizontal wheel, Shift with the wheel and a touchpad's sideways
    // swipe scroll sideways.
    void TheWheelScrollsSidewaysAndZoomsWithCtrl()
    {
        main->CmNew(false, MVStaffTypeStandard, nullptr);
        this->Settle();
        ASSERT_NE(Focused(), nullptr);
        MVEditorView& view = *main->pFocusedView;
        int x = 0, y = 0;
        this->ControlCentre(*main, view.GetView(), x, y);
        x -= view.GetWidth() / 4;
        Rest(x, y);
        this->Settle();
        int vx = 0, vy = 0;
        main->_GetControlAbsoluteScreenPositionPixels(view.GetView(), vx, vy);
        // The score point under the pointer, before and after.
        LMatrix<float> inverse = view.mTransform;
        ASSERT_TRUE(inverse.Invert());
        const LPointTemplate<float> under = inverse.TransformPoint(float(x - vx), float(y - vy));
        for (int step = 0; step < 2; ++step) {
            const float before = PageWidthOnScreen();
            // Held as a hand holds it, from before the notch to after it.
            Held("ctrl", "click 4");
            ASSERT_TRUE(this->Until([&] { return PageWidthOnScreen() != before; }));
            this->Settle();
            EXPECT_NEAR(PageWidthOnScreen() / before, 1.25f, 0.01f) << "step " << step;
            const LPointTemplate<float> at = view.mTransform.TransformPoint(under.x, under.y);
            EXPECT_NEAR(at.x, float(x - vx), 2.0f * Scale) << "step " << step;
            EXPECT_NEAR(at.y, float(y - vy), 2.0f * Scale) << "step " << step;
            EXPECT_NEAR(ZoomReadOut(), ViewPercent(), 1) << "step " << step;
        }
        ASSERT_GT(PageWidthOnScreen(), float(view.GetWidth())) << "the page must be wider than the view";
        this->Shot("wheel-ctrl-zoomed");
        // A notch sideways moves by pow(width, 2/3) points, left or right.
        const double notch = std::pow(double(view.GetWidth()) / Scale, 2.0 / 3.0) * Scale;
        auto left = [&] { return view.mTransform.TransformPoint(0, 0).x; };
        auto top = [&] { return view.mTransform.TransformPoint(0, 0).y; };
        struct Turn {
            const char* keys;
            float sign;
            bool shift;
        } turns[] = {{"click 7", -1, false}, {"click 6", 1, false}, {"click 5", -1, true}, {"click 4", 1, true}};
        for (const Turn& turn : turns) {
            const float x0 = left(), y0 = top();
            if (turn.shift)
                Held("shift", turn.keys);
            else
                ASSERT_EQ(this->Xdotool(turn.keys), 0);
            ASSERT_TRUE(this->Until([&] { return left() != x0; })) << turn.keys;
            this->Settle();
            EXPECT_NEAR(left() - x0, turn.sign * notch, 2.0 * Scale) << turn.keys;
            EXPECT_EQ(top(), y0) << turn.keys;
        }
        ASSERT_EQ(this->Xdotool("click 7"), 0);
        ASSERT_TRUE(this->Until([&] { return left() != 0; }));
        this->Settle();
        this->Shot("wheel-sideways");
        // A touchpad's swipe of half a notch to the right.
        const float x0 = left();
        PGtkTestEvent swipe{PGtkTestEventKind::Scroll};
        swipe.scrollDeltaX = 0.5;
        swipe.x = x / Scale;
        swipe.y = y / Scale;
        PGtkTestPutWindowEvent(main->GetCocoaWindow(), swipe);
        ASSERT_TRUE(this->Until([&] { return left() != x0; }));
        EXPECT_NEAR(left() - x0, -notch / 2, 2.0 * Scale);
    }

    void ZoomStepsByAFixedFactorAndFitsThePage()
    {
        main->CmNew(false, MVStaffTypeStandard, nullptr);
        this->Settle();
        ASSERT_NE(Focused(), nullptr);
        MVEditorView& view = *main->pFocusedView;
        // A fresh window shows the page at a readable size: its width
        // fills the view, or it is at its physical size.
        const float fresh = PageWidthOnScreen();
        EXPECT_GE(fresh, 0.8f * float(view.GetWidth())) << "view " << view.GetWidth();
        EXPECT_NEAR(ZoomReadOut(), ViewPercent(), 1);
        this->Shot("zoom-fresh");
        float last = fresh;
        for (int i = 0; i < 3; ++i) {
            Key("ctrl+minus");
            const float now = PageWidthOnScreen();
            EXPECT_NEAR(now / last, 0.8f, 0.03f) << "step " << i;
            EXPECT_NEAR(ZoomReadOut(), ViewPercent(), 1) << "step " << i;
            last = now;
        }
        this->Shot("zoom-out-three");
        Key("ctrl+plus");
        EXPECT_NEAR(PageWidthOnScreen() / last, 1.25f, 0.04f);
        EXPECT_NEAR(ZoomReadOut(), ViewPercent(), 1);
        // Fit to View: the whole page in the view, one side filling it.
        main->Command(1301, 0);
        this->Settle();
        const float w = PageWidthOnScreen(), h = PageHeightOnScreen();
        EXPECT_LE(w, float(view.GetWidth()) + 1);
        EXPECT_LE(h, float(view.GetHeight()) + 1);
        EXPECT_TRUE(w >= 0.9f * float(view.GetWidth()) || h >= 0.9f * float(view.GetHeight()))
            << w << " x " << h << " in " << view.GetWidth() << " x " << view.GetHeight();
        const LPointTemplate<float> top = view.mTransform.TransformPoint(0, 0);
        EXPECT_GE(top.y, -1.0f);
        EXPECT_NEAR(ZoomReadOut(), ViewPercent(), 1);
        this->Shot("zoom-fit");
    }
};

} // namespace desktopgui
