#pragma once

// The editor's side of commands, for tests: a score with its scene and its
// command stack, driven in the editor's order: execute (or undo), commit
// the change, update the scene, notify.
//
//   mvtest::CommandDriver editor(*score);
//   editor.Do(new MVSomeCommand(score.get(), ...));
//   editor.Undo();
//   editor.Redo();

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/commands/MVCommand.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"
#include "tests/support/MVScoreDump.h"

namespace mvtest {

class CommandDriver {
public:
    explicit CommandDriver(MVScore& score) : m_score(score) { Refresh(); }
    ~CommandDriver() { stack.Reset(); }

    // False, with the command deleted, when the stack did not take it.
    bool Do(MVCommand* command)
    {
        if (!command)
            return false;
        if (!stack.Add(command)) {
            delete command;
            return false;
        }
        command->Execute();
        Finish(command);
        return true;
    }
    bool Undo()
    {
        if (!stack.CanUndo())
            return false;
        MVCommand* command = stack.entries[stack.currentIndex--];
        command->Undo();
        Finish(command);
        return true;
    }
    bool Redo()
    {
        if (!stack.CanRedo())
            return false;
        MVCommand* command = stack.entries[++stack.currentIndex];
        command->Execute();
        Finish(command);
        return true;
    }

    MVCommandStack stack;
    MVRootSceneNode root;

private:
    void Refresh()
    {
        m_score.CommitChange();
        m_score.UpdateScene(&root);
    }
    void Finish(MVCommand* command)
    {
        Refresh();
        command->NotifyEditor(nullptr);
    }

    MVScore& m_score;
};

// Done, undone, redone and (with endUndone) undone again through a
// driver: undo gives back the score of before, redo the score of after,
// with the very same objects (one ObjectIds throughout). check runs on
// the done score, and done tells the caller's further checks. The driver
// deletes the command in the state it is left in.
inline void ExpectCommandRoundTrip(MVScore& score, MVCommand* command, const std::function<void(MVScore&)>& check,
                                   bool endUndone, const std::function<void(MVScore&, bool done)>& after = {})
{
    ASSERT_NE(command, nullptr);
    CommandDriver driver(score);
    ObjectIds ids;
    const std::string before = DumpScore(score, ids);
    ASSERT_TRUE(driver.Do(command));
    if (check)
        check(score);
    const std::string done = DumpScore(score, ids);
    EXPECT_NE(before, done);
    ASSERT_TRUE(driver.Undo());
    if (after)
        after(score, false);
    EXPECT_EQ(before, DumpScore(score, ids)) << ids.Map();
    ASSERT_TRUE(driver.Redo());
    EXPECT_EQ(done, DumpScore(score, ids)) << ids.Map();
    if (check)
        check(score);
    if (endUndone) {
        ASSERT_TRUE(driver.Undo());
        EXPECT_EQ(before, DumpScore(score, ids)) << ids.Map();
    }
}

} // namespace mvtest
