#pragma once

// The settings store: text values in the platform's preferences store
// (platform/files/PPreferences.h) under the application's identifier, for a user
// and the current host, addressed by a section and a name. Numbers are
// stored as decimal text, secrets enciphered under the name with "__" in
// front. Every write reaches the file at once; nothing is cached here.
//
// Keys are the section, '/', and the name, or section and name joined
// directly when the section already ends with '/'. A key that would be
// longer than 519 bytes is never cut (two long names would share a key):
// such a key finds nothing and stores nothing.
//
// The 260-byte buffer forms keep at most 259 bytes, cut at a character
// boundary, and tell through cut (when not null) whether anything was
// dropped. The system reads every value that can be longer, secrets
// included, through the growable-string forms.

#include <cstdint>

#include "library/core/LDebugObject.h"
#include "library/core/LString.h"
#include "platform/files/PPreferences.h"

class LXMLDocument;

// The platform's constant for the current user.
constexpr PPreferencesUser kLSettingCurrentUser = kPPreferencesCurrentUser;

// Keys are formed in 520 bytes.
constexpr uint64_t kLSettingKeyLimit = 519;

// Where the pass phrase of stored secrets is kept, and its default. The
// default is the phrase secrets were always stored with, so that they stay
// readable; a build may supply another one.
#ifndef DUVEZIZ_SETTINGS_PASS_PHRASE
#define DUVEZIZ_SETTINGS_PASS_PHRASE "vaultphrasekey482"
#endif
constexpr const char* kLSettingPassPhraseSection = "Settings";
constexpr const char* kLSettingPassPhraseName = "SecretsPassPhrase";
constexpr const char* kLSettingPassPhraseDefault = DUVEZIZ_SETTINGS_PASS_PHRASE;

// --- The store for a given user ---

// The stored text into a 260-byte buffer and true; when nothing is stored
// the fallback (at most 259 bytes) and false.
bool _LSettingGetString(PPreferencesUser user, const char* section, const char* name,
                        const char* fallback, char* buffer, bool* cut = nullptr);
// The same into a growable string, without length limit.
bool _LSettingGetString(PPreferencesUser user, const char* section, const char* name,
                        const char* fallback, LStringLongTemplate<char>& string);
void _LSettingSetString(PPreferencesUser user, const char* section, const char* name,
                        const char* text);
void _LSettingDeleteItem(PPreferencesUser user, const char* section, const char* name);
// Removes every key that begins with the section followed by '/' (the
// section itself when it ends with '/'), ASCII case ignored.
void _LSettingDeleteSection(PPreferencesUser user, const char* section);
bool _LSettingTestKeyExists(PPreferencesUser user, const char* key);
// The last component of a path: one trailing '/' dropped, then what
// follows the last remaining '/'. 260-byte buffers.
void _LSettingMakePrimaryKeyFromPath(char* out, const char* path);
// Gives every level of a section path ('A/', 'A/B/' for "A/B/") that holds
// no value the level's own name as its value. Always true.
bool _LSettingMakeParentKeyPath(PPreferencesUser user, const char* path);

// Joins section and name into the key; false (out empty) when the key
// would be longer than 519 bytes.
bool LSettingMakeKey(LStringLongTemplate<char>& out, const char* section, const char* name);

// --- The current user ---

bool _LUserSettingGetString(const char* section, const char* name, const char* fallback,
                            char* buffer, bool* cut = nullptr);
bool _LUserSettingGetString(const char* section, const char* name, const char* fallback,
                            LStringLongTemplate<char>& string);
inline bool LUserSettingGetString(const char* section, const char* name, const char* fallback,
                                  char* buffer, bool* cut = nullptr)
{
    return _LUserSettingGetString(section, name, fallback, buffer, cut);
}
inline bool LUserSettingGetString(const char* section, const char* name, const char* fallback,
                                  LStringLongTemplate<char>& string)
{
    return _LUserSettingGetString(section, name, fallback, string);
}
void LUserSettingSetString(const char* section, const char* name, const char* text);

// The stored text converted (int: base 10, leading blanks and a sign,
// truncated to 32 bits; long: ttoi64template; double: the C conversion in
// the "C" locale); the fallback when nothing or the empty text is stored.
template <class T>
T LUserSettingGet(const char* section, const char* name, T fallback);
template <>
int LUserSettingGet<int>(const char* section, const char* name, int fallback);
template <>
long LUserSettingGet<long>(const char* section, const char* name, long fallback);
template <>
double LUserSettingGet<double>(const char* section, const char* name, double fallback);

// Stores the value as "%d".
void LSettingSetInt(const char* section, const char* name, int value);

bool LUserSettingTestExists(const char* section, const char* name);
bool LUserSettingTestKeyFullPathExists(const char* key);
// Removes the value of the name and the secret of the name.
void LUserSettingDeleteItem(const char* section, const char* name);
void LUserSettingDeleteSection(const char* section);

// --- Secrets ---

// Secrets are kept under the name with "__" in front; false when that key
// does not fit 259 bytes.
bool LSettingMakePasswordName(char* out, const char* name);

void LUserSettingSetPassword(const char* section, const char* name, const char* secret);
void LUserSettingSetPassword(const char* section, const char* name,
                             const LStringLongTemplate<char>& secret);
// The deciphered secret; the empty text when none is stored (the fallback
// is not used). True when a secret was stored.
bool LUserSettingGetPassword(const char* section, const char* name, const char* fallback,
                             char* out, bool* cut = nullptr);
bool LUserSettingGetPassword(const char* section, const char* name, const char* fallback,
                             LStringLongTemplate<char>& out);

// The pass phrase secrets are enciphered with: the setting
// kLSettingPassPhraseSection/kLSettingPassPhraseName when it holds a text,
// else kLSettingPassPhraseDefault.
void LSettingGetPassPhrase(LStringLongTemplate<char>& out);

// The stored form of a secret: the text and at least one zero byte, filled
// with zeros to a multiple of 8 bytes, enciphered with Blowfish (ECB) under
// the pass phrase, as Base64 with CR LF after every 76 characters. The
// empty text for a null or empty text.
void LSettingEncrypt(LStringLongTemplate<char>& out, const char* text);
// The inverse, in place; the text ends at the first zero byte. The buffer
// form works on a 260-byte buffer (at most 259 bytes kept, cut at a
// character boundary).
void LSettingDecrypt(char* buffer, bool* cut = nullptr);
void LSettingDecrypt(LStringLongTemplate<char>& string);
// The same under a given pass phrase (the default for a null or empty one).
void LSettingEncryptWithPhrase(LStringLongTemplate<char>& out, const char* text, const char* phrase);
void LSettingDecryptWithPhrase(LStringLongTemplate<char>& string, const char* phrase);

// --- A nested section path ---

class LSharedSettingsRecord : public LDebugObject {
public:
    // The path's last component and the path with '/' at its end; a path
    // that does not fit 259 bytes leaves both empty, and the record then
    // finds and stores nothing.
    LSharedSettingsRecord(PPreferencesUser user, const char* path);

    bool GetString(const char* name, char* buffer, bool* cut = nullptr) const;
    bool GetString(const char* name, LStringLongTemplate<char>& string) const;
    // Creates the level markers of the path, then stores the text.
    void SetString(const char* name, const char* text) const;

    PPreferencesUser user;
    char primaryKey[260];
    char sectionPath[260];
};

// --- Shared settings: "SharedSettings.xml" in the folder "Shared" of the
// user data folder ---
//
// Sections are top-level elements; each name is an element whose attribute
// "value" holds the text. Section and name must be XML names (letters,
// digits, '_', '-', '.', ':' and non-ASCII bytes, not starting with a
// digit, '-' or '.'; at most 259 bytes); others find and store nothing.
// Readers and writers share the lock file "SharedSettings.xml.lock" beside
// the document, writers holding it across the whole read-modify-write; the
// document is replaced through a temporary file and a rename (mode 0600).

// The path of the document into a 260-byte buffer, creating the folder;
// false when there is none.
bool LSharedSettingsGetFilePath(char* out);
// Loads the document (emptied first). True when it holds the file, or the
// file is missing; false when the file is there but cannot be read.
bool LSharedSettingsLoad(LXMLDocument& document);
// The reader of LSharedSettingsLoad on a document at a given path, without
// the lock; and on bytes in memory, which read as a file of those bytes
// would (too large a block gives the empty document).
bool LSharedSettingsLoadFromFile(const char* path, LXMLDocument& document);
void LSharedSettingsLoadFromData(const char* data, uint64_t size, LXMLDocument& document);
// Replaces the file by the document; true when it was written.
bool LSharedSettingsSave(const LXMLDocument& document);
// Sets the attribute "value" of the name's element in the section's
// element, each the first of its name or appended at the end; true when
// the file was written.
bool LSharedSettingSetString(const char* section, const char* name, const char* text);
// The stored text, else the fallback; true when it was stored.
bool _LSharedSettingGetString(const char* section, const char* name, const char* fallback,
                              char* buffer, bool* cut = nullptr);
bool _LSharedSettingGetString(const char* section, const char* name, const char* fallback,
                              LStringLongTemplate<char>& string);
