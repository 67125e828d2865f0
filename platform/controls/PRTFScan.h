#pragma once

#include <cstdint>

// What the RTF readers share: the scanning of a control word and the
// decoding of bytes in the Windows code pages that RTF names.

// A control word as it stands in the data.
struct PRTFControlWord {
    char word[32];              // its first 31 letters
    uint64_t letters = 0;       // all its letters
    bool hasParameter = false;  // digits followed
    int64_t parameter = 0;      // saturated at +-PRTFMaxParameter
    uint64_t parameterChars = 0; // the sign and the digits
};

constexpr int64_t PRTFMaxParameter = 999999999999999999; // 18 digits

// With pos at the first letter after a backslash: reads the letters, an
// optional "-" and digits, and one space; pos moves past them. Never reads
// at or beyond length.
void PRTFScanControlWord(const char* data, uint64_t length, uint64_t& pos, PRTFControlWord& out);

// The Windows code page of an RTF character set (\fcharset); 0 when it has
// none.
int PRTFCodePageForCharset(int64_t charset);

// Windows-1252's character for a byte.
char16_t PRTFWindows1252ToUnicode(unsigned char byte);

// Decodes bytes of a Windows code page into zero-terminated UTF-8 of at
// most capacity - 1 bytes, whole characters only; a byte the code page
// does not define becomes U+FFFD. Answers the bytes written; 0 (and
// nothing decoded) for code page 0 or one the system cannot decode.
// Without used, a character cut short by the end becomes U+FFFD. With
// used, it is left undecoded for a later call that brings the rest, and
// used answers the bytes taken (all of them when the code page cannot be
// decoded); it is exact when the output had room for the whole decoding.
// No byte yields more than 4 bytes of output, so PRTFDecodedCapacity is
// always room enough.
uint64_t PRTFDecodeCodePage(int codePage, const unsigned char* bytes, uint64_t count, char* out,
                            uint64_t capacity, uint64_t* used = nullptr);

// The room PRTFDecodeCodePage needs at most for count bytes.
constexpr uint64_t PRTFDecodedCapacity(uint64_t count)
{
    return 4 * count + 1;
}
