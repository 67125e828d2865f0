#include "app/transcriber/MVMTTFFTWindow.h"

#include "app/transcriber/MVMTMLTranscriber.h"
#include "app/transcriber/MVMTTFFTEngine.h"

MVMTTFFTWindow::MVMTTFFTWindow(MVMTTFFTEngine& engine, MVMTMLTranscriber& transcriber)
    : m_engine(engine), m_transcriber(transcriber)
{
}

MVMTTFFTWindow::~MVMTTFFTWindow() = default;

void MVMTTFFTWindow::EvMouseOut() {}
void MVMTTFFTWindow::EvMouseMove(int, int) {}
void MVMTTFFTWindow::EvLButtonDown(int, int) {}
void MVMTTFFTWindow::EvLButtonUp(int, int) {}
void MVMTTFFTWindow::EvRButtonDown(int, int) {}
void MVMTTFFTWindow::PaintControlCommand(int, int) {}
void MVMTTFFTWindow::Prepaint(LPaintContext&) {}
void MVMTTFFTWindow::SetFramePosition(long long sample) { m_viewStart = sample; }
void MVMTTFFTWindow::UpdateLoaded(int) {}
void MVMTTFFTWindow::UpdateLoadedML(int) {}
void MVMTTFFTWindow::SetTimeCursor(long long) {}
void MVMTTFFTWindow::HideTimeCursor() {}
void MVMTTFFTWindow::SetHighlight(int) {}
void MVMTTFFTWindow::HideHighlight() {}
void MVMTTFFTWindow::SetTuneOffset(int) {}
void MVMTTFFTWindow::SetBGColor(LGuiColor colour) { m_backgroundColor = colour; }
void MVMTTFFTWindow::ClearLoop() {}
void MVMTTFFTWindow::ClearLoopStart() {}
void MVMTTFFTWindow::ClearLoopEnd() {}
void MVMTTFFTWindow::SetLoopStart() {}
void MVMTTFFTWindow::SetLoopEnd() {}
int MVMTTFFTWindow::MapSampleToPixel(long long) const { return 0; }
long long MVMTTFFTWindow::MapPixelToSample(int) const { return 0; }
long long MVMTTFFTWindow::MapPixelOffsetToSampleOffset(int) const { return 0; }
int MVMTTFFTWindow::MapFrequencyToPixel(float) const { return 0; }
int MVMTTFFTWindow::MapPixelToSemitone(int) const { return 0; }
LGuiColor MVMTTFFTWindow::MapLevelToColor(unsigned short) const { return m_backgroundColor; }
void MVMTTFFTWindow::DrawLineUV(LPaintContext&, int, int, int, int) {}
void MVMTTFFTWindow::FillRectUV(LPaintContext&, LGuiColor, int, int, int, int) {}
void MVMTTFFTWindow::UpdateUV(int, int, int, int) {}
void MVMTTFFTWindow::InvalidateLoopStart(long long) {}
void MVMTTFFTWindow::InvalidateLoopEnd(long long) {}
void MVMTTFFTWindow::DrawNoteLines(LPaintContext&, bool, bool) {}
void MVMTTFFTWindow::DrawGraph(LPaintContext&) {}
void MVMTTFFTWindow::DrawSelection(LPaintContext&) {}
void MVMTTFFTWindow::DrawTimeCursor(LPaintContext&) {}
void MVMTTFFTWindow::ShowMenu(int, int) {}
bool MVMTTFFTWindow::IsPointOverLoopStartTab(int, int) const { return false; }
bool MVMTTFFTWindow::IsPointOverLoopStartLine(int, int) const { return false; }
bool MVMTTFFTWindow::IsPointOverLoopEndTab(int, int) const { return false; }
bool MVMTTFFTWindow::IsPointOverLoopEndLine(int, int) const { return false; }
bool MVMTTFFTWindow::PickColor(LGuiColorRef&) { return false; }
bool MVMTTFFTWindow::IsKnownOrientation() const { return orientation == 0 || orientation == 1; }
int MVMTTFFTWindow::PitchLength() const { return 0; }
int MVMTTFFTWindow::TimeLength() const { return 0; }
int MVMTTFFTWindow::TimeCoordinate(int, int) const { return 0; }
int MVMTTFFTWindow::TabWidth() const { return 0; }
int MVMTTFFTWindow::TabHeight() const { return 0; }
long long MVMTTFFTWindow::MenuPointSample() const { return 0; }
void MVMTTFFTWindow::UpdateHighlightColumn(int) {}
void MVMTTFFTWindow::UpdatePointer(int, int) {}
