/*
 * Paints one note as a letter picture on a filled background, with a sharp picture on top for the
 * notes that need it. The constructor loads the pictures once by resource number, Paint chooses
 * among them by the current value of note, and the destructor releases them.
 */
#include "app/transcriber/MVMTNoteWindow.h"

#include <cstdio>

#include "mac/drawing/LPaintContext.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

// The letter picture of each note (0 A ... 6 G), and whether it is sharp.
const int kLetterOfNote[12] = {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6};
const bool kSharpNote[12] = {false, true, false, false, true, false, true, false, false, true, false, true};


} // namespace

MVMTNoteWindow::MVMTNoteWindow()
{
    char name[16];
    for (int i = 0; i < 7; ++i) {
        std::snprintf(name, sizeof(name), "%d", kFirstLetterResource + i);
        letterPictures[i].LoadFromResource(name);
    }
    std::snprintf(name, sizeof(name), "%d", kSharpResource);
    sharpPicture.LoadFromResource(name);
}

MVMTNoteWindow::~MVMTNoteWindow()
{
    for (LGuiJPG& picture : letterPictures)
        picture.Release();
    sharpPicture.Release();
}

void MVMTNoteWindow::Paint(LPaintContext& context)
{
    LPaintSurface::FillRect(context, LGuiSolidBrush(backgroundColour), float(context.paintX),
                            float(context.paintY), float(context.paintWidth), float(context.paintHeight));
    const int n = int(note);
    // A value outside 0 to 11 has no entry in the two tables, so only the background is painted.
    if (n < 0 || n > 11)
        return;
    // Every letter is drawn in the A picture's box, so that all line up.
    int width = 0, height = 0;
    letterPictures[0].GetSize(width, height);
    // Note 4, for example, gives letter picture 2, the C, and its sharp entry is true, so C sharp
    // is shown.
    const LGuiJPG& letter = letterPictures[kLetterOfNote[n]];
    if (!letter.IsEmpty())
        LPaintSurface::DrawImage(context, letter.GetImage(), 0, 0, float(width), float(height), 1.0f);
    if (kSharpNote[n] && !sharpPicture.IsEmpty()) {
        int sw = 0, sh = 0;
        sharpPicture.GetSize(sw, sh);
        LPaintSurface::DrawImage(context, sharpPicture.GetImage(), kSharpX, kSharpY, float(sw), float(sh), 1.0f);
    }
}
