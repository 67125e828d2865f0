/*
 * Runs the base class's posted work, events, timers and descriptors from one source attached to
 * GLib's default main context. RunOnce keeps a Turn record on its stack and iterates the context
 * until Dispatch marks that record as run or a second, short-lived source marks it expired. GLib
 * reaches the work through Prepare, Check and Dispatch; UpdateReadyTime tells it when the next
 * timer is due, and the tags on the base's source records stand for the descriptors it polls.
 * m_source is null once destruction begins, which the timer and descriptor hooks test for.
 */
#include "platform/gtk/PGtkRunLoop.h"

#include <glib.h>

#include "platform/core/PClock.h"
#include "platform/windows/PRunLoopPrivate.h"

namespace {

// Non-blocking iterations one RunOnce(0) may take: an iteration that only
// served another source (GDK queueing an event) is followed by one that
// serves ours.
constexpr int kPGtkRunLoopQuickIterations = 8;

// GLib allocates the whole struct and hands back the GSource pointer, so base has to stay first
// for the casts to hold.
struct PGtkDeadlineSource {
    GSource base;
    bool* expired;
};

gboolean PGtkDeadlineDispatch(GSource* source, GSourceFunc, gpointer)
{
    *reinterpret_cast<PGtkDeadlineSource*>(source)->expired = true;
    // A ready time that has passed keeps a source ready, so it is switched off after the first
    // firing.
    g_source_set_ready_time(source, -1);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs kPGtkDeadlineFuncs = {nullptr, nullptr, PGtkDeadlineDispatch, nullptr, nullptr, nullptr};

} // namespace

struct PGtkRunLoop::Turn {
    uint64_t handled = 0;
    bool ran = false;
    bool expired = false;
};

struct PGtkRunLoop::Glue {
    GSource base;
    PGtkRunLoop* loop;

    static PGtkRunLoop* LoopOf(GSource* source) { return reinterpret_cast<Glue*>(source)->loop; }

    static gboolean Prepare(GSource* source, gint* timeout)
    {
        PGtkRunLoop* loop = LoopOf(source);
        *timeout = -1; // the ready time wakes for timers
        return loop->HasReadyWork(loop->GetMonotonicMicroseconds());
    }

    static gboolean Check(GSource* source)
    {
        PGtkRunLoop* loop = LoopOf(source);
        loop->MarkReadableDescriptors();
        for (const Source* entry = loop->m_sources; entry; entry = entry->next)
            if (entry->readable)
                return TRUE;
        return loop->HasReadyWork(loop->GetMonotonicMicroseconds());
    }

    static gboolean Dispatch(GSource* source, GSourceFunc, gpointer)
    {
        PGtkRunLoop* loop = LoopOf(source);
        // Check is skipped for a source that was ready in prepare.
        loop->MarkReadableDescriptors();
        // Null when something other than RunOnce iterates the context, such as a modal dialog's
        // loop; the work still runs, only the count is dropped.
        Turn* const turn = loop->m_turn;
        if (turn)
            turn->ran = true;
        const uint64_t handled = loop->RunTurn(loop->GetMonotonicMicroseconds());
        // Added, not assigned: a modal loop inside the turn's work can dispatch again on the same
        // record.
        if (turn)
            turn->handled += handled;
        loop->UpdateReadyTime();
        return G_SOURCE_CONTINUE;
    }
};

namespace {
GSourceFuncs kPGtkRunLoopFuncs = {PGtkRunLoop::Glue::Prepare, PGtkRunLoop::Glue::Check,
                                  PGtkRunLoop::Glue::Dispatch, nullptr, nullptr, nullptr};
}

PGtkRunLoop::PGtkRunLoop(const PClock* clock) : PRunLoopBase(clock)
{
    m_context = g_main_context_ref(g_main_context_default());
    m_source = g_source_new(&kPGtkRunLoopFuncs, sizeof(Glue));
    reinterpret_cast<Glue*>(m_source)->loop = this;
    g_source_set_priority(m_source, G_PRIORITY_DEFAULT);
    // Without this GLib would hold the source back during its own dispatch, and a nested RunOnce
    // would never get its turn.
    g_source_set_can_recurse(m_source, TRUE);
    g_source_set_name(m_source, "PGtkRunLoop");
    g_source_attach(m_source, m_context);
}

PGtkRunLoop::~PGtkRunLoop()
{
    // The descriptors go with the source; the records the base drops.
    GSource* const source = m_source;
    m_source = nullptr;
    g_source_destroy(source);
    g_source_unref(source);
    g_main_context_unref(m_context);
}

void PGtkRunLoop::Wake()
{
    g_main_context_wakeup(m_context);
}

void PGtkRunLoop::TimersChanged()
{
    UpdateReadyTime();
}

void PGtkRunLoop::UpdateReadyTime()
{
    if (!m_source)
        return;
    const int64_t next = NextReadyTime();
    if (next < 0) {
        g_source_set_ready_time(m_source, -1);
        return;
    }
    // The process's monotonic clock is GLib's own: no conversion.
    const PClock& clock = GetClock();
    if (dynamic_cast<const PSystemClock*>(&clock)) {
        g_source_set_ready_time(m_source, next);
        return;
    }
    // With another clock the remaining wait is laid on GLib's time: next 8000 at clock 5000 waits
    // 3000, so GLib's 1000000 gives 1003000. An overdue timer gives 0, which is ready at once.
    const int64_t wait = next - GetMonotonicMicroseconds();
    const int64_t now = g_get_monotonic_time();
    g_source_set_ready_time(m_source, wait <= 0 ? 0 : (now > INT64_MAX - wait ? INT64_MAX : now + wait));
}

void PGtkRunLoop::MarkReadableDescriptors()
{
    for (Source* source = m_sources; source; source = source->next)
        if (source->tag &&
            (g_source_query_unix_fd(m_source, source->tag) & (G_IO_IN | G_IO_HUP | G_IO_ERR)))
            source->readable = true;
}

void PGtkRunLoop::SourceAdded(Source* source)
{
    if (m_source)
        source->tag = g_source_add_unix_fd(m_source, source->descriptor,
                                           GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR));
}

void PGtkRunLoop::SourceRemoved(Source* source)
{
    if (m_source && source->tag)
        g_source_remove_unix_fd(m_source, source->tag);
    source->tag = nullptr;
}

uint64_t PGtkRunLoop::RunOnce(int64_t limitMicroseconds)
{
    // GLib lets only the context's owner iterate it.
    if (!IsLoopThread())
        return 0;
    Turn turn;
    Turn* const outer = m_turn;
    m_turn = &turn;
    // A clock that is not the system's may have moved since the ready time was last converted.
    UpdateReadyTime();

    GSource* deadline = nullptr;
    if (limitMicroseconds > 0) {
        deadline = g_source_new(&kPGtkDeadlineFuncs, sizeof(PGtkDeadlineSource));
        reinterpret_cast<PGtkDeadlineSource*>(deadline)->expired = &turn.expired;
        const int64_t now = g_get_monotonic_time();
        g_source_set_ready_time(deadline, now > INT64_MAX - limitMicroseconds ? INT64_MAX
                                                                              : now + limitMicroseconds);
        g_source_attach(deadline, m_context);
    }
    if (limitMicroseconds == 0) {
        // An iteration that dispatched nothing returns false, which ends the attempts early.
        for (int i = 0; i < kPGtkRunLoopQuickIterations && !turn.ran; ++i)
            if (!g_main_context_iteration(m_context, FALSE))
                break;
    } else {
        while (!turn.ran && !turn.expired)
            g_main_context_iteration(m_context, TRUE);
    }
    // The deadline points into this call's Turn, so it must be gone before the record is.
    if (deadline) {
        g_source_destroy(deadline);
        g_source_unref(deadline);
    }
    m_turn = outer;
    return turn.handled;
}
