#pragma once

#include "platform/windows/PRunLoop.h"

struct _GMainContext;
struct _GSource;

// The run loop on GLib's default main context: the GTK backend's. Its
// thread is the one that made it; GLib's other sources (GDK's events,
// GTK's redraws) are served in the same iterations. A turn is one
// dispatch of the loop's own source, which keeps the order and the limits
// of PRunLoop's turns: what was ready when it began, posted work first,
// then events, due timers by ready time, readable descriptors. The source
// may recurse, so that work running in a turn can run the loop again.
//
// Timers wake the context through the source's ready time. With the
// process's monotonic clock that is the earliest timer's ready time
// itself; with another clock it is converted at each change of the
// timers, at each RunOnce and after each turn, so that the wait never
// runs past what the clock says, and due-ness is always read from the
// loop's clock.
class PGtkRunLoop : public PRunLoopBase {
public:
    explicit PGtkRunLoop(const PClock* clock = nullptr);
    // Waits by iterating the context until the loop's own source has had
    // its turn (0: without blocking, at most a few iterations; negative:
    // without limit).
    uint64_t RunOnce(int64_t limitMicroseconds) override;

    struct Glue;

protected:
    ~PGtkRunLoop() override;
    void Wake() override;
    void TimersChanged() override;
    void SourceAdded(Source* source) override;
    void SourceRemoved(Source* source) override;

private:
    struct Turn;
    void UpdateReadyTime();
    void MarkReadableDescriptors();

    _GMainContext* m_context = nullptr;
    _GSource* m_source = nullptr;
    Turn* m_turn = nullptr; // the innermost RunOnce's
};
