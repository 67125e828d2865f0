#pragma once

#include <cstdint>

#include "library/core/LString.h"
#include "library/core/LVector.h"

class LCFString;
class PObject;
class PPasteboard;
class PRunLoop;
class PTimer;
class PView;

// The flavour types of text on a pasteboard.
extern const char* const kLClipboardTypeUTF8Text;   // "public.utf8-plain-text"
extern const char* const kLClipboardTypeUTF16Text;  // "public.utf16-plain-text"
extern const char* const kLClipboardTypeLegacyText; // "com.apple.traditional-mac-plain-text"
extern const char* const kLClipboardTypeRTF;        // "public.rtf"

// One platform pasteboard, held for as long as the wrapper lives. Every
// copy writes all its flavours onto one item.
class LMacPasteBoard {
public:
    LMacPasteBoard() = default;
    LMacPasteBoard(const LMacPasteBoard&) = delete;
    LMacPasteBoard& operator=(const LMacPasteBoard&) = delete;
    ~LMacPasteBoard();

    // Takes the system clipboard (the current backend's general
    // pasteboard) in place of what was held; true when there is one.
    bool CreateClipboardPasteBoard();
    // Takes the pasteboard given (retained); null releases.
    void SetPasteBoard(PPasteboard* pasteboard);
    PPasteboard* GetPasteBoard() const { return m_pasteboard; }
    uintptr_t GetItemId() const { return m_itemId; }
    void SetItemId(uintptr_t id) { m_itemId = id; }
    unsigned long GetItemCount() const { return m_itemCount; }

    // Puts the bytes as a flavour of the type on the current item; the
    // length on success, 0 on failure, without a type or a pasteboard.
    unsigned long CopyAppleFormat(const LCFString& type, const unsigned char* data, unsigned long length);
    // The bytes of the first item (from index 1 on) that has a flavour of
    // the type; a null out only tests.
    bool PasteAppleFormat(const LCFString& type, LSizedArray<unsigned char>* out);
    // The item at the 1-based index: its first flavour of the type decides.
    // The bytes stay valid until the pasteboard changes.
    bool PasteAppleFormat(unsigned long index, const LCFString& type, const unsigned char*& data,
                          unsigned long& length, bool testOnly);

private:
    PPasteboard* m_pasteboard = nullptr; // one reference
    uintptr_t m_itemId = 0;
    unsigned long m_itemCount = 0;
};

// The process-wide clipboard pasteboard, made on first use; null when the
// system has none.
LMacPasteBoard* LClipboardGetMacPasteBoard();
PPasteboard* LClipboardGetOrCreatePasteboard();

// One copy operation: the first start clears the clipboard, every render
// after it adds flavours to the same item.
class LClipboard {
public:
    LClipboard() = default;
    explicit LClipboard(PView*) {}

    void StartCopyOperation();
    bool CopyCustomFormat(const unsigned char* data, unsigned long length, const char* type);
    bool RenderCustomFormat(const unsigned char* data, unsigned long length, const char* type);

    static bool HasText();
    static bool HasRTF();
    static bool HasCustomFormat(const char* type);
    static bool HasAppleFormat(const LCFString& type);
    static bool PasteText(LStringLongTemplate<char>& out);
    static bool PasteText(LStringLongTemplate<char16_t>& out);
    static bool PasteRTF(LStringLongTemplate<char>& out);
    static bool PasteCustomFormat(LSizedArray<unsigned char>& out, const char* type);

private:
    bool m_started = false;
};

bool LClipboardHasText();
bool LClipboardHasRTF();
bool LClipboardPasteText(LStringLongTemplate<char>& out);
bool LClipboardPasteText(LStringLongTemplate<char16_t>& out);
bool LClipboardPasteRTF(LStringLongTemplate<char>& out);
void LClipboardCopyText(const char* text);
void LClipboardCopyText(const char16_t* text);
// The RTF and its plain form on one item.
void LClipboardCopyRTF(const char* rtf, const char* text);
void LClipboardRenderText(const char* text);
void LClipboardRenderText(const char16_t* text);
void LClipboardRenderRTF(const char* rtf);

// What learns that the clipboard changed: the main window.
class LClipboardChangeReceiver {
public:
    virtual ~LClipboardChangeReceiver() = default;
    virtual void EvClipboardChanged() = 0;
};

// Watches the general pasteboard's change count at every mouse press
// (or, where monitoring is not allowed and the user said "Not Now", on a
// quarter-second timer) and tells the main window once per change.
class LCocoaPasteBoard {
public:
    LCocoaPasteBoard() = default;
    LCocoaPasteBoard(const LCocoaPasteBoard&) = delete;
    LCocoaPasteBoard& operator=(const LCocoaPasteBoard&) = delete;
    ~LCocoaPasteBoard();

    LCocoaPasteBoard* InitWithMainWindow(LClipboardChangeReceiver* mainWindow);
    void ScheduleEventMonitorHandle();
    void CheckForChangesInPasteboard();
    bool HasLocalEventMonitor() const { return m_localEventMonitor != nullptr; }

private:
    struct Handler;
    static void TimerFired(PTimer* timer, void* context);

    PObject* m_localEventMonitor = nullptr;
    PObject* m_globalEventMonitor = nullptr;
    LClipboardChangeReceiver* m_mainWindow = nullptr; // not owned
    uint64_t m_lastChangeCount = 0;
    PPasteboard* m_pasteboard = nullptr; // one reference
    Handler* m_handler = nullptr;
    PTimer* m_timer = nullptr;
    PRunLoop* m_loop = nullptr; // where the monitor and the timer live
};
