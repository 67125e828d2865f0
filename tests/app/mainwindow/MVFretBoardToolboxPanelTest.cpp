// The fretboard panel in the main window on the null backend: the chord
// catalogue by string count, a chosen diagram as the chord tool's chord,
// adding, editing and removing chords through a stand-in editor, the preset
// files they are kept in, and the rows the diagrams flow and scroll in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MVChordPresets.h"
#include "app/mainwindow/MVFretBoardToolboxPanel.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVPredefinedChords.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/menus/LPopupMenu.h"
#include "platform/drawing/PImage.h"
#include "platform/menus/PMenu.h"
#include "platform/windows/PView.h"
#include "tests/support/LMacWindowFixture.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/ScratchHome.h"

namespace {

// The chord editor stand-in: answers in turn, each OK with its chord;
// with none left it is cancelled.
std::deque<MVChordInfo> gAnswers;
std::vector<std::string> gEditorRuns;

bool StandInEditor(PView*, const MVChordInfo* start, int strings, MVChordInfo& out)
{
    gEditorRuns.push_back(start ? std::string("edit ") + start->name : "new " + std::to_string(strings));
    if (gAnswers.empty())
        return false;
    out = gAnswers.front();
    gAnswers.pop_front();
    return true;
}

int gAlertAnswer = 1;
std::vector<std::string> gAlerts;

int StandInAlert(const LAlert& alert)
{
    gAlerts.push_back(std::string(alert.GetHeading()) + "|" + alert.GetMessage());
    return gAlertAnswer;
}

MVChordInfo Chord(const char* name, std::initializer_list<int> frets)
{
    MVChordInfo info = MVChordPresetBlank();
    std::snprintf(info.name, sizeof info.name, "%s", name);
    int i = 0;
    for (int f : frets)
        info.frets[i++] = uint8_t(f);
    info.stringCount = uint8_t(frets.size());
    info.display = 3;
    return info;
}

std::vector<MVChordInfo> File(MVChordPresetFile which)
{
    LVector<MVChordInfo> records;
    MVLoadChordPresets(which, records);
    return std::vector<MVChordInfo>(records.begin(), records.end());
}

class MVFretBoardToolboxPanelTest : public LMacWindowFixture {
protected:
    MVFretBoardToolboxPanelTest() : m_scratch("MVFretBoardToolboxPanelTest.") {}
    void SetUp() override
    {
        LMacWindowFixture::SetUp();
        ASSERT_TRUE(m_scratch.Made());
        m_scratch.UseOwnXdgFolders();
        ASSERT_TRUE(mvtest::LoadGlyphs());
        gAnswers.clear();
        gEditorRuns.clear();
        gAlerts.clear();
        gAlertAnswer = 1;
        m_runner = MVFretBoardToolboxPanel::SetChordEditorRunner(StandInEditor);
        LAlert::SetPresenter(StandInAlert);
    }
    void Start()
    {
        main = new MainDialog;
        ASSERT_TRUE(main->MainWindowInit());
        Drain();
    }
    void Stop()
    {
        if (main && !main->IsMainWindowDestroyed())
            main->MainWindowDestroy();
        delete main;
        main = nullptr;
    }
    void TearDown() override
    {
        Stop();
        LAlert::SetPresenter(nullptr);
        MVFretBoardToolboxPanel::SetChordEditorRunner(m_runner);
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
    MVFretBoardToolboxPanel& Fret()
    {
        auto* panel = dynamic_cast<MVFretBoardToolboxPanel*>(main->toolboxGroup.GetPanel(kMVFretBoardPanelId));
        EXPECT_NE(panel, nullptr);
        return *panel;
    }
    void Lay(int width, int bodyHeight)
    {
        MVFretBoardToolboxPanel& panel = Fret();
        panel.MovePixels(0, 0, width, panel.GetTitleBarHeight() + bodyHeight);
    }
    // The middle of a node in the view's pixels.
    void NodePixel(MVChordNode& node, int& x, int& y)
    {
        MVChordPanelView& view = Fret().GetView();
        const LBoundingBox2T<float> b = node.GetBoundingRect();
        const float s = view.GetScale();
        x = int(s * (node.GetPositionX() + (b.left + b.right) / 2 + view.GetTranslationX()));
        y = int(s * (node.GetPositionY() + (b.top + b.bottom) / 2 + view.GetTranslationY()));
    }
    void Click(MVChordNode& node)
    {
        int x = 0, y = 0;
        NodePixel(node, x, y);
        Fret().GetView().EvLButtonDown(x, y);
    }
    MVChordNode* NodeNamed(const char* name)
    {
        MVFretBoardToolboxPanel& panel = Fret();
        for (uint64_t i = 0; i < panel.GetNodeCount(); ++i)
            if (std::string(panel.GetNode(i)->GetChord()->chordInfo.name) == name)
                return panel.GetNode(i);
        return nullptr;
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        MVFretBoardToolboxPanel& panel = Fret();
        for (uint64_t i = 0; i < panel.GetChordCount(); ++i)
            names.push_back(panel.GetChord(i)->chordInfo.name);
        return names;
    }

    testsupport::ScratchHome m_scratch;
    MainDialog* main = nullptr;
    MVFretBoardToolboxPanel::ChordEditorRunner m_runner = nullptr;
};

TEST_F(MVFretBoardToolboxPanelTest, TheCatalogueShowsTheChosenStringCount)
{
    Start();
    MVFretBoardToolboxPanel& panel = Fret();
    ASSERT_EQ(panel.GetChordCount(), kMVPredefinedChordCount);
    // C major's letters first, then by the rest of the name.
    EXPECT_EQ(panel.GetChord(0)->chordInfo.name[0], 'C');
    for (uint64_t i = 1; i < panel.GetChordCount(); ++i)
        EXPECT_FALSE(MVChordInfo::CompareCMajor(panel.GetChord(i)->chordInfo, panel.GetChord(i - 1)->chordInfo))
            << i;
    EXPECT_EQ(panel.GetShownStrings(), 6);
    ASSERT_EQ(panel.GetNodeCount(), kMVPredefinedGuitarChordCount + 1);
    MVChordNode* add = panel.GetNode(panel.GetNodeCount() - 1);
    ASSERT_EQ(add, panel.GetAddNode());
    EXPECT_STREQ(add->GetChord()->chordInfo.name, "Add");
    EXPECT_EQ(add->GetChord()->chordInfo.display, 131);
    EXPECT_EQ(add->GetChord()->chordInfo.stringCount, 6);

    struct Case {
        int command, strings;
        uint64_t nodes;
        int addStrings;
    };
    const Case cases[] = {
        {1101, 4, kMVPredefinedUkuleleChordCount + 1, 5},
        {1104, 7, 1, 7},
        {1100, 3, 1, 5},
        {1103, 6, kMVPredefinedGuitarChordCount + 1, 6},
    };
    for (const Case& c : cases) {
        panel.Command(c.command, 0);
        EXPECT_EQ(panel.GetShownStrings(), c.strings) << c.command;
        EXPECT_EQ(panel.GetNodeCount(), c.nodes) << c.command;
        EXPECT_EQ(panel.GetAddChord().chordInfo.stringCount, c.addStrings) << c.command;
        EXPECT_EQ(LUserSettingGet<int>("Settings", "FretboardPanelString", 0), c.strings) << c.command;
    }
    // Tool 116 shows the stored count; one outside 3..12 is ignored.
    LUserSettingSetString("Settings", "FretboardPanelString", "4");
    EXPECT_TRUE(panel.SetTool(MVToolID(116)));
    EXPECT_EQ(panel.GetShownStrings(), 4);
    LUserSettingSetString("Settings", "FretboardPanelString", "13");
    EXPECT_TRUE(panel.SetTool(MVToolID(116)));
    EXPECT_EQ(panel.GetShownStrings(), 4);
    // The hovered diagram names itself, the Add tile too.
    Lay(150, 400);
    int x = 0, y = 0;
    NodePixel(*panel.GetAddNode(), x, y);
    panel.GetView().EvMouseMove(x, y);
    EXPECT_STREQ(panel.GetControlHandle(kMVChordPanelViewId)->GetToolTip(), "Add");
    panel.GetView().EvMouseMove(-50, -50);
    EXPECT_STREQ(panel.GetControlHandle(kMVChordPanelViewId)->GetToolTip(), "");
}

TEST_F(MVFretBoardToolboxPanelTest, AChosenDiagramIsTheChordToolsChord)
{
    Start();
    MVScoreWindow* w = Open();
    Lay(150, 400);
    MVFretBoardToolboxPanel& panel = Fret();
    MVChordNode* first = panel.GetNode(0);
    Click(*first);
    EXPECT_EQ(main->nToolID, MVToolID(114));
    ASSERT_NE(w->view.pChordToolInfo, nullptr);
    EXPECT_STREQ(w->view.pChordToolInfo->name, first->GetChord()->chordInfo.name);
    EXPECT_EQ(panel.GetView().GetSelected(), first);
    EXPECT_EQ(first->GetState(), MVPickableState(2));
    EXPECT_EQ(main->toolboxGroup.GetPullDownPanel(), kMVFretBoardPanelId);
    // Another tool clears the selection.
    main->SetTool(MVToolID(14), 0);
    EXPECT_EQ(panel.GetView().GetSelected(), nullptr);
    EXPECT_EQ(first->GetState(), MVPickableState(0));
    // A new string count while a chord is chosen goes back to selecting.
    Click(*panel.GetNode(1));
    ASSERT_EQ(main->nToolID, MVToolID(114));
    panel.Command(1101, 0);
    EXPECT_EQ(main->nToolID, MVToolID(3));
    EXPECT_EQ(panel.GetView().GetSelected(), nullptr);
    // The Add tile asks for a new chord instead of choosing itself.
    Click(*panel.GetAddNode());
    EXPECT_EQ(gEditorRuns, std::vector<std::string>{"new 4"});
    EXPECT_EQ(main->nToolID, MVToolID(3));
}

TEST_F(MVFretBoardToolboxPanelTest, AddedChordsAreNamedAndKeptInTheUserFile)
{
    Start();
    MVFretBoardToolboxPanel& panel = Fret();
    const uint64_t before = panel.GetChordCount();
    ASSERT_NE(NodeNamed("Am"), nullptr);
    const MVChordInfo am = Chord("Am", {255, 0, 2, 2, 1, 0});
    // From the Add tile (message 4) a clash is asked about and suffixed.
    for (int i = 0; i < 2; ++i) {
        gAnswers.push_back(am);
        panel.EvInterWinMessage(kMVChordMsgAdd, 0, 0);
    }
    ASSERT_EQ(gAlerts.size(), 2u);
    EXPECT_EQ(gAlerts[0],
              "Append New Chord|Fretboard name Am already exists. Do you want to continue adding fretboard?");
    // Cancel adds nothing.
    gAlertAnswer = 2;
    gAnswers.push_back(am);
    panel.EvInterWinMessage(kMVChordMsgAdd, 0, 0);
    // The button adds the name as it is.
    gAnswers.push_back(am);
    panel.Command(kMVChordAddId, 0);
    EXPECT_EQ(gAlerts.size(), 3u);
    // A cancelled editor adds nothing either.
    panel.Command(kMVChordAddId, 0);
    EXPECT_EQ(gEditorRuns, (std::vector<std::string>{"new 6", "new 6", "new 6", "new 6", "new 6"}));
    ASSERT_EQ(panel.GetChordCount(), before + 3);
    const std::vector<std::string> names = Names();
    EXPECT_EQ(std::vector<std::string>(names.end() - 3, names.end()),
              (std::vector<std::string>{"Am-1", "Am-2", "Am"}));
    // Shown before the Add tile, which stays last.
    EXPECT_EQ(panel.GetNode(panel.GetNodeCount() - 1), panel.GetAddNode());
    EXPECT_STREQ(panel.GetNode(panel.GetNodeCount() - 2)->GetChord()->chordInfo.name, "Am");

    // An edited copy of a built-in chord starts from it and is a user chord.
    MVChordInfo copy = NodeNamed("C")->GetChord()->chordInfo;
    std::snprintf(copy.name, sizeof copy.name, "%s", "C add");
    gAnswers.push_back(copy);
    panel.EvInterWinMessage(kMVChordMsgAddEdited, reinterpret_cast<long>(NodeNamed("C")), 0);
    EXPECT_EQ(gEditorRuns.back(), "edit C");
    EXPECT_EQ(panel.GetChord(panel.GetChordCount() - 1)->chordInfo.id, -1);

    const std::vector<MVChordInfo> file = File(kMVChordPresetsUser);
    ASSERT_EQ(file.size(), 4u);
    EXPECT_STREQ(file[0].name, "Am-1");
    EXPECT_STREQ(file[2].name, "Am");
    EXPECT_STREQ(file[3].name, "C add");
    EXPECT_EQ(file[3].id, -1);
    EXPECT_TRUE(File(kMVChordPresetsEdited).empty());

    // The next start reads them back after the built-in chords.
    Stop();
    Start();
    const std::vector<std::string> again = Names();
    EXPECT_EQ(std::vector<std::string>(again.end() - 4, again.end()),
              (std::vector<std::string>{"Am-1", "Am-2", "Am", "C add"}));
}

TEST_F(MVFretBoardToolboxPanelTest, EditingABuiltInChordBackToItsDefinitionDropsItsRecord)
{
    Start();
    MVFretBoardToolboxPanel& panel = Fret();
    MVChordNode* node = NodeNamed("A");
    ASSERT_NE(node, nullptr);
    const MVChordInfo original = node->GetChord()->chordInfo;
    ASSERT_TRUE(MVIsSamePredefinition(original));
    MVChordInfo changed = original;
    changed.frets[1] = 5;
    changed.id = 99999; // the editor's id is not the chord's
    gAnswers.push_back(changed);
    panel.EvInterWinMessage(kMVChordMsgEdit, reinterpret_cast<long>(node), 0);
    EXPECT_EQ(node->GetChord()->chordInfo.frets[1], 5);
    EXPECT_EQ(node->GetChord()->chordInfo.id, original.id);
    std::vector<MVChordInfo> file = File(kMVChordPresetsEdited);
    ASSERT_EQ(file.size(), 1u);
    EXPECT_EQ(file[0].id, original.id);
    EXPECT_TRUE(File(kMVChordPresetsUser).empty());

    // Read back at the next start over the built-in definition.
    Stop();
    Start();
    node = NodeNamed("A");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetChord()->chordInfo.frets[1], 5);

    gAnswers.push_back(original);
    Fret().EvInterWinMessage(kMVChordMsgEdit, reinterpret_cast<long>(node), 0);
    EXPECT_TRUE(File(kMVChordPresetsEdited).empty());
    // An unchanged chord saves nothing.
    char path[260];
    ASSERT_TRUE(MVChordPresetPath(kMVChordPresetsEdited, path));
    std::filesystem::remove(path);
    gAnswers.push_back(original);
    Fret().EvInterWinMessage(kMVChordMsgEdit, reinterpret_cast<long>(node), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    // A double click edits and chooses the edited chord.
    Open();
    Lay(150, 400);
    node = NodeNamed("A");
    MVChordInfo renamed = original;
    std::snprintf(renamed.name, sizeof renamed.name, "%s", "A open");
    gAnswers.push_back(renamed);
    int x = 0, y = 0;
    NodePixel(*node, x, y);
    Fret().GetView().EvDoubleClick(x, y);
    EXPECT_EQ(main->nToolID, MVToolID(114));
    ASSERT_NE(main->pFocusedView->pChordToolInfo, nullptr);
    EXPECT_STREQ(main->pFocusedView->pChordToolInfo->name, "A open");
}

TEST_F(MVFretBoardToolboxPanelTest, OnlyUserChordsCanBeRemoved)
{
    // A user file record with a built-in identifier stays for good.
    MVChordInfo pinned = Chord("Pinned", {0, 0, 0, 0, 0, 0});
    pinned.id = 5;
    char path[260];
    ASSERT_TRUE(MVChordPresetPath(kMVChordPresetsUser, path));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(MVSaveChordPresets(kMVChordPresetsUser, &pinned, 1));
    Start();
    Open();
    Lay(150, 400);
    MVFretBoardToolboxPanel& panel = Fret();
    panel.AppendChord(Chord("Mine", {0, 2, 2, 0, 0, 0}));
    MVChordPanelView& view = panel.GetView();

    auto items = [&](MVChordNode* node) {
        LPopupMenu popup;
        PMenu* menu = popup.GetMenu();
        std::vector<std::string> titles;
        if (menu && view.MakeContextMenu(node, *menu))
            for (unsigned long i = 0; i < menu->GetItemCount(); ++i)
                titles.push_back(menu->GetItemTitle(i));
        return titles;
    };
    const std::vector<std::string> three{"Append New Chord", "Edit and Append New Chord", "Edit"};
    EXPECT_EQ(items(NodeNamed("C")), three);
    EXPECT_EQ(items(NodeNamed("Pinned")), three);
    EXPECT_EQ(items(panel.GetAddNode()), std::vector<std::string>{});
    std::vector<std::string> four = three;
    four.push_back("Remove");
    EXPECT_EQ(items(NodeNamed("Mine")), four);

    // Removing the chosen chord first goes back to selecting.
    Click(*NodeNamed("Mine"));
    ASSERT_EQ(main->nToolID, MVToolID(114));
    items(NodeNamed("Mine"));
    const uint64_t count = panel.GetChordCount();
    view.PaintControlCommand(kMVChordMenuRemove, 0);
    EXPECT_EQ(main->nToolID, MVToolID(3));
    EXPECT_EQ(panel.GetChordCount(), count - 1);
    EXPECT_EQ(NodeNamed("Mine"), nullptr);
    EXPECT_EQ(view.GetSelected(), nullptr);
    EXPECT_EQ(view.GetMenuNode(), nullptr);
    // The pinned record is neither removed nor written back.
    panel.RemoveChord(NodeNamed("Pinned"));
    EXPECT_NE(NodeNamed("Pinned"), nullptr);
    EXPECT_TRUE(File(kMVChordPresetsUser).empty());
    // Without a menu node the commands do nothing.
    view.PaintControlCommand(kMVChordMenuEdit, 0);
    EXPECT_TRUE(gEditorRuns.empty());
}

TEST_F(MVFretBoardToolboxPanelTest, TheDiagramsFlowInRowsThatScrollWhole)
{
    Start();
    MVFretBoardToolboxPanel& panel = Fret();
    Lay(150, 400);
    // Four 34-pixel buttons with the rest shared out as five gaps.
    EXPECT_EQ(panel.ButtonSide(), 34);
    const double x0 = panel.GetControlHandle(kMVChordPageUpId)->GetFrame().origin.x;
    EXPECT_EQ(panel.GetControlHandle(kMVChordAddId)->GetFrame().origin.x - x0, 36);
    EXPECT_EQ(panel.GetControlHandle(kMVChordPageDownId)->GetFrame().origin.x - x0, 72);
    EXPECT_EQ(panel.GetControlHandle(kMVChordStringsMenuId)->GetFrame().origin.x - x0, 108);
    MVChordPanelView& view = panel.GetView();
    EXPECT_FLOAT_EQ(view.GetScale(), 85 / 1.3f * 0.6f);
    const LVector<float>& rows = view.GetRows();
    ASSERT_EQ(rows.GetCount(), uint64_t(panel.Rows() + 1));
    ASSERT_GT(panel.Rows(), 8);
    EXPECT_EQ(rows[0], 0.0f);
    for (uint64_t i = 1; i < rows.GetCount(); ++i)
        EXPECT_GT(rows[i], rows[i - 1]) << i;
    // Every diagram lies within the width; rows start at the left margin.
    const float W = 150 / view.GetScale();
    for (uint64_t i = 0; i < panel.GetNodeCount(); ++i) {
        MVChordNode* node = panel.GetNode(i);
        EXPECT_LE(node->GetPositionX() + node->GetBoundingRect().right, W) << i;
    }
    // About eight rows asked for, the rest scrolls.
    EXPECT_GT(panel.GetPreferredBodyHeight(), 34 + int(7 * rows[1] * view.GetScale()));
    EXPECT_LT(panel.GetPreferredBodyHeight(), 34 + int(9 * rows[2] * view.GetScale()));

    EXPECT_FALSE(panel.IsControlEnabled(kMVChordPageUpId));
    EXPECT_TRUE(panel.IsControlEnabled(kMVChordPageDownId));
    // A row a notch of the wheel, as the mouse handler reports it.
    const int notch = LMouseHandler::kWheelNotchDelta;
    view.EvMouseWheel(0, 0, -(notch - 1));
    EXPECT_EQ(view.GetOffset(), 0.0f);
    view.EvMouseWheel(0, 0, -2 * notch);
    EXPECT_FLOAT_EQ(view.GetOffset(), -rows[2]);
    view.EvMouseWheel(0, 0, notch);
    EXPECT_FLOAT_EQ(view.GetOffset(), -rows[1]);
    EXPECT_TRUE(panel.IsControlEnabled(kMVChordPageUpId));
    view.EvMouseWheel(0, 0, notch);
    EXPECT_EQ(view.GetOffset(), 0.0f);
    // Page down stops with the last row at the bottom edge.
    for (int i = 0; i < 40; ++i)
        panel.Command(kMVChordPageDownId, 0);
    EXPECT_FLOAT_EQ(view.GetOffset(), view.MinimumOffset());
    EXPECT_FALSE(panel.IsControlEnabled(kMVChordPageDownId));
    panel.Command(kMVChordPageUpId, 0);
    EXPECT_GT(view.GetOffset(), view.MinimumOffset());
    panel.Command(8002, 0);
    EXPECT_EQ(view.GetOffset(), 0.0f);
    // An added chord is scrolled into view at the end.
    panel.AppendChord(Chord("Zz", {0, 0, 0, 0, 0, 0}));
    EXPECT_FLOAT_EQ(view.GetOffset(), view.MinimumOffset());
    // Four strings: fewer rows, back at the top.
    const int guitarRows = panel.Rows();
    panel.Command(1101, 0);
    EXPECT_EQ(view.GetOffset(), 0.0f);
    EXPECT_LT(panel.Rows(), guitarRows);
    // Narrower than any diagram: each still gets a row, none is lost.
    Lay(20, 400);
    EXPECT_EQ(uint64_t(panel.Rows()), panel.GetNodeCount());
}

// The pixels a painted view shows in the selected colour, as a box; empty
// (left > right) when there are none.
struct BluePixels {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

BluePixels PaintedSelection(MVChordPanelView& view)
{
    BluePixels box;
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        painter.CreateContext(view.GetWidth(), view.GetHeight());
        LPaintContext& context = painter.GetPaintContext();
        context.paintX = 0;
        context.paintY = 0;
        context.paintWidth = view.GetWidth();
        context.paintHeight = view.GetHeight();
        view.Prepaint(context);
    }
    if (!target.image)
        return box;
    const int w = view.GetWidth(), h = view.GetHeight();
    std::vector<uint32_t> pixels(size_t(w) * size_t(h));
    const bool copied = PImageCopyPixels(target.image, pixels.data(), uint64_t(w) * 4);
    target.image->Release();
    target.image = nullptr;
    if (!copied)
        return box;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
            const int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
            if (b > 0xD0 && r < 0x90 && g > r + 0x30 && g < 0xC0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
        }
    return box;
}

TEST_F(MVFretBoardToolboxPanelTest, AClickChoosesTheDiagramDrawnUnderThePointer)
{
    Start();
    Open();
    MVFretBoardToolboxPanel& panel = Fret();
    struct Case {
        int width, pagesDown;
    };
    // At the top, a page down, the end, and a wider panel part way down.
    const Case cases[] = {{150, 0}, {150, 1}, {150, 40}, {230, 3}};
    for (const Case& c : cases) {
        Lay(c.width, 400);
        panel.Command(8002, 0);
        for (int i = 0; i < c.pagesDown; ++i)
            panel.Command(kMVChordPageDownId, 0);
        MVChordPanelView& view = panel.GetView();
        const LVector<float>& rows = view.GetRows();
        ASSERT_GT(rows.GetCount(), 2u);
        const float s = view.GetScale(), tx = view.GetTranslationX(), ty = view.GetTranslationY();
        const int pitch = int(std::ceil((rows[2] - rows[1]) * s));
        int checked = 0;
        for (uint64_t i = 0; i + 1 < panel.GetNodeCount(); ++i) {
            MVChordNode* node = panel.GetNode(i);
            // The middle of the chart grid, which stands 1.3 above the
            // node's origin; only grids wholly in the view.
            const float chart = float(node->GetChord()->chordInfo.stringCount - 1) * MVChordNode::kStringSpacing;
            const float gridTop = s * (node->GetPositionY() - 1.3f + ty);
            const float gridBottom = s * (node->GetPositionY() + ty);
            // Every other one, which walks through the columns.
            if (i % 2 != 0 || gridTop < 0 || gridBottom >= float(view.GetHeight()))
                continue;
            const int x = int(s * (node->GetPositionX() + chart / 2 + tx));
            const int y = int((gridTop + gridBottom) / 2);
            view.EvLButtonDown(x, y);
            ASSERT_EQ(view.GetSelected(), node) << c.width << " " << c.pagesDown << " " << i;
            // The diagram drawn in the selected colour is the one under the
            // pointer, its name included, and no other.
            const BluePixels blue = PaintedSelection(view);
            const std::string at = node->GetChord()->chordInfo.name + (" at " + std::to_string(c.width)) + " " +
                                   std::to_string(c.pagesDown);
            ASSERT_LE(blue.left, blue.right) << at;
            EXPECT_LE(blue.left, x) << at;
            EXPECT_GE(blue.right, x) << at;
            EXPECT_LE(blue.top, y) << at;
            EXPECT_GE(blue.bottom, y) << at;
            EXPECT_LT(blue.bottom - blue.top, pitch) << at;
            // The name is drawn above the grid, within the node's row.
            EXPECT_LT(blue.top, int(gridTop)) << at;
            EXPECT_GE(float(blue.top), s * (node->GetPositionY() + node->GetBoundingRect().top + ty) - 1) << at;
            ++checked;
        }
        EXPECT_GE(checked, 3) << c.width << " " << c.pagesDown;
    }
}

} // namespace
