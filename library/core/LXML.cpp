/*
 * Reads XML text into a tree of LXMLElement nodes and writes such a tree back as text. Loading is
 * recursive: LoadData scans content, XMLLoadTag reads the name after a '<', and the element's
 * constructor picks a reader for it, which for a normal tag ends in LoadData again. They all pull
 * characters through one loader, which carries the position, the first error, the declared
 * entities, the expansion budget and the abort and stop flags. Entities are looked up while text
 * is scanned, so a DOCTYPE has to come before the references that use it. Saving walks the
 * finished tree and sends every piece through one string writer, closed with Finish.
 */
#include "library/core/LXML.h"

#include <cstring>
#include <new>
#include <sys/stat.h>

#include "library/core/LCharsets.h"
#include "library/core/LEncoders.h"
#include "library/core/LMemory.h"
#include "library/core/LStream.h"

namespace {

// One less than the 260-byte buffers that LoadTag and LoadData hand to XMLLoadTag, which leaves
// the byte for the terminating zero. Raising it means enlarging those buffers too.
constexpr uint64_t kLXMLLoaderTokenLimit = 259;
// Documents read from files; larger ones are refused before they are read.
constexpr uint64_t kLXMLMaxFileBytes = 256ull << 20;

const char kLXMLLoaderAmpersandError[] =
    "Strings starting with an ampersand (&) must end with a semicolon (;). Either replace the "
    "'&' with '&amp;' or add a ';' at the end of the control string.";
// Both places take the element's name, so a caller passes it twice.
const char kLXMLElementUnterminatedError[] =
    "(EOF) Element <%s> should be terminated with </%s>. Check you have terminated your element "
    "properly.";

// '\r' is not listed because GetChar hands every line end on as '\n'. '?' is not listed either: it
// stays part of the token, and the readers of "<?" tags cut it off themselves.
bool LXMLLoaderEndsToken(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == ' ' || c == '/' || c == '=' || c == '>';
}

// Unlike the token test this one knows '\r', since stored text can hold one that came from a
// reference such as "&#13;".
bool LXMLElementIsBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Empty text counts as blank, so saving leaves it out as well.
bool LXMLElementIsBlankText(const char* text)
{
    for (; *text; ++text)
        if (!LXMLElementIsBlank(*text))
            return false;
    return true;
}

// ASCII letters only, so that no locale can change what matches.
bool LXMLElementEqualNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a;
        char y = *b;
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
        // Both characters are equal here, so a zero means that both strings ended together. A
        // shorter string has already failed above, where its zero met a letter.
        if (x == 0)
            return true;
    }
}

// length does not count the terminating zero, which is added here. The copy comes from new[] and
// belongs to the caller; null means that memory ran out.
char* LXMLElementCopyText(const char* text, uint64_t length)
{
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy)
        return nullptr;
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// A token cut at its limit may end inside a UTF-8 sequence: that partial
// character goes, so that names stay valid text.
uint64_t LXMLLoaderCutPartialCharacter(const char* text, uint64_t length)
{
    // Walks back over continuation bytes to the lead byte and asks whether its whole sequence
    // fits. With length 259 and the text ending in E2 82, lead stops at 257; E2 needs 3 bytes, 257
    // + 3 is beyond 259, and the result is 257.
    uint64_t lead = length;
    while (lead > 0 && length - lead < 4) {
        --lead;
        const unsigned char byte = static_cast<unsigned char>(text[lead]);
        if ((byte & 0xC0) == 0x80)
            continue;
        if (byte < 0xC0)
            return length;
        const uint64_t needed = byte >= 0xF0 ? 4 : (byte >= 0xE0 ? 3 : 2);
        return lead + needed > length ? lead : length;
    }
    // Reached for empty text, or when no lead byte is found among the last four bytes. Such text
    // is malformed rather than cut, and is left as it is.
    return length;
}

// The text of a text node: its data, else its first child's.
const char* LXMLElementNodeText(const LXMLElement& node)
{
    if (node.data)
        return node.data;
    const LXMLElement* first = node.children.GetHead();
    return first && first->data ? first->data : nullptr;
}

using LXMLElementWriter = LStringLongTemplateAppender<char>;

// A negative indent, which stands for output without line breaks, writes nothing.
void LXMLElementWriteTabs(LXMLElementWriter& writer, int indent)
{
    for (int i = 0; i < indent; ++i)
        writer.AddChar('\t');
}

void LXMLElementWriteEscaped(LXMLElementWriter& writer, const char* text)
{
    LHTMLEncodeToWriterSimple(writer, text);
}

// Escaped text with every line end written as one LF.
void LXMLElementWriteLines(LXMLElementWriter& writer, const char* text)
{
    const char* p = text;
    while (*p) {
        if (*p == '\r' || *p == '\n') {
            // The partner that completes a two-character line end. CR LF and LF CR give one LF,
            // while CR CR LF gives two: the first CR stands alone and the second pairs with the
            // LF.
            const char other = *p == '\r' ? '\n' : '\r';
            ++p;
            if (*p == other)
                ++p;
            writer.AddChar('\n');
            continue;
        }
        const char* end = p;
        while (*end && *end != '\r' && *end != '\n')
            ++end;
        // The escaping call takes no length and reads to a zero, so the stretch between two line
        // ends is copied out first.
        LStringLongTemplate<char> line(p, 0, static_cast<uint64_t>(end - p));
        LXMLElementWriteEscaped(writer, line.GetString());
        p = end;
    }
}

void LXMLElementWriteAttribute(LXMLElementWriter& writer, const char* name, const char* value)
{
    writer.AddChar(' ');
    tplstrcpy(writer, name);
    writer.AddChar('=');
    writer.AddChar('"');
    LXMLElementWriteEscaped(writer, value);
    writer.AddChar('"');
}

// Writes a node and everything below it. A node without a name is text; false means that nothing
// was written, which happens just for text that is missing or blank. A negative indent turns off
// tabs and line breaks and is passed down to the children as -1.
bool LXMLElementSave(LXMLElementWriter& writer, const LXMLElement& node, int indent)
{
    if (!node.name) {
        const char* text = LXMLElementNodeText(node);
        if (!text || LXMLElementIsBlankText(text))
            return false;
        LXMLElementWriteLines(writer, text);
        return true;
    }

    const bool lineBreaks = indent >= 0;
    const int childIndent = lineBreaks ? indent + 1 : -1;
    const char* name = node.name;
    LXMLElementWriteTabs(writer, indent);
    writer.AddChar('<');
    tplstrcpy(writer, name);

    if (name[0] == '!') {
        // LoadMarkup stored this text character by character without resolving references, so it
        // goes out unescaped; escaping it would change a comment or CDATA section on each round of
        // loading and saving.
        for (const LXMLElement* child = node.children.GetHead(); child; child = child->next)
            tplstrcpy(writer, child->data);
        // The name holds the whole opening, such as "!--", but the closing sequence was cut off on
        // reading and has to be put back by kind.
        if (std::strcmp(name, "!--") == 0)
            tplstrcpy(writer, "-->");
        else if (LXMLElementEqualNoCase(name, "![CDATA["))
            tplstrcpy(writer, "]]>");
        else
            writer.AddChar('>');
        if (lineBreaks)
            writer.AddChar('\n');
        return true;
    }

    const bool declaration = std::strcmp(name, "?xml") == 0;
    if (name[0] == '?' && !declaration) {
        const LXMLElement* first = node.children.GetHead();
        const char* text = first && first->data ? first->data : "";
        // The blank that reading dropped after the target.
        if (text[0])
            writer.AddChar(' ');
        tplstrcpy(writer, text);
        tplstrcpy(writer, "?>");
        if (lineBreaks)
            writer.AddChar('\n');
        return true;
    }

    using Tree = LXMLElement::AttributeTable::Tree;
    // XML wants version ahead of the other parts of a declaration, while the table yields
    // attributes in its own order. So version goes first, and the loop below passes over it.
    if (declaration) {
        const char* version = node.attributes.GetString("version", "");
        if (version[0])
            LXMLElementWriteAttribute(writer, "version", version);
    }
    for (Tree::Node* a = node.attributes.GetTree().First(); a; a = Tree::Next(a)) {
        const char* key = a->key.GetString();
        if (declaration && LXMLElementEqualNoCase(key, "version"))
            continue;
        LXMLElementWriteAttribute(writer, key, a->value ? a->value->GetString() : "");
    }

    bool namedChild = false;
    bool textChild = false;
    // Looks ahead to choose the layout before any child is written. The first named child settles
    // it, hence the break. At indent 0, an element holding just "hi" becomes <a>hi</a> on one
    // line; one holding <b/> puts it on its own line behind a tab; one holding nothing but blank
    // text closes as <a/>.
    for (const LXMLElement* child = node.children.GetHead(); child; child = child->next) {
        if (child->name) {
            namedChild = true;
            break;
        }
        const char* text = LXMLElementNodeText(*child);
        if (text && !LXMLElementIsBlankText(text))
            textChild = true;
    }

    if (namedChild || textChild) {
        writer.AddChar('>');
        if (namedChild && lineBreaks)
            writer.AddChar('\n');
        for (const LXMLElement* child = node.children.GetHead(); child; child = child->next)
            LXMLElementSave(writer, *child, childIndent);
        if (namedChild)
            LXMLElementWriteTabs(writer, indent);
        writer.AddChar('<');
        writer.AddChar('/');
        tplstrcpy(writer, name);
        writer.AddChar('>');
    } else {
        tplstrcpy(writer, declaration ? "?>" : "/>");
    }
    if (lineBreaks)
        writer.AddChar('\n');
    return true;
}

} // namespace

// --- Loader ---

LXMLLoaderTemplate<char>::LXMLLoaderTemplate(const char* text, char* error,
                                             LProcessInterface* process)
    : m_text(text ? text : ""), m_error(error), m_process(process)
{
    // RecordError takes a buffer that is not empty as already holding the first message, so text
    // left from an earlier use would hide this load's error.
    if (m_error)
        m_error[0] = 0;
    // The budget belongs to the whole document, not to one reference, and is at least as large as
    // the text itself. Without it, entities that each name the previous one ten times would reach
    // ten billion copies after ten levels.
    const uint64_t length = std::strlen(m_text);
    m_expansionRoom = length > kLXMLMaxExpansionBytes ? length : kLXMLMaxExpansionBytes;
}

namespace {

bool LXMLIsDeclarationBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A numeric character reference's name ("#65", "#x41") to UTF-8 in out (5
// bytes); 0 with the reason in why when it names no XML character.
uint32_t LXMLCharacterReference(const char* name, char* out, const char*& why)
{
    // Leaves an empty string in out on every failing path. The reason given back in why is a
    // format with one %s, to be filled with the reference's name.
    out[0] = 0;
    // A full code point; beyond Unicode the value sticks at 0x110000 so that
    // long digit strings cannot wrap around into a valid character.
    constexpr uint32_t kBeyond = 0x110000;
    uint32_t code = 0;
    // Only a small x marks a hexadecimal number, as XML has it; in "#X41" the X is then met as a
    // digit and refused.
    const bool hex = name[1] == 'x';
    const char* digits = name + (hex ? 2 : 1);
    bool number = digits[0] != 0;
    for (const char* p = digits; *p && number; ++p) {
        const char c = *p;
        uint32_t value = 0;
        if (c >= '0' && c <= '9')
            value = static_cast<uint32_t>(c - '0');
        else if (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            value = LURIDecodeHexDigit(c);
        else
            number = false;
        // "#x41" goes from 4 to 4 * 16 + 1 = 65, the letter A. Since code is at most 0x110000
        // before this step, times 16 plus 15 still fits 32 bits.
        code = code * (hex ? 16 : 10) + value;
        if (code > kBeyond)
            code = kBeyond;
    }
    if (!number) {
        why = "The character reference &%s; is not a number.";
        return 0;
    }
    if (code >= kBeyond) {
        why = "The character reference &%s; is out of range: it is beyond U+10FFFF, the last Unicode character.";
        return 0;
    }
    // This range is set aside for UTF-16 surrogate pairs, so a single value from it is no
    // character and has no valid UTF-8 form.
    if (code >= 0xD800 && code <= 0xDFFF) {
        why = "The character reference &%s; names no Unicode character.";
        return 0;
    }
    // Zero, the control characters but tab and the line ends, and the two
    // non-characters at the end of the first plane are no XML characters.
    if ((code < 0x20 && code != 0x09 && code != 0x0A && code != 0x0D) || code == 0xFFFE || code == 0xFFFF) {
        why = "The character reference &%s; names a character XML does not allow.";
        return 0;
    }
    const char32_t text[2] = {static_cast<char32_t>(code), 0};
    // Five bytes take the longest UTF-8 sequence, four, and the zero. "#x20AC" gives E2 82 AC and
    // returns 3; measuring with strlen works because code 0 was refused above.
    LCopyUTF8FromUTF32Native(out, text, 5);
    return static_cast<uint32_t>(std::strlen(out));
}

// Returns 0 for any other name, which callers use as "not predefined". Case counts: "AMP" is
// looked up among the declared entities instead.
char LXMLPredefinedEntity(const char* name)
{
    if (std::strcmp(name, "amp") == 0)
        return '&';
    if (std::strcmp(name, "lt") == 0)
        return '<';
    if (std::strcmp(name, "gt") == 0)
        return '>';
    if (std::strcmp(name, "quot") == 0)
        return '"';
    if (std::strcmp(name, "apos") == 0)
        return '\'';
    return 0;
}

// Stands for an entity declared with an external identifier.
const char kLXMLExternalEntity[] = "\x01external";

} // namespace

// Collects the entities of a DOCTYPE's bracketed part into m_entities, one string of names and
// values that each end in a zero. Declaring a as "x" and b as "&a;" stores a, 0, x, 0, b, 0, &a;,
// 0. ExpandEntity walks the same layout, so both have to change together. Text without a '['
// declares nothing.
void LXMLLoaderTemplate<char>::DeclareEntities(const char* doctype)
{
    const char* p = std::strchr(doctype ? doctype : "", '[');
    if (!p)
        return;
    // Each search starts where the last declaration was left, so a continue below simply moves on
    // to the next one. Stepping over the 8 characters of "<!ENTITY" keeps the same one from being
    // found again.
    while ((p = std::strstr(p, "<!ENTITY")) != nullptr) {
        p += 8;
        while (LXMLIsDeclarationBlank(*p))
            ++p;
        // Parameter entities are not read.
        if (*p == '%')
            continue;
        const char* name = p;
        while (*p && !LXMLIsDeclarationBlank(*p) && *p != '>' && *p != '"' && *p != '\'')
            ++p;
        const uint64_t nameLength = static_cast<uint64_t>(p - name);
        while (LXMLIsDeclarationBlank(*p))
            ++p;
        // 23 characters are what the 24-byte name buffers of XMLAmpChar and ExpandEntity can hold;
        // a longer name could not be looked up later.
        if (nameLength == 0 || nameLength > 23)
            continue;
        LStringLongTemplate<char> value;
        if (*p == '"' || *p == '\'') {
            // Character references are replaced in the literal; entity
            // references are kept for the expansion.
            const char quote = *p++;
            for (; *p && *p != quote; ++p) {
                if (p[0] == '&' && p[1] == '#') {
                    const char* end = std::strchr(p, ';');
                    char reference[32], bytes[8];
                    const char* why = nullptr;
                    // Up to 31 characters fit with their zero. A longer reference, or one without
                    // ';', is kept as written and judged when the entity is expanded.
                    if (end && end - p - 1 < static_cast<long>(sizeof reference)) {
                        std::memcpy(reference, p + 1, static_cast<size_t>(end - p - 1));
                        reference[end - p - 1] = 0;
                        // "&#38;lt;" becomes "&lt;" in the stored value, and the expansion turns
                        // that into '<'. The two passes are what lets a declaration hold a literal
                        // '<' that is not taken for markup.
                        const uint32_t n = LXMLCharacterReference(reference, bytes, why);
                        value.Append(bytes, n);
                        p = end;
                        continue;
                    }
                }
                value.Append(*p);
            }
            // The literal ran to the end of the DOCTYPE, so no further declaration can follow.
            // Those stored before it stay usable.
            if (*p != quote)
                return;
            ++p;
        } else {
            value = kLXMLExternalEntity;
        }
        // The first declaration of a name is the one that holds.
        LStringLongTemplate<char> key;
        key.Append(name, nameLength);
        bool known = false;
        // Steps two strings at a time, so that the name is compared with names and not with
        // values.
        for (const char* e = m_entities.GetString(); e < m_entities.GetString() + m_entities.GetLength();) {
            known |= std::strcmp(e, key.GetString()) == 0;
            e += std::strlen(e) + 1;
            e += std::strlen(e) + 1;
        }
        if (known)
            continue;
        m_entities.Append(key.GetString(), key.GetLength());
        m_entities.Append('\0');
        m_entities.Append(value.GetString(), value.GetLength());
        m_entities.Append('\0');
    }
}

// Appends the entity's text to out, calling itself for entities named inside it: with a as "x" and
// b as "&a;!", b gives "x!". On false an error has been recorded and out may hold a partial text,
// which XMLAmpChar then does not use.
bool LXMLLoaderTemplate<char>::ExpandEntity(const char* name, LStringLongTemplate<char>& out, int depth)
{
    const char* value = nullptr;
    for (const char* e = m_entities.GetString(); e < m_entities.GetString() + m_entities.GetLength();) {
        const char* v = e + std::strlen(e) + 1;
        if (std::strcmp(e, name) == 0) {
            value = v;
            break;
        }
        e = v + std::strlen(v) + 1;
    }
    if (!value) {
        // Dropping just the name would save the text back changed.
        RecordErrorF("The entity &%s; is not declared: only &amp;, &lt;, &gt;, &quot;, &apos; and the "
                     "entities of the document's own DTD are known.", name);
        return false;
    }
    if (std::strcmp(value, kLXMLExternalEntity) == 0) {
        RecordErrorF("The entity &%s; is an external entity, which is never read.", name);
        return false;
    }
    // Sixteen levels are far beyond what documents nest; a name that comes
    // back within its own expansion would never end.
    if (depth >= 16) {
        RecordErrorF("The entity &%s; refers to itself.", name);
        return false;
    }
    for (const char* p = value; *p; ++p) {
        if (*p == '<') {
            RecordErrorF("The entity &%s; holds markup, which is not expanded.", name);
            return false;
        }
        if (*p != '&') {
            if (m_expansionRoom == 0) {
                RecordErrorF("Entity expansion goes beyond %llu bytes.",
                             static_cast<unsigned long long>(std::strlen(m_text) > kLXMLMaxExpansionBytes
                                                                 ? std::strlen(m_text)
                                                                 : kLXMLMaxExpansionBytes));
                // The other failures here let the scan go on after the bad reference. This one
                // ends the load, because the spent budget would make later expansions fail too.
                m_bAborted = true;
                return false;
            }
            --m_expansionRoom;
            out.Append(*p);
            continue;
        }
        const char* end = std::strchr(p, ';');
        // Three cases are refused: no ';' at all, a name too long for inner with its zero, and the
        // empty name of "&;".
        if (!end || end - p - 1 > 23 || end == p + 1) {
            RecordErrorF("The entity &%s; holds an '&' that starts no reference.", name);
            return false;
        }
        char inner[24];
        std::memcpy(inner, p + 1, static_cast<size_t>(end - p - 1));
        inner[end - p - 1] = 0;
        p = end;
        // The character goes straight to out and is not looked at again, so "&lt;" inside a value
        // is not mistaken for markup by the test above.
        if (const char single = LXMLPredefinedEntity(inner)) {
            out.Append(single);
            continue;
        }
        if (inner[0] == '#') {
            char bytes[8];
            const char* why = nullptr;
            const uint32_t n = LXMLCharacterReference(inner, bytes, why);
            if (!n) {
                RecordErrorF(why, inner);
                return false;
            }
            out.Append(bytes, n);
            continue;
        }
        if (!ExpandEntity(inner, out, depth + 1))
            return false;
    }
    return true;
}

// Consumes one character and keeps line and column in step. CR, LF and either pair of the two come
// back as a single '\n'. At the end of the text it returns 0 without moving, so it may be called
// again there. Columns count bytes: a two-byte UTF-8 character advances by two.
char LXMLLoaderTemplate<char>::GetChar()
{
    const char c = m_text[m_position];
    if (c == 0)
        return 0;
    ++m_position;
    if (c == '\r' || c == '\n') {
        if (m_text[m_position] == (c == '\r' ? '\n' : '\r'))
            ++m_position;
        ++m_line;
        m_column = 1;
        return '\n';
    }
    ++m_column;
    return c;
}

// The first error wins: a later one changes neither the message nor m_errorPosition. The flag is
// set even without a buffer, so a load fails either way. A buffer, when given, has to hold 260
// bytes.
void LXMLLoaderTemplate<char>::RecordError(const char* message)
{
    if (!m_bError)
        m_errorPosition = m_position;
    m_bError = true;
    if (!m_error || m_error[0])
        return;
    LStringLongTemplate<char> text;
    text.sprintf("Ln %d, Col %d: %s", m_line, m_column, message);
    utf8strlcpy(m_error, text.GetString(), 260);
}

// Same rules as RecordError, but for a place saved earlier, so that something left open is
// reported where it began.
void LXMLLoaderTemplate<char>::RecordErrorAt(const Place& where, const char* message)
{
    if (!m_bError)
        m_errorPosition = where.position;
    m_bError = true;
    if (!m_error || m_error[0])
        return;
    LStringLongTemplate<char> text;
    text.sprintf("Ln %d, Col %d: %s", static_cast<int>(where.line), static_cast<int>(where.column), message);
    utf8strlcpy(m_error, text.GetString(), 260);
}

// Replays GetChar up to offset, so lines and columns come out as they do in load errors. In "a",
// LF, "b", offset 2 is one line further at column 1. An offset beyond the text gives the position
// of its end.
void LXMLTextPosition(const char* text, uint64_t offset, uint64_t& line, uint64_t& column)
{
    LXMLLoaderTemplate<char> counter(text, nullptr, nullptr);
    while (counter.GetPosition() < offset && counter.GetChar())
        ;
    line = counter.GetLine();
    column = counter.GetColumn();
}

bool LXMLLoaderTemplate<char>::PollStop()
{
    if (m_bStopped)
        return true;
    // Asks the process again only after at least 512 more bytes, which keeps the call cheap enough
    // for LoadData to make on each round. Once stopped, the answer stays true.
    if (m_position - m_lastStopCheck < 512)
        return false;
    m_lastStopCheck = m_position;
    if (m_process && m_process->IsToStop())
        m_bStopped = true;
    return m_bStopped;
}

// Bounds the recursion, where every nested element adds the frames of its constructor, LoadTag and
// LoadData with their 260-byte buffers. On refusal the depth is not raised, and LoadData then
// returns without LeaveContent, so the two stay paired.
bool LXMLLoaderTemplate<char>::EnterContent()
{
    if (m_depth > kLXMLMaxDepth) {
        RecordErrorF("Elements are nested more than %d levels deep.", kLXMLMaxDepth);
        m_bAborted = true;
        return false;
    }
    ++m_depth;
    return true;
}

void LXMLLoaderTemplate<char>::Abort(const char* message)
{
    RecordError(message);
    m_bAborted = true;
}

// --- Tokens ---

template <>
uint32_t XMLAmpChar<char>(LXMLLoaderTemplate<char>& loader, char* out)
{
    // The caller has consumed the '&'. The result is a number of bytes, 0 after a recorded error.
    // They are in out for a single character, or in the loader's expansion text when
    // SetExpansion(true) was called, since a declared entity can be far longer than out.
    out[0] = 0;
    loader.SetExpansion(false);
    // At most 23 characters and the ';'. A character reference's leading
    // zeros take no room and its digits are read on to the ';', so that a
    // long one is told out of range.
    char name[24];
    uint32_t length = 0;
    bool closed = false, longNumber = false;
    auto blank = [](char c) { return c == 0 || c == '\t' || c == '\n' || c == ' '; };
    if (loader.PeekChar() == '#') {
        name[length++] = loader.GetChar();
        if (loader.PeekChar() == 'x')
            name[length++] = loader.GetChar();
        // Dropping leading zeros keeps a padded number within the buffer: "&#0065;" is kept as
        // "#65". The bound of 4096 limits how far a reference without ';' can run on.
        bool leading = true, zeros = false;
        for (uint32_t i = 0; i < 4096; ++i) {
            const char c = loader.GetChar();
            if (c == ';') {
                closed = true;
                break;
            }
            if (blank(c))
                break;
            if (c == '0' && leading) {
                zeros = true;
                continue;
            }
            leading = false;
            if (length < 23) {
                name[length++] = c;
                continue;
            }
            const bool digit = (c >= '0' && c <= '9') ||
                               (name[1] == 'x' && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
            if (!digit)
                break;
            longNumber = true;
        }
        // Puts one zero back when there was nothing else, so that "&#0;" is refused as a character
        // XML does not allow and not as something that is no number.
        if (leading && zeros)
            name[length++] = '0';
    } else {
        for (uint32_t i = 0; i < 24; ++i) {
            const char c = loader.GetChar();
            if (c == ';') {
                closed = true;
                break;
            }
            // The 24th character has to be the ';'. Any other one ends the loop with 23 stored,
            // which leaves room for the zero.
            if (blank(c) || i == 23)
                break;
            name[length++] = c;
        }
    }
    if (!closed) {
        loader.RecordError(kLXMLLoaderAmpersandError);
        return 0;
    }
    name[length] = 0;
    if (longNumber) {
        loader.RecordErrorF("The character reference &%s...; is out of range: it is beyond U+10FFFF, the last "
                            "Unicode character.", name);
        return 0;
    }
    if (const char single = LXMLPredefinedEntity(name)) {
        out[0] = single;
        out[1] = 0;
        return 1;
    }
    if (name[0] != '#') {
        // One text shared by all references of this loader, so what it holds has to be used before
        // the next reference is read.
        LStringLongTemplate<char>& text = loader.GetExpansionText();
        text.Empty();
        if (!loader.ExpandEntity(name, text))
            return 0;
        loader.SetExpansion(true);
        return static_cast<uint32_t>(text.GetLength());
    }
    const char* why = nullptr;
    const uint32_t n = LXMLCharacterReference(name, out, why);
    if (!n)
        loader.RecordErrorF(why, name);
    return n;
}

// Reads one token, a tag's or an attribute's name, and returns the character that ended it, or 0
// at the end of the text. out has to hold 260 bytes. From a href="x" the first call gives "a" and
// a blank, the second "href" and '='. Quotes are dropped, but blanks and '>' between them belong
// to the token.
char XMLLoadTag(LXMLLoaderTemplate<char>& loader, char* out)
{
    uint64_t length = 0;
    bool cut = false;
    char quote = 0;
    char terminator = 0;
    // A token over the limit is still read to its end, so that its remainder is not taken for the
    // next token.
    auto store = [&](char c) {
        if (length < kLXMLLoaderTokenLimit)
            out[length++] = c;
        else
            cut = true;
    };
    for (;;) {
        const char c = loader.GetChar();
        // The end of the text ends a token inside quotes as well.
        if (c == 0)
            break;
        if (quote) {
            if (c == quote) {
                quote = 0;
                continue;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            continue;
        } else if (LXMLLoaderEndsToken(c)) {
            terminator = c;
            break;
        }
        if (c == '&') {
            char entity[8];
            uint32_t n = 0;
            const char* text = XMLAmpText(loader, entity, n);
            // Characters from a reference are stored without the quote and end tests above, so
            // "&gt;" does not end the token.
            for (uint32_t i = 0; i < n; ++i)
                store(text[i]);
        } else {
            store(c);
        }
        // These openings need no blank behind them: in <!--x--> the token has to stop after "!--",
        // leaving the x to LoadMarkup. The terminator returned is then just the opening's last
        // character, which LoadMarkup does not look at.
        if ((length == 3 && std::memcmp(out, "!--", 3) == 0) ||
            (length == 8 && (std::memcmp(out, "!DOCTYPE", 8) == 0 || std::memcmp(out, "![CDATA[", 8) == 0))) {
            terminator = out[length - 1];
            break;
        }
    }
    if (cut)
        length = LXMLLoaderCutPartialCharacter(out, length);
    out[length] = 0;
    return terminator;
}

// Reads the value after '=' without a length limit and returns the character that ended it, or 0
// at the end of the text. A closing quote does not end the value: reading goes on to the next
// blank, '/', '=' or '>', so "a/b" in quotes followed by '>' gives a/b and returns '>'.
char XMLLoadAttribute(LXMLLoaderTemplate<char>& loader, LStringLongTemplate<char>& value)
{
    value.Empty();
    const char next = loader.PeekChar();
    if (next == ' ' || next == '\t' || next == '\n' || next == '\r')
        loader.GetChar();
    char quote = 0;
    for (;;) {
        const char c = loader.GetChar();
        if (c == 0)
            return 0;
        if (quote) {
            if (c == quote) {
                quote = 0;
                continue;
            }
        } else if (c == '"' || c == '\'') {
            quote = c;
            continue;
        } else if (LXMLLoaderEndsToken(c)) {
            return c;
        }
        if (c == '&') {
            char entity[8];
            uint32_t n = 0;
            const char* text = XMLAmpText(loader, entity, n);
            value.Append(text, n);
        } else {
            value.Append(c);
        }
    }
}

// --- Elements ---

LXMLElement::LXMLElement(const char* text)
{
    // Null becomes an empty name, not a missing one, because a node without a name is treated as
    // text.
    SetName(text ? text : "");
}

LXMLElement::LXMLElement(const char* tag, char terminator, LXMLLoaderTemplate<char>& loader,
                         bool preserve)
    : preserveSpace(preserve)
{
    SetName(tag ? tag : "");
    if (!name) {
        loader.Abort("Out of memory.");
        return;
    }
    // "?xml" goes to LoadTag because its content reads as attributes; other instructions keep
    // theirs as plain text.
    if (name[0] == '?' && std::strcmp(name, "?xml") != 0)
        LoadProcessingInstruction(terminator, loader);
    else if (name[0] == '!')
        LoadMarkup(loader);
    else
        LoadTag(terminator, loader);
}

LXMLElement::LXMLElement(const LXMLElement& other)
    : LDebugObject(other), preserveSpace(other.preserveSpace), attributes(other.attributes)
{
    LListCopy(children, other.children);
    // Copied as text and not as a pointer, since the other element's name may lie in its own
    // m_short and would go away with it.
    if (other.name)
        name = CopyText(other.name, std::strlen(other.name));
    if (other.data)
        data = CopyText(other.data, std::strlen(other.data));
}

LXMLElement::~LXMLElement()
{
    FreeText(name);
    FreeText(data);
}

char* LXMLElement::CopyText(const char* text, uint64_t length)
{
    // m_short serves one text at a time, name or data, whichever comes first while it is free. The
    // strict comparison leaves a byte for the zero. Longer texts, or a second short one, go to the
    // heap.
    if (length < kShortText && name != m_short && data != m_short) {
        if (length)
            std::memcpy(m_short, text, length);
        m_short[length] = 0;
        return m_short;
    }
    return LXMLElementCopyText(text, length);
}

// The old text goes first, so that the new one may take its room.
void LXMLElement::SetName(const char* text)
{
    FreeText(name);
    // CopyText compares name with m_short to see whether that room is taken; without this line the
    // old pointer would still claim it. As the old text is already released, text must not point
    // into it.
    name = nullptr;
    name = text ? CopyText(text, std::strlen(text)) : nullptr;
}

void LXMLElement::SetData(const char* text)
{
    // Null removes the data, while "" stores an empty text. The two differ for readers: without
    // data, GetElementData goes on to the first child.
    if (text) {
        SetDataText(text, std::strlen(text));
        return;
    }
    FreeText(data);
    data = nullptr;
}

void LXMLElement::SetDataText(const char* text, uint64_t length)
{
    FreeText(data);
    data = nullptr;
    data = CopyText(text, length);
}

// Instructions, comments, CDATA sections and DOCTYPEs keep their content in one unnamed child,
// which is where LXMLElementSave reads it from.
void LXMLElement::AddTextChild(const char* text, uint64_t length)
{
    LXMLElement* child = new (std::nothrow) LXMLElement;
    if (!child)
        return;
    child->preserveSpace = preserveSpace;
    child->SetDataText(text, length);
    children.AddTail(child);
}

void LXMLElement::LoadProcessingInstruction(char terminator, LXMLLoaderTemplate<char>& loader)
{
    const uint64_t length = std::strlen(name);
    // In <?a?> nothing separates the target from the close, so the token is "?a?" and the '>' is
    // already consumed. The last '?' goes, and there is no text left to read.
    if (terminator == '>' && length > 1 && name[length - 1] == '?') {
        name[length - 1] = 0;
        AddTextChild("", 0);
        return;
    }
    const LXMLLoaderTemplate<char>::Place start = loader.GetTagStart();
    LStringLongTemplate<char> text;
    for (;;) {
        const char c = loader.GetChar();
        if (c == 0) {
            loader.RecordErrorAt(start, "(EOF) No end of XML processing instruction");
            break;
        }
        text.Append(c);
        const uint64_t n = text.GetLength();
        // For <?a b?> the gathered text is "b?>", which is cut back to "b". The test of n comes
        // first so that the index cannot go below zero.
        if (n >= 2 && text.GetString()[n - 2] == '?' && c == '>') {
            text.SetLength(n - 2);
            break;
        }
    }
    AddTextChild(text.GetString(), text.GetLength());
}

void LXMLElement::LoadMarkup(LXMLLoaderTemplate<char>& loader)
{
    const bool comment = std::strcmp(name, "!--") == 0;
    const bool cdata = std::strcmp(name, "![CDATA[") == 0;
    const bool doctype = std::strcmp(name, "!DOCTYPE") == 0;
    if (!comment && !cdata && !doctype) {
        // Nothing else is known after "<!": the text after the name stays
        // content of the parent.
        loader.RecordErrorF(kLXMLElementUnterminatedError, name, name);
        return;
    }
    const char* close = comment ? "-->" : "]]>";
    const LXMLLoaderTemplate<char>::Place start = loader.GetTagStart();
    LStringLongTemplate<char> text;
    bool closed = false;
    // Between '[' and ']' a '>' ends a declaration, not the DOCTYPE. In <!DOCTYPE a [<!ENTITY b
    // "c">]> the first '>' is kept as text and the second one closes.
    bool subset = false;
    for (;;) {
        const char c = loader.GetChar();
        if (c == 0)
            break;
        if (doctype) {
            if (c == '>' && !subset) {
                closed = true;
                break;
            }
            if (c == '[')
                subset = true;
            else if (c == ']')
                subset = false;
            text.Append(c);
            continue;
        }
        text.Append(c);
        const uint64_t n = text.GetLength();
        // The close is looked for in the text gathered so far: "x-->" has n = 4 and is cut to 1,
        // leaving "x". The minimum of 3 keeps the comparison inside the text.
        if (c == '>' && n >= 3 && std::memcmp(text.GetString() + n - 3, close, 3) == 0) {
            text.SetLength(n - 3);
            closed = true;
            break;
        }
        // No comment holds "--", so a second "<!--" inside one means the
        // first was never closed: read on, it would swallow the markup
        // up to the next comment's end.
        if (comment && c == '-' && n >= 4 && std::memcmp(text.GetString() + n - 4, "<!--", 4) == 0) {
            loader.RecordErrorAt(start, "The comment that opens here is not closed: another \"<!--\" comes before "
                                        "its \"-->\".");
            // closed stays false, so the report below runs as well. It changes nothing, because
            // the first error is the one kept.
            break;
        }
    }
    // Told where the section opens, not at the end of the text.
    if (!closed) {
        LStringLongTemplate<char> message;
        message.sprintf(kLXMLElementUnterminatedError, name, name);
        loader.RecordErrorAt(start, message.GetString());
    }
    if (doctype)
        loader.DeclareEntities(text.GetString());
    AddTextChild(text.GetString(), text.GetLength());
}

void LXMLElement::LoadTag(char terminator, LXMLLoaderTemplate<char>& loader)
{
    const bool declaration = std::strcmp(name, "?xml") == 0;
    bool empty = false;
    char attribute[260];
    LStringLongTemplate<char> value;
    // Each round acts on the character that ended the previous token. For <a b="c"/> the name
    // ended at a blank, b ends at '=', its value at '/', which sets empty, and then a token
    // without name ends at '>'. LoadData is not called for it.
    for (char term = terminator;;) {
        if (term == '/')
            empty = true;
        if (term == '>')
            break;
        if (term == 0) {
            loader.RecordErrorF("Tag <%s> does not have a closing '>'", name);
            return;
        }
        term = XMLLoadTag(loader, attribute);
        // Allows a blank between the name and its '='. Without this step the name would be stored
        // as an attribute with an empty value and the '=' would start a token of its own.
        if ((term == ' ' || term == '\t' || term == '\n') && loader.PeekChar() == '=')
            term = loader.GetChar();
        value.Empty();
        if (term == '=') {
            term = XMLLoadAttribute(loader, value);
            const uint64_t n = value.GetLength();
            if (term == '>' && n > 0 && value.GetString()[n - 1] == '?')
                value.SetLength(n - 1);
        } else if (term == '>' && declaration) {
            // The close "?>" of a declaration after a blank.
            const uint64_t n = std::strlen(attribute);
            if (n > 0 && attribute[n - 1] == '?')
                attribute[n - 1] = 0;
        }
        // Blanks before '/' or '>' read as tokens without name.
        if (attribute[0] == 0)
            continue;
        if (LXMLElementEqualNoCase(attribute, "xml:space"))
            preserveSpace = true;
        else if (attributes.GetTree().FindNode(LStringLongKeyTemplate<char>(attribute)))
            loader.RecordErrorF("Attribute %s is given twice in <%s>.", attribute, name);
        else
            attributes.SetString(attribute, value.GetString());
    }
    // A declaration has no end tag; reading content for it would make the document's root element
    // its child.
    if (!empty && name[0] != '!' && name[0] != '?')
        LoadData(loader);
}

// Reads content up to the matching end tag, or up to the end of the text for a document, which has
// no name. False means that the loader holds an error, even one from earlier, or was stopped; the
// nodes read until then stay in the tree.
bool LXMLElement::LoadData(LXMLLoaderTemplate<char>& loader)
{
    children.Clear();
    if (!loader.EnterContent())
        return false;

    LXMLElement* last = nullptr;
    // Children go in at the tail kept here: many siblings stay linear.
    auto append = [&](LXMLElement* child) {
        // last is null just while the list is empty, which holds because the children were cleared
        // above.
        if (last)
            last->next = child;
        else
            children.AddHead(child);
        last = child;
    };
    LStringLongTemplate<char> run;
    // Turns the gathered characters into one text node. It runs before each child element and once
    // at the end, so text and elements keep their order. References join the same run: "a &lt; b"
    // becomes one node. Text that trims down to nothing makes no node.
    auto finishRun = [&]() {
        if (run.IsEmpty())
            return;
        if (!preserveSpace) {
            LStringTrimFormatting(run.GetBuffer());
            // Trimming works on the buffer itself, so the length has to be measured again.
            run.SetLength(std::strlen(run.GetString()));
        }
        if (!run.IsEmpty()) {
            LXMLElement* text = new (std::nothrow) LXMLElement;
            if (text) {
                text->preserveSpace = preserveSpace;
                text->SetDataText(run.GetString(), run.GetLength());
                append(text);
            }
        }
        run.Empty();
    };

    char tag[260];
    for (;;) {
        // An error recorded in a child does not end this loop, but an abort or a stop does. Every
        // level tests for them, which is how the recursion unwinds.
        if (loader.IsAborted() || loader.PollStop())
            break;
        const char c = loader.GetChar();
        if (c == 0) {
            if (name)
                loader.RecordErrorF(kLXMLElementUnterminatedError, name, name);
            break;
        }
        if (c == '&') {
            char entity[8];
            uint32_t n = 0;
            const char* text = XMLAmpText(loader, entity, n);
            run.Append(text, n);
            continue;
        }
        if (c != '<') {
            run.Append(c);
            continue;
        }
        // Marked before the name is read, so that an unclosed comment or instruction can be
        // reported at its '<'. Nested tags move the mark, which is why the readers copy it before
        // they go on.
        loader.MarkTagStart();
        const char terminator = XMLLoadTag(loader, tag);
        if (tag[0]) {
            finishRun();
            // The constructor reads the whole child, its content and end tag included, so the next
            // character here is the one after it. The tag buffer can be reused because the name is
            // copied.
            LXMLElement* child = new (std::nothrow) LXMLElement(tag, terminator, loader, preserveSpace);
            if (!child) {
                loader.Abort("Out of memory.");
                break;
            }
            append(child);
            continue;
        }
        // For </a> the first token is empty and ends at '/', and a second one gives the name. An
        // end tag closes the current element even when the names differ: in <a><b></a> it closes
        // b, a then runs into the end of the text, and the message kept is the one about b.
        if (terminator == '/') {
            char end[260];
            char endTerminator = XMLLoadTag(loader, end);
            if (name && std::strcmp(name, end) != 0)
                loader.RecordErrorF("Element <%s> should be terminated with </%s>, was with %s. Check "
                                    "you have terminated your element properly.",
                                    name, name, end);
            else if (!name)
                loader.RecordErrorF("Misplaced </%s> which does not match a <%s>.", end, end);
            while (endTerminator != '>' && endTerminator != 0)
                endTerminator = loader.GetChar();
            break;
        }
        // Reached for text such as "a < b", where a blank ends the token before it has a
        // character.
        loader.RecordError("Misplaced < without name. Use &lt; instead of < if appropriate.");
        break;
    }
    finishRun();
    loader.LeaveContent();
    return !loader.HasError() && !loader.IsStopped();
}

// --- Navigation ---

LXMLElement* LXMLElement::GetElement(const char* text)
{
    // Null counts as the empty name, and so does a child's missing one, so both find the first
    // text node. Only direct children are searched, and case counts.
    const char* wanted = text ? text : "";
    for (LXMLElement* child = children.GetHead(); child; child = child->next)
        if (std::strcmp(child->name ? child->name : "", wanted) == 0)
            return child;
    return nullptr;
}

const LXMLElement* LXMLElement::GetElement(const char* text) const
{
    return const_cast<LXMLElement*>(this)->GetElement(text);
}

bool LXMLElement::TestFieldExists(const char* text) const
{
    const LXMLElement* child = GetElement(text);
    return child && (child->name || child->data);
}

// Does not return null. Text behind a first child element is not found: <a><b/>x</a> gives "".
const char* LXMLElement::GetElementData() const
{
    if (data)
        return data;
    const LXMLElement* first = children.GetHead();
    if (first && first->data)
        return first->data;
    return "";
}

// Stands on the first match as soon as it is built, so a caller looks at the current element
// before calling Next.
LXMLElement::ConstNamedElementIterator::ConstNamedElementIterator(const LXMLElement& element,
                                                                  const char* text)
    : m_current(element.GetElement(text)), m_name(text ? text : "")
{
}

bool LXMLElement::ConstNamedElementIterator::Next()
{
    if (!m_current)
        return false;
    for (const LXMLElement* e = m_current->next; e; e = e->next) {
        if (std::strcmp(e->name ? e->name : "", m_name) == 0) {
            m_current = e;
            return true;
        }
    }
    m_current = nullptr;
    return false;
}

// --- Saving ---

bool LXMLElement::SaveToBuffer(LStringLongTemplate<char>& out, int indent) const
{
    LXMLElementWriter writer(out);
    const bool written = LXMLElementSave(writer, *this, indent);
    writer.Finish();
    return written;
}

void LXMLDocument::SaveToString(LStringLongTemplate<char>& out) const
{
    // The string is emptied first, so earlier contents are not kept. The document has no tag of
    // its own; its children start at indent 0.
    out.Empty();
    LXMLElementWriter writer(out);
    for (const LXMLElement* child = children.GetHead(); child; child = child->next)
        LXMLElementSave(writer, *child, 0);
    writer.Finish();
}

bool LXMLDocument::SaveToFileFormatted(LWriteFileRef& file) const
{
    LStringLongTemplate<char> text;
    SaveToString(text);
    return file.WriteString(text.GetString());
}

// --- Files ---

LProcessResult LXMLDocument::LoadFromFile(LProcessInterface& process, const char* path, char* error)
{
    if (process.IsToStop())
        return LProcessResultStopped;
    // The tree takes many times the text's size.
    const uint64_t room = LMemoryGetFreeHeapSize() / 20;
    // Remembers which limit applies, so that the message below can blame memory. With 1 GB free
    // the room is about 51 MB and memory decides; with 8 GB it is about 410 MB and the fixed 256
    // MB holds. The test for zero below keeps room - 1 from wrapping to a huge limit.
    const bool memoryBound = room <= kLXMLMaxFileBytes;
    const uint64_t limit = memoryBound ? (room ? room - 1 : 0) : kLXMLMaxFileBytes;
    LStringLongTemplate<char> message;
    LStringLongTemplate<char> text;
    PReadFileError reason = PReadFileError::None;
    if (!LLoadTextAutoChar(path, text, limit, &reason)) {
        if (reason == PReadFileError::Missing)
            message.sprintf("File does not exist: %s", path ? path : "");
        else if (reason == PReadFileError::TooLarge && memoryBound)
            message = "Conversion failed. Low memory. The file is too large to convert.";
        else if (reason == PReadFileError::NotAFile || reason == PReadFileError::TooLarge)
            message.sprintf("Cannot open xml file: %s: %s", path, PReadFileErrorText(reason));
        else
            message.sprintf("Cannot open xml file: %s", path);
        utf8strlcpy(error, message.GetString(), 260);
        return LProcessResultFailed;
    }
    // Asked again because reading a large file can take long, and parsing it takes longer.
    if (process.IsToStop())
        return LProcessResultStopped;
    // The loader reads straight from text's buffer, so text has to outlive it and stay unchanged.
    // Building it also clears error.
    LXMLLoaderTemplate<char> loader(text.GetString(), error, &process);
    LoadData(loader);
    // LoadData's result does not tell a stop from an error, so the loader is asked for each. The
    // stop comes first, since a stopped load may have recorded errors too.
    if (loader.IsStopped())
        return LProcessResultStopped;
    return loader.HasError() ? LProcessResultFailed : LProcessResultDone;
}
