#pragma once

// The editor of one open score: a scene view that owns the score, the
// scene built from it, the undo history, the running and the deferred
// operation, the selection, the radial menu and the auto-save timer. Every
// edit reaches the score through DoCommand or AddCommand.

#include <cstdint>

#include "app/commands/MVCommand.h"
#include "app/editor/MVEditorHost.h"
#include "app/editor/MVMidiInputCaret.h"
#include "app/editor/MVToolID.h"
#include "app/model/MVPitch.h"
#include "app/model/MVPitchConnections.h"
#include "app/scene/MVPickableIterator.h"
#include "app/scene/MVRepaintArea.h"
#include "app/scene/MVSceneVoiceFilter.h"
#include "app/tools/MVCellBindings.h"
#include "app/tools/MVToolHost.h"
#include "library/core/LList.h"
#include "library/core/LPtr.h"
#include "library/core/LVector.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"
#include "library/midi/LMidiSong.h"
#include "library/views/LSceneView.h"
#include "library/views/LView.h"
#include "mac/drawing/LPrintSurface.h"

class MVBar;
class MVBaseNote;
class MVCell;
class MVCellText;
class MVChord;
class MVDynamics;
class MVLyric;
struct MVFreeLyricEntry;
struct MVLoadedFreeLyric;
class MVPasteObjectsCommand;
class MVStave;
class MVVoice;
class MVNote;
struct MVLoadedNote;
class MVOperation;
class MVPart;
class MVRadialMenuView;
class LKey;
class MVScore;
class MVSceneNode;
struct MVChordInfo;
class MVDynamicTempoProp;
class MVDrumKitMap;
class MVEditorPresenter;
struct MVBendInfo;
class MVGlissando;
class MVGraceNote;
class MVSlur;
class MVTie;
class MVText;
class MVTuplet;
class MVBeam;
class MVSimile;
class MVShiftSlide;
class MVStringArticulation;
class MVBend;
class MVVoltaBracket;
class MVPickable;
class LPopupMenu;
class PMenu;
template <class T>
struct MVLinked;

// The view's voice flags (shown voices, active and temporary voice, the
// chord-and-lyrics mode) are those of its voice filter.
class MVEditorView : public LSceneView<LPaintControlPrePaint>, public MVSceneVoiceFilter, public MVToolHost {
public:
    MVEditorView(MVEditorHost& host, const char* autoSavePath);
    ~MVEditorView() override;
    MVEditorView(const MVEditorView&) = delete;
    MVEditorView& operator=(const MVEditorView&) = delete;

    // --- Transform, zoom, scrolling and painting -----------------------
    // The pan (score units, added before scaling) and the scale (device
    // pixels per score unit) are the scene view's translation and scale;
    // the pan is the negative of the score point at the control's centre.
    void Prepaint(LPaintContext& context) override;
    // Score units to device pixels from the pan, the scale and the size.
    void ComputeTransformCentered();
    // Multiplies the zoom by factor about the score point (x, y), within
    // the zoom limits.
    void Zoom(float factor, float x, float y) override;
    // Corrects a pan step (score units, to be subtracted from the pan) so
    // that no gap opens beside the score, and centres a score smaller than
    // the control.
    void ConstrainPan(float& dx, float& dy);
    // Scrolls by device pixels; a positive dy brings later music up.
    void PanDevice(int dx, int dy) override;
    // The control's frame now begins top pixels below the window's top and
    // is its pixel height high: the pan follows a change since the last
    // call, so that the page stays where it stands on the screen when a
    // bar above or below the control comes or goes.
    void KeepPageOnFrameChange(int top);
    bool IsRectFullyVisible(const LBoundingBox2T<float>& rect) override;
    // The last page the view shows some of; the score's last when the
    // pages lie on one another or the view has no scale.
    uint32_t ComputeLastShownPage() const override;
    // Scrolls the score rectangle into view; true when the view moved.
    bool ScrollShowRect(const LBoundingBox2T<float>& rect) override;
    // Scrolls the bar into view, its left part when it is too wide.
    void ScrollShowBar(MVBar& bar);
    // Repaints the bar-range highlight as one union.
    void UpdateBarHighlight();
    void DrawBarHighlight(LPaintContext& context, const LMatrix<float>& transform,
                          const LBoundingBox2T<float>& clip);
    void DrawSelectionBox(LPaintContext& context, const LBoundingBox2T<float>& clip);

    // --- Selection box (MVEditorSelectionBox.cpp) ----------------------
    // The dragged box follows the pointer (device pixels) and selects
    // afresh; ending it drops the box and the capture.
    void SelectionBox(int x, int y);
    void SelectionBoxEnd();
    // A pointer above or below the view scrolls while the box is captured.
    void SelectionBoxAutoScroll(int y);
    // Whole bars when the box spans stave bands, else the touched objects;
    // true when it selected something.
    bool SelectionBoxBarSelect();
    // Bar range of the cells with an object touching the box.
    bool GetNodeSelectBar(unsigned int& first, unsigned int& last);
    // Bar range the box's edges span over systems.
    bool GetSystemSelectBar(unsigned int& first, unsigned int& last);
    // Scene y or x to a system or bar index; -1 for none.
    int GetSystemTopIndexFromPosition(float y);
    int GetSystemBottomIndexFromPosition(float y);
    int GetLeftBarFromPosition(float x, unsigned int system) const;
    int GetRightBarFromPosition(float x, unsigned int system) const;
    // Not both sides beyond the same edge of the first system.
    bool SelectionBoxValidLeftRightSides(float left, float right);
    // Staves wholly inside the scene span; -1 without the system.
    int GetSelectedStaffCount(float top, float bottom, unsigned int system) const;
    // The first stave overlapping the span; -1 for none.
    int GetSelectedStaff(float top, float bottom, unsigned int system);
    // box in device pixels.
    bool SelectionBoxIntersectCellNode(const LBoundingBox2T<float>& box, MVCell* cell);
    void SelectionBoxHighlightCellNodes(const LBoundingBox2T<float>& box, MVCell* cell);
    // Clears the selection and selects what the box touches in the bars.
    bool HighlightBarNodes(unsigned int first, unsigned int last);
    // A range mark by its segment nodes; sceneBox in scene units.
    template <class T>
    bool IsRangeMarkIntersect(const T& mark, const LBoundingBox2T<float>& sceneBox);
    template <class T>
    void RangeMarkSelect(const T& mark);
    // Device pixels to scene units; an inverted box when there is no inverse.
    LBoundingBox2T<float> SelectionBoxSceneRect(const LBoundingBox2T<float>& box) const;

    // --- The edit road ------------------------------------------------
    // Takes the command over, executes it and records it; null is ignored.
    void DoCommand(MVCommand* command) override;
    // Inside a batch DoCommand only executes and records: the commit, the
    // scene update, the commands' NotifyEditor (in their order), the
    // controls and the auto-save follow once when the outermost batch
    // ends. For actions that run many small commands.
    void BeginBatch() override;
    void EndBatch() override;
    unsigned nBatchDepth = 0;
    LVector<MVCommand*> vecBatchNotify; // not owned: on the history
    // Records a command whose effect is already in the score and on the
    // screen; null is ignored.
    void AddCommand(MVCommand* command) override;
    void Undo();
    void Redo();
    // count steps back with one scene update; nothing when fewer are done.
    void Undo(unsigned count);
    // Rebuilds the scene from the score and repaints what changed, once.
    void UpdateScene() override;
    void UpdateNode(LSceneNode& node) override;
    // The matrix the view paints with, centred in the view: nodes that work
    // out their own device boxes (a moved bar's held area) ask for these.
    LMatrix<float> GetTransform() const override { return mTransform; }
    // Repaints a device rectangle (right and bottom inclusive), or merges
    // it into the collected union.
    void Update(const LBoundingBox2T<int>& box) override;
    using LSceneView<LPaintControlPrePaint>::Update;
    // Ends the collecting and repaints what it gathered: the parts of the
    // union that lie apart each on their own.
    void RepaintCollected();
    // Arms the auto-save five seconds ahead, unless one is due already.
    void ScheduleAutoSave();
    bool Save(const char* path, bool remember, bool autoSave);
    // To the score's own file; the auto-save file goes on success.
    bool Save();
    void AutoSaveDelete();
    // The auto-save timer's action.
    void tmntfTimer();

    // --- Linked-stave edits (MVLinkedStaveEdits.cpp) -------------------
    // The edit of a pitch or note, repeated on its counterparts on the
    // linked staves inside one undo group.
    void SetLinkedAccidental(MVPitch& pitch, MVAccidentalType accidental) override;
    void SetLinkedDuration(MVBaseNote& note, MVNoteType type);
    void SetLinkedDot(MVBaseNote& note, unsigned dots) override;
    void SetLinkedArticulation(MVBaseNote& note, MVAccentType accent);
    void SetLinkedRest(MVPitch& pitch, bool rest);
    void SetLinkedOrnament(MVBaseNote& note, MVOrnamentType ornament) override;
    void SetLinkedPauseMark(MVBaseNote& note, MVPauseMarkType type) override;
    void SetLinkedArpeggio(MVBaseNote& note, MVArpeggioType type) override;
    void SetLinkedTremolo(MVBaseNote& note, MVTremoloType type) override;
    // The same slide and line again takes the mark off.
    void SetLinkedSlide(MVBaseNote& note, MVSlideType slide, MVLineType line) override;
    void SetLinkedFingerPicking(MVPitch& pitch, MVFingerPickingType type) override;
    void SetLinkedNotehead(MVPitch& pitch, MVNoteHeadGroup group);
    void SetLinkedParenthesis(MVPitch& pitch, bool parenthesis);
    void SetLinkedGhostNote(MVPitch& pitch, bool ghost);
    void SetLinkedGlissando(MVPitch& start, MVPitch& end, MVGlissandoType type) override;
    void DeleteLinkedGlissando(MVPitch& pitch, MVGlissando& glissando) override;
    void AddLinkedShiftSlide(MVPitch& start, MVPitch& end, bool showSymbol);
    void DeleteLinkedShiftSlide(MVPitch& pitch) override;
    void ConvertLinkedToNote(MVGraceNote& grace);
    void DeleteLinkedPitch(MVPitch& pitch) override;
    // The slur is already attached in the score.
    void SetLinkedSlur(MVSlur& slur) override;
    // The counterparts only, inside the caller's group.
    void AddLinkedStringArticulation(MVPitch& start, MVPitch& end, MVStringArticulationType type);
    // The selected pitches (a bar range's, else the selected heads) whose
    // shown notehead is not group.
    void GetNoteheadChangeSelection(LVector<MVPitch*>& out, MVNoteHeadGroup group);

    // --- Layout and bar-level changes (MVEditorBarChanges.cpp) ----------
    // Each builds an unexecuted command, null when nothing would change.
    MVCommand* CreateAutoLayoutCommand(MVBar* bar) override;
    // Null when no voice of the range has notes and is not full.
    MVCommand* CreateFillWithRestsCommand(unsigned first, unsigned count);
    // The cell alone, or with "Single Staff Only" off the bar on every stave.
    MVCommand* CreateChangeKeySignatureCommand(MVCell& cell, MVKeyType key);
    MVCommand* CreateChangeTimeSignatureCommand(MVBar* bar, const MVTimeSignature& signature);
    // A begin repeat moving to the start of a system takes room from the
    // first roomy bar there.
    MVCommand* CreateBarLineChangeCommand(MVBar* bar, MVBarLineType type, bool start) override;
    void SetNoteDurationSelected(MVNoteType type);

    // --- Note edit actions (MVEditorNoteActions.cpp) --------------------
    // Each is one undo step; a linked pitch or note goes through its linked
    // edit. Missing or unsuitable objects end an action silently.
    // The context item when it is a pitch (kind 7).
    MVPitch* GetContextPitch() const;
    void SetAccidental(MVPitch& pitch, MVAccidentalType type);
    void SetDuration(MVBaseNote& note, MVNoteType type);
    void SetDots(MVBaseNote& note, unsigned dots);
    void SetArpeggio(MVPitch& pitch, MVArpeggioType type);
    void SetTremolo(MVPitch& pitch, MVTremoloType type);
    void CmSetFingerPicking(MVFingerPickingType type);
    void CmSetNoteheadParenthesis();
    void CmGhostNote();
    void SetTieOrientation(MVTie& tie, MVOrientation orientation);
    // The slur's or articulation's own side again means automatic.
    void CmChangeSlurOrientation(MVOrientation orientation);
    void CmSetStringArticulationPlacement(MVOrientation placement);
    void CmShiftSlideShowSymbol();
    void CmStringArticulationShowSymbol();
    void CmAutoBeam();
    void SetToRest(MVPitch& pitch);
    // The same slide and line again takes the mark off.
    void SetIndeterminateSlide(MVPitch& pitch, MVSlideType slide, MVLineType line);
    void SetShiftSlide(MVPitch& pitch);
    void SetGlissando(MVPitch& pitch, MVGlissandoType type);
    void RemoveGlissando(MVPitch& pitch);
    bool IsGraceNoteConvertible(const MVPitch& pitch) const;
    bool IsSelectedConvertible();
    void SetGraceNote(MVPitch& pitch, MVGraceNoteType type);
    // Both ways; a voice's last note never becomes a grace note.
    void CnvtToGraceNote(MVPitch& pitch, MVGraceNoteType type);
    void ConvertLinkedToGraceNote(MVNote& note, MVGraceNoteType type, bool group);
    void AddLinkedGraceNote(MVNote& note, MVGraceNoteType type, unsigned step, bool group);
    void CmAddGraceNote(MVGraceNoteType type);
    void CmConvertGraceNote(MVGraceNoteType type);
    // Unexecuted; null when nothing would change.
    MVGroupCommand* CreateSetArticulationCommand(MVBaseNote& note, MVAccentType accent);
    void CmSetNoteArticulation(MVAccentType accent);
    bool IsTieEnable(MVPitch* pitch);
    bool IsTieMultipleEnable(MVPitch* pitch);
    void SetLinkedTie(MVPitch& pitch, bool add, bool group);
    void ToggleTieMultiple(MVBaseNote& note);
    void SetBeamBreak(unsigned value, MVPitch* pitch);
    // A beamed note turns its beam; null when nothing changes.
    MVCommand* CreateStemOrientationCommand(MVBaseNote& note, MVOrientation wanted);
    void CmStemOrientation(int commandId);
    void CmBeamOrientation(int commandId);
    void CmSelectedChangeOrientation();
    void GetSelectedPitchGroup(LVector<MVPitch*>& pitches);
    // stave ~0u: every stave.
    void GetSelectedPitchGroup(unsigned first, unsigned count, unsigned stave, LVector<MVPitch*>& pitches);
    void SetLinkedVoice(MVPitch& pitch, unsigned voice, bool group);
    void SetVoiceSelected(unsigned voice);
    void SetVoiceFocused(unsigned voice);
    // The bubble tip of a note that takes no tie.
    void ShowTieHostTip();
    // Bubble tips shown for a note that takes no tie (for tests without a
    // window).
    int nTieTipCount = 0;

    // --- Unison, noteheads, bends, string articulations, pitch names ----
    // (MVEditorPitchEdits.cpp)
    // Another voice of the other parity, nothing of it at the place.
    bool CanAddUnison(const MVBaseNote& note, unsigned voice) const;
    // The edits made on the model at once, as a group of undo records to
    // hand to AddCommand; null when refused.
    MVCommand* CreateAddUnisonUndoCommand(MVBaseNote& note, unsigned voice);
    void CmAddUnison(unsigned voice);
    // Closes the radial menu, clears the selection and stops playback.
    void PrepareBeforeChangingStaff();
    // A map name no other map uses (name in and out, up to the map's name
    // size); false when cancelled or unchanged. id: the map named, ~0u for
    // a new one.
    bool RequestDrumKitMapName(char* name, const char* title, unsigned id) const;
    // The changed copy of the stave's map replaces its user map, or
    // becomes a new named user map of the stave; takes the copy over. False
    // when the name request was cancelled.
    bool ApplyDrumKitMap(MVStave& stave, MVDrumKitMap* copy, const char* groupName);
    void SetDrumkitNotehead(MVPitch& pitch, MVNoteHeadGroup group, const char* groupName);
    void CmSetNoteheadGroup(MVNoteHeadGroup group);
    // The curve of bend preset 0-3.
    static MVBendInfo GuitarBendPreset(int preset);
    void SetLinkedBend(MVPitch& pitch, const MVBendInfo& curve);
    void CmSetGuitarBend(int preset);
    void CmEditGuitarBend();
    // The bend dialog on the bend's curve; OK applies the edited curve.
    void EditGuitarBend(MVBend& bend);
    void CmSetStringArticulation(MVStringArticulationType type);
    // Its own type again turns it back into a slur.
    void CmChangeStringArticulation(MVStringArticulationType type);
    void CmStringArticulationShowTextAll(bool show);
    void CmShiftSlideShowSymbolDefault();
    void CmStringArticulationShowSymbolDefault();
    void CmSelectedPitchNameShow(bool show);
    void DisplaySelectedPitchName(bool show);
    // first ~0u: the whole score; stave ~0u: every stave.
    void DisplayPitchNameInRange(bool show, unsigned first, unsigned count, unsigned stave);
    void SetDefaultPitchNameDisplay(bool show);
    // Shows the requests of these actions; null cancels every request.
    MVEditorPresenter* pPresenter = nullptr; // not owned

    // --- Spacing and layout (MVEditorSpacingActions.cpp) ----------------
    // Lengths in millimetres; the limits and checks measure the first
    // system's node under the root.
    void CmSystemExtraSpace();
    void CmStaveExtraSpace();
    void CmCellSpacing();
    float GetGlobalMaxStaveSpacing() const;
    float GetStaveMaxSpacing(unsigned int stave) const;
    // Every per-staff extra space back to 0; null when there is none.
    MVGroupCommand* CreateResetStaveExtraSpaceCommand();
    bool IsNewPageHeightEnoughForSystem(float height) const;
    bool IsPageEnoughForNewStaveHeight(float height) const;
    // 0 none, 1 new system, 3 new page.
    void CmChangeSystemLayoutControl(int32_t value);
    void AutoLayoutRange(unsigned int first, unsigned int count);
    MVCommand* CreateAutoLayoutCommand(unsigned int first, unsigned int count);
    // Strict auto-format on or off; switching it on over a bar whose
    // voices do not fill it asks whether the formatting adds rests.
    void SetStrictMode(bool on);

    // --- Title, lyric style, tempo and chords (MVEditorTextActions.cpp) ---
    void CmTitleEdit();
    void CmPlaceholderEdit(const MVText* text);
    void CmLyricsStyle();
    void CmEditLryic(unsigned char verse);
    // Visibility 0 keeps the bar's own, 1 off, 2 on; bpm or beat 0 keep.
    void ChangeTempo(int visible, unsigned int bpm, unsigned int beat, int second, const char* text,
                     unsigned int first, unsigned int count, bool replace);
    void CmMetronomeMarkEdit(MVBar* bar);
    // stave ~0u or out of range: every stave.
    void ChangeChordDisplayMode(unsigned char mode, unsigned int first, unsigned int count, unsigned int stave);
    void CmChordStyleDefault();
    void CmChordFont();
    // The chord editor on the chord; an unchanged chord makes no step.
    void CmChordEdit(MVChord* chord);

    // --- Drum kits and tunings (MVEditorDrumTuningActions.cpp) ---------
    void CmOpenDrumkitDialog(MVStave* stave);
    void CmSetDefaultDrumkitInstrument(int index);
    void EditTuning(MVStave& stave);
    void CmEditTuning();

    // --- Context menus (MVEditorContextMenus.cpp, MVEditorPitchMenu.cpp) --
    // Each builds its menu anew, checks and enables it from the object,
    // records the object as the context item and shows the menu; nothing
    // without an object. The chosen item reaches PaintControlCommand before
    // the showing returns.
    // Shows a built menu at the pointer; tests read the menu here.
    virtual void DisplayContextMenu(LPopupMenu& menu);
    // The menu of the node's object (the right click on a node).
    void ShowNodePopupMenu(MVPickable& node);
    void ShowDefaultMenu(MVCell* cell);
    void ShowClefMenu(MVCell& cell);
    void ShowKeyMenu(MVCell& cell);
    void ShowTimeSignatureMenu(MVBar* bar);
    void ShowBarLineMenu(MVBar* bar);
    void ShowStartBarLineMenu(MVBar& bar);
    void ShowMetronomeMarkMenu(MVBar* bar);
    void ShowLayoutControlIconMenu(MVBar* bar);
    void ShowMultiMeasureRestMenu(MVBar* bar);
    void ShowPitchMenu(MVPitch* pitch);
    void ShowGraceMenu(MVPitch* pitch);
    void ShowPlaceholderTextMenu(MVText* text);
    void ShowTextMenu(MVCellText* text);
    void ShowLyricMenu(MVLyric* lyric);
    void ShowDynamicsMenu(MVDynamics* dynamics);
    void ShowTupletMenu(MVTuplet* tuplet);
    void ShowBeamMenu(MVBeam* beam);
    void ShowSimileMenu(MVSimile* simile);
    void ShowChordMenu(MVChord* chord);
    void ShowShiftSlideMenu(MVShiftSlide& slide);
    void ShowStringArticulationMenu(MVStringArticulation& articulation);
    void ShowBendMenu(MVBend& bend);
    void ShowVoltaMenu(MVVoltaBracket* bracket);
    void ShowSlurMenu(MVSlur* slur);
    void ShowTieMenu(MVTie* tie);
    // Item groups, appended to the menu being built (some as a submenu).
    void AppendCommonEditMenu(PMenu& menu) const;
    void AppendToolsMenuItems(PMenu& menu) const;
    void AppendSelectMenu(PMenu& menu) const;
    void AppendDefaultMenuItems(PMenu& menu);
    void AppendClefSignatureMenuItems(PMenu& menu);
    void AppendKeySignatureMenuItems(PMenu& menu);
    void AppendTimeSignatureMenuItems(PMenu& menu);
    void AppendRepetitionMenuItems(PMenu& menu);
    void AppendClefRepetitionMenuItems(PMenu& menu);
    void AppendKeyRepetitionMenuItems(PMenu& menu);
    void AppendTimeRepetitionMenuItems(PMenu& menu);
    void AppendRepeatMenuItems(PMenu& menu);
    void AppendMarkersMenuItems(PMenu& menu);
    void AppendMeasureMenuItems(PMenu& menu);
    void AppendPitchMenuItems(PMenu& menu, const MVPitch& pitch) const;
    void AppendAccidentalSubMenu(PMenu& menu) const;
    void AppendDurationSubMenu(PMenu& menu) const;
    void AppendDotsSubMenu(PMenu& menu) const;
    void AppendTieMenu(PMenu& menu) const;
    void AppendGraceNoteSubMenu(PMenu& menu) const;
    void AppendArpeggioSubMenu(PMenu& menu) const;
    void AppendSlideSubMenu(PMenu& menu) const;
    void AppendGlissandoSubMenu(PMenu& menu) const;
    void AppendTremoloSubMenu(PMenu& menu) const;
    void AppendNoteheadSubMenu(PMenu& menu) const;
    void AppendBendSubMenu(PMenu& menu) const;
    // The items read "Edit ..." for the verses the note has, else "Add ...".
    void AppendLyricsSubMenu(PMenu& menu, const MVBaseNote* note) const;
    void AppendStemSubMenu(PMenu& menu) const;
    void AppendBeamMenuItems(PMenu& menu) const;
    void AppendTupletMenuItems(PMenu& menu) const;
    void AppendVoiceSubMenu(PMenu& menu) const;
    void AppendUnisonSubMenu(PMenu& menu) const;
    void AppendNameSubMenu(PMenu& menu) const;
    void AppendPitchDrumkitMenuitems(const MVPitch& pitch, PMenu& menu) const;
    void AppendDisplayTextSubMenu(PMenu& menu, MVStringArticulation* articulation);
    // Check marks and enabled states.
    void CheckDefaultMenu(PMenu& menu, const MVCell& cell);
    void CheckClefMenu(PMenu& menu, const MVCell& cell);
    void CheckClefSubmenu(PMenu& menu, MVClefType clef);
    void CheckKeySubmenu(PMenu& menu, MVKeyType key, bool singleStaff);
    void EnableKeySubmenu(PMenu& menu, bool enable);
    void CheckTimeSignatureMenuItems(PMenu& menu, const MVBar& bar);
    void CheckBarLineMenu(PMenu& menu, const MVBar& bar);
    void CheckRepeatMenu(PMenu& menu, const MVBar& bar);
    void EnableSimileRepeatItems(PMenu& menu, const MVCell& cell);
    void CheckRepetitionMenu(PMenu& menu);
    void CheckClefRepetitionMenuItems(PMenu& menu, const MVScore& score);
    void CheckKeyRepetitionMenuItems(PMenu& menu, const MVScore& score);
    void CheckTimeRepetitionMenuItems(PMenu& menu, const MVScore& score);
    void CheckTupletMenuItems(const MVTuplet* tuplet, PMenu& menu);
    // Beam directions of the group's notes: one agreed value checks it,
    // disagreeing ones "Default Orientation".
    void CheckBeamOrientationItems(PMenu& menu, const MVBeam& beam);
    // The clipboard holds copied lyrics without their notes.
    bool IsFreeLyricsCopied() const;

    // --- Lyric and text actions (MVLyricTextActions.cpp) ----------------
    // The dialogs run through pPresenter; Cancel changes nothing.
    void CmTextEdit(MVCellText* text) override;
    void CmLyricTextEdit(MVLyric* lyric);
    // On the context lyric (kind 5).
    void CmLyricCopy();
    void CmLyricPaste();
    void CmLyricPasteBefore();
    void CmLyricPasteAfter();
    void CmLyricTextDelete(MVLyric* lyric);
    void CmLyricTextDeleteVerse(MVLyric* lyric);
    void CmLyricTextAlignVerseVertically(MVLyric* lyric);
    void LyricPasteBefore(MVLyric& lyric);
    void LyricPasteAfter(MVLyric& lyric);
    // The bar range's lyrics onto the clipboard without their notes; the
    // clipboard stays as it was when there are none.
    void CopyAsFreeLyrics();
    void SaveFreeLyrics(MVCell& cell, LVector<MVFreeLyricEntry>& entries);
    // The clipboard's free lyrics, checked; empty for a bad payload.
    void LoadFreeLyrics(LVector<MVLoadedFreeLyric>& out);
    void PasteFreeLyrics(MVNote& note);
    MVLyric* GetContextLyric() const;

    // --- Clipboard actions (MVEditorClipboardActions.cpp) ----------------
    // The object under the pointer, or the context pitch, copied as a
    // selection of one.
    void CopyFocused();
    void CopyPitchInFocus();
    // Through the node's delete operation.
    void DeleteFocused();
    void DeletePitchInFocus();
    bool DeleteObjectOf(MVNodeLink* link);
    void CmPasteBefore();
    void PitchPasteAfter(MVPitch& pitch);

    // --- Context-menu commands (MVEditorMenuCommands.cpp) ---------------
    // The chosen item, acted on the context item; whatever the id, the
    // context item is cleared and a tool put aside is selected again.
    void PaintControlCommand(int id, int extra) override;
    void CmClefChange(MVClefType clef);
    void CmChangeKeySignature(MVCell& cell, MVKeyType key);
    void SetTimeSignatureFromPopupMenu(MVTimeSignature signature);
    void CmTimeSignatureCustomize();
    void CmBarLineType(int id);
    void CmBarLineRepeatSymbol(int id);
    void CmAccidental(int id);
    void CmNoteType(int id);
    void CmNoteDot(int id);
    void CmTie();
    MVTuplet* GetTupletContext() const;
    // The bar of a bar context, or of a cell context's cell.
    MVBar* GetContextBar() const;
    MVCell* GetContextCell() const;
    // Ids 164-168 from the beam menu: the break on the group's notes, one
    // step.
    void SetBeamGroupBreak(MVBeam& beam, int value);
    void CmTupletValues();
    void CmTupletMode(int id);
    void CmInsertBarAfter(MVBar& bar, bool fillSystem);
    void CmDeleteMeasure(MVBar& bar);

    // --- Bar and staff edit actions (MVEditorBarStaffActions.cpp) -------
    void CmInsertBarBefore(MVBar* bar);
    void CmMutipleMeasures(bool after);
    void CmMultiMeasureRestInsert(MVBar* bar);
    void CmMultiMeasureRestEdit(MVBar* bar);
    void CmMultiMeasureRestDelete();
    void CmBeginRepeat();
    void CmEndRepeat();
    void CmDoubleRepeat();
    void CmAddVolta();
    void CmVoltaBraketEdit();
    void CmVoltaBracketDelete();
    void CmAddSimileMark(MVSimileMarkType type);
    void CmMeasureNumber(int commandId);
    void CmSplitStaff();
    void CmStaffPlayback();
    void CmEmptyStaff(bool hide);
    void SetEmptyStaffRangeHide(unsigned first, unsigned count, bool hide);
    // Null when no system of the range has a stave to change.
    MVCommand* CreateEmptyStaffCommand(unsigned first, unsigned count, bool hide);
    // Null when a bar is missing or the same bracket is there already.
    MVCommand* CreateVoltaBracketCommand(unsigned number, bool flag, unsigned first, unsigned last) override;
    void CmSelectSimilar(bool extend);
    void CmSelectSimilarInVoice();
    // The volta bracket of the context: a bracket, or a cell's bar's.
    MVVoltaBracket* GetContextVoltaBracket() const;

    // --- Transposition (MVEditorTranspose.cpp) ------------------------
    // The bar-range selection, or the whole score, by an interval or into
    // a key; linked staves follow.
    void CmTranspose();
    // The key change (in fifths) and the shift of one cell repeated on its
    // counterparts, inside the caller's group.
    void TransposeLinkedCell(int keyShift, int semitones, bool changeKeys, LList<MVLinked<MVCell>>& cells);

    // --- Operations ---------------------------------------------------
    // Makes the operation the running one and starts it; null clears.
    void StartOperation(MVOperation* operation);
    // Puts a resumable running operation aside for the new one; a new one
    // offered next to one that cannot wait is deleted.
    void StartOperationDeferring(MVOperation* operation);
    // Acts on a state an operation returned.
    void CheckOperation(int state);
    // The put-aside operation runs again afterwards.
    void FinishOperation();
    // Drops the put-aside operation as well.
    void CancelOperation();
    // The running operation's cursor, or the arrow when it sets none.
    void UseOperationCursor();
    // Device pixels; the score point follows through the inverse transform.
    void ResetCursorPosition(int x, int y);

    // --- Mouse input (device pixels of the control) -------------------
    void EvMouseMove(int x, int y) override;
    void EvMouseHover(int x, int y) override;
    void EvMouseOut() override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvRButtonUp(int x, int y) override;
    void EvMButtonDown(int x, int y) override;
    void EvMButtonUp(int x, int y) override;
    void EvMouseWheel(int x, int y, int delta) override;
    void EvMouseHWheel(int x, int y, int delta) override;
    void RememberSavedState(const LSizedArray<unsigned char>* bytes);
    // An unchanged score (just loaded or made) becomes the saved state.
    void RememberUnmodifiedState();
    void NoteHistoryAdded(int32_t before);
    void CheckSavedState();
    void EvDoubleClick(int x, int y) override;
    // The operation a left click on the node starts, or null.
    MVOperation* CreateClickOperation(MVPickable& node);
    void StartPanning();
    void EndPanning();
    // Option + wheel on the one selected pitch: its fret on a tablature
    // stave, else its step; true when the wheel was used.
    bool MouseWheelTablature(int delta);
    bool MouseWheelSimplified(int delta);
    // Option + wheel on the one selected percussion pitch: the next
    // instrument drawn at its position.
    bool MouseWheelPercussion(int delta);
    // The one selected pitch the wheel may change with Option held, or null.
    MVPitch* GetWheelPitch(int delta) const;
    // Name, backslash, abbreviation; null changes nothing.
    void SetPartName(MVPart* part, const char* text);
    // The part-name dialog for a part label at the score point.
    void EditPartNameAt(const LPointTemplate<float>& point);
    // Makes the tool current; a running operation is cancelled.
    void SetTool(MVToolID tool, long extra);

    // --- Selection ----------------------------------------------------
    // Adds the object when its node is live under the root and it is not
    // selected yet.
    void Select(const MVNodeLink* link) override;
    void Deselect(const MVNodeLink* link);
    // Clears the object list; unless keepFocus, also the focus, the anchor
    // and the bar range with its highlight.
    void Deselect(bool keepFocus) override;
    bool IsSelected(const MVNodeLink* link) const override;
    // A bar range exists.
    bool HasBarSelection() const { return nBarSelectionStart != -1 && nBarSelectionCount != 0; }
    // stave -1: all staves. The object list is not touched.
    void SetBarSelection(unsigned first, unsigned count, unsigned stave);
    // The bar of the pitch on its stave, and the note before the pitch.
    void SetBarSelection(MVPitch& pitch);
    // Drops the entries whose objects have no scene node any more.
    void ValidateSelection();
    void ComputeSelectionRect();
    void ComputeBarRect(const MVBar* bar, LBoundingBox2T<float>& rect);
    void ComputeCellRect(const MVCell* cell, LBoundingBox2T<float>& rect);
    // The hover focus follows the object under ptCursorDevice.
    void UpdateFocus() override;
    // The hovered object's description into status bar slot 1, when it has one.
    void PickableInfo(MVPickable& pickable);
    // After an edit: the status bar's text of the object under the pointer
    // shows what the edit made of it (the new pitch of a dragged note).
    void RefreshFocusInfo();
    void ResetFocus() override;
    // Whether a plain click clears the object list (keepFocus: and only
    // that).
    bool IsResetSelection(bool& keepFocus);
    // Option-click range selection from the anchor to the focus.
    bool ComputeMultipleSelection();
    // Whether a pitch clicked in the cell drags the bar range's pitches.
    bool IsMoveBarSelection(const MVCell& cell) const;
    // The selecting part of a left click with the modifiers held; true
    // when the click ends there.
    bool SelectOnClick(bool control, bool option);
    // A left click on no object at the score point selects a bar; the
    // range before the click decides the staves.
    void SelectBarOnClick(const LPointTemplate<float>& point, bool option, int previousStart,
                          unsigned previousCount, int previousStave);
    void SetInsertSettings(MVNoteType type, bool rest);
    // The live selectable node of a link under the root, or null.
    MVPickable* GetLiveNode(const MVNodeLink* link) const override;
    // The lyric of the newest entry when its node is a lyric; else null.
    MVLyric* GetSelectedLyric() const;

    // --- Clipboard (MVEditorPaste.cpp) ---------------------------------
    // The copied selection onto the stave and each stave linked to it, as
    // one group; nothing, and false, when any of them has no room.
    bool LinkedPasteSelection(MVStave& stave);
    // The copied stave onto the selected stave and its linked staves, as
    // one undo step.
    void LinkedPasteStaff();
    // Fills the sized target with clones of the copied bars and empty bars
    // past them, with the clefs and keys of the copied stave (clef: the
    // copied one, or with takeCopiedClef clear the score's). The caller
    // owns the bars.
    void PopulatePasteBars(LVector<MVBar*>& target, const LVector<MVBar*>& copied, unsigned targetStave,
                           unsigned copiedStave, bool takeCopiedClef);
    // Keeps the loaded notes on their staff lines where the copied clef
    // (at the copied stave) differs from the score's at the target stave.
    void AdjustLoadedNotes(LVector<MVLoadedNote>& notes, unsigned targetStave, const LVector<MVBar*>& copied,
                           unsigned barCount, unsigned copiedStave);
    // The paste of the copied selection onto one stave; null when it
    // cannot be made or does not fit.
    MVPasteObjectsCommand* CreatePasteSelectionCommand(unsigned stave);

    // --- Notifications to the main window -----------------------------
    void PlayPitch(const MVPitch& pitch) override;
    void NotifyEnoughStaveHeightForNoteName();
    void HandleStaveChanged();
    // One more stave fits on the first page below the first system
    // (MVEditorPageSpace.cpp); false without a score.
    bool IsPageSpaceEnoughForNewStave() const;
    void HandlePageChanged(bool stop);
    void UpdateScoreSettingDialog();
    void UpdateScoreWatermark();
    void NotifyAutoBeamEnable() override;
    void NotifyTypeFretValue() override;
    // The selected pitch's stave type picks the main window's guide to the
    // wheel edits (fret, drum instrument, numbered note); none on a
    // standard stave.
    void NotifyUseMouseWheel() override;

    // --- Radial menu (MVRadialMenuView.cpp) ---------------------------
    // False when the setting "ShowRadialMenu" is off or Option or Control
    // is held; an open menu then stays open.
    bool CanOpenRadialMenu() const;
    // The ring radius in device pixels.
    float GetRadialMenuRadius() const;
    // The pitch, cell and bar-line menus; nothing for a null subject, with
    // the setting "ShowRadialMenu" off or Option or Control held.
    void OpenRadialMenu(MVPitch* pitch) override;
    void OpenRadialMenu(MVCell* cell, bool atClef) override;
    // The stave under the pointer decides the menu's place.
    void OpenRadialMenu(MVBar* bar) override;
    // Closes an open menu and shows the new one, taking it over.
    void ShowRadialMenu(MVRadialMenuView* menu);
    // Repaints its area, deletes it and forgets it; a preview is taken back.
    void CloseRadialMenu();
    // A key while a menu is open; true when consumed.
    bool RadialMenuKeyDown(LKey key);

    // --- Keyboard editing (MVEditorKeys.cpp) ---------------------------
    // True when the view consumed the key; the rest goes to the window's
    // key map.
    bool EvKeyDown(LKey key) override;
    bool EvKeyUp(LKey key) override;
    bool EvChar(const char* text) override;
    bool EvKeyDownTablature(LKey key, MVPitch* pitch);
    bool EvKeyDownPercussion(LKey key, MVPitch* pitch);
    bool EvKeyDownSimplified(LKey key, MVPitch& pitch);
    bool IsDeleteLastInputNote();
    bool IsMoveSelectedPitch(MVPitch& pitch, bool right);
    bool IsChangeStaffLine(bool up);
    // One pitch (or rest) of a Shift+Up/Down move, with its undo record.
    void ChangeStaffLine(MVPitch& pitch, uint32_t step, int position, bool fromTablature);
    // One "Set Pitch Value" step for the pitch and its linked pitches.
    void SetLinkedPitchValue(MVPitch& pitch, uint32_t step, MVAccidentalType accidental);

    // --- Selection queries and deletion (MVEditorSelectionQueries.cpp) --
    // Sorts the selection into score order; its head.
    LListIterator<MVListableNodeLink> GetSelectedList();
    // The pitch of the newest entry when that is a live note head.
    MVPitch* GetSelectedPitch() const;
    // The bar range's notes, else the selected heads' notes; false when
    // neither exists.
    bool GetSelectedNotes(LVector<MVBaseNote*>& out, bool rests);
    void GetListSelectedNotes(LVector<MVBaseNote*>& out, bool rests);
    void GetBarSelectedNotes(LVector<MVBaseNote*>& out, bool rests);
    void GetNotesFromCell(MVCell& cell, LVector<MVBaseNote*>& out, bool rests);
    void GetSlursFromCell(MVCell& cell, LVector<MVSlur*>& out);
    void GetTiesFromCell(MVCell& cell, LVector<MVTie*>& out);
    void GetListSelectedTies(LVector<MVTie*>& out);
    void GetListSelectedSlurs(LVector<MVSlur*>& out);
    bool IsAnyPitchInMultiSelection(const MVBaseNote& note) const;
    bool IsContextItemInMultipleSelection() const;
    bool CanCopy() const;
    bool IsBarLineSelected();
    // A selected bar line stands at a system edge.
    bool IsEndBarlineSelected() const;
    // Every note (every rest, for a rest) of the shown voices, on the
    // pitch's stave or on all.
    void SelectAllNotes(MVPitch& pitch, bool sameStave);
    void SelectAllNotes(MVVoice& voice, bool restsOnly);
    // Every chord symbol, dynamics mark, cell text or lyric, on the given
    // one's stave or on all; only objects shown in the scene.
    void SelectAllChords(MVChord& chord, bool sameStave);
    void SelectAllDynamics(MVDynamics& dynamics, bool sameStave);
    void SelectAllCellText(MVCellText& text, bool sameStave);
    void SelectAllLyrics(MVLyric& lyric, bool sameStave);
    // The same within one cell (lyrics: of its four voices' notes); false
    // when memory ran out.
    bool SelectAllChords(MVCell& cell);
    bool SelectAllDynamics(MVCell& cell);
    bool SelectAllCellText(MVCell& cell);
    bool SelectAllLyrics(MVCell& cell);
    void DeleteSelected();

    // --- MIDI step input (MVEditorMidiInput.cpp) ------------------------
    // Every note-on and note-off played, stamped at 960 ticks a quarter.
    void MidiInputUpdateEvent(const LMidiEvent& event);
    // True when something was entered for the event.
    bool MidiInputStartUpdate(int ref, const LMidiEvent& event);
    void MidiInputUpdateScoreNote(LVector<LMidiEvent>& events, int ticks);
    void MidiInputUpdateVoice(MVVoice* voice, LVector<LMidiEvent>& events, unsigned time);
    void MidiInputUpdateScoreRest(int ticks);
    void MidiInputUpdateVoiceRest(MVVoice* voice, unsigned time);
    MVCell* MidiInputGetStartCell();
    // The input position's cell, else the last bar's when the score holds
    // notes, else the first (first set); no selection is taken.
    MVCell* MidiInputPositionCell(bool& first) const;
    bool IsNextInputCellFull(unsigned bar, unsigned stave) const;
    void InsertBarAfterIndex(unsigned index);
    void MidiInputUpdateAccidentals(MVBaseNote* note);
    void MidiInputAddLinkedNote(MVNote& note);
    void MidiInputAddLinkedPitchTies(MVPitch& pitch);
    bool IsPairOnEventInPreviousUpdate(const LMidiEvent& event) const;
    // Beats per minute; 0 without a start cell, elapsed time or tempo unit.
    float MidiInputEstimateTempo(unsigned bars, unsigned ms);
    void ScrollShowNote(MVBaseNote* note);
    // Nothing pending, no input position: the next note starts afresh.
    void MidiInputReset();
    void MidiInputEnableCaret();
    // keep: nothing while the main window keeps the caret.
    void MidiInputDisableCaret(bool keep);
    void MidiInputUpdateCaret();
    // The caret's blink: its line repainted.
    void MidiInputRepaintCaret();
    void MidiInputUpdateCaret(MVNote& note) override;
    MVBaseNote* MidiInputGetCaretPreviousNote();
    MVBaseNote* MidiInputGetCaretNextNote();
    MVBaseNote* MidiInputPreviousVoiceLastNote(MVVoice& voice);
    MVBaseNote* MidiInputRepitchGetNextNote(MVBaseNote* note, bool any);
    // The grid in ticks of the setting "MidiInputQuantization".
    int MidiInputGrid() const;
    // The voice step input writes to in the cell.
    MVVoice* MidiInputVoice(MVCell* cell) const;

    LVector<LMidiEvent> vecHeldNotes;
    LVector<LMidiEvent> vecLastUpdate;
    bool bWaitFirstNote = true;
    bool bInChord = false;
    bool bCrossedBar = false;
    int nRefTick = -1;
    int nLastNoteEnd = -1;
    int nLastInputEnd = -1;
    unsigned nInputBar = ~0u;
    unsigned nInputStave = ~0u;
    bool bInitAccidentals = true;
    MVAccidentalState midiAccidentals;
    unsigned nTempoTime = 0;
    int64_t nTempoStartMs = 0;
    bool bTempoReady = false;
    // Updates in a row that the timed mode could not place.
    int nTimedMisses = 0;

    // --- What the tools ask of the view (MVToolHost) -------------------
    MVScore* GetScore() const override { return pScore; }
    MVSceneNode* GetRootNode() const override { return pRootNode; }
    MVCommandStack& GetCommandStack() override { return commandStack; }
    void SavePendingAutoSave() override;
    const LPointTemplate<float>& GetCursor() const override { return ptCursor; }
    const LPointTemplate<float>& GetCursorDevice() const override { return ptCursorDevice; }
    const LMatrix<float>& GetViewTransform() const override { return mTransform; }
    LSceneView<LPaintControlPrePaint>& GetSceneView() override { return *this; }
    MVSceneVoiceFilter& GetVoiceFilter() override { return *this; }
    const MVSceneVoiceFilter& GetVoiceFilter() const override { return *this; }
    MVNodeLink* GetFocusLink() const override { return pFocusLink; }
    void SetTrackFocus(bool track) override { bTrackFocus = track; }
    bool HasSelectedNodes() const override { return !lstSelection.IsEmpty(); }
    int GetBarSelectionStart() const override { return nBarSelectionStart; }
    unsigned GetBarSelectionCount() const override { return nBarSelectionCount; }
    bool IsAutoBeam() const override { return bAutoBeam; }
    bool IsKeySingleStaffOnly() const override { return bKeySingleStaffOnly; }
    MVToolAppHost* GetMainDialog() const override { return pMainDialog; }
    bool AskKeyChangeAdjustment(int oldKey, int newKey, bool enableSingleStaff, bool& singleStaff, bool& changeNotation,
                                int& semitones) override;
    bool AskNewCellText(const MVCellText& source, LStringLongTemplate<char>& text, LFontAttributes& font,
                        LGuiColor& colour) override;

    // --- State --------------------------------------------------------
    LTimerCallBack<MVEditorView> timerAutoSave;
    MVEditorHost* pMainDialog = nullptr; // the main window; not owned
    MVSceneNode* pRootNode = nullptr;
    MVScore* pScore = nullptr;
    bool bAutoSavePending = false;
    char szAutoSavePath[260] = {}; // empty: no auto-save file
    MVNodeLink* pFocusLink = nullptr;
    int nBarSelectionStave = -1; // -1 all staves
    int nBarSelectionStart = -1; // -1 no bar range
    unsigned nBarSelectionCount = 0;
    MVNodeLink* pAnchorLink = nullptr;
    LList<MVListableNodeLink> lstSelection; // newest first
    unsigned nSelectionCount = 0;
    LVector<LBoundingBox2T<float>> vecBarSelectionRects;
    LVector<LBoundingBox2T<float>> vecCellSelectionRects;
    MVToolID nToolID = kMVToolSelection;
    MVOperation* pOperation = nullptr;
    // Set only while pOperation runs in its place.
    MVOperation* pDeferredOperation = nullptr;
    MVChordInfo* pChordToolInfo = nullptr;
    MVDynamicTempoProp* pTempoToolProp = nullptr;
    MVRadialMenuView* pRadialMenu = nullptr;
    LPointTemplate<float> ptCursor{0, 0};       // score units
    LPointTemplate<float> ptCursorDevice{0, 0}; // device pixels
    LPointTemplate<float> ptPanLast{0, 0};
    bool bPanning = false;
    int nToolBeforePanning = kMVToolSelection;
    float fWheelZoomStep = 0.001f;
    float fMinZoom = 0;
    float fMaxZoom = 0;
    bool bCollectUpdates = false;
    LBoundingBox2T<int> rcUpdateUnion;
    MVRepaintArea<int> updateArea;
    MVCommandStack commandStack;
    // Where the history stood when the score was last saved (or first
    // edited after loading), and a hash of the file it made then.
    bool bSavedStateKnown = false;
    int32_t nSavedIndex = -1;
    uint64_t nSavedHash = 0;
    void* pContextItem = nullptr;
    int nContextItemKind = 0;
    int nToolAfterMenu = -1;
    LMatrix<float> mTransform;
    LPrintSettings printSettings;
    // Printing's own: 1 prints the score at its size; blank pages may be
    // left out.
    float fPrintScale = 1.0f;
    bool bSkipBlankPages = false;
    // Voices left out of playback (the active voice always plays).
    bool bVoiceMuted[4] = {false, false, false, false};
    bool bAutoBeam = true;
    bool bMouseOverRadialMenu = false;
    // Whether the last pointer event was inside the view: a preview taken
    // out comes back only under the pointer.
    bool bPointerInside = false;
    // The frame KeepPageOnFrameChange saw last (pixels from the window's
    // top, and the height); none before the control first had a height.
    int nFrameTop = 0;
    int nFrameHeight = 0;
    bool bFrameKnown = false;
    bool bTrackFocus = true;
    LGuiColorRef clrBackground{19 << 8, 157 << 8, 239 << 8};
    int nTabStringInput = -1;
    // Entering the chord-and-lyrics mode collapsed the first stave, so
    // leaving it expands the stave again.
    bool bChordLyricCollapsed = false;
    int nTempoControlValue = 100;
    bool bShortNoteToolUsed = false;
    bool bSelectionBoxActive = false;
    bool bSelectionBoxArmed = false;
    bool bSelectionBoxStartPending = false;
    LPointTemplate<float> ptSelectionBoxOrigin{0, 0};
    LBoundingBox2T<float> rcSelectionBox;
    int nBoxBarFirst = -1;
    int nBoxBarLast = -1;
    MVAccidentalState accidentalState;
    bool bShiftSlideShowSymbol = false;
    bool bStringArticulationShowSymbol = true;
    bool bKeySingleStaffOnly = true;
    bool bInfoTextShown = false;
    LPtr<MVMidiInputCaret> caretMidiInput;

private:
    // Closes the radial menu and settles the running operation before the
    // history moves.
    void PrepareHistoryStep();
    // The commit, scene, controls and auto-save tail of a history step.
    void FinishHistoryStep(MVCommand* command);
};

// A batch of the view's edit road for the lifetime of the scope.
class MVBatchRoad {
public:
    explicit MVBatchRoad(MVEditorView& view) : m_view(view) { m_view.BeginBatch(); }
    ~MVBatchRoad() { m_view.EndBatch(); }
    MVBatchRoad(const MVBatchRoad&) = delete;
    MVBatchRoad& operator=(const MVBatchRoad&) = delete;

private:
    MVEditorView& m_view;
};

// Zoom limits for a backing scale: 10 % to 400 % of a millimetre at 72
// points per inch.
void MVEditorViewZoomLimits(double backingScale, float& minZoom, float& maxZoom);

// Stave heights: the bar's header, body and trailing widths with the room
// of a begin repeat.
float MVBarTotalWidth(const MVBar& bar);

// The editor view a node's tree hangs in; null for a tree outside one
// (printing, export, a dialog's preview).
inline MVEditorView* MVGetNodeEditorView(const LSceneNode& node)
{
    return dynamic_cast<MVEditorView*>(node.GetView());
}
