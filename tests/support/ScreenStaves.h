#pragma once

// Staves and bar lines found in a picture of the screen (or of a page) by
// their pixels, the way a user's eye finds them: five evenly spaced dark
// horizontal lines of one length make a stave, and a bar line is a thin
// vertical line that starts on a stave's top line and ends on its bottom
// line (or on the bottom line of a stave below, when it joins them).
//
//   testsupport::ScreenImage shot;
//   testsupport::LoadPPM(path, &shot);
//   for (const testsupport::ScreenStave& s : testsupport::FindStaves(shot)) ...
//
// No library: pictures are read from binary PPM files (ImageMagick writes
// them from a screenshot or a PNG file).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// 8-bit RGB pixels, rows top to bottom.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;

    int Grey(int x, int y) const
    {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return (p[0] + p[1] + p[2]) / 3;
    }
    bool Dark(int x, int y, int threshold = 170) const
    {
        return x >= 0 && y >= 0 && x < width && y < height && Grey(x, y) < threshold;
    }
    // A region of the picture, clipped to it.
    ScreenImage Crop(int x, int y, int w, int h) const
    {
        ScreenImage c;
        x = std::max(0, x);
        y = std::max(0, y);
        w = std::min(w, width - x);
        h = std::min(h, height - y);
        if (w <= 0 || h <= 0)
            return c;
        c.width = w;
        c.height = h;
        c.rgb.resize(static_cast<size_t>(w) * h * 3);
        for (int row = 0; row < h; ++row)
            std::copy_n(&rgb[(static_cast<size_t>(y + row) * width + x) * 3], static_cast<size_t>(w) * 3,
                        &c.rgb[static_cast<size_t>(row) * w * 3]);
        return c;
    }
};

// A binary PPM file (P6, maxval 255); false on anything else.
inline bool LoadPPM(const std::string& path, ScreenImage* image)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic;
    auto skipComments = [&] {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string line;
            std::getline(in, line);
            in >> std::ws;
        }
    };
    skipComments();
    in >> image->width;
    skipComments();
    in >> image->height;
    skipComments();
    in >> maxval;
    if (!in || magic != "P6" || maxval != 255 || image->width <= 0 || image->height <= 0 ||
        image->width > 20000 || image->height > 20000)
        return false;
    in.get();
    image->rgb.resize(static_cast<size_t>(image->width) * image->height * 3);
    in.read(reinterpret_cast<char*>(image->rgb.data()), static_cast<std::streamsize>(image->rgb.size()));
    return static_cast<size_t>(in.gcount()) == image->rgb.size();
}

// One dark horizontal line: its middle row and the extent of its longest run.
struct ScreenLine {
    double y = 0;
    int top = 0;
    int bottom = 0;
    int left = 0;
    int right = 0;
};

struct ScreenStave {
    // The five lines' middle rows, top to bottom.
    double lines[5] = {};
    int left = 0;
    int right = 0;
    double Space() const { return (lines[4] - lines[0]) / 4; }
    double Top() const { return lines[0]; }
    double Bottom() const { return lines[4]; }
    // The row of a line counted from the bottom, 1 to 5 (the treble's
    // second line is G4).
    int LineFromBottom(int n) const { return static_cast<int>(lines[5 - n] + 0.5); }
};

// Rows whose longest dark run is at least minLength, joined with their
// neighbours into lines.
inline std::vector<ScreenLine> FindHorizontalLines(const ScreenImage& image, int minLength, int threshold = 170)
{
    struct Run {
        int y, left, right;
    };
    std::vector<Run> runs;
    for (int y = 0; y < image.height; ++y) {
        int bestLeft = 0, bestRight = -1;
        for (int x = 0; x < image.width;) {
            if (!image.Dark(x, y, threshold)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.width && image.Dark(x, y, threshold))
                ++x;
            if (x - start > bestRight - bestLeft + 1) {
                bestLeft = start;
                bestRight = x - 1;
            }
        }
        if (bestRight - bestLeft + 1 >= minLength)
            runs.push_back({y, bestLeft, bestRight});
    }
    std::vector<ScreenLine> lines;
    for (const Run& r : runs) {
        if (!lines.empty() && lines.back().bottom == r.y - 1 && std::abs(lines.back().left - r.left) <= 3 &&
            std::abs(lines.back().right - r.right) <= 3) {
            ScreenLine& l = lines.back();
            l.bottom = r.y;
            l.left = std::min(l.left, r.left);
            l.right = std::max(l.right, r.right);
        } else {
            lines.push_back({double(r.y), r.y, r.y, r.left, r.right});
        }
    }
    for (ScreenLine& l : lines)
        l.y = (l.top + l.bottom) / 2.0;
    return lines;
}

// Staves from the top down: five lines of one extent (within 4 pixels) and
// one spacing (within 1.5 pixels), spaced 3 to 60 pixels apart, no line
// thicker than a third of the space.
inline std::vector<ScreenStave> FindStaves(const ScreenImage& image, int minLength = 60, int threshold = 170)
{
    const std::vector<ScreenLine> lines = FindHorizontalLines(image, minLength, threshold);
    std::vector<ScreenStave> staves;
    std::vector<bool> used(lines.size(), false);
    for (size_t first = 0; first < lines.size(); ++first) {
        if (used[first])
            continue;
        const ScreenLine& a = lines[first];
        // The second line is the next line of the same extent.
        for (size_t second = first + 1; second < lines.size(); ++second) {
            const ScreenLine& b = lines[second];
            const double space = b.y - a.y;
            if (space > 60)
                break;
            if (used[second] || space < 3 || std::abs(a.left - b.left) > 4 || std::abs(a.right - b.right) > 4)
                continue;
            std::vector<size_t> found = {first, second};
            for (size_t next = second + 1; next < lines.size() && found.size() < 5; ++next) {
                const ScreenLine& c = lines[next];
                // The mean space so far: lines a fractional space apart land
                // on whole pixels, so the first space alone can be half a
                // pixel off, and four of it too far.
                const double mean = (lines[found.back()].y - a.y) / static_cast<double>(found.size() - 1);
                const double expected = a.y + mean * static_cast<double>(found.size());
                if (c.y > expected + 1.5)
                    break;
                if (std::abs(c.y - expected) <= 1.5 && std::abs(a.left - c.left) <= 4 && std::abs(a.right - c.right) <= 4)
                    found.push_back(next);
            }
            if (found.size() != 5)
                continue;
            bool thin = true;
            for (size_t i : found)
                thin = thin && (lines[i].bottom - lines[i].top + 1) <= std::max(2.0, space / 3);
            if (!thin)
                continue;
            ScreenStave stave;
            stave.left = a.left;
            stave.right = a.right;
            for (int i = 0; i < 5; ++i) {
                stave.lines[i] = lines[found[i]].y;
                stave.left = std::min(stave.left, lines[found[i]].left);
                stave.right = std::max(stave.right, lines[found[i]].right);
                used[found[i]] = true;
            }
            staves.push_back(stave);
            break;
        }
    }
    return staves;
}

// A bar line: its columns and the rows its dark run spans.
struct ScreenBarLine {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    double X() const { return (left + right) / 2.0; }
};

// The bar lines crossing the stave, left to right: columns whose dark run
// begins at the top line and ends at the bottom line or at the bottom line
// of one of the staves below, each within the slack (a third of a space by
// default: a clef or a stem reaching beyond the stave is none), and that
// is as long as the staves it spans.
// Neighbouring columns make one line; the two lines of a double or final
// bar line, within a space of each other, one bar line. Each line's top and
// bottom are its run's, so a caller can check how exactly it meets the
// stave.
inline std::vector<ScreenBarLine> FindBarLines(const ScreenImage& image, const ScreenStave& stave,
                                               const std::vector<ScreenStave>& below = {}, double slackSpaces = 1.0 / 3,
                                               int threshold = 170)
{
    const int slack = std::max(2, static_cast<int>(stave.Space() * slackSpaces));
    const int top = static_cast<int>(stave.Top() + 0.5) + slack;
    const int bottom = static_cast<int>(stave.Bottom() + 0.5) - slack;
    std::vector<int> ends;
    ends.push_back(static_cast<int>(stave.Bottom() + 0.5));
    for (const ScreenStave& s : below)
        ends.push_back(static_cast<int>(s.Bottom() + 0.5));
    std::vector<ScreenBarLine> columns;
    for (int x = std::max(0, stave.left - 2); x <= std::min(image.width - 1, stave.right + 2); ++x) {
        bool crossing = true;
        for (int y = top; y <= bottom && crossing; ++y)
            crossing = image.Dark(x, y, threshold);
        if (!crossing)
            continue;
        int runTop = top;
        while (runTop > 0 && image.Dark(x, runTop - 1, threshold))
            --runTop;
        int runBottom = bottom;
        while (runBottom + 1 < image.height && image.Dark(x, runBottom + 1, threshold))
            ++runBottom;
        if (std::abs(static_cast<int>(stave.Top() + 0.5) - runTop) > slack)
            continue;
        // As long as the staves it spans (within a pixel and a half): the
        // stroke of a time signature's digit stops short at both ends.
        bool ending = false;
        for (int e : ends)
            ending = ending || (std::abs(runBottom - e) <= slack && runBottom - runTop + 1.5 >= e - stave.Top());
        if (!ending)
            continue;
        if (!columns.empty() && x == columns.back().right + 1) {
            columns.back().right = x;
            columns.back().top = std::min(columns.back().top, runTop);
            columns.back().bottom = std::max(columns.back().bottom, runBottom);
        } else {
            columns.push_back({x, x, runTop, runBottom});
        }
    }
    // A line is thin: a wide block (the spine of a brace, a beam seen end
    // on) is none. Thin lines within a space join.
    std::vector<ScreenBarLine> bars;
    for (const ScreenBarLine& c : columns) {
        if (c.right - c.left + 1 > std::max(4.0, stave.Space() / 2))
            continue;
        if (!bars.empty() && c.left - bars.back().right <= stave.Space()) {
            bars.back().right = c.right;
            bars.back().top = std::min(bars.back().top, c.top);
            bars.back().bottom = std::max(bars.back().bottom, c.bottom);
        } else {
            bars.push_back(c);
        }
    }
    return bars;
}

// The bar lines that end bars: all but a system's opening line, which
// drawn thin beside a brace may or may not be seen. Bar n (from 1) spans
// from the stave's left end or the (n-1)th of them to the nth.
inline std::vector<ScreenBarLine> BarEnds(const ScreenStave& stave, const std::vector<ScreenBarLine>& bars)
{
    std::vector<ScreenBarLine> ends;
    for (const ScreenBarLine& b : bars)
        if (b.X() > stave.left + stave.Space())
            ends.push_back(b);
    return ends;
}

// The staves of the system that the first stave begins: the staves below
// it of its extent, each within eight spaces of the one above.
inline std::vector<ScreenStave> FirstSystem(const std::vector<ScreenStave>& staves)
{
    std::vector<ScreenStave> system;
    for (const ScreenStave& s : staves) {
        if (system.empty()) {
            system.push_back(s);
            continue;
        }
        const ScreenStave& last = system.back();
        if (std::abs(s.left - last.left) <= 4 && std::abs(s.right - last.right) <= 4 &&
            s.Top() - last.Bottom() <= 8 * last.Space())
            system.push_back(s);
        else
            break;
    }
    return system;
}

} // namespace testsupport
