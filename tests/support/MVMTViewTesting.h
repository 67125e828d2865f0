#pragma once

// What the tests of the transcriber's views share: a parent that records
// the messages a view sends, pixels read back as colours, and a control
// painted into a bitmap.

#include <cstdint>
#include <ostream>
#include <vector>

#include "mac/drawing/LImagePainter.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/controls/LPaintControl.h"
#include "platform/drawing/PImage.h"

namespace mvtest {

struct ViewMessage {
    int id;
    long first;
    bool operator==(const ViewMessage& o) const { return id == o.id && first == o.first; }
};

inline std::ostream& operator<<(std::ostream& out, const ViewMessage& m)
{
    return out << "{" << m.id << ", " << m.first << "}";
}

class ViewMessageReceiver : public LInterWinMessageHandler {
public:
    void EvInterWinMessage(int id, long first, long) override { messages.push_back({id, first}); }
    std::vector<ViewMessage> messages;
};

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline Rgb PixelAt(const PImage* image, int x, int y)
{
    const uint32_t p = PImageGetPixel(image, x, y);
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

// The control painted whole into a bitmap of the given size; the caller
// releases it.
inline PImage* PaintOffscreen(LPaintControl& control, int width, int height)
{
    LImagePainterImageTarget target;
    {
        LImagePainter painter(&target);
        painter.CreateContext(width, height);
        LPaintContext& context = painter.GetPaintContext();
        context.paintWidth = width;
        context.paintHeight = height;
        control.Paint(context);
    }
    PImage* image = target.image;
    if (image)
        image->Retain();
    return image;
}

inline PImage* PaintOffscreen(LPaintControl& control)
{
    return PaintOffscreen(control, control.GetWidth(), control.GetHeight());
}

} // namespace mvtest
