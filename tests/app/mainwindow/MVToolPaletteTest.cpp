// The tool palette in the main window on the null backend: the buttons ask
// the window for a tool and only the window's answer latches them; the
// group follows the tool, keeps its panels' states in the settings and lays
// out its grids in the window's character units.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainwindow/MVFretBoardToolboxPanel.h"
#include "app/mainwindow/MVTempoToolboxPanel.h"
#include "app/mainwindow/MVToolPalette.h"
#include "app/mainwindow/MVToolboxPanels.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScoreElements.h"
#include "app/scene/MVTempoNodes.h"
#include "library/core/LSettings.h"
#include "mac/controls/LControls.h"
#include "mac/drawing/LGuiFont.h"
#include "platform/drawing/PFont.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/windows/PView.h"
#include "platform/windows/PWindow.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

// The messages the palette sends the window, in order.
class RecordingMainDialog : public MainDialog {
public:
    void EvInterWinMessage(int id, long data1, long data2) override
    {
        messages.push_back(std::to_string(id) + " " + std::to_string(data1));
        MainDialog::EvInterWinMessage(id, data1, data2);
    }
    std::vector<std::string> messages;
};

std::string Setting(const char* key)
{
    char value[260] = {};
    LUserSettingGetString("GroupedToolbox", key, "", value);
    return value;
}

class MVToolPaletteTest : public LMacWindowFixture {
protected:
    MVToolPaletteTest() : m_scratch("MVToolPaletteTest.") {}
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
    }
    // The settings a test wants are written before the window starts.
    void Start()
    {
        main = new RecordingMainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        Drain();
    }
    void Stop()
    {
        if (main && !main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
    }
    void TearDown() override
    {
        Stop();
        delete main;
        LMacWindowFixture::TearDown();
        m_scratch.Restore();
    }
    MVScoreWindow* Open()
    {
        MVScoreWindow* w = main->NewScoreWindow();
        MainDialog::InitEmptyScore(*w->GetScore(), MVStaffTypeStandard);
        w->view.UpdateScene();
        main->SetFocusedScore(w);
        return w;
    }
    MVToolboxGroup& Group() { return main->toolboxGroup; }
    MVToolboxPanelBase& Panel(int titleId)
    {
        MVToolboxPanelBase* panel = Group().GetPanel(titleId);
        EXPECT_NE(panel, nullptr) << titleId;
        return *panel;
    }
    // Every latched button of the group as "panel:button".
    std::vector<std::string> GroupLatched()
    {
        std::vector<std::string> latched;
        LEmbeddedWindowList& list = Group().GetList();
        for (int i = 0; i < list.GetPanelCount(); ++i) {
            auto* panel = dynamic_cast<MVToolboxPanelBase*>(list.GetPanelAtIndex(i));
            for (int id = 4000; id <= 4164 && panel; ++id)
                if (panel->IsCoolButtonDown(id))
                    latched.push_back(std::to_string(panel->GetTitleBarId()) + ":" + std::to_string(id));
        }
        return latched;
    }
    std::vector<std::string> NoteLatched()
    {
        std::vector<std::string> latched;
        // The voice buttons after them show the voice being entered.
        for (int id = 4000; id < 4029; ++id)
            if (main->noteToolbox.IsCoolButtonDown(id))
                latched.push_back(std::to_string(id));
        return latched;
    }
    // The rectangle the layout asked for: a flat button's frame is wider
    // by its bezel, 2 points on every side.
    PRect Frame(LMacWindow& window, int id)
    {
        PView* view = window.GetControlHandle(id);
        if (!view)
            return PRect{};
        const PRect f = view->GetFrame();
        return PRectMake(f.origin.x + 2, f.origin.y + 2, f.size.width - 4, f.size.height - 4);
    }
    std::string Tooltip(LMacWindow& window, int id)
    {
        PView* view = window.GetControlHandle(id);
        return view && view->GetToolTip() ? view->GetToolTip() : "";
    }
    // A mouse press or release at the middle of the control.
    void Mouse(LMacWindow& window, int id, bool down)
    {
        PView* view = window.GetControlHandle(id);
        ASSERT_NE(view, nullptr);
        const PRect r = view->ConvertRectToView(view->GetBounds(), nullptr);
        PRef<PMouseEvent> event = PRef<PMouseEvent>::Adopt(
            new PMouseEvent(down ? PEventType::LeftMouseDown : PEventType::LeftMouseUp, view->GetWindow(),
                            PPointMake(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2), 0, 1));
        if (down)
            view->MouseDown(event.Get());
        else
            view->MouseUp(event.Get());
    }

    testsupport::ScratchHome m_scratch;
    RecordingMainDialog* main = nullptr;
};

TEST_F(MVToolPaletteTest, TheToolboxesFollowTheTool)
{
    LUserSettingSetString("GroupedToolbox", "ClefCollapsed", "1");
    LUserSettingSetString("GroupedToolbox", "FretBoardCollapsed", "1");
    Start();
    Open();
    // A short group: the clef panel lies below its view.
    Group().MovePixels(0, 0, 200, 160);
    ASSERT_TRUE(Panel(4057).IsCollapsed());
    ASSERT_EQ(Group().GetScrollY(), 0);

    struct Case {
        unsigned tool;
        std::vector<std::string> note, group;
        int pullDown;
    };
    const Case cases[] = {
        // From a menu: the clef panel opens, scrolls in and is chosen.
        {58, {}, {"4057:4058"}, 4057},
        {3, {"4003"}, {}, 4057},
        {14, {"4014"}, {}, 4057},
        // The tie is no tool: nothing stays latched.
        {26, {}, {}, 4057},
        {64, {}, {"4057:4064"}, 4057},
        // Just outside a family: every family button released.
        {65, {}, {}, 4057},
        {37, {}, {"4036:4037"}, 4036},
        {36, {}, {}, 4036},
        {120, {}, {"4117:4120"}, 4117},
        {122, {}, {}, 4117},
        {25, {"4025"}, {}, 4117},
    };
    for (const Case& c : cases) {
        main->SetTool(MVToolID(c.tool), 0);
        EXPECT_EQ(NoteLatched(), c.note) << c.tool;
        EXPECT_EQ(GroupLatched(), c.group) << c.tool;
        EXPECT_EQ(Group().GetPullDownPanel(), c.pullDown) << c.tool;
        if (c.tool == 58) {
            EXPECT_FALSE(Panel(4057).IsCollapsed());
            EXPECT_GT(Group().GetScrollY(), 0);
        }
    }
    // The tools leave the entered voice's button down.
    EXPECT_TRUE(main->noteToolbox.IsCoolButtonDown(4029));
    // Following the tool does not make the panel the group's current one.
    EXPECT_EQ(Group().GetCurrentPanel(), 4033);

    // A new chord from the menus opens the collapsed fretboard panel
    // before its editor runs.
    ASSERT_TRUE(Panel(4113).IsCollapsed());
    static bool openWhenAsked = false;
    static int asked = 0;
    static MVToolboxGroup* group = &Group();
    asked = 0;
    auto before = MVFretBoardToolboxPanel::SetChordEditorRunner(
        [](PView*, const MVChordInfo*, int, MVChordInfo&) {
            ++asked;
            openWhenAsked = !group->GetPanel(4113)->IsCollapsed();
            return false;
        });
    Group().SetTool(MVToolID(115));
    MVFretBoardToolboxPanel::SetChordEditorRunner(before);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(openWhenAsked);
    EXPECT_FALSE(Panel(4113).IsCollapsed());
    EXPECT_EQ(Group().GetPullDownPanel(), 4113);

    // The tie button sends 19 and never latches.
    main->messages.clear();
    main->noteToolbox.Command(4026, 0);
    EXPECT_EQ(main->messages, (std::vector<std::string>{"19 0"}));
    EXPECT_FALSE(main->noteToolbox.IsCoolButtonDown(4026));

    // Without a score a button press latches nothing.
    main->SetTool(MVToolID(3), 0);
    main->SetFocusedScore(nullptr);
    main->messages.clear();
    Mouse(Panel(4057), 4059, true);
    Mouse(Panel(4057), 4059, false);
    main->noteToolbox.Command(4016, 0);
    EXPECT_EQ(main->messages, (std::vector<std::string>{"1 59", "1 16"}));
    EXPECT_EQ(GroupLatched(), std::vector<std::string>{});
    EXPECT_EQ(NoteLatched(), std::vector<std::string>{"4003"});
}

TEST_F(MVToolPaletteTest, APanelButtonActsOnThePressAndKeepsTheWindowsLatch)
{
    Start();
    Open();
    Group().MovePixels(0, 0, 200, 2000);
    main->messages.clear();
    Mouse(Panel(4057), 4062, true);
    EXPECT_EQ(main->messages, (std::vector<std::string>{"1 62"}));
    EXPECT_EQ(GroupLatched(), std::vector<std::string>{"4057:4062"});
    // The release sends nothing and does not toggle the latch off.
    Mouse(Panel(4057), 4062, false);
    EXPECT_EQ(main->messages.size(), 1u);
    EXPECT_EQ(GroupLatched(), std::vector<std::string>{"4057:4062"});
    // The same press again keeps it latched.
    Mouse(Panel(4057), 4062, true);
    Mouse(Panel(4057), 4062, false);
    EXPECT_EQ(GroupLatched(), std::vector<std::string>{"4057:4062"});
    EXPECT_EQ(main->nToolID, MVToolID(62));
}

TEST_F(MVToolPaletteTest, ThePanelGridsInCharacterUnits)
{
    Start();
    MVToolboxPanelBase& clef = Panel(4057);
    ASSERT_EQ(clef.UnitU(), 8.0f);
    ASSERT_EQ(clef.UnitV(), 17.0f);
    const int buttonHeight = 48; // 2.8 v
    EXPECT_EQ(clef.GetPreferredBodyHeight(), 3 * buttonHeight + 2 * 4 + 2 * 8);
    clef.MovePixels(0, 0, 150, clef.GetHeightInList());
    const int title = clef.GetTitleBarHeight();
    const double xs[] = {8, 54, 100, 8, 54, 100, 8};
    for (int i = 0; i < 7; ++i) {
        const PRect r = Frame(clef, 4058 + i);
        EXPECT_EQ(r.origin.x, xs[i]) << i;
        EXPECT_EQ(r.size.width, 42) << i;
        EXPECT_EQ(r.size.height, buttonHeight) << i;
        EXPECT_EQ(r.origin.y, title + 8 + (i / 3) * (buttonHeight + 4)) << i;
    }
    // The pedal panel's fifth button sits alone at the left of its third row.
    MVToolboxPanelBase& pedal = Panel(4122);
    pedal.MovePixels(0, 0, 150, pedal.GetHeightInList());
    EXPECT_EQ(Frame(pedal, 4127).origin.x, 8);
    EXPECT_EQ(Frame(pedal, 4127).origin.y, pedal.GetTitleBarHeight() + 8 + 2 * (buttonHeight + 4));
    EXPECT_EQ(Frame(pedal, 4127).size.width, (150 - 4 - 16) / 2);
    // The Text panel's two buttons fill one row from both margins.
    MVToolboxPanelBase& text = Panel(4033);
    text.MovePixels(0, 0, 151, text.GetHeightInList());
    EXPECT_EQ(Frame(text, 4034).origin.x, 8);
    EXPECT_EQ(Frame(text, 4035).origin.x, 151 - 8 - (151 - 4 - 16) / 2);
    EXPECT_EQ(text.GetPreferredBodyHeight(), buttonHeight + 16);
    // Rows of every family follow from their columns.
    const std::pair<int, int> rows[] = {{4033, 1}, {4036, 5}, {4065, 5}, {4081, 3}, {4117, 2},
                                        {4122, 3}, {4128, 1}, {4145, 2}, {4149, 5}};
    for (auto [id, n] : rows)
        EXPECT_EQ(Panel(id).GetPreferredBodyHeight(), n * buttonHeight + (n - 1) * 4 + 16) << id;
    // A collapsed panel keeps its buttons where they were.
    clef.SetCollapsed(true);
    clef.MovePixels(0, 0, 300, clef.GetHeightInList());
    EXPECT_EQ(Frame(clef, 4059).origin.x, 54);
}

TEST_F(MVToolPaletteTest, TheNoteToolboxLayout)
{
    Start();
    MVNoteToolbox& box = main->noteToolbox;
    box.MovePixels(0, 0, 108, 2000);
    const int W = 48, T = 10, g = 4;
    EXPECT_EQ(box.GetButtonSide(), W);
    EXPECT_EQ(Frame(box, 4003).origin.y, T);
    EXPECT_EQ(Frame(box, 4004).origin.x, W + 6);
    EXPECT_EQ(Frame(box, 4005).origin.y, T + W + g);
    const int notes = T + W + g + W + T;
    EXPECT_EQ(Frame(box, 4010).origin.y, notes);
    EXPECT_EQ(Frame(box, 4022).origin.y, notes + 6 * (W + g));
    const int tuplet = notes + 7 * W + 6 * g + T;
    EXPECT_EQ(Frame(box, 4025).origin.x, 3);
    EXPECT_EQ(Frame(box, 4024).origin.y, tuplet);
    const PRect tie = Frame(box, 4026);
    EXPECT_EQ(tie.origin.y, tuplet + W + g);
    EXPECT_EQ(tie.size.width, 2 * W + 3);
    const int h = (W - g) / 2;
    const double xs[] = {double(g), 2.0 * g + h, 3.0 * g + 2 * h + 1, 4.0 * g + 3 * h + 1};
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(Frame(box, 4029 + v).origin.x, xs[v]);
        EXPECT_EQ(Frame(box, 4029 + v).origin.y, tie.origin.y + W + T);
        EXPECT_EQ(Frame(box, 4029 + v).size.height, h + 2);
    }
    int cw = 0, ch = 0;
    box.GetContentSize(cw, ch);
    EXPECT_EQ(ch, int(tie.origin.y) + W + T + h + 2 + g);
}

TEST_F(MVToolPaletteTest, TooltipsNameTheKey)
{
    Start();
    EXPECT_EQ(Tooltip(main->noteToolbox, 4014), "Quarter/Crotchet Note (3)");
    EXPECT_EQ(Tooltip(main->noteToolbox, 4029), "Voice 1 (Ctrl+1)");
    EXPECT_EQ(Tooltip(main->noteToolbox, 4026), "Tie the selected note next to it");
    EXPECT_EQ(Tooltip(Panel(4033), 4034), "Text tool (T)");
    EXPECT_EQ(Tooltip(Panel(4057), 4058), "Treble");
    EXPECT_EQ(Tooltip(Panel(4036), 4050), "Crescendo");
    EXPECT_EQ(Tooltip(Panel(4036), 4051), "Decrescendo/Diminuendo");
    EXPECT_EQ(Tooltip(Group(), kMVToolboxPullDownId), "Go to a toolbox");
}

TEST_F(MVToolPaletteTest, WithoutSettingsEveryPanelIsOpenAndTextIsCurrent)
{
    Start();
    LEmbeddedWindowList& list = Group().GetList();
    ASSERT_EQ(list.GetPanelCount(), 12);
    for (int i = 0; i < list.GetPanelCount(); ++i)
        EXPECT_FALSE(list.GetPanelAtIndex(i)->IsCollapsed()) << i;
    EXPECT_FALSE(Panel(4149).IsVisibleInList());
    EXPECT_EQ(Group().GetCurrentPanel(), 4033);
    EXPECT_EQ(Group().GetPullDownPanel(), 4033);
    EXPECT_EQ(Group().GetScrollY(), 0);
    EXPECT_EQ(Group().PDLGetCount(kMVToolboxPullDownId), 12);
    // Rearranging: the first cannot move up, the last not down.
    EXPECT_FALSE(list.GetPanelAtIndex(0)->MayMoveUp());
    EXPECT_TRUE(list.GetPanelAtIndex(0)->MayMoveDown());
    EXPECT_FALSE(list.GetPanelAtIndex(11)->MayMoveDown());
    EXPECT_TRUE(list.GetPanelAtIndex(10)->MayMoveUp());
    Group().EvInterWinMessage(102, 4036, 1);
    EXPECT_EQ(list.GetPanelAtIndex(0)->GetTitleBarId(), 4036);
    EXPECT_FALSE(list.GetPanelAtIndex(0)->MayMoveUp());
    EXPECT_TRUE(list.GetPanelAtIndex(1)->MayMoveUp());
    // Collapsing by the title bar, then expanding makes the panel current.
    Group().EvInterWinMessage(100, 4081, 1);
    EXPECT_TRUE(Panel(4081).IsCollapsed());
    EXPECT_EQ(Group().GetCurrentPanel(), 4033);
    Group().EvInterWinMessage(100, 4081, 0);
    EXPECT_FALSE(Panel(4081).IsCollapsed());
    EXPECT_EQ(Group().GetCurrentPanel(), 4081);
    EXPECT_EQ(Group().GetPullDownPanel(), 4081);
    // None of this writes the current panel.
    EXPECT_EQ(Setting("CurrentTool"), "");
}

TEST_F(MVToolPaletteTest, TheGroupsSettings)
{
    LUserSettingSetString("GroupedToolbox", "CurrentTool", "9999");
    LUserSettingSetString("GroupedToolbox", "HandbellTbxShow", "1");
    LUserSettingSetString("GroupedToolbox", "ClefCollapsed", "1");
    LUserSettingSetString("GroupedToolbox", "DynamicsCollapsed", "0");
    Start();
    EXPECT_EQ(Group().GetCurrentPanel(), 4033);
    EXPECT_TRUE(Panel(4149).IsVisibleInList());
    EXPECT_TRUE(Panel(4057).IsCollapsed());
    EXPECT_FALSE(Panel(4036).IsCollapsed());
    // A pull-down choice expands the panel and is remembered.
    Group().PDLSetCurSel(kMVToolboxPullDownId, Group().PDLFindItemData(kMVToolboxPullDownId, 4057));
    Group().Command(kMVToolboxPullDownPicked, 0);
    EXPECT_FALSE(Panel(4057).IsCollapsed());
    EXPECT_EQ(Group().GetCurrentPanel(), 4057);
    EXPECT_EQ(Setting("CurrentTool"), "4057");
    // Opening the pull-down drops the handbell for good.
    Group().Command(kMVToolboxPullDownOpening, 0);
    EXPECT_LT(Group().PDLFindString(kMVToolboxPullDownId, "Handbell"), 0);
    EXPECT_FALSE(Panel(4149).IsVisibleInList());
    EXPECT_EQ(Setting("HandbellTbxShow"), "0");
    // The collapsed keys are written when the group goes.
    Group().EvInterWinMessage(100, 4122, 1);
    Stop();
    EXPECT_EQ(Setting("ClefCollapsed"), "0");
    EXPECT_EQ(Setting("PedalLineCollapsed"), "1");
    EXPECT_EQ(Setting("TextCollapsed"), "0");
    EXPECT_EQ(Setting("HandbellCollapsed"), "0");
}

TEST_F(MVToolPaletteTest, TheTempoMarksInTwoColumnsChooseTheirToolWithTheirText)
{
    Start();
    Open();
    auto& tempo = dynamic_cast<MVTempoToolboxPanel&>(Panel(4132));
    const int H = 48; // 2.8 v
    tempo.MovePixels(0, 0, 201, tempo.GetTitleBarHeight() + 6 * H);
    EXPECT_EQ(tempo.Rows(), 6);
    EXPECT_EQ(tempo.GetPreferredBodyHeight(), 6 * H);
    for (int i = 0; i < MVTempoToolboxPanel::kMarks; ++i) {
        MVDynamicTempoToolNode* node = tempo.GetNode(i);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetPositionX(), i % 2 ? 100 : 0) << i;
        EXPECT_EQ(node->GetPositionY(), (i / 2) * H) << i;
        EXPECT_EQ(node->GetBoundingRect().GetWidth(), 100) << "the last pixel column stays empty";
    }
    // Hover: a mark's tooltip; the gap below the last mark clears it.
    MVTempoPanelView& view = tempo.GetView();
    PView* control = tempo.GetControlHandle(kMVTempoPanelViewId);
    ASSERT_NE(control, nullptr);
    view.EvMouseHover(150, 4 * H + 10);
    EXPECT_STREQ(control->GetToolTip(), "A Tempo");
    view.EvMouseHover(150, 5 * H + 10);
    EXPECT_STREQ(control->GetToolTip(), "");
    view.EvMouseHover(150, 10);
    EXPECT_STREQ(control->GetToolTip(), "Rallentando");
    view.EvMouseMove(150, 5 * H + 10);
    EXPECT_STREQ(control->GetToolTip(), "");
    // A move onto a mark hovers it.
    view.EvMouseMove(50, 5 * H + 10);
    EXPECT_STREQ(control->GetToolTip(), "Tempo Primo");
    EXPECT_EQ(view.GetHovered(), tempo.GetNode(10));
    // A click chooses the tool with the mark's text; the main window keeps
    // its own copy of the text.
    main->messages.clear();
    view.EvLButtonDown(150, H + 10);
    EXPECT_EQ(main->messages, (std::vector<std::string>{"1 139"}));
    EXPECT_EQ(main->nToolID, MVToolID(139));
    ASSERT_NE(main->pFocusedView->pTempoToolProp, nullptr);
    EXPECT_STREQ(main->pFocusedView->pTempoToolProp->text, "poco rit.");
    EXPECT_EQ(view.GetSelected(), tempo.GetNode(3));
    EXPECT_EQ(tempo.GetNode(3)->GetState(), MVPickableState(2));
    // The same mark again sends nothing.
    view.EvLButtonDown(150, H + 10);
    EXPECT_EQ(main->messages.size(), 1u);
    // Another family's tool clears the selection.
    Mouse(Panel(4057), 4058, true);
    EXPECT_EQ(view.GetSelected(), nullptr);
    EXPECT_EQ(tempo.GetNode(3)->GetState(), MVPickableState(0));
    EXPECT_EQ(GroupLatched(), std::vector<std::string>{"4057:4058"});
}

TEST_F(MVToolPaletteTest, VoiceButtonsSendTheVoice)
{
    Start();
    Open();
    main->messages.clear();
    main->noteToolbox.Command(4031, 0);
    main->noteToolbox.Command(4027, 0);
    EXPECT_EQ(main->messages, (std::vector<std::string>{"14 2", "20 0"}));
    // The shown voice in bold, the one before plain again.
    auto bold = [&](int id) {
        LGuiFont font;
        LMacWindow::GetControlFont(main->noteToolbox.GetControlHandle(id), font);
        return (PFontGetSymbolicTraits(font.font) & PFontBoldTrait) != 0;
    };
    main->noteToolbox.UpdateVoice(2, -1);
    EXPECT_TRUE(bold(4031));
    EXPECT_FALSE(bold(4029));
    main->noteToolbox.UpdateVoice(0, 2);
    EXPECT_FALSE(bold(4031));
    EXPECT_TRUE(bold(4029));
}

} // namespace
