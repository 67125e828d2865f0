#pragma once

// A readable text form of a vector path for tests: one letter per segment
// (M move, L line, C curve, P lines, B curves, T text, Z close) followed by
// its points, e.g. "M0,0 P2,0 2,1 Z".

#include <cstdio>
#include <string>

#include "library/graphics/LGraphicsPath.h"

namespace testsupport {

inline char PathSegmentLetter(int32_t kind)
{
    switch (kind) {
    case LGraphicsPathSegment::kMoveTo: return 'M';
    case LGraphicsPathSegment::kLineTo: return 'L';
    case LGraphicsPathSegment::kBezier: return 'C';
    case LGraphicsPathSegment::kLines: return 'P';
    case LGraphicsPathSegment::kBeziers: return 'B';
    case LGraphicsPathSegment::kText: return 'T';
    case LGraphicsPathSegment::kClose: return 'Z';
    default: return '?';
    }
}

inline std::string DumpPath(const LGraphicsPath& path)
{
    std::string out;
    for (const LGraphicsPathSegment* s = path.GetFirstSegment(); s; s = s->next) {
        if (!out.empty())
            out += ' ';
        out += PathSegmentLetter(s->GetKind());
        for (uint64_t i = 0; i < s->GetPointCount(); ++i) {
            char buffer[64];
            std::snprintf(buffer, sizeof buffer, "%s%g,%g", i ? " " : "", s->GetPoints()[i].x,
                          s->GetPoints()[i].y);
            out += buffer;
        }
    }
    return out;
}

} // namespace testsupport
