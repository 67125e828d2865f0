#pragma once

// Turning the pointer into a point bound to a bar cell and back, and the
// feedback the tools draw for such a point. Lengths of a binding are stave
// units; the binding line is two page points in millimetres: [0] where the
// object sits, [1] where it is anchored.

#include "app/model/MVScoreElements.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGeometry.h"

class LPaintContext;
class MVBaseNote;
class MVCell;
class MVScore;
class MVToolHost;

template <class T>
struct MVVector2T {
    T x = 0;
    T y = 0;
};

enum MVHandleState : int32_t {
    MVHandleNone = 0,
    MVHandleShown = 1,
    MVHandleHighlighted = 2,
};

// The cell's bar and stave index; -1 without them.
int MVCellBarIndex(const MVCell* cell);
int MVCellStaveIndex(const MVCell* cell);

// Radius, in stave units, within which a binding anchors to a note.
constexpr float kMVBindingNoteDistance = 0.325f;

// The shown note nearest to bar position x and closer than maxDistance;
// ties go to the lower voice. Null in chord-and-lyric mode.
MVBaseNote* _FindClosestNote(MVToolHost* view, MVCell* cell, float x, float maxDistance);
// The first shown note, voice by voice, standing strictly after x.
MVBaseNote* _FindNoteAfter(MVToolHost* view, MVCell* cell, float x);

// A binding for the view's mouse position in the cell, anchored to the
// following note when noteAfter is set, else to the nearest one. Without
// Shift the height snaps so that height + reference lands on a staff step.
void _CreateBindingFromCursor(MVCellBinding& binding, MVToolHost* view, MVCell* cell, bool noteAfter,
                              float reference);
// Anchors the binding to the note nearest the mouse, keeping the bound
// point; false (nothing changed) when the mouse is outside the bar body.
bool _MoveBindingStartByCursor(MVCellBinding& binding, MVToolHost* view, MVCell* cell);
// The bound point goes to the mouse plus grab; the anchor stays.
void _MoveBindingEndByCursor(MVCellBinding& binding, MVToolHost* view, MVCell* cell,
                             const MVVector2T<float>& grab, float reference);

// Page position of the bound point; (0, 0) without a cell.
LPointTemplate<float> _ComputeAbsolutionPositionFromCellBinding(const MVCellBinding& binding, const MVScore& score,
                                                               const MVCell* cell);
// Fills line[0] and line[1]; nothing happens without view or cell.
void _ComputeLineFromCellBinding(LPointTemplate<float>* line, const MVCellBinding& binding, MVToolHost* view,
                                 const MVCell* cell);

// The dashed connector and guide line, and the handle at the anchor. lift
// (millimetres) moves the bound point down to the object's baseline.
void _DrawBinding(LPaintContext& context, const LMatrix<float>& transform, const LPointTemplate<float>* line,
                  MVToolHost* view, MVHandleState handle, float lift);
// Asks the view to repaint what _DrawBinding paints for the line.
void _UpdateBinding(const LPointTemplate<float>* line, MVToolHost* view, bool withHandle, float lift);

// The font last confirmed for a bar text, from the settings.
LFontAttributes MVGetLastTextFont();
void MVSaveLastTextFont(const LFontAttributes& font);
