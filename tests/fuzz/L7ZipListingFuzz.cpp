// Reads any bytes as the archive tool's listing and checks it as the
// extraction does, from memory and from a file of the same bytes: both
// must agree, and a refusal always gives its reason.
#include <cstdint>
#include <cstring>
#include <vector>

#include "library/core/LProgram.h"
#include "tests/fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The file reader turns zero bytes into '?'; so does the memory side.
    std::vector<char> text(data, data + size);
    for (char& c : text)
        if (c == 0)
            c = '?';
    text.push_back(0);
    LStringLongTemplate<char> problem;
    const bool accepted = L7ZipCheckListingText(text.data(), problem);
    if (accepted != problem.IsEmpty())
        __builtin_trap();

    static const std::string path = FuzzFilesPath("listing.txt");
    FuzzFilesWrite(path, data, size);
    LStringLongTemplate<char> fileProblem;
    const bool fileAccepted = L7ZipCheckListingFile(path.c_str(), fileProblem);
    if (fileAccepted != accepted || !(fileProblem == problem))
        __builtin_trap();
    return 0;
}
