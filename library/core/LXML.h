#pragma once

// The library's XML reader and writer: a forgiving single-pass parser over
// UTF-8 text in memory that keeps going after errors and reports the first
// one with its line and column, and a writer of indented text. No
// namespaces, no validation; a document never makes the parser fetch
// anything. Besides the predefined entities and numeric character
// references, the general entities declared with a literal value in the
// document's internal DTD subset are expanded, all expansions of a
// document together within kLXMLMaxExpansionBytes or the text's own size.

#include <cstdint>

#include "library/core/LDebugObject.h"
#include "library/core/LList.h"
#include "library/core/LProcess.h"
#include "library/core/LRBTree.h"
#include "library/core/LString.h"

class LWriteFileRef;

// How deep elements may nest; deeper documents end with an error instead
// of running the stack out.
constexpr uint32_t kLXMLMaxDepth = 256;
// The bytes that entity expansion may add to a document smaller than this.
constexpr uint64_t kLXMLMaxExpansionBytes = 1ull << 20;

// The parse state over a zero-terminated text that the caller keeps alive.
template <class T>
class LXMLLoaderTemplate;

template <>
class LXMLLoaderTemplate<char> {
public:
    // error: a caller buffer of 260 bytes (or null) that receives the
    // first error; process: asked every 512 characters whether to stop
    // (null: never).
    LXMLLoaderTemplate(const char* text, char* error, LProcessInterface* process);

    // One character; CR, LF, CR LF and LF CR each read as one LF. A zero
    // byte gives 0 and does not advance.
    char GetChar();
    // The next byte without reading it.
    char PeekChar() const { return m_text[m_position]; }

    // Records "Ln %d, Col %d: message" when no error was recorded before.
    void RecordError(const char* message);

    // Where a piece of the text starts: its byte offset, line and column.
    struct Place {
        uint64_t position = 0;
        uint64_t line = 1;
        uint64_t column = 1;
    };
    // Remembers the '<' just read as the start of the tag being read.
    void MarkTagStart()
    {
        m_tagStart.position = m_position ? m_position - 1 : 0;
        m_tagStart.line = m_line;
        m_tagStart.column = m_column > 1 ? m_column - 1 : 1;
    }
    const Place& GetTagStart() const { return m_tagStart; }
    // As RecordError, placed at where instead of the read position: a
    // section never closed is told where it opens.
    void RecordErrorAt(const Place& where, const char* message);
    template <class... A>
    void RecordErrorF(const char* format, const A&... args)
    {
        // Only the first error is kept: later ones are not even formatted.
        if (!m_error || m_error[0]) {
            if (!m_bError)
                m_errorPosition = m_position;
            m_bError = true;
            return;
        }
        LStringLongTemplate<char> message;
        message.sprintf(format, args...);
        RecordError(message.GetString());
    }

    // Asks the process interface when the position has moved 512
    // characters since the last question; true once a stop was asked for.
    bool PollStop();
    // Records the message and ends all parsing at once (nesting too deep,
    // memory exhausted).
    void Abort(const char* message);
    // True when parsing must end at once: a stop was asked for, or Abort.
    bool IsAborted() const { return m_bStopped || m_bAborted; }
    bool IsStopped() const { return m_bStopped; }
    bool HasError() const { return m_bError; }

    // Nesting of element contents; false (with the error recorded) when
    // it would go beyond kLXMLMaxDepth.
    bool EnterContent();
    void LeaveContent() { --m_depth; }

    uint64_t GetPosition() const { return m_position; }
    uint64_t GetLine() const { return m_line; }
    uint64_t GetColumn() const { return m_column; }
    // The byte offset in the text where the first error was recorded, so
    // that a caller reading a piece of a larger text can place it there.
    uint64_t GetErrorPosition() const { return m_errorPosition; }

    // The general entities with literal values of an internal DTD subset
    // (the text of a DOCTYPE); the first declaration of a name holds.
    void DeclareEntities(const char* doctype);
    // The replacement text of a declared entity, its references expanded,
    // appended to out; false (with the error recorded) for an undeclared,
    // external, self-referring or too large one.
    bool ExpandEntity(const char* name, LStringLongTemplate<char>& out, int depth = 0);
    // Where the last XMLAmpChar put an entity's expansion (null when it
    // wrote into its own buffer).
    const char* TakeExpansion()
    {
        const bool had = m_hasExpansion;
        m_hasExpansion = false;
        return had ? m_expansion.GetString() : nullptr;
    }
    void SetExpansion(bool has) { m_hasExpansion = has; }
    LStringLongTemplate<char>& GetExpansionText() { return m_expansion; }

private:
    // Name, value, name, value ... each zero-terminated.
    LStringLongTemplate<char> m_entities;
    LStringLongTemplate<char> m_expansion;
    bool m_hasExpansion = false;
    uint64_t m_expansionRoom = 0;

    const char* m_text;
    char* m_error;
    uint64_t m_position = 0;
    uint64_t m_line = 1;
    uint64_t m_column = 1;
    uint64_t m_errorPosition = 0;
    Place m_tagStart;
    LProcessInterface* m_process;
    uint64_t m_lastStopCheck = 0;
    uint32_t m_depth = 0;
    bool m_bError = false;
    bool m_bStopped = false;
    bool m_bAborted = false;
};

// The line and column, counted as the loader counts them, of a byte
// offset in a text.
void LXMLTextPosition(const char* text, uint64_t offset, uint64_t& line, uint64_t& column);

// A tag token into a 260-byte buffer (at most 259 bytes kept, cut at a
// character boundary); returns the character that ended it.
char XMLLoadTag(LXMLLoaderTemplate<char>& loader, char* out);

// An attribute value of any length after its '='; returns the character
// that ended it.
char XMLLoadAttribute(LXMLLoaderTemplate<char>& loader, LStringLongTemplate<char>& value);

// The entity after an '&' as UTF-8 into out (room for 4 bytes and a zero);
// returns the number of bytes, 0 when the entity yields nothing. A
// declared entity's expansion goes to the loader instead (TakeExpansion).
// XMLAmpText gives either.
template <class T>
uint32_t XMLAmpChar(LXMLLoaderTemplate<T>& loader, T* out);
template <>
uint32_t XMLAmpChar<char>(LXMLLoaderTemplate<char>& loader, char* out);
inline const char* XMLAmpText(LXMLLoaderTemplate<char>& loader, char* small, uint32_t& n)
{
    n = XMLAmpChar(loader, small);
    const char* expansion = loader.TakeExpansion();
    return expansion ? expansion : small;
}

// A node of the tree: an element (with a name), a text node (no name; its
// data holds one run of character data), or a comment, CDATA section,
// DOCTYPE or processing instruction (named "!--", "![CDATA[", "!DOCTYPE",
// "?target") whose one text child holds the raw text between its marks.
class LXMLElement : public LDebugObject {
public:
    using AttributeTable = LHashTableTemplate<char, LStringLongKeyTemplate<char>>;

    // The children of an element that carry one name, in order.
    class ConstNamedElementIterator {
    public:
        // The name is not copied: the caller keeps it alive.
        ConstNamedElementIterator(const LXMLElement& element, const char* name);
        // The next following sibling with the name; false, leaving no
        // current element, at the end.
        bool Next();
        const LXMLElement* Get() const { return m_current; }
        const LXMLElement* operator->() const { return m_current; }
        bool IsValid() const { return m_current != nullptr; }

    private:
        const LXMLElement* m_current;
        const char* m_name;
    };

    // A node without name and data.
    LXMLElement() = default;
    // An element built by code, such as the settings store's entries.
    explicit LXMLElement(const char* name);
    // Parses the tag named by name (a tag token ended by terminator) and,
    // for ordinary elements, its content.
    LXMLElement(const char* name, char terminator, LXMLLoaderTemplate<char>& loader,
                bool preserveSpace);
    // Deep copy.
    LXMLElement(const LXMLElement& other);
    LXMLElement& operator=(const LXMLElement&) = delete;
    ~LXMLElement();

    // Replaces the children by the content parsed from the loader; true
    // when the loader has recorded no error and was not stopped.
    bool LoadData(LXMLLoaderTemplate<char>& loader);

    // The first child whose name equals name byte for byte (a text node's
    // name is the empty text), or null.
    LXMLElement* GetElement(const char* name);
    const LXMLElement* GetElement(const char* name) const;
    // True when GetElement finds a child that has a name or data.
    bool TestFieldExists(const char* name) const;
    // The own data, else the first child's, else the empty text.
    const char* GetElementData() const;

    // Appends the node as text; indent -1 writes no line breaks. True when
    // anything was written.
    bool SaveToBuffer(LStringLongTemplate<char>& out, int indent) const;

    // Owned copies; null clears.
    void SetName(const char* text);
    void SetData(const char* text);

    LXMLElement* next = nullptr;
    bool preserveSpace = false;
    AttributeTable attributes;
    LList<LXMLElement> children;
    char* name = nullptr;
    char* data = nullptr;

private:
    // A copy of the text kept as name or data: in the element itself when
    // short and the room is free (a document holds millions of short names
    // and texts, and a block for each doubled the work of building and
    // freeing its tree), else in a block of its own. Null without memory.
    char* CopyText(const char* text, uint64_t length);
    void FreeText(char* text)
    {
        if (text != m_short)
            delete[] text;
    }
    void SetDataText(const char* text, uint64_t length);

    void LoadProcessingInstruction(char terminator, LXMLLoaderTemplate<char>& loader);
    void LoadMarkup(LXMLLoaderTemplate<char>& loader);
    void LoadTag(char terminator, LXMLLoaderTemplate<char>& loader);
    void AddTextChild(const char* text, uint64_t length);

    static constexpr uint64_t kShortText = 16;
    char m_short[kShortText];
};

// The root of a tree: an element without name whose children are the
// top-level nodes.
class LXMLDocument : public LXMLElement {
public:
    LXMLDocument() { preserveSpace = true; }

    // Result 0 done, 1 stopped, 2 failed: the file is missing or
    // unreadable, memory is too short, or the text has an XML error (the
    // tree read so far is kept). The first error text goes into the
    // 260-byte buffer.
    LProcessResult LoadFromFile(LProcessInterface& process, const char* path, char* error);

    // Every top-level node with indent 0, written to the file in one piece;
    // true when all bytes were written.
    bool SaveToFileFormatted(LWriteFileRef& file) const;
    // The text SaveToFileFormatted writes.
    void SaveToString(LStringLongTemplate<char>& out) const;
};
