/*
 * Routes addresses of the application's own scheme to the operation waiting for them, and parses
 * query strings into a hash table. A LURISchemeHandlerScope registers its name with the one
 * handler; Invoke decodes an incoming address, finds the entry by name and calls back into the
 * scope, which keeps the text and sets its signal. WaitForInvocation sleeps on that signal in the
 * operation's thread. The handler's lock guards the list and also orders the text's store before
 * its reading.
 */
#include "library/net/LURISchemeHandler.h"

#include <cstring>
#include <new>

#include "library/core/LRBTree.h"

namespace {

// Cuts the name to 259 characters and reads null as an empty name. Adding and removing both go
// through here, so an overlong name is cut the same way and still matches.
void LURICopyName(char* out, const char* name)
{
    uint64_t n = 0;
    if (name)
        for (; n < 259 && name[n]; ++n)
            out[n] = name[n];
    out[n] = 0;
}

// Lives from start-up to exit, as the redirects may come at any time.
LURISchemeHandler gURISchemeHandler;

} // namespace

LURISchemeHandler* LURISchemeHandler::instance = &gURISchemeHandler;

bool LURIIsOwnSchemeAddress(const char* text)
{
    return text && std::strncmp(text, kLURISchemePrefix, std::strlen(kLURISchemePrefix)) == 0;
}

LURISchemeHandler::LURISchemeHandler() = default;

LURISchemeHandler::~LURISchemeHandler()
{
    LLockObjectLocker lock(m_lock);
    while (m_entries) {
        Entry* entry = m_entries;
        m_entries = entry->next;
        delete entry->registration;
        delete entry;
    }
}

// Without memory the name stays unregistered and the caller is not told.
void LURISchemeHandler::ScriptAdd(const char* name, Callback callback, long user)
{
    Registration* registration = new (std::nothrow) Registration;
    if (!registration)
        return;
    registration->callback = callback;
    registration->user = user;
    char key[260];
    LURICopyName(key, name);
    LLockObjectLocker lock(m_lock);
    // A name has at most one entry; adding it again swaps the registration and keeps the entry's
    // place in the list.
    for (Entry* entry = m_entries; entry; entry = entry->next)
        if (std::strcmp(entry->name, key) == 0) {
            delete entry->registration;
            entry->registration = registration;
            return;
        }
    Entry* entry = new (std::nothrow) Entry;
    if (!entry) {
        delete registration;
        return;
    }
    std::memcpy(entry->name, key, sizeof key);
    entry->registration = registration;
    entry->next = m_entries;
    m_entries = entry;
}

void LURISchemeHandler::ScriptRemove(const char* name)
{
    char key[260];
    LURICopyName(key, name);
    LLockObjectLocker lock(m_lock);
    // link points at the pointer that leads to the entry, so the first entry is unlinked like any
    // other.
    for (Entry** link = &m_entries; *link; link = &(*link)->next)
        if (std::strcmp((*link)->name, key) == 0) {
            Entry* entry = *link;
            *link = entry->next;
            delete entry->registration;
            delete entry;
            return;
        }
}

void LURISchemeHandler::Invoke(const char* address)
{
    // Only our own scheme: an address of another is no redirect of ours.
    if (!LURIIsOwnSchemeAddress(address))
        return;
    const char* rest = address + std::strlen(kLURISchemePrefix);
    if (rest[0] == '/' && rest[1] == '/')
        rest += 2;
    LStringLongTemplate<char> text;
    LStringLongTemplateWriter<char> writer(text);
    LURIDecodeToWriterDirect(writer, rest);
    writer.Finish();

    char name[260];
    const char* decoded = text.GetString();
    uint64_t n = 0;
    while (decoded[n] && decoded[n] != '?' && decoded[n] != '#' && n < 259) {
        name[n] = decoded[n];
        ++n;
    }
    name[n] = 0;
    if (n == 0 || (n == 1 && name[0] == '/'))
        return;
    if (name[n - 1] == '/')
        name[n - 1] = 0;

    // The lock is held around the callback, so that a scope cannot go away
    // while its callback runs.
    LLockObjectLocker lock(m_lock);
    for (Entry* entry = m_entries; entry; entry = entry->next)
        if (std::strcmp(entry->name, name) == 0) {
            // The callback gets the whole decoded text, here "login/?code=1", not the shortened
            // name.
            if (entry->registration && entry->registration->callback)
                entry->registration->callback(decoded, entry->registration->user);
            return;
        }
}

LURISchemeHandlerScope::LURISchemeHandlerScope(const char* scriptName)
{
    LURICopyName(m_scriptName, scriptName);
    // The scope's own address travels as the user value and Script casts it back, so the scope
    // must stay at one place in memory; copying is deleted for it.
    LURISchemeHandler::instance->ScriptAdd(m_scriptName, &LURISchemeHandlerScope::Script,
                                           reinterpret_cast<long>(this));
}

LURISchemeHandlerScope::~LURISchemeHandlerScope()
{
    // Takes the registry's lock, so it waits for a running callback; the text and signal are
    // destroyed only after this body.
    LURISchemeHandler::instance->ScriptRemove(m_scriptName);
}

void LURISchemeHandlerScope::Script(const char* text, long user)
{
    LURISchemeHandlerScope* scope = reinterpret_cast<LURISchemeHandlerScope*>(user);
    if (!scope)
        return;
    // The text must be in place before the signal wakes the waiting thread.
    scope->m_text = text;
    scope->m_signal.Set();
}

LProcessResult LURISchemeHandlerScope::WaitForInvocation(LProcessInterface& process, LSignalObject* extra)
{
    process.SetProgressIndeterminateOn();
    process.SetStatus("Waiting for redirect from web browser", 0);
    process.SetStatus("Click Cancel if there is a problem in the browser.", 1);
    LProcessResult result;
    if (!extra) {
        const int waited = process.ProcessWaitSignalForever(m_signal);
        result = waited == LProcessWaitSignaled     ? LProcessResultDone
                 : waited == LProcessWaitStopRequested ? LProcessResultStopped
                                                       : LProcessResultFailed;
    } else {
        LSignalObjectGroup group;
        group.Add(m_signal);
        group.Add(*extra);
        process.ProcessWaitSignalObjectGroupForever(group);
        // The extra signal is tested first, so a stop wins when both are set.
        if (extra->IsSignaled())
            result = LProcessResultStopped;
        else if (m_signal.IsSignaled())
            result = LProcessResultDone;
        else
            result = LProcessResultFailed;
    }
    // The text was stored under the registry's lock before the signal was
    // set; taking the lock once orders that store before the caller's read.
    if (result == LProcessResultDone)
        LURISchemeHandler::instance->Synchronize();
    process.SetProgressIndeterminateOff();
    return result;
}

// Splits at "&" and at the first "=" of each pair before decoding, so an escaped separator stays
// part of its name or value. "a=1&b&=x" stores "1" under a and an empty value under b; the last
// pair has no name and is dropped.
void LHashTableTemplate<char, LStringLongKeyTemplate<char>>::LoadHTTPString(const char* text)
{
    if (!text)
        return;
    const char* p = text;
    while (*p) {
        LStringLongTemplate<char> name;
        LStringLongTemplateWriter<char> nameWriter(name);
        p += LURIDecodeToWriterDirect(nameWriter, p, "=&");
        nameWriter.Finish();
        if (*p == '=')
            ++p;
        LStringLongTemplate<char> value;
        LStringLongTemplateWriter<char> valueWriter(value);
        p += LURIDecodeToWriterDirect(valueWriter, p, '&');
        valueWriter.Finish();
        if (*p == '&')
            ++p;
        if (!name.IsEmpty())
            SetString(name.GetString(), value.GetString());
    }
}
