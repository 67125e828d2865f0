#pragma once

// The layout audit: what an engraver would mark on the pages of a laid-out
// score, read from its scene. Four kinds of finding:
//   - overlap: the ink of a mark (text, dynamic, tempo mark, lyric, chord
//     symbol) meets the ink of an object of another kind (notehead or rest,
//     stem, accidental, dots, beam, slur or tie sampled along its curve, or
//     another mark); a slur sampled along its curve meets a notehead, rest,
//     stem, beam, accidental, hairpin, tuplet or line other than those of
//     its own two end notes; a rest meets another note's head, stem, beam,
//     accidental or dots; a hairpin, a tuplet's bracket or number, or an
//     octave, pedal or dash line meets a note's ink or one another. Texts
//     count from their letters' ink: the width of the letters and the
//     height of capitals, with descenders only where a letter has one;
//   - margin: a drawn object that reaches past the page's left or right
//     margin, or off the page;
//   - wide bar: a bar whose drawn body is more than twice what its contents
//     need (from the body's start to the right end of its rightmost content,
//     plus a stave height after it) and more than four stave heights wider;
//     A wide bar whose system reaches the margin by rule (the last system,
//     or one a break ends) says so.
//   - one-bar system: a system (the last one too) that holds one bar
//     needing less than half its width, or one bar that spilled over
//     before a break (however far it is spread): the page had room for
//     more. A bar standing alone between two breaks (or between a break
//     and the score's end) is left out: it was set so, as is a score of
//     one bar.
// The report is one line per finding and a totals line; pages, bars and
// staves are counted from 1.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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
#include "app/scene/MVPitchMarkNodes.h"
#include "app/model/MVTextMeasure.h"
#include "app/scene/MVPickable.h"
#include "app/scene/MVRangeMarkNodes.h"
#include "app/scene/MVSceneNode.h"
#include "app/scene/MVTempoNodes.h"
#include "app/scene/MVTieSlurNodes.h"
#include "app/scene/MVTupletNode.h"

namespace mvtest {

struct MVLayoutAuditFinding {
    enum Type { kOverlap, kWideBar, kOneBarSystem, kMargin };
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
        if (type == kOverlap || type == kMargin)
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
        case kMargin:
            std::snprintf(text, sizeof text, "page %u bar %u stave %u: %s past the margin", page, bar, stave,
                          kindA.c_str());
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
        char totals[200];
        std::snprintf(totals, sizeof totals,
                      "total: %zu overlaps, %zu wide bars, %zu one-bar systems, %zu marks past a margin\n",
                      Count(MVLayoutAuditFinding::kOverlap), Count(MVLayoutAuditFinding::kWideBar),
                      Count(MVLayoutAuditFinding::kOneBarSystem), Count(MVLayoutAuditFinding::kMargin));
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
    // The note a head, rest, stem, dots or accidental belongs to, and a
    // slur's two end notes.
    const void* owner = nullptr;
    const void* ends[2] = {nullptr, nullptr};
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

// A straight line of the given half thickness as boxes along it.
inline void AddSegment(Object& o, LPointTemplate<float> a, LPointTemplate<float> b, float half, float x, float y)
{
    const int slices = 8;
    for (int i = 0; i < slices; ++i) {
        const float t0 = static_cast<float>(i) / slices, t1 = static_cast<float>(i + 1) / slices;
        const float x0 = a.x + (b.x - a.x) * t0, x1 = a.x + (b.x - a.x) * t1;
        const float y0 = a.y + (b.y - a.y) * t0, y1 = a.y + (b.y - a.y) * t1;
        o.ink.push_back(Moved({std::fmin(x0, x1) - half, std::fmin(y0, y1) - half, std::fmax(x0, x1) + half,
                               std::fmax(y0, y1) + half},
                              x, y));
    }
}

// The ink of a line of text set from a box whose top is the line's top:
// the letters' width, from the cap height above the baseline down to the
// baseline, or to the descenders where a letter has one.
inline LBoundingBox2T<float> TextInk(const char* text, const LFontAttributes& font, float left, float top)
{
    const float width = MVMeasureStringFloat(text, font, false, false).width;
    const float baseline = top + font.GetAscent();
    bool descender = false;
    for (const char* c = text; c && *c; ++c)
        descender = descender || std::strchr("gjpqy,;()Q", *c) != nullptr;
    return {left, baseline - 0.72f * font.size, left + width, baseline + (descender ? 0.22f * font.size : 0.0f)};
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
        o.owner = stem->GetNote();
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
        // A rest that only fills the voice's time is not printed.
        if (pitch && pitch->note && pitch->note->GetNoteClassType() == MVNoteClassNote &&
            static_cast<const MVNote*>(pitch->note)->IsInvisibleRest())
            return false;
        o.kind = pitch && pitch->velocity == 0 ? "rest" : "notehead";
        o.content = true;
        o.owner = pitch ? pitch->note : nullptr;
        SetNotePlace(o, pitch ? pitch->note : nullptr);
        o.ink.push_back(rect);
        return true;
    }
    case kMVPickableTypeAccidental:
    case kMVPickableTypeDots:
        o.kind = pickable->GetPickableType() == kMVPickableTypeDots ? "dots" : "accidental";
        o.content = true;
        if (pickable->GetPickableType() == kMVPickableTypeDots)
            o.owner = static_cast<MVDotsNode*>(pickable)->GetNote();
        else if (const MVPitch* p = static_cast<MVAccidentalNode*>(pickable)->GetPitch())
            o.owner = p->note;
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
            if (const MVSlur* slur = curve->GetSlur()) {
                o.ends[0] = slur->start;
                o.ends[1] = slur->end;
            }
            o.bar = curve->GetBarIndex();
            SetPlace(o, curve->GetCell());
            const LPointTemplate<float>* c = curve->GetCurve();
            // Sampled along the curve, each sample as thick as the lens
            // is there: its outline at the ends, 0.02 more in the middle.
            const int samples = 64;
            for (int i = 0; i < samples; ++i) {
                LBoundingBox2T<float> box{1e30f, 1e30f, -1e30f, -1e30f};
                for (int k = 0; k < 2; ++k) {
                    const float t = static_cast<float>(i + k) / samples, s = 1 - t;
                    const float half = (0.01f + 0.02f * 4 * t * s) * unit;
                    const LPointTemplate<float> point = LCubicPoint(c[0], c[1], c[2], c[3], t);
                    const float px = point.x, py = point.y;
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
        const LBoundingBox2T<float>& box = lyric->GetTextBox();
        const MVLyric* model = lyric->GetLyric();
        const MVScore* score = model && model->GetCell() && model->GetCell()->bar && model->GetCell()->bar->system
                                   ? model->GetCell()->bar->system->score
                                   : nullptr;
        if (score)
            o.ink.push_back(Moved(TextInk(model->text.GetString(), MVGetLyricFont(*score, model), box.left, box.top),
                                  x, y));
        else
            o.ink.push_back(Moved(box, x, y));
        return true;
    }
    case kMVPickableTypeDynamics:
    case kMVPickableTypeCellText:
    case kMVPickableTypeChord:
    case kMVPickableTypeDynamicTempo:
    case kMVPickableTypeMetronome: {
        // A hidden metronome mark is not printed.
        if (auto* metronome = dynamic_cast<MVMetronomeNode*>(pickable);
            metronome && metronome->GetBar() && !metronome->GetBar()->bShowTempoMark)
            return false;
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
    case kMVPickableTypeHairpin: {
        auto* hairpin = static_cast<MVHairpinNode*>(pickable);
        o.kind = "hairpin";
        SetPlace(o, pickable->GetCell());
        const LPointTemplate<float>* p = hairpin->GetPoints();
        const float half = 0.02f * unit;
        if (hairpin->GetPointCount() == 4) {
            AddSegment(o, p[0], p[1], half, x, y);
            AddSegment(o, p[2], p[3], half, x, y);
        } else if (hairpin->GetPointCount() == 3) {
            AddSegment(o, p[0], p[1], half, x, y);
            AddSegment(o, p[1], p[2], half, x, y);
        }
        return true;
    }
    case kMVPickableTypeTuplet: {
        auto* tuplet = static_cast<MVTupletNode*>(pickable);
        const MVTuplet* model = tuplet->GetTuplet();
        if (!model || !tuplet->GetScore())
            return false;
        o.kind = "tuplet";
        o.bar = pickable->GetBarIndex();
        SetPlace(o, pickable->GetCell());
        const float half = 0.02f * unit;
        if (model->bracketMode != MVTuplet::kBracketNone) {
            using P = MVTupletNode::Point;
            AddSegment(o, tuplet->GetPoint(P::kStart), tuplet->GetPoint(P::kGapStart), half, x, y);
            AddSegment(o, tuplet->GetPoint(P::kGapEnd), tuplet->GetPoint(P::kEnd), half, x, y);
        }
        const LBoundingBox2T<float>& number = tuplet->GetNumberRect();
        if (tuplet->GetText()[0] != '\0' && model->numberMode != MVTuplet::kNumberNone && !number.IsEmpty()) {
            // The digits' ink: their width and the height of a capital,
            // about the box's middle.
            LFontAttributes font = tuplet->GetScore()->tupletNumberFont;
            font.size *= unit;
            const float w = MVMeasureStringFloat(tuplet->GetText(), font, false, false).width;
            const float cx = (number.left + number.right) / 2, cy = (number.top + number.bottom) / 2;
            const float hh = 0.36f * font.size;
            o.ink.push_back(Moved({cx - w / 2, cy - hh, cx + w / 2, cy + hh}, x, y));
        }
        return true;
    }
    case kMVPickableTypeOctaveMark: {
        // Its label and its line; the hook at its end points at the notes.
        auto* octave = static_cast<MVOctaveMarkNode*>(pickable);
        o.kind = "octave line";
        o.bar = pickable->GetBarIndex();
        SetPlace(o, pickable->GetCell());
        // In stave heights, as the node draws them scaled.
        const float k = octave->GetScale();
        const LBoundingBox2T<float>& label = octave->GetLabelRect();
        if (!label.IsEmpty())
            o.ink.push_back(Moved({label.left * k, label.top * k, label.right * k, label.bottom * k}, x, y));
        AddSegment(o, octave->GetStartPoint() * k, octave->GetEndPoint() * k, 0.02f * unit, x, y);
        return true;
    }
    case kMVPickableTypePedalLine: {
        // Its sign, its line and hooks, and the release sign at its end.
        auto* pedal = static_cast<MVPedalLineNode*>(pickable);
        o.kind = "pedal line";
        o.bar = pickable->GetBarIndex();
        SetPlace(o, pickable->GetCell());
        const float k = pedal->GetScale();
        for (const LBoundingBox2T<float>& sign : {pedal->GetStartRect(), pedal->GetEndRect()})
            if (sign.right > sign.left && sign.bottom > sign.top)
                o.ink.push_back(Moved({sign.left * k, sign.top * k, sign.right * k, sign.bottom * k}, x, y));
        const LPointTemplate<float>* p = pedal->GetPoints();
        for (uint64_t i = 1; i < pedal->GetPointCount(); ++i)
            AddSegment(o, p[i - 1] * k, p[i] * k, 0.02f * unit, x, y);
        return true;
    }
    default:
        return false;
    }
}

// Whether two objects are looked at together: marks against everything
// else, and what a slur, a rest, a hairpin, a tuplet and a line must keep
// clear of.
inline bool Checked(const Object& a, const Object& b)
{
    const std::string ka = a.kind, kb = b.kind;
    if (ka == kb)
        return false;
    if (a.mark || b.mark)
        return true;
    auto noteInk = [](const std::string& k) {
        return k == "notehead" || k == "rest" || k == "stem" || k == "beam" || k == "accidental" || k == "dots";
    };
    auto line = [](const std::string& k) {
        return k == "hairpin" || k == "tuplet" || k == "octave line" || k == "pedal line";
    };
    for (int turn = 0; turn < 2; ++turn) {
        const Object& x = turn ? b : a;
        const Object& y = turn ? a : b;
        const std::string kx = x.kind, ky = y.kind;
        if (kx == "slur" && (noteInk(ky) || line(ky)) && ky != "dots")
            return !y.owner || (y.owner != x.ends[0] && y.owner != x.ends[1]);
        if (kx == "rest" && noteInk(ky))
            return y.owner != x.owner;
        if (line(kx) && (noteInk(ky) || line(ky)))
            return true;
    }
    return false;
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
            if (!Checked(a, b) || !Meet(a.bounds, b.bounds, hair))
                continue;
            bool meet = false;
            for (const auto& p : a.ink)
                for (const auto& q : b.ink)
                    meet = meet || Meet(p, q, hair);
            if (!meet)
                continue;
            // The mark, or the line, slur or rest, names the finding.
            auto rank = [](const Object& o) {
                const std::string k = o.kind;
                return o.mark ? 0 : k == "slur" ? 1 : k == "rest" ? 3 : k == "notehead" || k == "stem" ||
                                                                        k == "beam" || k == "accidental" ||
                                                                        k == "dots"
                                                                    ? 4
                                                                    : 2;
            };
            const bool first = rank(a) <= rank(b);
            const Object& m = first ? a : b;
            const Object& other = first ? b : a;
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

    // Margins: the page's left and right margins and its edges, with a
    // little slack for the ink's rounding.
    const float slack = 0.5f;
    for (const Object& o : objects) {
        if (o.bar < 0 || static_cast<uint32_t>(o.bar) >= score.barCount)
            continue;
        const uint32_t page = BarPage(score, static_cast<uint32_t>(o.bar));
        const LPointTemplate<float> origin = score.ComputePagePosition(page);
        const float left = origin.x + score.systemLeftOffset - slack;
        const float right = origin.x + score.pageWidth - score.systemRightOffset + slack;
        if (o.bounds.left < left || o.bounds.right > right || o.bounds.top < origin.y - slack ||
            o.bounds.bottom > origin.y + score.pageHeight + slack) {
            MVLayoutAuditFinding f;
            f.type = MVLayoutAuditFinding::kMargin;
            f.page = page + 1;
            f.bar = static_cast<uint32_t>(o.bar) + 1;
            f.stave = static_cast<uint32_t>(std::max(o.stave, 0)) + 1;
            const std::string k = o.kind;
            f.kindA = k == "notehead" || k == "rest" || k == "stem" || k == "beam" || k == "accidental" || k == "dots"
                          ? "notes"
                          : k;
            // One finding per bar, stave and kind.
            bool seen = false;
            for (const MVLayoutAuditFinding& g : report.findings)
                seen = seen || (g.type == f.type && g.Line() == f.Line());
            if (!seen)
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
    for (uint32_t s = 0; s < score.systemCount && score.barCount > 1; ++s) {
        const MVSystem* system = score.systems[s];
        if (!system || system->barCount != 1 || system->firstBar >= score.barCount || !system->page)
            continue;
        const MVBar* bar = score.bars[system->firstBar];
        // A bar set alone between two breaks was set so on purpose.
        const MVBar* next = system->firstBar + 1 < score.barCount ? score.bars[system->firstBar + 1] : nullptr;
        if ((system->firstBar == 0 || bar->layoutBreak != 0) && (!next || next->layoutBreak != 0))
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
