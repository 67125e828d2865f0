/*
 * Tests an XML reader and writer: characters, entities and tokens first, then whole trees,
 * copying, saving and files. Input texts are mostly parsed through one helper, which returns the
 * tree as a short string together with the error text and the success flag, so a table row can
 * state the full outcome. Reading into a document preserves space and reading into a bare element
 * does not, and several tests compare the two. The last part converts trees and the output of
 * xmllint into one common form and compares them as text. Files are created in a temporary folder
 * that removes itself.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "library/core/LProcess.h"
#include "library/core/LStream.h"
#include "library/core/LXML.h"
#include "tests/support/NonRegularFiles.h"

// POSIX leaves the declaration of this variable to the program. It hands the test's own
// environment to the program started below.
extern char** environ;

namespace {

using LString = LStringLongTemplate<char>;

// A compact picture of a tree: text nodes as 'text', elements as
// name{attr=value,...}[children]; braces and brackets only when not empty.
std::string Dump(const LXMLElement& node)
{
    // A null name marks a text node. Its data may be null as well, and appending a null pointer to
    // a string is not allowed.
    if (!node.name) {
        std::string text = "'";
        text += node.data ? node.data : "";
        text += "'";
        return text;
    }
    std::string out = node.name;
    using Tree = LXMLElement::AttributeTable::Tree;
    if (!node.attributes.IsEmpty()) {
        out += "{";
        bool first = true;
        // The tree is walked in key order, not in the order of the source, so the expected strings
        // list attributes sorted by name.
        for (Tree::Node* a = node.attributes.GetTree().First(); a; a = Tree::Next(a)) {
            if (!first)
                out += ",";
            first = false;
            out += a->key.GetString();
            out += "=";
            // An attribute without a value and one with an empty value look the same here:
            // a{flag=}.
            out += a->value ? a->value->GetString() : "";
        }
        out += "}";
    }
    if (node.children.GetHead()) {
        out += "[";
        for (const LXMLElement* c = node.children.GetHead(); c; c = c->next) {
            if (c != node.children.GetHead())
                out += ",";
            out += Dump(*c);
        }
        out += "]";
    }
    return out;
}

// Leaves out the node itself, since a document or bare element that serves as the root has no name
// of its own. The input <a/>x read into a document gives a,'x'.
std::string DumpChildren(const LXMLElement& node)
{
    std::string out;
    for (const LXMLElement* c = node.children.GetHead(); c; c = c->next) {
        if (c != node.children.GetHead())
            out += ",";
        out += Dump(*c);
    }
    return out;
}

// The outcome of one parse, held as copies, so that it stays usable after the document is
// destroyed.
struct Parsed {
    std::string tree;
    std::string error;
    bool ok;
};

// Into a document (preserve space on, passed on to every element) or into
// a bare element (preserve space off), as readers of texts in memory do.
Parsed Parse(const std::string& text, LXMLElement& root)
{
    // The buffer starts with a text in it, so an error that comes back empty was really cleared by
    // the loader.
    char error[260] = "stale";
    LXMLLoaderTemplate<char> loader(text.c_str(), error, nullptr);
    const bool ok = root.LoadData(loader);
    return {DumpChildren(root), error, ok};
}

Parsed Parse(const std::string& text)
{
    // The document ends with this call. Tests that need the tree itself pass their own document to
    // the other overload.
    LXMLDocument document;
    return Parse(text, document);
}

Parsed ParseTrimmed(const std::string& text)
{
    LXMLElement root;
    return Parse(text, root);
}

std::string Save(const LXMLElement& element, int indent)
{
    LString out;
    element.SaveToBuffer(out, indent);
    return std::string(out.GetString(), out.GetLength());
}

std::string SaveDocument(const LXMLDocument& document)
{
    LString out;
    document.SaveToString(out);
    return std::string(out.GetString(), out.GetLength());
}

// A stop request after a given number of questions.
class CountingProcess : public LProcessInterfaceVoid {
public:
    // The number is how many questions are answered with no: 0 stops at the first question, 3 at
    // the fourth, and a negative number never stops.
    explicit CountingProcess(int stopAfter) : m_stopAfter(stopAfter) {}
    bool IsToStop() override
    {
        // Counted before the comparison. With a limit of 3, the questions 1 to 3 give false and
        // the fourth gives true, so asked() is then 4.
        ++m_asked;
        return m_stopAfter >= 0 && m_asked > m_stopAfter;
    }
    int asked() const { return m_asked; }

private:
    int m_stopAfter;
    int m_asked = 0;
};

// A private folder for the files of one test. It removes the files it was told about through Write
// or Path, so a file made in another way would keep the folder from being removed.
class TempFolder {
public:
    TempFolder()
    {
        const char* base = std::getenv("TMPDIR");
        // An empty TMPDIR is treated like a missing one.
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/lxmltest.XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        // mkdtemp replaces the X characters in place, so it needs a writable, terminated buffer
        // and not the string's constant one.
        buffer.push_back(0);
        if (mkdtemp(buffer.data()))
            m_path = buffer.data();
    }
    ~TempFolder()
    {
        // The files go first, as rmdir removes empty folders only. A name that was listed twice or
        // never created just makes unlink fail, which is ignored.
        for (const std::string& file : m_files)
            unlink(file.c_str());
        rmdir(m_path.c_str());
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_path + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        // Listed even when the file could not be opened. The test then fails when it reads the
        // path.
        m_files.push_back(path);
        return path;
    }
    std::string Path(const std::string& name)
    {
        // Only names a file and lists it for removal. It creates nothing, so it also serves for
        // files that must not exist and for those that the tested code writes.
        m_files.push_back(m_path + "/" + name);
        return m_files.back();
    }

private:
    std::string m_path;
    std::vector<std::string> m_files;
};

std::string ReadFile(const std::string& path)
{
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives the same empty string as an empty file.
    if (!f)
        return bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        bytes.append(buffer, n);
    std::fclose(f);
    return bytes;
}

} // namespace

// --- Characters, entities and tokens ---

TEST(LXMLLoader, LineEndsReadAsOneLineFeedAndCountLines)
{
    struct Case {
        const char* text;
        const char* chars;
        uint64_t line;
        uint64_t column;
    } cases[] = {
        {"a\rb", "a\nb", 2, 2},
        {"a\nb", "a\nb", 2, 2},
        {"a\r\nb", "a\nb", 2, 2},
        {"a\n\rb", "a\nb", 2, 2},
        {"a\n\nb", "a\n\nb", 3, 2},
        {"a\r\rb", "a\n\nb", 3, 2},
        {"\xC3\xA9x", "\xC3\xA9x", 1, 4}, // columns count bytes
    };
    for (const Case& c : cases) {
        LXMLLoaderTemplate<char> loader(c.text, nullptr, nullptr);
        std::string read;
        // A zero character marks the end of the text and ends the loop.
        while (char ch = loader.GetChar())
            read += ch;
        EXPECT_EQ(read, c.chars) << c.text;
        EXPECT_EQ(loader.GetLine(), c.line) << c.text;
        EXPECT_EQ(loader.GetColumn(), c.column) << c.text;
        // The end of the text does not move.
        EXPECT_EQ(loader.GetChar(), 0);
        // The position counts the bytes of the source, not the characters returned: for a\r\nb it
        // is 4, although 3 characters were read.
        EXPECT_EQ(loader.GetPosition(), std::strlen(c.text));
    }
}

TEST(LXMLLoader, EntitiesDecodeFullCodePoints)
{
    // A refused reference adds nothing to the text, and reading goes on behind it, so most bad
    // rows still give ab. The large numbers guard against overflow: 4294967361 is 2 to the power
    // of 32 plus 65, and would become the letter A in 32 bits.
    struct Case {
        const char* content;
        const char* text;
        bool error;
    } cases[] = {
        {"1 &lt; 2 &amp;&#65;&#x42;&#x4a;&#9;", "1 < 2 &ABJ\t", false},
        {"&gt;&quot;&apos;", ">\"'", false},
        {"&#233;&#x20AC;&#x1F600;&#x10FFFF;", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", false},
        {"&#128512;", "\xF0\x9F\x98\x80", false},
        {"a&#x4g1;b", "ab", true},    // not a number
        {"a&#65a;b", "ab", true},
        {"a&#X41;b", "ab", true},     // the x is lower case
        {"a&#;b&#x;c", "abc", true},
        {"&#x1F600;", "\xF0\x9F\x98\x80", false},
        {"a&#0;b", "ab", true},        // no XML character
        {"a&#x0;b", "ab", true},
        {"a&#1;b", "ab", true},
        {"a&#x1F;b", "ab", true},
        {"a&#xFFFE;b", "ab", true},
        {"a&#xFFFF;b", "ab", true},
        {"a&#xFFFD;&#x20;b", "a\xEF\xBF\xBD b", false},
        {"a&nbsp;b", "ab", true},      // undeclared: refused, not saved back as '&'
        {"a&foo;b&amp;", "ab&", true},
        {"a&#xD800;b", "ab", true},    // surrogates are no characters
        {"a&#xDFFF;b", "ab", true},
        {"a&#x110000;b", "ab", true},  // beyond Unicode
        {"a&#x100000041;b", "ab", true}, // no wrap-around into 'A'
        {"a&#4294967361;b", "ab", true},
        {"a&#99999999999999999999;b", "ab", true},
        {"a&abcdefghijklmnopqrstuvw;b", "ab", true}, // 23 characters and ';'
        {"a&abcdefghijklmnopqrstuvwx;b", "a;b", true}, // no ';' among 24: consumed
        {"AT&T rocks", "ATrocks", true}, // the '&' yields nothing, the blank is consumed
        {"x&amp", "x", true},
    };
    for (const Case& c : cases) {
        // The content is wrapped in an element, so the decoded text shows up as its one text
        // child.
        const Parsed p = Parse(std::string("<a>") + c.content + "</a>");
        EXPECT_EQ(p.tree, std::string("a['") + c.text + "']") << c.content;
        EXPECT_EQ(!p.error.empty(), c.error) << c.content << ": " << p.error;
        EXPECT_EQ(p.ok, !c.error) << c.content;
    }
    // The reported column is the one after the last character read. The ampersand is in column 6
    // and the blank that ends the attempt in column 8, hence column 9.
    const Parsed amp = Parse("<a>AT&T rocks</a>");
    EXPECT_EQ(amp.error, "Ln 1, Col 9: Strings starting with an ampersand (&) must end with a semicolon "
                         "(;). Either replace the '&' with '&amp;' or add a ';' at the end of the control "
                         "string.");
    // The same rule: <a> and the reference take 3 plus 8 bytes, so the error is reported in column
    // 12.
    EXPECT_EQ(Parse("<a>&#xD800;</a>").error,
              "Ln 1, Col 12: The character reference &#xD800; names no Unicode character.");
    EXPECT_EQ(Parse("<a>&#0;</a>").error,
              "Ln 1, Col 8: The character reference &#0; names a character XML does not allow.");
    EXPECT_EQ(Parse("<a>&#1x;</a>").error, "Ln 1, Col 9: The character reference &#1x; is not a number.");
    EXPECT_EQ(Parse("<a>x&nbsp;</a>").error,
              "Ln 1, Col 11: The entity &nbsp; is not declared: only &amp;, &lt;, &gt;, &quot;, &apos; and the "
              "entities of the document's own DTD are known.");
    // Digits past the name's room: out of range, not a missing ';'.
    EXPECT_EQ(Parse("<a>&#" + std::string(24, '9') + ";</a>").error,
              "Ln 1, Col 31: The character reference &#9999999999999999999999...; is out of range: it is beyond "
              "U+10FFFF, the last Unicode character.");
    EXPECT_EQ(Parse("<a>&#x110000;</a>").error,
              "Ln 1, Col 14: The character reference &#x110000; is out of range: it is beyond U+10FFFF, the last "
              "Unicode character.");
    // Length alone is no error. Here 22 zeros and 65 also make 24 digits, but the value is 65 and
    // gives an A.
    EXPECT_EQ(Parse("<a>x&#" + std::string(22, '0') + "65;</a>").tree, "a['xA']");
    // Refused in names and attribute values as well, and a document holding
    // one does not load.
    EXPECT_FALSE(Parse("<a v=\"&nbsp;\"/>").ok);
    EXPECT_FALSE(Parse("<a&nbsp;/>").ok);
    EXPECT_FALSE(Parse("<a v=\"&#0;\"/>").ok);
    {
        TempFolder folder;
        const std::string path = folder.Write("nbsp.xml", "<a>x&nbsp;y</a>");
        LXMLDocument document;
        LProcessInterfaceVoid never;
        char error[260];
        // The same refusal seen through the file reader: an unknown entity makes the whole load
        // fail.
        EXPECT_EQ(document.LoadFromFile(never, path.c_str(), error), LProcessResultFailed);
    }
    // Entities in attribute values and names decode the same way.
    EXPECT_EQ(Parse("<a v=\"&#x1F600;&lt;\" n&#233;=1/>").tree, "a{n\xC3\xA9=1,v=\xF0\x9F\x98\x80<}");
}

TEST(LXMLLoader, TagTokens)
{
    // Each row gives the token, the character that ended it and what is left unread. The ending
    // character is consumed: a/> returns the slash and leaves just the closing bracket. Inside
    // quotes, separators belong to the token and the quotes are dropped. The openers of comments,
    // CDATA sections and DOCTYPE end with their own last character and need no separator behind
    // them.
    struct Case {
        const char* text;
        const char* token;
        char terminator;
        const char* rest;
    } cases[] = {
        {"abc def", "abc", ' ', "def"},
        {"a/>", "a", '/', ">"},
        {"a=1", "a", '=', "1"},
        {"a>x", "a", '>', "x"},
        {"a\tb", "a", '\t', "b"},
        {"a\r\nb", "a", '\n', "b"},
        {"\"x y/>\"z ", "x y/>z", ' ', ""},
        {"'say \"hi\"' ", "say \"hi\"", ' ', ""},
        {"\"open", "open", 0, ""}, // the end of the text ends a quotation too
        {"!-- c -->", "!--", '-', " c -->"},
        {"![CDATA[x]]>", "![CDATA[", '[', "x]]>"},
        {"!DOCTYPE html>", "!DOCTYPE", 'E', " html>"},
        {"a&amp;b ", "a&b", ' ', ""},
        {"", "", 0, ""},
    };
    for (const Case& c : cases) {
        LXMLLoaderTemplate<char> loader(c.text, nullptr, nullptr);
        char token[260];
        EXPECT_EQ(XMLLoadTag(loader, token), c.terminator) << c.text;
        EXPECT_STREQ(token, c.token) << c.text;
        // The position is an offset into the source text, so adding it to the start gives the
        // unread rest.
        EXPECT_STREQ(c.text + loader.GetPosition(), c.rest) << c.text;
    }

    // At most 259 bytes are kept, the rest is read; a character cut by the
    // limit is dropped whole.
    const std::string longName = std::string(300, 'n') + ">";
    char token[260];
    LXMLLoaderTemplate<char> loader(longName.c_str(), nullptr, nullptr);
    EXPECT_EQ(XMLLoadTag(loader, token), '>');
    EXPECT_EQ(std::string(token), std::string(259, 'n'));
    // 258 bytes and a character of three bytes make 261. One byte of it would still fit, but half
    // a character must not be stored, so 258 remain.
    const std::string cut = std::string(258, 'n') + "\xE2\x82\xAC" + "tail ";
    LXMLLoaderTemplate<char> cutLoader(cut.c_str(), nullptr, nullptr);
    EXPECT_EQ(XMLLoadTag(cutLoader, token), ' ');
    EXPECT_EQ(std::string(token), std::string(258, 'n'));
    // The counterpart: 256 plus 3 bytes is exactly 259, so the last character is kept whole.
    const std::string fits = std::string(256, 'n') + "\xE2\x82\xAC" + "tail ";
    LXMLLoaderTemplate<char> fitsLoader(fits.c_str(), nullptr, nullptr);
    XMLLoadTag(fitsLoader, token);
    EXPECT_EQ(std::string(token), std::string(256, 'n') + "\xE2\x82\xAC");
}

TEST(LXMLLoader, Attributes)
{
    // Slashes and blanks inside quotes belong to the value, blanks around the equals sign do not
    // matter, and a name without a value is stored with an empty one. The name xml:space is
    // recognised in any case, as the row with XML:Space shows.
    struct Case {
        const char* text;
        const char* tree;
    } cases[] = {
        {"<a b=\"1/2\" c=1/>", "a{b=1/2,c=1}"},
        {"<a b='x \"y\"' c=\"it's\"/>", "a{b=x \"y\",c=it's}"},
        {"<a b = \"1\" c= '2' d =3></a>", "a{b=1,c=2,d=3}"},
        {"<a flag/>", "a{flag=}"},
        {"<a b=\"x\nz\"/>", "a{b=x\nz}"},
        {"<a b=1 / >", "a{b=1}"},
        {"<a XML:Space=\"default\"> x\n</a>", "a[' x\n']"}, // turns preserve space on, not stored
        {"<?xml version=\"1.0\" encoding='UTF-8'?>", "?xml{encoding=UTF-8,version=1.0}"},
        {"<?xml version=\"1.0\" ?>", "?xml{version=1.0}"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text);
        EXPECT_EQ(p.tree, c.tree) << c.text;
        EXPECT_EQ(p.error, "") << c.text;
    }
    // An attribute given twice is an error; the first value stays.
    for (const char* twice : {"<a b=\"1\" b=\"2\"/>", "<a b=1 c=3 b=1></a>", "<?xml version=\"1.0\" version=\"1.1\"?>"}) {
        // The rows differ in where the second one stands: directly behind the first, after another
        // attribute and with an equal value, and in the XML declaration. An equal value is no
        // excuse.
        const Parsed p = Parse(twice);
        EXPECT_FALSE(p.ok) << twice;
        EXPECT_NE(p.error.find("is given twice in"), std::string::npos) << twice << ": " << p.error;
    }
    EXPECT_EQ(Parse("<a b=\"1\" b=\"2\"/>").tree, "a{b=1}");
    // Column 16 is the closing bracket: the slash in column 15, which follows the second value,
    // has been read by the time the error is raised.
    EXPECT_EQ(Parse("<a b=\"1\" b=\"2\"/>").error, "Ln 1, Col 16: Attribute b is given twice in <a>.");
    // A value is not limited to the length of a token.
    const std::string value(5000, 'v');
    LXMLDocument document;
    Parse("<a v=\"" + value + "\"/>", document);
    EXPECT_EQ(document.GetElement("a")->attributes.GetString("v", ""), value);
    // The second argument of GetString comes back when there is no such attribute.
    EXPECT_STREQ(document.GetElement("a")->attributes.GetString("missing", "fallback"), "fallback");
}

TEST(LXMLLoader, MarkupNodesKeepTheirRawText)
{
    // Each of these nodes holds its content as a single text child, undecoded, and has that child
    // even when the content is empty. In the row with four closing brackets, the last two belong
    // to the end mark and the first two stay as text. A closing bracket inside a DOCTYPE subset or
    // a processing instruction does not end it.
    struct Case {
        const char* text;
        const char* tree;
    } cases[] = {
        {"<!-- note -->", "!--[' note ']"},
        {"<!---->", "!--['']"},
        {"<!-- a <b> & -- c -->", "!--[' a <b> & -- c ']"},
        {"<![CDATA[a<b]]>", "![CDATA[['a<b']"},
        {"<![CDATA[]]]]>", "![CDATA[[']]']"},
        {"<!DOCTYPE html>", "!DOCTYPE[' html']"},
        {"<!DOCTYPE r [<!ELEMENT r ANY><!-- > -->]>", "!DOCTYPE[' r [<!ELEMENT r ANY><!-- > -->]']"},
        {"<?pi some data?>", "?pi['some data']"},
        {"<?pi?>", "?pi['']"},
        {"<?pi a>b?>", "?pi['a>b']"},
        {"<a><![CDATA[x&amp;]]>y</a>", "a[![CDATA[['x&amp;'],'y']"},
    };
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text);
        EXPECT_EQ(p.tree, c.tree) << c.text;
        EXPECT_EQ(p.error, "") << c.text;
    }
}

TEST(LXMLLoader, InternalEntitiesExpandWithinTheBoundAndExternalFilesAreNeverUsed)
{
    TempFolder folder;
    // The file really exists and can be read, so its content missing from the tree proves that it
    // was not used, not that it could not be found.
    const std::string secret = folder.Write("secret.txt", "SECRET");
    const std::string dtd = folder.Write("external.dtd", "<!ENTITY ext \"FROMDTD\">");
    std::string text = "<!DOCTYPE r SYSTEM \"" + dtd + "\" [\n"
                       "<!ENTITY file SYSTEM \"file://" + secret + "\">\n"
                       "<!ENTITY a \"aaaaaaaaaa\">\n";
    // Each level would multiply the text by ten.
    for (char level = 'b'; level <= 'j'; ++level) {
        // Entity b consists of ten references to a, c of ten references to b, and so on up to j.
        text += std::string("<!ENTITY ") + level + " \"";
        for (int i = 0; i < 10; ++i)
            text += std::string("&") + char(level - 1) + ";";
        text += "\">\n";
    }
    // The entity a is 10 bytes long, b 100 and c 1000, so j would be 10 to the power of 10 bytes,
    // far beyond the bound of 1048576. It is used in an attribute and in the text.
    const std::string laughs = text + "]>\n<r v=\"&j;\">&file;&ext;&j;</r>";
    LXMLDocument document;
    const Parsed p = Parse(laughs, document);
    // The expansion stops at its bound and ends the parse.
    EXPECT_NE(p.error.find("Entity expansion goes beyond 1048576 bytes."), std::string::npos) << p.error;
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.tree.find("SECRET"), std::string::npos);
    EXPECT_EQ(p.tree.find("FROMDTD"), std::string::npos);
    // The declaration is kept as raw text, nothing more.
    const std::string doctype = document.GetElement("!DOCTYPE")->GetElementData();
    // The node name <!DOCTYPE takes the first 9 bytes. The rest, up to and including the square
    // bracket but without the final angle bracket, is the raw text.
    EXPECT_EQ(doctype, laughs.substr(9, laughs.find("]>") + 1 - 9));

    // An external entity is never read; one of the external DTD is unknown.
    const Parsed external = Parse(text + "]>\n<r>&file;&ext;&c;</r>");
    EXPECT_NE(external.error.find("The entity &file; is an external entity, which is never read."),
              std::string::npos)
        << external.error;
    EXPECT_EQ(external.tree.find("SECRET"), std::string::npos);
    // Here the other entity stands alone, so that its own error can be seen. Its declaration is in
    // the external file, which is not read, and so it counts as undeclared.
    EXPECT_NE(Parse(text + "]>\n<r>&ext;</r>").error.find("The entity &ext; is not declared"), std::string::npos);
    // Three levels stay well within the bound.
    EXPECT_EQ(Parse(text + "]>\n<r>&c;</r>").tree,
              "!DOCTYPE['" + text.substr(9) + "]'],'\n',r['" + std::string(1000, 'a') + "']");

    // The row escaped twice goes through two steps: the declared value &#38;#38; becomes &#38;
    // when it is declared, and this becomes a plain ampersand when it is used. The nested row
    // refers to an entity that is declared later, which is allowed. The row for the attribute only
    // checks the declaration here; its value is tested after the loop.
    struct Case {
        const char* what;
        const char* subset;
        const char* content;
        const char* text;  // the element's text
        const char* error; // a part of the error, or ""
    } cases[] = {
        {"character reference", "<!ENTITY nbsp \"&#160;\">", "x&nbsp;y", "x\xC2\xA0y", ""},
        {"in an attribute", "<!ENTITY nbsp \"&#160;\">", "", "", ""},
        {"nested", "<!ENTITY a \"A&b;\"><!ENTITY b \"B&amp;\">", "&a;", "AB&", ""},
        {"the first declaration holds", "<!ENTITY a \"1\"><!ENTITY a \"2\">", "&a;", "1", ""},
        {"escaped twice", "<!ENTITY amp2 \"&#38;#38;\">", "&amp2;", "&", ""},
        {"single quotes", "<!ENTITY s 'it\"s'>", "&s;", "it\"s", ""},
        {"parameter entities are not read", "<!ENTITY % p \"P\"><!ENTITY q \"Q\">", "&q;", "Q", ""},
        {"self reference", "<!ENTITY s \"x&s;\">", "&s;", "", "The entity &s; refers to itself."},
        {"markup", "<!ENTITY m \"<b/>\">", "&m;", "", "The entity &m; holds markup, which is not expanded."},
        {"a bare ampersand", "<!ENTITY m \"a & b\">", "&m;", "",
         "The entity &m; holds an '&' that starts no reference."},
        {"undeclared inside", "<!ENTITY m \"&zz;\">", "&m;", "", "The entity &zz; is not declared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string head = std::string("<!DOCTYPE r [") + c.subset + "]>";
        const Parsed parsed = Parse(head + "<r>" + c.content + "</r>");
        // An empty expected error means the parse must succeed. The search below finds an empty
        // string in every text, so this line is what catches an unexpected error.
        EXPECT_EQ(parsed.ok, c.error[0] == 0) << parsed.error;
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        // An element whose content came to nothing has no text child and is dumped as r alone.
        const std::string wanted = c.text[0] ? std::string("r['") + c.text + "']" : "r";
        // The DOCTYPE node stands before the root in the dump. Cutting behind the last comma that
        // is followed by r leaves just the root element.
        EXPECT_EQ(parsed.tree.substr(parsed.tree.rfind(",r") + 1), wanted);
    }
    const std::string attribute = Parse("<!DOCTYPE r [<!ENTITY nbsp \"&#160;\">]><r v=\"&nbsp;\"/>").tree;
    // Character 160 is U+00A0, which takes the two bytes C2 A0 in UTF-8.
    EXPECT_EQ(attribute.substr(attribute.rfind(",r") + 1), "r{v=\xC2\xA0}");
}

TEST(LXMLLoader, TextRunsTrimControlCharactersWithoutPreserveSpace)
{
    // Without preserve space, line ends and tabs are taken from both ends of a text run, and a run
    // with nothing left gives no node. In the row with b inside a, the first run shrinks to one
    // blank and the second one vanishes. An xml:space attribute also covers the elements inside,
    // so both columns agree in that row.
    struct Case {
        const char* text;
        const char* trimmed; // read into a bare element: preserve space off
        const char* kept;    // read into a document: preserve space on
    } cases[] = {
        {"<a>\r\n\tx\r\n</a>", "a['x']", "a['\n\tx\n']"},
        {"<a>\r\n\t\r\n</a>", "a", "a['\n\t\n']"},
        {"<a>  x  </a>", "a['  x  ']", "a['  x  ']"}, // spaces are not trimmed
        {"<a>\n <b/>\n</a>", "a[' ',b]", "a['\n ',b,'\n']"},
        {"<a xml:space=\"preserve\">\r\n\tx\r\n<b>\n</b></a>", "a['\n\tx\n',b['\n']]",
         "a['\n\tx\n',b['\n']]"},
        {"\n<r/>\n", "r", "'\n',r,'\n'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseTrimmed(c.text).tree, c.trimmed) << c.text;
        EXPECT_EQ(Parse(c.text).tree, c.kept) << c.text;
    }
}

TEST(LXMLLoader, MalformedInputKeepsTheTreeAndTheFirstError)
{
    // The reader goes on after an error, and the tree shows how. A wrong end tag still closes the
    // open element, so x ends up beside a and not inside it. A lone opening bracket closes it as
    // well, which puts the 2 outside.
    struct Case {
        const char* text;
        const char* tree;
        const char* error;
    } cases[] = {
        {"<a><b>x</b>", "a[b['x']]",
         "Ln 1, Col 12: (EOF) Element <a> should be terminated with </a>. Check you have terminated "
         "your element properly."},
        {"<r>\n  <a>\n", "r['\n  ',a['\n']]",
         "Ln 3, Col 1: (EOF) Element <a> should be terminated with </a>. Check you have terminated "
         "your element properly."},
        {"<a></b>x", "a,'x'",
         "Ln 1, Col 8: Element <a> should be terminated with </a>, was with b. Check you have "
         "terminated your element properly."},
        {"<a></b junk>x", "a,'x'",
         "Ln 1, Col 8: Element <a> should be terminated with </a>, was with b. Check you have "
         "terminated your element properly."},
        {"x</b><c/>", "'x'", "Ln 1, Col 6: Misplaced </b> which does not match a <b>."},
        {"<a>1 < 2</a>", "a['1 '],'2'", "Ln 1, Col 8: Misplaced < without name. Use &lt; instead of < if appropriate."},
        {"<a b=\"1\"", "a{b=1}", "Ln 1, Col 9: Tag <a> does not have a closing '>'"},
        {"<a b=\"1>", "a{b=1>}", "Ln 1, Col 9: Tag <a> does not have a closing '>'"},
        // A section never closed is told where it opens.
        {"<?pi x", "?pi['x']", "Ln 1, Col 1: (EOF) No end of XML processing instruction"},
        {"<r>\n  <?pi x</r>", "r['\n  ',?pi['x</r>']]", "Ln 2, Col 3: (EOF) No end of XML processing instruction"},
        {"<!-- x", "!--[' x']",
         "Ln 1, Col 1: (EOF) Element <!--> should be terminated with </!-->. Check you have "
         "terminated your element properly."},
        {"<r>\n<a/> <![CDATA[ x</r>", "r['\n',a,' ',![CDATA[[' x</r>']]",
         "Ln 2, Col 6: (EOF) Element <![CDATA[> should be terminated with </![CDATA[>. Check you have "
         "terminated your element properly."},
        // An unclosed comment before another would swallow what lies
        // between them.
        {"<r>\n <!-- x\n<b/> <!-- y --><c/></r>", "r['\n ',!--[' x\n<b/> <!--'],' y -->',c]",
         "Ln 2, Col 2: The comment that opens here is not closed: another \"<!--\" comes before its \"-->\"."},
        {"<!ELEMENT x><a/>", "!ELEMENT,'x>',a",
         "Ln 1, Col 11: (EOF) Element <!ELEMENT> should be terminated with </!ELEMENT>. Check you "
         "have terminated your element properly."},
        // Only the first error is kept.
        {"<a>&x <b></c></a>", "a[b]",
         "Ln 1, Col 7: Strings starting with an ampersand (&) must end with a semicolon (;). Either "
         "replace the '&' with '&amp;' or add a ';' at the end of the control string."},
    };
    // The input is never accepted, even where the tree looks complete: the flag has to be false
    // whenever there is an error text.
    for (const Case& c : cases) {
        const Parsed p = Parse(c.text);
        EXPECT_EQ(p.tree, c.tree) << c.text;
        EXPECT_EQ(p.error, c.error) << c.text;
        EXPECT_FALSE(p.ok) << c.text;
    }
    const Parsed good = Parse("<a/>");
    EXPECT_TRUE(good.ok);
    EXPECT_EQ(good.error, ""); // the loader empties a stale buffer
}

TEST(LXMLLoader, NestingDepthIsBounded)
{
    // Builds depth elements, each one inside the one before, all of them closed properly, so that
    // the depth is the only thing that can be wrong.
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<e>";
        for (int i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };
    auto depthOf = [](const LXMLDocument& document) {
        int depth = 0;
        // Follows the first e child from level to level with a loop, so measuring needs no
        // recursion of its own.
        for (const LXMLElement* e = document.GetElement("e"); e; e = e->GetElement("e"))
            ++depth;
        return depth;
    };
    LXMLDocument document;
    // Exactly the limit is still allowed and must load without an error.
    Parsed p = Parse(nested(kLXMLMaxDepth), document);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(depthOf(document), int(kLXMLMaxDepth));

    // One level more, and a depth that would run any stack out, end with
    // the error; the levels read so far stay.
    for (int depth : {int(kLXMLMaxDepth) + 1, 1000000}) {
        LXMLDocument deep;
        p = Parse(nested(depth), deep);
        EXPECT_FALSE(p.ok);
        // The opening tag that goes one level too deep is the 257th. At 3 bytes each they take 771
        // bytes, so the next column is 772. A million levels stop at the same place, because
        // nothing behind it is read.
        EXPECT_EQ(p.error, "Ln 1, Col 772: Elements are nested more than 256 levels deep.");
        // The element that broke the limit is already in the tree, so one level more than allowed
        // remains.
        EXPECT_EQ(depthOf(deep), int(kLXMLMaxDepth) + 1);
        // Copying and saving the deepest tree allowed work as well.
        LXMLDocument copy(deep);
        EXPECT_EQ(depthOf(copy), int(kLXMLMaxDepth) + 1);
    }
}

TEST(LXMLLoader, StopRequestsArePolledEvery512Characters)
{
    std::string text = "<r>";
    for (int i = 0; i < 1000; ++i)
        text += "<item n=\"" + std::to_string(i) + "\">some text</item>";
    text += "</r>";

    // Never stops and just counts how often it is asked.
    CountingProcess never(-1);
    LXMLDocument whole;
    char error[260];
    LXMLLoaderTemplate<char> loader(text.c_str(), error, &never);
    EXPECT_TRUE(whole.LoadData(loader));
    // One question for each full 512 characters. The division drops the remainder, as the last
    // incomplete stretch brings no question.
    EXPECT_EQ(uint64_t(never.asked()), text.size() / 512);

    // Three questions are answered with no, and the fourth, after 4 times 512 or 2048 characters,
    // stops the parse.
    CountingProcess stopping(3);
    LXMLDocument part;
    LXMLLoaderTemplate<char> stopped(text.c_str(), error, &stopping);
    EXPECT_FALSE(part.LoadData(stopped));
    // LoadData returns false for an error as well. IsStopped and the empty error text tell the two
    // apart.
    EXPECT_TRUE(stopped.IsStopped());
    EXPECT_EQ(stopping.asked(), 4);
    EXPECT_STREQ(error, ""); // a stop is no error
    // An item takes 28 to 30 bytes, so 2048 bytes hold about 70 of them. The bounds of 40 and 100
    // leave room on both sides and still exclude a parse that never began or ran to the end.
    const uint64_t items = part.GetElement("r")->children.GetCount();
    EXPECT_GT(items, 40u);
    EXPECT_LT(items, 100u);
    EXPECT_LT(stopped.GetPosition(), 4u * 512 + 100);
}

// --- Elements ---

TEST(LXMLElement, Navigation)
{
    LXMLDocument document;
    Parse("<r><v>1</v>text<w/><v>2</v><x>  </x><v value=\"3\"/></r>", document);
    const LXMLElement* r = document.GetElement("r");
    ASSERT_NE(r, nullptr);
    // The v elements lie one level further down, and the search does not go there.
    EXPECT_EQ(document.GetElement("v"), nullptr); // children only
    EXPECT_STREQ(r->GetElement("v")->GetElementData(), "1");
    EXPECT_STREQ(r->GetElement("")->data, "text"); // a text node's name is empty
    // An element without children gives an empty string and not null, so the result can be used
    // directly.
    EXPECT_STREQ(r->GetElement("w")->GetElementData(), "");
    EXPECT_STREQ(r->GetElement("x")->GetElementData(), "  ");
    EXPECT_TRUE(r->TestFieldExists("w"));
    EXPECT_TRUE(r->TestFieldExists(""));
    EXPECT_FALSE(r->TestFieldExists("y"));

    std::vector<std::string> values;
    LXMLElement::ConstNamedElementIterator it(*r, "v");
    ASSERT_TRUE(it.IsValid());
    // The iterator stands on the first match from the start, so the body comes before Next. The
    // third v has no text and is read through its attribute, which gives 3.
    do
        values.push_back(it->GetElementData()[0] ? it->GetElementData() : it->attributes.GetString("value", "?"));
    while (it.Next());
    EXPECT_EQ(values, (std::vector<std::string>{"1", "2", "3"}));
    // After the last match the iterator stays at its end: Get returns null, and Next may be called
    // again without starting over.
    EXPECT_EQ(it.Get(), nullptr);
    EXPECT_FALSE(it.Next());
    LXMLElement::ConstNamedElementIterator none(*r, "none");
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.Next());
}

TEST(LXMLElement, CopiesAreDeep)
{
    LXMLElement root;
    // Read into a bare element, so r does not preserve space while c does through its attribute.
    // The copy must keep this difference.
    Parse("<r a=\"1\" b=\"\"><c xml:space=\"preserve\"> t </c><!-- n --></r>", root);
    LXMLElement copy(root);
    EXPECT_EQ(DumpChildren(copy), DumpChildren(root));
    LXMLElement* r = copy.GetElement("r");
    EXPECT_FALSE(r->preserveSpace);
    EXPECT_TRUE(r->GetElement("c")->preserveSpace);
    // Comparing the pointers shows that the copy owns its name and does not share the characters
    // of the original.
    EXPECT_NE(r->name, root.GetElement("r")->name);
    // Exact-size values, the empty one included.
    using Tree = LXMLElement::AttributeTable::Tree;
    // The value 1 needs a capacity of 2 and the empty value a capacity of 1, the terminator
    // included.
    for (Tree::Node* n = r->attributes.GetTree().First(); n; n = Tree::Next(n))
        EXPECT_EQ(n->value->GetCapacity(), n->value->GetLength() + 1);

    // Changes an attribute, a text and a name in the copy. The dump of the original afterwards
    // must be the same as before.
    r->attributes.SetString("a", "changed");
    r->GetElement("c")->children.GetHead()->SetData("other");
    r->SetName("q");
    EXPECT_EQ(DumpChildren(root), "r{a=1,b=}[c[' t '],!--[' n ']]");
    EXPECT_EQ(DumpChildren(copy), "q{a=changed,b=}[c['other'],!--[' n ']]");

    LXMLDocument document;
    Parse("<r/>", document);
    // Copying a document must carry over its preserve space setting as well as its children.
    const LXMLDocument documentCopy(document);
    EXPECT_TRUE(documentCopy.preserveSpace);
    EXPECT_EQ(DumpChildren(documentCopy), "r");
}

// Short names and texts live in the element: a name and a text both short,
// or changing between short and long, keep each its own characters.
TEST(LXMLElement, NamesAndTextsShortAndLongStayApart)
{
    const std::string longText(40, 'x');
    LXMLElement element("tag");
    element.SetData("value");
    EXPECT_STREQ(element.name, "tag");
    EXPECT_STREQ(element.data, "value");
    // The name becomes long while the text stays short, and the text must survive the move. The
    // lines below go through the other changes of length.
    element.SetName(longText.c_str());
    element.SetData("other");
    EXPECT_EQ(element.name, longText);
    EXPECT_STREQ(element.data, "other");
    element.SetName("n");
    EXPECT_STREQ(element.name, "n");
    EXPECT_STREQ(element.data, "other");
    element.SetData(longText.c_str());
    // 15 characters, or 16 bytes with the terminator.
    element.SetName("fifteen chars..");
    EXPECT_STREQ(element.name, "fifteen chars..");
    EXPECT_EQ(element.data, longText);
    // Null removes the text altogether, which is different from an empty text.
    element.SetData(nullptr);
    EXPECT_EQ(element.data, nullptr);
    const LXMLElement copy(element);
    // Renaming the original after the copy shows whether a short name in the copy still points
    // into the original element.
    element.SetName("gone");
    EXPECT_STREQ(copy.name, "fifteen chars..");
    EXPECT_NE(copy.name, element.name);
}

TEST(LXMLElement, SavesIndentedText)
{
    // Attributes are written in key order, but an XML declaration starts with its version,
    // followed by the encoding. An apostrophe is written as it is, since values stand in double
    // quotes. Text never gets indentation: in the row with Hello, the tab belongs to the element
    // b, and the text around it keeps its own blanks.
    struct Case {
        const char* text;
        const char* saved;
    } cases[] = {
        {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>\n"},
        {"<?xml encoding=\"UTF-8\" version=\"1.0\" standalone=\"yes\"?>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"},
        {"<!-- note -->", "<!-- note -->\n"},
        {"<![CDATA[a<b]]>", "<![CDATA[a<b]]>\n"},
        {"<!DOCTYPE r [<!ELEMENT r ANY>]>", "<!DOCTYPE r [<!ELEMENT r ANY>]>\n"},
        {"<?pi data?>", "<?pi data?>\n"},
        {"<?pi?>", "<?pi?>\n"},
        {"<e z=\"1\" a=\"2\" m=\"3\"/>", "<e a=\"2\" m=\"3\" z=\"1\"/>\n"},
        {"<e> </e>", "<e/>\n"}, // only a blank text child
        {"<e></e>", "<e/>\n"},
        {"<e v='&lt;&amp;&quot;&apos;'>a &lt; b &amp;&gt; \"c\" 'd'</e>",
         "<e v=\"&lt;&amp;&quot;'\">a &lt; b &amp;&gt; &quot;c&quot; 'd'</e>\n"},
        {"<r><a><b>x</b></a><c/></r>", "<r>\n\t<a>\n\t\t<b>x</b>\n\t</a>\n\t<c/>\n</r>\n"},
        {"<p>Hello <b>bold</b> world</p>", "<p>\nHello \t<b>bold</b>\n world</p>\n"},
        {"<r><!-- c --><?t d?><![CDATA[x]]></r>", "<r>\n\t<!-- c -->\n\t<?t d?>\n\t<![CDATA[x]]>\n</r>\n"},
        {"<r xml:space=\"preserve\">a\r\nb\rc\n\rd</r>", "<r>a\nb\nc\nd</r>\n"},
    };
    for (const Case& c : cases) {
        LXMLDocument document;
        // Read with preserve space on, so the line ends and blanks of the source are in the tree,
        // and dropping or keeping them is left to the writer.
        const Parsed p = Parse(c.text, document);
        EXPECT_EQ(p.error, "") << c.text;
        EXPECT_EQ(SaveDocument(document), c.saved) << c.text;
    }
}

TEST(LXMLElement, SaveResultsAndIndentWithoutLineBreaks)
{
    LXMLElement blank;
    // Text made of blanks alone writes nothing, and the return value says so.
    blank.SetData(" \t\r\n");
    LString out;
    EXPECT_FALSE(blank.SaveToBuffer(out, 0));
    EXPECT_EQ(out.GetLength(), 0u);
    LXMLElement text;
    text.SetData("x");
    EXPECT_TRUE(text.SaveToBuffer(out, 3));
    EXPECT_STREQ(out.GetString(), "x"); // text never gets tabs

    LXMLDocument document;
    Parse("<r a=\"1\"><b>x</b><c/><!-- n --></r>", document);
    const LXMLElement& r = *document.GetElement("r");
    // A negative indent switches line breaks and tabs off for the whole element.
    EXPECT_EQ(Save(r, -1), "<r a=\"1\"><b>x</b><c/><!-- n --></r>");
    // An indent of 2 puts two tabs before the element and three before its children.
    EXPECT_EQ(Save(r, 2), "\t\t<r a=\"1\">\n\t\t\t<b>x</b>\n\t\t\t<c/>\n\t\t\t<!-- n -->\n\t\t</r>\n");
    // SaveToBuffer appends.
    LString both("head:");
    r.GetElement("c")->SaveToBuffer(both, -1);
    r.GetElement("b")->SaveToBuffer(both, -1);
    EXPECT_STREQ(both.GetString(), "head:<c/><b>x</b>");
}

TEST(LXMLElement, BuiltTreesSaveAndReadBack)
{
    // The way the settings store builds its document.
    LXMLDocument document;
    // Builds the tree by hand, without the loader, so the nodes have nothing that parsing might
    // have set.
    LXMLElement* section = new LXMLElement("Section");
    document.children.AddTail(section);
    LXMLElement* entry = new LXMLElement("Name");
    // The stored value is plain text. Escaping happens on saving and is undone on loading, so the
    // program sees the same characters before and after.
    entry->attributes.SetString("value", "a \"quoted\" <value> & more");
    section->children.AddTail(entry);
    const std::string saved = SaveDocument(document);
    EXPECT_EQ(saved, "<Section>\n\t<Name value=\"a &quot;quoted&quot; &lt;value&gt; &amp; more\"/>\n</Section>\n");
    LXMLDocument again;
    EXPECT_TRUE(Parse(saved, again).ok);
    EXPECT_STREQ(again.GetElement("Section")->GetElement("Name")->attributes.GetString("value", ""),
                 "a \"quoted\" <value> & more");
}

// --- Documents and files ---

TEST(LXMLDocument, LoadFromFileResults)
{
    TempFolder folder;
    LProcessInterfaceVoid process;
    char error[260];

    LXMLDocument missing;
    EXPECT_EQ(missing.LoadFromFile(process, folder.Path("none.xml").c_str(), error), LProcessResultFailed);
    // The message has to name the path exactly as it was given. Calling Path again only builds the
    // same string.
    EXPECT_EQ(std::string(error), "File does not exist: " + folder.Path("none.xml"));

    const std::string good = folder.Write("good.xml", "<?xml version=\"1.0\"?>\n<r><v>1</v></r>\n");
    LXMLDocument document;
    // A leftover text in the buffer must be gone after a successful load.
    std::strcpy(error, "stale");
    EXPECT_EQ(document.LoadFromFile(process, good.c_str(), error), LProcessResultDone);
    EXPECT_STREQ(error, "");
    EXPECT_STREQ(document.GetElement("r")->GetElement("v")->GetElementData(), "1");

    // UTF-16 with a byte-order mark arrives as UTF-8.
    static const char kUTF16[] = "\xFF\xFE<\0r\0>\0\xE9\0<\0/\0r\0>\0";
    // The text contains zero bytes, so its length has to be given. One is subtracted for the
    // terminator the compiler adds, while the last written zero belongs to the final character.
    const std::string utf16(kUTF16, sizeof(kUTF16) - 1);
    const std::string wide = folder.Write("wide.xml", utf16);
    LXMLDocument fromWide;
    EXPECT_EQ(fromWide.LoadFromFile(process, wide.c_str(), error), LProcessResultDone);
    // The bytes E9 00 are U+00E9 in little-endian UTF-16, which becomes C3 A9 in UTF-8.
    EXPECT_STREQ(fromWide.GetElement("r")->GetElementData(), "\xC3\xA9");

    // A parse error fails the load; the tree read so far stays.
    const std::string broken = folder.Write("broken.xml", "<r><v>1</v>\n");
    LXMLDocument partial;
    EXPECT_EQ(partial.LoadFromFile(process, broken.c_str(), error), LProcessResultFailed);
    EXPECT_STREQ(error, "Ln 2, Col 1: (EOF) Element <r> should be terminated with </r>. Check you "
                        "have terminated your element properly.");
    EXPECT_EQ(DumpChildren(partial), "r[v['1'],'\n']");

    // A folder exists but cannot be read as text.
    const std::string self = folder.Path("");
    LXMLDocument notText;
    EXPECT_EQ(notText.LoadFromFile(process, self.c_str(), error), LProcessResultFailed);
    EXPECT_EQ(std::string(error), "Cannot open xml file: " + self + ": not a regular file");

    // A stop asked for before reading, and one while parsing.
    CountingProcess atOnce(0);
    LXMLDocument stopped;
    EXPECT_EQ(stopped.LoadFromFile(atOnce, good.c_str(), error), LProcessResultStopped);
    std::string big = "<r>";
    for (int i = 0; i < 500; ++i)
        big += "<v>" + std::to_string(i) + "</v>";
    const std::string bigPath = folder.Write("big.xml", big + "</r>");
    // The file has close to 4900 bytes. At one question for every 512 characters, a stop after
    // three questions falls in the middle of it.
    CountingProcess later(3);
    LXMLDocument half;
    EXPECT_EQ(half.LoadFromFile(later, bigPath.c_str(), error), LProcessResultStopped);
    EXPECT_LT(half.GetElement("r")->children.GetCount(), 500u);
}

TEST(LXMLDocument, LoadFromFileReadsRegularFilesOnly)
{
    testsupport::NonRegularPaths paths;
    ASSERT_FALSE(paths.Get().empty());
    // Counts as refused only if the load failed and for this very reason; another error, such as a
    // missing file, would not do.
    const auto refused = [](const char* path) {
        LProcessInterfaceVoid process;
        LXMLDocument document;
        char error[260] = {};
        return document.LoadFromFile(process, path, error) == LProcessResultFailed &&
               std::strstr(error, "not a regular file") != nullptr;
    };
    for (const auto& path : paths.Get()) {
        const testsupport::ReaderOutcome outcome = testsupport::RunReaderInChild(refused, path.path);
        EXPECT_EQ(outcome, testsupport::ReaderOutcome::Refused)
            << path.kind << ": " << testsupport::ReaderOutcomeText(outcome);
    }

    // Beyond the limit of documents: refused from the size, nothing read.
    TempFolder folder;
    const std::string huge = folder.Write("huge.xml", "");
    // 256 times 1048576 is 268435456, so the file is one byte over the limit. A sparse file has
    // that size without taking the space on disk.
    ASSERT_TRUE(testsupport::MakeSparseFile(huge, (256ull << 20) + 1));
    LProcessInterfaceVoid process;
    LXMLDocument document;
    char error[260] = {};
    EXPECT_EQ(document.LoadFromFile(process, huge.c_str(), error), LProcessResultFailed);
    EXPECT_NE(std::strstr(error, "too large"), nullptr) << error;
    EXPECT_TRUE(document.children.IsEmpty());
}

TEST(LXMLDocument, LoadFromFileRefusesFilesTooLargeForMemory)
{
    TempFolder folder;
    const std::string path = folder.Write("some.xml", "<r/>");
    // In a child whose data limit leaves no room, so that the check sees
    // too little memory; the child reports through its exit status.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        struct rlimit limit;
        getrlimit(RLIMIT_DATA, &limit);
        // Lowers just the soft limit, to 1 MiB, which needs no special rights. The hard limit read
        // before is handed back unchanged.
        limit.rlim_cur = 1 << 20;
        setrlimit(RLIMIT_DATA, &limit);
        LProcessInterfaceVoid process;
        LXMLDocument document;
        char error[260];
        const LProcessResult result = document.LoadFromFile(process, path.c_str(), error);
        const bool refused =
            result == LProcessResultFailed &&
            std::strcmp(error, "Conversion failed. Low memory. The file is too large to convert.") == 0 &&
            document.children.IsEmpty();
        // Leaves without running destructors or exit handlers. Otherwise the child would remove
        // the folder that the parent still uses and write out the parent's buffered output a
        // second time.
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal has not exited normally, so a crash is told apart from a wrong
    // answer.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LXMLDocument, SaveToFileFormatted)
{
    TempFolder folder;
    LXMLDocument document;
    Parse("<?xml version=\"1.0\"?>\n<r><a x=\"1\"/>t</r>\n", document);
    const std::string path = folder.Path("out.xml");
    LWriteFile file(path.c_str(), 1000);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_TRUE(document.SaveToFileFormatted(file));
    // Closed before the file is read back, so that all written bytes have arrived in it.
    file.Close();
    EXPECT_EQ(ReadFile(path), "<?xml version=\"1.0\"?>\n<r>\n\t<a x=\"1\"/>\nt</r>\n");

    // A file that does not take the bytes.
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full >= 0) {
        LWriteFileRef ref(full);
        EXPECT_FALSE(document.SaveToFileFormatted(ref));
        // The descriptor was opened by the test and is closed by it.
        close(full);
    }
    LWriteFileRef closed;
    EXPECT_FALSE(document.SaveToFileFormatted(closed));
}

namespace {

// A small corpus of our own covering attributes, nesting, entities, CDATA,
// comments, processing instructions and mixed text.
const char* const kCorpus[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<score-partwise version=\"4.0\">\n"
    "  <part-list>\n"
    "    <score-part id=\"P1\"><part-name>Flute &amp; Piccolo</part-name></score-part>\n"
    "  </part-list>\n"
    "  <part id='P1'>\n"
    "    <measure number=\"1\" width = \"200.5\">\n"
    "      <note default-x=\"10\"><pitch><step>C</step><octave>5</octave></pitch>"
    "<duration>4</duration><type>whole</type></note>\n"
    "      <empty/><also-empty></also-empty>\n"
    "    </measure>\n"
    "  </part>\n"
    "</score-partwise>\n",

    "<!-- before the root -->\n"
    "<doc a=\"&lt;&gt;&amp;&quot;&apos;\" b='single \"quoted\"' c=\"it&apos;s\">"
    "<t>1 &lt; 2 &amp;&#65;&#x42; &#233;t&#xE9; &#x20AC; &#x1F3B5; &#128512;</t>"
    "<u>literal UTF-8: \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB5</u>"
    "</doc>\n"
    "<!-- after the root -->\n",

    "<r><code><![CDATA[if (a < b && c > d) { x = \"<tag>\"; }]]></code>"
    "<mix>head<![CDATA[ & middle ]]>tail</mix>"
    "<!-- a comment inside -->"
    "<?render fast?></r>",

    "<!DOCTYPE html>\n"
    "<html><body><p>Hello <b>bold</b> and <i>italic <u>underlined</u></i> words.</p>"
    "<p>Second &quot;paragraph&quot; with <br/> a break.</p></body></html>\n",

    "<svg width=\"10\" height=\"10\" viewBox=\"0 0 10 10\">\n"
    "\t<g transform=\"translate(1,2)\">\n"
    "\t\t<path d=\"M0 0 L10 10 Z\" style=\"fill:#ff0000\"/>\n"
    "\t\t<text x=\"1\" y=\"2\">A &gt; B</text>\n"
    "\t</g>\n"
    "</svg>\n",
};

// A tree in the terms both readers share.
struct CanonicalNode {
    // Which fields count depends on the kind: elements use name, attributes and children, texts
    // and comments use text, and instructions use name and text. The map sorts the attributes, so
    // their order in the source does not matter.
    enum Kind { kElement, kText, kComment, kInstruction } kind = kElement;
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;
    std::vector<CanonicalNode> children;
};

void AddCanonicalText(std::vector<CanonicalNode>& children, const std::string& text)
{
    // Joins neighbouring texts. The input head<![CDATA[ & middle ]]>tail has three nodes in our
    // tree, but canonical XML knows no CDATA and has a single text there.
    if (!children.empty() && children.back().kind == CanonicalNode::kText) {
        children.back().text += text;
        return;
    }
    CanonicalNode node;
    node.kind = CanonicalNode::kText;
    node.text = text;
    children.push_back(node);
}

// The declaration and the DOCTYPE are not part of the canonical form; CDATA
// is text.
void CanonicalFromTree(const LXMLElement& element, std::vector<CanonicalNode>& out)
{
    for (const LXMLElement* c = element.children.GetHead(); c; c = c->next) {
        if (!c->name) {
            AddCanonicalText(out, c->data ? c->data : "");
            continue;
        }
        const std::string name = c->name;
        std::string raw;
        // Collects the raw text of markup nodes, which is all they hold. For an ordinary element
        // the string is not used, and its children are converted further down.
        for (const LXMLElement* t = c->children.GetHead(); t; t = t->next)
            raw += t->data ? t->data : "";
        if (name == "?xml" || name == "!DOCTYPE")
            continue;
        if (name == "![CDATA[") {
            AddCanonicalText(out, raw);
            continue;
        }
        CanonicalNode node;
        if (name == "!--") {
            node.kind = CanonicalNode::kComment;
            node.text = raw;
        } else if (name[0] == '?') {
            node.kind = CanonicalNode::kInstruction;
            // The node name of an instruction includes the question mark, so ?render becomes
            // render.
            node.name = name.substr(1);
            node.text = raw;
        } else {
            node.name = name;
            using Tree = LXMLElement::AttributeTable::Tree;
            for (Tree::Node* a = c->attributes.GetTree().First(); a; a = Tree::Next(a))
                node.attributes[a->key.GetString()] = a->value ? a->value->GetString() : "";
            CanonicalFromTree(*c, node.children);
        }
        out.push_back(node);
    }
}

std::string DecodeCanonicalEscapes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        // Relies on every ampersand having its semicolon, which holds for the output of a
        // canonical writer but not for XML typed by hand.
        const size_t end = text.find(';', i);
        const std::string name = text.substr(i + 1, end - i - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name.size() > 2 && name[0] == '#' && name[1] == 'x')
            out += static_cast<char>(std::strtol(name.c_str() + 2, nullptr, 16));
        else
            out += "?";
        // Moves to the semicolon; the step of the loop then goes past it.
        i = end;
    }
    return out;
}

// A reader of canonical XML as xmllint writes it: no declarations, no
// CDATA, double-quoted attributes, start and end tag for every element.
bool ParseCanonical(const std::string& s, size_t& i, std::vector<CanonicalNode>& out, const std::string& end)
{
    // The position i is shared by all levels of the recursion, so when a call returns, the caller
    // continues right behind the child's end tag. The argument end is the name of the open element
    // and is empty at the top level.
    while (i < s.size()) {
        if (s[i] != '<') {
            const size_t next = s.find('<', i);
            const size_t stop = next == std::string::npos ? s.size() : next;
            AddCanonicalText(out, DecodeCanonicalEscapes(s.substr(i, stop - i)));
            i = stop;
            continue;
        }
        if (s.compare(i, 2, "</") == 0) {
            const size_t close = s.find('>', i);
            // The end tag must carry the name of the element that this call is reading. If it does
            // not, the false result passes up through all levels.
            const bool match = s.substr(i + 2, close - i - 2) == end;
            i = close + 1;
            return match;
        }
        CanonicalNode node;
        if (s.compare(i, 4, "<!--") == 0) {
            const size_t close = s.find("-->", i);
            node.kind = CanonicalNode::kComment;
            // The 4 is the length of the comment opener, which is skipped at the front and taken
            // off the length.
            node.text = s.substr(i + 4, close - i - 4);
            i = close + 3;
        } else if (s.compare(i, 2, "<?") == 0) {
            const size_t close = s.find("?>", i);
            const std::string body = s.substr(i + 2, close - i - 2);
            const size_t blank = body.find(' ');
            node.kind = CanonicalNode::kInstruction;
            // Without a blank the search gives npos, and substr then takes the whole body as the
            // name.
            node.name = body.substr(0, blank);
            node.text = blank == std::string::npos ? "" : body.substr(blank + 1);
            i = close + 2;
        } else {
            ++i;
            const size_t nameEnd = s.find_first_of(" >", i);
            node.name = s.substr(i, nameEnd - i);
            i = nameEnd;
            // Canonical form writes exactly one blank before each attribute. A quote inside a
            // value is escaped, so the next quote found is the closing one.
            while (s[i] == ' ') {
                const size_t eq = s.find("=\"", i);
                const size_t quote = s.find('"', eq + 2);
                node.attributes[s.substr(i + 1, eq - i - 1)] = DecodeCanonicalEscapes(s.substr(eq + 2, quote - eq - 2));
                i = quote + 1;
            }
            ++i; // '>'
            // Called for every element, since an empty one is also written with a start and an end
            // tag, and the call reads that end tag too.
            if (!ParseCanonical(s, i, node.children, node.name))
                return false;
        }
        out.push_back(node);
    }
    // The text is used up. That is right at the top level, but inside an element its end tag is
    // missing.
    return end.empty();
}

// Texts are compared without the blanks at their ends, which the two
// readers keep differently; blank-only texts go.
void DumpCanonical(const std::vector<CanonicalNode>& nodes, int depth, std::string& out)
{
    const std::string pad(depth * 2, ' ');
    for (const CanonicalNode& n : nodes) {
        switch (n.kind) {
        case CanonicalNode::kText: {
            const size_t first = n.text.find_first_not_of(" \t\r\n");
            // This break leaves the switch and not the loop, so a blank text is skipped and the
            // next node follows.
            if (first == std::string::npos)
                break;
            const size_t last = n.text.find_last_not_of(" \t\r\n");
            out += pad + "T \"" + n.text.substr(first, last - first + 1) + "\"\n";
            break;
        }
        case CanonicalNode::kComment: out += pad + "C \"" + n.text + "\"\n"; break;
        case CanonicalNode::kInstruction: out += pad + "P " + n.name + " \"" + n.text + "\"\n"; break;
        case CanonicalNode::kElement:
            out += pad + "E " + n.name + "\n";
            for (const auto& [key, value] : n.attributes)
                out += pad + "  @" + key + "=\"" + value + "\"\n";
            // Children are indented by two more blanks, so the same nodes at another depth give a
            // different dump.
            DumpCanonical(n.children, depth + 1, out);
            break;
        }
    }
}

// Runs a program with an argument vector and collects its standard output.
bool RunProgram(const std::vector<std::string>& arguments, std::string& output, int& status)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes into the pipe. Its copy of the read end is closed, as it
    // has no use for it.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // The array must end with a null pointer. Its entries point into arguments, which outlives the
    // call.
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to close its own write end as well. As long as one is open, the read below
    // never sees the end of the output and would wait forever.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return false;
    }
    char buffer[4096];
    ssize_t n;
    // A read that was interrupted by a signal returns a negative number with EINTR and is tried
    // again. Zero means the end of the output, and any other error ends the loop too.
    while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            output.append(buffer, static_cast<size_t>(n));
    close(pipeFds[0]);
    // Waited for after the output has been read. The other way round, a child with more output
    // than the pipe holds would block while the parent waits for it. The caller gets the raw
    // status and must take it apart.
    waitpid(pid, &status, 0);
    return true;
}

} // namespace

TEST(LXMLDocument, TreesMatchXmllint)
{
    TempFolder folder;
    int index = 0;
    for (const char* text : kCorpus) {
        const std::string path = folder.Write("corpus" + std::to_string(index++) + ".xml", text);
        LXMLDocument document;
        // Parsed from memory, while xmllint reads the same bytes from the file.
        const Parsed parsed = Parse(text, document);
        EXPECT_EQ(parsed.error, "") << text;
        std::vector<CanonicalNode> ours;
        CanonicalFromTree(document, ours);
        std::string ourDump;
        DumpCanonical(ours, 0, ourDump);

        std::string canonical;
        int status = -1;
        ASSERT_TRUE(RunProgram({"xmllint", "--c14n", path}, canonical, status))
            << "xmllint is missing (Debian package libxml2-utils)";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
        std::vector<CanonicalNode> theirs;
        size_t at = 0;
        // The empty end name marks the top level, so the whole output has to be used up with every
        // element closed.
        ASSERT_TRUE(ParseCanonical(canonical, at, theirs, "")) << canonical;
        std::string theirDump;
        DumpCanonical(theirs, 0, theirDump);
        // Makes sure that there is at least one element, as two empty dumps would also be equal.
        EXPECT_NE(theirDump.find("E "), std::string::npos) << canonical;
        EXPECT_EQ(ourDump, theirDump) << text;

        // What we save reads back into the same tree, and saving it again
        // gives the same text. Mixed text gains the indentation, so it is
        // read back without preserving space.
        const std::string saved = SaveDocument(document);
        LXMLElement again;
        EXPECT_EQ(Parse(saved, again).error, "") << saved;
        std::vector<CanonicalNode> reread;
        CanonicalFromTree(again, reread);
        std::string rereadDump;
        DumpCanonical(reread, 0, rereadDump);
        EXPECT_EQ(rereadDump, ourDump) << saved;
        LString savedAgain;
        // Each child is saved with indent 0 and appended to the same string, which must add up to
        // the text saved from the document.
        for (const LXMLElement* c = again.children.GetHead(); c; c = c->next)
            c->SaveToBuffer(savedAgain, 0);
        EXPECT_EQ(std::string(savedAgain.GetString()), saved);
    }
}
