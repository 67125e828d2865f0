#pragma once

// Range marks: hairpins, octave lines, pedal lines, guitar lines and
// vibrato lines. Each runs from a point in one cell to a point in the same
// or a later cell of the same stave. The score owns them (one vector per
// kind); the cells they start and end in list them. After layout a mark
// holds two points per system it crosses: the start and end of its piece
// there.

#include <cstdint>

#include "app/model/MVNodeLink.h"
#include "app/model/MVScoreElements.h"
#include "library/core/LVector.h"

class MVCell;
class MVScore;
class MVSceneNode;

enum MVHairpinType : int32_t {
    MVHairpinOpening = 0,
    MVHairpinClosing = 1,
};
constexpr int32_t kMVHairpinTypeCount = 2;

enum MVOctaveMarkType : int32_t {
    MVOctaveMark8va = 0,
    MVOctaveMark8vb = 1,
    MVOctaveMark15ma = 2,
    MVOctaveMark15mb = 3,
};
constexpr int32_t kMVOctaveMarkTypeCount = 4;

enum MVPedalLineType : int32_t {
    MVPedalLineWithLine = 0,
    MVPedalLineNoLine = 1,
    MVPedalLineLift = 2,
    MVPedalLineLiftAgain = 3,
    MVPedalLineLiftFinally = 4,
};
constexpr int32_t kMVPedalLineTypeCount = 5;

// Values other than these draw a line without text.
enum MVGuitarLineType : int32_t {
    MVGuitarLinePalmMute = 1,
    MVGuitarLineLetRing = 2,
    // The continuation of a word (cresc., rit.): its dashes alone, to
    // where the word's effect ends, without an end hook.
    MVGuitarLineDashes = 3,
};

enum MVVibratoType : int32_t {
    MVVibratoWave = 1,
};

// The names the insert menus offer; "" outside the tables.
const char* MVGetOctaveMarkName(int32_t type);
const char* MVGetPedalLineName(int32_t type);
// "8va", "8vb", "15ma", "15mb"; "" for other types.
const char* MVGetOctaveMarkLabel(int32_t type);
// "P.M.", "let ring"; "" for other types.
const char* MVGetGuitarLineText(int32_t type);
// +1, -1, +2, -2 for the four octave types; 0 for any other.
int MVGetOctaveMarkShift(int32_t type);

// A hairpin point: how far each line stands from the centre line there.
struct MVHairpinPoint : MVBindingPosition {
    float opening = 0;
};

template <class Type, class Point>
class MVRangeMark {
public:
    using TypeEnum = Type;
    using PointType = Point;

    MVRangeMark() = default;
    MVRangeMark(const MVRangeMark&) = delete;
    MVRangeMark& operator=(const MVRangeMark&) = delete;
    // Frees the links (their nodes leave every scene) and the points.
    virtual ~MVRangeMark()
    {
        for (MVNodeLink* link : links)
            delete link;
        for (Point* point : points)
            delete point;
    }
    // The node of one piece: start and end are points of this mark.
    virtual MVSceneNode* CreateSceneNode(const Point* start, const Point* end) = 0;

    // One node per piece under its system's node, made, refreshed or
    // rebuilt after the layout changed the pieces.
    template <class Node>
    void UpdateScene(MVSceneNode* root);

    Point* GetStart() const { return points.IsEmpty() ? nullptr : points[0]; }
    Point* GetEnd() const { return points.IsEmpty() ? nullptr : points[points.GetCount() - 1]; }
    // Same cell, note, x, xOffset and y as the mark's first (last) point.
    bool IsStartPoint(const MVBindingPosition& p) const;
    bool IsEndPoint(const MVBindingPosition& p) const;
    // The mark covers bar position x of the cell, on the mark's stave.
    bool InRange(const MVCell* cell, float x) const;
    // Every node leaves every scene.
    void ClearLinks()
    {
        for (MVNodeLink* link : links)
            if (link)
                link->Clear();
    }
    void DirtyLinks()
    {
        for (MVNodeLink* link : links)
            if (link)
                link->Dirty();
    }
    // Keeps only the two ends: no point of a piece of an older layout, or
    // in a cell the mark may outlive, is left.
    void DropPieces()
    {
        const uint64_t n = points.GetCount();
        if (n <= 2)
            return;
        for (uint64_t i = 1; i + 1 < n; ++i)
            delete points[i];
        points[1] = points[n - 1];
        points.SetCount(2);
        bSegmentsChanged = true;
    }

    Type type{};
    // Owned. Index 0 is the start, the last the end.
    LVector<Point*> points;
    // Owned: one scene link per piece.
    LVector<MVNodeLink*> links;
    // Set by the layout when it made the pieces again; the scene makes the
    // links again and clears it.
    bool bSegmentsChanged = false;
    // The layout that laid it out last (the score's connection serial).
    uint32_t layoutSerial = 0;
};

class MVHairpin : public MVRangeMark<MVHairpinType, MVHairpinPoint> {
public:
    MVSceneNode* CreateSceneNode(const MVHairpinPoint* start, const MVHairpinPoint* end) override;
    void UpdateScene(MVSceneNode* root);
};
class MVOctaveMark : public MVRangeMark<MVOctaveMarkType, MVBindingPosition> {
public:
    MVSceneNode* CreateSceneNode(const MVBindingPosition* start, const MVBindingPosition* end) override;
    void UpdateScene(MVSceneNode* root);
};
class MVPedalLine : public MVRangeMark<MVPedalLineType, MVBindingPosition> {
public:
    MVSceneNode* CreateSceneNode(const MVBindingPosition* start, const MVBindingPosition* end) override;
    void UpdateScene(MVSceneNode* root);
};
class MVGuitarLine : public MVRangeMark<MVGuitarLineType, MVBindingPosition> {
public:
    MVSceneNode* CreateSceneNode(const MVBindingPosition* start, const MVBindingPosition* end) override;
    void UpdateScene(MVSceneNode* root);
};
class MVVibrato : public MVRangeMark<MVVibratoType, MVBindingPosition> {
public:
    MVSceneNode* CreateSceneNode(const MVBindingPosition* start, const MVBindingPosition* end) override;
    void UpdateScene(MVSceneNode* root);
};

// A position of a split record: cell null means no change of that end.
struct MVRangeMarkSplitPosition {
    MVCell* cell = nullptr;
    float x = 0;
    float y = 0;
    float xOffset = 0;
    MVBaseNote* note = nullptr;
};

// One change that a split of overlapping marks records; applying the same
// records again undoes them.
template <class T>
struct MVRangeMarkSplitData {
    T* mark = nullptr;
    // Made by the split for this record.
    bool bCreated = false;
    // Detached and owned by the record: clearing the records deletes it.
    bool bOwned = false;
    MVRangeMarkSplitPosition start;
    MVRangeMarkSplitPosition end;
};

// After mark was attached: the records that cut the other marks of its
// kind (marks, the score's vector) that it overlaps on its stave. Marks
// that the cut needs are created in the score, detached, owned by their
// record. Hairpins are never cut: callers keep an empty record vector.
template <class T>
void MVSplitRangeMark(MVScore& score, const LVector<T*>& marks, T* mark, LVector<MVRangeMarkSplitData<T>>& out);

// The point's bar position: the bound note's, else x.
float MVGetBindingBarPosition(const MVCellBinding& binding);
