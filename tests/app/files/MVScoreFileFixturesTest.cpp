// The tool fixtures, which between them hold every mark the scene draws,
// saved, opened and saved again: the same score, the same bytes and the
// same drawing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/files/MVScoreFile.h"
#include "app/model/MVPart.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/LoadedGlyphs.h"
#include "tests/support/MVScoreFileBytes.h"
#include "tests/support/MVToolFixtures.h"
#include "tests/support/RecordingPainter.h"

namespace {

using namespace mvtest::sdf;

std::vector<std::string> DrawScore(MVScore& score)
{
    MVRootSceneNode root;
    score.UpdateScene(&root);
    root.UpdateHierarchyBounds();
    testsupport::RecordingPainter painter;
    root.Draw(painter, LMatrix<float>(), LBoundingBox2T<float>{-1e6f, -1e6f, 1e6f, 1e6f});
    return painter.records;
}

} // namespace

TEST(MVScoreFileFixtures, EveryMarkComesBack)
{
    ASSERT_TRUE(mvtest::LoadGlyphs());
    Folder folder;
    for (const char* name : {"small", "engraving", "connections", "marks", "spanners", "three-page"}) {
        SCOPED_TRACE(name);
        auto score = mvtest::MakeNamedFixture(name);
        ASSERT_TRUE(score);
        // The fixtures name their parts without measuring the names; an
        // opened score measures them.
        for (MVPart* part = score->parts.GetHead(); part; part = part->next)
            part->labelWidthChanged = true;
        score->bLayoutDirty = true;
        score->CommitChange();
        const Bytes first = Save(*score);

        MVScore opened;
        ASSERT_EQ(LoadBytes(folder, first, opened), 1);
        opened.szFilePath[0] = 0;
        opened.CommitChange();
        EXPECT_EQ(Dump(opened), Dump(*score));
        const Bytes second = Save(opened);
        EXPECT_TRUE(second == first) << FirstDifference(second, first);
        const std::vector<std::string> before = DrawScore(*score);
        const std::vector<std::string> after = DrawScore(opened);
        EXPECT_GT(before.size(), 100u);
        EXPECT_TRUE(after == before) << before.size() << " records drawn before, " << after.size() << " after";
    }
}
