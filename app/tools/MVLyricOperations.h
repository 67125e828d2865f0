#pragma once

// Lyrics edited in the score itself: the lyrics tool types syllables into
// a small rich-text box over the score and walks from note to note and
// verse to verse by key, and the move operation drags or nudges a lyric.

#include <cstdint>

#include "app/model/MVScoreElements.h"
#include "app/tools/MVCellBindings.h"
#include "app/tools/MVOperation.h"
#include "library/core/LFontAttributes.h"
#include "library/graphics/LGeometry.h"
#include "library/widgets/LRichTextArea.h"
#include "library/widgets/LRichTextEditor.h"

class MVCell;
class MVNote;
class MVVoice;

// The messages the box's editor sends to the score window.
constexpr int kMVTextEditRepaintMessage = 31;
constexpr int kMVTextEditChangedMessage = 32;
constexpr int kMVTextEditIMEMessage = 33;

// The in-place text box; only lyrics use it.
template <class T>
class MVEditTextOperation : public MVOperation {
public:
    MVEditTextOperation();
    ~MVEditTextOperation() override;

    int GetOperationType() override { return kMVOperationEditLyricText; }
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvKeyDown(LKey key, bool& handled) override;
    MVOperationState EvKeyUp(LKey key) override
    {
        (void)key;
        return MVOperationContinue;
    }
    MVOperationState EvChar(const char* text, bool& handled) override;
    bool IsCapturingKeys() override { return bEditing; }
    MVOperationState HandleCommand(int message, long a, long b) override;
    MVOperationState IMEChanged(const LKeyIMEEventData& data) override;
    MVOperationState Start() override;
    void Finish() override;
    void Draw(LPaintContext& context, const LMatrix<float>& transform) override;

    void ShowTextEdit(const char* text);
    // Repaints the page box, grown to whole pixels and one pixel more.
    void UpdateScreenRect(const LBoundingBox2T<float>& box);
    bool IsInsideTextEditor() const;
    void EvTextEditorUpdate();
    void EvTextEditorChanged();
    // The box for a bound point in the operation's font, empty text.
    void ComputeEditBox();

    const char* GetText() const { return area.GetString(); }
    bool IsEditing() const { return bEditing; }

    T* pObject = nullptr;
    bool bNewObject = false; // owned until committed
    LBoundingBox2T<float> rcEditBox;
    LRichTextArea area;
    LRichTextEditor editor{area};
    bool bEditing = false;
    MVCell* pCell = nullptr;
    MVCellBinding binding;
    bool bAnchorRequired = false;
    float fLocationTolerance = 0.5f;
    float fLift = 0;
    LPointTemplate<float> line[2];
    LFontAttributes font;
    unsigned char nCurrentVerse = 1;

protected:
    // The note the binding anchors to when it is a plain note.
    MVNote* AnchorNote() const;
};

class MVLyricTextOperation : public MVEditTextOperation<MVLyric> {
public:
    bool IsResumable() override { return false; }
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonUp() override;
    MVOperationState EvKeyDown(LKey key, bool& handled) override;
    MVOperationState EvChar(const char* text, bool& handled) override;
    bool IsCapturingKeys() override { return bEditing; }
    MVOperationState Start() override;
    void Cancel() override;
    ~MVLyricTextOperation() override;

    void StartEditLyric(MVLyric* lyric);
    // True when the box opened.
    bool StartNewLyric(MVToolHost& view, unsigned char verse);
    void FinishCurrentLyric(bool hyphen, bool extender);
    void StartNextLyric();
    void StartPreviousLyric();
    // Return: the next verse on the same note; false when it cancels.
    bool StartNextVerse();
    MVNote* GetPreviousNote();
    static MVNote* GetPreviousNote(MVVoice& voice, MVNote* note);


private:
    void DeletePendingLyric();
    // The verse of the lyric of the system nearest the click, else the
    // note's guess.
    unsigned char ChooseVerse(MVNote& note);
    // Edits the note's lyric of the current verse nearest the binding's
    // height, else starts one there; false when nothing could open.
    bool EditOrStartAt(MVNote& note);
    void SaveIfAutoSavePending();
};

class MVMoveLyricOperation : public MVOperation {
public:
    explicit MVMoveLyricOperation(MVLyric* lyric);
    ~MVMoveLyricOperation() override;

    int GetOperationType() override { return kMVOperationMoveLyric; }
    bool IsResumable() override { return nDragState == 0; }
    MVOperationState EvMouseMove() override;
    MVOperationState EvLButtonDown(bool& handled) override;
    MVOperationState EvLButtonUp() override;
    MVOperationState EvRButtonDown() override;
    MVOperationState EvKeyDown(LKey key, bool& handled) override;
    MVOperationState Start() override;
    void Cancel() override;
    void Defer() override;
    void Draw(LPaintContext& context, const LMatrix<float>& transform) override;

    MVLyric* pLyric;
    MVNote* pStartNote = nullptr;
    MVCellBinding binding;
    MVCellBinding startBinding;
    MVVector2T<float> grab;
    LPointTemplate<float> line[2];
    MVHandleState handle = MVHandleNone;
    int nDragState = 0; // 2 while dragging
    float fLift = 0;
    bool bDeferred = false;
    bool bCaptured = false;

private:
    // Takes the binding into the lyric and shows it.
    void Apply();
};

extern template class MVEditTextOperation<MVLyric>;

MVOperation* MVCreateLyricTextOperation(MVLyric* lyric);
MVOperation* MVCreateLyricTextOperation(unsigned char verse, MVCell* cell, const MVCellBinding& binding);
MVOperation* MVCreateMoveLyricOperation(MVLyric* lyric);
