/*
 * Starts and ends the record of one drag, which holds a reference on its pasteboard and takes its
 * number from a counter shared by the whole process.
 */
#include "platform/windows/PDragging.h"

#include <atomic>

#include "platform/windows/PPasteboard.h"

const char* const kPPasteboardTypeFileURL = "public.file-url";
const char* const kPPasteboardTypePromisedFileURL = "com.apple.pasteboard.promised-file-url";

namespace {
// Incremented before it is read, so the first drag gets 1.
std::atomic<uint64_t> gPDraggingSequence{0};
} // namespace

PDraggingInfo::PDraggingInfo(PPasteboard* pasteboard, PWindow* destination, PPoint location, bool localSource)
    : m_pasteboard(pasteboard), m_window(destination), m_location(location), m_localSource(localSource),
      m_sequence(++gPDraggingSequence)
{
    if (m_pasteboard)
        m_pasteboard->Retain();
}

PDraggingInfo::~PDraggingInfo()
{
    if (m_pasteboard)
        m_pasteboard->Release();
}
