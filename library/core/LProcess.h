#pragma once

#include <cstdint>

// What a long operation returns.
enum LProcessResult : int {
    LProcessResultDone = 0,
    LProcessResultStopped = 1, // the stop request was seen
    LProcessResultFailed = 2,
};

// What the ProcessWait operations return.
enum LProcessWaitResult : int {
    LProcessWaitSignaled = 0,     // the awaited signal came; for a plain wait, the time
    LProcessWaitStopRequested = 1,
    LProcessWaitTimedOut = 2,     // also when the wait could not be made
};

// Waits take milliseconds; this one waits without limit.
constexpr unsigned kLProcessWaitForever = 0xFFFFFFFFu;

class LSignalObjectRef;
class LSignalObjectGroup;

// The whole view of a long operation on the outside world: whether to stop,
// waits that a stop request interrupts, and its reports. Whoever provides
// it decides where the reports go and what a wait does.
class LProcessInterface {
public:
    virtual bool IsToStop() = 0;
    virtual int ProcessWait(unsigned ms) = 0;
    virtual int ProcessWaitSignal(LSignalObjectRef signal, unsigned ms) = 0;
    virtual int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) = 0;
    virtual int ProcessWaitUntilStopped();
    virtual int ProcessWaitSignalForever(LSignalObjectRef signal);
    virtual int ProcessWaitSignalObjectGroupForever(LSignalObjectGroup& group);
    virtual void SetError(const char* text) {}
    // Line 0 is the main status line, 1 the detail line.
    virtual void SetStatus(const char* text, int line) {}
    // 0 to 1.
    virtual void SetProgress(double fraction) {}
    virtual void SetProgressIndeterminateOn() {}
    virtual void SetProgressIndeterminateOff() {}

    // Formats into 8192 bytes (a longer text is cut at a character
    // boundary) and calls SetError.
    void SetErrorF(const char* format, ...) __attribute__((format(printf, 2, 3)));

protected:
    LProcessInterface() = default;
    LProcessInterface(const LProcessInterface&) = default;
    LProcessInterface& operator=(const LProcessInterface&) = default;
    // Interfaces are never deleted through this base.
    ~LProcessInterface() = default;
};

// For work that nobody watches: never asked to stop, reports go nowhere.
class LProcessInterfaceVoid : public LProcessInterface {
public:
    bool IsToStop() override { return false; }
    // Sleeps the whole time (also kLProcessWaitForever, about 49.7 days).
    int ProcessWait(unsigned ms) override;
    // 0 when the signal is set within the time, else 2.
    int ProcessWaitSignal(LSignalObjectRef signal, unsigned ms) override;
    // 0 when any member is set within the time; 2 on time-out and at once
    // for an empty group.
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override;
};

// Passes the stop request, every wait and errors on to a parent; status and
// progress are for subclasses to place.
class LProcessInterfaceNested : public LProcessInterface {
public:
    explicit LProcessInterfaceNested(LProcessInterface& parent) : m_parent(parent) {}
    LProcessInterfaceNested(const LProcessInterfaceNested&) = delete;
    LProcessInterfaceNested& operator=(const LProcessInterfaceNested&) = delete;

    bool IsToStop() override;
    int ProcessWait(unsigned ms) override;
    int ProcessWaitSignal(LSignalObjectRef signal, unsigned ms) override;
    int ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms) override;
    int ProcessWaitUntilStopped() override;
    int ProcessWaitSignalForever(LSignalObjectRef signal) override;
    int ProcessWaitSignalObjectGroupForever(LSignalObjectGroup& group) override;
    void SetError(const char* text) override;

    LProcessInterface& GetParent() const { return m_parent; }

protected:
    ~LProcessInterfaceNested() = default;

private:
    LProcessInterface& m_parent;
};

// One part of a larger operation: its progress 0..1 fills the parent's range
// offset .. offset + scale, and its status lines sit one line lower (its
// first line is the parent's second). Indeterminate progress stays here.
class LProcessInterfaceSubProcess : public LProcessInterfaceNested {
public:
    LProcessInterfaceSubProcess(LProcessInterface& parent, double offset, double scale)
        : LProcessInterfaceNested(parent), m_offset(offset), m_scale(scale)
    {
    }

    void SetStatus(const char* text, int line) override;
    void SetProgress(double fraction) override;

    double GetOffset() const { return m_offset; }
    double GetScale() const { return m_scale; }

private:
    double m_offset;
    double m_scale;
};
