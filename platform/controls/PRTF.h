#pragma once

#include <cstdint>

#include "platform/controls/PTextStorage.h"

// A small RTF reader and writer for the text of edit views: plain text
// with the character attributes bold, italic, underline, strike-through,
// font family, size, text and background colour, and the paragraph
// attributes alignment, first-line indent and the spacing before and
// after. Other destinations (style sheets, pictures, fields' instructions,
// document information, anything marked \*) are skipped.

enum class PRTFError : int {
    None = 0,
    NotRTF,      // no "{\rtf" at the start
    Unbalanced,  // a group closes that was not opened, or the data ends inside one
    TooDeep,     // groups nested beyond PRTFMaxDepth
    TooLong,     // more text than PRTFMaxCharacters
};

constexpr int PRTFMaxDepth = 200;
constexpr uint64_t PRTFMaxCharacters = 16u * 1024u * 1024u;

// Reads the bytes into out (replacing what it holds); the text starts with
// the base attributes, and \plain and \pard go back to them. On failure
// out is left unchanged and the reason is answered.
PRTFError PRTFRead(const char* data, uint64_t length, const PTextAttributes& base, PTextStorage& out);
const char* PRTFErrorText(PRTFError error);

// The text as RTF, into the sink; false when the sink refused it.
// Characters without a family or size are written in the given defaults.
bool PRTFWrite(const PTextStorage& text, const char* defaultFamily, double defaultSize, PBytesSink sink,
               void* info);
