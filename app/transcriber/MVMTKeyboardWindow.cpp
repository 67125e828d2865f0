#include "app/transcriber/MVMTKeyboardWindow.h"

MVMTKeyboardWindow::MVMTKeyboardWindow() = default;

MVMTKeyboardWindow::~MVMTKeyboardWindow() = default;

void MVMTKeyboardWindow::Init(LWindow& parent, int id)
{
    LPaintControl::Init(parent, id);
}

void MVMTKeyboardWindow::EvMouseOut() {}
void MVMTKeyboardWindow::EvMouseMove(int, int) {}
void MVMTKeyboardWindow::EvLButtonDown(int, int) {}
void MVMTKeyboardWindow::EvLButtonUp(int, int) {}
void MVMTKeyboardWindow::EvRButtonDown(int, int) {}
void MVMTKeyboardWindow::PaintControlCommand(int, int) {}
void MVMTKeyboardWindow::Prepaint(LPaintContext&) {}
void MVMTKeyboardWindow::SetTuneOffset(int) {}
void MVMTKeyboardWindow::UpdateSoundPlayer() {}
int MVMTKeyboardWindow::MapMousePositionToSemitone(int, int) const { return -1; }
int MVMTKeyboardWindow::MapSemitoneToPixel(int, int, int offset) { return offset; }
int MVMTKeyboardWindow::MapSemitoneToPixel(float, int, int offset) { return offset; }
void MVMTKeyboardWindow::CmPressKey(int, int) {}
void MVMTKeyboardWindow::UpdateKey(int) {}
void MVMTKeyboardWindow::UpdateKeyboard(int, int, int, int) {}
void MVMTKeyboardWindow::DrawKey(LPaintContext&, int, int, int, int, bool, bool, MusicTranscriberNote, signed char) {}
void MVMTKeyboardWindow::SetNoteInfo(int, int) {}
int MVMTKeyboardWindow::AxisLength() const { return orientation == 0 ? GetWidth() : GetHeight(); }
int MVMTKeyboardWindow::KeyLength() const { return orientation == 0 ? GetHeight() : GetWidth(); }
