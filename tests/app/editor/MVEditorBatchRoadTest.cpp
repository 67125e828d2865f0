// The batched edit road: many small commands run with one layout and
// scene update give the score, the scene and the NotifyEditor order that
// running them one by one through the whole road gives.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/commands/MVDurationCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVVoiceCommands.h"
#include "tests/support/MVEditorFixture.h"
#include "tests/support/MVGeneratedScore.h"
#include "tests/support/MVNoteMarkDump.h"

namespace {

class RecordingCommand : public MVCommand {
public:
    RecordingCommand(std::vector<std::string>& log, int n) : m_log(log), m_n(n) {}
    const char* GetName() const override { return "Record"; }
    void Execute() override { m_log.push_back("exec " + std::to_string(m_n)); }
    void Undo() override { m_log.push_back("undo " + std::to_string(m_n)); }
    void NotifyEditor(MVEditorView*) override { m_log.push_back("notify " + std::to_string(m_n)); }

private:
    std::vector<std::string>& m_log;
    int m_n;
};

class MVEditorBatchRoad : public mvtest::EditorFixture<MVEditorView> {
protected:
    MVEditorBatchRoad() : EditorFixture("MVEditorBatchRoadTest.") {}
    std::string Dump(MVEditorView& v)
    {
        mvtest::ObjectIds ids;
        return mvtest::DumpScoreWithMarks(*v.pScore, ids);
    }
    // A second view on an equal score, for the one-by-one road.
    std::unique_ptr<MVEditorView> Twin(unsigned bars, unsigned staves, unsigned seed)
    {
        auto twin = std::make_unique<MVEditorView>(m_main, "");
        delete twin->pScore;
        twin->pScore = mvtest::MakeGeneratedScore(bars, staves, seed).release();
        twin->SetPixelSize(800, 600);
        twin->SetScale(2);
        twin->ComputeTransformCentered();
        twin->UpdateScene();
        return twin;
    }
};

TEST_F(MVEditorBatchRoad, NotificationsComeInTheMembersOrderAfterOneLayout)
{
    UseScore(NotesInBarsZeroAndTwoScore());
    std::vector<std::string> log;
    {
        MVBatchRoad batch(*view);
        MVBatchRoad inner(*view);
        for (int i = 0; i < 3; ++i)
            view->DoCommand(new RecordingCommand(log, i));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"exec 0", "exec 1", "exec 2", "notify 0", "notify 1", "notify 2"}));
    EXPECT_EQ(view->nBatchDepth, 0u);
    EXPECT_TRUE(view->vecBatchNotify.IsEmpty());
    log.clear();
    view->DoCommand(new RecordingCommand(log, 3));
    EXPECT_EQ(log, (std::vector<std::string>{"exec 3", "notify 3"})) << "outside a batch the whole road runs";
}

// The value and the voice of every note of a bar range, batched, against
// the same commands each run through the whole road.
TEST_F(MVEditorBatchRoad, ValueAndVoiceChangesEqualTheOneByOneRoad)
{
    const unsigned bars = 24, staves = 3, seed = 7;
    UseScore(mvtest::MakeGeneratedScore(bars, staves, seed));
    std::unique_ptr<MVEditorView> twin = Twin(bars, staves, seed);
    ASSERT_EQ(Dump(*view), Dump(*twin));

    view->SetBarSelection(2, 12, ~0u);
    view->SetNoteDurationSelected(MVNoteTypeEighth);
    {
        MVLinkedGroup group(twin->commandStack, "Change Duration of Selection");
        for (uint32_t b = 2; b < 14; ++b)
            for (uint32_t s = 0; s < staves; ++s)
                for (MVVoice& voice : twin->pScore->GetCell(b, s)->voices)
                    for (LListIterator<MVNote> it(voice.notes.GetHead()); it.IsValid(); it.Next())
                        if (it.Get()->noteType != MVNoteTypeEighth)
                            for (uint64_t p = 0; p < it.Get()->pitches.GetCount(); ++p)
                                twin->DoCommand(new MVSetDurationCommand(twin->pScore, it.Get(), MVNoteTypeEighth));
    }
    EXPECT_TRUE(Dump(*view) == Dump(*twin)) << "note values";
    EXPECT_EQ(view->commandStack.count, twin->commandStack.count);

    view->SetBarSelection(4, 6, 1);
    twin->SetBarSelection(4, 6, 1);
    view->SetVoiceSelected(1);
    {
        LVector<MVPitch*> pitches;
        twin->GetSelectedPitchGroup(4, 6, 1, pitches);
        MVLinkedGroup group(twin->commandStack, "Change Voice of Selection");
        for (MVPitch* pitch : pitches)
            twin->DoCommand(MVSetVoiceNoteExecution(twin->pScore, pitch, 1));
        twin->Deselect(false);
    }
    EXPECT_TRUE(Dump(*view) == Dump(*twin)) << "voices";

    // Undone, both come back to the start.
    view->Undo();
    view->Undo();
    twin->Undo();
    twin->Undo();
    EXPECT_TRUE(Dump(*view) == Dump(*twin)) << "undone";
    // The scene of the batched road is the scene a full rebuild makes.
    std::unique_ptr<MVEditorView> fresh = Twin(bars, staves, seed);
    EXPECT_TRUE(Dump(*view) == Dump(*fresh));
    twin->commandStack.Reset();
}

} // namespace
