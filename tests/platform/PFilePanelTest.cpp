/*
 * Checks file panels without showing one: first the stored texts, type lists and their bounds,
 * then whole runs. Under the null backend RunModal calls the responder installed last, which hands
 * the chosen paths to the panel and returns a response. The panel then offers those paths, or
 * turns the answer into a cancel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/PFilePanelPrivate.h"

namespace {

// A scripted reply, passed to the responder as its context. The path array is only pointed to, so
// it must outlive the run; runs shows which responder was asked.
struct Answer {
    int runs = 0;
    const char* const* paths = nullptr;
    size_t count = 0;
    PFilePanelResponse response = PFilePanelOK;
};

PFilePanelResponse Respond(PFilePanel& panel, void* context)
{
    Answer& answer = *static_cast<Answer*>(context);
    ++answer.runs;
    panel.UserChosePaths(answer.paths, answer.count);
    return answer.response;
}

} // namespace

// The panel's texts and lists in plain types: null texts read as empty,
// reads past the end give null.
TEST(PFilePanel, TextsAndListsArePlainAndBoundsAreKept)
{
    PRef<PFilePanel> panel = PRef<PFilePanel>::Adopt(new PFilePanel(PFilePanelSave));
    panel->SetTitle(nullptr);
    panel->SetNameFieldValue("Untitled.mvd");
    EXPECT_STREQ(panel->GetTitle(), "");
    EXPECT_STREQ(panel->GetNameFieldValue(), "Untitled.mvd");

    const char* const allowed[] = {"mvd", nullptr, "xml"};
    panel->SetAllowedFileTypes(allowed, 3);
    // The null entry is skipped, so "xml" moves from index 2 to index 1.
    ASSERT_EQ(panel->GetAllowedFileTypeCount(), 2u);
    EXPECT_STREQ(panel->GetAllowedFileTypeAt(1), "xml");
    EXPECT_EQ(panel->GetAllowedFileTypeAt(2), nullptr);
    EXPECT_FALSE(panel->IsNameAllowed(nullptr));
    // The ending is compared without regard to case and taken from the last path component:
    // "/a.mvd/score" fails because only its directory ends in an allowed type.
    EXPECT_TRUE(panel->IsNameAllowed("/a.b/score.XML"));
    EXPECT_FALSE(panel->IsNameAllowed("/a.mvd/score"));

    // Two names but one list of types: the second group exists and has no types.
    PFilePanelSetTypeGroups(*panel.Get(), "Format:", {"Scores", "All Files"}, {{"mvd", "mvdx"}});
    EXPECT_STREQ(panel->GetTypeGroupLabel(), "Format:");
    ASSERT_EQ(panel->GetTypeGroupCount(), 2u);
    EXPECT_STREQ(panel->GetTypeGroupName(1), "All Files");
    EXPECT_EQ(panel->GetTypeGroupName(2), nullptr);
    EXPECT_EQ(PFilePanelCopyTypeGroupTypes(*panel.Get(), 0), (std::vector<std::string>{"mvd", "mvdx"}));
    EXPECT_EQ(panel->GetTypeGroupTypeCount(1), 0u);
    EXPECT_EQ(panel->GetTypeGroupType(0, 2), nullptr);
    EXPECT_EQ(panel->GetTypeGroupType(5, 0), nullptr);
    EXPECT_EQ(panel->GetSelectedTypeGroup(), 0);
}

// The null backend asks a plain responder with its context; a function
// object replaces it and a plain one replaces that in turn.
TEST(PFilePanel, TheNullBackendAsksTheResponderInstalledLast)
{
    PRef<PFilePanel> panel = PRef<PFilePanel>::Adopt(new PFilePanel(PFilePanelOpen));
    const char* const chosen[] = {"/tmp/a.mvd", nullptr, "/tmp/b.mvd"};
    // The count of 3 includes the null in the middle, which the panel leaves out, so two paths
    // come back.
    Answer answer{0, chosen, 3, PFilePanelOK};
    PFilePanelSetNullResponder(Respond, &answer);
    ASSERT_EQ(panel->RunModal(nullptr), PFilePanelOK);
    EXPECT_EQ(answer.runs, 1);
    EXPECT_EQ(PFilePanelCopyPaths(*panel.Get()), (std::vector<std::string>{"/tmp/a.mvd", "/tmp/b.mvd"}));
    EXPECT_EQ(panel->GetPathAt(2), nullptr);

    // OK without a path is a cancel, and leaves no paths behind.
    answer.count = 0;
    EXPECT_EQ(panel->RunModal(nullptr), PFilePanelCancel);
    EXPECT_EQ(panel->GetPathCount(), 0u);

    int objectRuns = 0;
    PFilePanelSetNullResponder([&objectRuns](PFilePanel& p) {
        ++objectRuns;
        PFilePanelChoosePaths(p, {"/tmp/c.mvd"});
        return PFilePanelOK;
    });
    ASSERT_EQ(panel->RunModal(nullptr), PFilePanelOK);
    EXPECT_STREQ(panel->GetPathAt(0), "/tmp/c.mvd");
    EXPECT_EQ(objectRuns, 1);
    // Still 2, from the two runs before the function object was installed.
    EXPECT_EQ(answer.runs, 2);

    // Offers only the first path of the array.
    answer.count = 1;
    PFilePanelSetNullResponder(Respond, &answer);
    ASSERT_EQ(panel->RunModal(nullptr), PFilePanelOK);
    EXPECT_STREQ(panel->GetPathAt(0), "/tmp/a.mvd");
    EXPECT_EQ(objectRuns, 1);

    PFilePanelSetNullResponder(nullptr, nullptr);
    EXPECT_EQ(panel->RunModal(nullptr), PFilePanelCancel);
    // Without a responder the run is cancelled and the old one is not asked again.
    EXPECT_EQ(answer.runs, 3);
}
