#pragma once

#include <cstdint>

#include "library/core/LPaperSize.h"
#include "library/graphics/LGeometry.h"

class LPrintSurface;
class MVScore;
class MVSceneNode;

// What printing needs of the view that prints a score: the score, its
// scene root, the pages asked for and how they go on the paper.
struct MVPrintJob {
    MVScore* score = nullptr;
    MVSceneNode* root = nullptr;
    // Counted from 1.
    int firstPage = 1;
    int lastPage = 1;
    bool bSkipBlankPages = false;
    float printScale = 1.0f;
    LPaperSizeID paperSize = 5;
    int orientation = 0;  // 1 landscape
};

// Device units per millimetre at the resolution, cut to four decimals.
float MVPrintUnitsPerMillimetre(double dotsPerInch);

// Scales a score page by the print scale about its top-left corner and
// centres it on the job's paper, before the millimetre-to-device matrix.
void MVTransformPageOnPaper(LMatrix<float>& matrix, const MVPrintJob& job, float pageWidth, float pageHeight);

// Prints the job's page range, each page over white with the output flag
// set; leaves the score's modified state as it was. False, printing
// nothing, for a range outside 1 ... page count or when no page of it has
// anything to print.
bool PrintingFunction(LPrintSurface& surface, MVPrintJob& job);
