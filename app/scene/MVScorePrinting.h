#pragma once

#include <cstdint>

#include "library/core/LPaperSize.h"
#include "library/graphics/LGeometry.h"
#include "library/core/LVector.h"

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

class MVRootSceneNode;

// A score's scene a few pages at a time, for drawing the pages in order
// without the nodes of every page: a root of its own per run of pages,
// made when a page outside the last run is asked for, after the last run's
// root is freed. The score is laid out and stays unchanged meanwhile.
class MVPageScenes {
public:
    // margin: the pages either side of a run whose nodes are made too, for
    // drawing a page through the whole root (what stands over the page's
    // edge); 0 when only page nodes are drawn.
    MVPageScenes(MVScore& score, uint32_t pagesPerRun, uint32_t margin);
    MVPageScenes(const MVPageScenes&) = delete;
    MVPageScenes& operator=(const MVPageScenes&) = delete;
    ~MVPageScenes();

    // The root holding every node drawn on the page (from 0), its bounds
    // up to date; null when out of memory.
    MVRootSceneNode* For(uint32_t page);

private:
    MVScore& m_score;
    uint32_t m_pagesPerRun;
    uint32_t m_margin;
    LVector<uint32_t> m_reach;
    MVRootSceneNode* m_root = nullptr;
    uint32_t m_first = 0;
    uint32_t m_last = 0;
};
