/*
 * Tests font lookup, text measuring and text layout against the installed DejaVu and Liberation
 * families. Fonts are found by family or by face name; a text is measured as one line, or put in a
 * layout with a font and a container, which then answers for lines, glyphs, rectangles and
 * outlines. Widths are compared with those of HarfBuzz, run as a separate program, and drawing is
 * checked by reading bitmap pixels. The tests own the fonts, layouts, paths and contexts they
 * create and have to release them.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/drawing/PFont.h"
#include "platform/drawing/PGC.h"
#include "platform/drawing/PPath.h"
#include "platform/drawing/PTextLayout.h"

namespace {

// Runs a program with an argument vector (no shell) and returns what it
// wrote to standard output; empty when it could not run or failed.
std::string RunCapture(const std::vector<std::string>& args)
{
    int fds[2];
    if (pipe(fds) != 0)
        return "";
    const pid_t pid = fork();
    if (pid == 0) {
        // Makes the pipe the child's standard output. The original descriptors can then be closed,
        // since the copy at 1 stays open across the exec.
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> argv;
        // The pointers refer to the strings in args, which live until the exec replaces the
        // process. execvp needs the null pointer at the end.
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only if execvp failed. _exit skips the exit handlers and stream buffers copied
        // from the test process, and the non-zero status makes the parent return an empty string.
        _exit(127);
    }
    // The parent's write end has to go first: while it is open, read never reports the end of the
    // data and the loop below would hang.
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    // Reads everything before waiting. A child with more output than the pipe holds blocks until
    // it is read, so waiting first could stall both sides.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : "";
}

// Holds one font reference for a scope. Copying is forbidden, as two copies would release the same
// reference twice. The font may be null, as for a family that is not found.
struct FontRef {
    explicit FontRef(PFont* f) : font(f) {}
    ~FontRef() { PFontRelease(font); }
    FontRef(const FontRef&) = delete;
    FontRef& operator=(const FontRef&) = delete;
    PFont* font;
};

// The last two arguments say that no weight is given, so the traits alone choose between regular
// and bold.
PFont* Family(const char* family, double size, uint32_t traits = 0)
{
    return PFontCreateWithFamily(family, size, traits, false, 0);
}

double Width(PFont* font, const char* text)
{
    // The length is in bytes, not characters, which matters for the accented and Greek samples.
    return PTextMeasureLine(font, text, std::strlen(text)).width;
}

TEST(PFontTest, FamiliesResolveToInstalledFacesOrNothing)
{
    struct Case {
        const char* request;
        const char* family;  // null: no font
    };
    // "dejavu  sans", in small letters and with two spaces, still finds DejaVu Sans: neither case
    // nor repeated spaces matter.
    const Case cases[] = {
        {"DejaVu Sans", "DejaVu Sans"},
        {"dejavu  sans", "DejaVu Sans"},
        {"Liberation Serif", "Liberation Serif"},
        // Metric-compatible aliases stand for the families they name.
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"},
        {"No Such Family", nullptr},
        // Generic names are not families.
        {"sans-serif", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        FontRef f(Family(c.request, 12));
        if (!c.family) {
            EXPECT_EQ(f.font, nullptr) << c.request;
            continue;
        }
        ASSERT_NE(f.font, nullptr) << c.request;
        EXPECT_STREQ(PFontGetFamilyName(f.font), c.family) << c.request;
        EXPECT_FALSE(PFontIsSystemFont(f.font));
    }
    EXPECT_EQ(PFontCreateWithFamily(nullptr, 12, 0, false, 0), nullptr);
}

TEST(PFontTest, NamesFindFacesWithTheirOwnTraits)
{
    FontRef bold(PFontCreateWithName("DejaVuSans-Bold", 10, 0, false, 0));
    ASSERT_NE(bold.font, nullptr);
    EXPECT_STREQ(PFontGetFamilyName(bold.font), "DejaVu Sans");
    // No trait was asked for; bold comes from the face that the name picked.
    EXPECT_EQ(PFontGetSymbolicTraits(bold.font), uint32_t(PFontBoldTrait));

    // A full name works as well as a PostScript name, and in any case.
    FontRef italic(PFontCreateWithName("liberation serif italic", 10, 0, false, 0));
    ASSERT_NE(italic.font, nullptr);
    EXPECT_STREQ(PFontGetFamilyName(italic.font), "Liberation Serif");
    EXPECT_EQ(PFontGetSymbolicTraits(italic.font), uint32_t(PFontItalicTrait));

    // Lookup by name does not follow aliases: "Arial" gives Liberation Sans as a family and
    // nothing here.
    EXPECT_EQ(PFontCreateWithName("Arial", 10, 0, false, 0), nullptr);
}

TEST(PFontTest, TraitsAndWeights)
{
    FontRef plain(Family("DejaVu Sans", 12));
    FontRef both(Family("DejaVu Sans", 12, PFontBoldTrait | PFontItalicTrait));
    EXPECT_EQ(PFontGetSymbolicTraits(plain.font), 0u);
    EXPECT_EQ(PFontGetSymbolicTraits(both.font), uint32_t(PFontBoldTrait | PFontItalicTrait));
    // The weight decides instead of the bold trait: -1 thinnest, 0 regular.
    FontRef thin(PFontCreateWithFamily("DejaVu Sans", 12, PFontBoldTrait, true, -1));
    FontRef regular(PFontCreateWithFamily("DejaVu Sans", 12, 0, true, 0));
    FontRef heavy(PFontCreateWithFamily("DejaVu Sans", 12, 0, true, 1));
    // The bold trait passed along with weight -1 has no effect. The weights asked for run from -1
    // to 1 and the reported ones from 100 to 900, so 0 reads as 500.
    EXPECT_EQ(PFontGetWeight(thin.font), 100);
    EXPECT_EQ(PFontGetWeight(regular.font), 500);
    EXPECT_EQ(PFontGetWeight(heavy.font), 900);

    // Converting to a trait the font has gives the font itself.
    PFont* same = PFontCreateCopyWithTraits(both.font, PFontBoldTrait, 0);
    EXPECT_EQ(same, both.font);
    // The same object comes back with a reference of its own, which is released apart from the one
    // that both holds.
    PFontRelease(same);
    // The last two arguments are the traits to add and the traits to remove: adding none and
    // removing bold and italic leads back to a font equal to the plain one.
    FontRef roman(PFontCreateCopyWithTraits(both.font, 0, PFontBoldTrait | PFontItalicTrait));
    EXPECT_TRUE(PFontIsEqual(roman.font, plain.font));
    // Bold text is wider.
    EXPECT_GT(Width(both.font, "Allegro"), Width(roman.font, "Allegro"));
}

TEST(PFontTest, WidthsAgreeWithHarfBuzzAdvancesAt12Points)
{
    const char* families[] = {"DejaVu Sans", "Liberation Serif", "Liberation Sans"};
    const char *texts[] = {"Hello, World!", "AVATAR Tj Wa", "Kyrie eleison", "Glück über Ωμέγα",
                           "ffi fl 1234567890"};
    for (const char* family : families) {
        // Asks fontconfig for the file behind the family, because hb-shape takes a font file and
        // not a family name.
        const std::string file = RunCapture({"fc-match", "-f", "%{file}", family});
        ASSERT_FALSE(file.empty()) << family;
        FontRef f(Family(family, 12));
        for (const char* text : texts) {
            // Advances of a 12 px font in thousandths of a pixel.
            const std::string json =
                RunCapture({"hb-shape", "--font-size=12000", "--output-format=json",
                            "--no-glyph-names", file, text});
            ASSERT_FALSE(json.empty()) << "hb-shape failed for " << family;
            // Adds up the horizontal advances of the glyphs. The search text is 5 characters long,
            // so at + 5 is where the number starts and also where the next search begins.
            double advance = 0;
            for (size_t at = json.find("\"ax\":"); at != std::string::npos;
                 at = json.find("\"ax\":", at + 5))
                advance += std::stod(json.substr(at + 5));
            // The tool shaped at 12000 for a 12-point font, so its sum is divided by 1000: 7200
            // would be 7.2. The half pixel allowed is for the whole line, not for each glyph.
            EXPECT_NEAR(Width(f.font, text), advance / 1000.0, 0.5) << family << ": " << text;
        }
    }
}

TEST(PFontTest, MeasuresScaleExactlyWithTheSize)
{
    // The two sizes are a factor of 1000 apart. Comparing the quotient with 1 makes the tolerance
    // relative, so it means the same for tiny and large values.
    FontRef tiny(Family("DejaVu Sans", 0.32));
    FontRef large(Family("DejaVu Sans", 320));
    const char* text = "Ave verum corpus, natum de Maria Virgine";
    const PSize a = PTextMeasureLine(tiny.font, text, std::strlen(text));
    const PSize b = PTextMeasureLine(large.font, text, std::strlen(text));
    EXPECT_NEAR(a.width * 1000 / b.width, 1.0, 1e-3);
    EXPECT_NEAR(a.height * 1000 / b.height, 1.0, 1e-3);
    EXPECT_NEAR(PFontGetAscent(tiny.font) * 1000 / PFontGetAscent(large.font), 1.0, 1e-6);
    // The line height is ascent plus descent with no extra leading.
    EXPECT_NEAR(PFontGetLineHeight(large.font),
                PFontGetAscent(large.font) + PFontGetDescent(large.font), 1e-9);
    // One line is as high as the face's ascent and descent.
    EXPECT_NEAR(b.height, PFontGetLineHeight(large.font), 1e-6 * b.height);
}

TEST(PFontTest, AbsurdSizesHaveDefinedMeasures)
{
    FontRef twelve(Family("DejaVu Sans", 12));
    // The reference for the cases below: widths grow in proportion to the size, so each expected
    // width is this one times size / 12.
    const double w12 = Width(twelve.font, "Fine");
    struct Case {
        double size;
        double expectedSize;
    };
    // A negative size counts by its magnitude, NaN becomes 0, and anything above PFontMaxPointSize
    // is cut to it. Negative infinity meets two of these rules. Since 1e9 is kept and 1e12 is not,
    // the limit lies between them.
    const Case cases[] = {{0, 0},
                          {-12, 12},
                          {NAN, 0},
                          {1e9, 1e9},
                          {1e12, PFontMaxPointSize},
                          {-INFINITY, PFontMaxPointSize}};
    for (const Case& c : cases) {
        FontRef f(Family("DejaVu Sans", c.size));
        ASSERT_NE(f.font, nullptr);
        EXPECT_EQ(PFontGetPointSize(f.font), c.expectedSize) << c.size;
        const double w = Width(f.font, "Fine");
        EXPECT_TRUE(std::isfinite(w));
        // The tolerance is one part in a million of the expected width; the small constant leaves
        // some room when that width is 0.
        EXPECT_NEAR(w, w12 * c.expectedSize / 12, 1e-6 * w12 * c.expectedSize / 12 + 1e-12)
            << c.size;
    }
}

TEST(PFontTest, IllFormedTextIsReadWithReplacementCharacters)
{
    PTextLayout* layout = PTextLayoutCreate();
    // The literal is split because a hex escape takes every hex digit that follows, and the b
    // would become part of \xfe.
    const char bad[] = "a\xff\xfe"
                       "b\xe2\x82";
    // Six bytes are passed, without the closing zero: a, FF, FE, b, E2 and 82.
    PTextLayoutSetText(layout, bad, sizeof bad - 1);
    // One replacement per bad byte, the cut sequence included.
    EXPECT_STREQ(PTextLayoutGetText(layout), "a\xef\xbf\xbd\xef\xbf\xbd"
                                             "b\xef\xbf\xbd\xef\xbf\xbd");
    // The letters a and b stay and four bad bytes become one replacement character each: 6
    // characters. Each replacement takes three bytes, so the text grows from 6 bytes to 14.
    EXPECT_EQ(PTextLayoutGetCharacterCount(layout), 6u);
    EXPECT_GT(PTextLayoutGetUsedRect(layout).size.width, 0);
    // A zero byte ends the text; a null text is empty.
    PTextLayoutSetText(layout, "ab\0cd", 5);
    EXPECT_STREQ(PTextLayoutGetText(layout), "ab");
    PTextLayoutSetText(layout, nullptr, 7);
    EXPECT_EQ(PTextLayoutGetUsedRect(layout).size.height, 0);
    EXPECT_EQ(PTextLayoutGetLineCount(layout), 0u);
    // C3 announces a two-byte sequence: followed by A9 it is complete, alone it is cut short.
    EXPECT_TRUE(PTextIsValidUTF8("\xc3\xa9", 2));
    EXPECT_FALSE(PTextIsValidUTF8("\xc3", 1));
    PTextLayoutRelease(layout);
}

TEST(PFontTest, InstalledFamiliesAreThePinnedOnesSortedOnce)
{
    PFontFamilyList* list = PFontCopyInstalledFamilies();
    const uint64_t n = PFontFamilyListGetCount(list);
    ASSERT_GT(n, 2u);
    bool dejavu = false, liberation = false;
    for (uint64_t i = 0; i < n; ++i) {
        const std::string name = PFontFamilyListGetName(list, i);
        dejavu |= name == "DejaVu Sans";
        liberation |= name == "Liberation Sans";
        // Any other family in the list fails the test, so the font configuration it runs under
        // must offer these two groups only.
        EXPECT_TRUE(name.rfind("DejaVu", 0) == 0 || name.rfind("Liberation", 0) == 0) << name;
        if (i > 0) {
            // Strictly less, so this proves both the order, without regard to case, and that no
            // name comes twice.
            EXPECT_LT(strcasecmp(PFontFamilyListGetName(list, i - 1), name.c_str()), 0);
        }
    }
    EXPECT_TRUE(dejavu);
    EXPECT_TRUE(liberation);
    EXPECT_EQ(PFontFamilyListGetName(list, n), nullptr);
    PFontFamilyListRelease(list);
}

TEST(PFontTest, FamiliesListTheirFacesRegularFirst)
{
    PFontFamilyList* list = PFontCopyInstalledFamilies();
    const uint64_t n = PFontFamilyListGetCount(list);
    // The count stands for "not found", as no valid index reaches it.
    uint64_t sans = n;
    for (uint64_t i = 0; i < n; ++i)
        if (std::string(PFontFamilyListGetName(list, i)) == "DejaVu Sans")
            sans = i;
    ASSERT_LT(sans, n);
    const uint64_t faces = PFontFamilyListGetMemberCount(list, sans);
    ASSERT_GE(faces, 4u);
    EXPECT_STREQ(PFontFamilyListGetMemberPostScriptName(list, sans, 0), "DejaVuSans");
    EXPECT_STREQ(PFontFamilyListGetMemberStyleName(list, sans, 0), "Book");
    // Both names are read at the same index, so the bold PostScript name and the "Bold" style have
    // to belong to one face.
    bool bold = false;
    for (uint64_t k = 0; k < faces; ++k)
        bold |= std::string(PFontFamilyListGetMemberPostScriptName(list, sans, k)) == "DejaVuSans-Bold" &&
                std::string(PFontFamilyListGetMemberStyleName(list, sans, k)) == "Bold";
    EXPECT_TRUE(bold);
    // Indices past the end give null for names and 0 for counts, for the family as well as for the
    // face.
    EXPECT_EQ(PFontFamilyListGetMemberPostScriptName(list, sans, faces), nullptr);
    EXPECT_EQ(PFontFamilyListGetMemberCount(list, n), 0u);
    EXPECT_EQ(PFontFamilyListGetMemberStyleName(list, n, 0), nullptr);
    EXPECT_EQ(PFontFamilyListGetMemberCount(nullptr, 0), 0u);
    PFontFamilyListRelease(list);
}

// A layout of a 10-point font in a container.
class PFontTestLayout : public ::testing::Test {
protected:
    void SetUp() override
    {
        layout = PTextLayoutCreate();
        font = Family("DejaVu Sans", 10);
        // When this fails, the test body is not run with a null font, while TearDown still is.
        ASSERT_NE(font, nullptr);
    }
    void TearDown() override
    {
        PTextLayoutRelease(layout);
        PFontRelease(font);
    }
    // Replaces text, font and container together, so one layout object can serve several cases
    // within a test.
    void Set(const char* text, double width, double height)
    {
        PTextLayoutSetText(layout, text, std::strlen(text));
        PTextLayoutSetFont(layout, font);
        PTextLayoutSetContainerSize(layout, PSizeMake(width, height));
    }
    // The height of one line of the fixture's font, the unit in which tests state container
    // heights.
    double Line() const { return PFontGetLineHeight(font); }

    PTextLayout* layout = nullptr;
    PFont* font = nullptr;
};

TEST_F(PFontTestLayout, LinesThatDoNotFitTheHeightAreLeftOut)
{
    const char* text = "one two three four five six seven eight nine ten";
    Set(text, 60, PTextLayoutUnbounded);
    // No separate layout step is needed: the queries answer for the text, font and container set
    // last.
    const uint64_t all = PTextLayoutGetLineCount(layout);
    ASSERT_GE(all, 4u);
    EXPECT_NEAR(PTextLayoutGetUsedRect(layout).size.height, all * Line(), 1e-6);
    EXPECT_LE(PTextLayoutGetUsedRect(layout).size.width, 60);

    // Room for two and a half lines holds two; the third is left out whole, not shown in part.
    Set(text, 60, 2.5 * Line());
    EXPECT_EQ(PTextLayoutGetLineCount(layout), 2u);
    EXPECT_NEAR(PTextLayoutGetUsedRect(layout).size.height, 2 * Line(), 1e-6);
    // Glyphs of the lines left out have no place; the others sit on their
    // line's baseline inside the width.
    uint64_t placed = 0;
    for (uint64_t i = 0; i < PTextLayoutGetGlyphCount(layout); ++i) {
        uint64_t c = 0;
        PPoint at;
        if (PTextLayoutGetGlyph(layout, i, &c, &at)) {
            ++placed;
            // Glyphs of both lines are expected at the same y, so the position is measured from
            // the top of the glyph's own line, not from the container's top.
            EXPECT_NEAR(at.y, PFontGetAscent(font), 1e-6);
            EXPECT_LT(at.x, 60);
        } else {
            EXPECT_EQ(at.x, 0);
            EXPECT_EQ(at.y, 0);
        }
    }
    // Some glyphs were placed and some were not, which proves that both branches of the loop ran.
    EXPECT_GT(placed, 0u);
    EXPECT_LT(placed, PTextLayoutGetGlyphCount(layout));

    // Not even one line fits.
    Set(text, 60, 0.5 * Line());
    EXPECT_EQ(PTextLayoutGetLineCount(layout), 0u);
    EXPECT_EQ(PTextLayoutGetUsedRect(layout).size.width, 0);
}

TEST_F(PFontTestLayout, BreakModes)
{
    const char* text = "Sanctus sanctus sanctus Dominus Deus Sabaoth";
    Set(text, 80, PTextLayoutUnbounded);
    const uint64_t wrapped = PTextLayoutGetLineCount(layout);
    EXPECT_GT(wrapped, 1u);
    // Clipping keeps the text on one line and lets it run past the width of 80; tail truncation
    // also gives one line but cuts it to fit.
    PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::Clipping);
    EXPECT_EQ(PTextLayoutGetLineCount(layout), 1u);
    EXPECT_GT(PTextLayoutGetUsedRect(layout).size.width, 80);
    PTextLayoutSetParagraphLineBreakMode(layout, PLineBreakMode::TruncatingTail);
    EXPECT_EQ(PTextLayoutGetLineCount(layout), 1u);
    EXPECT_LE(PTextLayoutGetUsedRect(layout).size.width, 80);

    // The container's tail truncation: the last line that fits is cut.
    Set(text, 80, 2 * Line());
    PTextLayoutSetContainerLineBreakMode(layout, PLineBreakMode::TruncatingTail);
    EXPECT_EQ(PTextLayoutGetLineCount(layout), 2u);
    EXPECT_LE(PTextLayoutGetUsedRect(layout).size.width, 80);
    // Word wrapping breaks a word longer than the line.
    Set("Pneumonoultramicroscopic", 40, PTextLayoutUnbounded);
    EXPECT_GT(PTextLayoutGetLineCount(layout), 1u);
    EXPECT_LE(PTextLayoutGetUsedRect(layout).size.width, 40);
}

TEST_F(PFontTestLayout, AlignmentPlacesLinesInTheContainer)
{
    Set("Fine", 100, PTextLayoutUnbounded);
    const double w = PTextLayoutGetUsedRect(layout).size.width;
    struct Case {
        PTextAlignment alignment;
        double x;
    };
    // The space left over is 100 - w. With a width of 20, centred text would start at 40 and
    // right-aligned text at 80; natural alignment puts this left-to-right text at 0.
    const Case cases[] = {{PTextAlignment::Left, 0},
                          {PTextAlignment::Natural, 0},
                          {PTextAlignment::Center, (100 - w) / 2},
                          {PTextAlignment::Right, 100 - w}};
    for (const Case& c : cases) {
        PTextLayoutSetAlignment(layout, c.alignment);
        EXPECT_NEAR(PTextLayoutGetUsedRect(layout).origin.x, c.x, 1e-9);
    }
    // Right-to-left text starts at the right under natural alignment.
    Set("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", 100, PTextLayoutUnbounded);
    const PRect r = PTextLayoutGetUsedRect(layout);
    EXPECT_NEAR(r.origin.x + r.size.width, 100, 1e-9);
}

TEST_F(PFontTestLayout, DrawsInsideTheContainerAndOutlines)
{
    PGC* gc = PGCCreateBitmapContext(nullptr, 80, 40, 0);
    ASSERT_NE(gc, nullptr);
    // y down, as the layers above draw.
    PGCTranslateCTM(gc, 0, 40);
    // Together with the translation this maps y to 40 - y, so 0 is the top edge and 40 the bottom.
    // The order matters: scaling first would move everything off the surface.
    PGCScaleCTM(gc, 1, -1);
    Set("Hm", PTextLayoutUnbounded, PTextLayoutUnbounded);
    PTextLayoutSetForegroundColor(layout, PColor{1, 0, 0, 1});
    PTextLayoutDraw(layout, gc, PPointMake(20, 10));
    const PRect used = PTextLayoutGetUsedRect(layout);
    int inside = 0, outside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 80; ++x) {
            // Sorts painted pixels by whether they lie in the used rectangle moved to (20, 10).
            // One pixel is allowed around it for smoothed edges.
            const bool painted = PGCBitmapContextGetPixel(gc, x, y) != 0;
            const bool in =
                x >= 19 && x <= 21 + used.size.width && y >= 9 && y <= 11 + used.size.height;
            (in ? inside : outside) += painted;
        }
    // Some ink is required inside, or a draw call that did nothing would pass as well.
    EXPECT_GT(inside, 10);
    EXPECT_EQ(outside, 0);

    PPath* glyphs = PTextLayoutCreateGlyphPath(layout, PPointMake(20, 10));
    ASSERT_NE(glyphs, nullptr);
    // With y down the outlines start below the line's top at 10 and end near the baseline at 10
    // plus the ascent. "Hm" has no descenders, so half a pixel of slack is enough.
    const PRect box = PPathGetBoundingBox(glyphs);
    EXPECT_GE(box.origin.x, 20);
    EXPECT_GT(box.origin.y, 10);
    EXPECT_LE(box.origin.y + box.size.height, 10 + PFontGetAscent(font) + 0.5);
    PPathRelease(glyphs);
    // Without an underline there is no decoration path at all, not an empty one.
    EXPECT_EQ(PTextLayoutCreateDecorationPath(layout, PPointMake(0, 0)), nullptr);
    PTextLayoutSetUnderline(layout, true);
    PPath* bar = PTextLayoutCreateDecorationPath(layout, PPointMake(0, 0));
    ASSERT_NE(bar, nullptr);
    // The bar belongs under the baseline, which with y down means a y greater than the ascent.
    EXPECT_GT(PPathGetBoundingBox(bar).origin.y, PFontGetAscent(font));
    PPathRelease(bar);

    // Sizes no surface can show draw nothing and leave the context usable.
    FontRef huge(Family("DejaVu Sans", 1e9));
    PTextLayoutSetFont(layout, huge.font);
    // Wipes the earlier text, so that the pixel read at the end shows only what is drawn from here
    // on.
    PGCClearRect(gc, PRectMake(0, 0, 80, 40));
    PTextLayoutDraw(layout, gc, PPointMake(0, 0));
    PTextLayoutDraw(layout, gc, PPointMake(NAN, 1e300));
    PGCSetFillColor(gc, 0, 0, 1, 1);
    PGCFillRect(gc, PRectMake(0, 0, 1, 1));
    // The unit square at the origin lands on the top left pixel through the flip. Opaque blue
    // reads as alpha, red, green and blue from the highest byte down.
    EXPECT_EQ(PGCBitmapContextGetPixel(gc, 0, 0), 0xFF0000FFu);
    PGCRelease(gc);
}

} // namespace

// Layouts of the same text share its shaped lines; one that changes its
// text afterwards shapes its own and leaves the shared lines alone.
TEST_F(PFontTestLayout, LayoutsOfOneTextShareLinesAndChangeApart)
{
    // Gives the bounds of a layout's outlines drawn at the origin, or the null rectangle when
    // there is no path. Two layouts can thus be compared by shape and not just by glyph count.
    auto glyphBox = [](PTextLayout* l) {
        PPath* path = PTextLayoutCreateGlyphPath(l, PPointMake(0, 0));
        const PRect box = path ? PPathGetBoundingBox(path) : PRectNull();
        PPathRelease(path);
        return box;
    };
    Set("Allegro", PTextLayoutUnbounded, PTextLayoutUnbounded);
    const uint64_t glyphs = PTextLayoutGetGlyphCount(layout);
    const PRect box = glyphBox(layout);
    // One glyph for each letter: no ligature joins any of them.
    ASSERT_EQ(glyphs, 7u);

    PTextLayout* other = PTextLayoutCreate();
    PTextLayoutSetText(other, "Allegro", 7);
    PTextLayoutSetFont(other, font);
    EXPECT_EQ(PTextLayoutGetGlyphCount(other), glyphs);
    const PRect same = glyphBox(other);
    // Compared exactly, without a tolerance, because the same text in the same font has to give
    // identical outlines.
    EXPECT_EQ(same.origin.x, box.origin.x);
    EXPECT_EQ(same.size.width, box.size.width);
    EXPECT_EQ(same.size.height, box.size.height);

    PTextLayoutSetText(other, "Largo, molto", 12);
    // The comma and the space have glyphs too, so the 12 characters give 12.
    EXPECT_EQ(PTextLayoutGetGlyphCount(other), 12u);
    EXPECT_GT(glyphBox(other).size.width, box.size.width);
    // A narrower container breaks the shared text in two lines in a layout
    // of its own.
    PTextLayoutSetText(other, "Allegro", 7);
    PTextLayoutSetFont(other, font);
    // At 0.6 of its width the single word no longer fits, and with no space to break at it is
    // split inside.
    PTextLayoutSetContainerSize(other, PSizeMake(box.size.width * 0.6, PTextLayoutUnbounded));
    EXPECT_EQ(PTextLayoutGetLineCount(other), 2u);

    // The first layout has to keep its glyphs, its single line and its box after the other one
    // changed both text and container.
    EXPECT_EQ(PTextLayoutGetGlyphCount(layout), glyphs);
    EXPECT_EQ(PTextLayoutGetLineCount(layout), 1u);
    const PRect after = glyphBox(layout);
    EXPECT_EQ(after.size.width, box.size.width);
    EXPECT_EQ(after.size.height, box.size.height);
    PTextLayoutRelease(other);
}
