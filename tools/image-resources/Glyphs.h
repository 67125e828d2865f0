// The shared glyph outlines (data/paths/<name>.txt: absolute M, L, C and Z
// commands, y running down), read for drawing musical symbols in icons.
#pragma once

#include <string>
#include <vector>

#include "tools/image-resources/Pen.h"

namespace imageresources {

struct GlyphCommand {
    char kind; // 'M', 'L', 'C' or 'Z'
    double v[6];
};

struct Glyph {
    std::vector<GlyphCommand> commands;
    double left = 0, top = 0, right = 0, bottom = 0;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
};

// Reads the glyph file; false with a message in error when it is missing or
// holds anything but the commands above.
bool GlyphRead(const std::string& path, Glyph& glyph, std::string& error);

// The folder the glyphs are read from, set once before drawing.
void GlyphSetFolder(const std::string& folder);
// The named glyph, read on first use; an empty glyph (and GlyphFailed())
// when it cannot be read.
const Glyph& GlyphNamed(const char* name);
bool GlyphFailed();

// Adds the glyph's outline to the pen's path, scaled by s with its bounds'
// top-left at (x, y).
void GlyphAdd(Pen& p, const Glyph& glyph, double x, double y, double s);
// Fills the named glyph at the height h, centred on (cx, cy); a bold
// width above 0 also strokes its outline, for thin parts that would break
// up at icon sizes.
void GlyphFillCentred(Pen& p, const char* name, double cx, double cy, double h, Colour c, double bold = 0);
// Fills the named glyph fitted into the box, centred in it.
void GlyphFillInBox(Pen& p, const char* name, double x, double y, double w, double h, Colour c,
                    double bold = 0);

} // namespace imageresources
