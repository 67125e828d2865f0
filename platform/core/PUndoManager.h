#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/core/PObject.h"

// One step to undo or redo: what a registration stores.
class PUndoAction : public PObject {
public:
    virtual void Perform() = 0;
};

template <class F>
class PUndoFunction : public PUndoAction {
public:
    explicit PUndoFunction(F f) : m_f(std::move(f)) {}
    void Perform() override { m_f(); }

private:
    F m_f;
};

// An undo manager: groups of actions on two stacks. While a group is
// undone, what its actions register goes to the redo stack, and while one
// is redone, back to the undo stack; any other registration empties the
// redo stack. Registrations outside an explicit group make a group each.
// Main thread only.
class PUndoManager : public PObject {
public:
    PUndoManager() = default;

    void RegisterUndo(PUndoAction* action);
    template <class F>
    void RegisterUndoWith(F f)
    {
        auto* action = new PUndoFunction<F>(std::move(f));
        RegisterUndo(action);
        action->Release();
    }

    void BeginUndoGrouping();
    void EndUndoGrouping();
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // Whether the action is the newest on the undo stack, alone in its
    // group, with nothing open: a registrant may then fold more into it.
    bool IsLastAction(const PUndoAction* action) const
    {
        return action && m_depth == 0 && !m_undoing && !m_redoing && !m_undo.empty() &&
               m_undo.back().size() == 1 && m_undo.back().back() == action;
    }
    bool IsUndoing() const { return m_undoing; }
    bool IsRedoing() const { return m_redoing; }
    void Undo();
    void Redo();
    void RemoveAllActions();
    // Registrations are dropped while disabled.
    void DisableUndoRegistration() { ++m_disabled; }
    void EnableUndoRegistration()
    {
        if (m_disabled > 0)
            --m_disabled;
    }
    bool IsUndoRegistrationEnabled() const { return m_disabled == 0; }
    // Groups kept; the oldest go first (0 keeps all).
    void SetLevelsOfUndo(uint64_t levels) { m_levels = levels; }

protected:
    ~PUndoManager() override;

private:
    using Group = std::vector<PUndoAction*>; // retained
    static void ReleaseGroup(Group& group);
    void Perform(std::vector<Group>& from, bool undoing);

    std::vector<Group> m_undo;
    std::vector<Group> m_redo;
    Group m_open;
    int m_depth = 0;
    int m_disabled = 0;
    bool m_undoing = false;
    bool m_redoing = false;
    uint64_t m_levels = 0;
};
