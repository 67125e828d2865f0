#pragma once

#include <cstdint>

#include "platform/windows/PPasteboard.h"

struct _GtkClipboard;

// The general pasteboard on the display's CLIPBOARD selection. What this
// program copies stays in the memory pasteboard underneath and is offered
// to the display as targets of item 1: the text flavours as the X text
// targets ("UTF8_STRING" and "text/plain;charset=utf-8" for UTF-8,
// "STRING" in Latin-1 for the legacy 8-bit text, "text/plain;charset=utf-16"
// for UTF-16, "text/rtf" for RTF) and every other type, such as the score
// clipboard's private ones, as a target of its own name. When another
// client takes the selection, the next Synchronize reads its offer into
// one item (the text targets and the targets that are neither MIME types
// nor the selection protocol's own) and the change count moves on once.
//
// Needs GTK initialised on this thread (a live PGtkBackend).
class PGtkPasteboard : public PPasteboard {
public:
    // Null when GTK has no display.
    static PGtkPasteboard* Create();

    void Clear() override;
    bool PutItemFlavor(ItemID item, const char* type, const void* data, size_t length) override;
    void Synchronize() override;
    // Whether the selection holds this pasteboard's offer.
    bool IsOwner() const { return m_owner; }

    struct Glue;

protected:
    ~PGtkPasteboard() override;

private:
    PGtkPasteboard(_GtkClipboard* clipboard);
    void Offer();

    _GtkClipboard* m_clipboard;
    unsigned long m_ownerChangeHandler = 0;
    bool m_owner = false;
    bool m_offering = false;
    bool m_foreignPending = true; // the selection's content is not read yet
};

// For the gui tests, which may not include GTK: another offer of plain
// text taking the selection over (PGtkPasteboardPrivate.h has the request).
void PGtkPasteboardTestSetForeignText(const char* text);
