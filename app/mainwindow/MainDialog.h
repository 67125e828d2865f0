#pragma once

// The application's single main window: the ribbon, the caption strip,
// the score tabs with their score windows, the start background, and the
// commands, keys and document operations that act on the focused score.

#include "app/dialogs/MVDialogHost.h"
#include "app/dialogs/MVMacroKeys.h"
#include "app/editor/MVToolID.h"
#include "app/mainwindow/MVMainDialogMembers.h"
#include "app/mainwindow/MVMainDialogTools.h"
#include "app/mainwindow/MVRecentFiles.h"
#include "app/mainwindow/MVScoreWindow.h"
#include "app/mainwindow/MVToolPalette.h"
#include "app/model/MVPitchConnections.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVScoreTypes.h"
#include "app/playback/MVScoreToMidi.h"
#include "library/core/LProcess.h"
#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "library/sound/LDBDisplay.h"
#include "library/sound/LAudioMixer.h"
#include "library/sound/LSoundMetronome.h"
#include "library/sound/LSoundPlayer.h"
#include "library/views/LViewPianoKeyboard.h"
#include "library/widgets/LCaptionToolbar.h"
#include "library/widgets/LReriruLogoQRBackgroundControl.h"
#include "library/widgets/LTabBar.h"
#include "library/widgets/LPullTab.h"
#include "mac/controls/LCoolButtonContainer.h"
#include "mac/windows/LDragDrop.h"
#include "mac/services/LHelpLinks.h"
#include "mac/drawing/LPaintBackground.h"
#include "mac/windows/LInterWinMessage.h"
#include "mac/windows/LMainWindow.h"
#include "mac/devices/LMidiRecorder.h"
#include "mac/devices/LMidiPlayer.h"
#include "mac/windows/LTimerHandler.h"

class LClipboard;
class LCloud;
class LCocoaMenu;
class LDialogMenu;
class LPopupMenu;
class MVBaseNote;
class MVNote;
class MVOnscreenKeyboard;
class MVTranscriberOwnedWindow;
class MVStave;
struct LGuiColor;
struct LMidiEvent;
class LMacWindow;
class MVBar;
class MVLoadedDataBaseCollection;
class MVEditorView;
class MVPartsDialog;
class MVPopupDialog;
class MVPitch;
class MVScore;
class MVScoreDialog;
class MVScoreSettingsDialog;
struct MVLoadImageFileData;
class PView;

// Control ids of the main window.
constexpr int kMainDialogBackgroundId = 3000;
constexpr int kMainDialogTabBarId = 3001;
constexpr int kMainDialogRibbonId = 1045;
// The command that selects a tool: this plus the tool id.
constexpr int kMainDialogToolCommandBase = 4000;
// The pull tabs of the note tools, the toolbox group and the playback
// controls.
constexpr int kMainDialogNoteToolsPullTabId = 7001;
constexpr int kMainDialogToolboxPullTabId = 7002;
constexpr int kMainDialogPlaybackPullTabId = 7003;
// How long DestroyDialog waits for the MIDI player to stop: steps of
// 100 ms, at most 51 of them.
constexpr unsigned kMainDialogPlayerWaitMs = 100;
constexpr int kMainDialogPlayerWaitSteps = 51;
// Command 1291 + i zooms to entry i of the zoom list.
constexpr int kMainDialogZoomCommandBase = 1291;
// The status bar's part that reads the focused score's zoom.
constexpr int kMainDialogZoomStatusPart = 2;
// Zoom In multiplies the zoom by this, Zoom Out divides by it.
constexpr double kMainDialogZoomStepFactor = kMVZoomStepFactor;
// The break a bar's layout control asks for (the bar's layoutBreak).
enum MVLayoutControlType : int32_t {
    MVLayoutControlNone = 0,
    MVLayoutControlNewSystem = 1,
    MVLayoutControlNewPage = 3,
};
// The playback strip: play, stop, instrument, repeats, play on click,
// metronome and its volume, the time, tempo, tempo scale and the menu
// button of the narrow strip.
constexpr int kMainDialogPlayId = 1041;
constexpr int kMainDialogStopId = 1042;
constexpr int kMainDialogInstrumentId = 1200;
constexpr int kMainDialogRepeatsId = 1104;
constexpr int kMainDialogPlayOnClickId = 1108;
constexpr int kMainDialogMetronomeId = 2045;
constexpr int kMainDialogMetronomeVolumeId = 2046;
constexpr int kMainDialogTimeId = 1201;
constexpr int kMainDialogTempoId = 1202;
constexpr int kMainDialogTempoScaleId = 1210;
constexpr int kMainDialogPlaybackMenuId = 7004;
// The docked keyboard's messages: note down, note up, float, close and
// a layout option changed.
constexpr int kMainDialogKeyboardNoteDownMessage = 11;
constexpr int kMainDialogKeyboardNoteUpMessage = 12;
constexpr int kMainDialogKeyboardFloatMessage = 15;
constexpr int kMainDialogKeyboardCloseMessage = 16;
constexpr int kMainDialogKeyboardDockMessage = 17;
constexpr int kMainDialogKeyboardLayoutMessage = 18;
// The floating keyboard opens this many character rows (of two points)
// below the main window's top, at its right; low enough to end up along
// the bottom of the screen.
constexpr int kMainDialogKeyboardOffset = 243;
// The same for the parts dialog and the score settings dialog.
constexpr int kMainDialogPartsDialogOffset = 243;
constexpr int kMainDialogScoreDialogOffset = 98;

// The number of the main window's own switches (tests).
constexpr int kMVMainDialogSwitchCount = 8;

class MainDialog : public LMainWindow,
                   public MVDialogHost,
                   public LInterWinMessageHandler,
                   public LTimerHandler,
                   public LDragDropHandler,
                   public LMidiPlayerNotify,
                   public LSoundPlayerNotify,
                   public LMidiRecorderNotify {
public:
    MainDialog();
    MainDialog(const MainDialog&) = delete;
    MainDialog& operator=(const MainDialog&) = delete;
    ~MainDialog() override;

    // --- The hosts of the dialogs, the editor and its tools (MVMainDialogHosts.cpp)
    PView* GetHostView() const override;
    PView* GetHostRootView() const override;
    LMacWindow* GetHostWindow() const override;
    MVEditorView* GetFocusedView() const override;
    bool IsAutoFormatNewNotesOn() const override;
    void MoveIMECompositionWindow(const LPointTemplate<int>& point, PView* view) override;
    bool IsInfoBarShown() const override;
    void HideArrowKeyHint() override;
    void SetStatusText(const char* text, int part) override;
    bool IsMidiInputMetronomeOn() const override;
    bool IsMidiTempoModeOn() const override;
    void EndMidiTempoMode() override;
    bool KeepsMidiCaret() const override;
    bool AskStaffPasteCounts(uint32_t selected, uint32_t copied, uint32_t first, uint32_t barCount,
                             uint32_t& newCount, uint32_t& replaced) override;
    void AskPasteClef(const MVScore& score, const LVector<MVBar*>& copied, uint32_t copiedStave, uint32_t targetStave,
                      uint32_t first, uint32_t count, bool& overwrite, bool& keepPitch) override;
    void RefreshPartsDialog() override;
    void RefreshScoreDialog() override;
    bool HasScoreView(const MVEditorView* view) const override;
    MVEditorView* FindScoreView(const MVScore* score) const override;
    void SuspendKeyHandling(bool on) override;
    void MarkPartsDialogClosed(const MVPartsDialog* dialog) override;
    MVScoreDialog* GetScoreDialog() const override;
    bool IsScoreDialogClosed() const override;
    void MarkScoreDialogClosed() override;

    // --- Construction and start-up (MainDialog.cpp) --------------------
    void InitDialog() override;
    void DestroyDialog() override;
    void EnableControls() override;
    // Every argument from argv[1] opens, in order (the "-mpopen" form
    // opens argv[1] as a MIDI file).
    void EvRunArguments(const char* const* argv, int argc) override;
    using LMainWindow::EvRunArguments;
    void EvLoadFile(const char* path) override;
    void EvRecentFileOpen(const char* path) override;
    using LMainWindow::EvRecentFileOpen;
    void EvWindowReady() override;
    // At an installation, on the installation thread while the main
    // thread waits: the desktop's file type, when the user agreed to it.
    static void OnInstall();
    // The options dialog at its first page.
    void CmSettings() override;
    // Becoming the key window hands the focused score the keyboard.
    void EvActivate() override;
    // Messages of the toolboxes' tool, voice and tie buttons and of the
    // keyboards (MVMainDialogMessages.cpp); timers 3 and 9 take the bubble
    // tip away, timer 8 watches the floating keyboard.
    void EvInterWinMessage(int id, long data1, long data2) override;
    void EvTimer(int id) override;
    // Each dropped file opens, in order.
    void EvDropFiles(LDroppedFileData& data) override;
    // One step of DestroyDialog's wait for the MIDI player; false when
    // the window went meanwhile.
    virtual bool WaitForPlayer(unsigned milliseconds) { return Wait(milliseconds); }
    // From the shared "paths" folder; a failure is told once per process.
    void LoadGlyphOutlines();
    inline static bool bGlyphFailureReported = false;

    // --- Commands and keys (MVMainDialogCommand.cpp) -------------------
    void Command(int id, int extra) override;
    // The main-window base's command, for every id of the default branch.
    virtual void BaseCommand(int id, int extra);
    // The focused score at percent of its physical size, and at the scale
    // that fits it to the view; nothing without a focused score.
    void Zoom(int percent);
    void FitZoom();
    // The pull-tab areas (MVMainDialogZoom.cpp): all three shown or
    // hidden, or one flipped; each keeps its setting.
    void CmPulltabShowToolboxes(bool show);
    void CmPullTabNote();
    void CmPullTabToolboxGroup();
    void CmPullTabPlayback();
    // The playback tab's labels for its width: one word when narrow.
    void UpdatePlaybackPullTabText();
    // The ribbon's layout, the tab bar, the background and the panel.
    void LayoutControls(int x, int y, int w, int h) override;
    // The status bar's parts, then the base's bars and the content.
    bool LayoutControls(int w, int h) override;
    // The light colours of the main window's pull tabs.
    static void SetPullTabLightTheme(LPullTabBase& tab);
    // The submenu of "Set Zoom Percentage": 10% first, 400% last.
    void InitSetZoomPercentageMenu();

    // --- The key chain and macros (MVMainDialogKeys.cpp) ----------------
    using LMacKeyDialog<LDialog>::EvKeyDown;
    // The open dialogs, the transcriber, the keyboards, the focused
    // editor view, the macros, then the key map.
    bool EvKeyDown(LKey key) override;
    // Only the transcriber and the keyboards see key-up; only the
    // transcriber sees auto-repeat.
    bool EvKeyUp(LKey key) override;
    bool EvKeyRepeat(LKey key) override;
    bool EvChar(const char* text) override;
    // While an operation types text, keys go through the input method.
    bool IMEControlHasFocus() override;
    void EvIMEChanged(const LKeyIMEEventData& data) override;
    // Runs the key's macro; false when it has none.
    bool ProcessMacroKeyDown(LKey key);
    // "keys.dat" of the user data folder appended to the macros.
    void LoadMacroKeysList();
    // Whether the parts and score-settings dialogs are the key window.
    virtual bool IsPartsDialogKeyWindow() const;
    virtual bool IsScoreDialogKeyWindow() const;
    MVMacroKeysManager macroKeys;

    // --- Layout, playback strip, docked keyboard (MVMainDialogLayout.cpp)
    // The tree of layout cells in the root table, built once.
    void SetupResponsiveLayout();
    void ConstructPlaybackNarrowTable(LGUILayoutTableTemplate<LWindow>& table);
    void ConstructPlaybackWideTable(LGUILayoutTableTemplate<LWindow>& table);
    void InitPlaybackControls();
    // The strip's controls all together.
    void ShowPlaybackControls(bool show);
    // Hidden until docked.
    void InitDockedKeyboard();
    // The content height the note toolbox needs without a scroll bar.
    int GetNoteToolboxUnscrolledHeight() const;
    // The keyboards' messages: notes become MIDI input.
    void EvOnScreenKeyboardDown(int note);
    void EvOnScreenKeyboardUp(int note);
    void EvKeyboardDock();
    void EvEmbeddedKeyboardLayout(int option, bool on);
    // True for the keyboards' message ids, which it handled.
    bool KeyboardMessage(int id, long data1, long data2);

    // --- Keyboards and floating windows (MVMainDialogKeyboards.cpp) -----
    // Flips the keyboard on and off; without a score only the tip.
    void CmOnscreenKeyboard();
    void CloseOnscreenKeyboard();
    void CmKeyboardDocked();
    void CmKeyboardFloat();
    void OpenOnscreenKeyboard();
    void OpenDockedKeyboard();
    // --- The music transcriber (MVMainDialogTranscriber.cpp) -------------
    // Brings an open transcriber forward, else opens a new one.
    void CmMusicTranscriber();
    // The transcriber, not open yet; null when it could not be made.
    virtual MVTranscriberOwnedWindow* NewTranscriberWindow();
    // Message 90: the transcriber hides and the MIDI file loads as a score.
    void EvTranscriberImportScore(const char* path);
    bool bTranscriberSoundCacheInitialised = false;
    void CloseDockedKeyboard();
    // Timer 8: the floating keyboard as MIDI input.
    void WatchOnscreenKeyboard();
    // The user's MIDI input device opened again (else the first that
    // opens), the status shown; true when one is open.
    virtual bool EnableMidiInputDevice();
    // The metronome of MIDI step input, unless playback runs.
    void StartMidiInputMetronome();
    void StopMidiInputMetronome();
    // Without an input device: no pending input, no caret, no metronome.
    void EndMidiStepInput();
    bool bMidiInputMetronomeSounding = false;
    // Beside the main window at offset (character rows) down, kept inside
    // the screen showing the main window.
    void MoveFloatingWindow(LWindow& window, int offset, bool left);
    // Where MoveFloatingWindow puts a window of fw x fh beside main on
    // screen, at backing scale.
    static void FloatingWindowPlace(const LRectangle& main, int fw, int fh, double scale,
                                    const LRectangle& screen, int offset, bool left, int& x, int& y);
    // The keyboard note as the recorder would stamp it: elapsed
    // milliseconds since the keyboard opened, at bpm.
    static LMidiEvent KeyboardNoteEvent(float bpm, uint32_t elapsed, bool down, int note);
    // The tempo input is stamped at (beats of a quarter a minute).
    float GetMidiRecorderTempo() const;
    // Frees replaced child windows at the next turn of the loop, once no
    // event of theirs can still run.
    template <class T>
    void DeleteChildWindowLater(T* object)
    {
        if (!object)
            return;
        DeleteChildWindowSafe(object);
        TimerSet(kMainDialogFreeChildrenTimer, 0);
    }
    static constexpr int kMainDialogFreeChildrenTimer = 100;
    // When the keyboard opened, by the clock below.
    uint32_t nKeyboardOpenedMs = 0;
    uint32_t KeyboardNow() const;
    // The floating keyboard, not open yet; null when it could not be made
    // (tests count them).
    virtual MVOnscreenKeyboard* NewOnscreenKeyboardWindow();

    // --- The score's modeless dialogs (MVMainDialogOpeners.cpp) --------
    // The dialogs have no window of their own yet: closing one only marks
    // it closed.
    void CmParts();
    void ShowPartStaveSettings();
    void OpenPartStaveSettings();
    void CmScoreSettings();
    // Beside the main window, or over the given window at a window
    // position in pixels (the print preview's).
    void OpenScoreSettings();
    void OpenScoreSettings(PView* parentView, int x, int y) override;
    void OpenScoreSettingsAt(PView* parentView, const int* at);
    // Opens the score settings, or brings the open dialog forward (shown
    // again when hidden).
    void ShowScoreSettings() override;
    // Those dialogs, not open yet; null when they could not be made (tests
    // count them).
    virtual MVPartsDialog* NewPartsDialog(MVEditorView* editor);
    virtual MVScoreSettingsDialog* NewScoreSettingsDialog(MVEditorView* editor);
    // The options sheet on the page (MVOptionsPageIndex); true on OK
    // (MVMainDialogOptions.cpp).
    bool CmAudioOptions(int page);
    // The stored MIDI output among the destinations, 0 when unset or gone.
    static int GetMidiOutIndex();
    // After the sheet's OK; before: the input device index when it
    // opened (GetUserMidiInputDeviceIndex).
    void ApplyMidiInputChoice(int before);
    // The drum kit map and the tuning of the selected stave: the one stave
    // of the bar selection, else the focused note head's; other staves get
    // the guidance instead.
    void CmDrumkitMapEdit();
    void CmEditSelectedTuning();
    MVStave* GetSelectedStave() const;
    // Modal: the selected notes' colour, the four voice colours, the
    // chord names' default font and every chord's; Cancel adds no step.
    void CmPitchColor();
    void CmVoiceColor();
    void CmChordFontstyle();
    // The note and voice colour dialogs join with the score dialogs: until
    // then each records its opening and answers Cancel. True on OK with the
    // chosen colour, or the four voice colours.
    virtual bool RunPitchColorDialog(LGuiColor& colour);
    virtual bool RunVoiceColorDialog(LGuiColor* colours);
    // The tutorial page of the maker's site at its topic.
    void CmVideoGetStarted();
    void CmVideoChords();
    void CmVideoVSTi();
    void CmVideoTranscriber();

    // --- Control state (MVMainDialogControls.cpp) ----------------------
    // Menu items remember what they show: a call for the state they show
    // already reaches no menu.
    void EnableMenuItem(int id, bool enable) override;
    void CheckMenuItem(int id, bool check) override;
    void EnableMenuItemList(const int* ids, bool enable) override;
    void EnableMenuItemRange(int first, int last, bool enable) override;
    void EnableMenuItems(const int* ids, bool enable) override;
    void CheckMenuRadioItem(int first, int last, int checked) override;
    // The beam-break items 4108-4112 together.
    void EnableBeamItems(bool enable);
    // The playback strip's beat unit (7: none), dots, BPM and speed.
    void UpdateTempoControl(MVNoteType beat, unsigned dots, unsigned bpm, unsigned scale);
    // Voice 0-3 checked in the menu, the other three not; above 3 nothing.
    void UpdateActiveVoice(unsigned voice);
    // Every remembered state unknown again.
    void ForgetControlStates();
    // An item of the ribbon and the menu of the same id.
    void ControlEnableItem(int id, bool enable);
    void ControlEnableToolBarItem(int id, bool enable);
    void ControlCheckToolBarItem(int id, bool check);
    void ControlEnableCaptionButton(int id, bool enable);
    // True when states[id] holds the state already; else it is stored.
    static bool IsControlStateCached(unsigned char* states, int id, bool on);
    static constexpr int kMainDialogControlStateIds = 8192;
    unsigned char menuEnableStates[kMainDialogControlStateIds] = {};
    unsigned char menuCheckStates[kMainDialogControlStateIds] = {};
    unsigned char captionEnableStates[kMainDialogControlStateIds] = {};
    const void* pControlStateMenuBar = nullptr; // compared only
    int nZoomControlState = -1;
    int nZoomPositionShown = -1;
    int nDrumNoteheadImage = -1;
    int nActiveVoiceShown = -1;
    int nToolboxVoiceShown = -1;
    char szTempoScaleText[32] = {};
    // Calls that changed a control, counted since the window opened.
    unsigned long nControlChanges = 0;

    // --- What the editor view reaches of the window --------------------
    // Refreshes the controls that follow the view's score; nothing for a
    // view that is not the focused one.
    void UpdateControlsFromScore(MVEditorView* view) override;
    // The window title names the focused score (its file, else its tab),
    // with the unsaved mark while it differs from what was saved.
    void UpdateCaption();
    // Brings the panel and the focused score window on screen and lays
    // them out again; nothing without a focused window.
    void UpdateScoreWindow() override;
    // Makes the tool current and hands it to the focused view; without a
    // focused score only the family's ribbon image follows the tool
    // (MVMainDialogTools.cpp).
    void SetTool(MVToolID tool, long extra) override;
    // The family's ribbon image and remembered tool.
    void SetDefaultNotation(MVToolID tool);
    // The three note items change their check together: true for those.
    bool IsNoteToolbarItemCheck(int item, bool check);
    // Selects the note or rest entry tool of the note type.
    void SetNoteTool(MVNoteType type, bool rest) override;
    // The tool menus under their ribbon buttons; without a focused score
    // the guidance about opening one (MVMainDialogTools.cpp).
    void CmNotesMenu();
    void CmRestsMenu();
    void CmBeamsMenu();
    void CmDynamicsMenu();
    void CmDynamicAccentsMenu();
    void CmOctaveMarkMenu();
    void CmPedalLineMenu();
    void CmRelationshipsMenu();
    void CmVoltaMenu();
    void CmLyricsMenu();
    // Shows a tool menu at the pointer; its choice comes back as a command.
    virtual void ShowToolMenu(LCocoaMenu& menu);
    // The More Symbols items of the menu bar follow the pitch (null for
    // none) and its note: the groups enabled, the checks set.
    void UpdateMoreSymbols(const MVPitch* pitch);
    void UpdateMoreSymbolsAccidental(const MVPitch* pitch);
    void UpdateMoreSymbolsGlissando(const MVPitch* pitch);
    void UpdateMoreSymbolsShiftSlide(const MVPitch* pitch);
    void UpdateMoreSymbolsString(const MVPitch* pitch);
    void UpdateMoreSymbolsDuration(const MVBaseNote* note);
    void UpdateMoreSymbolsDots(const MVBaseNote* note);
    void UpdateMoreSymbolsGraceNote(const MVBaseNote* note);
    void UpdateMoreSymbolsArpeggio(const MVBaseNote* note);
    void UpdateMoreSymbolsArticulation(const MVBaseNote* note);
    void UpdateMoreSymbolsSlide(const MVBaseNote* note);
    void UpdateMoreSymbolsTremolo(const MVBaseNote* note);
    // The More Symbols popup's submenus, each appended to the menu with
    // the pitch's or note's state checked.
    void AddAccidentalsMenu(LPopupMenu& menu, const MVPitch& pitch);
    void AddDurationMenu(LPopupMenu& menu, MVNoteType type);
    void AddDotsMenu(LPopupMenu& menu, const MVNote& note);
    void AddGraceMenu(LPopupMenu& menu, const MVNote& note);
    void AddArpeggioMenu(LPopupMenu& menu, const MVNote& note);
    void AddArticulationMenu(LPopupMenu& menu, const MVNote& note);
    void AddSlideMenu(LPopupMenu& menu, const MVPitch& pitch);
    void AddGlissandoMenu(LPopupMenu& menu, const MVPitch& pitch);
    void AddTremoloMenu(LPopupMenu& menu, const MVNote& note);
    // Writes the MIDI input status into status bar text slot 1.
    void UpdateMidiStatus() override;
    // Stops playback.
    void CmStop() override;
    // --- Playback (MVMainDialogPlayback.cpp) ------------------------------
    void CmPlay();
    void CmPlayStop();
    void CmPlayRepetition();
    void CmPlayPitchOption();
    // Ids 1261-1272: the current score's tempo scale; false for other ids.
    bool TempoScaleCommand(int id);
    void mpntfStop(bool finished) override;
    void mpntfTime(LSoundTime time, long value) override;
    void mpntfEvent(long record) override;
    void FinishPlay();
    void ClearHotPitchs();
    bool HighlightNote(int record);
    void ScrollPlaybackView(uint32_t barIndex);
    void UpdateTimeDisplay(const LSoundTime& time);
    void ResetSoundTime();
    // Timer 1 (16 ms): the highlight follows the player.
    void FollowPlayback();
    void PlayPitchStop();
    static constexpr int kMainDialogFollowTimer = 1;
    static constexpr int kMainDialogPreviewTimer = 2;
    static constexpr unsigned kMainDialogFollowMs = 16;
    static constexpr unsigned kMainDialogPreviewMs = 500;
    // The player that sounds; midiPlayer answers for it while idle.
    LMidiPlayer player;
    LMidiSong playSong;
    LArray<MVMidiEventData> playRecords;
    uint32_t nPlayRecordCount = 0;
    LVector<MVPitch*> hotPitches; // newest last
    LVector<uint32_t> trackCursors;
    MVScoreWindow* pPlayingScoreWindow = nullptr; // not owned
    bool bSceneDirty = false;
    // Repeats tips shown since the window was built.
    int nRepeatsTipShown = 0;
    // --- Metronome click tracks (MVMainDialogMetronome.cpp) ----------------
    LSoundSource OpenMetronomeSource(int rate, unsigned char channels, long long length);
    LSoundSource OpenMetronomePlaybackSource(int rate, unsigned char channels, long long length,
                                             const LList<LTempoChange>& tempos);
    // The song's tempo changes at whole quarter notes, in order.
    void BuildMetronomeTempoList();
    // A level in dB as a gain: -127 and below -126 silence, at most 127.
    static float MetronomeLevelGain(int dB);
    static int MetronomeSetting(const char* key, int fallback);
    bool GetMetronomeSoundFolder(char* out) const;
    LSoundSource OpenMetronomeClicks(LMetronomeMultiTempoSource& track, int rate, unsigned char channels,
                                     long long length);
    LList<LTempoChange> metronomeTempos;
    // Where the click files are read; empty: the shared data's "sounds".
    char szMetronomeSoundFolder[260] = {};
    // Texts the playback last showed, for tests and the strip.
    char szTimeDisplayText[64] = {};
    // --- The metronome along with playback (MVMainDialogMetronome.cpp) -----
    void StartPlaybackMetronome();
    // The step-input clicks at the settings' tempo; false (after the
    // alert) when they cannot start.
    bool StartMetronomeSound();
    void CmMetronomeMidiInput(bool on);
    // Exchanges the clicks while they sound: a new tempo list or level.
    void RestartPlayback();
    void CmMetronomePlayback(bool on);
    // Timer 5: the master level moved.
    void MetronomeAdjustMasterVolume();
    void StopMetronomeSound();
    void ChooseMetronomeOutput();
    void ShowMetronomeStartError(const char* title);
    static constexpr int kMainDialogMetronomeLevelTimer = 5;
    static constexpr int kMainDialogMetronomeMixerId = 1;
    // The mixer first: the player reads it until the player is gone.
    LAudioMixer metronomeMixer{true};
    LSoundPlayer metronomeSound;
    int nMetronomeMixerId = -1;
    // Tests and tools: an ALSA PCM name (or "virtual:") for the clicks in
    // place of "Player"/"Device".
    char szMetronomeOutputName[260] = {};
    // --- Playback controls and menus (MVMainDialogPlayback.cpp) -------------
    void EnablePlaybackControls();
    void CmPlayMenu();
    void CmPlaybackTempoScaleMenu();
    void CmMidiPerformanceModeToggleMenu(const LPoint* point);
    void CmMuteVoice(int voice);
    bool bPlayable = false;
    // On the main thread, each MIDI input event: note events go to the
    // focused view's step input while MIDI input is on; playback stops.
    void AddMidiInputEvent(const LMidiEvent& event);
    // The tempo step input measured over its last two bars (0: none);
    // two estimates that agree lock the recorder's tempo.
    void UpdateEstimatedMidiInputTempo(float bpm) override;
    // --- MIDI input devices (MVMainDialogMidiInput.cpp) -------------------
    void mrntfEvent(long device, LMidiEvent event, LSoundTime time) override;
    void mrntfTime(long device, LSoundTime time) override;
    // -1: none chosen or not there; INT_MAX: the on-screen keyboard.
    int GetUserMidiInputDeviceIndex() const;
    bool OpenMidiDevice(int index, double bpm);
    void UpdateMidiControls();
    // Timers 6 and 7: a device came (3 s after) or went (1 s after).
    void CmAudioDeviceAdded();
    void CmAudioDeviceRemoved();
    // The recorder's device when it was last opened (-1 none).
    int nMidiInputDevice = -1;
    bool bMidiInputTempoLocked = false;
    // Sounds the object when playing at placement is on.
    void PlayObject(const MVPitch& pitch) override;
    void PlayObject(const MVChord& chord) override;
    void PlayObject(const MVBaseNote& note) override;
    virtual void PlayPitch(const MVPitch& pitch);
    // A chord symbol's notes, ended by the preview timer as a pitch's are.
    virtual void PlayChord(const MVChord& chord);
    // Every pitch of a note together (a chord entered from a keyboard).
    virtual void PlayNote(const MVBaseNote& note);
    template <class T>
    void PlayPreview(const T& object);
    // A line in the info bar with one button that sends a command (-1 for
    // none) or opens a help topic.
    void ShowInfoBar(const char* text, const char* button, int command) override;
    // A line with a link that sends a command and a button that closes.
    void ShowInfoBarLink(const char* text, const char* link, int command, const char* button) override;
    // The select command: the pitch radial menu on the focused view's
    // selected pitch.
    void CmSelect();
    // 1 when the folder of path has room for size bytes; 0 when it has not
    // (the user gave up), 3 with another target in newPath (260 bytes).
    int CheckDiskSpaceEnough(PView* parent, const char* path, unsigned long size, char* newPath) override;
    // The free bytes of a folder's volume for CheckDiskSpaceEnough; null
    // asks the volume itself (tests put a stand-in here).
    uint64_t (*pDriveFreeSpaceBytes)(const char* folder) = nullptr;
    // The first pair of the filter list whose pattern is "*" + ext, in
    // any case, as a one-pair list in out (260 bytes); false and out empty
    // without one.
    static bool ExtractSingleFilter(char* out, const char* list, size_t length, const char* ext);
    // The main window's feature switches (MVMainDialogSwitches.cpp): all
    // off, asked as MVSettings' are.
    static bool IsSVarTemplateBtnOn();
    static bool IsSVarNoSignatureOn();
    static bool IsSVarPasteShortcutOn();
    static bool IsSVarMeasureNumberOn();
    static bool IsSVarObjectSelect();
    static bool IsSVarSnareTemplateOn();
    static bool IsSVarSnareMenuOn();
    static bool IsSVarKeyInsertPitchOn();
    // True when nothing is at the path, or the user lets it be replaced.
    bool TestFileOverwritable(PView* parent, const char* path) override;

    // --- Prompts --------------------------------------------------------
    // Tells that the tool needs an open score, offering a new score or the
    // open panel.
    virtual void ShowDialogOpenScore(const char* tool);
    // Runs a choice dialog modally: the chosen id, -1 when cancelled.
    virtual int RunDialogMenu(LDialogMenu& menu);
    // The ribbon's tip that the tool needs a score, at the item of the kind.
    void ShowTipOpenScore(const char* tool, int kind);
    // The tip at an edit command's button that it has nothing to act on.
    virtual void ShowEditButtonInfo(int command);

    // --- Score windows and tabs (MVMainDialogTabs.cpp) -----------------
    // A new, hidden score window with an empty score and a tab
    // "Unsaved Score".
    MVScoreWindow* NewScoreWindow();
    // An auto-save path in "Session" that no file and no open score uses.
    void GetUniqueAutoSavePath(char* path, const char* format);
    // MVInitEmptyScore (MVScoreTemplates.h).
    static void InitEmptyScore(MVScore& score, MVStaffType type);
    void SetFocusedScore(MVScoreWindow* w);
    void CloseScoreWindow(MVScoreWindow* w);
    void UpdateTabsSuperscript();
    void CmTabSelect();
    void CmTabClose();
    void CmTabCloseCurrent();
    void CmTabNext();
    void CmTabPrevious();
    MVScoreWindow* GetFocusedScoreWindow() const { return pFocusedScoreWindow; }
    // The open scores into the session file of the "Session" folder;
    // true when it was written whole.
    virtual bool SaveSession();
    // The score window the MIDI player plays; closing it stops playback.
    MVScoreWindow* pPlayedScoreWindow = nullptr; // not owned

    // --- Loading (MVMainDialogLoad.cpp) ---------------------------------
    // By extension: native, MIDI, MusicXML; anything else is reported.
    void Load(const char* path);
    void LoadDuveziz(const char* path);
    bool LoadMidi(const char* path, bool addToRecent);
    void LoadMusicXML(const char* path, bool document);
    // True when the caller must not load the file: it is open already.
    bool LoadAlreadyLoaded(const char* path, bool askReload);
    // A score image through the recognition service, as a MusicXML file.
    void LoadImageFile(const char* path);
    // The network test and the recognition service in a progress dialog;
    // tests replace them.
    virtual bool IsInternetConnected();
    virtual LProcessResult RecognizeImage(MVLoadImageFileData& job);
    // An example as an unsaved copy: no file path, its file only read.
    void LoadExample(const char* path, bool front);
    // An auto-save file in a new window tied to the score's own file.
    void LoadAutoSave(const char* autoSavePath, const char* scorePath);
    void OpenSampleScore(bool front);
    void OpenGuitarSampleScore(bool front);
    void OpenDrumSampleScore(bool front);
    // Commands 2207-2209: the example of the staff type, when it is there.
    void CmSampleFileLoad(MVStaffType type);
    // The samples, unless a score is focused or "Runs" is above 2.
    void OpenStartupScore(bool front);

    // --- Session and recent files (MVMainDialogSession.cpp) -------------
    // What the unclosed-file question answered, over one session's entries.
    struct MVSessionAnswers {
        bool bOpen = true;
        bool bSameForAll = false;
    };
    bool SaveSession(const char* path);
    // True when the file was there, locked and a session's (whatever its
    // entries led to).
    bool LoadSession(const char* path);
    bool LoadLastSession();
    // One entry: the auto-save offer, then the unclosed score.
    void LoadSessionEntry(const char* scorePath, const char* autoSavePath, MVSessionAnswers& answers);
    // The legacy recent files into the settings list, once.
    void MigrateRecentFiles();
    // Commands 1054-1063: record n of the legacy list.
    void OpenRecentFile(int n);

    // --- New, open, save and close (MVMainDialogFiles.cpp) --------------
    void CmNew(bool wizard, MVStaffType type, const LSizedArray<MVClefType>* clefs);
    bool CmOpen();
    // The MusicXML file or the score image of an open panel.
    void CmImportMusicXML();
    void CmImportImage();
    // An image placed in the score: offered only as an experiment.
    void CmAddImage();
    bool CmSave();
    bool CmSaveAs(bool nativeOnly);
    void CmSaveScore();
    bool Save(MVScoreWindow* window);
    bool SaveAs(MVScoreWindow* window, const char* path);
    void CmClose();
    // Asks about every modified score; false keeps the program running.
    bool CmCancel() override;

    // --- Undo and redo ---------------------------------------------------
    void CmUndo();
    void CmRedo();

    // --- Selection and measure commands (MVMainDialogMeasures.cpp) -------
    // Each checks the focused view's bar selection against the score's
    // current bar count first: a selection left over from an undone edit
    // never reaches a bar that is gone.
    void CmDelete();
    void CmCursorTool();
    void CmCancelOp();
    void CmSelectAllBars();
    void CmInsertBar(bool after);
    void CmAppendBar();
    void CmDeleteBar();
    void CmMoveBar(int command);
    void CmSetBarLayoutControl(MVLayoutControlType type);
    void CmTranspose();
    // The tip at the measure buttons that a bar must be selected first;
    // recorded until the guidance joins the window.
    virtual void ShowMeasureButtonInfo();

    // --- Note and pitch properties (MVMainDialogNoteCommands.cpp) -------
    // Each acts on the focused view's selected pitch through the view's
    // edit operations; without a focused score, or (unless told) without
    // a selected pitch, nothing happens.
    void CmSetAccidental(MVAccidentalType type);
    // Nothing when the note has that type or dot count already.
    void CmSetDuration(MVNoteType type);
    void CmSetDots(unsigned dots);
    void CmAddGraceNote(MVGraceNoteType type);
    void CmCnvtToGraceNote(MVGraceNoteType type);
    void CmSetArpeggio(MVArpeggioType type);
    void CmSetIndeterminateSlide(MVSlideType slide, MVLineType line);
    void CmSetShiftSlide();
    void CmRemoveGlissando();
    void CmSetGlissando(MVGlissandoType type);
    void CmSetTremolo(MVTremoloType type);
    // Without a selected pitch: the More Symbols tip on the notation tab.
    void CmSetArticulation(MVAccentType type);
    void CmRemoveStringArticulation();
    void CmSetStringArticulation(MVStringArticulationType type);
    // Groups above 8 do nothing.
    void CmSetNotehead(int group);
    void CmSetPitchParenthesis();
    // Without a pitch to tie: the tie tip at the note toolbox's item.
    void CmToggleTieSingle();
    void CmToggleTieMultiple();
    // Needs no selected pitch: the view's active voice, shown.
    void CmSetVoice(int voice);
    // The note toolbox's tip that a tie needs a host note, at the item.
    void ShowTieTip(int item);

    // --- Layout and display (MVMainDialogDisplayCommands.cpp) ----------
    void CmAutoLayout();
    void CmAutoLayoutBar();
    void CmAutoLayoutWithOption();
    void CmAutoLayoutToggle();
    void CmAutoFormat();
    // Re-fits the view even when the arrangement is the score's already.
    void CmPageAlign(MVPageAlignmentType alignment);
    void CmChordDisplay(int mode);
    // Each adds an undo step only for a value other than the score's.
    void CmPartLabelRepetition(int value);
    void CmPartFullLabelRepetition(int value);
    void CmClefRepetition(int value);
    void CmKeyRepetition(int value);
    void CmTimeRepetition(int value);
    void CmHideAllEmptyStave(bool hide);
    // The new state; false without a score.
    bool CmBeamAutoMode() override;
    bool IsBeamAutoMode() const;
    // Before printing or exporting: 'othr' when the score is not a single
    // empty stave; else the answer (1 compact, 2 cancel, 3 normal), and for
    // 1 the stave collapsed for the run. The score's saved mark is kept.
    int TryEnterChordLyricsMode(MVEditorView& view) const;
    // Undoes what entering did; a stave the user had collapsed stays so.
    void LeaveChordLyricsMode(MVEditorView& view) const;
    // The chord-and-lyrics mode's shift of what hangs on the stave; a
    // seam for tests.
    void ShiftStaveAttachedObjects(MVScore& score, unsigned stave, float delta) const override;
    // The tie tip last shown at the note toolbox, and its item.
    char szToolboxTip[260] = {};
    int nToolboxTipItem = 0;

    // --- Tempo (MVMainDialogTempoCommands.cpp) ----------------------------
    // The tempo range: the selected bars, else the whole score; f is
    // kMVIndexNone without bars.
    void GetTempoRange(const MVEditorView& view, unsigned& first, unsigned& count) const;
    // Over more than one tempo in the range asks whether to change them
    // all: 0 when there is one tempo (nothing asked), else the answer: 1
    // change all, 2 cancel, 3 only the first bar.
    int AskMultipleTempos(const MVEditorView& view, unsigned first, unsigned count);
    // The range a tempo command changes, asked as above and its first bar's
    // timing brought up to date; false after Cancel.
    bool TempoTargetRange(MVEditorView& view, unsigned& first, unsigned& count);
    // The beat-unit choices 1221-1227 and 1231-1237 and the presets
    // 1241-1248; false for other ids and after Cancel.
    bool TempoBeatDurationCommand(unsigned id);
    bool TempoBPMCommand(unsigned id);
    void CmEditTempo();
    void CmPlaybackTempo();
    // The tempo button's icon and text, rewritten only when they change.
    void UpdateTempoBeatDuration(MVNoteType value, unsigned dots);
    void UpdateTempoBPM(unsigned bpm);
    // The button text last written; writes counted since the window opened.
    char szTempoBPMText[32] = {};
    unsigned long nTempoButtonWrites = 0;
    // The image the tempo button shows; 0 before the first.
    int nTempoButtonIcon = 0;

    // --- Drums, tablature and chords (MVMainDialogDrumCommands.cpp) -------
    bool DrumNoteInstrumentCommand(unsigned id);
    bool DrumMapSelectCommand(unsigned id);
    // The drum notehead of a pitch on a percussion stave; 9 for any other.
    int GetDrumkitNotehead(const MVScore& score, const MVPitch& pitch) const;
    void CmBlankSnareDrum();
    void CmNewVoiceAndGuitarScore();
    void CmNewChord();
    void CmShowFretboard();
    void CmShowPanelStringNum(int count);
    void CmGuitarTab();
    void CmDrumTab();
    void CmHelptab();
    // The toolbox group follows the tool; the call is also recorded.
    void SelectToolboxTool(int tool);

    // --- Metronome volume popup (MVMainDialogMetronomePopup.cpp) --------
    // fromPanel: the playback panel's button (2046), else the MIDI menu's
    // item (2049), which first shows the toolbar's first tab.
    void CmMetronomeVolumePopup(bool fromPanel);
    // Where the popup of w x h goes, in screen pixels; false when its
    // button is nowhere to be seen.
    bool MetronomePopupPlace(bool fromPanel, int w, int h, int& x, int& y);
    // The popup open now; null when none is.
    MVPopupDialog* pMetronomePopup = nullptr;

    // --- Cloud storage (MVMainDialogCloud.cpp) ---------------------------
    void CmSaveToDropBox();
    void CmDownloadFromDropBox();
    void CmSaveToGoogleDrive();
    void CmDownloadFromGoogleDrive();
    // Signs in when needed, then the focused score saved and uploaded to
    // the folder the user picks, or a chosen score downloaded and opened.
    virtual void SaveToCloud(LCloud& cloud);
    virtual void DownloadFromCloud(LCloud& cloud);

    // --- Export (MVMainDialogExport.cpp) ---------------------------------
    void CmExport();
    void CmExportPDF();
    // The ribbon's Export drop-down menu.
    void CmExportMenu();
    // By extension; 0 done, 0x80010001 unknown format, -65535 failed save.
    int Export(const char* path);
    // 0 done; -65535 cancelled; 0x80000000 failed (after its alert).
    int ExportPDF(PView* parent, const char* path, MVEditorView& view, bool scorePage) override;
    int ReportSuccessForExport(const char* path, const char* message, bool flag);
    // "Export MIDI" (midi) and "Export Audio": the save panel, then the
    // export of the chosen path.
    void ExportAudio(bool midi);
    // The focused score as a MIDI, WAV or MP3 file in the progress window,
    // run a second time after the disk-space choice; the job's result
    // (0 done, 1 stopped, 2 failed).
    int ExportAudio(const char* path);
    static void AppendFilter(LStringLongTemplate<char>& out, const char* list);
    void GetAllOutputFilter(LStringLongTemplate<char>& out);
    void CmExportImage();
    // The image formats that can be written, as filter pairs.
    void GetImageFilter(LStringLongTemplate<char>& out);
    // An exact extension of the audio list, ignoring case; a path without
    // an extension is none.
    static bool IsAudioFormatForOutput(const char* path);
    // Every page as an image file; the result as Export returns it.
    int ExportImage(const char* path);
    void CmImportMidi();

    // --- Printing (MVMainDialogPrint.cpp) --------------------------------
    void CmPrint();
    void CmPrintPreview();
    // False when cancelled or when nothing was printed.
    bool Print(PView* parent, MVEditorView& view) override;
    static void TransformPageOnPaper(LMatrix<float>& m, const MVEditorView& view, float pageWidth,
                                     float pageHeight);

    // --- Drop-down menus (MVMainDialogPopupMenus.cpp) -------------------
    // Each builds its menu afresh and shows it; without a score most give
    // the guidance about opening one instead.
    void CmPlaybackHamburgerMenu();
    void CmNewDropdownMenu(const LPoint* point);
    void CmNewTablatureDropdownMenu(const LPoint* point);
    void CmBlankDrumMenu(const LPoint* point);
    void CmOpenRecentMenu();
    void CmSaveExportMenu();
    void CmPrintMenu();
    void CmCloudDropdownMenu(const LPoint* point);
    // Command 1357: the focused score, saved first, by e-mail or FTP
    // (MVSendFile.cpp).
    void CmSendToEmail();
    void CmAutoLayoutMenu();
    void CmShowAutoFormatList();
    void CmPlaybackTempoMenu();
    void CmVoiceMenu(const LPoint* point);
    void CmAddMeasureMenu(const LPoint* point);
    void CmSignatureMenu(const LPoint* point);
    void CmBarLineRepeatMenu(const LPoint* point);
    void CmBarlineMenu();
    void CmMoreSymbolsMenu(const LPoint* point);
    void CmChordDisplayMenu(const LPoint* point);
    void CmPanelStringNumMenu();
    void CmKeyboardMenu();
    void CmDrumInstrumentsDropdownMenu(LPoint* point);
    void CmDrumkitMapDropdownMenu();
    void CmDrumsNoteheadMenu(const LPoint* point);
    // Left edge at the window point when one is given, else at the pointer.
    virtual void ShowPopupMenu(LCocoaMenu& menu, const LPoint* point);
    // The ids of the drum kit maps behind items 2058-2062; -1 for none.
    static constexpr int kMainDialogDrumKitMapItems = 5;
    int nDrumKitMapMenuIds[kMainDialogDrumKitMapItems] = {-1, -1, -1, -1, -1};

    // --- Guidance (MVMainDialogGuidance.cpp) ------------------------------
    void ShowInfoBarChordDisplayModeChangeAll() override;
    void ShowInfoBarChordDisplayModeHideDiagram() override;
    void ShowInfoBarFretGuide() override;
    void ShowInfoBarDrumInstrumentGuide() override;
    void ShowNumNtnChangeInfoBar() override;
    void ShowInfoBarLeftRightKeys() override;
    void ReplaceStickyHint();
    void ShowInfoBarRadialMenu() override;
    void ShowSemitoneChangeInfobar();
    void ShowInfobarStemShortcut();
    void ShowSaveButtonInfo();
    void ShowDrumsButtonInfo(int command);
    void ShowTuningButtonInfo();
    void ShowRightToolbox();
    // A tip at the ribbon item, taken away by timer 9 after 2 seconds.
    void ShowRibbonTip(int item, const char* text);
    // A hint counter from the settings: decimal digits only, else 0.
    static int ReadGuidanceCounter(const char* name);
    // The ribbon item the last tip pointed at.
    int nRibbonTipItem = 0;
    bool bArrowKeyHint = false;
    bool bStemShortcutSwitch = false;

    // --- Clipboard (MVMainDialogPaste.cpp) ------------------------------
    // The Edit commands Cut and Copy: the focused view's selection, or a
    // tip when it holds nothing to copy (the shortcut reaches them while
    // the menu item is grey).
    void CmCut();
    void CmCopy();
    // The Edit command Paste: the first of the editor's clipboard types on
    // the pasteboard decides which paste runs.
    void CmPaste() override;
    void CmBarPaste(LClipboard& clipboard);
    void CmStaffPaste(LClipboard& clipboard);
    void CmSelectedPaste(LClipboard& clipboard);
    // The stave the staff data was copied from; -1 without one.
    unsigned GetCopiedStaffIndex() const override;
    // The bars of the staff data; bars is replaced only when one was read.
    void GetCopiedBars(LVector<MVBar*>& bars) override;
    // Everything else of the staff data, moved into loaded by Assign.
    void GetCopiedData(MVLoadedDataBaseCollection& loaded) override;

    // --- State ------------------------------------------------------------
    MVScoreWindowPanel scoreWindowPanel;
    LTabBar tabBar;
    LReriruLogoQRBackgroundControl startBackground;
    LCaptionToolbar captionToolbar;
    MVScoreWindow* pFocusedScoreWindow = nullptr;
    MVEditorView* pFocusedView = nullptr; // the focused score window's; not owned
    MVToolID nToolID = kMVToolSelection;
    // The remembered tool of each tool group: select, note, rest, dynamics,
    // accent, octave line, pedal line, relationship, volta.
    int nGroupTools[9] = {3, 14, 15, 37, 45, 118, 123, 24, 52};
    // The ribbon item last checked for a tool.
    int nCheckedToolBarItem = 0;
    MVPartsDialog* pPartsDialog = nullptr; // owned; null while none
    MVScoreDialog* pScoreDialog = nullptr; // owned; null while none
    LMacWindow* pWindow = nullptr;         // the window object (this)
    PView* pView = nullptr;                // its root view once it exists
    bool bFirstStart = true;
    // The legacy recent-file records; empty but during the migration.
    LList<MVRecentFile> recentFiles;
    bool bPlayNoteAtPlacement = true;
    bool bPlaybackAvailable = false;
    bool bPlayRepeats = true;
    bool bPlaying = false;
    bool bKeyHandlingSuspended = false;
    bool bScoreDialogClosed = true;
    bool bPartsDialogClosed = true;
    bool bHideToolboxes = false;
    bool bShowRadialMenu = true;
    bool bShowNoteTools = true;
    bool bShowToolboxGroup = true;
    bool bShowPlayback = true;
    bool bPlaybackControlsShown = true;
    bool bMetronomeEnabled = false;
    bool bTranscriberUsed = false;
    bool bKeyboardDocked = false;
    int nTempoBeatDuration[2] = {7, -1};
    int nTempo = 0;
    int nLastScrolledPlaybackPosition = -1;
    int nPlaybackMetronomePosition = -1;
    int nLastDrumMap = -1;
    int nChordDisplayGuidance = 0;
    float fMidiInputTempoEstimate[2] = {5.0f, 120.0f};
    // 400% down to 10%, filled by InitDialog.
    LVector<int> zoomPercentages;
    // The Help menu's links (commands 9021 and on).
    LHelpLinks helpLinks;
    // Playback, the recorder and the audio player (MVMainDialogMembers.h).
    MVMidiPlaybackState midiPlayer;
    LMidiRecorder midiRecorder;
    LAudioMixer audioMixer{false};
    LSoundPlayer soundPlayer;
    LSndTimeDisplay timeDisplay; // the strip's read-out 1201
    MVNoteToolbox noteToolbox;
    MVToolboxGroup toolboxGroup;
    MVOwnedWindow* pTranscriberWindow = nullptr; // owned
    MVOwnedWindow* pKeyboardWindow = nullptr;    // owned
    LEmbeddedWindow* pDockedKeyboardWindow = nullptr;   // owned
    // The docked keyboard's keys, A0 to C8 from octave 4.
    LViewPianoKeyboardKeyRange dockedKeyboardRange;
    bool bKeyboardShown = false;
    bool bDockedKeyboardCaption = true;
    bool bDockedKeyboardPanel = true;
    // The flat buttons of the playback strip.
    LCoolButtonContainer coolButtons;
    // The layout cells, owned by the root table; null before the tree is
    // built and after DestroyDialog.
    LGUILayoutDrawerTemplate<LWindow>* pTabBarDrawer = nullptr;
    LGUILayoutDrawerTemplate<LWindow>* pNoteToolboxDrawer = nullptr;
    LGUILayoutCellTemplate<LWindow>* pNoteToolboxCell = nullptr;
    LGUILayoutCellTemplate<LWindow>* pScorePanelCell = nullptr;
    LGUILayoutDrawerTemplate<LWindow>* pPlaybackDrawer = nullptr;
    LGUILayoutResponsiveSwapCellTemplate<LWindow>* pPlaybackSwapCell = nullptr;
    LGUILayoutCellTemplate<LWindow>* pDockedKeyboardCell = nullptr;
    LGUILayoutDrawerTemplate<LWindow>* pToolboxGroupDrawer = nullptr;
    // Whether the areas were last laid out for a focused score.
    bool bLayoutAreasForScore = false;
    // The window's colour where no area covers the content.
    LPaintBackground contentBackground;
    LPullTabVertical noteToolsPullTab;
    LPullTabVertical toolboxPullTab;
    LPullTab playbackPullTab;
    // The glyph folder's first failure, reported once.
    LStringLongTemplate<char> glyphLoadReport;
    bool bExportRunning = false;
    bool bInitialised = false;
    // Counters of created scores by the type of their first stave.
    int nStandardScoreOpen = 0;
    int nTablatureScoreOpen = 0;
    int nDrumScoreOpen = 0;
    int nNumberedScoreOpen = 0;
    // The file the last export wrote (command 2012 reveals it).
    char szLastExportedFile[260] = {};
    // What the controls last showed of the focused view.
    int nTempoControlValue = 0;
    bool bKeySingleStaffOnlyChecked = false;
    // The tool bar's "Auto Format New Notes" toggle (item 1071).
    bool bAutoFormatNewNotes = false;
    // The info bar's line.
    char szInfoBarText[260] = {};
    char szInfoBarButton[260] = {};
    int nInfoBarCommand = 0;
    bool bInfoBarShown = false;
    // The hints that stay over other commands until their own button ends
    // them: fret guide, automatic formatting, semitone keys, radial menu.
    bool bInfoBarFretGuide = false;
    bool bInfoBarAutoFormat = false;
    bool bInfoBarSemitone = false;
    bool bInfoBarRadialMenu = false;
    // The diagram-hiding hint's counter (-1: never again).
    int nDiagramHidingGuidance = 0;
    // The drum instrument goes to all existing notes (2041), not only the
    // selected one (2040).
    bool bDrumInstrumentApplyAll = false;
    // MIDI input: on at all, its "Enable Metronome" option, the
    // tempo-following mode (toggle 2043), the caret kept over focus
    // changes, and the last tempo estimate.
    bool bMidiInputEnabled = true;
    bool bMidiInputMetronome = false;
    bool bMidiTempoMode = false;
    bool bKeepMidiCaret = false;
    float fEstimatedMidiInputTempo = 0;
    // Status bar text slot 1.
    char szStatusText1[260] = {};
    // The edit-button tip last shown.
    char szEditButtonTip[260] = {};
    // The ribbon tip last shown.
    char szRibbonTip[260] = {};
};

inline void MainDialog::PlayObject(const MVPitch& pitch)
{
    if (bPlayNoteAtPlacement)
        PlayPitch(pitch);
}

inline void MainDialog::PlayObject(const MVChord& chord)
{
    if (bPlayNoteAtPlacement)
        PlayChord(chord);
}

inline void MainDialog::PlayObject(const MVBaseNote& note)
{
    if (bPlayNoteAtPlacement)
        PlayNote(note);
}

// A tempo beat duration (256 to the whole note) as the strip shows it: the
// beat unit (0 whole to 6 sixty-fourth, 7 none) and up to three dots.
void MainDialogTempoBeatUnit(unsigned duration, int& beat, unsigned& dots);

// The main window's default key map: key and command, 88 rows.
extern const LKeyToCommandMap keyMap[88];

// The new-score wizard (app/dialogs/MVScoreWizard.h): 1 when it built the
// score, 0 when it was cancelled or the template could not be made.
int MVOpenNewScoreWizard(PView* parentView, MVScore* score);
