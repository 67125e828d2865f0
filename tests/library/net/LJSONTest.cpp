// The JSON reader on values of every type, escapes and numbers at their
// edges, on the lenient forms the web clients rely on and on hostile text;
// the writer and the "%J" escaping; the older flat reader's lookups; and
// the reader's trees against python3's json module.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/net/LJSON.h"

namespace {

using Value = LJSONValueTemplate<char>;
using Named = LJSONValueNamedTemplate<char>;

// Keeps the error the reader reports; can be asked to stop.
class RecordingProcess : public LProcessInterfaceVoid {
public:
    bool IsToStop() override { return m_stop; }
    // A null text is kept as an empty one, because a std::string can't be assigned from null.
    void SetError(const char* text) override { m_error = text ? text : ""; }

    bool m_stop = false;
    std::string m_error;
};

struct Read {
    LProcessResult result;
    std::string error;
};

// Each call gets its own process, so an empty error means that this read reported none.
Read ReadText(Named& root, const std::string& text)
{
    RecordingProcess process;
    const LProcessResult result = root.Read(process, text.c_str());
    return {result, process.m_error};
}

// A type-tagged dump of a tree, the same form the python side prints.
std::string Dump(const Value& v)
{
    // Holds one number at a time: the longest are 20 characters for a 64-bit integer and 24 for a
    // real with 17 digits, plus the tag.
    char buffer[64];
    switch (v.GetType()) {
    case kLJSONNull: return "null";
    case kLJSONBoolean: return v.GetBoolean() ? "true" : "false";
    case kLJSONNumber:
        // The tags keep the two number kinds apart: 1000 gives "i1000" but 1e3 gives "r1000". 17
        // digits are enough to tell any two different doubles apart.
        if (v.GetNumberKind() == kLJSONNumberInteger)
            std::snprintf(buffer, sizeof buffer, "i%lld", static_cast<long long>(v.GetInteger()));
        else
            std::snprintf(buffer, sizeof buffer, "r%.17g", v.GetReal());
        return buffer;
    case kLJSONString: {
        std::string out = "s";
        // Strings are dumped as hex, so quotes, commas and line ends in them can't be confused
        // with the dump's own. The bytes are read as unsigned because a negative char would print
        // as ffffffc3 instead of c3.
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(v.GetText()); *p; ++p) {
            std::snprintf(buffer, sizeof buffer, "%02x", *p);
            out += buffer;
        }
        return out;
    }
    case kLJSONArray:
    case kLJSONObject: {
        std::string out = v.GetType() == kLJSONArray ? "[" : "{";
        bool first = true;
        // Members and elements share one comma flag, so the dump stays well formed whichever of
        // them a value has. Names are written raw, in the order of the list.
        for (const Named* m = v.GetFirstMember(); m; m = m->next) {
            out += std::string(first ? "" : ",") + m->GetName() + "=" + Dump(*m);
            first = false;
        }
        for (uint64_t i = 0; i < v.GetElementCount(); ++i) {
            out += std::string(first ? "" : ",") + Dump(*v.GetElement(i));
            first = false;
        }
        return out + (v.GetType() == kLJSONArray ? "]" : "}");
    }
    default: return "?";
    }
}

TEST(LJSONReader, ScalarsOfEveryKind)
{
    // A null dump marks a text that must fail. Integers past 64 bits stop at the nearest limit,
    // while a real that is too small becomes 0. Text after a leading number or word is tolerated,
    // but "12abc" then comes back as a real, not as an integer.
    const struct {
        const char* text;
        const char* dump;
    } cases[] = {
        {"0", "i0"},
        {"-", "i0"}, // a lone minus is the integer conversion's 0
        {"007", "i7"},
        {"9223372036854775807", "i9223372036854775807"},
        {"-9223372036854775808", "i-9223372036854775808"},
        {"99999999999999999999", "i9223372036854775807"}, // saturates
        {"-99999999999999999999", "i-9223372036854775808"},
        {"1e3", "r1000"},
        {"-1.5e2", "r-150"},
        {"12abc", "r12"}, // the longest leading number
        {"1e-400", "r0"},
        {"1.7976931348623157e308", "r1.7976931348623157e+308"},
        {"true", "true"},
        {"false", "false"},
        {"trueish", "true"},
        {"null", "null"},
        {"[]", "[]"},
        {"{}", "{}"},
        {"[\"a\",1,null]", "[s61,i1,null]"},
        {"{\"a\" : \"x\", \"b\":[true]}", "{a=s78,b=[true]}"},
        {"{\"a\":\"x\" , \"b\":1}", nullptr}, // a blank before the comma fails
    };
    for (const auto& c : cases) {
        Named root;
        const Read read = ReadText(root, c.text);
        // The error is printed with a wrong result, so a failed case names its position.
        EXPECT_EQ(read.result, c.dump ? LProcessResultDone : LProcessResultFailed) << c.text << ": " << read.error;
        if (c.dump) {
            EXPECT_EQ(Dump(root), c.dump) << c.text;
        }
    }
}

TEST(LJSONReader, StringEscapes)
{
    // The pair D83C DFB5 works out as 0x10000 + (0x3C << 10) + 0x3B5 = 0x1F3B5, which is F0 9F 8E
    // B5 in UTF-8. A unit without its partner becomes U+FFFD, EF BF BD. An escaped zero is left
    // out, since it would end the text early for those who read it as a C string.
    const struct {
        const char* escaped;
        const char* bytes;
    } cases[] = {
        {R"(\"\\\/)", "\"\\/"},
        {R"(\b\f\n\r\t)", "\b\f\n\r\t"},
        {R"(\u00e9\u00C9)", "\xC3\xA9\xC3\x89"},
        {R"(\u20AC)", "\xE2\x82\xAC"},
        {R"(\uD83C\uDFB5)", "\xF0\x9F\x8E\xB5"}, // a surrogate pair is one code point
        {R"(\uD83C)", "\xEF\xBF\xBD"},           // a lone unit converts alone
        {R"(\uD83C\u0041)", "\xEF\xBF\xBD" "A"}, // a high unit before no low one
        {R"(\uDFB5\uD83C)", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {R"(a\u0000b)", "ab"},
        {R"(a\qb)", "ab"}, // an unknown escape drops both characters
        // ... and a character of several bytes after it goes whole
        {"a\\\xDE\xBE" "b", "ab"},
        {"a\\\xE2\x82\xAC" "b\\\xF0\x9F\x8E\xB5", "ab"},
        {"caf\xC3\xA9 \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xF0\x9F\x8E\xB5"},
    };
    for (const auto& c : cases) {
        Named root;
        // The raw literals hold the backslashes as the reader sees them; the brackets make the
        // string element 0 of the root.
        const std::string text = std::string("[\"") + c.escaped + "\"]";
        ASSERT_EQ(ReadText(root, text).result, LProcessResultDone) << text;
        ASSERT_EQ(root.GetElementCount(), 1u);
        EXPECT_EQ(root.GetElement(0)->GetType(), kLJSONString);
        EXPECT_EQ(std::string(root.GetElement(0)->GetText()), c.bytes) << text;
    }
}

TEST(LJSONReader, LenientAndFailingForms)
{
    // The position is line and column, and the column counts the characters read so far. A bad
    // number is reported at its end: "[1e400" is 6 characters, so 1:6. A bad string is reported
    // before its opening quote, so 1:1 after a single bracket. Each LF starts a new line, which
    // puts the x of the three-line case at 3:2. Blanks pass after a closed object but not after a
    // number, and an array left open at the end of the text is accepted.
    const struct {
        const char* text;
        LProcessResult result;
        const char* error; // what the process interface gets
    } cases[] = {
        {"", LProcessResultFailed, "Error near(1:0): Must be exactly one root value."},
        {"   ", LProcessResultFailed, "Error near(1:3): "},
        {"[1 ,2]", LProcessResultFailed, "Error near(1:3): "},
        {"1 ", LProcessResultFailed, "Error near(1:2): "},
        {"[1,,2]", LProcessResultFailed, "Error near(1:3): "},
        {"{} ", LProcessResultDone, ""},
        {"[1] ,", LProcessResultDone, ""},
        {"{} x", LProcessResultFailed, "Error near(1:4): Failed to parse value."},
        {"{}{}", LProcessResultFailed, "Error near(1:4): Must be exactly one root value."},
        {"\"a\":1", LProcessResultFailed, "Error near(1:5): "}, // a member is no root
        {"[1", LProcessResultDone, ""},
        {"[\"abc", LProcessResultFailed, "Error near(1:1): String isn't delimited by double quote."},
        {"[\"a\\\"]", LProcessResultFailed, "Error near(1:1): String isn't delimited by double quote."},
        {"[\"\\u12G4\"]", LProcessResultFailed, "Error near(1:1): Character isn't in range [0; F]"},
        {"[\"\\u12\"]", LProcessResultFailed, "Error near(1:1): String isn't delimited by double quote."},
        {"[\r\n1,\n x]", LProcessResultFailed, "Error near(3:2): Failed to parse value."},
        {"[1e400]", LProcessResultFailed, "Error near(1:6): Number is out of range."},
        {"[-1e400]", LProcessResultFailed, "Error near(1:7): Number is out of range."},
        {"[nan]", LProcessResultFailed, "Error near(1:4): Number is out of range."},
        {"[\"\xC3(\"]", LProcessResultFailed, "Error near(1:1): Text isn't valid UTF-8."},
        {"{\"\xC0\xAF\":1}", LProcessResultFailed, "Error near(1:1): Text isn't valid UTF-8."},
        {"[\"\xED\xA0\x80\"]", LProcessResultFailed, "Error near(1:1): Text isn't valid UTF-8."},
        {"[\"\xF4\x90\x80\x80\"]", LProcessResultFailed, "Error near(1:1): Text isn't valid UTF-8."},
        {"[\"\xE2\x82\"]", LProcessResultFailed, "Error near(1:1): Text isn't valid UTF-8."},
    };
    // A number longer than a token holds fails instead of reading as two.
    {
        Named root;
        // The error at 1:260 is the bracket plus 259 digits, the most a token takes. The number
        // that fits has exactly that length: "1." and 257 zeros.
        const Read read = ReadText(root, "[" + std::string(300, '1') + "]");
        EXPECT_EQ(read.result, LProcessResultFailed);
        EXPECT_EQ(read.error, "Error near(1:260): Failed to parse value.");
        Named fits;
        EXPECT_EQ(ReadText(fits, "[1." + std::string(257, '0') + "]").result, LProcessResultDone);
    }
    for (const auto& c : cases) {
        Named root;
        const Read read = ReadText(root, c.text);
        EXPECT_EQ(read.result, c.result) << c.text;
        // The whole message is compared, so a change of wording or of column counting shows up
        // here. Successful reads must report nothing.
        EXPECT_EQ(read.error, c.error) << c.text;
    }
}

TEST(LJSONReader, RepeatedNamesMergeIntoOneMember)
{
    Named root;
    // The second "a" adds its elements to the first array, and the member keeps its first place
    // before "b".
    ASSERT_EQ(ReadText(root, R"({"a":[1],"b":2,"a":[2]})").result, LProcessResultDone);
    EXPECT_EQ(Dump(root), "{a=[i1,i2],b=i2}");
    // Past the few members found by walking the list as well.
    std::string text = "{";
    // The loop leaves a comma at the end, which the repeated names then follow. One of them is
    // near the front and one is the last member, and the count must stay at 40 although 42 pairs
    // are read.
    for (int i = 0; i < 40; ++i)
        text += "\"m" + std::to_string(i) + "\":[" + std::to_string(i) + "],";
    text += "\"m3\":[99],\"m39\":[100]}";
    Named many;
    ASSERT_EQ(ReadText(many, text).result, LProcessResultDone);
    EXPECT_EQ(many.GetMemberCount(), 40u);
    EXPECT_EQ(Dump(*many.GetMember("m3")), "[i3,i99]");
    EXPECT_EQ(Dump(*many.GetMember("m39")), "[i39,i100]");
}

TEST(LJSONReader, HostileSizesFailClearly)
{
    {
        // Far deeper than the stack would take, arrays and objects.
        for (const std::string& text : {std::string(100000, '['), [] {
                 // Builds 100000 objects, each the value of the one before. None is closed, as the
                 // reader has to give up on the way down.
                 std::string t;
                 for (int i = 0; i < 100000; ++i)
                     t += "{\"a\":";
                 return t;
             }()}) {
            Named root;
            const Read read = ReadText(root, text);
            EXPECT_EQ(read.result, LProcessResultFailed);
            // Only the message is looked for, not the position, so the exact depth limit is left
            // open. The 200 levels below must still be read.
            EXPECT_NE(read.error.find("Nesting is too deep."), std::string::npos) << read.error;
        }
        const std::string fine = std::string(200, '[') + std::string(200, ']');
        Named root;
        EXPECT_EQ(ReadText(root, fine).result, LProcessResultDone);
    }
    {
        std::string text = "[0";
        // With the first 0 this makes kMaxValues + 1 elements, one more than allowed even if the
        // array itself isn't counted.
        for (uint64_t i = 0; i < LJSONValueReaderTemplate<char>::kMaxValues; ++i)
            text += ",0";
        text += "]";
        Named root;
        const Read read = ReadText(root, text);
        EXPECT_EQ(read.result, LProcessResultFailed);
        EXPECT_NE(read.error.find("Too many values."), std::string::npos) << read.error;
    }
    {
        // Many distinct names stay linear.
        std::string text = "{";
        // 100000 names and the final "end" give 100001 members. No time is measured: a search
        // through the whole list for each name would show only as a very slow test.
        for (int i = 0; i < 100000; ++i)
            text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        text += "\"end\":true}";
        Named root;
        ASSERT_EQ(ReadText(root, text).result, LProcessResultDone);
        EXPECT_EQ(root.GetMemberCount(), 100001u);
        EXPECT_EQ(root.GetMember("k99999")->GetInteger(), 99999);
    }
}

TEST(LJSONReader, StopRequestAndPlainTarget)
{
    RecordingProcess process;
    // Set before the read starts, so the result doesn't depend on timing. A stop has its own
    // result and isn't reported as a failure.
    process.m_stop = true;
    Named root;
    EXPECT_EQ(root.Read(process, "[1,2]"), LProcessResultStopped);

    // The reader on a named target clears its name.
    Named target;
    target.SetName("old");
    RecordingProcess go;
    LJSONValueReaderTemplate<char> reader;
    // Here the reader is called directly instead of through the value's own Read.
    ASSERT_EQ(reader.Read(go, target, "{\"x\":\"y\"}"), LProcessResultDone);
    EXPECT_STREQ(target.GetName(), "");
    char buffer[260];
    target.GetString("x", buffer);
    EXPECT_STREQ(buffer, "y");
}

TEST(LJSONValue, GetStringCutsBeforeACharacter)
{
    Named root;
    // 258 x's and a character of two bytes make 260 bytes, but the buffer has room for 259 and the
    // terminator. The first half of the last character would fit, so the cut has to go back to
    // 258.
    const std::string title = std::string(258, 'x') + "\xC3\xA9";
    ASSERT_EQ(ReadText(root, "{\"t\": \"" + title + "\", \"n\": 5}").result, LProcessResultDone);
    char buffer[260];
    root.GetString("t", buffer);
    EXPECT_EQ(std::string(buffer), std::string(258, 'x'));
    // The buffer still holds the x's, so the empty text shows that a value of another type clears
    // it. The missing name must end the same way.
    root.GetString("n", buffer); // no string
    EXPECT_STREQ(buffer, "");
    root.GetString("missing", buffer);
    EXPECT_STREQ(buffer, "");
}

TEST(LJSONValue, ChildrenMoveAndDetach)
{
    Named root;
    ASSERT_EQ(ReadText(root, R"([{"a":"1"},"two",[3]])").result, LProcessResultDone);
    // Takes "two" out of the middle; the elements behind it move up, so [3] goes from index 2 to 1
    // and index 2 no longer exists. The caller owns the detached value and deletes it below.
    Value* detached = root.DetachChild(1);
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(Dump(*detached), "s74776f");
    EXPECT_EQ(Dump(root), "[{a=s31},[i3]]");
    EXPECT_EQ(root.DetachChild(2), nullptr);

    // Adding moves the value in and leaves the argument empty.
    Value* added = root.AddChild(*detached);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Dump(root), "[{a=s31},[i3],s74776f]");
    EXPECT_STREQ(detached->GetText(), "");
    delete detached;

    Value copy;
    // Assign moves as well: the copy gets the member, and the source stays in the array as a value
    // without members.
    copy.Assign(*root.GetElement(0));
    EXPECT_EQ(Dump(copy), "{a=s31}");
    EXPECT_EQ(root.GetElement(0)->GetMemberCount(), 0u);
}

TEST(LJSONWriter, WritesOneLineWithCommasBetweenValues)
{
    LStringLongTemplate<char> out;
    // The writer sets the commas itself, so the caller only has to match each Begin with its End.
    // Inside an object every value is given a name.
    LJSONWriterTemplate<char> writer(out);
    writer.BeginObject();
    writer.AddString("title", "a \"q\"");
    writer.BeginArray("parents");
    writer.BeginObject();
    writer.AddString("id", "x");
    writer.EndObject();
    writer.EndArray();
    writer.EndObject();
    EXPECT_STREQ(out.GetString(), R"({"title":"a \"q\"","parents":[{"id":"x"}]})");

    LStringLongTemplate<char> list;
    LJSONWriterTemplate<char> second(list);
    // Null is the name of a value that has none: the root, or an element of an array. The empty
    // object at the end checks that a comma goes before a Begin call too.
    second.BeginArray(nullptr);
    second.AddString(nullptr, "a");
    second.AddString(nullptr, "b\n");
    second.BeginObject();
    second.EndObject();
    second.EndArray();
    EXPECT_STREQ(list.GetString(), R"(["a","b\n",{}])");

    // What it writes reads back.
    Named root;
    // The quotes in the title must survive both directions: escaped by the writer, unescaped by
    // the reader.
    ASSERT_EQ(ReadText(root, out.GetString()).result, LProcessResultDone);
    char buffer[260];
    root.GetString("title", buffer);
    EXPECT_STREQ(buffer, "a \"q\"");
}

TEST(LJSONWriter, EscapingAndTheFormatterConversion)
{
    const struct {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"\x1F", "\\u001F"},
        {"a/b", "a/b"},
        {"\x01\x7F", "\\u0001\x7F"},
        {"\"\\", "\\\"\\\\"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {"\xC3\xA9\xF0\x9F\x8E\xB5", "\xC3\xA9\xF0\x9F\x8E\xB5"},
    };
    for (const auto& c : cases) {
        LStringLongTemplate<char> formatted;
        // The same text goes through the formatter and through the function, and both must give
        // the same escapes. The angle brackets show that %J adds no quotes of its own.
        formatted.sprintf("<%J>", c.text);
        EXPECT_EQ(std::string(formatted.GetString()), std::string("<") + c.escaped + ">") << c.escaped;
        LStringLongTemplate<char> written;
        LStringLongTemplateWriter<char> writer(written);
        LJSONEscapeStringToWriter(writer, c.text);
        writer.Finish();
        EXPECT_STREQ(written.GetString(), c.escaped);
    }
    // A fixed buffer keeps what fits.
    char small[6];
    LFixedLengthStringWriterTemplate<char> fixed(small, 5);
    LJSONEscapeStringToWriter(fixed, "ab\x1F");
    fixed.Finish();
    EXPECT_STREQ(small, "ab\\u0");
}

// The older reader.

std::string Item(const JSONBlock& block, const char* path, bool* found = nullptr)
{
    LStringLongTemplate<char> out;
    LStringLongTemplateWriter<char> writer(out);
    const bool ok = LJSONreader::GetItem(block, path, writer);
    if (found)
        *found = ok;
    return ok ? out.GetString() : "<none>";
}

TEST(LJSONFlatReader, LooksUpPathsOfAnAnswer)
{
    // The text has blanks before a colon, objects on several lines and a member without any value;
    // the members after that one must still be found.
    const char* text = R"({"access_token" : "ya29.a\"b", "expires_in": 3599, "items": [ {"id": "first"},
        {"id": "second", "owner": {"name": "N"}} ], "grid": [[1,2],[3]], "tags": ["x", "y"], "empty": ,
        "flag": true})";
    LJSONreader parser(text);
    JSONBlock block;
    parser.ParseJSONblock(block);
    // A path is made of names joined by '/', with an index from 0 in brackets for an element of an
    // array. An index past the end, an unknown name and a step into a plain string all fail the
    // lookup.
    const struct {
        const char* path;
        const char* value;
    } cases[] = {
        {"access_token", "ya29.a\\\"b"}, // escapes stay as they are
        {"expires_in", "3599"},
        {"items[1]/id", "second"},
        {"items[0]/id", "first"},
        {"items[1]/owner/name", "N"},
        {"grid", "[1,2],[3]"}, // an array of arrays is its raw text
        {"flag", "true"},
        {"items[2]/id", "<none>"},
        {"missing", "<none>"},
        {"access_token/x", "<none>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Item(block, c.path), c.value) << c.path;
    // Bare string elements of an array are pairs without name or value.
    bool found = false;
    // The empty text alone would not show whether "tags" was there, so the flag is checked as
    // well.
    EXPECT_EQ(Item(block, "tags", &found), "");
    EXPECT_TRUE(found);

    char small[5];
    LFixedLengthStringWriterTemplate<char> fixed(small, 4);
    // A value that is cut to the buffer still counts as found.
    EXPECT_TRUE(LJSONreader::GetItem(block, "access_token", fixed));
    EXPECT_STREQ(small, "ya29");
}

TEST(LJSONFlatReader, HostileTextEndsWithoutCrash)
{
    std::string deep;
    // 100000 objects and as many arrays inside each other, 600000 characters with nothing closed.
    for (int i = 0; i < 100000; ++i)
        deep += "{\"a\":[";
    for (const std::string& text : {deep, std::string("{\"a"), std::string("{\"a\":\"open"), std::string("{\"a\":[[1"),
                                    std::string(""), std::string("no braces"), std::string("{\"\":1,\"b\":2}")}) {
        // Nothing is expected of the block here; the test passes when each parse comes back.
        LJSONreader parser(text.c_str());
        JSONBlock block;
        parser.ParseJSONblock(block);
    }
    // A pair without a name ends the block: what follows is missing.
    LJSONreader parser("{\"\":1,\"b\":2}");
    JSONBlock block;
    parser.ParseJSONblock(block);
    EXPECT_EQ(Item(block, "b"), "<none>");
    // A pretty-printed answer: the last member's token ends at the line.
    LJSONreader pretty("{\n  \"expires_in\": 3599\n}\n");
    JSONBlock answer;
    pretty.ParseJSONblock(answer);
    // The value must not take in the line end that follows it.
    EXPECT_EQ(Item(answer, "expires_in"), "3599");
}

// Each document read by python3's json module and by ours gives the same
// tree.
TEST(LJSONReader, AgreesWithPython)
{
    // Without python3 there is nothing to compare with, so the test is skipped rather than failed.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    // The documents are limited to forms that both readers accept. They cover the ends of the
    // 64-bit range, the smallest double, a surrogate pair, an escaped name and nested arrays.
    const std::vector<std::string> documents = {
        R"({"a": 1, "b": [true, false, null], "c": {"d": "e"}})",
        R"([0, -0, 1.5, -2.25e-3, 1E10, 123456789012345678, -9223372036854775808, 9223372036854775807])",
        R"(["\u00e9", "\ud83c\udfb5", "\"\\\/\b\f\n\r\t", "plain", ""])",
        "{\"caf\xC3\xA9\": \"\xE2\x82\xAC \xF0\x9F\x8E\xB5\", \"\\u0041\": 1}",
        R"({"entries": [{"name": "x.mvd", "size": 2048, "is_downloadable": true, "tags": []}], "has_more": false})",
        "[\n  1,\n  [2, [3, [4, {}]]]\n]",
        R"([1e-5, 0.1, 3.141592653589793, 2.5e+300, 5e-324])",
    };
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char folder[] = "/tmp/LJSONTestXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const std::string script = dir + "/dump.py";
    {
        std::ofstream out(script);
        // Must print the same form as Dump, so a change in one needs the same change in the other.
        // True and False are tested before int because Python's bool is a kind of int and would
        // otherwise print as i1 or i0. A dict is what remains at the end.
        out << "import json, sys\n"
               "def dump(v):\n"
               "    if v is None: return 'null'\n"
               "    if v is True: return 'true'\n"
               "    if v is False: return 'false'\n"
               "    if isinstance(v, int): return 'i%d' % v\n"
               "    if isinstance(v, float): return 'r%.17g' % v\n"
               "    if isinstance(v, str): return 's' + v.encode('utf-8', 'surrogatepass').hex()\n"
               "    if isinstance(v, list): return '[' + ','.join(dump(x) for x in v) + ']'\n"
               "    return '{' + ','.join(k + '=' + dump(x) for k, x in v.items()) + '}'\n"
               "for path in sys.argv[1:]:\n"
               "    with open(path, 'rb') as f: print(dump(json.loads(f.read().decode('utf-8'))))\n";
    }
    // The encoding is fixed because names are printed raw, and the one with an accent could fail
    // to print under a plain locale.
    std::string command = "PYTHONIOENCODING=utf-8 python3 " + script;
    // One python run handles all documents; the order of the arguments is the order of the output
    // lines.
    for (size_t i = 0; i < documents.size(); ++i) {
        const std::string path = dir + "/d" + std::to_string(i) + ".json";
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before python opens it.
        std::ofstream(path, std::ios::binary) << documents[i];
        command += " " + path;
    }
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
    }
    // The folder is removed before the comparisons, so a failed ASSERT there can't leave it
    // behind.
    std::system(("rm -rf " + dir).c_str());
    std::vector<std::string> lines;
    // One line is one document: strings are in hex, and no name used here contains a line end.
    for (size_t start = 0, end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    // If the script breaks off, there are too few lines; checking the count first keeps the loop
    // below from reading past the end, and the output is shown.
    ASSERT_EQ(lines.size(), documents.size()) << output;
    for (size_t i = 0; i < documents.size(); ++i) {
        Named root;
        ASSERT_EQ(ReadText(root, documents[i]).result, LProcessResultDone) << documents[i];
        EXPECT_EQ(Dump(root), lines[i]) << documents[i];
    }
}

} // namespace
