// Lays out a fixture score and prints the result as plain text, one line
// per page, system, bar and cell, so that a change of the layout shows as
// a diff:
//
//   layout-dump [--fixture NAME] [--bars N] [--staves N] [--seed N] [--paths DIR]
//
// Fixtures: "small" (the default), "every-staff-type" and "generated"
// (--bars, --staves and --seed shape it: 200 bars, 4 staves, seed 1).
// The glyph paths come from --paths, else the shipped folder, else the
// source tree. Exit status 0 on success, 1 when the glyphs do not load,
// 2 on a bad argument; --help prints the usage and exits with 0.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/layout/MVPathManager.h"
#include "app/model/MVScore.h"
#include "tests/support/MVToolFixtures.h"

namespace {

// Turns a named fixture into a text dump on standard output, while complaints go to standard error
// so that the dump stays free of them. The options are parsed in full first, then the glyph paths
// are loaded, and only then is the score built and handed by const reference to the print helpers.
// These run from the settings down through pages and systems to bars with their cells. Fractional
// values go through one formatter and indexes that may be unset through another, which keeps two
// runs comparable line by line.
const char kLayoutDumpUsage[] =
    "usage: layout-dump [--fixture small|every-staff-type|three-page|engraving|connections|generated] [--bars N] [--staves N] "
    "[--seed N] [--paths DIR]\n";

// Returns the bad-argument status itself, so main can report and leave in one statement. With a
// null value the message stands alone, without the colon.
int LayoutDumpUsage(const char* message, const char* value)
{
    std::fprintf(stderr, "layout-dump: %s%s%s\n", message, value ? ": " : "", value ? value : "");
    std::fputs(kLayoutDumpUsage, stderr);
    return 2;
}

// Fixed formatting; a negative zero or a rounding residue prints as 0.
std::string LayoutDumpNumber(float value)
{
    // Large enough for the longest finite float: 39 digits before the point, four after it, a
    // sign, the point and the terminator.
    char buffer[64];
    // The limit is half of the last printed decimal. So -0.00003 prints as 0.0000 instead of
    // -0.0000, while -0.00007 is kept and prints as -0.0001.
    const double v = std::fabs(value) < 0.00005 ? 0.0 : static_cast<double>(value);
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    return buffer;
}

// The unsigned "none" marker becomes -1, the same number the callers print for a missing page or
// system.
long LayoutDumpIndex(uint32_t index) { return index == kMVIndexNone ? -1L : static_cast<long>(index); }

void LayoutDumpSettings(const MVScore& score)
{
    std::printf("settings pageWidth %s pageHeight %s staveHeight %s\n", LayoutDumpNumber(score.pageWidth).c_str(),
                LayoutDumpNumber(score.pageHeight).c_str(), LayoutDumpNumber(score.staveHeight).c_str());
    std::printf("settings systemSpacing %s systemSpacingMM %s staveSpacing %s staveSpacingMM %s bottomMargin %s\n",
                LayoutDumpNumber(score.systemSpacing).c_str(), LayoutDumpNumber(score.systemSpacingMM).c_str(),
                LayoutDumpNumber(score.staveSpacing).c_str(), LayoutDumpNumber(score.staveSpacingMM).c_str(),
                LayoutDumpNumber(score.bottomMargin).c_str());
    std::printf("settings systemLeftOffset %s systemRightOffset %s titleSpacing %s pageAlignment %d\n",
                LayoutDumpNumber(score.systemLeftOffset).c_str(), LayoutDumpNumber(score.systemRightOffset).c_str(),
                LayoutDumpNumber(score.titleSpacing).c_str(), static_cast<int>(score.pageAlignment));
    std::printf("settings clefRepetition %d keyRepetition %d timeRepetition %d partLabelRepetition %d "
                "fullLabelRepetition %d measureNumberMode %d\n",
                score.clefRepetition, score.keyRepetition, score.timeRepetition, score.partLabelRepetition,
                score.fullLabelRepetition, score.measureNumberMode);
    std::printf("indents fullLabel %s shortLabel %s brace %s titleArea %s\n",
                LayoutDumpNumber(score.fullLabelIndent).c_str(), LayoutDumpNumber(score.shortLabelIndent).c_str(),
                LayoutDumpNumber(score.braceIndent).c_str(),
                LayoutDumpNumber(score.GetTopPlaceholderTextAreaHeight()).c_str());
    // These are the score's own counts; the page and system lists below also stop at their
    // capacities.
    std::printf("counts bars %u staves %u systems %u pages %u\n", score.barCount, score.staveCount,
                score.systemCount, score.pageCount);
}

void LayoutDumpPages(const MVScore& score)
{
    // Stops at the smaller of count and capacity. Each entry below that must be non-null, since it
    // is dereferenced unchecked.
    for (uint32_t i = 0; i < score.pageCount && i < score.pageCapacity; ++i) {
        const MVPage* page = score.pages[i];
        const LPointTemplate<float> at = score.ComputePagePosition(i);
        std::printf("page %u firstSystem %ld systemCount %u position %s %s\n", i, LayoutDumpIndex(page->firstSystem),
                    page->systemCount, LayoutDumpNumber(at.x).c_str(), LayoutDumpNumber(at.y).c_str());
    }
}

void LayoutDumpSystems(const MVScore& score)
{
    for (uint32_t i = 0; i < score.systemCount && i < score.systemCapacity; ++i) {
        const MVSystem* system = score.systems[i];
        // A system not yet on a page shows page -1. Height, width and left edge are computed
        // during the dump, the height with the help of the score.
        std::printf("system %u page %ld top %s leftOffset %s rightOffset %s partLabelMode %d firstBar %ld "
                    "barCount %u height %s width %s left %s\n",
                    i, system->page ? LayoutDumpIndex(system->page->index) : -1L,
                    LayoutDumpNumber(system->top).c_str(), LayoutDumpNumber(system->leftOffset).c_str(),
                    LayoutDumpNumber(system->rightOffset).c_str(), system->partLabelMode,
                    LayoutDumpIndex(system->firstBar), system->barCount,
                    LayoutDumpNumber(system->ComputeHeight(score)).c_str(),
                    LayoutDumpNumber(system->ComputeWidth()).c_str(), LayoutDumpNumber(system->ComputeLeft()).c_str());
        // Both indented rows run over the same staves in the same order, so the third spacing and
        // the third hidden flag belong to the same stave.
        std::printf("  spacings");
        for (uint32_t s = 0; s < system->perStaveCount; ++s)
            std::printf(" %s", LayoutDumpNumber(system->staveSpacing[s]).c_str());
        std::printf("\n  hidden");
        for (uint32_t s = 0; s < system->perStaveCount; ++s)
            std::printf(" %d", system->hidden[s] ? 1 : 0);
        std::printf("\n");
    }
}

void LayoutDumpBars(const MVScore& score)
{
    for (uint32_t b = 0; b < score.barCount; ++b) {
        const MVBar* bar = score.bars[b];
        // The parts of the bar's width are printed separately, so a diff shows which of them
        // moved. A bar without a system shows -1.
        std::printf("bar %u system %ld systemX %s clef %s key %s time %s repeat %s body %s extra %s pageX %s "
                    "pageY %s show clef %d key %d time %d repeat %d number %d measure %d\n",
                    b, bar->system ? LayoutDumpIndex(bar->system->index) : -1L,
                    LayoutDumpNumber(bar->systemX).c_str(), LayoutDumpNumber(bar->clefWidth).c_str(),
                    LayoutDumpNumber(bar->keyWidth).c_str(), LayoutDumpNumber(bar->timeWidth).c_str(),
                    LayoutDumpNumber(bar->repeatMargin).c_str(), LayoutDumpNumber(bar->bodyWidth).c_str(),
                    LayoutDumpNumber(bar->extraWidth).c_str(), LayoutDumpNumber(bar->pageX).c_str(),
                    LayoutDumpNumber(bar->pageY).c_str(), bar->showClef ? 1 : 0, bar->showKey ? 1 : 0,
                    bar->showTime ? 1 : 0, bar->showStartRepeat ? 1 : 0, bar->showMeasureNumber ? 1 : 0,
                    static_cast<int>(bar->measureNumber));
        for (uint32_t s = 0; s < bar->cellCount; ++s) {
            const MVCell* cell = bar->cells[s];
            // An empty slot prints nothing but still uses up its number: with slot 1 empty the
            // lines read cell 0, cell 2.
            if (cell)
                std::printf("  cell %u pageX %s pageY %s\n", s, LayoutDumpNumber(cell->pageX).c_str(),
                            LayoutDumpNumber(cell->pageY).c_str());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string fixture = "small";
    unsigned long bars = 200, staves = 4, seed = 1;
    const char* paths = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* option = argv[i];
        // Arguments are handled from left to right, so help wins only over what follows it; a bad
        // argument before it has already ended the run with 2.
        if (!std::strcmp(option, "--help")) {
            std::fputs(kLayoutDumpUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        // Checked before the value is looked for, so an unknown last argument is reported as
        // unknown and not as missing its value.
        const bool known = !std::strcmp(option, "--fixture") || !std::strcmp(option, "--bars") ||
                           !std::strcmp(option, "--staves") || !std::strcmp(option, "--seed") ||
                           !std::strcmp(option, "--paths");
        if (!known)
            return LayoutDumpUsage("unknown argument", option);
        if (i + 1 >= argc)
            return LayoutDumpUsage("missing value after", option);
        // Takes the next argument as it stands, even one starting with dashes, and steps past it.
        // A repeated --fixture or --paths keeps the last value.
        const char* value = argv[++i];
        if (!std::strcmp(option, "--fixture")) {
            fixture = value;
            if (!mvtest::IsFixtureName(fixture))
                return LayoutDumpUsage("unknown fixture", value);
        } else if (const char* error = nullptr; mvtest::ParseGeneratedOption(option, value, bars, staves, seed, error)) {
            // The parser has claimed the option; a non-null error means that it refused the value.
            if (error)
                return LayoutDumpUsage(error, value);
        } else {
            paths = value;
        }
    }

    // Must come before the fixture is built. Without --paths the pointer is null.
    if (!mvtest::LoadToolGlyphs(paths, DUVEZIZ_SOURCE_DIR)) {
        // A folder named by the user counts as a bad argument and gives 2; otherwise the failure
        // gives 1.
        if (paths)
            return LayoutDumpUsage("cannot load the glyph paths from", paths);
        std::fprintf(stderr, "layout-dump: cannot load the glyph paths\n");
        return 1;
    }

    std::unique_ptr<MVScore> score = mvtest::MakeNamedFixture(fixture, static_cast<unsigned>(bars), static_cast<unsigned>(staves),
                                                              static_cast<unsigned>(seed));

    std::printf("fixture %s\n", fixture.c_str());
    LayoutDumpSettings(*score);
    LayoutDumpPages(*score);
    LayoutDumpSystems(*score);
    LayoutDumpBars(*score);
    // Flushing here lets a failed write, such as on a full disk, show in the exit status instead
    // of passing for a complete dump.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
