#pragma once

#include <cstdint>

#include "library/core/LString.h"

// Conversions between UTF-8, UTF-16 (char16_t) and UTF-32 (char32_t;
// wchar_t is 32 bits wide here and taken as UTF-32), and the UTF-8
// measuring and cutting functions.
//
// Every capacity counts output units (bytes, UTF-16 units or code points)
// including the terminating zero. A capacity of 0 writes nothing at all,
// a capacity of 1 only the terminator; every other call terminates what it
// wrote. A null text reads as the empty text; a null output buffer is
// left alone. Input is read up to its terminator and never beyond, also
// when a sequence is cut by it.

// Status of the UTF-8 encoder and decoder.
enum : uint32_t {
    kLCharsetsAllConverted = 0, // the whole text was converted
    kLCharsetsOutputFull = 1,   // the conversion stopped because the output was full
    kLCharsetsIllFormed = 2,    // ill-formed input, or a value outside Unicode, was met
};

// UTF-8 to code points. Stops at the first ill-formed sequence (by the
// Unicode Standard's table of well-formed byte sequences: no overlong
// forms, no encoded surrogates, nothing beyond U+10FFFF, no five- or
// six-byte forms, no sequence cut short) with status 2, keeping what was
// decoded before; status 1 when the output filled up first.
uint32_t LCopyUTF32FromUTF8Native(char32_t* out, const char* text, uint64_t capacity);

// Code points to UTF-8. A surrogate code point (U+D800-U+DFFF) or a value
// from 0x110000 on is written as U+FFFD and makes the status 2; the
// conversion goes on after it. A character that does not fit entirely ends
// the conversion (no partial sequence) with status 1, which then stands
// for the whole call.
uint32_t LCopyUTF8FromUTF32Native(char* out, const char32_t* text, uint64_t capacity);
uint32_t LCopyUTF8FromUTF32(char* out, const wchar_t* text, uint64_t capacity);

// Code points to UTF-16: up to U+FFFF one unit, above it a surrogate pair,
// written only when both units fit. Surrogate code points and values
// beyond U+10FFFF become U+FFFD.
void LCopyUnicodeFromUTF32(char16_t* out, const char32_t* text, uint64_t capacity);

// UTF-16 to code points. A high surrogate followed by a low surrogate
// gives one code point; any other surrogate unit becomes U+FFFD and the
// unit after it is converted on its own.
void LCopyUTF32FromUnicode(char32_t* out, const char16_t* text, uint64_t capacity);

// UTF-16 to UTF-8, surrogates treated as in LCopyUTF32FromUnicode; at most
// capacity - 1 bytes, whole characters only.
void LCopyUTF8FromUnicode(char* out, const char16_t* text, uint64_t capacity);

// UTF-8 to UTF-16, decoded as in LCopyUTF32FromUTF8Native (the text ends at
// the first ill-formed sequence); at most capacity - 1 units, pairs whole.
void LCopyUnicodeFromUTF8(char16_t* out, const char* text, uint64_t capacity);
// The whole UTF-8 string into a UTF-16 string (byte length + 1 units is
// always room enough); the UTF-16 length is set to the units written.
void LCopyUnicodeFromUTF8(LStringLongTemplate<char16_t>& out, const LStringLongTemplate<char>& text);
// The same for zero-terminated UTF-8 text.
void LCopyToUnicode(LStringLongTemplate<char16_t>& out, const char* text);
// UTF-16 text into a UTF-8 string: emptied, grown to 6 x units + 1 bytes,
// converted, its length set to the bytes written.
void LCopyFromUnicode(LStringLongTemplate<char>& out, const char16_t* text);

// The number of characters, stepping by the lengths their lead bytes
// announce (below 0xC0 one byte, below 0xE0 two, below 0xF0 three, below
// 0xF8 four, below 0xFC five, else six); a stray continuation byte counts
// as one character and a sequence cut by the terminator as one.
uint64_t utf8strlen(const char* text);

// Copies text into a buffer of size bytes, cut at a character boundary.
// A text shorter than size is copied whole and its length returned.
// Otherwise the character holding byte size - 2 is kept when its sequence
// ends exactly there and dropped otherwise; the return value is the number
// of bytes kept plus one, or 0 when nothing was kept.
uint64_t utf8strlcpy(char* out, const char* text, uint64_t size);

// The byte offset of character n (the sum of the lengths of the first n
// characters, or of all when the text has fewer).
uint64_t LCharsetsUTF8CharIndexToByteIndex(const char* text, uint64_t n);
// The number of characters whose lengths first add up to at least
// byteIndex (a character straddling the byte counts), at most all.
uint64_t LCharsetsUTF8ByteIndexToCharIndex(const char* text, uint64_t byteIndex);

// UTF-16 units before the terminating zero.
uint64_t lstrlen(const char16_t* text);

// A writer over a growable UTF-8 string, for the formatter and the JSON
// writer. AddCharDirect appends one byte with the growth rule of the
// long-string appender (dropped only when the string cannot grow beyond
// 512 Mi units); AddChar takes the bytes of UTF-8 text the same way;
// AddCodePoint writes the UTF-8 form of one code point (U+FFFD for a
// surrogate or a value outside Unicode). Finish sets the string's length.
class LUTF8EncodeWriter {
public:
    explicit LUTF8EncodeWriter(LStringLongTemplate<char>& target) : m_appender(target) {}

    void AddCharDirect(unsigned char byte) { m_appender.AddChar(static_cast<char>(byte)); }
    void AddChar(char byte) { m_appender.AddChar(byte); }
    void AddCodePoint(char32_t codePoint);
    uint64_t GetLength() const { return m_appender.GetLength(); }
    void Finish() { m_appender.Finish(); }

private:
    LStringLongTemplateAppender<char> m_appender;
};
