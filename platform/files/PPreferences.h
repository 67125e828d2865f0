#pragma once

#include <cstddef>

// The platform's preferences store: byte values under text keys, kept per
// application identifier, per user and per host, in one file
//
//   $XDG_CONFIG_HOME/Duveziz/<application>.<host>.prefs
//
// ($HOME/.config when the variable is missing or relative). <host> is the
// machine's identifier (/etc/machine-id, else the host name), so that a
// home folder shared between machines keeps one store per machine.
//
// There is no cache: every call reads the file, and every change is a
// read-modify-write of the whole file under an exclusive lock on
// "<file>.lock" (waited for up to 10 s), written to a temporary file in the
// same folder, flushed and renamed over the old one. Readers need no lock:
// they see either the old file or the new one, whole. A change that cannot
// be made leaves the file as it was. Files are created 0600, folders 0700.
//
// A file that cannot be read (not a regular file, larger than 256 MiB,
// an I/O error) makes the store unavailable: reads find nothing and
// changes fail, so the file is never rewritten from a partial view. A
// damaged file is read up to its first damaged entry.
//
// Every function tolerates null texts; a null or empty key finds nothing
// and changes nothing. A null application stands for the current one.

enum PPreferencesUser : int {
    kPPreferencesCurrentUser = 0,
    // Not kept on this platform: reads find nothing, changes fail.
    kPPreferencesAnyUser = 1,
};

// The identifier that a null application stands for; "Duveziz" until set.
// Identifiers are letters, digits, '.', '-' and '_' (at most 200, not
// starting with '.'); anything else is refused (false).
bool PPreferencesSetCurrentApplication(const char* identifier);
// Copies it into a buffer of size bytes; false when it does not fit.
bool PPreferencesGetCurrentApplication(char* out, size_t size);

// The path of the store's file into a buffer of size bytes; the folder is
// not created. False (empty text) when there is no usable folder, the
// application or user is not valid, or the path does not fit.
bool PPreferencesGetFilePath(const char* application, PPreferencesUser user, char* out,
                             size_t size);

// A copy of the value (with a terminating zero after its length bytes),
// allocated for the caller, who frees it with PPreferencesFreeValue; the
// length in *length when not null. Null when nothing is stored.
char* PPreferencesCopyValue(const char* application, PPreferencesUser user, const char* key,
                            size_t* length);
void PPreferencesFreeValue(char* value);
bool PPreferencesHasValue(const char* application, PPreferencesUser user, const char* key);

// Stores the value, replacing an older one; true when the file holds it.
bool PPreferencesSetValue(const char* application, PPreferencesUser user, const char* key,
                          const char* value, size_t length);
// Stores the value only when the key holds none, in the same locked step
// as the test; true when the key holds a value afterwards.
bool PPreferencesAddValue(const char* application, PPreferencesUser user, const char* key,
                          const char* value, size_t length);
// True when the key holds no value afterwards.
bool PPreferencesRemoveValue(const char* application, PPreferencesUser user, const char* key);
// Removes every key that begins with prefix, ASCII letters compared
// without regard to case, in one step; the number removed (also when 0 the
// file is not rewritten). -1 when the store could not be changed. An empty
// prefix removes nothing.
long PPreferencesRemoveValuesWithPrefix(const char* application, PPreferencesUser user,
                                        const char* prefix);

// The store's file format without the file. Calls entry once per key, in
// key order, with the value a read of those bytes finds (keys and values
// are not zero-terminated); bytes that are not a store read as empty.
using PPreferencesEntryFunction = void (*)(void* context, const char* key, size_t keyLength,
                                           const char* value, size_t valueLength);
void PPreferencesParseData(const char* data, size_t size, PPreferencesEntryFunction entry,
                           void* context);
// The bytes a change leaving those entries alone would write back (size in
// *size when not null), freed with PPreferencesFreeValue; null when out of
// memory.
char* PPreferencesCopyRewrittenData(const char* data, size_t size, size_t* outSize);
