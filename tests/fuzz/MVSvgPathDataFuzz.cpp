// Parses arbitrary bytes as glyph path data, converts and measures the
// outline and composes it into a number: nothing may crash, overrun or
// hang, whatever the input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "app/layout/MVPathManager.h"
#include "tests/fuzz/FuzzFiles.h"

namespace {

bool MVSvgPathDataFuzzSame(const LGraphicsPath& a, const LGraphicsPath& b)
{
    if (a.GetFillMode() != b.GetFillMode() || a.IsFigureOpen() != b.IsFigureOpen())
        return false;
    const LGraphicsPathSegment* x = a.GetFirstSegment();
    const LGraphicsPathSegment* y = b.GetFirstSegment();
    for (; x && y; x = x->next, y = y->next)
        if (x->GetKind() != y->GetKind() || x->GetPointCount() != y->GetPointCount() ||
            (x->GetPointCount() &&
             std::memcmp(x->GetPoints(), y->GetPoints(), x->GetPointCount() * sizeof(*x->GetPoints())) != 0))
            return false;
    return !x && !y;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LGraphicsPath path;
    char error[260];
    const bool parsed = MVSvgPathDataParser::ParseData(data, size, path, error);

    // The same bytes as a glyph file give the same outline and error.
    static const std::string file = FuzzFilesPath("glyph.txt");
    FuzzFilesWrite(file, data, size);
    LGraphicsPath fromFile;
    char fileError[260];
    if (MVSvgPathDataParser::Parse(file.c_str(), fromFile, fileError) != parsed ||
        std::strcmp(error, fileError) != 0 || !MVSvgPathDataFuzzSame(path, fromFile))
        __builtin_trap();
    MVPathManager::ConvertPathUnits(size % 3, path);
    volatile float width = path.GetBoundsFlattened().GetWidth();
    (void)width;
    LGraphicsPath copy;
    copy.AddPath(path, false);
    return 0;
}
