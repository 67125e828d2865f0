#pragma once

// What the tool operations ask of the view they run in: its score and
// history, the pointer and transform, the selection and focus, the linked
// edits and commands it builds, its radial menus, notifications and the
// two dialogs a tool opens. The editor view implements it and hands itself
// to each operation it starts.

#include <cstdint>

#include "app/model/MVPitchConnections.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "app/scene/MVSceneVoiceFilter.h"
#include "library/core/LFontAttributes.h"
#include "library/core/LString.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"
#include "library/views/LSceneView.h"

class MVToolAppHost;
class MVBar;
class MVBaseNote;
class MVCell;
class MVCellText;
class MVCommand;
class MVCommandStack;
class MVGlissando;
class MVNodeLink;
class MVNote;
class MVPickable;
class MVPitch;
class MVSceneNode;
class MVScore;
class MVSlur;

class MVToolHost {
public:
    // --- The score and its history ----------------------------------
    virtual MVScore* GetScore() const = 0;
    virtual MVSceneNode* GetRootNode() const = 0;
    virtual MVCommandStack& GetCommandStack() = 0;
    virtual void DoCommand(MVCommand* command) = 0;
    virtual void AddCommand(MVCommand* command) = 0;
    virtual void BeginBatch() = 0;
    virtual void EndBatch() = 0;
    virtual void UpdateScene() = 0;
    // A due auto-save is written now, before a dialog or an edit box.
    virtual void SavePendingAutoSave() = 0;
    virtual MVCommand* CreateAutoLayoutCommand(MVBar* bar) = 0;
    virtual MVCommand* CreateBarLineChangeCommand(MVBar* bar, MVBarLineType type, bool start) = 0;
    virtual MVCommand* CreateVoltaBracketCommand(unsigned number, bool flag, unsigned first, unsigned last) = 0;

    // --- Edits repeated on the linked staves --------------------------
    virtual void SetLinkedAccidental(MVPitch& pitch, MVAccidentalType accidental) = 0;
    virtual void SetLinkedDot(MVBaseNote& note, unsigned dots) = 0;
    virtual void SetLinkedOrnament(MVBaseNote& note, MVOrnamentType ornament) = 0;
    virtual void SetLinkedPauseMark(MVBaseNote& note, MVPauseMarkType type) = 0;
    virtual void SetLinkedArpeggio(MVBaseNote& note, MVArpeggioType type) = 0;
    virtual void SetLinkedTremolo(MVBaseNote& note, MVTremoloType type) = 0;
    virtual void SetLinkedSlide(MVBaseNote& note, MVSlideType slide, MVLineType line) = 0;
    virtual void SetLinkedFingerPicking(MVPitch& pitch, MVFingerPickingType type) = 0;
    virtual void SetLinkedGlissando(MVPitch& start, MVPitch& end, MVGlissandoType type) = 0;
    virtual void DeleteLinkedGlissando(MVPitch& pitch, MVGlissando& glissando) = 0;
    virtual void DeleteLinkedShiftSlide(MVPitch& pitch) = 0;
    virtual void DeleteLinkedPitch(MVPitch& pitch) = 0;
    virtual void SetLinkedSlur(MVSlur& slur) = 0;

    // --- Pointer, transform and scrolling -----------------------------
    // The pointer in score units and in device pixels.
    virtual const LPointTemplate<float>& GetCursor() const = 0;
    virtual const LPointTemplate<float>& GetCursorDevice() const = 0;
    // Score units to device pixels.
    virtual const LMatrix<float>& GetViewTransform() const = 0;
    // The control itself: its size, scale, repaints, capture and window.
    virtual LSceneView<LPaintControlPrePaint>& GetSceneView() = 0;
    virtual MVSceneVoiceFilter& GetVoiceFilter() = 0;
    virtual const MVSceneVoiceFilter& GetVoiceFilter() const = 0;
    virtual void Zoom(float factor, float x, float y) = 0;
    virtual void PanDevice(int dx, int dy) = 0;
    virtual bool IsRectFullyVisible(const LBoundingBox2T<float>& rect) = 0;
    virtual bool ScrollShowRect(const LBoundingBox2T<float>& rect) = 0;
    virtual uint32_t ComputeLastShownPage() const = 0;

    // --- Selection and focus ------------------------------------------
    virtual MVNodeLink* GetFocusLink() const = 0;
    virtual MVPickable* GetLiveNode(const MVNodeLink* link) const = 0;
    virtual void UpdateFocus() = 0;
    virtual void ResetFocus() = 0;
    // Whether the focus follows the pointer.
    virtual void SetTrackFocus(bool track) = 0;
    virtual void Select(const MVNodeLink* link) = 0;
    virtual void Deselect(bool keepFocus) = 0;
    virtual bool IsSelected(const MVNodeLink* link) const = 0;
    virtual bool HasSelectedNodes() const = 0;
    // -1 without a bar range.
    virtual int GetBarSelectionStart() const = 0;
    virtual unsigned GetBarSelectionCount() const = 0;
    virtual bool IsAutoBeam() const = 0;
    virtual bool IsKeySingleStaffOnly() const = 0;

    // --- Menus, notifications and dialogs -----------------------------
    virtual void OpenRadialMenu(MVPitch* pitch) = 0;
    virtual void OpenRadialMenu(MVCell* cell, bool atClef) = 0;
    virtual void OpenRadialMenu(MVBar* bar) = 0;
    virtual void PlayPitch(const MVPitch& pitch) = 0;
    virtual void NotifyAutoBeamEnable() = 0;
    virtual void NotifyTypeFretValue() = 0;
    virtual void NotifyUseMouseWheel() = 0;
    virtual void MidiInputUpdateCaret(MVNote& note) = 0;
    virtual MVToolAppHost* GetMainDialog() const = 0;
    // The text's edit dialog.
    virtual void CmTextEdit(MVCellText* text) = 0;
    // The key change's note adjustment question; false when cancelled.
    virtual bool AskKeyChangeAdjustment(int oldKey, int newKey, bool enableSingleStaff, bool& singleStaff,
                                        bool& changeNotation, int& semitones) = 0;
    // The dialog on a text just placed, filled from it; false when
    // cancelled, else its text, font and colour.
    virtual bool AskNewCellText(const MVCellText& source, LStringLongTemplate<char>& text, LFontAttributes& font,
                                LGuiColor& colour) = 0;

protected:
    ~MVToolHost() = default;
};
