#pragma once

// Inside the platform layer (and its tests) only: the text services in
// the standard library's strings that the layer itself works in. Nothing
// outside platform/ includes this header.

#include <cstdint>
#include <string>

#include "platform/controls/PTextStorage.h"

// Conversions between UTF-8 and UTF-16; ill-formed input gives U+FFFD.
std::u16string PTextUTF16FromUTF8(const char* text, uint64_t length);
std::string PTextUTF8FromUTF16(const char16_t* text, uint64_t length);

// The text's range (cut to it) as UTF-8.
std::string PTextStorageCopyUTF8(const PTextStorage& text, PTextRange range);
inline std::string PTextStorageCopyUTF8(const PTextStorage& text)
{
    return PTextStorageCopyUTF8(text, PTextRange{0, text.GetLength()});
}

// The text as RTF (see PRTFWrite).
std::string PRTFWriteString(const PTextStorage& text, const char* defaultFamily, double defaultSize);

// The text in upper or lower case (see PTextChangeCase).
std::string PTextChangeCaseString(const char* text, bool upper);
