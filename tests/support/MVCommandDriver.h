#pragma once

// The editor's side of commands, for tests: a score with its scene and its
// command stack, driven in the editor's order: execute (or undo), commit
// the change, update the scene, notify.
//
//   mvtest::CommandDriver editor(*score);
//   editor.Do(new MVSomeCommand(score.get(), ...));
//   editor.Undo();
//   editor.Redo();

#include "app/commands/MVCommand.h"
#include "app/model/MVScore.h"
#include "app/scene/MVSceneNode.h"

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

} // namespace mvtest
