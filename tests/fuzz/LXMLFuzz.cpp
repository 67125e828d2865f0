// Parses arbitrary bytes, saves the tree, parses the saved text again and
// copies it: nothing may crash, overrun or hang, whatever the input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "library/core/LStream.h"
#include "library/core/LXML.h"
#include "tests/fuzz/FuzzFiles.h"
#include "tests/fuzz/FuzzStopping.h"

namespace {

void LXMLFuzzWalk(const LXMLElement& element)
{
    for (const LXMLElement* child = element.children.GetHead(); child; child = child->next) {
        volatile const char* text = child->GetElementData();
        (void)text;
        if (child->name)
            LXMLFuzzWalk(*child);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the stop behaviour; the rest is the text.
    const int stopAfter = (data[0] & 1) ? data[0] >> 5 : -1;
    LStringLongTemplate<char> text;
    text.Append(reinterpret_cast<const char*>(data + 1), size - 1);

    char error[260];
    FuzzStopAfter process(stopAfter);
    LXMLDocument document;
    LXMLLoaderTemplate<char> loader(text.GetString(), error, &process);
    document.LoadData(loader);
    if (std::strlen(error) >= 260)
        __builtin_trap();
    LXMLFuzzWalk(document);

    LStringLongTemplate<char> saved;
    document.SaveToString(saved);

    // Read from a file of the same bytes: the same tree and the same first
    // error. A text with a byte-order mark is compared with the converted
    // text read from memory.
    if (stopAfter < 0) {
        static const std::string path = FuzzFilesPath("document.xml");
        FuzzFilesWrite(path, data + 1, size - 1);
        char fileError[260];
        LProcessInterfaceVoid never;
        LXMLDocument fromFile;
        const LProcessResult result = fromFile.LoadFromFile(never, path.c_str(), fileError);
        LStringLongTemplate<char> converted;
        if (!converted.GrowToSize(size))
            return 0;
        std::memcpy(converted.GetBuffer(), data + 1, size - 1);
        converted.SetLength(size - 1);
        if (!LConvertTextAutoChar(converted))
            return 0;
        char memoryError[260];
        LXMLDocument fromMemory;
        LXMLLoaderTemplate<char> converter(converted.GetString(), memoryError, nullptr);
        fromMemory.LoadData(converter);
        LStringLongTemplate<char> savedMemory;
        fromMemory.SaveToString(savedMemory);
        LStringLongTemplate<char> savedFile;
        fromFile.SaveToString(savedFile);
        if (!(savedMemory == savedFile) || std::strcmp(memoryError, fileError) != 0 ||
            (result == LProcessResultFailed) != converter.HasError())
            __builtin_trap();
    }
    LStringLongTemplate<char> flat;
    for (const LXMLElement* child = document.children.GetHead(); child; child = child->next)
        child->SaveToBuffer(flat, -1);

    LXMLDocument again;
    LXMLLoaderTemplate<char> reloader(saved.GetString(), error, nullptr);
    again.LoadData(reloader);
    LXMLDocument copy(again);
    LStringLongTemplate<char> savedCopy;
    copy.SaveToString(savedCopy);
    LStringLongTemplate<char> savedAgain;
    again.SaveToString(savedAgain);
    // A copy saves exactly as its original.
    if (!(savedCopy == savedAgain))
        __builtin_trap();
    return 0;
}
