#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/drawing/PImage.h"
#include "tests/support/RasterCompare.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

std::string RenderScoreToolPath() { return testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score"); }

std::string RenderScoreReference(const char* name)
{
    std::string here(__FILE__);
    for (int i = 0; i < 2; ++i)
        here = here.substr(0, here.rfind('/')); // tools, tests
    return here + "/data/" + name;
}

// Rows in which most of the music's width is inked: staff lines.
int RenderScoreInkedRows(const PImage* image, int dpi)
{
    const int left = static_cast<int>(40 / 25.4 * dpi);
    const int right = static_cast<int>(190 / 25.4 * dpi);
    int rows = 0;
    for (int y = 0; y < PImageGetHeight(image); ++y) {
        int inked = 0;
        for (int x = left; x < right; ++x)
            if (testsupport::ChannelDifference(PImageGetPixel(image, x, y), 0xFFFFFFFFu) > 60)
                ++inked;
        if (inked * 2 > right - left)
            ++rows;
    }
    return rows;
}

std::string RenderScoreRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

size_t RenderScoreCount(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(RenderScore, ThreePagesAsPNGAndPDF)
{
    const std::string tool = RenderScoreToolPath();
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    testsupport::ScratchFolder folder("render-score-");
    ASSERT_FALSE(folder.Path().empty());
    const std::string pdf = folder / "score.pdf";
    const testsupport::ProgramRun run =
        testsupport::RunProgram({tool, "--fixture", "three-page", "--png", folder.Path(), "--pdf", pdf, "--dpi", "100"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"page-1.png", "page-2.png", "page-3.png", "score.pdf"}));

    const testsupport::ProgramRun info = testsupport::RunProgram({"pdfinfo", pdf});
    ASSERT_EQ(info.status, 0) << info.output;
    const size_t pages = info.output.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info.output;
    EXPECT_EQ(std::stoi(info.output.substr(pages + 6)), 3) << info.output;

    // A4 at 100 dpi.
    PImage* png = PImageCreateFromPNGFile((folder / "page-1.png").c_str());
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(PImageGetWidth(png), 827);
    ASSERT_EQ(PImageGetHeight(png), 1170);

    // The notation's glyphs are defined once in the document, whatever the
    // pages, and referred to where they stand.
    const std::string flat = folder / "flat.pdf";
    ASSERT_EQ(testsupport::RunProgram({"qpdf", "--qdf", "--object-streams=disable", pdf, flat}).status, 0);
    const std::string text = RenderScoreRead(flat);
    unlink(flat.c_str());
    EXPECT_GT(RenderScoreCount(text, "Tj") + RenderScoreCount(text, "TJ"), 150u);
    EXPECT_LT(RenderScoreCount(text, " d1\n"), 20u);

    // Page 1 holds two systems of three five-line staves, page 2 three.
    const int first = RenderScoreInkedRows(png, 100);
    PImage* second = PImageCreateFromPNGFile((folder / "page-2.png").c_str());
    ASSERT_NE(second, nullptr);
    const int next = RenderScoreInkedRows(second, 100);
    EXPECT_GE(first, 30);
    EXPECT_GE(next, 45);
    EXPECT_GT(next, first);
    PImageRelease(png);
    PImageRelease(second);

    // --pages 2 stops the PNG files after the second; the PDF keeps all.
    testsupport::ScratchFolder limited("render-score-");
    const testsupport::ProgramRun two = testsupport::RunProgram(
        {tool, "--fixture", "three-page", "--png", limited.Path(), "--pages", "2", "--pdf", limited / "score.pdf", "--dpi", "50"});
    ASSERT_EQ(two.status, 0) << two.output;
    EXPECT_EQ(limited.Entries(), (std::vector<std::string>{"page-1.png", "page-2.png", "score.pdf"}));
    EXPECT_EQ(testsupport::PdfInfoOfFile(limited / "score.pdf", "Pages"), "3");
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// --format writes the pages through the image export's writers: a BMP
// page holds the PNG page's pixels, alpha of the see-through edge included.
TEST(RenderScore, FormatWritesThePagesInAnotherImageFormat)
{
    const std::string tool = RenderScoreToolPath();
    ASSERT_FALSE(tool.empty());
    testsupport::ScratchFolder folder("render-score-format-");
    for (const char* format : {"png", "bmp", ".tga"}) {
        const testsupport::ProgramRun run =
            testsupport::RunProgram({tool, "--fixture", "small", "--png", folder.Path(), "--format", format, "--dpi", "60"});
        ASSERT_EQ(run.status, 0) << format << ": " << run.output;
    }
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"page-1.bmp", "page-1.png", "page-1.tga", "page-2.bmp",
                                                          "page-2.png", "page-2.tga"}));
    for (const char* page : {"page-1", "page-2"}) {
        const std::string png = folder / (std::string(page) + ".png").c_str();
        const testsupport::ProgramRun compare = testsupport::RunProgram(
            {"compare", "-metric", "AE", folder / (std::string(page) + ".bmp").c_str(), png, "null:"});
        EXPECT_EQ(compare.output, "0") << page;
        // Grey with a see-through edge: greyscale with alpha, which
        // ImageMagick cannot read as such; the kind and size are checked.
        const std::string tga = ReadFile(folder / (std::string(page) + ".tga").c_str());
        ASSERT_GT(tga.size(), 18u) << page;
        EXPECT_EQ(testsupport::RunProgram({"identify", "-format", "%wx%h", png}).output,
                  std::to_string(uint8_t(tga[12]) | uint8_t(tga[13]) << 8) + "x" +
                      std::to_string(uint8_t(tga[14]) | uint8_t(tga[15]) << 8));
        EXPECT_EQ(uint8_t(tga[2]) & 7, 3) << page;
    }
    for (const char* refused : {"svg", "gif", "", "heic"}) {
        const testsupport::ProgramRun run =
            testsupport::RunProgram({tool, "--fixture", "small", "--png", folder.Path(), "--format", refused});
        EXPECT_EQ(run.status, 2) << refused;
        EXPECT_NE(run.output.find("no image format written for"), std::string::npos) << run.output;
    }
}

TEST(RenderScore, BadArgumentsExitWithTwo)
{
    const std::string tool = RenderScoreToolPath();
    ASSERT_FALSE(tool.empty());
    const std::vector<std::vector<std::string>> cases = {
        {"--fixture", "nonesuch", "--png", "/tmp"},
        {"--png"},
        {"--dpi", "5", "--png", "/tmp"},
        {"--dpi", "72x", "--png", "/tmp"},
        {"--pages", "0", "--png", "/tmp"},
        {"--pages", "two", "--png", "/tmp"},
        {"--frobnicate", "1"},
        {"--fixture", "small"},
        {"--fixture", "generated", "--bars", "x", "--png", "/tmp"},
        {"--fixture", "generated", "--bars", "100001", "--png", "/tmp"},
        {"--fixture", "generated", "--staves", "0", "--png", "/tmp"},
        {"--fixture", "generated", "--staves", "65", "--png", "/tmp"},
        {"--fixture", "generated", "--seed", "-1", "--png", "/tmp"},
        {"--fixture", "generated", "--seed", "4294967296", "--png", "/tmp"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {tool};
        argv.insert(argv.end(), args.begin(), args.end());
        const testsupport::ProgramRun run = testsupport::RunProgram(argv);
        EXPECT_EQ(run.status, 2) << args[0] << ": " << run.output;
        EXPECT_NE(run.output.find("usage"), std::string::npos);
    }
}

// The engraving page against its committed picture, as image export and
// as PDF export draw it: clefs, keys, times, notes, rests, accidentals
// (double sharps and naturals among them), beams, ledger lines and bar
// lines all in place. At 200 dpi a space is 11 pixels: a staff line
// missing differs in over a thousand pixels, an accidental in dozens, a
// head a quarter space off in a hundred. Written again with:
// render-score --fixture engraving --png DIR --dpi 200, then DIR/page-1.png
// copied to tests/data/engraving-page-1.png.
// The fixture's one page, as PNG and as PDF, against its committed picture.
// source: the arguments that name the score ("--fixture", NAME, or a file).
void ExpectPageMatchesReference(const std::vector<std::string>& source, const char* referenceName)
{
    const std::string tool = RenderScoreToolPath();
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    testsupport::ScratchFolder folder("render-page-");
    ASSERT_FALSE(folder.Path().empty());
    const std::string pdf = folder / "page.pdf";
    std::vector<std::string> argv = {tool};
    argv.insert(argv.end(), source.begin(), source.end());
    argv.insert(argv.end(), {"--png", folder.Path(), "--pdf", pdf, "--dpi", "200"});
    const testsupport::ProgramRun run = testsupport::RunProgram(argv);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"page-1.png", "page.pdf"})) << "the score fits one page";
    PImage* actual = PImageCreateFromPNGFile((folder / "page-1.png").c_str());
    PImage* reference = PImageCreateFromPNGFile(RenderScoreReference(referenceName).c_str());
    ASSERT_NE(actual, nullptr);
    ASSERT_NE(reference, nullptr);
    ASSERT_EQ(PImageGetWidth(reference), 1654) << "A4 at 200 dpi";
    // The image is drawn as the reference was: only a few edge pixels may
    // come out otherwise.
    const long differing = testsupport::DifferingPixels(actual, reference, 64);
    EXPECT_GE(differing, 0) << "the page size changed";
    EXPECT_LE(differing, 12) << differing << " pixels differ from " << RenderScoreReference(referenceName);
    // The PDF rasterises with its own smoothing: an edge a pixel away
    // still matches.
    PImage* raster = testsupport::RasterPdfPageReduced(pdf, 1, 200, PImageGetWidth(reference),
                                                       PImageGetHeight(reference), 2);
    ASSERT_NE(raster, nullptr);
    const long rastered = testsupport::DifferingPixels(raster, reference, 128, 1);
    EXPECT_GE(rastered, 0);
    EXPECT_LE(rastered, 12) << rastered << " pixels of the PDF differ from the reference";
    PImageRelease(actual);
    PImageRelease(reference);
    PImageRelease(raster);
}

TEST(RenderScore, EngravingPageMatchesItsReference)
{
    ExpectPageMatchesReference({"--fixture", "engraving"}, "engraving-page-1.png");
}

// Ties in a chord, across a bar line and a system break, slurs over a high
// note and over three systems, beamed, bracketed, nested and bar-crossing
// tuplets. Written again with: render-score --fixture connections --png DIR
// --dpi 200, then DIR/page-1.png copied to tests/data/connections-page-1.png.
TEST(RenderScore, ConnectionsPageMatchesItsReference)
{
    ExpectPageMatchesReference({"--fixture", "connections"}, "connections-page-1.png");
}

// The marks page: stacked and mirrored articulations, ornaments, tremolos
// through the stem and between two notes, arpeggios, pause marks, a text,
// chord names with fret charts, dynamics, tempo changes, a metronome mark
// and handbell marks. Written again with: render-score --fixture marks
// --png DIR --dpi 200, then DIR/page-1.png copied to
// tests/data/marks-page-1.png.
TEST(RenderScore, MarksPageMatchesItsReference)
{
    ExpectPageMatchesReference({"--fixture", "marks"}, "marks-page-1.png");
}

// The spanners page: hairpins over a system break, an octave line with its
// continuation text, pedal and guitar lines, a vibrato, glissandi, bends,
// slides, lyrics in three verses with hyphens and an extender, first and
// second endings and similes. Written again with: render-score --fixture
// spanners --png DIR --dpi 200, then DIR/page-1.png copied to
// tests/data/spanners-page-1.png.
TEST(RenderScore, SpannersPageMatchesItsReference)
{
    ExpectPageMatchesReference({"--fixture", "spanners"}, "spanners-page-1.png");
}

// The small fixture's document: valid to qpdf, its glyphs a Type 3 font,
// its texts still text. How PDF pages look is the engraving page's test.
TEST(RenderScore, SmallScorePDFKeepsItsTexts)
{
    const std::string tool = RenderScoreToolPath();
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    testsupport::ScratchFolder folder("render-small-");
    ASSERT_FALSE(folder.Path().empty());
    const std::string pdf = folder / "small.pdf";
    const testsupport::ProgramRun run =
        testsupport::RunProgram({tool, "--fixture", "small", "--png", folder.Path(), "--pdf", pdf, "--dpi", "100"});
    ASSERT_EQ(run.status, 0) << run.output;

    const testsupport::ProgramRun check = testsupport::RunProgram({"qpdf", "--check", pdf});
    EXPECT_EQ(check.status, 0) << check.output;
    const testsupport::ProgramRun fonts = testsupport::RunProgram({"pdffonts", pdf});
    ASSERT_EQ(fonts.status, 0) << fonts.output;
    EXPECT_NE(fonts.output.find("Type 3"), std::string::npos) << fonts.output;
    EXPECT_NE(fonts.output.find("DejaVuSans"), std::string::npos) << fonts.output;
    const testsupport::ProgramRun text = testsupport::RunProgram({"pdftotext", pdf, "-"});
    ASSERT_EQ(text.status, 0) << text.output;
    for (const char* expected : {"Layout Study", "Flute", "Piano"})
        EXPECT_NE(text.output.find(expected), std::string::npos) << expected << " in " << text.output;
    // The glyphs read as spaces, never as characters they are not.
    EXPECT_EQ(text.output.find("\xEF\xBF\xBD"), std::string::npos) << text.output;

}

// The generated fixture takes its shape from the options, as layout-dump's
// does: more bars make more pages.
TEST(RenderScore, GeneratedScoreTakesBarsStavesAndSeed)
{
    const std::string tool = RenderScoreToolPath();
    ASSERT_FALSE(tool.empty()) << "render-score is not built";
    size_t pages[2] = {0, 0};
    const char* bars[2] = {"2", "12"};
    for (int i = 0; i < 2; ++i) {
        testsupport::ScratchFolder folder("render-generated-");
        ASSERT_FALSE(folder.Path().empty());
        const testsupport::ProgramRun run = testsupport::RunProgram(
            {tool, "--fixture", "generated", "--bars", bars[i], "--staves", "6", "--seed", "9", "--png", folder.Path(),
             "--dpi", "30"});
        ASSERT_EQ(run.status, 0) << run.output;
        pages[i] = folder.Entries().size();
    }
    EXPECT_GE(pages[0], 1u);
    EXPECT_GT(pages[1], pages[0]);
}

TEST(RenderScore, ImportsAMusicXMLFile)
{
    const std::string tool = RenderScoreToolPath();
    ASSERT_FALSE(tool.empty());
    testsupport::ScratchFolder folder("render-xml-");
    const std::string score = folder / "tune.musicxml";
    {
        std::ofstream out(score);
        out << "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"><part-name>Oboe</part-name>"
               "</score-part></part-list><part id=\"P1\"><measure><attributes><divisions>2</divisions></attributes>"
               "<note><pitch><step>A</step><octave>4</octave></pitch><duration>3</duration><type>quarter</type><dot/>"
               "</note><note><pitch><step>B</step><alter>-1</alter><octave>4</octave></pitch><duration>1</duration>"
               "<type>eighth</type></note><note><rest/><duration>4</duration><type>half</type></note></measure>"
               "<measure><note><pitch><step>C</step><octave>5</octave></pitch><duration>8</duration><type>whole</type>"
               "</note></measure></part></score-partwise>";
    }
    const testsupport::ProgramRun list = testsupport::RunProgram({tool, score, "--note-list"});
    EXPECT_EQ(list.status, 0) << list.output;
    EXPECT_EQ(list.output, "0 0 0.0000 69 1.5000\n0 0 1.5000 70 0.5000\n0 0 4.0000 72 4.0000\n");

    const std::string pages = folder / "pages";
    ASSERT_EQ(mkdir(pages.c_str(), 0700), 0);
    const testsupport::ProgramRun drawn =
        testsupport::RunProgram({tool, score, "--png", pages, "--pdf", folder / "tune.pdf", "--dpi", "50"});
    EXPECT_EQ(drawn.status, 0) << drawn.output;
    PImage* page = PImageCreateFromPNGFile((pages + "/page-1.png").c_str());
    ASSERT_NE(page, nullptr);
    EXPECT_GE(RenderScoreInkedRows(page, 50), 5) << "the staff lines";
    PImageRelease(page);
    EXPECT_EQ(RenderScoreRead(folder / "tune.pdf").compare(0, 5, "%PDF-"), 0);

    // A note on a staff the part does not declare is told, and the rest
    // still listed.
    const std::string stray = folder / "stray.musicxml";
    std::ofstream(stray) << "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\"><measure>"
                            "<note><pitch><step>C</step><octave>5</octave></pitch><duration>4</duration>"
                            "<type>whole</type></note><backup><duration>4</duration></backup><note><pitch><step>E"
                            "</step><octave>5</octave></pitch><duration>4</duration><type>whole</type><staff>2</staff>"
                            "</note></measure></part></score-partwise>";
    const testsupport::ProgramRun told = testsupport::RunProgram({tool, stray, "--note-list"});
    EXPECT_EQ(told.status, 0) << told.output;
    EXPECT_NE(told.output.find("0 0 0.0000 72 4.0000\n"), std::string::npos) << told.output;
    EXPECT_NE(told.output.find("stray.musicxml: Some notes were left out: 1 note stands on a staff that the part "
                               "does not declare."),
              std::string::npos)
        << told.output;

    // A pitch that names no note: the file opens, the note is told with its
    // bar, the notes after it keep their time.
    const std::string badStep = folder / "step.musicxml";
    std::ofstream(badStep) << "<score-partwise><part-list><score-part id=\"P1\"/></part-list><part id=\"P1\">"
                              "<measure number=\"1\"><attributes><divisions>1</divisions></attributes><note><pitch>"
                              "<step>Q</step><octave>5</octave></pitch><duration>1</duration><type>quarter</type>"
                              "</note><note><pitch><step>E</step><octave>5</octave></pitch><duration>1</duration>"
                              "<type>quarter</type></note></measure></part></score-partwise>";
    const testsupport::ProgramRun named = testsupport::RunProgram({tool, badStep, "--note-list"});
    EXPECT_EQ(named.status, 0) << named.output;
    EXPECT_NE(named.output.find("0 0 1.0000 76 1.0000\n"), std::string::npos) << named.output;
    EXPECT_NE(named.output.find("step.musicxml: Some notes were left out: 1 note has a pitch that names no note. The "
                                "first is in bar 1 of part \"P1\": a note with the step \"Q\"."),
              std::string::npos)
        << named.output;
    // A document that is not well-formed is refused, with where it breaks.
    const std::string broken = folder / "broken.musicxml";
    std::ofstream(broken) << "<score-partwise><part id=\"P1\"><measure><note></nte></measure></part>"
                             "</score-partwise>";
    const testsupport::ProgramRun unread = testsupport::RunProgram({tool, broken, "--note-list"});
    EXPECT_EQ(unread.status, 1);
    EXPECT_NE(unread.output.find("broken.musicxml: Failed to load file: line 1, column"), std::string::npos)
        << unread.output;

    const std::string timewise = folder / "timewise.xml";
    std::ofstream(timewise) << "<score-timewise/>";
    const testsupport::ProgramRun refused = testsupport::RunProgram({tool, timewise, "--note-list"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("Invalid file: the root element is <score-timewise>"), std::string::npos)
        << refused.output;
    const testsupport::ProgramRun missing = testsupport::RunProgram({tool, folder / "none.mxl", "--png", pages});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("Failed to load file"), std::string::npos) << missing.output;

    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--note-list"}, {score, "--fixture", "small", "--png", pages}, {score, score, "--note-list"}}) {
        std::vector<std::string> argv = {tool};
        argv.insert(argv.end(), args.begin(), args.end());
        const testsupport::ProgramRun run = testsupport::RunProgram(argv);
        EXPECT_EQ(run.status, 2) << run.output;
    }
}

// Imported MusicXML pieces of the tests' own, each one page as the import
// engraves it: a piano piece with dynamics, a hairpin and pedal lines, a
// song with two verses and chord symbols, a string quartet with tuplets,
// slurs and hairpins, a dance tune with a pickup, a hidden part name and
// four systems of the file's, pressed to fit. Written again with: render-score
// tests/data/musicxml/pieces/NAME.musicxml --png DIR --dpi 200, then
// DIR/page-1.png copied to tests/data/NAME-page-1.png.
TEST(RenderScore, ImportsAStandardMIDIFile)
{
    const std::string tool = RenderScoreToolPath();
    ASSERT_FALSE(tool.empty());
    testsupport::ScratchFolder folder("render-mid-");
    const std::string song = folder / "song.mid";
    {
        // Format 0 at 480 ticks a quarter: C4 for a quarter, a quarter's
        // silence, E4 for a quarter.
        const unsigned char bytes[] = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,    0,    1,
                                       0x01, 0xE0, 'M',  'T',  'r',  'k',  0,    0,    0,    23,   0x00, 0x90,
                                       0x3C, 0x64, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x83, 0x60, 0x90, 0x40, 0x64,
                                       0x83, 0x60, 0x80, 0x40, 0x00, 0x00, 0xFF, 0x2F, 0x00};
        std::ofstream(song, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof(bytes));
        // The same with the second delta five bytes long: refused where it is.
        std::string damaged(reinterpret_cast<const char*>(bytes), sizeof(bytes));
        damaged.replace(26, 2, std::string("\x80\x80\x80\x80\x00", 5));
        damaged[21] = 26;
        std::ofstream(folder / "damaged.mid", std::ios::binary) << damaged;
    }
    const testsupport::ProgramRun list = testsupport::RunProgram({tool, song, "--note-list"});
    EXPECT_EQ(list.status, 0) << list.output;
    EXPECT_EQ(list.output, "0 0 0.0000 60 1.0000\n0 0 2.0000 64 1.0000\n");
    const std::string pages = folder / "pages";
    ASSERT_EQ(mkdir(pages.c_str(), 0700), 0);
    const testsupport::ProgramRun drawn = testsupport::RunProgram({tool, song, "--png", pages, "--dpi", "50"});
    EXPECT_EQ(drawn.status, 0) << drawn.output;
    PImage* page = PImageCreateFromPNGFile((pages + "/page-1.png").c_str());
    ASSERT_NE(page, nullptr);
    EXPECT_GE(RenderScoreInkedRows(page, 50), 5) << "the staff lines";
    PImageRelease(page);

    const std::string text = folder / "text.mid";
    std::ofstream(text) << "not a MIDI file";
    const testsupport::ProgramRun refused = testsupport::RunProgram({tool, text, "--note-list"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("the file does not start with a standard MIDI file header"), std::string::npos)
        << refused.output;
    const testsupport::ProgramRun damaged = testsupport::RunProgram({tool, folder / "damaged.mid", "--note-list"});
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.output.find("a variable-length number of more than 4 bytes at byte 26"), std::string::npos)
        << damaged.output;
}

TEST(RenderScore, ImportedPiecesMatchTheirReferences)
{
    for (const char* name : {"piano-piece", "song", "string-quartet", "round-dance"}) {
        SCOPED_TRACE(name);
        ExpectPageMatchesReference({RenderScoreReference("musicxml/pieces/") + name + ".musicxml"},
                                   (std::string(name) + "-page-1.png").c_str());
    }
}

// The public MusicXML test suite beside the source tree (or beside the
// folder of worktrees it is in); empty when it is not there.
std::string MusicXMLSuiteFolder()
{
    const std::string root = RenderScoreReference("").substr(0, RenderScoreReference("").rfind("/tests/data/"));
    // A worktree's build sees its tree three folders below the suite's.
    for (const char* up : {"/..", "/../..", "/../../.."}) {
        const std::string folder = root + up + "/shared/testdata/musicxml-suite";
        if (access((folder + "/01a-Pitches-Pitches.xml").c_str(), R_OK) == 0)
            return folder;
    }
    return "";
}

// Suite files as the import engraves them, each looked at beside another
// engraver's rendering of the file: a voice that changes staff (43d),
// tuplets of many ratios with their brackets (23a), a repeat with two
// endings, the second left open (45f), lyrics on both staves of a piano
// part (61c), a melisma with its hyphens and extender (61d), a clef that
// changes in the middle of a bar, with slurs, a tie and a dynamic between
// the staves (42b), tuplets with their numbers and brackets shown or hidden
// as the file asks (23b), and directions of every kind: words, dynamics,
// dashes, octave and pedal lines (31a). Written again with: render-score
// SUITE/NAME.xml --png DIR --dpi 200, then DIR/page-1.png copied to
// tests/data/musicxml/suite/NAME-page-1.png.
TEST(RenderScore, SuitePagesMatchTheirReferences)
{
    const std::string suite = MusicXMLSuiteFolder();
    if (suite.empty())
        GTEST_SKIP() << "the public MusicXML test suite is not beside the source tree";
    for (const char* name : {"43d-MultiStaff-StaffChange", "23a-Tuplets", "45f-RepeatWithAlternatives",
                             "61c-Lyrics-Pianostaff", "61d-Lyrics-Melisma", "42b-MultiVoice-MidMeasureClefChange",
                             "23b-Tuplets-Styles", "31a-Directions"}) {
        SCOPED_TRACE(name);
        ExpectPageMatchesReference({suite + "/" + name + ".xml"},
                                   (std::string("musicxml/suite/") + name + "-page-1.png").c_str());
    }
}

// A score saved as a score file and opened again engraves as before, and
// an imported file saved natively keeps its notes.
TEST(RenderScore, SavesAndOpensScoreFiles)
{
    const std::string tool = RenderScoreToolPath();
    ASSERT_FALSE(tool.empty());
    testsupport::ScratchFolder folder("render-mvd-");
    const std::string engraving = folder / "engraving.mvd";
    const testsupport::ProgramRun saved = testsupport::RunProgram({tool, "--fixture", "engraving", "--save", engraving});
    ASSERT_EQ(saved.status, 0) << saved.output;
    EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"engraving.mvd"})) << "nothing drawn, no temporary left";
    ExpectPageMatchesReference({engraving}, "engraving-page-1.png");

    const std::string xml = folder / "tune.musicxml";
    std::ofstream(xml) << "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\"><part-name>Oboe"
                          "</part-name></score-part></part-list><part id=\"P1\"><measure><attributes><divisions>2"
                          "</divisions><time><beats>3</beats><beat-type>4</beat-type></time></attributes><note><pitch>"
                          "<step>F</step><alter>1</alter><octave>4</octave></pitch><duration>3</duration><type>quarter"
                          "</type><dot/></note><note><rest/><duration>1</duration><type>eighth</type></note><note>"
                          "<chord/><pitch><step>D</step><octave>5</octave></pitch><duration>1</duration><type>eighth"
                          "</type></note><note><pitch><step>E</step><octave>5</octave></pitch><duration>2</duration>"
                          "<type>quarter</type></note></measure></part></score-partwise>";
    const std::string tune = folder / "tune.mvd";
    ASSERT_EQ(testsupport::RunProgram({tool, xml, "--save", tune}).status, 0);
    const testsupport::ProgramRun fromXml = testsupport::RunProgram({tool, xml, "--note-list"});
    const testsupport::ProgramRun fromFile = testsupport::RunProgram({tool, tune, "--note-list"});
    EXPECT_EQ(fromFile.status, 0) << fromFile.output;
    EXPECT_FALSE(fromXml.output.empty());
    EXPECT_EQ(fromFile.output, fromXml.output);

    // A damaged file is refused, not drawn short.
    std::string bytes = RenderScoreRead(tune);
    ASSERT_GT(bytes.size(), 64u);
    std::ofstream(folder / "cut.mvd", std::ios::binary) << bytes.substr(0, bytes.size() - 10);
    const testsupport::ProgramRun cut = testsupport::RunProgram({tool, folder / "cut.mvd", "--note-list"});
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.output.find("damaged"), std::string::npos) << cut.output;
    const testsupport::ProgramRun unwritable =
        testsupport::RunProgram({tool, tune, "--save", folder / "no-such-folder/x.mvd"});
    EXPECT_EQ(unwritable.status, 1);
}
