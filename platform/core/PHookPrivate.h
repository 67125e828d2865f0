#pragma once

// Inside the platform layer only: a hook that tests install in place of
// the user, as a plain function with its context or as a function object.

#include <functional>
#include <utility>

// Lives as long as the program (a static): the function object's call
// reaches it through its own address.
template <class Result, class Subject>
class PHook {
public:
    using Plain = Result (*)(Subject* subject, void* context);
    using Standard = std::function<Result(Subject*)>;

    // Each replaces the other; null or empty takes the hook away.
    void Set(Plain plain, void* context)
    {
        m_plain = plain;
        m_context = plain ? context : nullptr;
        m_standard = nullptr;
    }
    void Set(Standard standard)
    {
        m_plain = standard ? CallStandard : nullptr;
        m_context = standard ? this : nullptr;
        m_standard = std::move(standard);
    }
    bool IsSet() const { return m_plain != nullptr; }
    // The hook is read before the call: it may install the next one.
    Result Call(Subject* subject, Result none) const
    {
        const Plain plain = m_plain;
        void* const context = m_context;
        return plain ? plain(subject, context) : none;
    }

private:
    static Result CallStandard(Subject* subject, void* hook)
    {
        // A copy, for the same reason.
        const Standard standard = static_cast<PHook*>(hook)->m_standard;
        return standard(subject);
    }

    Plain m_plain = nullptr;
    void* m_context = nullptr;
    Standard m_standard;
};
