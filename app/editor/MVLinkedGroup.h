#pragma once

#include <cstdint>

#include "app/commands/MVCommand.h"

// One group on the view's history for the lifetime of the scope; a group
// that received nothing leaves no empty step behind.
class MVLinkedGroup {
public:
    MVLinkedGroup(MVCommandStack& stack, const char* name) : m_stack(stack)
    {
        const uint32_t before = stack.count;
        const unsigned depth = stack.StartGroup(name);
        m_open = depth > 0;
        if (m_open && depth == 1 && stack.count == before + 1)
            m_group = stack.entries[stack.count - 1];
    }
    ~MVLinkedGroup()
    {
        if (!m_open)
            return;
        m_stack.EndGroup();
        if (!m_group || m_stack.groupDepth != 0 || m_stack.count == 0)
            return;
        const uint32_t top = m_stack.count - 1;
        if (m_stack.entries[top] != m_group || m_stack.currentIndex != static_cast<int32_t>(top))
            return;
        auto* group = static_cast<MVGroupCommand*>(m_group);
        if (group->GetCount() != 0)
            return;
        delete group;
        m_stack.entries[top] = nullptr;
        --m_stack.count;
        --m_stack.currentIndex;
    }
    MVLinkedGroup(const MVLinkedGroup&) = delete;
    MVLinkedGroup& operator=(const MVLinkedGroup&) = delete;

private:
    MVCommandStack& m_stack;
    bool m_open = false;
    // The entry this scope made, when it opened the outermost group.
    MVCommand* m_group = nullptr;
};
