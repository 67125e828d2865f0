#pragma once

#include "app/commands/MVCommand.h"

// One group on the view's history for the lifetime of the scope; a group
// that received nothing leaves no step behind (the stack sees to that). A
// null name opens none, for callers that group only in some cases.
class MVLinkedGroup {
public:
    MVLinkedGroup(MVCommandStack& stack, const char* name) : m_stack(stack), m_open(name && stack.StartGroup(name) > 0) {}
    ~MVLinkedGroup()
    {
        if (m_open)
            m_stack.EndGroup();
    }
    MVLinkedGroup(const MVLinkedGroup&) = delete;
    MVLinkedGroup& operator=(const MVLinkedGroup&) = delete;

private:
    MVCommandStack& m_stack;
    bool m_open = false;
};
