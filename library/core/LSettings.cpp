/*
 * Keeps named text values in two places: a per-user preferences store, under keys formed as
 * section, slash and name, and an XML document that several processes share. Numbers and the
 * fixed-buffer forms go through the growable-string readers and writers, so key building and
 * missing values are handled in one spot. Secrets take the same path into the store, encrypted and
 * under a name of their own. A change to one shared value takes a file lock, loads the document,
 * edits the tree, checks that the new text reads back and replaces the file in one step. No
 * setting is cached in memory, so each read goes back to the store or the file.
 */
#include "library/core/LSettings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "library/core/LBlowFish.h"
#include "library/core/LCharsets.h"
#include "library/core/LEncoders.h"
#include "library/core/LFile.h"
#include "library/core/LProcess.h"
#include "library/core/LStream.h"
#include "library/core/LVector.h"
#include "library/core/LXML.h"

namespace {

// Long enough for another process's read-modify-write of a small file.
constexpr uint32_t kLSettingsSharedLockMs = 10000;
// A shared settings document is a few lines; anything far larger is not
// ours and is not parsed.
constexpr uint64_t kLSettingsSharedFileLimit = 64ull << 20;

// Copies text into a 260-byte buffer, cut at a character boundary.
void LSettingsCopyCut(char* out, const char* text, bool* cut)
{
    if (!text)
        text = "";
    // The length is measured on the whole text, not on the copy: 259 bytes fit beside the
    // terminator and report no cut, 260 report one. Either output may be null when the caller
    // wants only the other.
    const uint64_t length = std::strlen(text);
    if (out)
        utf8strlcpy(out, text, 260);
    if (cut)
        *cut = length > 259;
}

// When the key is missing, out keeps its old contents, so the caller has to fill in the fallback
// itself. The value from the store is released here, after out has been assigned.
bool LSettingsReadKey(PPreferencesUser user, const char* key, LStringLongTemplate<char>& out)
{
    char* value = PPreferencesCopyValue(nullptr, user, key, nullptr);
    if (!value)
        return false;
    out = value;
    PPreferencesFreeValue(value);
    return true;
}

// Null is written as an empty text and does not remove the key; removal has its own functions.
void LSettingsWriteKey(PPreferencesUser user, const char* key, const char* text)
{
    if (!text)
        text = "";
    PPreferencesSetValue(nullptr, user, key, text, std::strlen(text));
}

void LSettingsWipe(unsigned char* bytes, uint64_t n)
{
    // Writes through a volatile pointer may not be optimised away, which plain writes to memory
    // about to be released could be.
    volatile unsigned char* p = bytes;
    for (uint64_t i = 0; i < n; ++i)
        p[i] = 0;
}

locale_t LSettingsCLocale()
{
    // Made once, on the first call, and kept for the rest of the run. It is null when newlocale
    // fails, so the caller needs a second way to parse.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Element names the XML reader gives back as they were written.
bool LSettingsIsXMLName(const char* text)
{
    if (!text || !*text)
        return false;
    // An XML name may hold digits, '-' and '.', but not start with one: "size2" passes, "2size"
    // does not.
    const unsigned char first = static_cast<unsigned char>(text[0]);
    if ((first >= '0' && first <= '9') || first == '-' || first == '.')
        return false;
    uint64_t n = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, ++n) {
        // Bytes from 0x80 up pass without a closer look, so that names with UTF-8 letters are
        // accepted. A '/' is refused, so a nested section path of the preferences store is no
        // valid section here.
        const unsigned char c = *p;
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.' || c == ':' || c >= 0x80;
        // n is the index of the current byte: the 259th byte has index 258 and passes, the 260th
        // has index 259 and fails.
        if (!ok || n >= 259)
            return false;
    }
    return true;
}

// The lock that every reader (shared) and writer (exclusive) of the shared
// settings takes on a file of its own beside the document. The document is
// replaced by a rename, so a lock on the document itself would be lost
// with the file it was taken on.
class LSettingsSharedLock {
public:
    // The operation is LOCK_SH or LOCK_EX. The constructor may wait up to kLSettingsSharedLockMs
    // for another holder and reports failure only through IsHeld, so a writer must ask before it
    // goes on.
    LSettingsSharedLock(const char* documentPath, int operation)
    {
        LStringLongTemplate<char> path(documentPath);
        path.Append(".lock");
        // O_NOFOLLOW refuses a symbolic link in place of the lock file, O_NONBLOCK keeps the open
        // from hanging on something like a pipe, and O_CLOEXEC keeps the descriptor from programs
        // started meanwhile, which could otherwise hold the lock open.
        m_fd = open(path.GetString(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (m_fd < 0)
            return;
        struct stat info;
        // The order matters: the mode is only looked at when fstat filled it in, and the lock is
        // only tried on a regular file.
        if (fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) ||
            flocktimed(m_fd, operation | LOCK_NB, kLSettingsSharedLockMs) != 0) {
            close(m_fd);
            // Back to -1 so that IsHeld tells the truth and the destructor does not close the same
            // descriptor number again, which might belong to another file by then.
            m_fd = -1;
        }
    }
    // A copy would close the same descriptor twice and drop the lock while the other object still
    // counts on it.
    LSettingsSharedLock(const LSettingsSharedLock&) = delete;
    LSettingsSharedLock& operator=(const LSettingsSharedLock&) = delete;
    ~LSettingsSharedLock()
    {
        // Closing the descriptor gives up the lock, so the object has to live until the read or
        // write it covers is done. The lock file itself stays: if it were removed, two processes
        // could hold locks on two different files of the same name.
        if (m_fd >= 0)
            close(m_fd);
    }
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// A missing file gives the empty document; XML errors keep what was read
// before them. False when the file is there but cannot be read, so that no
// writer replaces it by a document that lost its contents.
bool LSettingsLoadShared(const char* path, LXMLDocument& document)
{
    // Cleared before anything can fail, so a false return always comes with an empty tree and
    // never with values of an earlier load.
    document.children.Clear();
    LStringLongTemplate<char> text;
    PReadFileError error = PReadFileError::None;
    // Only a missing file counts as success here; that is what lets the first write create the
    // document. Other read errors give false.
    if (!LLoadTextAutoChar(path, text, kLSettingsSharedFileLimit, &error))
        return error == PReadFileError::Missing;
    LProcessInterfaceVoid never;
    LXMLLoaderTemplate<char> loader(text.GetString(), nullptr, &never);
    document.LoadData(loader);
    return true;
}

void LSettingsParseShared(const char* data, uint64_t size, LXMLDocument& document)
{
    // Every early return below leaves the document empty; there is no other sign of failure.
    document.children.Clear();
    LStringLongTemplate<char> text;
    // Bytes as a file holds them, zeros included: a UTF-16 text has many.
    if (size > kLSettingsSharedFileLimit || !text.GrowToSize(size + 1))
        return;
    if (size)
        std::memcpy(text.GetBuffer(), data, size);
    // The bytes were copied behind the string's back, so it must be told its length. Without this
    // the conversion would not know where a text with zeros in it ends.
    text.SetLength(size);
    if (!LConvertTextAutoChar(text))
        return;
    LProcessInterfaceVoid never;
    LXMLLoaderTemplate<char> loader(text.GetString(), nullptr, &never);
    document.LoadData(loader);
}

void LSettingsSetCipherKey(LBlowFish& fish, const char* phrase)
{
    // Encrypting and decrypting both set their key here, so a null or empty phrase is replaced in
    // the same way on both sides and the two keys agree.
    fish.SetKey(phrase && *phrase ? phrase : kLSettingPassPhraseDefault);
}

// Drops the elements whose name the reader would not take back (a damaged
// file can leave one, such as "<\""): written again, such an element would
// end the reading there and hide every value after it.
void LSettingsPruneShared(LXMLElement& element)
{
    for (LListDeleteIterator<LXMLElement> it(element.children); it.IsValid();) {
        LXMLElement* child = it.Get();
        // Elements without a name, and those whose name starts with '?' or '!', are kept: they are
        // not values and the name rule does not apply to them.
        if (child->name && child->name[0] != '?' && child->name[0] != '!' &&
            !LSettingsIsXMLName(child->name)) {
            it.Delete();
            // Next is left out after a deletion, because Delete has already moved the iterator on;
            // calling both would skip a sibling unchecked.
            continue;
        }
        if (child->name)
            LSettingsPruneShared(*child);
        it.Next();
    }
}

// Sets the attribute "value" of the name's element in the section's
// element, each the first of its name or appended at the end.
bool LSettingsSetShared(LXMLDocument& document, const char* section, const char* name, const char* text)
{
    // For section "ui", name "size" and text "12" the tree ends up with an element "ui" holding an
    // element "size" whose attribute "value" is "12". The names are not checked here, so callers
    // pass only names that LSettingsIsXMLName accepts.
    LXMLElement* element = document.GetElement(section);
    if (!element) {
        element = new (std::nothrow) LXMLElement(section);
        // Either the element or its copy of the name may fail to be allocated. An element without
        // a name could never be found again, so it is dropped too; deleting null does nothing.
        if (!element || !element->name) {
            delete element;
            return false;
        }
        // From here on the element belongs to the document. If the item below cannot be made, the
        // empty section stays in the tree, so a caller must not save a tree for which this
        // function gave false.
        document.children.AddTail(element);
    }
    LXMLElement* item = element->GetElement(name);
    if (!item) {
        item = new (std::nothrow) LXMLElement(name);
        if (!item || !item->name) {
            delete item;
            return false;
        }
        element->children.AddTail(item);
    }
    item->attributes.SetString("value", text ? text : "");
    return true;
}

const LXMLElement* LSettingsFindShared(const LXMLDocument& document, const char* section,
                                       const char* name);

// Whether the saved text, read as the readers read it, finds the value.
bool LSettingsReadsBack(const LStringLongTemplate<char>& saved, const char* section, const char* name,
                        const char* text)
{
    // The check takes the same route as a real load, character set detection included, instead of
    // looking at the tree in memory, which would find the value even if its text could not be
    // read.
    LXMLDocument check;
    LSettingsParseShared(saved.GetString(), saved.GetLength(), check);
    const LXMLElement* item = LSettingsFindShared(check, section, name);
    const char* value = item ? item->attributes.GetString("value", nullptr) : nullptr;
    // Null text is compared as empty, just as LSettingsSetShared stores it.
    return value && std::strcmp(value, text ? text : "") == 0;
}

// The sections and values of from that have proper names, as plain
// elements with only their "value", into an empty document.
void LSettingsCopyValues(const LXMLDocument& from, LXMLDocument& to)
{
    for (const LXMLElement* section = from.children.GetHead(); section; section = section->next) {
        // A section enters the copy with its first copied value. A name that is already there
        // therefore means an earlier section supplied values, and the later one is skipped whole,
        // as a lookup by name stops at the first.
        if (!LSettingsIsXMLName(section->name) || to.GetElement(section->name))
            continue;
        for (const LXMLElement* item = section->children.GetHead(); item; item = item->next) {
            // Items without the attribute are left out, and of two items with one name the first
            // that has a value wins. Other attributes and deeper elements are not carried over.
            const char* value = item->attributes.GetString("value", nullptr);
            if (value && LSettingsIsXMLName(item->name) &&
                !(to.GetElement(section->name) && to.GetElement(section->name)->GetElement(item->name)))
                LSettingsSetShared(to, section->name, item->name, value);
        }
    }
}

// Takes no lock: the caller must hold the exclusive one. The file is made readable and writable
// for its owner only.
bool LSettingsSaveShared(const char* path, const LXMLDocument& document)
{
    LStringLongTemplate<char> text;
    document.SaveToString(text);
    return LWriteFileAtomic(path, text.GetString(), text.GetLength(), 0600);
}

// Null when the section or the item is missing. The result points into the document and must not
// be used after the document is changed or gone.
const LXMLElement* LSettingsFindShared(const LXMLDocument& document, const char* section,
                                       const char* name)
{
    const LXMLElement* element = document.GetElement(section);
    return element ? element->GetElement(name) : nullptr;
}

} // namespace

// --- Keys ---

bool LSettingMakeKey(LStringLongTemplate<char>& out, const char* section, const char* name)
{
    // Emptied first, so a refused key leaves an empty text; _LSettingDeleteSection depends on
    // that.
    out.Empty();
    if (!section)
        section = "";
    if (!name)
        name = "";
    const uint64_t sectionLength = std::strlen(section);
    // A section that ends in a slash gets no second one: "ui" and "ui/" with the name "size" both
    // give "ui/size". An empty section gives "/size", so a key always holds a slash.
    const bool joined = sectionLength > 0 && section[sectionLength - 1] == '/';
    // The separator is counted along with both parts. A key of exactly kLSettingKeyLimit bytes is
    // allowed; a longer one is refused whole, since cut keys of different settings could become
    // the same.
    if (sectionLength + (joined ? 0 : 1) + std::strlen(name) > kLSettingKeyLimit)
        return false;
    out.Append(section);
    if (!joined)
        out.Append('/');
    out.Append(name);
    return true;
}

// out must hold 260 bytes. The name "token" becomes "__token", which keeps a secret apart from a
// plain value of the same name in the same section.
bool LSettingMakePasswordName(char* out, const char* name)
{
    if (!name)
        name = "";
    const uint64_t length = std::strlen(name);
    // The longest name is 257 bytes: with the two underscores that is 259, and the terminator
    // fills the buffer.
    if (length + 2 > 259) {
        out[0] = 0;
        return false;
    }
    out[0] = '_';
    out[1] = '_';
    // One byte more than the length, to bring the terminator along.
    std::memcpy(out + 2, name, length + 1);
    return true;
}

void _LSettingMakePrimaryKeyFromPath(char* out, const char* path)
{
    if (!path)
        path = "";
    uint64_t end = std::strlen(path);
    // One trailing slash is ignored, so "a/b" and "a/b/" both give "b". The path "/" gives an
    // empty component, and so does "a//", as only one slash is dropped.
    if (end > 0 && path[end - 1] == '/')
        --end;
    uint64_t start = end;
    while (start > 0 && path[start - 1] != '/')
        --start;
    LStringLongTemplate<char> component(path, start, end - start);
    utf8strlcpy(out, component.GetString(), 260);
}

// --- The store for a given user ---

bool _LSettingGetString(PPreferencesUser user, const char* section, const char* name,
                        const char* fallback, LStringLongTemplate<char>& string)
{
    // The string is set on every path: to the stored value, or to the fallback when the key is
    // missing or too long. The result tells these apart, which matters when the stored value
    // equals the fallback.
    LStringLongTemplate<char> key;
    if (LSettingMakeKey(key, section, name) && LSettingsReadKey(user, key.GetString(), string))
        return true;
    string = fallback ? fallback : "";
    return false;
}

bool _LSettingGetString(PPreferencesUser user, const char* section, const char* name,
                        const char* fallback, char* buffer, bool* cut)
{
    // The cut flag covers a long fallback as well as a long stored value, while the result only
    // says whether the key was found, not whether its text fitted.
    LStringLongTemplate<char> text;
    const bool found = _LSettingGetString(user, section, name, fallback, text);
    LSettingsCopyCut(buffer, text.GetString(), cut);
    return found;
}

void _LSettingSetString(PPreferencesUser user, const char* section, const char* name,
                        const char* text)
{
    LStringLongTemplate<char> key;
    // A section and name that are too long together are dropped without a report; reading them
    // back then gives the fallback.
    if (LSettingMakeKey(key, section, name))
        LSettingsWriteKey(user, key.GetString(), text);
}

void _LSettingDeleteItem(PPreferencesUser user, const char* section, const char* name)
{
    LStringLongTemplate<char> key;
    if (LSettingMakeKey(key, section, name))
        PPreferencesRemoveValue(nullptr, user, key.GetString());
}

void _LSettingDeleteSection(PPreferencesUser user, const char* section)
{
    if (!section)
        return;
    // The prefix of the section's keys as LSettingMakeKey forms them.
    LStringLongTemplate<char> prefix;
    // With an empty name the key is the bare prefix: "ui" gives "ui/", which matches "ui/size" and
    // "ui/a/b" but not "uix/size".
    LSettingMakeKey(prefix, section, "");
    // A section too long for a key leaves the prefix empty, and an empty prefix would match every
    // key of the user.
    if (!prefix.IsEmpty())
        PPreferencesRemoveValuesWithPrefix(nullptr, user, prefix.GetString());
}

bool _LSettingTestKeyExists(PPreferencesUser user, const char* key)
{
    // The key is the full one, section and slash included, as LSettingMakeKey forms it.
    return PPreferencesHasValue(nullptr, user, key);
}

// Stores one key for each level of the path that ends in a slash, with the level's own name as its
// value. "a/b/" stores "a/" with "a" and "a/b/" with "b"; for "a/b" only the first is stored, as
// "b" has no slash after it.
bool _LSettingMakeParentKeyPath(PPreferencesUser user, const char* path)
{
    if (!path)
        return true;
    while (*path == '/')
        ++path;
    uint64_t componentStart = 0;
    for (uint64_t i = 0; path[i]; ++i) {
        if (path[i] != '/')
            continue;
        const uint64_t componentEnd = i;
        // A run of slashes ends one level, not several: in "a//b/" the first key is "a//" with the
        // value "a", and the next component starts at "b".
        while (path[i + 1] == '/')
            ++i;
        // Keys only grow from here, so once one is over the limit the deeper levels are too.
        if (i + 1 > kLSettingKeyLimit)
            break;
        LStringLongTemplate<char> key(path, 0, i + 1);
        LStringLongTemplate<char> component(path, componentStart, componentEnd - componentStart);
        // Test and store in one step: a level another process marked stays.
        PPreferencesAddValue(nullptr, user, key.GetString(), component.GetString(),
                             component.GetLength());
        componentStart = i + 1;
    }
    return true;
}

// --- The current user ---

bool _LUserSettingGetString(const char* section, const char* name, const char* fallback,
                            char* buffer, bool* cut)
{
    return _LSettingGetString(kLSettingCurrentUser, section, name, fallback, buffer, cut);
}

bool _LUserSettingGetString(const char* section, const char* name, const char* fallback,
                            LStringLongTemplate<char>& string)
{
    return _LSettingGetString(kLSettingCurrentUser, section, name, fallback, string);
}

void LUserSettingSetString(const char* section, const char* name, const char* text)
{
    _LSettingSetString(kLSettingCurrentUser, section, name, text);
}

template <>
int LUserSettingGet<int>(const char* section, const char* name, int fallback)
{
    LStringLongTemplate<char> text;
    // The text is asked for with an empty fallback, so a missing key and one stored empty both
    // lead to the caller's number.
    if (!_LUserSettingGetString(section, name, "", text) || text.IsEmpty())
        return fallback;
    // The number is parsed with 64 bits and its low 32 are kept: "4294967295" comes back as -1, so
    // a value written as unsigned keeps its bits.
    return static_cast<int32_t>(static_cast<uint32_t>(ttoi64template(text.GetString())));
}

template <>
long LUserSettingGet<long>(const char* section, const char* name, long fallback)
{
    LStringLongTemplate<char> text;
    if (!_LUserSettingGetString(section, name, "", text) || text.IsEmpty())
        return fallback;
    return static_cast<long>(ttoi64template(text.GetString()));
}

template <>
double LUserSettingGet<double>(const char* section, const char* name, double fallback)
{
    LStringLongTemplate<char> text;
    if (!_LUserSettingGetString(section, name, "", text) || text.IsEmpty())
        return fallback;
    // Stored numbers use '.', whatever the user's locale.
    const locale_t locale = LSettingsCLocale();
    // A text that does not start with a number gives 0, not the fallback. Without the "C" locale
    // the process's own decides on the decimal sign.
    return locale ? strtod_l(text.GetString(), nullptr, locale) : std::strtod(text.GetString(), nullptr);
}

void LSettingSetInt(const char* section, const char* name, int value)
{
    LStringLongTemplate<char> text;
    text.sprintf("%d", value);
    LUserSettingSetString(section, name, text.GetString());
}

bool LUserSettingTestKeyFullPathExists(const char* key)
{
    return _LSettingTestKeyExists(kLSettingCurrentUser, key);
}

// Looks for the plain value only. A secret is stored under its prefixed name, so this gives false
// for a name that has nothing but a secret.
bool LUserSettingTestExists(const char* section, const char* name)
{
    LStringLongTemplate<char> key;
    return LSettingMakeKey(key, section, name) && LUserSettingTestKeyFullPathExists(key.GetString());
}

void LUserSettingDeleteItem(const char* section, const char* name)
{
    // Both forms of the setting go, the plain value and the secret, so a deleted name leaves no
    // secret behind. If the prefixed name would be too long, no secret can have been stored under
    // it.
    _LSettingDeleteItem(kLSettingCurrentUser, section, name);
    char password[260];
    if (LSettingMakePasswordName(password, name))
        _LSettingDeleteItem(kLSettingCurrentUser, section, password);
}

void LUserSettingDeleteSection(const char* section)
{
    // Secrets of the section go as well, since their keys start with the same prefix.
    _LSettingDeleteSection(kLSettingCurrentUser, section);
}

// --- Secrets ---

void LSettingGetPassPhrase(LStringLongTemplate<char>& out)
{
    // An empty phrase would key nothing at all: the default stands in.
    if (!_LUserSettingGetString(kLSettingPassPhraseSection, kLSettingPassPhraseName,
                                kLSettingPassPhraseDefault, out) ||
        out.IsEmpty())
        out = kLSettingPassPhraseDefault;
}

// The text is bound to the phrase that is set at this moment. Once the user's phrase changes,
// LSettingDecrypt works with the new one and does not give back texts encrypted before.
void LSettingEncrypt(LStringLongTemplate<char>& out, const char* text)
{
    LStringLongTemplate<char> phrase;
    LSettingGetPassPhrase(phrase);
    LSettingEncryptWithPhrase(out, text, phrase.GetString());
    LSettingsWipe(reinterpret_cast<unsigned char*>(phrase.GetBuffer()), phrase.GetLength());
}

void LSettingEncryptWithPhrase(LStringLongTemplate<char>& out, const char* text, const char* phrase)
{
    // out is emptied before text is read, so text must not point into it. Empty text stays empty
    // and is not encrypted, which the decrypting side mirrors.
    out.Empty();
    if (!text || !*text)
        return;
    const uint64_t n = std::strlen(text);
    // Rounds up to whole 8-byte cipher blocks, always with room for at least one zero: 5 bytes
    // take 8, 7 take 8, and 8 take 16.
    const uint64_t size = (n + 8) & ~uint64_t(7);
    LArray<unsigned char> area;
    if (!area.SetArrayCapacityLarge(size))
        return;
    // The zeros after the text are encrypted with it and end the string again after decrypting.
    std::memset(area.Get(), 0, size);
    std::memcpy(area.Get(), text, n);
    LBlowFish fish;
    LSettingsSetCipherKey(fish, phrase);
    fish.Encode(area.Get(), size);
    LBase64Encode(area.Get(), size, out, 0);
    LSettingsWipe(area.Get(), size);
}

void LSettingDecrypt(LStringLongTemplate<char>& string)
{
    if (string.IsEmpty())
        return;
    LStringLongTemplate<char> phrase;
    LSettingGetPassPhrase(phrase);
    LSettingDecryptWithPhrase(string, phrase.GetString());
    LSettingsWipe(reinterpret_cast<unsigned char*>(phrase.GetBuffer()), phrase.GetLength());
}

void LSettingDecryptWithPhrase(LStringLongTemplate<char>& string, const char* phrase)
{
    if (string.IsEmpty())
        return;
    LSizedArray<unsigned char> decoded;
    LBase64Decode(string.GetString(), string.GetLength(), decoded);
    const uint64_t count = decoded.GetSize();
    // Text made by LSettingEncryptWithPhrase already decodes to whole blocks, so 16 stays 16.
    // Anything else is filled up with zeros, 13 to 16, because the cipher works on full blocks.
    const uint64_t size = (count + 7) & ~uint64_t(7);
    LArray<unsigned char> area;
    // When nothing can be decoded or memory runs out, the string is emptied, so a caller never
    // takes the encoded text for the secret.
    if (count == 0 || !area.SetArrayCapacityLarge(size + 1)) {
        string.Empty();
        return;
    }
    std::memset(area.Get(), 0, size + 1);
    std::memcpy(area.Get(), decoded.Get(), count);
    LSettingsWipe(decoded.Get(), count);
    LBlowFish fish;
    LSettingsSetCipherKey(fish, phrase);
    fish.Decode(area.Get(), size);
    // Wiped before the assignment, which may change the string's length or buffer and leave old
    // bytes out of reach.
    LSettingsWipe(reinterpret_cast<unsigned char*>(string.GetBuffer()), string.GetLength());
    // The area ends with a zero of its own: a secret without one stops there.
    string = reinterpret_cast<const char*>(area.Get());
    // The extra byte at the end is left out, as it has been zero all along.
    LSettingsWipe(area.Get(), size);
}

void LSettingDecrypt(char* buffer, bool* cut)
{
    // Set before the early return, so the flag is defined for an empty buffer too. The buffer must
    // hold 260 bytes whatever the length of its present text, since the result is copied back into
    // it.
    if (cut)
        *cut = false;
    if (!buffer || !buffer[0])
        return;
    LStringLongTemplate<char> text(buffer);
    LSettingDecrypt(text);
    LSettingsCopyCut(buffer, text.GetString(), cut);
}

void LUserSettingSetPassword(const char* section, const char* name, const char* secret)
{
    char password[260];
    // A name too long for the prefix stores nothing; LUserSettingGetPassword refuses the same
    // names.
    if (!LSettingMakePasswordName(password, name))
        return;
    LStringLongTemplate<char> stored;
    LSettingEncrypt(stored, secret);
    _LSettingSetString(kLSettingCurrentUser, section, password, stored.GetString());
}

void LUserSettingSetPassword(const char* section, const char* name,
                             const LStringLongTemplate<char>& secret)
{
    // The secret is taken as a C string, so it ends at its first zero byte.
    LUserSettingSetPassword(section, name, secret.GetString());
}

bool LUserSettingGetPassword(const char* section, const char* name, const char* fallback,
                             LStringLongTemplate<char>& out)
{
    char password[260];
    if (!LSettingMakePasswordName(password, name)) {
        out.Empty();
        return false;
    }
    const bool found = _LSettingGetString(kLSettingCurrentUser, section, password, "", out);
    if (!out.IsEmpty())
        LSettingDecrypt(out);
    // True means that the key exists; out can still be empty, for an empty secret or one that
    // could not be decoded.
    return found;
}

bool LUserSettingGetPassword(const char* section, const char* name, const char* fallback,
                             char* out, bool* cut)
{
    // Through the growable form: the stored text of a secret that fits 259
    // bytes is itself longer than that.
    LStringLongTemplate<char> secret;
    // A secret of 259 bytes is padded to 264 and takes 352 characters in base64, so a 260-byte
    // buffer could not even hold its stored form.
    const bool found = LUserSettingGetPassword(section, name, fallback, secret);
    LSettingsCopyCut(out, secret.GetString(), cut);
    LSettingsWipe(reinterpret_cast<unsigned char*>(secret.GetBuffer()), secret.GetLength());
    return found;
}

// --- LSharedSettingsRecord ---

LSharedSettingsRecord::LSharedSettingsRecord(PPreferencesUser recordUser, const char* path)
    : user(recordUser)
{
    // An empty sectionPath marks a record that cannot be used. It stays so when the path is too
    // long, and GetString and SetString test for it first.
    primaryKey[0] = 0;
    sectionPath[0] = 0;
    if (!path)
        path = "";
    const uint64_t length = std::strlen(path);
    const bool slash = length > 0 && path[length - 1] == '/';
    // Room is kept for the closing slash: a path without one may have 258 bytes, one with it 259.
    // "apps/demo" gives the section path "apps/demo/" and the primary key "demo".
    if (length + (slash ? 0 : 1) > 259)
        return;
    std::memcpy(sectionPath, path, length);
    if (!slash)
        sectionPath[length] = '/';
    sectionPath[length + (slash ? 0 : 1)] = 0;
    _LSettingMakePrimaryKeyFromPath(primaryKey, sectionPath);
}

bool LSharedSettingsRecord::GetString(const char* name, LStringLongTemplate<char>& string) const
{
    if (!sectionPath[0]) {
        string.Empty();
        return false;
    }
    // The section path ends in a slash, so LSettingMakeKey joins the name to it without adding
    // another.
    return _LSettingGetString(user, sectionPath, name, "", string);
}

bool LSharedSettingsRecord::GetString(const char* name, char* buffer, bool* cut) const
{
    LStringLongTemplate<char> text;
    const bool found = GetString(name, text);
    LSettingsCopyCut(buffer, text.GetString(), cut);
    return found;
}

void LSharedSettingsRecord::SetString(const char* name, const char* text) const
{
    if (!sectionPath[0])
        return;
    // The levels above the value are marked on each write, since another process may have deleted
    // them meanwhile. For "apps/demo/" these are "apps/" and "apps/demo/".
    _LSettingMakeParentKeyPath(user, sectionPath);
    _LSettingSetString(user, sectionPath, name, text);
}

// --- Shared settings ---

bool LSharedSettingsGetFilePath(char* out)
{
    // out must hold 260 bytes and is an empty text on failure.
    char folder[260];
    if (!LFile::GetUserDataFolderAppSubFolder("Shared", folder)) {
        out[0] = 0;
        return false;
    }
    if (!LFile::_MakeFilePath(out, folder, "SharedSettings.xml", "")) {
        out[0] = 0;
        return false;
    }
    return true;
}

bool LSharedSettingsLoadFromFile(const char* path, LXMLDocument& document)
{
    if (!path || !*path) {
        document.children.Clear();
        return false;
    }
    // Takes no lock, as the path may be any file. A missing file gives true and an empty document.
    return LSettingsLoadShared(path, document);
}

void LSharedSettingsLoadFromData(const char* data, uint64_t size, LXMLDocument& document)
{
    LSettingsParseShared(data, size, document);
}

bool LSharedSettingsLoad(LXMLDocument& document)
{
    char path[260];
    if (!LSharedSettingsGetFilePath(path)) {
        document.children.Clear();
        return false;
    }
    // Without the lock the file is read all the same: it is only ever
    // replaced whole.
    LSettingsSharedLock lock(path, LOCK_SH);
    return LSettingsLoadShared(path, document);
}

bool LSharedSettingsSave(const LXMLDocument& document)
{
    char path[260];
    if (!LSharedSettingsGetFilePath(path))
        return false;
    LSettingsSharedLock lock(path, LOCK_EX);
    // Replaces the whole document, so values that others stored since the caller loaded it are
    // lost. To change a single value, LSharedSettingSetString reads and writes under one lock.
    return lock.IsHeld() && LSettingsSaveShared(path, document);
}

bool LSharedSettingSetString(const char* section, const char* name, const char* text)
{
    char path[260];
    if (!LSettingsIsXMLName(section) || !LSettingsIsXMLName(name) || !LSharedSettingsGetFilePath(path))
        return false;
    // One lock across reading, changing and writing: no other writer's
    // change is lost in between.
    LSettingsSharedLock lock(path, LOCK_EX);
    LXMLDocument document;
    // A file that is there but cannot be read ends the call, since writing now would replace its
    // values with just the new one.
    if (!lock.IsHeld() || !LSettingsLoadShared(path, document))
        return false;
    LSettingsPruneShared(document);
    if (!LSettingsSetShared(document, section, name, text))
        return false;
    LStringLongTemplate<char> saved;
    document.SaveToString(saved);
    // A damaged file leaves a tree whose text may not read back past the
    // damage, which would hide the change: then only the values that read
    // back are kept, each as a plain element.
    if (!LSettingsReadsBack(saved, section, name, text)) {
        LXMLDocument readable;
        // The saved text is parsed, not the tree copied, because only this shows which values a
        // reader can still reach.
        LSettingsParseShared(saved.GetString(), saved.GetLength(), readable);
        LXMLDocument clean;
        LSettingsCopyValues(readable, clean);
        // Set again, because the failed check means the new value may not be among those copied.
        if (!LSettingsSetShared(clean, section, name, text))
            return false;
        clean.SaveToString(saved);
        // If the text still does not come back unchanged, the file is left as it was.
        if (!LSettingsReadsBack(saved, section, name, text))
            return false;
    }
    // Writes the very text that passed the check, with the lock still held.
    return LWriteFileAtomic(path, saved.GetString(), saved.GetLength(), 0600);
}

bool _LSharedSettingGetString(const char* section, const char* name, const char* fallback,
                              LStringLongTemplate<char>& string)
{
    char path[260];
    if (LSettingsIsXMLName(section) && LSettingsIsXMLName(name) && LSharedSettingsGetFilePath(path)) {
        LXMLDocument document;
        LSettingsSharedLock lock(path, LOCK_SH);
        // The result is not needed: a failed load leaves the document empty, so the lookup finds
        // nothing and the fallback is used. The lock is not tested either, as in
        // LSharedSettingsLoad.
        LSettingsLoadShared(path, document);
        const LXMLElement* item = LSettingsFindShared(document, section, name);
        const char* value = item ? item->attributes.GetString("value", nullptr) : nullptr;
        // An empty value counts as found; only a missing attribute leads to the fallback. The
        // pointer belongs to the document, so the string is assigned before the document goes out
        // of scope.
        if (value) {
            string = value;
            return true;
        }
    }
    string = fallback ? fallback : "";
    return false;
}

bool _LSharedSettingGetString(const char* section, const char* name, const char* fallback,
                              char* buffer, bool* cut)
{
    LStringLongTemplate<char> text;
    const bool found = _LSharedSettingGetString(section, name, fallback, text);
    LSettingsCopyCut(buffer, text.GetString(), cut);
    return found;
}
