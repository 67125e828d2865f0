#pragma once

#include <cstddef>
#include <string>

#include "platform/core/PObject.h"

// The platform's immutable string: well-formed UTF-16 units. Strings are
// made only by the factories below, which refuse what is not well-formed,
// so every string can be exported as UTF-8.
class PString : public PObject {
public:
    // The units, zero-terminated, and their count.
    const char16_t* GetUnits() const { return m_units.c_str(); }
    size_t GetLength() const { return m_units.size(); }

private:
    friend struct PStringFactory;
    explicit PString(std::u16string units) : m_units(std::move(units)) {}

    std::u16string m_units;
};

// All functions take plain types and tolerate null objects: a null string
// reads as empty, and a refused or failed creation gives a null reference.

PRef<PString> PStringCreateEmpty();
// From UTF-8 bytes; null when they are not well-formed UTF-8 by the
// Unicode Standard's rules (overlong forms, encoded surrogates, values
// beyond U+10FFFF, cut sequences and stray continuation bytes refused).
// Zero bytes inside the count are characters.
PRef<PString> PStringCreateWithUTF8(const char* bytes, size_t count);
// From UTF-16 units; null when a surrogate unit is not part of a pair.
PRef<PString> PStringCreateWithUTF16(const char16_t* units, size_t count);
// From bytes read as Mac OS Roman; every byte maps to a character.
PRef<PString> PStringCreateWithMacRoman(const char* bytes, size_t count);

// UTF-16 units of the string.
size_t PStringGetLength(const PString* string);
// The units, zero-terminated; the empty text for a null string.
const char16_t* PStringGetCharacters(const PString* string);
// Bytes of the UTF-8 form, without terminator.
size_t PStringGetUTF8Length(const PString* string);
// Writes the UTF-8 form and a terminating zero into a buffer of size bytes
// and stores the byte count in length (when not null). False when the
// buffer is too small for all of it, in which case an empty text is
// written (size > 0) and the length is 0.
bool PStringGetUTF8(const PString* string, char* buffer, size_t size, size_t* length);
// Whether two strings hold the same units (two null strings are equal).
bool PStringEqual(const PString* a, const PString* b);
