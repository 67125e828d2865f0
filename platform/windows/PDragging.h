#pragma once

#include <cstdint>

#include "platform/drawing/PGeometry.h"
#include "platform/core/PObject.h"

class PPasteboard;
class PWindow;

// The pasteboard type of a file URL ("file:///path"); one per dragged
// file item.
extern const char* const kPPasteboardTypeFileURL;
// The type of an item whose file the source application only promises.
extern const char* const kPPasteboardTypePromisedFileURL;

// What a drag tells its destination: the drag's pasteboard (one item per
// dragged thing), the destination window, the location in its base
// coordinates (points, y up), and whether the source is in this
// application. Each drag has its own sequence number.
class PDraggingInfo : public PObject {
public:
    PDraggingInfo(PPasteboard* pasteboard, PWindow* destination, PPoint location, bool localSource);

    PPasteboard* GetDraggingPasteboard() const { return m_pasteboard; }
    PWindow* GetDraggingDestinationWindow() const { return m_window; }
    PPoint GetDraggingLocation() const { return m_location; }
    void SetDraggingLocation(PPoint location) { m_location = location; }
    bool HasLocalSource() const { return m_localSource; }
    uint64_t GetDraggingSequenceNumber() const { return m_sequence; }

protected:
    ~PDraggingInfo() override;

private:
    PPasteboard* m_pasteboard; // one reference
    PWindow* m_window;         // not retained: the drag ends before it goes
    PPoint m_location;
    bool m_localSource;
    uint64_t m_sequence;
};

// The drag operations a destination answers with.
enum PDragOperation : unsigned {
    PDragOperationNone = 0,
    PDragOperationCopy = 1,
    PDragOperationMove = 16,
};
