// Reads arbitrary bytes as the RTF of pasted formatted text. Nothing may
// crash, overrun or hang. What reads is written again and must read back
// to the same text, line breaks as the writer keeps them, with the same
// format at every character.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/widgets/LRtf.h"

namespace {

// Line breaks as the writer keeps them: the first kind met becomes a line
// feed, the other kind is left out.
std::string LRtfFuzzKept(const std::string& text)
{
    std::string out;
    char first = 0;
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!first)
                first = c;
            if (c == first)
                out.push_back('\n');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

LFormattedTextState LRtfFuzzStateAt(const LFormattedText& t, uint64_t position)
{
    LFormattedTextState s;
    for (const LTextFormatCommand* c = t.commands; c && c->position <= position; c = c->next)
        s.Apply(*c);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string rtf(reinterpret_cast<const char*>(data), size);
    LFormattedText text;
    LRTFToFormattedText(rtf.c_str(), &text);

    LStringLongTemplate<char> written;
    LRtfControlStreamWriter(&text, &written).Write();
    LFormattedText again;
    if (!LRTFToFormattedText(written.GetString(), &again))
        __builtin_trap();
    const std::string original(text.GetPlainText(), text.GetTextLength());
    const std::string kept = LRtfFuzzKept(original);
    if (kept != std::string(again.GetPlainText(), again.GetTextLength()))
        __builtin_trap();
    if (kept != original)
        return 0;
    // Every character starts with the same format.
    LFormattedTextCharIterator it(text);
    for (; !it.AtEnd(); it.Next()) {
        const LFormattedTextState a = LRtfFuzzStateAt(text, it.position);
        const LFormattedTextState b = LRtfFuzzStateAt(again, it.position);
        if (a.font != b.font || a.size != b.size || a.bold != b.bold || a.italic != b.italic ||
            a.underline != b.underline || a.color != b.color)
            __builtin_trap();
    }
    return 0;
}
