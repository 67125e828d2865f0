#pragma once

#include "library/graphics/LGeometry.h"

class MVPainter;
class MVWatermarkOption;

// The score's watermark over one page: the image first, then the text
// over it, in the box (0, 0, width, height) of the matrix's space. Each
// part starts from the matrix, whatever the other left behind.
void MVDrawCustomWaterMark(MVPainter& painter, const LMatrix<float>& matrix, float width, float height,
                           const MVWatermarkOption& option);

// The option's text in the box, in its font and colour at its opacity; a
// diagonal text is centred along the box. False for an empty text.
bool DrawWatermarkText(MVPainter& painter, LBoundingBox2T<float> box, const MVWatermarkOption& option);
