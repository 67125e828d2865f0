#pragma once

#include <cstdint>

#include "library/core/LDebugObject.h"
#include "library/core/LString.h"
#include "platform/core/PPlist.h"
#include "platform/core/PString.h"
#include "platform/core/PURL.h"

// Holders of the platform's string, URL, dictionary and property-list
// objects. Each owns its one object and releases it when it is replaced or
// the holder goes. A holder without object delivers the empty text or
// false.

class LCFString : public LDebugObject {
public:
    LCFString() = default;
    explicit LCFString(const char* text) { SetString(text); }
    LCFString(const LCFString&) = delete;
    LCFString& operator=(const LCFString&) = delete;

    // Replaces the string by one made from UTF-8 text. Bytes that are not
    // valid UTF-8 are converted with LCopyUnicodeFromUTF8 instead, so the
    // string ends at the first ill-formed sequence. A null text leaves no
    // string.
    void SetString(const char* text);
    // The UTF-8 form into a growable string (emptied first; stays empty
    // without a string).
    void GetString(LStringLongTemplate<char>& out) const;
    // The UTF-8 form into a buffer of size bytes, cut at a character
    // boundary (utf8strlcpy); the empty text without a string.
    void GetString(char* buffer, uint64_t size) const;

    // The platform string, borrowed; null when there is none.
    PString* Get() const { return m_string.Get(); }

private:
    PRef<PString> m_string;
};

class LCFURL : public LDebugObject {
public:
    LCFURL() = default;
    LCFURL(const LCFURL&) = delete;
    LCFURL& operator=(const LCFURL&) = delete;

    // Replaces the URL by the absolute URL of the resources folder of the
    // loaded bundle with that identifier; no URL when no bundle has it.
    // Returns whether there is a URL now.
    bool CreateFromBundleIdResourcesFolder(const char* identifier);
    // Replaces the URL by the file URL of a POSIX path (a relative path is
    // taken against the current folder); no URL for a null or empty path.
    bool CreateFromFileSystemPath(const char* path);
    // The URL's POSIX path into a buffer of size bytes, cut at a character
    // boundary; the empty text without a URL.
    void GetString(char* buffer, uint64_t size) const;

    PURL* Get() const { return m_url.Get(); }

private:
    PRef<PURL> m_url;
};

class LCFDictionary : public LDebugObject {
public:
    LCFDictionary() = default;
    LCFDictionary(const LCFDictionary&) = delete;
    LCFDictionary& operator=(const LCFDictionary&) = delete;

    // Releases the dictionary held and reads the property-list file at the
    // path, a POSIX path or a file URL ("file://localhost/..." or
    // "file:///..."). False when the file cannot be read or holds no
    // dictionary; the old dictionary is gone either way.
    bool CreateFromFullPath(const char* path);

    const PDictionary* Get() const { return m_dictionary.Get(); }

private:
    PRef<PDictionary> m_dictionary;
};

class LPlist : public LDebugObject {
public:
    LPlist() = default;
    LPlist(const LPlist&) = delete;
    LPlist& operator=(const LPlist&) = delete;

    // Reads the property-list file (as LCFDictionary::CreateFromFullPath)
    // and on success holds a mutable copy of its dictionary; on failure the
    // old contents stay.
    bool CreateFromFile(const char* path);
    bool TestKeyExists(const char* key) const;
    // True and the value (borrowed, not retained) when the key is present;
    // false and value untouched otherwise.
    bool GetValue(const char* key, const PObject*& value) const;
    // When the value is a platform string: true and its UTF-8 form;
    // otherwise false and the string unchanged.
    static bool ConvertFromValue(LStringLongTemplate<char>& out, const PObject* value);
    // The same into a caller buffer of 260 bytes, cut at a character
    // boundary.
    static bool ConvertFromValue(char* buffer, const PObject* value);

    PDictionary* Get() const { return m_dictionary.Get(); }

private:
    PRef<PDictionary> m_dictionary;
};

// A platform string for UTF-8 text, never null: the text when it is valid
// UTF-8; else its first 259 bytes without their trailing run of bytes from
// 0x80 up, when something remains and that is valid UTF-8; else the text
// read as Mac OS Roman. A null text gives the empty string.
PRef<PString> LMacNSStringFromString(const char* text);
// A platform string from zero-terminated UTF-16 units, never null: the
// empty string for a null text or units that are not well-formed.
PRef<PString> LMacNSStringFromUnicodeString(const char16_t* text);
