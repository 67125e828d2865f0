/*
 * Keeps undo and redo history as stacks of retained action groups. A registration goes into the
 * open group if there is one, otherwise into the group being built by a running undo or redo,
 * otherwise into a new undo group, which clears the redo stack. Perform moves one group's work
 * from one stack to the other.
 */
#include "platform/core/PUndoManager.h"

PUndoManager::~PUndoManager()
{
    RemoveAllActions();
    ReleaseGroup(m_open);
}

void PUndoManager::ReleaseGroup(Group& group)
{
    for (PUndoAction* action : group)
        action->Release();
    group.clear();
}

void PUndoManager::RegisterUndo(PUndoAction* action)
{
    if (!action || m_disabled)
        return;
    action->Retain();
    // Held until the outermost EndUndoGrouping, which decides the stack.
    if (m_depth > 0) {
        m_open.push_back(action);
        return;
    }
    std::vector<Group>& stack = m_undoing ? m_redo : m_undo;
    if (m_undoing || m_redoing) {
        // Inside an undo or redo every registration joins the one group
        // that step makes.
        if (stack.empty())
            stack.push_back(Group{});
        stack.back().push_back(action);
        return;
    }
    for (Group& group : m_redo)
        ReleaseGroup(group);
    m_redo.clear();
    stack.push_back(Group{action});
    // Zero levels means no limit; otherwise the oldest group is dropped.
    if (m_levels && stack.size() > m_levels) {
        ReleaseGroup(stack.front());
        stack.erase(stack.begin());
    }
}

void PUndoManager::BeginUndoGrouping()
{
    ++m_depth;
}

void PUndoManager::EndUndoGrouping()
{
    // An unmatched end is ignored, so the depth never goes negative.
    if (m_depth <= 0)
        return;
    if (--m_depth > 0)
        return;
    Group group;
    group.swap(m_open);
    if (group.empty())
        return;
    if (m_undoing || m_redoing) {
        std::vector<Group>& stack = m_undoing ? m_redo : m_undo;
        stack.back().insert(stack.back().end(), group.begin(), group.end());
        return;
    }
    for (Group& g : m_redo)
        ReleaseGroup(g);
    m_redo.clear();
    m_undo.push_back(std::move(group));
    if (m_levels && m_undo.size() > m_levels) {
        ReleaseGroup(m_undo.front());
        m_undo.erase(m_undo.begin());
    }
}

void PUndoManager::Perform(std::vector<Group>& from, bool undoing)
{
    if (from.empty() || m_undoing || m_redoing || m_depth > 0)
        return;
    // Taken off the stack before its actions run, since they may change both stacks.
    Group group = std::move(from.back());
    from.pop_back();
    std::vector<Group>& to = undoing ? m_redo : m_undo;
    // Collects what the actions register, making the whole step reversible as one group.
    to.push_back(Group{});
    const size_t slot = to.size() - 1;
    (undoing ? m_undoing : m_redoing) = true;
    // The last registered runs first.
    for (auto it = group.rbegin(); it != group.rend(); ++it)
        (*it)->Perform();
    (undoing ? m_undoing : m_redoing) = false;
    // Drops the group if nothing was registered. The size is checked because an action may have
    // emptied the stacks.
    if (slot < to.size() && to[slot].empty())
        to.erase(to.begin() + static_cast<std::ptrdiff_t>(slot));
    ReleaseGroup(group);
}

void PUndoManager::Undo()
{
    Perform(m_undo, true);
}

void PUndoManager::Redo()
{
    Perform(m_redo, false);
}

void PUndoManager::RemoveAllActions()
{
    for (Group& group : m_undo)
        ReleaseGroup(group);
    for (Group& group : m_redo)
        ReleaseGroup(group);
    m_undo.clear();
    m_redo.clear();
}
