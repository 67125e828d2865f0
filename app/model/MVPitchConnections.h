#pragma once

// Connections from one pitch to a pitch of a later note (glissandi, shift
// slides, string articulations) and the guitar bend of one pitch. The
// score owns the connections, one vector per kind; the start pitch holds
// a pointer to the connection it starts, the end pitch none.

#include <cstdint>

#include "app/model/MVNodeLink.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "library/core/LList.h"
#include "library/core/LVector.h"
#include "library/graphics/LGeometry.h"

class MVBaseNote;
class MVPitch;
class MVSceneNode;
class MVSystem;

// One end of a straight connection's piece in one system, stave heights:
// x from the start of the system's music, y from its top. The offset is
// added when drawing; the layout leaves it zero.
struct MVSystemPoint {
    MVSystem* system = nullptr;
    float x = 0;
    float y = 0;
    LPointTemplate<float> offset;
};

// The base of glissandi and shift slides.
template <class P>
class MVConnection {
public:
    MVConnection() = default;
    MVConnection(const MVConnection&) = delete;
    MVConnection& operator=(const MVConnection&) = delete;
    // Frees the points and the links; the pitches are only forgotten.
    virtual ~MVConnection()
    {
        start = nullptr;
        end = nullptr;
        for (MVSystemPoint* p : points)
            delete p;
        points.SetCount(0);
        for (MVNodeLink* l : links)
            delete l;
        links.SetCount(0);
    }

    // Every piece's node leaves every scene.
    void ClearLinks()
    {
        for (MVNodeLink* l : links)
            if (l)
                l->Clear();
    }

    // Owned: two per system crossed (start and end of the piece there).
    LVector<MVSystemPoint*> points;
    // Owned: one per piece.
    LVector<MVNodeLink*> links;
    // Both null while detached.
    P* start = nullptr;
    P* end = nullptr;
};

enum MVGlissandoType : int32_t {
    MVGlissandoWavy = 0,
    MVGlissandoStraight = 1,
    MVPortamento = 2,
};

enum MVStringArticulationType : int32_t {
    MVStringArticulationNone = 0,
    MVStringArticulationHammerOn = 1,
    MVStringArticulationPullOff = 2,
};

bool MVIsValidGlissandoType(int32_t type);
bool MVIsValidStringArticulationType(int32_t type);
extern const char* const arGlissandoName[3];
extern const char* const arStringArticulationName[3];

class MVGlissando : public MVConnection<MVPitch> {
public:
    // From the start pitch, when the layout gave it pieces.
    void UpdateScene(MVSceneNode* root);

    // Set by the layout when it rebuilt the points; the scene then makes
    // the links again and clears it.
    bool bSegmentsChanged = false;
    MVGlissandoType type = MVGlissandoWavy;
    // The layout that laid it out last (the score's connection serial).
    uint32_t layoutSerial = 0;
};

class MVShiftSlide : public MVConnection<MVPitch> {
public:
    void UpdateScene(MVSceneNode* root);

    bool bSegmentsChanged = false;
    // Draws "sl." over the line.
    bool bShowSymbol = false;
    uint32_t layoutSerial = 0;
};

// A hammer-on or pull-off arc. Its points are slur points: the layout
// gives each end the placement of the control point beside it.
class MVStringArticulation {
public:
    MVStringArticulation() = default;
    MVStringArticulation(const MVStringArticulation&) = delete;
    MVStringArticulation& operator=(const MVStringArticulation&) = delete;
    // Frees the points and the links.
    ~MVStringArticulation();

    void UpdateScene(MVSceneNode* root);
    void ClearLinks();

    MVStringArticulationType type = MVStringArticulationNone;
    // Draws "H" or "P" by the arc.
    bool bShowSymbol = false;
    // Owned, two per system crossed.
    LVector<MVSlurPoint*> points;
    // Owned, one per piece.
    LVector<MVNodeLink*> links;
    // Both null while detached. The layout never exchanges them: start is
    // the pitch that holds the articulation, whichever end comes first.
    MVPitch* start = nullptr;
    MVPitch* end = nullptr;
    // 0 above, 1 below, 2 automatic; the layout writes the side it used.
    MVOrientation placement = MVOrientationAuto;
    // The user chose the side.
    bool bPlacementSet = false;
    bool bSegmentsChanged = false;
    uint32_t layoutSerial = 0;
};

// A connection and its two pitches as they were before a command cut it
// off, to be joined again on undo.
template <class T, class P>
struct MVConnectionAttachment {
    T* connection = nullptr;
    P* start = nullptr;
    P* end = nullptr;
};

// --- Bends ------------------------------------------------------------------------------

// One stroke of a bend: 0 bend up, 1 pre-bend (the note starts bent),
// 2 release, to steps quarter tones. The node fills the drawing fields.
struct MVBendData {
    MVBendData* next = nullptr;
    int32_t type = 0;
    int32_t steps = 0;
    LPointTemplate<float> start;
    LPointTemplate<float> end;
    LPointTemplate<float> control1;
    LPointTemplate<float> control2;
    LBoundingBox2T<float> textRect;
    LBoundingBox2T<float> arrowBounds;
};

enum MVBendDataType : int32_t {
    MVBendUp = 0,
    MVPreBend = 1,
    MVBendRelease = 2,
};

// A bend curve: 13 points of a time grid, each the pitch in quarter tones
// (0-12) or negative for no point.
struct MVBendInfo {
    static constexpr unsigned kPointCount = 13;
    static constexpr int8_t kHighestStep = 12;

    // Clears out, then one stroke per change of level. Values above 12
    // count as 12, so that a damaged curve draws no text past the table.
    void GetBendData(LList<MVBendData>& out) const;

    int8_t values[kPointCount] = {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

class MVBend {
public:
    MVBend() = default;
    explicit MVBend(const MVBendInfo& i) : info(i) {}
    MVBend(const MVBend&) = delete;
    MVBend& operator=(const MVBend&) = delete;
    virtual ~MVBend() { pitch = nullptr; }

    // Under the note's node, right of its dots at the pitch's height.
    void UpdateScene(MVSceneNode* root);

    // Null while detached.
    MVPitch* pitch = nullptr;
    MVBendInfo info;
    // Stave heights: where the drawing starts, relative to the node.
    LPointTemplate<float> offset;
    MVNodeLink link;
};

// The pitch is going away: every connection that starts or ends on it is
// detached (both its pitches forgotten, its nodes dropped), so that none
// is left pointing at freed memory. The connections stay in the score.
void MVDetachPitchConnections(MVPitch& pitch);
// A note leaves the score for a while: the nodes of the connections that
// start or end on its pitches go; restoring has them made again. The
// connections keep their pitches, so that undo finds them as they were.
void MVBreakPitchConnections(MVBaseNote& note);
void MVRestorePitchConnections(MVBaseNote& note);
