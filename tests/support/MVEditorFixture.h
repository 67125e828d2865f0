#pragma once

// An editor view for tests of the editor's parts: a null run loop on a
// manual clock, settings in a scratch home of its own, the glyph paths
// loaded, and a main window that records the tools it is asked for.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/editor/MVEditorView.h"
#include "app/mainwindow/MainDialog.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "platform/core/PClock.h"
#include "platform/windows/PRunLoop.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFixture.h"
#include "tests/support/ScratchHome.h"

namespace mvtest {

class RecordingMainDialog : public MainDialog {
public:
    void SetTool(MVToolID tool, long extra) override
    {
        tools.push_back(tool);
        MainDialog::SetTool(tool, extra);
    }
    void UpdateMidiStatus() override
    {
        ++midiStatus;
        MainDialog::UpdateMidiStatus();
    }
    void UpdateScoreWindow() override
    {
        ++layouts;
        MainDialog::UpdateScoreWindow();
    }
    std::vector<MVToolID> tools;
    int midiStatus = 0;
    int layouts = 0;
};

// Keeps the repaints asked for outside a collected update.
class RecordingView : public MVEditorView {
public:
    using MVEditorView::MVEditorView;
    void Update(const LBoundingBox2T<int>& box) override
    {
        if (!bCollectUpdates && !box.IsEmpty())
            repaints.push_back(box);
        MVEditorView::Update(box);
    }
    std::vector<LBoundingBox2T<int>> repaints;
};

template <class View>
class EditorFixture : public ::testing::Test {
protected:
    explicit EditorFixture(const char* scratchPrefix) : m_scratch(scratchPrefix) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Made());
        ASSERT_TRUE(LoadGlyphs());
        m_scratch.UseOwnXdgFolders();
        m_clock.SetMonotonicTime(1000, 0);
        m_loop = PRef<PRunLoop>::Adopt(new PNullRunLoop(&m_clock));
        m_installation = std::make_unique<PRunLoopInstallation>(m_loop.Get());
        view = std::make_unique<View>(m_main, "");
        m_main.pFocusedView = view.get();
    }
    void TearDown() override
    {
        view.reset();
        m_installation.reset();
        m_scratch.Restore();
    }

    // The view's score becomes this one, shown at scale 2 in a control of
    // the size; the scene is built unless asked not to.
    void UseScore(std::unique_ptr<MVScore> score, int width = 800, int height = 600, bool buildScene = true)
    {
        delete view->pScore;
        view->pScore = score.release();
        view->SetPixelSize(width, height);
        view->SetScale(2);
        view->ComputeTransformCentered();
        if (buildScene)
            view->UpdateScene();
    }

    // Two staves, four bars on two systems. Bar 0, stave 0: notes at 0.5,
    // 1.5 (a chord) and 2.5; bar 2 one more.
    static std::unique_ptr<MVScore> NotesInBarsZeroAndTwoScore()
    {
        return ScoreBuilder()
            .Part("Piano", {Standard(), Standard()})
            .Bars(4)
            .Systems(2)
            .Note(0, 0, 0, 0.5f, MVNoteTypeQuarter, {35})
            .Note(0, 0, 0, 1.5f, MVNoteTypeQuarter, {37, 39})
            .Note(0, 0, 0, 2.5f, MVNoteTypeQuarter, {38})
            .Note(2, 0, 0, 0.5f, MVNoteTypeQuarter, {36})
            .Build();
    }

    // Note `index` of voice 0 on stave 0 of the bar.
    MVNote* NoteAt(unsigned bar, unsigned index)
    {
        MVNote* n = view->pScore->GetCell(bar, 0)->voices[0].notes.GetHead();
        for (unsigned i = 0; n && i < index; ++i)
            n = static_cast<MVNote*>(n->next);
        return n;
    }
    static MVNodeLink* Head(MVNote* note, unsigned pitch = 0)
    {
        return &note->pitches[pitch]->links[MVPitch::kNoteHeadLink];
    }
    MVPickable* Node(MVNodeLink* link) { return view->GetLiveNode(link); }
    // The device centre of a link's node.
    LPointTemplate<float> Centre(MVNodeLink* link)
    {
        MVSceneNode* node = link->Find(view->pRootNode)->GetNode();
        const LBoundingBox2T<float> r = node->GetBoundingRect();
        return view->mTransform.TransformPoint((r.left + r.right) / 2 + node->GetPositionX(),
                                               (r.top + r.bottom) / 2 + node->GetPositionY());
    }

    testsupport::ScratchHome m_scratch;
    PManualClock m_clock;
    PRef<PRunLoop> m_loop;
    std::unique_ptr<PRunLoopInstallation> m_installation;
    RecordingMainDialog m_main;
    std::unique_ptr<View> view;
};

} // namespace mvtest
