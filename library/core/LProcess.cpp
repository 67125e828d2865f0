/*
 * Supplies the shared behaviour behind the process interfaces: formatted errors, unlimited waits
 * built from the timed ones, real waits for work without an observer, and forwarding to a parent.
 * A nested interface hands stop requests, waits and errors up the chain until one that implements
 * them answers; a sub-process also rescales progress and shifts status lines on the way.
 */
#include "library/core/LProcess.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "library/core/LThread.h"

namespace {

// A text cut at byte n - 1 may end inside a character: drops that part.
void LProcessCutAtCharacter(char* text, uint64_t length)
{
    // After the loop, lead - 1 is the index of the byte that starts the last character, and
    // continuations counts the bytes after it. Five is the most that the longest form handled
    // below, six bytes, can have.
    uint64_t lead = length;
    uint64_t continuations = 0;
    while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80 &&
           continuations < 5) {
        --lead;
        ++continuations;
    }
    if (lead == 0)
        return;
    const unsigned char first = static_cast<unsigned char>(text[lead - 1]);
    uint64_t need = 1;
    if (first >= 0xFC)
        need = 6;
    else if (first >= 0xF8)
        need = 5;
    else if (first >= 0xF0)
        need = 4;
    else if (first >= 0xE0)
        need = 3;
    else if (first >= 0xC0)
        need = 2;
    // A complete last character stays. If the text ends in C3 alone, need is 2 and 0 + 1 is less,
    // so the C3 becomes the terminating zero.
    if (need > 1 && continuations + 1 < need)
        text[lead - 1] = 0;
}

} // namespace

int LProcessInterface::ProcessWaitUntilStopped()
{
    return ProcessWait(kLProcessWaitForever);
}

int LProcessInterface::ProcessWaitSignalForever(LSignalObjectRef signal)
{
    return ProcessWaitSignal(signal, kLProcessWaitForever);
}

int LProcessInterface::ProcessWaitSignalObjectGroupForever(LSignalObjectGroup& group)
{
    return ProcessWaitSignalObjectGroup(group, kLProcessWaitForever);
}

void LProcessInterface::SetErrorF(const char* format, ...)
{
    if (!format)
        return;
    char text[8192];
    va_list args;
    va_start(args, format);
    // The result is the length the whole text would have had, so a value of 8192 or more means
    // that it was cut to 8191 bytes.
    const int n = vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (n < 0)
        text[0] = 0;
    else if (static_cast<uint64_t>(n) >= sizeof(text))
        LProcessCutAtCharacter(text, sizeof(text) - 1);
    SetError(text);
}

int LProcessInterfaceVoid::ProcessWait(unsigned ms)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += ms / 1000;
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // Both parts are below one second, so one carry is enough: 0.7 s on the clock plus 1500 ms
    // gives 1 s and 1.2 s of nanoseconds, which becomes 2 s and 0.2 s.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_nsec -= 1000000000L;
        ++deadline.tv_sec;
    }
    // An absolute deadline, so that interruptions do not stretch the sleep.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
    return LProcessWaitSignaled;
}

int LProcessInterfaceVoid::ProcessWaitSignal(LSignalObjectRef signal, unsigned ms)
{
    return signal.WaitSignal(ms) ? LProcessWaitSignaled : LProcessWaitTimedOut;
}

int LProcessInterfaceVoid::ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms)
{
    return group.WaitSignal(ms) ? LProcessWaitSignaled : LProcessWaitTimedOut;
}

bool LProcessInterfaceNested::IsToStop()
{
    return m_parent.IsToStop();
}

int LProcessInterfaceNested::ProcessWait(unsigned ms)
{
    return m_parent.ProcessWait(ms);
}

int LProcessInterfaceNested::ProcessWaitSignal(LSignalObjectRef signal, unsigned ms)
{
    return m_parent.ProcessWaitSignal(signal, ms);
}

int LProcessInterfaceNested::ProcessWaitSignalObjectGroup(LSignalObjectGroup& group, unsigned ms)
{
    return m_parent.ProcessWaitSignalObjectGroup(group, ms);
}

// The unlimited waits go to the parent's own versions instead of the base class ones, so a parent
// that overrides them keeps its behaviour.
int LProcessInterfaceNested::ProcessWaitUntilStopped()
{
    return m_parent.ProcessWaitUntilStopped();
}

int LProcessInterfaceNested::ProcessWaitSignalForever(LSignalObjectRef signal)
{
    return m_parent.ProcessWaitSignalForever(signal);
}

int LProcessInterfaceNested::ProcessWaitSignalObjectGroupForever(LSignalObjectGroup& group)
{
    return m_parent.ProcessWaitSignalObjectGroupForever(group);
}

void LProcessInterfaceNested::SetError(const char* text)
{
    m_parent.SetError(text);
}

void LProcessInterfaceSubProcess::SetStatus(const char* text, int line)
{
    GetParent().SetStatus(text, line + 1);
}

void LProcessInterfaceSubProcess::SetProgress(double fraction)
{
    // With offset 0.5 and scale 0.25, a fraction of 0.4 reaches the parent as 0.6. The fraction is
    // not clamped here.
    GetParent().SetProgress(m_offset + fraction * m_scale);
}
