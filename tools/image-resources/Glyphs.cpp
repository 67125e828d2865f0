/*
 * Turns outline text files into scaled, filled shapes on a Pen. A drawing call asks for an outline
 * by name; the first request parses the file and caches the result, failures included, and later
 * ones reuse it. The parser keeps the commands in file units along with their bounds, and the fill
 * functions work out scale and position from those bounds before replaying the commands into the
 * pen's path. The folder, the cache and the failure flag are static state shared without a lock,
 * and a change of folder does not reread names already cached.
 */
#include "tools/image-resources/Glyphs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace imageresources {

namespace {

std::string s_folder;
// Map entries stay put as others are added, so the references GlyphNamed hands out remain valid
// while more glyphs are read.
std::map<std::string, Glyph> s_glyphs;
bool s_failed = false;

// Bounds from the curves' points, sampled: control points lie off the
// outline and would widen the box.
void GlyphGrow(Glyph& g, double x, double y, bool& first)
{
    // The box starts at the first point rather than at 0, or it would stretch to the origin.
    if (first) {
        g.left = g.right = x;
        g.top = g.bottom = y;
        first = false;
        return;
    }
    g.left = std::min(g.left, x);
    g.right = std::max(g.right, x);
    g.top = std::min(g.top, y);
    g.bottom = std::max(g.bottom, y);
}

} // namespace

bool GlyphRead(const std::string& path, Glyph& glyph, std::string& error)
{
    glyph = Glyph{};
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string data = text.str();
    size_t i = 0;
    const auto skip = [&] {
        while (i < data.size() && (std::isspace(static_cast<unsigned char>(data[i])) || data[i] == ','))
            ++i;
    };
    const auto number = [&](double& out) {
        skip();
        const char* begin = data.c_str() + i;
        char* end = nullptr;
        out = std::strtod(begin, &end);
        if (end == begin || !std::isfinite(out) || std::fabs(out) > 1e5)
            return false;
        i += size_t(end - begin);
        return true;
    };
    bool first = true, open = false;
    double cx = 0, cy = 0;
    for (skip(); i < data.size(); skip()) {
        // Every group of numbers needs its own letter: "L10 0 20 0" fails at the 2, which is read
        // as a command.
        GlyphCommand command{data[i++], {}};
        int count = 0;
        switch (command.kind) {
        case 'M': case 'L': count = 2; break;
        case 'C': count = 6; break;
        case 'Z': count = 0; break;
        default:
            error = path + ": unexpected '" + std::string(1, command.kind) + "'";
            return false;
        }
        for (int k = 0; k < count; ++k)
            if (!number(command.v[k])) {
                error = path + ": bad number after " + std::string(1, command.kind);
                return false;
            }
        if (command.kind != 'M' && command.kind != 'Z' && !open) {
            error = path + ": a segment before any move";
            return false;
        }
        if (command.kind == 'M')
            open = true;
        if (command.kind == 'C') {
            // Points at t = 1/8 to 1; the curve's start was already counted as the end of the
            // command before it.
            for (int step = 1; step <= 8; ++step) {
                const double t = step / 8.0, u = 1 - t;
                const double x = u * u * u * cx + 3 * u * u * t * command.v[0] + 3 * u * t * t * command.v[2] +
                                 t * t * t * command.v[4];
                const double y = u * u * u * cy + 3 * u * u * t * command.v[1] + 3 * u * t * t * command.v[3] +
                                 t * t * t * command.v[5];
                GlyphGrow(glyph, x, y, first);
            }
            cx = command.v[4];
            cy = command.v[5];
        } else if (count == 2) {
            cx = command.v[0];
            cy = command.v[1];
            GlyphGrow(glyph, cx, cy, first);
        }
        glyph.commands.push_back(command);
    }
    // Both sides must be above zero because the fill functions divide by them, so a single
    // horizontal line is refused.
    if (first || glyph.Width() <= 0 || glyph.Height() <= 0) {
        error = path + ": no outline";
        return false;
    }
    return true;
}

void GlyphSetFolder(const std::string& folder)
{
    s_folder = folder;
}

const Glyph& GlyphNamed(const char* name)
{
    auto found = s_glyphs.find(name);
    if (found != s_glyphs.end())
        return found->second;
    Glyph glyph;
    std::string error;
    if (!GlyphRead(s_folder + "/" + name + ".txt", glyph, error)) {
        std::fprintf(stderr, "image-resources: %s\n", error.c_str());
        s_failed = true;
        // GlyphRead can fail with commands already stored. Clearing them avoids drawing half an
        // outline, and caching the empty glyph keeps the message from repeating for this name.
        glyph = Glyph{};
    }
    return s_glyphs.emplace(name, glyph).first->second;
}

bool GlyphFailed()
{
    return s_failed;
}

void GlyphAdd(Pen& p, const Glyph& glyph, double x, double y, double s)
{
    // With left = 100, s = 0.5 and x = 4, a file x of 120 lands at 4 + 20 * 0.5 = 14.
    const auto X = [&](double v) { return x + (v - glyph.left) * s; };
    const auto Y = [&](double v) { return y + (v - glyph.top) * s; };
    for (const GlyphCommand& c : glyph.commands) {
        switch (c.kind) {
        case 'M': p.Move(X(c.v[0]), Y(c.v[1])); break;
        case 'L': p.Line(X(c.v[0]), Y(c.v[1])); break;
        case 'C': p.Curve(X(c.v[0]), Y(c.v[1]), X(c.v[2]), Y(c.v[3]), X(c.v[4]), Y(c.v[5])); break;
        default: p.Close(); break;
        }
    }
}

namespace {

void GlyphPaint(Pen& p, Colour c, double bold)
{
    if (bold <= 0) {
        p.EOFill(c);
        return;
    }
    PGCSetFillColor(p.gc(), c.r, c.g, c.b, c.a);
    PGCSetStrokeColor(p.gc(), c.r, c.g, c.b, c.a);
    PGCSetLineWidth(p.gc(), bold);
    PGCDrawPath(p.gc(), PPathDrawingMode::EOFillStroke);
}

} // namespace

void GlyphFillCentred(Pen& p, const char* name, double cx, double cy, double h, Colour c, double bold)
{
    const Glyph& glyph = GlyphNamed(name);
    if (glyph.commands.empty())
        return;
    // Only the height sets the scale: a 100 by 200 outline at h = 20 gets s = 0.1 and comes out 10
    // wide, however narrow the space.
    const double s = h / glyph.Height();
    p.Begin();
    GlyphAdd(p, glyph, cx - glyph.Width() * s / 2, cy - h / 2, s);
    GlyphPaint(p, c, bold);
}

void GlyphFillInBox(Pen& p, const char* name, double x, double y, double w, double h, Colour c, double bold)
{
    const Glyph& glyph = GlyphNamed(name);
    if (glyph.commands.empty())
        return;
    // The tighter side decides: 100 by 200 in a 24 by 24 box gives min(0.24, 0.12) = 0.12, so 12
    // by 24 with 6 left free on either side.
    const double s = std::min(w / glyph.Width(), h / glyph.Height());
    p.Begin();
    GlyphAdd(p, glyph, x + (w - glyph.Width() * s) / 2, y + (h - glyph.Height() * s) / 2, s);
    GlyphPaint(p, c, bold);
}

} // namespace imageresources
