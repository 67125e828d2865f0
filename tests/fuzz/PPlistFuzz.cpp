// Reads arbitrary bytes as an XML property list. Nothing may crash, overrun
// or hang; a failure must give a reason and a success none. There is no
// property-list writer in the product, so a list that reads is written here
// in the plainest form and read again: the reader must find the same values.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/PPlist.h"
#include "platform/core/PStringPrivate.h"
#include "platform/core/PURL.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

// Covers text placed between tags only, so quotes stay as they are; strings, dates and dictionary
// keys all go through it. The text a<b&c becomes a&lt;b&amp;c. An unescaped < or & would be read
// as markup, and the second read would then differ or fail.
void PPlistFuzzEscape(const std::string& text, std::string& out)
{
    for (const char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        // A literal CR would come back as LF.
        case '\r': out += "&#13;"; break;
        default: out += c;
        }
    }
}

// Base64 without line breaks: each three bytes become four digits, and a short last group is
// filled with zero bits and padded with =. The single byte 0x4D gives bits 0x4D0000, whose top two
// groups are 19 and 16, hence "TQ==". No bytes give no text.
void PPlistFuzzWriteData(PItems<uint8_t> bytes, std::string& out)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t b0 = bytes[i];
        const uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const uint32_t bits = (b0 << 16) | (b1 << 8) | b2;
        out += digits[(bits >> 18) & 63];
        out += digits[(bits >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(bits >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? digits[bits & 63] : '=';
    }
}

// Appends the value to out and calls itself for the members of arrays and dictionaries, so out
// grows in document order and is never cleared here.
void PPlistFuzzWrite(const PObject* value, std::string& out)
{
    // Large enough for both forms: the longest double takes 24 characters and the longest 64-bit
    // integer 20, plus at most 19 for the tags and the closing zero.
    char number[64];
    if (const auto* string = dynamic_cast<const PString*>(value)) {
        out += "<string>";
        PPlistFuzzEscape(PStringCopyUTF8(string), out);
        out += "</string>";
    } else if (const auto* n = dynamic_cast<const PNumber*>(value)) {
        // Seventeen significant digits are enough to bring any finite double back exactly: 0.1 is
        // written as 0.10000000000000001. Fewer digits could make the comparison after the second
        // read fail.
        if (n->IsReal())
            std::snprintf(number, sizeof(number), "<real>%.17g</real>", n->GetReal());
        else
            std::snprintf(number, sizeof(number), "<integer>%lld</integer>",
                          static_cast<long long>(n->GetInteger()));
        out += number;
    } else if (const auto* boolean = dynamic_cast<const PBoolean*>(value)) {
        out += boolean->GetValue() ? "<true/>" : "<false/>";
    } else if (const auto* date = dynamic_cast<const PDate*>(value)) {
        out += "<date>";
        PPlistFuzzEscape(date->GetText(), out);
        out += "</date>";
    } else if (const auto* data = dynamic_cast<const PData*>(value)) {
        out += "<data>";
        PPlistFuzzWriteData(data->GetBytes(), out);
        out += "</data>";
    } else if (const auto* array = dynamic_cast<const PArray*>(value)) {
        out += "<array>";
        for (const auto& item : array->GetValues())
            PPlistFuzzWrite(item.Get(), out);
        out += "</array>";
    } else if (const auto* dictionary = dynamic_cast<const PDictionary*>(value)) {
        out += "<dict>";
        // The callback captures nothing, so out reaches it through the context pointer.
        PDictionaryApplyFunction(
            dictionary,
            [](const char* key, const PObject* item, void* context) {
                std::string& text = *static_cast<std::string*>(context);
                text += "<key>";
                PPlistFuzzEscape(key, text);
                text += "</key>";
                PPlistFuzzWrite(item, text);
            },
            &out);
        out += "</dict>";
    } else {
        // A null value ends here as well, since every cast of it fails. A new kind of value needs
        // a branch here and one in PPlistFuzzSame.
        __builtin_trap();
    }
}

// Stricter than == for zeros and looser for NaN: 0.0 and -0.0 count as different, while two NaNs
// count as the same although == denies it.
bool PPlistFuzzSameReal(double a, double b)
{
    return a == b ? std::signbit(a) == std::signbit(b) : std::isnan(a) && std::isnan(b);
}

// Compares by kind first, then by content, going down into containers. A null on either side is a
// mismatch, even when both are null, so callers can pass a failed read straight in.
bool PPlistFuzzSame(const PObject* a, const PObject* b)
{
    if (!a || !b)
        return false;
    if (const auto* x = dynamic_cast<const PString*>(a)) {
        const auto* y = dynamic_cast<const PString*>(b);
        return y && PStringEqual(x, y);
    }
    if (const auto* x = dynamic_cast<const PNumber*>(a)) {
        const auto* y = dynamic_cast<const PNumber*>(b);
        // The kind of number must survive too: a real 1 and an integer 1 do not match.
        return y && x->IsReal() == y->IsReal() &&
               (x->IsReal() ? PPlistFuzzSameReal(x->GetReal(), y->GetReal())
                            : x->GetInteger() == y->GetInteger());
    }
    if (const auto* x = dynamic_cast<const PBoolean*>(a)) {
        const auto* y = dynamic_cast<const PBoolean*>(b);
        return y && x->GetValue() == y->GetValue();
    }
    if (const auto* x = dynamic_cast<const PDate*>(a)) {
        const auto* y = dynamic_cast<const PDate*>(b);
        return y && std::strcmp(x->GetText(), y->GetText()) == 0;
    }
    if (const auto* x = dynamic_cast<const PData*>(a)) {
        const auto* y = dynamic_cast<const PData*>(b);
        return y && x->GetBytes() == y->GetBytes();
    }
    if (const auto* x = dynamic_cast<const PArray*>(a)) {
        const auto* y = dynamic_cast<const PArray*>(b);
        // Equal sizes are settled first, which keeps the index below within both arrays.
        if (!y || x->GetValues().size() != y->GetValues().size())
            return false;
        for (size_t i = 0; i < x->GetValues().size(); ++i)
            if (!PPlistFuzzSame(x->GetValues()[i].Get(), y->GetValues()[i].Get()))
                return false;
        return true;
    }
    if (const auto* x = dynamic_cast<const PDictionary*>(a)) {
        const auto* y = dynamic_cast<const PDictionary*>(b);
        // With equal counts, finding each key of x in y is enough to rule out extra keys in y. The
        // order of the entries plays no part.
        if (!y || PDictionaryGetCount(x) != PDictionaryGetCount(y))
            return false;
        struct Match {
            const PDictionary* other;
            bool same;
        } match{y, true};
        PDictionaryApplyFunction(
            x,
            [](const char* key, const PObject* item, void* context) {
                Match& m = *static_cast<Match*>(context);
                // After the first mismatch the && skips the remaining comparisons, and same can't
                // turn true again.
                m.same = m.same && PPlistFuzzSame(item, PDictionaryGetValue(m.other, key));
            },
            &match);
        return match.same;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PPlistError error = PPlistError::None;
    const PRef<PObject> value = PPlistCreateFromXMLData(reinterpret_cast<const char*>(data), size, &error);
    // Traps when a value comes with an error or null comes without one. The error text must exist
    // for None as well.
    if (!value != (error != PPlistError::None) || !PPlistErrorText(error))
        __builtin_trap();

    // The same bytes as a file: the same dictionary, or null when the list
    // does not read or holds no dictionary.
    static const std::string path = FuzzFilesPath("list.plist");
    // The path stays the same for the whole run, so one URL serves every input; only the file's
    // content changes.
    static const PRef<PURL> url = PURLCreateWithFileSystemPath(path.c_str());
    FuzzFilesWrite(path, data, size);
    PPlistError fileError = PPlistError::None;
    const PRef<PDictionary> fromFile = PPlistCreateDictionaryFromURL(url.Get(), &fileError);
    // Three outcomes: a dictionary must match the one from the file; another root, such as an
    // array, must give null from the file, whatever its error; a failed read must give null and
    // the same error both ways.
    const bool isDictionary = dynamic_cast<const PDictionary*>(value.Get()) != nullptr;
    if (isDictionary ? !PPlistFuzzSame(value.Get(), fromFile.Get())
                     : fromFile || (!value && fileError != error))
        __builtin_trap();
    if (!value)
        return 0;

    // Without an XML declaration the text is taken as UTF-8, which is what the writer produces for
    // strings.
    std::string text = "<plist version=\"1.0\">";
    PPlistFuzzWrite(value.Get(), text);
    text += "</plist>";
    PPlistError againError = PPlistError::None;
    const PRef<PObject> again = PPlistCreateFromXMLData(text.data(), text.size(), &againError);
    // Only the nesting limit may refuse what was read: the written form
    // nests no deeper, but libxml2 counts the plist element too.
    if (!again && againError == PPlistError::TooDeep)
        return 0;
    // Any other failed second read leaves again null, which compares as different and traps here.
    if (!PPlistFuzzSame(value.Get(), again.Get()))
        __builtin_trap();
    return 0;
}
