#pragma once

// The layout audit: what an engraver would mark on the pages of a laid-out
// score, read from its scene. Three kinds of finding:
//   - overlap: the ink of a mark (text, dynamic, tempo mark, lyric, chord
//     symbol) meets the ink of an object of another kind (notehead or rest,
//     stem, accidental, dots, beam, slur or tie sampled along its curve, or
//     another mark);
//   - wide bar: a bar whose drawn body is more than twice what its contents
//     need (from the body's start to the right end of its rightmost content,
//     plus a stave height after it) and more than four stave heights wider;
//     A wide bar whose system reaches the margin by rule (the last system,
//     or one a break ends) says so.
//   - one-bar system: a system, not the score's last, that holds one bar
//     needing less than half its width, or one bar that spilled over
//     before a break (however far it is spread): the page had room for
//     more. A bar standing alone between two breaks is left out: it was
//     set so.
// The report is one line per finding and a totals line; pages, bars and
// staves are counted from 1.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/model/MVNote.h"
#include "app/model/MVPitch.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreLocation.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVBeamNode.h"
#include "app/scene/MVLyricNodes.h"
#include "app/scene/MVNoteNodes.h"
#include "app/scene/MVPickable.h"
#include "app/scene/MVSceneNode.h"
#include "app/scene/MVTieSlurNodes.h"

namespace mvtest {

struct MVLayoutAuditFinding {
    enum Type { kOverlap, kWideBar, kOneBarSystem };
    Type type = kOverlap;
    uint32_t page = 0;
    uint32_t bar = 0;
    uint32_t stave = 0;
    std::string kindA;
    std::string kindB;
    // Millimetres: the body and what it needs, for bars and systems.
    float width = 0;
    float need = 0;
    // Why a wide bar's system had to reach the margin, if by rule: "the
    // last system" or "a system a break ends"; empty otherwise.
    std::string filled;

    // The line without its measurements: what a table of known cases holds.
    std::string Key() const
    {
        char text[256];
        if (type == kOverlap)
            return Line();
        std::snprintf(text, sizeof text, "page %u bar %u: %s", page, bar,
                      type == kWideBar ? "wide bar" : "one-bar system");
        return text;
    }

    std::string Line() const
    {
        char text[256];
        switch (type) {
        case kOverlap:
            std::snprintf(text, sizeof text, "page %u bar %u stave %u: overlap %s / %s", page, bar, stave,
                          kindA.c_str(), kindB.c_str());
            break;
        case kWideBar:
            std::snprintf(text, sizeof text, "page %u bar %u: wide bar, body %.1f mm, contents need %.1f mm%s%s%s",
                          page, bar, width, need, filled.empty() ? "" : " (in ", filled.c_str(),
                          filled.empty() ? "" : ")");
            break;
        case kOneBarSystem:
            std::snprintf(text, sizeof text, "page %u bar %u: one-bar system, %.1f mm wide, the bar needs %.1f mm",
                          page, bar, width, need);
            break;
        }
        return text;
    }
};

struct MVLayoutAuditReport {
    std::vector<MVLayoutAuditFinding> findings;

    size_t Count(MVLayoutAuditFinding::Type type) const
    {
        return static_cast<size_t>(std::count_if(findings.begin(), findings.end(),
                                                 [type](const MVLayoutAuditFinding& f) { return f.type == type; }));
    }
    std::string Text() const
    {
        std::string out;
        for (const MVLayoutAuditFinding& f : findings)
            out += f.Line() + "\n";
        char totals[160];
        std::snprintf(totals, sizeof totals, "total: %zu overlaps, %zu wide bars, %zu one-bar systems\n",
                      Count(MVLayoutAuditFinding::kOverlap), Count(MVLayoutAuditFinding::kWideBar),
                      Count(MVLayoutAuditFinding::kOneBarSystem));
        return out + totals;
    }
};

namespace layoutaudit {

// One drawn object: its kind, where it belongs and its ink as boxes in
// scene millimetres.
struct Object {
    const char* kind = "";
    bool mark = false;
    bool content = false;
    int bar = -1;
    int stave = -1;
    std::vector<LBoundingBox2T<float>> ink;
    LBoundingBox2T<float> bounds{};
};

inline LBoundingBox2T<float> Moved(const LBoundingBox2T<float>& b, float x, float y)
{
    return {b.left + x, b.top + y, b.right + x, b.bottom + y};
}

inline bool Finite(const LBoundingBox2T<float>& b)
{
    return std::isfinite(b.left) && std::isfinite(b.top) && std::isfinite(b.right) && std::isfinite(b.bottom) &&
           b.right >= b.left && b.bottom >= b.top;
}

// Boxes that meet by more than a hair in both directions.
inline bool Meet(const LBoundingBox2T<float>& a, const LBoundingBox2T<float>& b, float hair)
{
    return std::fmin(a.right, b.right) - std::fmax(a.left, b.left) > hair &&
           std::fmin(a.bottom, b.bottom) - std::fmax(a.top, b.top) > hair;
}

inline void SetPlace(Object& o, const MVCell* cell)
{
    if (!cell)
        return;
    if (cell->bar && cell->bar->index != kMVIndexNone)
        o.bar = static_cast<int>(cell->bar->index);
    if (cell->stave)
        o.stave = static_cast<int>(cell->stave->index);
}

inline void SetNotePlace(Object& o, const MVBaseNote* note)
{
    if (note)
        SetPlace(o, note->GetCell());
}

// The kind and ink of a node; false for nodes the audit does not look at.
inline bool Classify(MVSceneNode& node, float unit, Object& o)
{
    const float x = node.GetPositionX();
    const float y = node.GetPositionY();
    const LBoundingBox2T<float> rect = Moved(node.GetBoundingRect(), x, y);
    if (auto* stem = dynamic_cast<MVStemNode*>(&node)) {
        o.kind = "stem";
        SetNotePlace(o, stem->GetNote());
        o.ink.push_back(rect);
        return true;
    }
    auto* pickable = dynamic_cast<MVPickable*>(&node);
    if (!pickable)
        return false;
    switch (pickable->GetPickableType()) {
    case kMVPickableTypeNoteHead: {
        auto* head = static_cast<MVNoteHeadNode*>(pickable);
        const MVPitch* pitch = head->GetPitch();
        o.kind = pitch && pitch->velocity == 0 ? "rest" : "notehead";
        o.content = true;
        SetNotePlace(o, pitch ? pitch->note : nullptr);
        o.ink.push_back(rect);
        return true;
    }
    case kMVPickableTypeAccidental:
    case kMVPickableTypeDots:
        o.kind = pickable->GetPickableType() == kMVPickableTypeDots ? "dots" : "accidental";
        o.content = true;
        SetPlace(o, pickable->GetCell());
        o.ink.push_back(rect);
        return true;
    case kMVPickableTypeBeam: {
        o.kind = "beam";
        SetPlace(o, pickable->GetCell());
        const LGraphicsPath path = static_cast<MVBeamNode*>(pickable)->GetPath();
        std::vector<LPointTemplate<float>> corners;
        for (const LGraphicsPathSegment* s = path.GetFirstSegment(); s; s = s->next)
            for (uint64_t i = 0; i < s->GetPointCount(); ++i)
                corners.push_back(s->GetPoints()[i]);
        if (corners.size() != 4)
            return false;
        // The band in slices: a slanted beam's box would cover the notes
        // under its low end.
        const int slices = 16;
        for (int i = 0; i < slices; ++i) {
            const float t0 = static_cast<float>(i) / slices, t1 = static_cast<float>(i + 1) / slices;
            auto at = [&](const LPointTemplate<float>& a, const LPointTemplate<float>& b, float t) {
                return LPointTemplate<float>{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            };
            const LPointTemplate<float> p[4] = {at(corners[0], corners[3], t0), at(corners[0], corners[3], t1),
                                                at(corners[1], corners[2], t0), at(corners[1], corners[2], t1)};
            LBoundingBox2T<float> box{p[0].x, p[0].y, p[0].x, p[0].y};
            for (const auto& q : p) {
                box.left = std::fmin(box.left, q.x);
                box.right = std::fmax(box.right, q.x);
                box.top = std::fmin(box.top, q.y);
                box.bottom = std::fmax(box.bottom, q.y);
            }
            o.ink.push_back(Moved(box, x, y));
        }
        return true;
    }
    case kMVPickableTypeSlurCurve:
    case kMVPickableTypeTie: {
        const bool slur = pickable->GetPickableType() == kMVPickableTypeSlurCurve;
        o.kind = slur ? "slur" : "tie";
        if (slur) {
            auto* curve = static_cast<MVSlurCurveNode*>(pickable);
            o.bar = curve->GetBarIndex();
            SetPlace(o, curve->GetCell());
            const LPointTemplate<float>* c = curve->GetCurve();
            // Sampled along the curve, each sample as thick as the
            // slur's middle.
            const float half = 0.06f * unit;
            const int samples = 24;
            for (int i = 0; i < samples; ++i) {
                LBoundingBox2T<float> box{1e30f, 1e30f, -1e30f, -1e30f};
                for (int k = 0; k < 2; ++k) {
                    const float t = static_cast<float>(i + k) / samples, s = 1 - t;
                    const float px = s * s * s * c[0].x + 3 * s * s * t * c[1].x + 3 * s * t * t * c[2].x +
                                     t * t * t * c[3].x;
                    const float py = s * s * s * c[0].y + 3 * s * s * t * c[1].y + 3 * s * t * t * c[2].y +
                                     t * t * t * c[3].y;
                    box.left = std::fmin(box.left, px - half);
                    box.right = std::fmax(box.right, px + half);
                    box.top = std::fmin(box.top, py - half);
                    box.bottom = std::fmax(box.bottom, py + half);
                }
                o.ink.push_back(Moved(box, x, y));
            }
        } else {
            SetPlace(o, pickable->GetCell());
            o.ink.push_back(rect);
        }
        return true;
    }
    case kMVPickableTypeLyric: {
        auto* lyric = static_cast<MVLyricNode*>(pickable);
        // The syllable alone: its hyphens and extender run between notes.
        if (lyric->GetTextBox().IsEmpty())
            return false;
        o.kind = "lyric";
        o.mark = true;
        o.content = true;
        SetPlace(o, lyric->GetCell());
        o.ink.push_back(Moved(lyric->GetTextBox(), x, y));
        return true;
    }
    case kMVPickableTypeDynamics:
    case kMVPickableTypeCellText:
    case kMVPickableTypeChord:
    case kMVPickableTypeDynamicTempo:
    case kMVPickableTypeMetronome: {
        switch (pickable->GetPickableType()) {
        case kMVPickableTypeDynamics:
            o.kind = "dynamic";
            break;
        case kMVPickableTypeCellText:
            o.kind = "text";
            break;
        case kMVPickableTypeChord:
            o.kind = "chord symbol";
            break;
        default:
            o.kind = "tempo mark";
            break;
        }
        o.mark = true;
        o.content = pickable->GetPickableType() != kMVPickableTypeMetronome &&
                    pickable->GetPickableType() != kMVPickableTypeDynamicTempo;
        o.bar = pickable->GetBarIndex();
        SetPlace(o, pickable->GetCell());
        o.ink.push_back(rect);
        return true;
    }
    default:
        return false;
    }
}

inline void Collect(LSceneNode* node, float unit, std::vector<Object>& out)
{
    for (LSceneNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
        if (MVSceneNode* scene = MVSceneNode::From(child)) {
            Object o;
            if (Classify(*scene, unit, o)) {
                o.ink.erase(std::remove_if(o.ink.begin(), o.ink.end(),
                                           [](const LBoundingBox2T<float>& b) { return !Finite(b); }),
                            o.ink.end());
                if (!o.ink.empty()) {
                    o.bounds = o.ink[0];
                    for (const auto& b : o.ink) {
                        o.bounds.left = std::fmin(o.bounds.left, b.left);
                        o.bounds.top = std::fmin(o.bounds.top, b.top);
                        o.bounds.right = std::fmax(o.bounds.right, b.right);
                        o.bounds.bottom = std::fmax(o.bounds.bottom, b.bottom);
                    }
                    out.push_back(std::move(o));
                }
            }
        }
        Collect(child, unit, out);
    }
}

inline uint32_t BarPage(const MVScore& score, uint32_t bar)
{
    const MVBar* b = bar < score.barCount ? score.bars[bar] : nullptr;
    return b && b->system && b->system->page ? b->system->page->index : 0;
}

} // namespace layoutaudit

// The audit of a score laid out and its scene under root (updated, with
// its hierarchy bounds).
inline MVLayoutAuditReport MVLayoutAudit(MVScore& score, MVRootSceneNode& root)
{
    using namespace layoutaudit;
    MVLayoutAuditReport report;
    const float unit = score.staveHeight;
    std::vector<Object> objects;
    Collect(&root, unit, objects);
    // Objects that no cell places are placed by where they stand.
    for (Object& o : objects) {
        if (o.bar >= 0 && o.stave >= 0)
            continue;
        MVScoreLocation where;
        score.ComputeLocation({(o.bounds.left + o.bounds.right) / 2, (o.bounds.top + o.bounds.bottom) / 2}, where,
                              0.5f);
        if (o.bar < 0 && where.bar && where.bar->index != kMVIndexNone)
            o.bar = static_cast<int>(where.bar->index);
        if (o.stave < 0 && where.cell && where.cell->stave)
            o.stave = static_cast<int>(where.cell->stave->index);
    }

    // Overlaps: each mark against everything of another kind, in the order
    // of their left edges.
    std::vector<size_t> order(objects.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return objects[a].bounds.left < objects[b].bounds.left; });
    const float hair = 0.05f;
    for (size_t i = 0; i < order.size(); ++i) {
        const Object& a = objects[order[i]];
        for (size_t j = i + 1; j < order.size(); ++j) {
            const Object& b = objects[order[j]];
            if (b.bounds.left >= a.bounds.right)
                break;
            if ((!a.mark && !b.mark) || std::string(a.kind) == b.kind || !Meet(a.bounds, b.bounds, hair))
                continue;
            bool meet = false;
            for (const auto& p : a.ink)
                for (const auto& q : b.ink)
                    meet = meet || Meet(p, q, hair);
            if (!meet)
                continue;
            const Object& m = a.mark ? a : b;
            const Object& other = a.mark ? b : a;
            MVLayoutAuditFinding f;
            f.type = MVLayoutAuditFinding::kOverlap;
            f.bar = static_cast<uint32_t>(std::max(m.bar, 0)) + 1;
            f.stave = static_cast<uint32_t>(std::max(m.stave, 0)) + 1;
            f.page = BarPage(score, f.bar - 1) + 1;
            f.kindA = m.kind;
            f.kindB = other.kind;
            report.findings.push_back(f);
        }
    }

    // Widths: the right end of each bar's contents.
    std::vector<float> rightmost(score.barCount, -1e30f);
    for (const Object& o : objects)
        if (o.content && o.bar >= 0 && static_cast<uint32_t>(o.bar) < score.barCount)
            rightmost[o.bar] = std::fmax(rightmost[o.bar], o.bounds.right);
    std::vector<float> needs(score.barCount, 0);
    for (uint32_t b = 0; b < score.barCount; ++b) {
        const MVBar* bar = score.bars[b];
        if (!bar || !bar->system || !bar->system->page)
            continue;
        const LPointTemplate<float> origin = score.ComputePagePosition(bar->system->page->index);
        const float bodyStart =
            origin.x + bar->pageX + (bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin) * unit;
        const float body = (bar->bodyWidth + bar->extraWidth) * unit;
        const float need = rightmost[b] > -1e29f ? std::fmax(0.0f, rightmost[b] - bodyStart) + unit : unit;
        needs[b] = need;
        if (bar->multiRestCount == 0 && body > 2 * need && body - need > 4 * unit) {
            MVLayoutAuditFinding f;
            f.type = MVLayoutAuditFinding::kWideBar;
            f.page = bar->system->page->index + 1;
            f.bar = b + 1;
            f.width = body;
            f.need = need;
            const MVSystem& system = *bar->system;
            const uint32_t next = system.firstBar + system.barCount;
            if (next >= score.barCount)
                f.filled = "the last system";
            else if (score.bars[next]->layoutBreak != 0)
                f.filled = "a system a break ends";
            report.findings.push_back(f);
        }
    }
    for (uint32_t s = 0; s + 1 < score.systemCount; ++s) {
        const MVSystem* system = score.systems[s];
        if (!system || system->barCount != 1 || system->firstBar >= score.barCount || !system->page)
            continue;
        const MVBar* bar = score.bars[system->firstBar];
        // A bar set alone between two breaks was set so on purpose.
        const MVBar* next = system->firstBar + 1 < score.barCount ? score.bars[system->firstBar + 1] : nullptr;
        if ((system->firstBar == 0 || bar->layoutBreak != 0) && next && next->layoutBreak != 0)
            continue;
        const float header = (bar->clefWidth + bar->keyWidth + bar->timeWidth + bar->repeatMargin) * unit;
        const float width = system->ComputeWidth();
        const float need = header + needs[system->firstBar];
        // Alone before a break that it did not start after: what spilled
        // over from a system the break ends, however it is spread.
        const bool spill = next && next->layoutBreak != 0;
        if (spill || need < 0.5f * width) {
            MVLayoutAuditFinding f;
            f.type = MVLayoutAuditFinding::kOneBarSystem;
            f.page = system->page->index + 1;
            f.bar = system->firstBar + 1;
            f.width = width;
            f.need = need;
            report.findings.push_back(f);
        }
    }
    std::stable_sort(report.findings.begin(), report.findings.end(),
                     [](const MVLayoutAuditFinding& a, const MVLayoutAuditFinding& b) {
                         return a.page != b.page ? a.page < b.page : a.bar < b.bar;
                     });
    return report;
}

// The same on a scene of its own.
inline MVLayoutAuditReport MVLayoutAuditScore(MVScore& score)
{
    MVRootSceneNode root;
    score.UpdateScene(&root);
    root.UpdateHierarchyBounds();
    return MVLayoutAudit(score, root);
}

} // namespace mvtest
