// The outside text of the web clients. The first byte picks the reader (0
// the value tree, 1 the older flat reader, 2 query strings and addresses
// of the program's scheme) and whether the job asks to stop; the rest is
// the text. Nothing may crash, overrun or hang, whatever the input, and
// every string the tree holds survives the writer and a second reading.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "library/core/LRBTree.h"
#include "library/core/LString.h"
#include "library/net/LJSON.h"
#include "library/net/LURISchemeHandler.h"
#include "tests/fuzz/FuzzStopping.h"

namespace {

void LJSONFuzzStrings(const LJSONValueTemplate<char>& value, LJSONWriterTemplate<char>& writer)
{
    if (value.GetType() == kLJSONString)
        writer.AddString(nullptr, value.GetText());
    for (const LJSONValueNamedTemplate<char>* member = value.GetFirstMember(); member; member = member->next)
        LJSONFuzzStrings(*member, writer);
    for (uint64_t i = 0; i < value.GetElementCount(); ++i)
        LJSONFuzzStrings(*value.GetElement(i), writer);
}

// Compares the strings of the tree, in the same walk, with the elements
// read back.
void LJSONFuzzCompare(const LJSONValueTemplate<char>& value, const LJSONValueTemplate<char>& back, uint64_t& index)
{
    if (value.GetType() == kLJSONString) {
        const LJSONValueTemplate<char>* element = back.GetElement(index++);
        if (!element || std::strcmp(element->GetText(), value.GetText()) != 0)
            __builtin_trap();
    }
    for (const LJSONValueNamedTemplate<char>* member = value.GetFirstMember(); member; member = member->next)
        LJSONFuzzCompare(*member, back, index);
    for (uint64_t i = 0; i < value.GetElementCount(); ++i)
        LJSONFuzzCompare(*value.GetElement(i), back, index);
}

void LJSONFuzzScript(const char* text, long user)
{
    LStringLongTemplate<char>* out = reinterpret_cast<LStringLongTemplate<char>*>(user);
    *out = text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int kind = data[0] % 3;
    const int stopAfter = (data[0] & 0x80) ? (data[0] >> 2) & 31 : -1;
    LStringLongTemplate<char> text;
    text.Append(reinterpret_cast<const char*>(data + 1), size - 1);

    if (kind == 0) {
        FuzzStopAfter process(stopAfter);
        LJSONValueNamedTemplate<char> root;
        if (root.Read(process, text.GetString()) != LProcessResultDone)
            return 0;
        LStringLongTemplate<char> written;
        LJSONWriterTemplate<char> writer(written);
        writer.BeginArray(nullptr);
        LJSONFuzzStrings(root, writer);
        writer.EndArray();
        LProcessInterfaceVoid again;
        LJSONValueNamedTemplate<char> back;
        if (back.Read(again, written.GetString()) != LProcessResultDone)
            __builtin_trap();
        uint64_t index = 0;
        LJSONFuzzCompare(root, back, index);
        if (index != back.GetElementCount())
            __builtin_trap();
        return 0;
    }
    if (kind == 1) {
        LJSONreader parser(text.GetString());
        JSONBlock block;
        parser.ParseJSONblock(block);
        for (const char* path : {"a", "a/b", "a[0]/b", "items[1]/id", "a[99999999999]/b", "[", "/"}) {
            LStringLongTemplate<char> out;
            LStringLongTemplateWriter<char> writer(out);
            LJSONreader::GetItem(block, path, writer);
            char small[8];
            LFixedLengthStringWriterTemplate<char> fixed(small, 7);
            LJSONreader::GetItem(block, path, fixed);
        }
        return 0;
    }
    LHashTableTemplate<char, LStringLongKeyTemplate<char>> table;
    table.LoadHTTPString(text.GetString());
    LURISchemeHandler handler;
    LStringLongTemplate<char> delivered;
    handler.ScriptAdd("a", &LJSONFuzzScript, reinterpret_cast<long>(&delivered));
    LStringLongTemplate<char> address("reriru.duveziz:");
    address.Append(text);
    handler.Invoke(address.GetString());
    handler.Invoke(text.GetString());
    return 0;
}
