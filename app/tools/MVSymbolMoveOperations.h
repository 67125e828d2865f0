#pragma once

// Drags of a symbol that belongs to a note, without changing the music: a
// pitch's accidental, a note's ornament (a trill stretches) and a note
// mark (pause mark, slide, arpeggio, articulation). Each edits the model
// live and leaves one step, already done, on the view's stack; a press and
// release without a move leaves none.

#include <cstdint>

#include "app/tools/MVOperation.h"
#include "library/graphics/LGeometry.h"

class MVArpeggioMark;
class MVArticulationMark;
class MVBar;
class MVBaseNote;
class MVPauseMark;
class MVPitch;
class MVSlideMark;

class MVMoveAccidentalOperation : public MVOperation {
public:
    explicit MVMoveAccidentalOperation(MVPitch* p);

    int GetOperationType() override { return kMVOperationMoveAccidental; }
    MVOperationState Start() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonUp() override { return MVOperationFinished; }
    void Cancel() override;
    void Finish() override;

    MVPitch* pitch = nullptr;
    float startOffset = 0;
    float grab = 0;
};

class MVMoveOrnamentOperation : public MVOperation {
public:
    explicit MVMoveOrnamentOperation(MVBaseNote* n);
    ~MVMoveOrnamentOperation() override;

    int GetOperationType() override { return kMVOperationMoveOrnament; }
    bool IsResumable() override { return !pView || !bCaptured; }
    MVOperationState Start() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    void Cancel() override;

    // Gives back the mouse and the arrow cursor taken for a trill.
    void ReleaseCursor();
    void SetOffset(float offset);

    MVBaseNote* note = nullptr;
    MVBar* bar = nullptr;
    float startOffset = 0;
    float startCursorX = 0;
    float minOffset = 0;
    float maxOffset = 0;
    // The mouse is captured and the resize cursor shown.
    bool bCaptured = false;
};

MVOperation* MVCreateMoveOrnamentOperation(MVBaseNote* note);

template <class T>
class MVMoveNoteMarkOperation : public MVOperation {
public:
    MVMoveNoteMarkOperation(T* m, bool onlyHorizontal);

    int GetOperationType() override { return nType; }
    MVOperationState Start() override;
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override { return MVOperationCancelled; }
    void Cancel() override;
    void Draw(LPaintContext& context, const LMatrix<float>& transform) override;

    // Moves the feedback line from the mark's node to its note's head.
    void Update();
    void SetOffset(float x, float y);

    T* mark = nullptr;
    MVBaseNote* note = nullptr;
    MVBar* bar = nullptr;
    LPointTemplate<float> startOffset{0, 0};
    LPointTemplate<float> startCursor{0, 0};
    float minX = 0;
    float maxX = 0;
    bool horizontalOnly = true;
    float unit = 8;
    LPointTemplate<float> line[2];
    bool bLineShown = false;
    int nType = 0;
};

template <class T>
MVOperation* MVCreateMoveNoteMarkOperation(T* mark, bool horizontalOnly);

extern template class MVMoveNoteMarkOperation<MVPauseMark>;
extern template class MVMoveNoteMarkOperation<MVArpeggioMark>;
extern template class MVMoveNoteMarkOperation<MVSlideMark>;
extern template class MVMoveNoteMarkOperation<MVArticulationMark>;
