// Small hostile and damaged files through the readers as the user meets
// them (render-score and sound-convert for scores and sounds, the picture
// entries for SVG): each is refused with its true reason, or read with
// what was lost told, never opened quietly with a loss. How long they take
// and how much memory is bench/images/HostileFilesBench.cpp's; here the
// bounds are structural (sizes, counts, refusals).

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "library/core/LProcess.h"
#include "library/core/LStream.h"
#include "library/images/LImageBuffer.h"
#include "library/images/LSVGReader.h"
#include "library/images/LVectorImage.h"
#include "library/images/LVectorImageRender.h"
#include "tests/support/ScratchHome.h"
#include "tests/support/ToolPath.h"

namespace {

std::string Be32(uint32_t v)
{
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::string Le32(uint32_t v)
{
    return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

std::string Le16(uint32_t v)
{
    return {char(v), char(v >> 8)};
}

std::string Header(int format, int tracks)
{
    return std::string("MThd") + Be32(6) + char(0) + char(format) + char(tracks >> 8) + char(tracks) + char(1) +
           char(0xE0);
}

std::string Track(const std::string& body)
{
    return "MTrk" + Be32(uint32_t(body.size())) + body;
}

const std::string kNote = std::string("\x00\x90\x3C\x40\x83\x60\x80\x3C\x40", 9);
const std::string kEnd = std::string("\x00\xFF\x2F\x00", 4);

std::string Wav(uint32_t rate, uint32_t bytes)
{
    return "RIFF" + Le32(36 + bytes) + "WAVEfmt " + Le32(16) + Le16(1) + Le16(1) + Le32(rate) + Le32(rate * 2) +
           Le16(2) + Le16(16) + "data" + Le32(bytes) + std::string(bytes, '\0');
}

std::string MusicXML(const std::string& measures)
{
    return "<?xml version=\"1.0\"?>\n<score-partwise><part-list><score-part id=\"P1\"><part-name>A</part-name>"
           "</score-part></part-list>\n<part id=\"P1\">\n" +
           measures + "</part></score-partwise>\n";
}

std::string Measure(int number, const std::string& attributes)
{
    return "<measure number=\"" + std::to_string(number) + "\"><attributes><divisions>1</divisions>" + attributes +
           "</attributes><note><pitch><step>C</step><octave>4</octave></pitch><duration>4</duration>"
           "<type>whole</type></note></measure>\n";
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

struct ToolCase {
    const char* name;
    std::string bytes;
    // Exit status and a text the tool must print.
    int status;
    std::string told;
};

} // namespace

// Scores and sounds, through the tools: a refusal (1) says why and where,
// and a file read with a loss (0) says what was lost.
TEST(HostileFiles, ScoresAndSoundsAreRefusedOrReadWithTheirReason)
{
    const std::string renderScore = testsupport::BuiltToolPath("DUVEZIZ_RENDER_SCORE", "render-score");
    const std::string soundConvert = testsupport::BuiltToolPath("DUVEZIZ_SOUND_CONVERT", "sound-convert");
    ASSERT_FALSE(renderScore.empty());
    ASSERT_FALSE(soundConvert.empty());
    std::string manyTracks = Header(1, 65535);
    for (int i = 0; i < 65535; ++i)
        manyTracks += Track(kNote + kEnd);
    std::string manyOns;
    for (int i = 0; i < 100000; ++i)
        manyOns += std::string("\x00\x90", 2) + char(i % 128) + char(0x40);
    std::string measures;
    for (int i = 1; i <= 6; ++i)
        measures += Measure(i, "");
    const std::string unclosed = MusicXML(Measure(1, "") + "<!-- never closed\n" + measures + "<!-- a later one -->\n");

    const ToolCase cases[] = {
        // 2: thousands of tracks are refused at once, not imported for
        // minutes.
        {"tracks.mid", manyTracks, 1, "The file holds 65535 tracks to import; a score takes at most 1000 staves."},
        // 4: missing tracks, events cut off by their chunk, notes that never
        // end.
        {"none-of-3.mid", Header(1, 3), 1, "the file says 3 tracks and holds none"},
        {"one-of-3.mid", Header(1, 3) + Track(kNote + kEnd), 0, "the file says 3 tracks and holds 1"},
        {"sysex-first.mid", Header(0, 1) + Track(std::string("\x00\xF0\xFF\xFF\xFF\x7F\x01\x02", 8) + kNote + kEnd),
         1, "track 1: the system-exclusive event at byte 23 says 268435455 bytes, more than its track holds"},
        {"sysex-after.mid", Header(0, 1) + Track(kNote + std::string("\x00\xF0\xFF\xFF\xFF\x7F\x01\x02", 8) + kEnd),
         0, "track 1: the system-exclusive event at byte 32 says 268435455 bytes"},
        {"cut-note.mid", Header(0, 1) + Track(kNote + std::string("\x00\x90\x3C", 3)), 0,
         "track 1: the channel message at byte 32 is cut off by the end of its track"},
        {"no-note-off.mid", Header(0, 1) + Track(std::string("\x00\x90\x3C\x40\xFF\xFF\xFF\x7F\xFF\x2F\x00", 11)), 1,
         "No note has a length: 1 note-on has no note-off (the first in track 1 at tick 0)"},
        {"many-ons.mid", Header(0, 1) + Track(manyOns + kEnd), 1, "note-ons have no note-off (the first in track 1"},
        // 5: a comment never closed before another is refused where it
        // opens.
        {"comment.musicxml", unclosed, 1,
         "line 5, column 1: The comment that opens here is not closed: another \"<!--\" comes before its \"-->\"."},
        // 8: a time signature beyond what a bar holds, kept as the nearest
        // with a warning.
        {"meter.musicxml",
         MusicXML(Measure(1, "<time><beats>1000</beats><beat-type>1</beat-type></time>") +
                  Measure(2, "<time><beats>4</beats><beat-type>0</beat-type></time>")),
         0, "2 time signatures are beyond what a bar holds; the first, the time signature 1000/1 of bar 1"},
        // 3: a format chunk of 1 Hz would have made 2.9 GB.
        {"one-hertz.wav", Wav(1, 132000), 1, "says 1 Hz: only rates of 1000 to 768000 Hz are converted"},
        {"high.wav", Wav(4000000, 1000), 1, "says 4000000 Hz: only rates of 1000 to 768000 Hz are converted"},
    };
    testsupport::ScratchFolder folder("hostile-");
    ASSERT_FALSE(folder.Path().empty());
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        Write(path, c.bytes);
        const std::string name(c.name);
        const bool sound = name.size() > 4 && name.compare(name.size() - 4, 4, ".wav") == 0;
        const std::string out = folder / "out.wav";
        const testsupport::ProgramRun run =
            sound ? testsupport::RunProgram({soundConvert, path, out, "--rate", "22050", "--channels", "1"})
                  : testsupport::RunProgram({renderScore, path, "--note-list"});
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.told), std::string::npos) << run.output;
        // A refused conversion leaves no output behind.
        if (sound) {
            struct stat info;
            EXPECT_NE(stat(out.c_str(), &info), 0);
        }
    }
}

namespace {

// The picture drawn from a file into a box (0 x 0: the document's own
// size), as scores and the image entries draw it.
struct Drawn {
    int bits = 0;
    LImageBuffer buffer;

    // B, G, R, A of a pixel.
    const unsigned char* At(int x, int y) const
    {
        return buffer.GetData() + uint64_t(y) * buffer.GetWidthBytes() + uint64_t(x) * 4;
    }
};

void DrawFile(Drawn& drawn, const std::string& path, int width, int height)
{
    LProcessInterfaceVoid job;
    drawn.bits = LVectorImageLoadSVGFile(job, drawn.buffer, path.c_str(), 0, width, height);
}

std::string Svg(const std::string& body, const char* size = "width=\"100\" height=\"100\"")
{
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" ") +
           size + ">" + body + "</svg>";
}

} // namespace

// 1: work bounded by the output. Each document is drawn into several boxes
// and at its own size; what the box shows is what the unbounded drawing
// would show there.
TEST(HostileFiles, PicturesAreDrawnAsTheBoxShowsThem)
{
    testsupport::ScratchFolder folder("hostile-svg-");
    ASSERT_FALSE(folder.Path().empty());
    const struct {
        const char* name;
        std::string svg;
        // Points in hundredths of the picture and whether each is painted
        // (opaque) or left clear.
        std::vector<std::pair<std::pair<int, int>, bool>> points;
    } cases[] = {
        // A stroke wider than the picture with round caps fills it.
        {"wide-round.svg",
         Svg("<polyline points=\"10,10 20,20\" fill=\"none\" stroke=\"red\" stroke-linecap=\"round\" "
             "stroke-width=\"99999999999999999999\"/>"),
         {{{50, 50}, true}, {{1, 98}, true}, {{98, 1}, true}}},
        // With butt caps it covers only the band across its length.
        {"wide-butt.svg",
         Svg("<polyline points=\"10,10 20,20\" fill=\"none\" stroke=\"red\" "
             "stroke-width=\"99999999999999999999\"/>"),
         {{{15, 15}, true}, {{2, 28}, true}, {{50, 50}, false}, {{3, 3}, false}}},
        // A circle far larger than the picture fills it; one whose edge
        // crosses the picture fills below that edge only.
        {"huge-circle.svg", Svg("<circle cx=\"50\" cy=\"50\" r=\"400000000\" fill=\"blue\"/>"),
         {{{1, 1}, true}, {{98, 98}, true}}},
        {"edge-circle.svg", Svg("<circle cx=\"50\" cy=\"10000025\" r=\"10000000\" fill=\"blue\"/>"),
         {{{50, 10}, false}, {{2, 20}, false}, {{50, 40}, true}, {{2, 90}, true}}},
        // Dashes no box can count are drawn solid.
        {"fine-dashes.svg",
         Svg("<line x1=\"0\" y1=\"50\" x2=\"100\" y2=\"50\" stroke=\"green\" stroke-width=\"10\" "
             "stroke-dasharray=\"0.00001\"/>"),
         {{{50, 50}, true}, {{50, 10}, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / c.name;
        Write(path, c.svg);
        for (const int size : {48, 1000, 0}) {
            SCOPED_TRACE(size);
            Drawn drawn;
            DrawFile(drawn, path, size, size);
            ASSERT_EQ(drawn.bits, 32);
            const int w = drawn.buffer.GetWidthPixels(), h = drawn.buffer.GetHeightPixels();
            ASSERT_EQ(w, size ? size : 100);
            ASSERT_EQ(h, size ? size : 100);
            for (const auto& [at, painted] : c.points) {
                const unsigned char* p = drawn.At(at.first * w / 100, at.second * h / 100);
                EXPECT_EQ(p[3], painted ? 255 : 0) << at.first << "," << at.second;
            }
        }
    }
}

// 1: every entry is capped in pixels, with a box or without.
TEST(HostileFiles, PicturesFromFilesStayWithinThePixelCap)
{
    testsupport::ScratchFolder folder("hostile-svg-");
    const std::string path = folder / "huge.svg";
    Write(path, Svg("<rect width=\"100000\" height=\"50000\" fill=\"red\"/>",
                    "width=\"100000\" height=\"50000\""));
    for (const int size : {0, 100000}) {
        Drawn drawn;
        DrawFile(drawn, path, size, size);
        ASSERT_EQ(drawn.bits, 32) << size;
        const uint64_t w = uint64_t(drawn.buffer.GetWidthPixels()), h = uint64_t(drawn.buffer.GetHeightPixels());
        EXPECT_LE(w * h, kLVectorImageMaxFileRenderPixels) << size;
        // The aspect stays.
        EXPECT_NEAR(double(w) / double(h), 2.0, 0.01) << size;
    }
}

// 7: a linked picture outside the document's folder is left out, and said.
TEST(HostileFiles, PictureLinksLeaveNoFolder)
{
    const std::string svg = Svg("<image width=\"10\" height=\"10\" xlink:href=\"../../../../etc/hostname\"/>");
    LInputStreamBuffer stream(svg.data(), svg.size());
    LProcessInterfaceVoid job;
    LVectorImage image;
    LStringLongTemplate<char> warning;
    ASSERT_EQ(LVectorImageLoadSVG(job, stream, image, 96, "/tmp/a/b/picture.svg", &warning), LProcessResultDone);
    EXPECT_EQ(image.GetElementCount(), 0u);
    EXPECT_STREQ(warning.GetString(),
                 "The picture \"../../../../etc/hostname\" was left out: only pictures in the document's folder are "
                 "read.");
}
