#pragma once

// The transcriber's large view: a scrolling piano roll whose pitch axis is
// laid out like the keys of the transcriber keyboard. It draws the spectral
// engine's peaks (colour and width from level and display gain) and the
// neural transcriber's keys (8-pixel bars) over optional note lines and a
// highlighted key band, then the loop markers, the unanalysed stretch, the
// end of the file and the time cursor. It never touches playback: it tells
// its window by messages, and the window acts.
//
// Positions are (u, v) from the bottom-left corner: u along pitch, v along
// time. Orientation 0 has time rightward (x = v, y = H - u), orientation 1
// time upward (x = u, y = H - v).

#include <cstdint>

#include "app/transcriber/MVMTNote.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/drawing/LGuiPen.h"
#include "mac/controls/LPaintControl.h"

class MVMTTFFTEngine;
class MVMTMLTranscriber;

// Window messages of the roll.
constexpr int kMVMTMessageSwitchOrientation = 207;
constexpr int kMVMTMessageScrub = 214;
constexpr int kMVMTMessageScrubEnd = 215;
constexpr int kMVMTMessageLoopSet = 219;
constexpr int kMVMTMessageLoopChanged = 220;

// Its menu's commands.
enum : int {
    kMVMTCommandSetLoopStart = 4001,
    kMVMTCommandSetLoopEnd = 4002,
    kMVMTCommandClearLoop = 4003,
    kMVMTCommandBackgroundColor = 4004,
    kMVMTCommandForegroundColor = 4005,
    kMVMTCommandClearLoopStart = 4006,
    kMVMTCommandClearLoopEnd = 4007,
    kMVMTCommandSwitchOrientation = 4008,
    kMVMTCommandToggleNoteLines = 4009,
};

// The placeholder picture shown while nothing is open.
constexpr int kMVMTPlaceholderImage = 756;

class MVMTTFFTWindow : public LPaintControlPrePaint {
public:
    MVMTTFFTWindow(MVMTTFFTEngine& engine, MVMTMLTranscriber& transcriber);
    ~MVMTTFFTWindow() override;

    void EvMouseOut() override;
    void EvMouseMove(int x, int y) override;
    void EvLButtonDown(int x, int y) override;
    void EvLButtonUp(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void PaintControlCommand(int id, int extra) override;
    void Prepaint(LPaintContext& context) override;

    // Owner calls.
    void SetFramePosition(long long sample);
    void UpdateLoaded(int frames);
    void UpdateLoadedML(int frames);
    void SetTimeCursor(long long sample);
    void HideTimeCursor();
    // Semitones as on the keyboard: 0 is the lowest C of the layout.
    void SetHighlight(int semitone);
    void HideHighlight();
    // -17 to 17; anything else is ignored.
    void SetTuneOffset(int tuning);
    void SetBGColor(LGuiColor colour);
    void ClearLoop();
    void ClearLoopStart();
    void ClearLoopEnd();
    // At the point of the last full menu.
    void SetLoopStart();
    void SetLoopEnd();

    // Mappings.
    int MapSampleToPixel(long long sample) const;
    long long MapPixelToSample(int v) const;
    long long MapPixelOffsetToSampleOffset(int dv) const;
    int MapFrequencyToPixel(float hz) const;
    int MapPixelToSemitone(int u) const;
    LGuiColor MapLevelToColor(unsigned short level) const;

    // Drawing in (u, v).
    void DrawLineUV(LPaintContext& context, int uA, int vA, int uB, int vB);
    void FillRectUV(LPaintContext& context, LGuiColor colour, int u, int v, int du, int dv);
    void UpdateUV(int u, int v, int du, int dv);
    void InvalidateLoopStart(long long sample);
    void InvalidateLoopEnd(long long sample);
    void DrawNoteLines(LPaintContext& context, bool showLines, bool showHighlight);
    void DrawGraph(LPaintContext& context);
    void DrawSelection(LPaintContext& context);
    void DrawTimeCursor(LPaintContext& context);
    void ShowMenu(int x, int y);

    // Hit tests in control coordinates.
    bool IsPointOverLoopStartTab(int x, int y) const;
    bool IsPointOverLoopStartLine(int x, int y) const;
    bool IsPointOverLoopEndTab(int x, int y) const;
    bool IsPointOverLoopEndLine(int x, int y) const;

    // What the tests read.
    long long GetViewStart() const { return m_viewStart; }
    bool IsTimeCursorShown() const { return m_timeCursorShown; }
    long long GetTimeCursor() const { return m_timeCursor; }
    bool IsHighlightShown() const { return m_highlightShown; }
    int GetHighlightedSemitone() const { return m_highlightedSemitone; }
    int GetTuneOffset() const { return m_tuneOffset; }
    const uint8_t* GetBandColor() const { return m_bandColor; }
    const uint8_t* GetHighlightColor() const { return m_highlightColor; }
    LGuiColor GetBackgroundColor() const { return m_backgroundColor; }
    bool IsScrubbing() const { return m_scrubbing; }
    bool IsDraggingLoopStart() const { return m_draggingLoopStart; }
    bool IsDraggingLoopEnd() const { return m_draggingLoopEnd; }
    bool HasPlaceholderPicture() const { return !m_placeholder.IsEmpty(); }

    // Written by the window.
    int32_t orientation = MusicTranscriberVertical;
    bool dataLoaded = false;
    long long span = 264600;
    // As of the last SetFramePosition.
    long long visibleStart = 0;
    long long visibleEnd = 264600;
    // Read by the window's playback.
    long long loopStart = 0;
    long long loopEnd = 0;
    bool loopStartSet = false;
    bool loopEndSet = false;
    bool showNoteLines = false;
    LGuiColor foregroundColor = LGuiColor8(255, 255, 255);
    // The foreground's channels / 255.
    float highLevelColor[3] = {1.0f, 1.0f, 1.0f};
    // Display gain in percent and its factor (percent / 100).
    uint16_t gain = 0;
    float gainFactor = 0.0f;
    long long neuralFramesReported = 0;
    long long neuralFramesPrevious = 0;
    long long spectralFramesReported = 0;
    long long spectralFramesPrevious = 0;

protected:
    // Character units of the window; tests put in their own.
    virtual int CharacterUnitsX(float units) const { return MapCharacterUnitsToPixelsX(units); }
    virtual int CharacterUnitsY(float units) const { return MapCharacterUnitsToPixelsY(units); }
    // The colour picker, starting from the colour; false when cancelled.
    virtual bool PickColor(LGuiColorRef& colour);

private:
    bool IsVertical() const { return orientation == MusicTranscriberVertical; }
    bool IsKnownOrientation() const;
    // Lengths of the pitch (P) and time (T) axes; 0 for an unknown
    // orientation.
    int PitchLength() const;
    int TimeLength() const;
    // The time-axis coordinate of a control point.
    int TimeCoordinate(int x, int y) const;
    int TabWidth() const;
    int TabHeight() const;
    // The menu point's sample, at most the engine's length.
    long long MenuPointSample() const;
    void UpdateHighlightColumn(int semitone);
    void UpdatePointer(int x, int y);

    long long m_viewStart = 0;
    int32_t m_menuX = 0, m_menuY = 0;
    LGuiColor m_loopStartColor = LGuiColor8(50, 200, 50);
    LGuiColor m_loopEndColor = LGuiColor8(200, 50, 50);
    LGuiPen m_markerPen;
    bool m_draggingLoopStart = false;
    bool m_draggingLoopEnd = false;
    long long m_dragOrigin = 0;
    bool m_timeCursorShown = false;
    long long m_timeCursor = 0;
    LGuiPen m_cursorPens[2];
    LGuiPen m_noteLinePen;
    uint8_t m_bandColor[3] = {30, 30, 30};
    int32_t m_tuneOffset = 0;
    int32_t m_tuning = 0;
    bool m_highlightShown = false;
    int32_t m_highlightedSemitone = 0;
    uint8_t m_highlightColor[3] = {50, 50, 50};
    bool m_scrubbing = false;
    int32_t m_pressPosition = 0;
    long long m_scrubOrigin = 0;
    LGuiColor m_backgroundColor = LGuiColor8(0, 0, 0);
    LGuiColor m_placeholderColor = LGuiColor8(128, 128, 128);
    LGuiColor m_afterEndColor = LGuiColor8(255, 255, 255);
    LGuiPen m_endPen;
    LGuiColor m_unanalysedColor = LGuiColor8(128, 128, 128);
    float m_lowLevelColor[3] = {0.0f, 0.0f, 0.0f};
    LGuiJPG m_placeholder;
    int m_placeholderWidth = 0, m_placeholderHeight = 0;
    MVMTTFFTEngine& m_engine;
    MVMTMLTranscriber& m_transcriber;
};
