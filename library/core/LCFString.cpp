/*
 * Moves text between the program's UTF-8 strings and the platform's reference-counted objects, and
 * loads property lists into dictionaries. Text going out passes through the CopyUTF8 helpers: one
 * fills a growable string, the other cuts that result to a caller's buffer. Text coming in is
 * first tried as strict UTF-8, and the fallbacks run only when the platform refuses it. LPlist
 * reads through a temporary LCFDictionary and takes over a mutable copy only once everything has
 * succeeded.
 */
#include "library/core/LCFString.h"

#include <cstring>

#include "library/core/LCharsets.h"
#include "platform/core/PBundle.h"
#include "platform/core/PURL.h"

namespace {
namespace LCFStringImpl {

// The UTF-8 form of a platform string: the target is emptied, grown to
// 6 x (UTF-16 length) + 1 bytes and filled by the platform's export.
void CopyUTF8(const PString* string, LStringLongTemplate<char>& out)
{
    out.Empty();
    if (!string)
        return;
    // A UTF-16 unit needs at most 3 bytes of UTF-8 (a pair needs 4 for its two units), so 6 per
    // unit leaves ample room; the 1 is for the terminator.
    const uint64_t capacity = 6 * static_cast<uint64_t>(PStringGetLength(string)) + 1;
    if (!out.GrowToSize(capacity))
        return;
    size_t length = 0;
    if (PStringGetUTF8(string, out.GetBuffer(), capacity, &length))
        out.SetLength(length);
}

void CopyUTF8(const PString* string, char* buffer, uint64_t size)
{
    // The full text is built first because only utf8strlcpy cuts between characters.
    LStringLongTemplate<char> text;
    CopyUTF8(string, text);
    utf8strlcpy(buffer, text.GetString(), size);
}

} // namespace LCFStringImpl
} // namespace

void LCFString::SetString(const char* text)
{
    // Released before the null test, so a null text also drops the former string.
    m_string.Reset();
    if (!text)
        return;
    const uint64_t length = tstrlen(text);
    m_string = PStringCreateWithUTF8(text, length);
    if (m_string)
        return;
    // Reached only when the platform refused the bytes. The conversion keeps what precedes the
    // first ill-formed sequence: "ab", 0xFF, "cd" becomes "ab".
    LStringLongTemplate<char16_t> units;
    LCopyToUnicode(units, text);
    m_string = PStringCreateWithUTF16(units.GetString(), units.GetLength());
}

void LCFString::GetString(LStringLongTemplate<char>& out) const
{
    LCFStringImpl::CopyUTF8(m_string.Get(), out);
}

void LCFString::GetString(char* buffer, uint64_t size) const
{
    LCFStringImpl::CopyUTF8(m_string.Get(), buffer, size);
}

bool LCFURL::CreateFromBundleIdResourcesFolder(const char* identifier)
{
    m_url = PBundleCopyResourcesURL(identifier);
    return static_cast<bool>(m_url);
}

bool LCFURL::CreateFromFileSystemPath(const char* path)
{
    m_url = PURLCreateWithFileSystemPath(path);
    return static_cast<bool>(m_url);
}

void LCFURL::GetString(char* buffer, uint64_t size) const
{
    PRef<PString> path = PURLCopyFileSystemPath(m_url.Get());
    LCFStringImpl::CopyUTF8(path.Get(), buffer, size);
}

bool LCFDictionary::CreateFromFullPath(const char* path)
{
    m_dictionary.Reset();
    if (!path)
        return false;
    // The first five bytes alone decide: a text starting with "file:" is parsed as a URL, anything
    // else is taken as a path.
    PRef<PURL> url = std::strncmp(path, "file:", 5) == 0 ? PURLCreateWithString(path)
                                                         : PURLCreateWithFileSystemPath(path);
    m_dictionary = PPlistCreateDictionaryFromURL(url.Get(), nullptr);
    return static_cast<bool>(m_dictionary);
}

bool LPlist::CreateFromFile(const char* path)
{
    // Read into a local holder, so that a failure here or in the copy below leaves m_dictionary as
    // it was.
    LCFDictionary file;
    if (!file.CreateFromFullPath(path))
        return false;
    PRef<PDictionary> copy = PDictionaryCreateMutableCopy(file.Get());
    if (!copy)
        return false;
    m_dictionary = static_cast<PRef<PDictionary>&&>(copy);
    return true;
}

bool LPlist::TestKeyExists(const char* key) const
{
    return PDictionaryGetValue(m_dictionary.Get(), key) != nullptr;
}

bool LPlist::GetValue(const char* key, const PObject*& value) const
{
    const PObject* found = PDictionaryGetValue(m_dictionary.Get(), key);
    if (!found)
        return false;
    value = found;
    return true;
}

bool LPlist::ConvertFromValue(LStringLongTemplate<char>& out, const PObject* value)
{
    // The cast gives null both for a null value and for an object of another type, so both return
    // false before the output is touched.
    const PString* string = dynamic_cast<const PString*>(value);
    if (!string)
        return false;
    LCFStringImpl::CopyUTF8(string, out);
    return true;
}

bool LPlist::ConvertFromValue(char* buffer, const PObject* value)
{
    const PString* string = dynamic_cast<const PString*>(value);
    if (!string)
        return false;
    LCFStringImpl::CopyUTF8(string, buffer, 260);
    return true;
}

PRef<PString> LMacNSStringFromString(const char* text)
{
    if (!text)
        return PStringCreateEmpty();
    const uint64_t length = tstrlen(text);
    PRef<PString> string = PStringCreateWithUTF8(text, length);
    if (string)
        return string;
    // The text cut to 259 bytes without its trailing run of non-ASCII bytes
    // (a character cut at the end, typically).
    uint64_t shortened = length < 259 ? length : 259;
    // The whole run goes, even a complete last character. A bad byte further in survives this
    // step: 0x8E followed by "tude" keeps its 5 bytes, is refused again and ends up in the Mac OS
    // Roman reading as "étude".
    while (shortened > 0 && static_cast<unsigned char>(text[shortened - 1]) >= 0x80)
        --shortened;
    if (shortened > 0) {
        string = PStringCreateWithUTF8(text, shortened);
        if (string)
            return string;
    }
    // Uses the full length again, not the shortened one.
    string = PStringCreateWithMacRoman(text, length);
    return string ? string : PStringCreateEmpty();
}

PRef<PString> LMacNSStringFromUnicodeString(const char16_t* text)
{
    PRef<PString> string;
    if (text)
        string = PStringCreateWithUTF16(text, lstrlen(text));
    return string ? string : PStringCreateEmpty();
}
