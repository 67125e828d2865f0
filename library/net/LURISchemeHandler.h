#pragma once

#include <cstdint>

#include "library/core/LProcess.h"
#include "library/core/LEncoders.h"
#include "library/core/LString.h"
#include "library/core/LThread.h"

// The application's own URL scheme: browser sign-ins are redirected to
// addresses of it, which the desktop hands to the program.
constexpr const char* kLURISchemeName = "reriru.duveziz";
constexpr const char* kLURISchemePrefix = "reriru.duveziz:";

// True for an address of our scheme (the scheme and its colon first).
bool LURIIsOwnSchemeAddress(const char* text);

// The single registry through which the scheme's addresses reach the
// operation waiting for them, keyed by the script name (the address's path
// up to "?" or "#").
class LURISchemeHandler {
public:
    using Callback = void (*)(const char* text, long user);

    LURISchemeHandler();
    LURISchemeHandler(const LURISchemeHandler&) = delete;
    LURISchemeHandler& operator=(const LURISchemeHandler&) = delete;
    ~LURISchemeHandler();

    // Registers the name, replacing an earlier registration of it.
    void ScriptAdd(const char* name, Callback callback, long user);
    // A name that is not registered changes nothing.
    void ScriptRemove(const char* name);
    // Decodes the address and calls the callback of its script name with
    // the decoded text (name, query and fragment); unknown names and empty
    // ones are ignored. The callback runs under the registry's lock.
    void Invoke(const char* address);
    // Waits until no callback runs.
    void Synchronize() { LLockObjectLocker lock(m_lock); }

    static LURISchemeHandler* instance;

private:
    struct Registration {
        Callback callback = nullptr;
        long user = 0;
    };
    struct Entry {
        Entry* next = nullptr;
        char name[260];
        Registration* registration = nullptr; // owned
    };

    Entry* m_entries = nullptr; // owned
    LLockObject m_lock;
};

// Registers a script name for its lifetime and lets a long operation wait
// until an address of that name arrives.
class LURISchemeHandlerScope {
public:
    explicit LURISchemeHandlerScope(const char* scriptName);
    LURISchemeHandlerScope(const LURISchemeHandlerScope&) = delete;
    LURISchemeHandlerScope& operator=(const LURISchemeHandlerScope&) = delete;
    ~LURISchemeHandlerScope();

    // The registered callback: keeps the text and sets the signal.
    static void Script(const char* text, long user);

    // 0 when the address came, 1 when stopped (or the extra signal was
    // set), 2 when the wait ended otherwise.
    LProcessResult WaitForInvocation(LProcessInterface& process, LSignalObject* extra);

    // The delivered text; read it after a result of 0.
    const LStringLongTemplate<char>& GetText() const { return m_text; }
    const char* GetScriptName() const { return m_scriptName; }

private:
    char m_scriptName[260];
    LSignalObject m_signal;
    LStringLongTemplate<char> m_text;
};
