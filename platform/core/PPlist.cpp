#include "platform/core/PPlist.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include "platform/files/PReadFile.h"
#include "platform/files/PReadFilePrivate.h"

struct PPlistFactory {
    template <class T, class... A>
    static PRef<T> Make(A&&... args)
    {
        return PRef<T>::Adopt(new (std::nothrow) T(static_cast<A&&>(args)...));
    }
};

PRef<PNumber> PNumberCreateInteger(int64_t value)
{
    return PPlistFactory::Make<PNumber>(false, value, static_cast<double>(value));
}

PRef<PNumber> PNumberCreateReal(double value)
{
    return PPlistFactory::Make<PNumber>(true, int64_t(0), value);
}

PRef<PBoolean> PBooleanCreate(bool value)
{
    return PPlistFactory::Make<PBoolean>(value);
}

PRef<PDate> PDateCreate(const char* text)
{
    return PPlistFactory::Make<PDate>(std::string(text ? text : ""));
}

PRef<PData> PDataCreate(const uint8_t* bytes, size_t count)
{
    if (!bytes && count)
        return PRef<PData>();
    return PPlistFactory::Make<PData>(std::vector<uint8_t>(bytes, bytes + count));
}

bool PNumberGetInteger(const PNumber* number, int64_t* value)
{
    if (!number || number->IsReal())
        return false;
    if (value)
        *value = number->GetInteger();
    return true;
}

bool PNumberGetReal(const PNumber* number, double* value)
{
    if (!number)
        return false;
    if (value)
        *value = number->GetReal();
    return true;
}

size_t PArrayGetCount(const PArray* array)
{
    return array ? array->GetValues().size() : 0;
}

const PObject* PArrayGetValueAtIndex(const PArray* array, size_t index)
{
    if (!array || index >= array->GetValues().size())
        return nullptr;
    return array->GetValues()[index].Get();
}

PRef<PDictionary> PDictionaryCreateMutable()
{
    return PPlistFactory::Make<PDictionary>(true, std::map<std::string, PRef<PObject>>());
}

PRef<PDictionary> PDictionaryCreateMutableCopy(const PDictionary* dictionary)
{
    if (!dictionary)
        return PRef<PDictionary>();
    return PPlistFactory::Make<PDictionary>(true, std::map<std::string, PRef<PObject>>(dictionary->m_entries));
}

bool PDictionaryIsMutable(const PDictionary* dictionary)
{
    return dictionary && dictionary->IsMutable();
}

size_t PDictionaryGetCount(const PDictionary* dictionary)
{
    return dictionary ? dictionary->m_entries.size() : 0;
}

const PObject* PDictionaryGetValue(const PDictionary* dictionary, const char* key)
{
    if (!dictionary || !key)
        return nullptr;
    const auto found = dictionary->m_entries.find(key);
    return found == dictionary->m_entries.end() ? nullptr : found->second.Get();
}

void PDictionaryApplyFunction(const PDictionary* dictionary, PDictionaryApplier applier, void* context)
{
    if (!dictionary || !applier)
        return;
    for (const auto& [key, value] : dictionary->m_entries)
        applier(key.c_str(), value.Get(), context);
}

bool PDictionarySetValue(PDictionary* dictionary, const char* key, PObject* value)
{
    if (!dictionary || !dictionary->m_mutable || !key || !value)
        return false;
    dictionary->m_entries[key].Set(value);
    return true;
}

bool PDictionaryRemoveValue(PDictionary* dictionary, const char* key)
{
    if (!dictionary || !dictionary->m_mutable || !key)
        return false;
    return dictionary->m_entries.erase(key) > 0;
}

const char* PPlistErrorText(PPlistError error)
{
    switch (error) {
    case PPlistError::None: return "no error";
    case PPlistError::CannotOpen: return "the file cannot be read";
    case PPlistError::NotAFile: return "the path names no regular file";
    case PPlistError::TooLarge: return "the file is too large for a property list";
    case PPlistError::NotXML: return "the file is not well-formed XML";
    case PPlistError::NotPlist: return "the XML document is not a property list";
    case PPlistError::BadValue: return "a property-list value is malformed";
    case PPlistError::EntityRef: return "the property list uses an entity reference";
    case PPlistError::TooDeep: return "the property list is nested too deeply";
    case PPlistError::NotDictionary: return "the property list is not a dictionary";
    }
    return "unknown error";
}

namespace {

template <class T>
PRef<PObject> AsObject(const PRef<T>& value)
{
    PRef<PObject> object;
    object.Set(value.Get());
    return object;
}

bool IsName(const xmlNode* node, const char* name)
{
    return xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string Trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(text[begin]))
        ++begin;
    while (end > begin && IsSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

class PlistReader {
public:
    PRef<PObject> ReadDocument(xmlDoc* document);
    PPlistError GetError() const { return m_error; }

private:
    PRef<PObject> ReadValue(const xmlNode* element, int depth);
    PRef<PObject> ReadArray(const xmlNode* element, int depth);
    PRef<PObject> ReadDictionary(const xmlNode* element, int depth);
    PRef<PObject> ReadInteger(const std::string& text);
    PRef<PObject> ReadReal(const std::string& text);
    PRef<PObject> ReadData(const std::string& text);
    // The character content of an element that holds only text.
    bool GetText(const xmlNode* element, std::string& text);
    // The element children of a container; false on stray text or entity
    // references.
    bool NextElement(const xmlNode*& node);
    // True for the nodes that are skipped wherever they stand (comments,
    // processing instructions); any other node fails the document.
    bool SkipNonContent(const xmlNode* node);

    // Keeps the first reason.
    PRef<PObject> Fail(PPlistError error)
    {
        if (m_error == PPlistError::None)
            m_error = error;
        return PRef<PObject>();
    }

    PPlistError m_error = PPlistError::None;
};

bool PlistReader::SkipNonContent(const xmlNode* node)
{
    switch (node->type) {
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
        return true;
    case XML_ENTITY_REF_NODE:
        Fail(PPlistError::EntityRef);
        return false;
    default:
        Fail(PPlistError::BadValue);
        return false;
    }
}

bool PlistReader::GetText(const xmlNode* element, std::string& text)
{
    for (const xmlNode* child = element->children; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            if (child->content)
                text += reinterpret_cast<const char*>(child->content);
        } else if (!SkipNonContent(child)) {
            return false;
        }
    }
    return true;
}

bool PlistReader::NextElement(const xmlNode*& node)
{
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE)
            return true;
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            for (const xmlChar* p = node->content; p && *p; ++p)
                if (!IsSpace(static_cast<char>(*p))) {
                    Fail(PPlistError::BadValue);
                    return false;
                }
        } else if (!SkipNonContent(node)) {
            return false;
        }
    }
    return true;
}

PRef<PObject> PlistReader::ReadDocument(xmlDoc* document)
{
    const xmlNode* root = xmlDocGetRootElement(document);
    if (!root)
        return Fail(PPlistError::NotPlist);
    if (!IsName(root, "plist"))
        return ReadValue(root, 0);
    const xmlNode* node = root->children;
    if (!NextElement(node))
        return PRef<PObject>();
    if (!node)
        return Fail(PPlistError::NotPlist);
    const xmlNode* value = node;
    node = node->next;
    if (!NextElement(node))
        return PRef<PObject>();
    if (node)
        return Fail(PPlistError::NotPlist);
    return ReadValue(value, 0);
}

PRef<PObject> PlistReader::ReadValue(const xmlNode* element, int depth)
{
    if (IsName(element, "dict"))
        return ReadDictionary(element, depth + 1);
    if (IsName(element, "array"))
        return ReadArray(element, depth + 1);
    std::string text;
    if (!GetText(element, text))
        return PRef<PObject>();
    if (IsName(element, "string")) {
        PRef<PString> string = PStringCreateWithUTF8(text.data(), text.size());
        if (!string)
            return Fail(PPlistError::BadValue);
        return AsObject(string);
    }
    if (IsName(element, "integer"))
        return ReadInteger(Trimmed(text));
    if (IsName(element, "real"))
        return ReadReal(Trimmed(text));
    if (IsName(element, "true") || IsName(element, "false")) {
        if (!Trimmed(text).empty())
            return Fail(PPlistError::BadValue);
        return AsObject(PBooleanCreate(IsName(element, "true")));
    }
    if (IsName(element, "date")) {
        const std::string date = Trimmed(text);
        if (date.empty())
            return Fail(PPlistError::BadValue);
        return AsObject(PDateCreate(date.c_str()));
    }
    if (IsName(element, "data"))
        return ReadData(text);
    return Fail(PPlistError::BadValue);
}

PRef<PObject> PlistReader::ReadArray(const xmlNode* element, int depth)
{
    if (depth > kPPlistMaxDepth)
        return Fail(PPlistError::TooDeep);
    std::vector<PRef<PObject>> values;
    for (const xmlNode* node = element->children;; node = node->next) {
        if (!NextElement(node))
            return PRef<PObject>();
        if (!node)
            break;
        PRef<PObject> value = ReadValue(node, depth);
        if (!value)
            return Fail(PPlistError::BadValue);
        values.push_back(std::move(value));
    }
    return AsObject(PPlistFactory::Make<PArray>(std::move(values)));
}

PRef<PObject> PlistReader::ReadDictionary(const xmlNode* element, int depth)
{
    if (depth > kPPlistMaxDepth)
        return Fail(PPlistError::TooDeep);
    std::map<std::string, PRef<PObject>> entries;
    for (const xmlNode* node = element->children;; node = node->next) {
        if (!NextElement(node))
            return PRef<PObject>();
        if (!node)
            break;
        if (!IsName(node, "key"))
            return Fail(PPlistError::BadValue);
        std::string key;
        if (!GetText(node, key))
            return PRef<PObject>();
        node = node->next;
        if (!NextElement(node))
            return PRef<PObject>();
        if (!node)
            return Fail(PPlistError::BadValue);
        PRef<PObject> value = ReadValue(node, depth);
        if (!value)
            return Fail(PPlistError::BadValue);
        entries[key] = std::move(value);
    }
    return AsObject(PPlistFactory::Make<PDictionary>(false, std::move(entries)));
}

PRef<PObject> PlistReader::ReadInteger(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    int base = 10;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    uint64_t magnitude = 0;
    const auto [last, result] = std::from_chars(p, end, magnitude, base);
    if (p == end || result != std::errc() || last != end)
        return Fail(PPlistError::BadValue);
    const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
    if (magnitude > limit)
        return Fail(PPlistError::BadValue);
    const int64_t value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return AsObject(PNumberCreateInteger(value));
}

PRef<PObject> PlistReader::ReadReal(const std::string& text)
{
    const char* p = text.data();
    const char* end = p + text.size();
    if (p < end && *p == '+')
        ++p;
    double value = 0;
    const auto [last, result] = std::from_chars(p, end, value);
    if (p == end || result != std::errc() || last != end)
        return Fail(PPlistError::BadValue);
    return AsObject(PNumberCreateReal(value));
}

PRef<PObject> PlistReader::ReadData(const std::string& text)
{
    std::vector<uint8_t> bytes;
    uint32_t bits = 0;
    int count = 0;
    bool padding = false;
    for (const char c : text) {
        if (IsSpace(c))
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else
            return Fail(PPlistError::BadValue);
        if (padding)
            return Fail(PPlistError::BadValue);
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> count));
        }
    }
    return AsObject(PPlistFactory::Make<PData>(std::move(bytes)));
}

// The file's bytes, refusing what is no regular file or is too large.
PPlistError ReadFileBytes(const char* path, std::string& data)
{
    switch (PReadWholeFile(path, kPPlistMaxFileSize, data)) {
    case PReadFileError::None:
        return PPlistError::None;
    case PReadFileError::NotAFile:
        return PPlistError::NotAFile;
    case PReadFileError::TooLarge:
        return PPlistError::TooLarge;
    default:
        return PPlistError::CannotOpen;
    }
}

void SetError(PPlistError* out, PPlistError error)
{
    if (out)
        *out = error;
}

void PPlistSilentError(void*, const char*, ...) {}

} // namespace

PRef<PObject> PPlistCreateFromXMLData(const char* data, size_t size, PPlistError* error)
{
    SetError(error, PPlistError::None);
    if (!data || size == 0) {
        SetError(error, PPlistError::NotXML);
        return PRef<PObject>();
    }
    if (size > kPPlistMaxFileSize) {
        SetError(error, PPlistError::TooLarge);
        return PRef<PObject>();
    }
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });

    // No XML_PARSE_NOENT (entities stay references and are refused below),
    // no DTD loading or validation, no network, no output on errors; the
    // parser's own depth and size limits stay in force (no XML_PARSE_HUGE).
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlParserCtxt* context = xmlNewParserCtxt();
    if (!context) {
        SetError(error, PPlistError::NotXML);
        return PRef<PObject>();
    }
    // Encoding errors bypass XML_PARSE_NOERROR and go to the generic
    // handler, which is per thread; silence it for this parse only.
    const xmlGenericErrorFunc savedHandler = xmlGenericError;
    void* const savedContext = xmlGenericErrorContext;
    xmlSetGenericErrorFunc(nullptr, PPlistSilentError);
    xmlDoc* document = xmlCtxtReadMemory(context, data, static_cast<int>(size), nullptr, nullptr, options);
    xmlSetGenericErrorFunc(savedContext, savedHandler);
    PRef<PObject> result;
    if (!document || !context->wellFormed) {
        SetError(error, PPlistError::NotXML);
    } else {
        PlistReader reader;
        result = reader.ReadDocument(document);
        if (!result)
            SetError(error, reader.GetError() == PPlistError::None ? PPlistError::BadValue : reader.GetError());
    }
    if (document)
        xmlFreeDoc(document);
    xmlFreeParserCtxt(context);
    return result;
}

PRef<PDictionary> PPlistCreateDictionaryFromURL(const PURL* url, PPlistError* error)
{
    if (!url) {
        SetError(error, PPlistError::CannotOpen);
        return PRef<PDictionary>();
    }
    std::string data;
    const PPlistError readError = ReadFileBytes(PURLGetPath(url), data);
    if (readError != PPlistError::None) {
        SetError(error, readError);
        return PRef<PDictionary>();
    }
    PRef<PObject> value = PPlistCreateFromXMLData(data.data(), data.size(), error);
    if (!value)
        return PRef<PDictionary>();
    PDictionary* dictionary = dynamic_cast<PDictionary*>(value.Get());
    if (!dictionary) {
        SetError(error, PPlistError::NotDictionary);
        return PRef<PDictionary>();
    }
    PRef<PDictionary> result;
    result.Set(dictionary);
    return result;
}
