#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/PItems.h"
#include "platform/core/PObject.h"
#include "platform/core/PString.h"
#include "platform/core/PURL.h"

// Property lists: a dictionary with text keys whose values are strings
// (PString), numbers (integer or real), booleans, dates (kept as their
// text), data, arrays and dictionaries. A value's kind is found with
// dynamic_cast. Every function tolerates null objects: a null object reads
// as empty, and a call that cannot do its work returns the failure value.

class PNumber : public PObject {
public:
    bool IsReal() const { return m_isReal; }
    int64_t GetInteger() const { return m_integer; }
    double GetReal() const { return m_real; }

private:
    friend struct PPlistFactory;
    PNumber(bool isReal, int64_t integer, double real) : m_isReal(isReal), m_integer(integer), m_real(real) {}

    bool m_isReal;
    int64_t m_integer;
    double m_real;
};

class PBoolean : public PObject {
public:
    bool GetValue() const { return m_value; }

private:
    friend struct PPlistFactory;
    explicit PBoolean(bool value) : m_value(value) {}

    bool m_value;
};

class PDate : public PObject {
public:
    const char* GetText() const { return m_text.c_str(); }

private:
    friend struct PPlistFactory;
    explicit PDate(std::string text) : m_text(std::move(text)) {}

    std::string m_text;
};

class PData : public PObject {
public:
    PItems<uint8_t> GetBytes() const { return m_bytes; }

private:
    friend struct PPlistFactory;
    explicit PData(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    std::vector<uint8_t> m_bytes;
};

class PArray : public PObject {
public:
    PItems<PRef<PObject>> GetValues() const { return m_values; }

private:
    friend struct PPlistFactory;
    explicit PArray(std::vector<PRef<PObject>> values) : m_values(std::move(values)) {}

    std::vector<PRef<PObject>> m_values;
};

class PDictionary : public PObject {
public:
    bool IsMutable() const { return m_mutable; }

private:
    friend struct PPlistFactory;
    friend PRef<PDictionary> PDictionaryCreateMutableCopy(const PDictionary*);
    friend size_t PDictionaryGetCount(const PDictionary*);
    friend const PObject* PDictionaryGetValue(const PDictionary*, const char*);
    friend void PDictionaryApplyFunction(const PDictionary*, void (*)(const char*, const PObject*, void*), void*);
    friend bool PDictionarySetValue(PDictionary*, const char*, PObject*);
    friend bool PDictionaryRemoveValue(PDictionary*, const char*);
    PDictionary(bool isMutable, std::map<std::string, PRef<PObject>> entries)
        : m_mutable(isMutable), m_entries(std::move(entries))
    {
    }

    bool m_mutable;
    std::map<std::string, PRef<PObject>> m_entries;
};

PRef<PNumber> PNumberCreateInteger(int64_t value);
PRef<PNumber> PNumberCreateReal(double value);
PRef<PBoolean> PBooleanCreate(bool value);
PRef<PDate> PDateCreate(const char* text);
PRef<PData> PDataCreate(const uint8_t* bytes, size_t count);

// The integer of an integer number; false for reals and null.
bool PNumberGetInteger(const PNumber* number, int64_t* value);
// The value of any number as a real; false for null.
bool PNumberGetReal(const PNumber* number, double* value);
size_t PArrayGetCount(const PArray* array);
// Borrowed; null beyond the end.
const PObject* PArrayGetValueAtIndex(const PArray* array, size_t index);

// An empty mutable dictionary.
PRef<PDictionary> PDictionaryCreateMutable();
// A mutable dictionary holding the same values (shared, not copied); null
// for a null dictionary.
PRef<PDictionary> PDictionaryCreateMutableCopy(const PDictionary* dictionary);
bool PDictionaryIsMutable(const PDictionary* dictionary);
size_t PDictionaryGetCount(const PDictionary* dictionary);
// The value of the UTF-8 key, borrowed; null when absent.
const PObject* PDictionaryGetValue(const PDictionary* dictionary, const char* key);
// Calls the applier with each key (UTF-8) and value, borrowed, in the
// keys' byte order. The dictionary must not change during the calls.
using PDictionaryApplier = void (*)(const char* key, const PObject* value, void* context);
void PDictionaryApplyFunction(const PDictionary* dictionary, PDictionaryApplier applier, void* context);
// Sets (retains) or replaces the value of a key; false for an immutable
// dictionary, a null key or a null value.
bool PDictionarySetValue(PDictionary* dictionary, const char* key, PObject* value);
// False for an immutable dictionary or an absent key.
bool PDictionaryRemoveValue(PDictionary* dictionary, const char* key);

// Why reading a property list failed.
enum class PPlistError {
    None,
    CannotOpen,    // the file cannot be opened or read
    NotAFile,      // the path names no regular file
    TooLarge,      // the file is larger than kPPlistMaxFileSize
    NotXML,        // not well-formed XML (or libxml2's own limits were hit)
    NotPlist,      // XML, but not a property list
    BadValue,      // a value element is malformed (bad number, data, key order ...)
    EntityRef,     // an entity reference other than the predefined ones
    TooDeep,       // arrays and dictionaries nested beyond kPPlistMaxDepth
    NotDictionary, // the top-level value is not a dictionary
};
const char* PPlistErrorText(PPlistError error);

constexpr size_t kPPlistMaxFileSize = 16u << 20;
constexpr int kPPlistMaxDepth = 100;

// Reads an XML property list. The parser fetches nothing: no network, no
// external DTD or entity, no entity substitution (an entity reference in a
// value refuses the list). Immutable arrays and dictionaries; null and the
// reason in error (when not null) on failure.
PRef<PObject> PPlistCreateFromXMLData(const char* data, size_t size, PPlistError* error);
// Reads the property-list file at a file URL; its top-level value must be
// a dictionary. Files larger than kPPlistMaxFileSize are refused unread.
PRef<PDictionary> PPlistCreateDictionaryFromURL(const PURL* url, PPlistError* error);
