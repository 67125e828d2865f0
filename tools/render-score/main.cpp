// Lays out a fixture score, imports a MusicXML or standard MIDI file (with
// the MIDI import's default options) or opens a score file,
// builds its scene and draws it: every page as a PNG file and the whole
// score as one PDF file. --save writes the score as a score file.
//
//   render-score [--fixture NAME] [--bars N] [--staves N] [--seed N] [--png DIR]
//                [--format EXT] [--pdf FILE] [--save FILE.mvd] [--dpi N] [--pages N] [--paths DIR]
//   render-score FILE.musicxml|FILE.xml|FILE.mxl|FILE.mid|FILE.mvd [--png DIR] [--format EXT]
//                [--pdf FILE] [--save FILE.mvd] [--dpi N] [--pages N] [--paths DIR]
//   render-score FILE --note-list
//   render-score FILE --audit
//   render-score FILE --midi OUT.mid [--bars A-B] [--stave N] [--no-repeats] [--tempo-scale P]
//   render-score FILE --wav OUT.wav [the same options]
//
// --midi writes the score as it plays (repeats, voltas and jump marks
// followed unless --no-repeats) as a standard MIDI file: bars A to B
// (counted from 1), only stave N (from 1), at P percent of the tempo.
// --mark BAR:TYPE and --play-count BAR:N (repeatable) set a bar's jump mark
// (1 Coda ... 10 To Coda) and its end repeat's play count before the
// conversion, over what the file gave.
// --wav renders the same song through the software synthesizer into a
// 16-bit stereo WAV file at 44,100 Hz, as the audio export does (the
// SoundFont the settings name, else the default General MIDI one).
// --play plays the same song instead of writing it: through the software
// synthesizer, or with --device N through the Nth writable port of the ALSA
// sequencer (from 1).
//
// --audit prints the layout audit of the laid-out pages
// (tests/support/MVLayoutAudit.h): overlapping marks, bars wider than twice
// their contents need and one-bar systems, one line each, then the totals;
// with --png or --pdf the pages are written too.
//
// --note-list prints the score's notes, one per line as
// "<part> <stave> <onset> <midi> <duration>" (tests/support/MVNoteList.h),
// and writes nothing else. An import or an open that fails prints why and
// exits with 1; notes a MusicXML import left out are told on stderr.
//
// Fixtures as for layout-dump, "three-page" by default; --bars, --staves
// and --seed shape "generated" (200 bars, 4 staves, seed 1). The PNG files are
// DIR/page-1.png, DIR/page-2.png, ... at --dpi (150 by default); --format
// bmp (or any extension the image export writes) writes DIR/page-1.bmp ...
// through the image export's writers instead. The PDF is
// written by the editor's own PDF export, in points whatever --dpi says,
// and leaves out an empty last page as the export does. Both outputs are
// drawn as output (no screen-only marks), so that a PNG page and the same
// PDF page rastered at the same resolution agree. Exit status 0 on success, 1 when the glyphs
// do not load or a file cannot be written, 2 on a bad argument; --help
// prints the usage and exits with 0. --pages N writes only the first N
// PNG pages (the open benchmark's first page). The pages are drawn from
// scenes of a few pages each, made and freed in turn, so that a long score
// never holds the nodes of all its pages; --audit builds the whole scene.

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <strings.h>
#include <unistd.h>

#include "app/files/MVScoreFile.h"
#include "app/interchange/MVMusicXMLToScore.h"
#include "app/interchange/MVMidiImport.h"
#include "app/mainwindow/MVExportImage.h"
#include "app/mainwindow/MVExportPDF.h"
#include "app/model/MVScore.h"
#include "app/playback/MVExportSoundData.h"
#include "app/playback/MVScoreToMidi.h"
#include "app/scene/MVPainter.h"
#include "app/scene/MVSceneNode.h"
#include "app/scene/MVScorePrinting.h"
#include "library/core/LCharsets.h"
#include "library/midi/LMidiFile.h"
#include "library/sound/LMIDIFileToWav.h"
#include "mac/drawing/LImagePainter.h"
#include "mac/devices/LMidiPlayer.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PImage.h"
#include "tests/support/EngravingImage.h"
#include "tests/support/MVBarList.h"
#include "tests/support/MVLayoutAudit.h"
#include "tests/support/MVNoteList.h"
#include "tests/support/MVToolFixtures.h"

namespace {

const char kRenderScoreUsage[] =
    "usage: render-score [--fixture small|every-staff-type|three-page|engraving|connections|marks|spanners|generated] [--bars N] "
    "[--staves N] [--seed N] [--png DIR] [--format EXT] [--pdf FILE] [--save FILE.mvd] [--dpi N] [--pages N] "
    "[--paths DIR] [--audit]\n"
    "       render-score FILE.musicxml|FILE.xml|FILE.mxl|FILE.mid|FILE.mvd [--png DIR] [--format EXT] [--pdf FILE] "
    "[--save FILE.mvd] "
    "[--dpi N] [--pages N] [--paths DIR]\n"
    "       render-score FILE.musicxml|FILE.xml|FILE.mxl|FILE.mid|FILE.mvd [--note-list] [--bar-list] "
    "[--quantization 0-5]\n"
    "       render-score FILE --midi OUT.mid [--bars A-B] [--stave N] [--no-repeats] [--tempo-scale P] "
    "[--mark BAR:TYPE] [--play-count BAR:N]\n"
    "       render-score FILE --wav OUT.wav [--bars A-B] [--stave N] [--no-repeats] [--tempo-scale P] "
    "[--mark BAR:TYPE] [--play-count BAR:N]\n"
    "       render-score FILE --play [--device N] [--bars A-B] [--stave N] [--no-repeats] [--tempo-scale P]\n";

int RenderScoreUsage(const char* message, const char* value)
{
    std::fprintf(stderr, "render-score: %s%s%s\n", message, value ? ": " : "", value ? value : "");
    std::fputs(kRenderScoreUsage, stderr);
    return 2;
}

// Pages a scene made for drawing holds at a time.
constexpr uint32_t kRenderScorePagesPerScene = 16;

// root: the whole score's scene; null makes it a few pages at a time.
bool RenderScorePNG(MVScore& score, MVRootSceneNode* root, const std::string& folder, const std::string& extension,
                    unsigned dpi, uint32_t pageLimit)
{
    // A page is drawn through the root: the pages beside it lend what
    // stands over its edges.
    MVPageScenes scenes(score, kRenderScorePagesPerScene, 1);
    const int width = mvtest::EngravingPixels(score.pageWidth, dpi);
    const int height = mvtest::EngravingPixels(score.pageHeight, dpi);
    const uint32_t pages = pageLimit && pageLimit < score.pageCount ? pageLimit : score.pageCount;
    for (uint32_t p = 0; p < pages; ++p) {
        MVRootSceneNode* scene = root ? root : scenes.For(p);
        if (!scene) {
            std::fprintf(stderr, "render-score: out of memory\n");
            return false;
        }
        LImagePainterImageTarget target;
        {
            LImagePainter painter(&target);
            MVSurfacePainter surface(mvtest::StartEngravingImage(painter, width, height), true);
            scene->Draw(surface, mvtest::EngravingPageMatrix(score, p, dpi),
                      LBoundingBox2T<float>{0, 0, static_cast<float>(width), static_cast<float>(height)});
        }
        const std::string path = folder + "/page-" + std::to_string(p + 1) + "." + extension;
        LProcessInterfaceVoid quiet;
        if (!target.image || MVExportImageWrite(quiet, target.image, path.c_str(), dpi) != LProcessResultDone) {
            std::fprintf(stderr, "render-score: cannot write %s\n", path.c_str());
            return false;
        }
    }
    return true;
}

// The main window's PDF export job, so that the tool's document is the
// one the editor writes.
// root as for RenderScorePNG.
bool RenderScorePDF(MVScore& score, MVRootSceneNode* root, const char* path)
{
    const LPaperSizeOrientation orientation =
        score.pageWidth > score.pageHeight ? LPaperSizeOrientationLandscape : LPaperSizeOrientationPortrait;
    // Page nodes are drawn alone: nothing of the pages beside is needed.
    MVPageScenes scenes(score, kRenderScorePagesPerScene, 0);
    MVExportPDFData job(path, score.paperSize, orientation, root ? root : scenes.For(0), &score);
    if (!root)
        job.pageScenes = &scenes;
    LProcessInterfaceVoid quiet;
    if (Process(quiet, job) != LProcessResultDone) {
        std::fprintf(stderr, "render-score: cannot write %s\n", path);
        return false;
    }
    return true;
}

bool IsScoreFileName(const char* path)
{
    const size_t length = std::strlen(path);
    return length >= 4 && !strcasecmp(path + length - 4, ".mvd");
}

bool IsMidiFileName(const char* path)
{
    const size_t length = std::strlen(path);
    return (length >= 4 && !strcasecmp(path + length - 4, ".mid")) ||
           (length >= 5 && !strcasecmp(path + length - 5, ".midi"));
}

// Every track with notes becomes a stave, as a new import offers it;
// quantization as the import window's list counts it (0 none).
bool ImportMidiFile(const char* path, MVScore& score, int quantization)
{
    LMidiFile file;
    if (!file.Load(path)) {
        std::fprintf(stderr, "render-score: %s: %s\n", path,
                     file.loadError[0] ? file.loadError : "not a standard MIDI file");
        return false;
    }
    if (file.loadWarning[0])
        std::fprintf(stderr, "render-score: %s: %s\n", path, file.loadWarning);
    MVMidiToScore job;
    utf8strlcpy(job.path, path, sizeof(job.path));
    job.score = &score;
    job.config.SetDefaultTracks(file);
    job.config.quantization = quantization;
    LProcessInterfaceVoid quiet;
    if (MVMidiImport::Process(quiet, job) != LProcessResultDone) {
        std::fprintf(stderr, "render-score: %s: the MIDI import failed%s%s\n", path, job.error[0] ? ": " : "",
                     job.error);
        return false;
    }
    return true;
}

// As the editor opens one: a file that reads whole and holds bars and
// staves, then laid out.
bool OpenScoreFile(const char* path, MVScore& score)
{
    if (!MVLoadScore(&score, path)) {
        std::fprintf(stderr, "render-score: %s: the file cannot be opened or is damaged\n", path);
        return false;
    }
    if (!score.barCount || !score.staveCount) {
        std::fprintf(stderr, "render-score: %s: the score is corrupted\n", path);
        return false;
    }
    score.CommitChange();
    return true;
}

struct MidiOptions {
    const char* out = nullptr;
    const char* wav = nullptr;
    const char* bars = nullptr;
    unsigned long stave = 0;
    bool noRepeats = false;
    unsigned long tempoScale = 100;
    // BAR:VALUE pairs, bars from 1.
    std::vector<std::pair<unsigned long, unsigned long>> marks;
    std::vector<std::pair<unsigned long, unsigned long>> playCounts;
    bool play = false;
    unsigned long device = 0;
};

// Keeps the last error a job reports.
class RenderScoreProcess : public LProcessInterfaceVoid {
public:
    void SetError(const char* text) override { utf8strlcpy(error, text ? text : "", sizeof(error)); }
    char error[512] = {};
};

// Plays the song to its end on the chosen output.
int PlaySong(const LMidiSong& song, const MidiOptions& options)
{
    LMidiPlayer player;
    const uint32_t ports = LMidiPlayDevice::GetPortCount();
    if (options.device > ports) {
        std::fprintf(stderr, "render-score: no sequencer port %lu (there are %u)\n", options.device, ports);
        return 2;
    }
    const uint32_t index = options.device ? static_cast<uint32_t>(options.device - 1) : ports;
    if (!player.Open(index)) {
        std::fprintf(stderr, "render-score: the MIDI output cannot be opened\n");
        return 1;
    }
    player.SetSong(song);
    if (!player.Start())
        return 1;
    while (player.GetState() != LMidiPlayer::kStopped)
        usleep(50000);
    return 0;
}

bool ParseBarValue(const char* text, unsigned long maxValue, std::pair<unsigned long, unsigned long>& out)
{
    unsigned long bar = 0, value = 0;
    char colon = 0, rest = 0;
    if (std::sscanf(text, "%lu%c%lu%c", &bar, &colon, &value, &rest) != 3 || colon != ':' || bar < 1 ||
        value > maxValue)
        return false;
    out = {bar, value};
    return true;
}

// The score as the player plays it, written through the MIDI file writer.
int WriteScoreMidi(MVScore& score, const MidiOptions& options)
{
    for (const auto& [bar, mark] : options.marks) {
        if (bar > score.barCount)
            return RenderScoreUsage("no such bar for --mark", nullptr);
        score.bars[bar - 1]->repeatMark = static_cast<MVBarLineRepeat>(mark);
    }
    for (const auto& [bar, count] : options.playCounts) {
        if (bar > score.barCount)
            return RenderScoreUsage("no such bar for --play-count", nullptr);
        score.bars[bar - 1]->repeatPlayCount = static_cast<int32_t>(count);
    }
    LMidiFile file;
    file.SetNumTracks(0);
    // --wav goes through the audio export, which takes a song made here.
    MVExportSoundData exportJob(options.wav, &score);
    exportJob.SetNumTracks(0);
    LArray<MVMidiEventData> records;
    MVScoreToMidi convert(options.wav ? static_cast<LMidiSong&>(exportJob) : file, score, records, false);
    if (options.bars) {
        unsigned long a = 0, b = 0;
        char dash = 0;
        char rest = 0;
        if (std::sscanf(options.bars, "%lu%c%lu%c", &a, &dash, &b, &rest) != 3 || dash != '-' || a < 1 || b < a ||
            b > score.barCount) {
            std::fprintf(stderr, "render-score: bad bar range: %s (the score has %u bars)\n", options.bars,
                         score.barCount);
            return 2;
        }
        convert.startBar = score.GetBar(static_cast<uint32_t>(a - 1));
        convert.endBar = score.GetBar(static_cast<uint32_t>(b - 1));
    }
    if (options.stave) {
        if (options.stave > score.staveCount) {
            std::fprintf(stderr, "render-score: no stave %lu (the score has %u)\n", options.stave, score.staveCount);
            return 2;
        }
        convert.staveFilter = static_cast<int32_t>(options.stave - 1);
    }
    convert.playRepeats = options.noRepeats ? 0 : 1;
    convert.tempoScale = static_cast<uint32_t>(options.tempoScale);
    LProcessInterfaceVoid quiet;
    const int result = convert.Process(quiet);
    if (result != LProcessResultDone) {
        std::fprintf(stderr, "render-score: the score gives no MIDI song (no audible notes, or too long to play)\n");
        return 1;
    }
    if (options.play)
        return PlaySong(file, options);
    if (options.wav) {
        exportJob.renderWav = LMIDIFileRenderWav;
        RenderScoreProcess process;
        if (Process(process, exportJob) != LProcessResultDone) {
            std::fprintf(stderr, "render-score: cannot write %s%s%s\n", options.wav, process.error[0] ? ": " : "",
                         process.error);
            return 1;
        }
        return 0;
    }
    if (!file.Save(options.out)) {
        std::fprintf(stderr, "render-score: cannot write %s\n", options.out);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string fixture = "three-page";
    const char* png = nullptr;
    std::string format = "png";
    const char* pdf = nullptr;
    const char* paths = nullptr;
    const char* save = nullptr;
    unsigned dpi = 150;
    uint32_t pageLimit = 0;
    unsigned long bars = 200, staves = 4, seed = 1;
    const char* file = nullptr;
    bool fixtureGiven = false;
    bool noteList = false;
    bool barList = false;
    bool audit = false;
    unsigned long quantization = 0;
    bool quantizationGiven = false;
    MidiOptions midi;
    for (int i = 1; i < argc; i += 2) {
        const char* option = argv[i];
        if (!std::strcmp(option, "--help")) {
            std::fputs(kRenderScoreUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (!std::strcmp(option, "--note-list")) {
            noteList = true;
            --i;
            continue;
        }
        if (!std::strcmp(option, "--audit")) {
            audit = true;
            --i;
            continue;
        }
        if (!std::strcmp(option, "--bar-list")) {
            barList = true;
            --i;
            continue;
        }
        if (!std::strcmp(option, "--quantization")) {
            if (i + 1 >= argc || !mvtest::ParseToolNumber(argv[i + 1], 0, 5, quantization))
                return RenderScoreUsage("bad quantization (0 none to 5 sixty-fourth note)",
                                        i + 1 < argc ? argv[i + 1] : nullptr);
            quantizationGiven = true;
            continue;
        }
        if (!std::strcmp(option, "--play")) {
            midi.play = true;
            --i;
            continue;
        }
        if (!std::strcmp(option, "--device")) {
            if (i + 1 >= argc || !mvtest::ParseToolNumber(argv[i + 1], 1, 1000, midi.device))
                return RenderScoreUsage("bad device number", i + 1 < argc ? argv[i + 1] : nullptr);
            continue;
        }
        if (!std::strcmp(option, "--no-repeats")) {
            midi.noRepeats = true;
            --i;
            continue;
        }
        if (!std::strcmp(option, "--mark") || !std::strcmp(option, "--play-count")) {
            if (i + 1 >= argc)
                return RenderScoreUsage("missing value for", option);
            std::pair<unsigned long, unsigned long> pair;
            const bool mark = !std::strcmp(option, "--mark");
            if (!ParseBarValue(argv[i + 1], mark ? 10 : 1000, pair) || (mark && pair.second == 0))
                return RenderScoreUsage("bad BAR:VALUE", argv[i + 1]);
            (mark ? midi.marks : midi.playCounts).push_back(pair);
            continue;
        }
        if (!std::strcmp(option, "--midi") || !std::strcmp(option, "--wav") || !std::strcmp(option, "--stave") || !std::strcmp(option, "--tempo-scale") ||
            (!std::strcmp(option, "--bars") && i + 1 < argc && std::strchr(argv[i + 1], '-'))) {
            if (i + 1 >= argc)
                return RenderScoreUsage("missing value for", option);
            const char* value = argv[i + 1];
            if (!std::strcmp(option, "--midi")) {
                midi.out = value;
            } else if (!std::strcmp(option, "--wav")) {
                const size_t length = std::strlen(value);
                if (length < 5 || strcasecmp(value + length - 4, ".wav"))
                    return RenderScoreUsage("--wav needs a file ending in .wav:", value);
                midi.wav = value;
            } else if (!std::strcmp(option, "--bars")) {
                midi.bars = value;
            } else if (!std::strcmp(option, "--stave")) {
                if (!mvtest::ParseToolNumber(value, 1, 100000, midi.stave))
                    return RenderScoreUsage("bad stave number", value);
            } else if (!mvtest::ParseToolNumber(value, 1, 1000, midi.tempoScale)) {
                return RenderScoreUsage("bad tempo scale", value);
            }
            continue;
        }
        if (option[0] != '-') {
            if (file)
                return RenderScoreUsage("more than one file", option);
            file = option;
            --i;
            continue;
        }
        const bool known = !std::strcmp(option, "--fixture") || !std::strcmp(option, "--png") ||
                           !std::strcmp(option, "--format") || !std::strcmp(option, "--pdf") || !std::strcmp(option, "--dpi") ||
                           !std::strcmp(option, "--save") || !std::strcmp(option, "--pages") ||
                           !std::strcmp(option, "--paths") || !std::strcmp(option, "--bars") ||
                           !std::strcmp(option, "--staves") || !std::strcmp(option, "--seed");
        if (!known)
            return RenderScoreUsage("unknown option", option);
        if (i + 1 >= argc)
            return RenderScoreUsage("missing value for", option);
        const char* value = argv[i + 1];
        unsigned long n = 0;
        if (!std::strcmp(option, "--fixture")) {
            fixture = value;
            fixtureGiven = true;
            if (!mvtest::IsFixtureName(fixture))
                return RenderScoreUsage("unknown fixture", value);
        } else if (!std::strcmp(option, "--png")) {
            png = value;
        } else if (!std::strcmp(option, "--format")) {
            format = value[0] == '.' ? value + 1 : value;
            if (format.empty() || !MVImageCodecCanWrite(MVImageCodecFromPath(("page." + format).c_str())))
                return RenderScoreUsage("no image format written for", value);
        } else if (!std::strcmp(option, "--pdf")) {
            pdf = value;
        } else if (!std::strcmp(option, "--save")) {
            save = value;
        } else if (!std::strcmp(option, "--paths")) {
            paths = value;
        } else if (!std::strcmp(option, "--pages")) {
            if (!mvtest::ParseToolNumber(value, 1, 1000000, n))
                return RenderScoreUsage("bad page count", value);
            pageLimit = static_cast<uint32_t>(n);
        } else if (const char* error = nullptr; mvtest::ParseGeneratedOption(option, value, bars, staves, seed, error)) {
            if (error)
                return RenderScoreUsage(error, value);
        } else {
            // Beyond 1200 dpi a page image runs into hundreds of megabytes.
            if (!mvtest::ParseToolNumber(value, 10, 1200, n))
                return RenderScoreUsage("bad resolution", value);
            dpi = static_cast<unsigned>(n);
        }
    }
    if (file && fixtureGiven)
        return RenderScoreUsage("a file and a fixture", nullptr);
    if ((noteList || barList) && !file)
        return RenderScoreUsage("--note-list and --bar-list need a file", nullptr);
    if (quantizationGiven && !(file && IsMidiFileName(file)))
        return RenderScoreUsage("--quantization needs a MIDI file", nullptr);
    if ((midi.bars || midi.stave || midi.noRepeats || midi.tempoScale != 100 || !midi.marks.empty() ||
         !midi.playCounts.empty() || midi.device) &&
        !midi.out && !midi.wav && !midi.play)
        return RenderScoreUsage(
            "--bars A-B, --stave, --no-repeats, --tempo-scale, --mark and --play-count need --midi, --wav or --play",
            nullptr);
    if ((midi.play ? 1 : 0) + (midi.out ? 1 : 0) + (midi.wav ? 1 : 0) > 1)
        return RenderScoreUsage("only one of --play, --midi and --wav", nullptr);
    if (!png && !pdf && !save && !audit && !noteList && !barList && !midi.out && !midi.wav && !midi.play)
        return RenderScoreUsage("nothing to write: give --png DIR, --pdf FILE or --save FILE.mvd", nullptr);
    // The import lays the score out, which measures glyphs.
    if (!mvtest::LoadToolGlyphs(paths, DUVEZIZ_SOURCE_DIR)) {
        if (paths)
            return RenderScoreUsage("cannot load the glyph paths from", paths);
        std::fprintf(stderr, "render-score: cannot load the glyph paths\n");
        return 1;
    }
    std::unique_ptr<MVScore> imported;
    if (file) {
        imported = std::make_unique<MVScore>();
        if (IsScoreFileName(file)) {
            if (!OpenScoreFile(file, *imported))
                return 1;
        } else if (IsMidiFileName(file)) {
            if (!ImportMidiFile(file, *imported, static_cast<int>(quantization)))
                return 1;
        } else {
            MVMusicXMLToScore importer(file, *imported);
            LProcessInterfaceVoid job;
            if (importer.ProcessScore(&job) != LProcessResultDone) {
                std::fprintf(stderr, "render-score: %s: %s\n", file, importer.GetErrorText());
                return 1;
            }
            char warning[800];
            if (importer.GetWarningText(warning, sizeof warning))
                std::fprintf(stderr, "render-score: %s: %s\n", file, warning);
        }
        if (noteList || barList) {
            if (noteList)
                std::fputs(mvtest::NoteListText(*imported).c_str(), stdout);
            if (barList)
                std::fputs(mvtest::BarListText(*imported).c_str(), stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }
    if ((midi.out || midi.wav || midi.play) && !imported) {
        std::unique_ptr<MVScore> fixtureScore = mvtest::MakeNamedFixture(
            fixture, static_cast<unsigned>(bars), static_cast<unsigned>(staves), static_cast<unsigned>(seed));
        return WriteScoreMidi(*fixtureScore, midi);
    }
    if (midi.out || midi.wav || midi.play)
        return WriteScoreMidi(*imported, midi);

    std::unique_ptr<MVScore> score =
        imported ? std::move(imported)
                 : mvtest::MakeNamedFixture(fixture, static_cast<unsigned>(bars), static_cast<unsigned>(staves),
                                            static_cast<unsigned>(seed));
    if (save && !MVSaveScoreFile(score.get(), save)) {
        std::fprintf(stderr, "render-score: cannot write %s\n", save);
        return 1;
    }
    if (!png && !pdf && !audit)
        return 0;
    // The audit reads the whole scene; pages alone are drawn from scenes
    // of a few pages each, so that a long score never holds all its nodes.
    std::unique_ptr<MVRootSceneNode> root;
    if (audit) {
        root = std::make_unique<MVRootSceneNode>();
        score->UpdateScene(root.get());
        root->UpdateHierarchyBounds();
        std::fputs(mvtest::MVLayoutAudit(*score, *root).Text().c_str(), stdout);
        if (std::fflush(stdout) != 0)
            return 1;
    }
    if (png && !RenderScorePNG(*score, root.get(), png, format, dpi, pageLimit))
        return 1;
    if (pdf && !RenderScorePDF(*score, root.get(), pdf))
        return 1;
    return 0;
}
