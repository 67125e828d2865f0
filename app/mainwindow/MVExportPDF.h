#pragma once

// The PDF export job: every page of a score's scene into one PDF file.
// The main window's PDF export and the render-score tool both run it, so
// that the file they write is drawn the same way.

#include <cstdint>

#include "library/core/LPaperSize.h"
#include "library/core/LProcess.h"
#include "library/graphics/LGeometry.h"
#include "mac/drawing/LPDFWriter.h"

class MVScore;
class MVPageScenes;
class MVSceneNode;

// Where an export or a print to a file is offered: "DefaultFolder" of
// "Settings", else the documents folder ("" when there is none).
void MVExportDefaultFolder(char* folder);
// The score's title as a file name, else "Filename".
void MVExportDefaultName(const MVScore* score, char* name);

// PDF points per millimetre (72 per inch).
constexpr float kMVExportPointsPerMillimetre = 2.8346457f;

struct MVExportPDFData {
    // A null target leaves it empty (the job then fails); a longer one is
    // refused the same way rather than written somewhere else.
    MVExportPDFData(const char* path, LPaperSizeID paperSize, LPaperSizeOrientation pageOrientation,
                    MVSceneNode* root, const MVScore* forScore);

    char target[260] = {};
    LPaperSizeID paper = 5;
    LPaperSizeOrientation orientation = LPaperSizeOrientationPortrait;
    const MVScore* score = nullptr;
    MVSceneNode* sceneRoot = nullptr;
    // For a scene made a few pages at a time: asked for the root that
    // holds each page's nodes before the page is drawn. Null, sceneRoot
    // holds every page; set, sceneRoot is the root it gave for the first.
    MVPageScenes* pageScenes = nullptr;
    // Millimetres to points.
    LMatrix<float> transform;
    // In points.
    LBoundingBox2T<float> clipBox;
};

// Writes the PDF: done when every page went into a file that was put in
// place; stopped when asked to stop (nothing is written then); failed
// when the file cannot be made or written, or there is no page to export.
// Whatever was at the target stays unless the job is done.
LProcessResult Process(LProcessInterface& pi, MVExportPDFData& job);

// The pages an export writes: the score's pages less an empty trailing
// one (its scene node has no children).
uint32_t MVExportPageCount(const MVScore& score, MVSceneNode* root);

// Bytes a PDF of the pages may take: one byte per pixel at 200 dpi.
uint64_t MVExportPDFDiskNeed(const MVScore& score, uint32_t pages);
