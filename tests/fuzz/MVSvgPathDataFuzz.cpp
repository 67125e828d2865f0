// Parses arbitrary bytes as glyph path data, converts and measures the
// outline and composes it into a number: nothing may crash, overrun or
// hang, whatever the input.

#include <cstddef>
#include <cstdint>

#include "app/scene/MVPathManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    LGraphicsPath path;
    char error[260];
    MVSvgPathDataParser::ParseData(data, size, path, error);
    MVPathManager::ConvertPathUnits(size % 3, path);
    volatile float width = path.GetBoundsFlattened().GetWidth();
    (void)width;
    LGraphicsPath copy;
    copy.AddPath(path, false);
    return 0;
}
