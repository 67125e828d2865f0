// Reads any bytes as the shared settings document, from memory and from
// the file of the same bytes, which must give the same tree; then reads a
// stored value through the store and changes one, which must read back.
#include <cstdint>
#include <cstring>
#include <string>

#include "library/core/LSettings.h"
#include "library/core/LXML.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzFilesUseOwnHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LXMLDocument memory;
    LSharedSettingsLoadFromData(reinterpret_cast<const char*>(data), size, memory);

    static std::string path;
    if (path.empty()) {
        char buffer[260];
        if (!LSharedSettingsGetFilePath(buffer))
            __builtin_trap();
        path = buffer;
    }
    FuzzFilesWrite(path, data, size);
    LXMLDocument file;
    if (!LSharedSettingsLoadFromFile(path.c_str(), file))
        __builtin_trap();
    LStringLongTemplate<char> fromMemory;
    memory.SaveToString(fromMemory);
    LStringLongTemplate<char> fromFile;
    file.SaveToString(fromFile);
    if (!(fromMemory == fromFile))
        __builtin_trap();

    // The first name of the first section, through the store.
    const LXMLElement* section = memory.children.GetHead();
    while (section && !section->name)
        section = section->next;
    const LXMLElement* item = section ? section->children.GetHead() : nullptr;
    while (item && !item->name)
        item = item->next;
    if (item) {
        const char* expected = nullptr;
        const LXMLElement* found = memory.GetElement(section->name);
        if (found && (found = found->GetElement(item->name)))
            expected = found->attributes.GetString("value", nullptr);
        LStringLongTemplate<char> value;
        const bool stored = _LSharedSettingGetString(section->name, item->name, "", value);
        // Names that are no XML names are never looked up.
        if (stored && (!expected || std::strcmp(expected, value.GetString()) != 0))
            __builtin_trap();
        if (!stored && expected && std::strlen(section->name) < 200 && std::strlen(item->name) < 200 &&
            std::strspn(section->name, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_") ==
                std::strlen(section->name) &&
            std::strspn(item->name, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_") ==
                std::strlen(item->name))
            __builtin_trap();
    }

    // A change keeps the rest and reads back, for a part of the inputs.
    if (size > 0 && (data[0] & 7) == 1) {
        const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
        if (!LSharedSettingSetString("Fuzz", "Value", text.c_str()))
            return 0;
        LStringLongTemplate<char> back;
        if (!_LSharedSettingGetString("Fuzz", "Value", nullptr, back))
            __builtin_trap();
        bool printable = true;
        for (const char c : text)
            printable = printable && c >= 0x20 && c < 0x7F;
        if (printable && std::strcmp(back.GetString(), text.c_str()) != 0)
            __builtin_trap();
    }
    return 0;
}
