// Draws every predefined chord chart into one PNG contact sheet, through
// the chord-symbol node and the surface painter the score uses:
//
//   chord-sheet OUTPUT.png
//   chord-sheet --help
//
// The guitar charts come first, then the ukulele charts from a new row;
// each cell shows a chord bound to a cell as the score draws it (name
// above the chart, base fret number, open and muted strings, barres) and
// its id below in grey.

#include <cstdio>
#include <string>
#include <vector>

#include "app/model/MVPredefinedChords.h"
#include "app/model/MVScore.h"
#include "app/scene/MVCellMarkNodes.h"
#include "app/scene/MVPainter.h"
#include "mac/drawing/LImagePainter.h"
#include "platform/drawing/PImage.h"
#include "tests/support/EngravingImage.h"

namespace {

const int kColumns = 12;
const float kCellWidth = 128;
const float kCellHeight = 176;
// Pixels per millimetre; a chord in a cell is drawn at 8 mm per stave
// height, so one stave height is 64 pixels.
const float kPixelsPerMillimetre = 8;
const float kTopMargin = 14;
const LGuiColorAlpha kLabel{0x7000, 0x7000, 0x7000, 255};

// The row and column of each chart: the ukulele charts start a row.
struct ChordSheetPlace {
    int row;
    int column;
};

ChordSheetPlace ChordSheetPlaceOf(unsigned position)
{
    const unsigned guitarRows = (kMVPredefinedGuitarChordCount + kColumns - 1) / kColumns;
    if (position < kMVPredefinedGuitarChordCount)
        return {static_cast<int>(position / kColumns), static_cast<int>(position % kColumns)};
    const unsigned u = position - kMVPredefinedGuitarChordCount;
    return {static_cast<int>(guitarRows + u / kColumns), static_cast<int>(u % kColumns)};
}

void ChordSheetDraw(MVPainter& painter, MVChordNode& node, float cellX, float cellY)
{
    node.UpdateBounds();
    const LBoundingBox2T<float> box = node.GetBoundingRect();
    const float s = kPixelsPerMillimetre;
    LMatrix<float> matrix;
    matrix.Translate(cellX + kCellWidth / 2 - (box.left + box.right) / 2 * s, cellY + kTopMargin - box.top * s);
    matrix.Scale(s, s);
    node.EvDraw(painter, matrix);

    painter.TransformReset(LMatrix<float>());
    painter.SetFont(LFontAttributes(MVGetDefaultFontName(), 12, LFontAttributes::kUnitContext, 0, 1.0f));
    const std::string id = std::to_string(node.GetChord()->chordInfo.id);
    painter.DrawText(kLabel, id.c_str(),
                     LDrawTextFormat(kAlignmentXCenter, kAlignmentYTop, kTextWrappingNone, kTextTrimmingNone, false),
                     LBoundingBox2T<float>{cellX, cellY + kCellHeight - 22, cellX + kCellWidth, cellY + kCellHeight});
}

} // namespace

int main(int argc, char** argv)
{
    static const char kUsage[] = "usage: chord-sheet OUTPUT.png\n";
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc != 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    // Each chord is bound to a cell of its own, outside any score, so that
    // it is drawn as in the score at the default stave height.
    MVScore score;
    std::vector<MVCell> cells(kMVPredefinedChordCount);
    std::vector<MVChord*> chords;
    for (MVPredefinedChordIterator it; it.IsValid(); it.Next()) {
        MVChordInfo info;
        it.Get(info);
        MVChord* chord = score.CreateChord(info);
        if (!chord) {
            std::fprintf(stderr, "chord-sheet: chart %u refused\n", it.GetPosition());
            return 1;
        }
        score.MoveChord(chord, &cells[it.GetPosition()], 0);
        chords.push_back(chord);
    }

    const int rows = ChordSheetPlaceOf(kMVPredefinedChordCount - 1).row + 1;
    const int width = static_cast<int>(kColumns * kCellWidth);
    const int height = static_cast<int>(static_cast<float>(rows) * kCellHeight);
    LImagePainterImageTarget target;
    {
        LImagePainter image(&target);
        LPaintContext* context = mvtest::StartEngravingImage(image, width, height);
        if (context) {
            LPaintSurface::Clear(*context, LGuiColorAlpha{0xFF00, 0xFF00, 0xFF00, 255});
            MVSurfacePainter painter(context, true);
            for (unsigned i = 0; i < chords.size(); ++i) {
                const ChordSheetPlace place = ChordSheetPlaceOf(i);
                MVChordNode node(chords[i]);
                ChordSheetDraw(painter, node, static_cast<float>(place.column) * kCellWidth,
                               static_cast<float>(place.row) * kCellHeight);
            }
        }
    }
    for (MVChord* chord : chords) {
        score.DetachChord(chord);
        delete chord;
    }
    if (!target.image || !PImageWritePNGFile(target.image, argv[1])) {
        std::fprintf(stderr, "chord-sheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
