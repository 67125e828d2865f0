/*
 * Feeds XML property lists to the parser and checks the objects or the error that come out. Small
 * helpers wrap a body in the usual header, parse it and fetch the error, so most tests are tables
 * of text and expected results. Successful input is taken apart with dynamic_cast, one class for
 * each value kind. Refusals cover bad values, text that isn't XML, deep nesting and entity
 * references. The last tests cover the dictionaries themselves: parsed ones are read-only, and
 * changes go to a mutable copy that retains its values.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/PPlist.h"
#include "platform/core/PStringPrivate.h"

namespace {

PRef<PObject> Parse(const std::string& xml, PPlistError* error = nullptr)
{
    return PPlistCreateFromXMLData(xml.data(), xml.size(), error);
}

// Also fails the test if the text parses after all. Starting from None means that a refusal which
// reports no reason won't match any error a caller expects.
PPlistError ErrorOf(const std::string& xml)
{
    PPlistError error = PPlistError::None;
    EXPECT_FALSE(Parse(xml, &error)) << xml;
    return error;
}

// The body becomes the content of the plist element, so an empty body or two values side by side
// still make well-formed XML.
std::string Plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

std::string Text(const PObject* value)
{
    return PStringCopyUTF8(dynamic_cast<const PString*>(value));
}

TEST(PPlist, ReadsEveryValueKind)
{
    // Each key stands for one value kind or one edge of it. There are 14 entries; the comment at
    // the end must not count as one or upset the pairing of keys and values.
    const std::string xml = Plist(R"(<dict>
  <key>Name</key><string>caf&#233; &amp; &lt;bar&gt;</string>
  <key>Empty</key><string/>
  <key>CData</key><string><![CDATA[a<b]]></string>
  <key>Count</key><integer> -42 </integer>
  <key>Hex</key><integer>0x1F</integer>
  <key>Largest</key><integer>9223372036854775807</integer>
  <key>Smallest</key><integer>-9223372036854775808</integer>
  <key>Ratio</key><real>2.5e-1</real>
  <key>Yes</key><true/>
  <key>No</key><false/>
  <key>When</key><date>2024-06-11T10:20:30Z</date>
  <key>Bytes</key><data>
    SGVs
    bG8=
  </data>
  <key>List</key><array><integer>1</integer><string>two</string><array/></array>
  <key>Inner</key><dict><key>K</key><string>V</string></dict>
  <!-- a comment -->
</dict>)");
    // Set to an error beforehand, so success has to write None and not just leave the variable
    // alone.
    PPlistError error = PPlistError::BadValue;
    PRef<PObject> root = Parse(xml, &error);
    ASSERT_TRUE(root) << PPlistErrorText(error);
    EXPECT_EQ(error, PPlistError::None);
    const PDictionary* dictionary = dynamic_cast<const PDictionary*>(root.Get());
    ASSERT_NE(dictionary, nullptr);
    EXPECT_FALSE(PDictionaryIsMutable(dictionary));
    EXPECT_EQ(PDictionaryGetCount(dictionary), 14u);

    // The character reference 233 is U+00E9, which is the two bytes C3 A9 in UTF-8.
    EXPECT_EQ(Text(PDictionaryGetValue(dictionary, "Name")), "caf\xC3\xA9 & <bar>");
    // An empty element is a string without characters, not a missing entry.
    EXPECT_NE(dynamic_cast<const PString*>(PDictionaryGetValue(dictionary, "Empty")), nullptr);
    EXPECT_EQ(Text(PDictionaryGetValue(dictionary, "Empty")), "");
    EXPECT_EQ(Text(PDictionaryGetValue(dictionary, "CData")), "a<b");

    int64_t integer = 0;
    EXPECT_TRUE(PNumberGetInteger(dynamic_cast<const PNumber*>(PDictionaryGetValue(dictionary, "Count")), &integer));
    // The spaces around the number in the text are skipped.
    EXPECT_EQ(integer, -42);
    EXPECT_TRUE(PNumberGetInteger(dynamic_cast<const PNumber*>(PDictionaryGetValue(dictionary, "Hex")), &integer));
    // Hexadecimal is accepted: 0x1F is 16 + 15 = 31.
    EXPECT_EQ(integer, 31);
    EXPECT_TRUE(PNumberGetInteger(dynamic_cast<const PNumber*>(PDictionaryGetValue(dictionary, "Largest")), &integer));
    EXPECT_EQ(integer, INT64_MAX);
    EXPECT_TRUE(PNumberGetInteger(dynamic_cast<const PNumber*>(PDictionaryGetValue(dictionary, "Smallest")), &integer));
    EXPECT_EQ(integer, INT64_MIN);

    const PNumber* ratio = dynamic_cast<const PNumber*>(PDictionaryGetValue(dictionary, "Ratio"));
    double real = 0;
    EXPECT_TRUE(PNumberGetReal(ratio, &real));
    // 0.25 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(real, 0.25);
    // A fraction isn't rounded to an integer; the call fails instead.
    EXPECT_FALSE(PNumberGetInteger(ratio, &integer));

    const PBoolean* yes = dynamic_cast<const PBoolean*>(PDictionaryGetValue(dictionary, "Yes"));
    const PBoolean* no = dynamic_cast<const PBoolean*>(PDictionaryGetValue(dictionary, "No"));
    ASSERT_TRUE(yes && no);
    EXPECT_TRUE(yes->GetValue());
    EXPECT_FALSE(no->GetValue());

    const PDate* date = dynamic_cast<const PDate*>(PDictionaryGetValue(dictionary, "When"));
    ASSERT_NE(date, nullptr);
    EXPECT_STREQ(date->GetText(), "2024-06-11T10:20:30Z");

    const PData* data = dynamic_cast<const PData*>(PDictionaryGetValue(dictionary, "Bytes"));
    ASSERT_NE(data, nullptr);
    // The base64 text is split over two indented lines, so the decoder has to skip white space
    // between its groups.
    EXPECT_EQ(std::string(data->GetBytes().begin(), data->GetBytes().end()), "Hello");

    const PArray* list = dynamic_cast<const PArray*>(PDictionaryGetValue(dictionary, "List"));
    ASSERT_EQ(PArrayGetCount(list), 3u);
    EXPECT_NE(dynamic_cast<const PNumber*>(PArrayGetValueAtIndex(list, 0)), nullptr);
    EXPECT_EQ(Text(PArrayGetValueAtIndex(list, 1)), "two");
    EXPECT_EQ(PArrayGetCount(dynamic_cast<const PArray*>(PArrayGetValueAtIndex(list, 2))), 0u);
    EXPECT_EQ(PArrayGetValueAtIndex(list, 3), nullptr);

    const PDictionary* inner = dynamic_cast<const PDictionary*>(PDictionaryGetValue(dictionary, "Inner"));
    EXPECT_EQ(Text(PDictionaryGetValue(inner, "K")), "V");
    EXPECT_EQ(PDictionaryGetValue(dictionary, "Missing"), nullptr);
}

TEST(PPlist, ReadsABareValueWithoutThePlistElement)
{
    PRef<PObject> root = Parse("<dict><key>a</key><integer>1</integer></dict>");
    EXPECT_NE(dynamic_cast<const PDictionary*>(root.Get()), nullptr);
    // The temporary reference lives until the end of the full statement, long enough for the cast
    // to look at the object.
    EXPECT_NE(dynamic_cast<const PArray*>(Parse(Plist("<array/>")).Get()), nullptr);
}

TEST(PPlist, RefusesMalformedValues)
{
    // All of these are well-formed XML inside a proper plist element, so the reader of values must
    // refuse them and not libxml2. The two long integers lie one step outside the 64-bit range,
    // next to the limits that the test above accepts.
    const char* const bodies[] = {
        "<dict><key>a</key></dict>",                        // key without value
        "<dict><integer>1</integer></dict>",                // value without key
        "<dict><key>a</key><integer>1</integer>x</dict>",  // stray text
        "<integer>12a</integer>",
        "<integer></integer>",
        "<integer>9223372036854775808</integer>",
        "<integer>-9223372036854775809</integer>",
        "<integer>0x</integer>",
        "<real>1.5x</real>",
        "<real></real>",
        "<true>yes</true>",
        "<date> </date>",
        "<data>SGVs*G8=</data>",
        "<data>SG=Vs</data>",
        "<string>a<b/></string>",
        "<key>a</key>",
        "<unknown/>",
    };
    for (const char* body : bodies)
        EXPECT_EQ(ErrorOf(Plist(body)), PPlistError::BadValue) << body;
    // The plist element must hold exactly one value. None or two is a fault of the document and
    // not of a value, hence the different error.
    EXPECT_EQ(ErrorOf(Plist("")), PPlistError::NotPlist);
    EXPECT_EQ(ErrorOf(Plist("<array/><array/>")), PPlistError::NotPlist);
}

TEST(PPlist, RefusesWhatIsNoXML)
{
    EXPECT_EQ(ErrorOf(""), PPlistError::NotXML);
    // The start of a binary property list; only the XML form is read here.
    EXPECT_EQ(ErrorOf("bplist00\x01\x02"), PPlistError::NotXML);
    const std::string whole = Plist("<dict><key>a</key><string>text</string></dict>");
    // Cuts a good document at every seventh position. It stops short of the end because losing
    // only the final newline would leave a complete document.
    for (size_t cut = 1; cut < whole.size() - 2; cut += 7)
        EXPECT_FALSE(Parse(whole.substr(0, cut))) << cut;
    // A null pointer is refused even with a length beside it, and the error pointer may be null.
    EXPECT_FALSE(PPlistCreateFromXMLData(nullptr, 10, nullptr));
}

// Found by fuzzing: undecodable bytes made libxml2 print to stderr.
TEST(PPlist, BadEncodingsFailSilently)
{
    const std::string inputs[] = {
        std::string("\0\0\0\0<plist/>", 12),
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><plist/>",
        "<?xml version=\"1.0\"?><string>\xff\xfe</string>",
    };
    for (const std::string& input : inputs) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Parse(input)) << input;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << input;
    }
}

TEST(PPlist, LimitsTheNestingDepth)
{
    // Builds arrays one inside another, the innermost empty. Depth 2 gives an array holding an
    // empty array.
    auto nested = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i)
            xml += "<array>";
        for (int i = 0; i < depth; ++i)
            xml += "</array>";
        return Plist(xml);
    };
    // The limit itself is still accepted and one more is not; the plist element around the arrays
    // doesn't count.
    EXPECT_TRUE(Parse(nested(kPPlistMaxDepth)));
    EXPECT_EQ(ErrorOf(nested(kPPlistMaxDepth + 1)), PPlistError::TooDeep);
    // Far beyond: libxml2's own depth limit refuses the document.
    EXPECT_EQ(ErrorOf(nested(100000)), PPlistError::NotXML);
}

TEST(PPlist, RefusesEntityReferences)
{
    const std::string internal = "<?xml version=\"1.0\"?>\n"
                                 "<!DOCTYPE plist [<!ENTITY name \"value\">]>\n"
                                 "<plist><string>&name;</string></plist>";
    // The entity is declared and its value is short, yet the reference alone is enough for a
    // refusal.
    EXPECT_EQ(ErrorOf(internal), PPlistError::EntityRef);

    // Each entity stands for ten of the one before, so l9 would grow to 10 to the power 9 copies
    // of a three letter word, about 3 GB. No particular error is asked for, only that parsing
    // fails.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n<!ENTITY l0 \"lol\">\n";
    for (int i = 1; i < 10; ++i) {
        const std::string previous = "&l" + std::to_string(i - 1) + ";";
        std::string value;
        for (int k = 0; k < 10; ++k)
            value += previous;
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + value + "\">\n";
    }
    laughs += "]>\n<plist><string>&l9;</string></plist>";
    EXPECT_FALSE(Parse(laughs));
}

TEST(PPlist, MutableCopiesShareTheirValues)
{
    PRef<PObject> root = Parse(Plist("<dict><key>a</key><string>x</string></dict>"));
    PDictionary* original = dynamic_cast<PDictionary*>(root.Get());
    ASSERT_NE(original, nullptr);
    PRef<PNumber> number = PNumberCreateInteger(7);
    // Parsed dictionaries can't be changed, so both setting and removing report false.
    EXPECT_FALSE(PDictionarySetValue(original, "b", number.Get()));
    EXPECT_FALSE(PDictionaryRemoveValue(original, "a"));

    PRef<PDictionary> copy = PDictionaryCreateMutableCopy(original);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(PDictionaryIsMutable(copy.Get()));
    // Equal pointers: the copy has its own table of entries but refers to the same value objects.
    EXPECT_EQ(PDictionaryGetValue(copy.Get(), "a"), PDictionaryGetValue(original, "a"));
    EXPECT_TRUE(PDictionarySetValue(copy.Get(), "b", number.Get()));
    // One reference here and one in the copy. Removing the entry below gives the copy's back.
    EXPECT_EQ(number->GetRetainCount(), 2);
    EXPECT_EQ(PDictionaryGetCount(copy.Get()), 2u);
    EXPECT_EQ(PDictionaryGetCount(original), 1u);
    EXPECT_TRUE(PDictionaryRemoveValue(copy.Get(), "b"));
    EXPECT_EQ(number->GetRetainCount(), 1);
    EXPECT_FALSE(PDictionaryRemoveValue(copy.Get(), "b"));
    EXPECT_FALSE(PDictionarySetValue(copy.Get(), nullptr, number.Get()));
    EXPECT_FALSE(PDictionarySetValue(copy.Get(), "c", nullptr));

    // The entries come out in the keys' byte order, each value borrowed.
    EXPECT_TRUE(PDictionarySetValue(copy.Get(), "B", number.Get()));
    EXPECT_TRUE(PDictionarySetValue(copy.Get(), "ab", number.Get()));
    std::vector<std::pair<std::string, const PObject*>> seen;
    PDictionaryApplyFunction(
        copy.Get(),
        [](const char* key, const PObject* value, void* context) {
            // The callback is a plain function pointer and can't capture, so the vector travels
            // through the context argument.
            static_cast<std::vector<std::pair<std::string, const PObject*>>*>(context)->emplace_back(key, value);
        },
        &seen);
    const std::vector<std::pair<std::string, const PObject*>> expected = {
        {"B", number.Get()}, {"a", PDictionaryGetValue(original, "a")}, {"ab", number.Get()}};
    EXPECT_EQ(seen, expected);
    // One reference here and two for the entries B and ab. Walking the entries added none.
    EXPECT_EQ(number->GetRetainCount(), 3);
    // Without a dictionary the callback must not run, and without a callback the call does
    // nothing.
    PDictionaryApplyFunction(nullptr, [](const char*, const PObject*, void*) { ADD_FAILURE(); }, nullptr);
    PDictionaryApplyFunction(copy.Get(), nullptr, nullptr);
}

TEST(PPlist, NullObjectsGiveTheFailureValue)
{
    EXPECT_FALSE(PDictionaryCreateMutableCopy(nullptr));
    EXPECT_EQ(PDictionaryGetValue(nullptr, "a"), nullptr);
    EXPECT_EQ(PDictionaryGetCount(nullptr), 0u);
    EXPECT_FALSE(PDictionaryIsMutable(nullptr));
    // The temporary lives until the call returns, so the value passed is valid and the refusal is
    // due to the null dictionary.
    EXPECT_FALSE(PDictionarySetValue(nullptr, "a", PBooleanCreate(true).Get()));
    EXPECT_EQ(PArrayGetCount(nullptr), 0u);
    EXPECT_EQ(PArrayGetValueAtIndex(nullptr, 0), nullptr);
    EXPECT_FALSE(PNumberGetInteger(nullptr, nullptr));
    EXPECT_FALSE(PNumberGetReal(nullptr, nullptr));
    PPlistError error = PPlistError::None;
    EXPECT_FALSE(PPlistCreateDictionaryFromURL(nullptr, &error));
    // Starts as None above, so this shows that the reason is written for a null URL too.
    EXPECT_EQ(error, PPlistError::CannotOpen);
}

} // namespace
