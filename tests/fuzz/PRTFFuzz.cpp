// Reads arbitrary bytes as RTF. Nothing may crash, overrun or hang; a
// refusal leaves the target as it was and names its reason. What reads is
// written again and must read back to the same text and character looks
// (control characters the writer drops aside).

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/controls/PRTF.h"
#include "platform/controls/PTextStorage.h"
#include "platform/controls/PTextStoragePrivate.h"

namespace {

// The text as the writer can keep it: tabs and line feeds, no other
// control characters, every paragraph break a line feed.
std::u16string PRTFFuzzKept(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text) {
        if (PTextIsParagraphBreak(c))
            out.push_back(u'\n');
        else if (c >= 0x20 || c == u'\t')
            out.push_back(c);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PTextStorage text;
    text.Replace(PTextRange{}, u"keep", PTextAttributes{});
    const PRTFError error = PRTFRead(reinterpret_cast<const char*>(data), size, PTextAttributes{}, text);
    if (error != PRTFError::None) {
        if (std::u16string(text.GetCharacters(), text.GetLength()) != u"keep" || !*PRTFErrorText(error))
            __builtin_trap();
        return 0;
    }
    const std::string rtf = PRTFWriteString(text, "DejaVu Sans", 12);
    PTextStorage again;
    if (PRTFRead(rtf.data(), rtf.size(), PTextAttributes{}, again) != PRTFError::None)
        __builtin_trap();
    const std::u16string kept = PRTFFuzzKept(std::u16string(text.GetCharacters(), text.GetLength()));
    if (kept != std::u16string(again.GetCharacters(), again.GetLength()))
        __builtin_trap();
    if (kept.size() != text.GetLength())
        return 0;
    for (uint64_t i = 0; i < text.GetLength(); ++i) {
        const PTextAttributes& a = text.GetAttributesAt(i);
        const PTextAttributes& b = again.GetAttributesAt(i);
        if (a.bold != b.bold || a.italic != b.italic || (a.underline != 0) != (b.underline != 0) ||
            (a.strike != 0) != (b.strike != 0) || a.hasColor != b.hasColor || a.hasBackColor != b.hasBackColor)
            __builtin_trap();
    }
    return 0;
}
