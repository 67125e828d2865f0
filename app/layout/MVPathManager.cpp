/*
 * Loads the glyph outlines of music notation from text files of SVG path data and hands them out
 * by slot number. The row of a glyph in the table is also its slot in m_paths, and the rest, note
 * head and handbell lookups return the same row numbers as literals, so the order of the table
 * must not change on its own. LoadFromFolder sends each row through LoadPath, which parses the
 * file, scales the outline and stores its bounds. The parser gathers the points of one command,
 * then turns them into segments. Numbers are composed on demand from digit glyphs, which must be
 * loaded first.
 */
#include "app/layout/MVPathManager.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "library/core/LCharsets.h"
#include "library/core/LFile.h"
#include "library/core/LFormat.h"

namespace {

// Each row holds the name shown in error reports, the file name inside the glyph folder and the
// space type that ConvertPathUnits takes. Display names repeat ("Fortississimo" stands in several
// rows), so a row is looked up by its file name. Digit d must stay at row 7 + d, because
// CheckNumberPath computes that index.
const MVGlyphTableRow kMVPathManagerGlyphTable[MVPathManager::kGlyphCount] = {
    {"G Clef", "clef-g.txt", 1},
    {"F Clef", "clef-f.txt", 1},
    {"C Clef", "clef-c.txt", 1},
    {"G Clef 8vb", "clef-g-8vb.txt", 1},
    {"Tablature", "clef-tab.txt", 0},
    {"Small Tablature", "clef-small-tab.txt", 0},
    {"Drum clef 1", "clef-unpitched1.txt", 1},
    {"Number 0", "0.txt", 0},
    {"Number 1", "1.txt", 0},
    {"Number 2", "2.txt", 0},
    {"Number 3", "3.txt", 0},
    {"Number 4", "4.txt", 0},
    {"Number 5", "5.txt", 0},
    {"Number 6", "6.txt", 0},
    {"Number 7", "7.txt", 0},
    {"Number 8", "8.txt", 0},
    {"Number 9", "9.txt", 0},
    {"Common Time", "commontime.txt", 0},
    {"Alla breve", "allabreve.txt", 0},
    {"Free Time", "free_time.txt", 0},
    {"Brace", "brace.txt", 0},
    {"Note head whole", "note-head-whole.txt", 1},
    {"Note head half", "note-head-half.txt", 1},
    {"Note head quarter and shorter", "note-head-quarter-and-shorter.txt", 1},
    {"Whole rest", "whole-rest.txt", 0},
    {"Whole rest with line", "whole-rest-lined.txt", 0},
    {"Half rest", "half-rest.txt", 0},
    {"Half rest with line", "half-rest-lined.txt", 0},
    {"Quarter rest", "quarter-rest.txt", 0},
    {"Eighth rest", "eighth-rest.txt", 0},
    {"Sixteenth rest", "sixteenth-rest.txt", 0},
    {"Thirty second rest", "thirty-second-rest.txt", 0},
    {"Sixty fourth rest", "sixty-fourth-rest.txt", 0},
    {"Flag", "flag.txt", 0},
    {"Stacked flag", "flag-stacked.txt", 0},
    {"Sharp", "sharp.txt", 0},
    {"Flat", "flat.txt", 0},
    {"Natural", "natural.txt", 0},
    {"Double Sharp", "doublesharp.txt", 0},
    {"Double Flat", "doubleflat.txt", 0},
    {"Staccatissimo", "staccatissimo.txt", 0},
    {"Accent", "accent.txt", 0},
    {"Strong Accent", "accentstrong.txt", 0},
    {"Tenuto", "tenuto.txt", 0},
    {"Fermata", "fermata.txt", 0},
    {"Pizzicato Left-Handed", "pizzileft.txt", 0},
    {"Pizzicato Snap", "pizzisnap.txt", 0},
    {"Pizzicato Nail", "pizzinail.txt", 0},
    {"Natural Harmonic", "naturalopen.txt", 0},
    {"Up Bow", "upbow.txt", 0},
    {"Down Bow", "downbow.txt", 0},
    {"Pianississimo", "ppp.txt", 1},
    {"Pianissimo", "pp.txt", 1},
    {"Piano", "p.txt", 1},
    {"Mezzo-piano", "mp.txt", 1},
    {"Mezzo-forte", "mf.txt", 1},
    {"Forte", "f.txt", 1},
    {"Fortissimo", "ff.txt", 1},
    {"Fortississimo", "fff.txt", 1},
    {"Fortississimo", "ffff.txt", 1},
    {"Fortississimo", "fffff.txt", 1},
    {"Fortississimo", "ffffff.txt", 1},
    {"Pianississimo", "pppppp.txt", 1},
    {"Pianississimo", "ppppp.txt", 1},
    {"Pianississimo", "pppp.txt", 1},
    {"Forte piano", "fp.txt", 1},
    {"Rinforzando", "rf.txt", 1},
    {"Sforzando", "sfz.txt", 1},
    {"Sforzato", "sf.txt", 1},
    {"Forzando", "fz.txt", 1},
    {"Coda", "coda.txt", 0},
    {"Segno", "segno.txt", 0},
    {"Fine", "fine.txt", 0},
    {"Dal Segno", "dalsegno.txt", 0},
    {"Da Capo", "dacapo.txt", 0},
    {"Dal Segno al Coda", "dalsegnoalcoda.txt", 0},
    {"Da Capo al Coda", "dacapoalcoda.txt", 0},
    {"Dal Segno al Fine", "dalsegnoalfine.txt", 0},
    {"Da Capo al Fine", "dacapoalfine.txt", 0},
    {"Trill Wave", "trill-wave.txt", 0},
    {"Trill tr", "trill-tr.txt", 0},
    {"Mordent Upper", "mordentup.txt", 0},
    {"Mordent Lower", "mordentlow.txt", 0},
    {"Turn", "turn.txt", 0},
    {"Turn Inverted", "turn-inv.txt", 0},
    {"Simile mark - Repeat one measure", "simile_repeat1bar.txt", 0},
    {"Simile mark - Repeat two measures", "simile_repeat2bar.txt", 0},
    {"Breath Mark", "breath_mark.txt", 1},
    {"Caesura", "caesura.txt", 1},
    {"Ottava Alta", "octave-mark-8va.txt", 1},
    {"ottava Bassa", "octave-mark-8vb.txt", 1},
    {"Quindicesima Alta", "octave-mark-15ma.txt", 1},
    {"Quindicesima Bassa", "octave-mark-15mb.txt", 1},
    {"Pedal mark", "pedal-mark.txt", 1},
    {"Pedal mark with parentheses", "pedal-mark-parentheses.txt", 1},
    {"Pedal up mark", "pedal-up-mark.txt", 1},
    {"Note head circle x", "note-head-circle-x.txt", 1},
    {"Note head x", "note-head-x.txt", 1},
    {"Note head diamond white", "note-head-diamond-white.txt", 1},
    {"Note head diamond black", "note-head-diamond-black.txt", 1},
    {"Note head triangle up white", "note-head-triangle-up-white.txt", 1},
    {"Note head triangle up black", "note-head-triangle-up-black.txt", 1},
    {"Note head triangle down white", "note-head-triangle-down-white.txt", 1},
    {"Note head triangle down black", "note-head-triangle-down-black.txt", 1},
    {"Note head plus", "note-head-plus.txt", 1},
    {"Note head plus half note", "note-head-plus-half-note.txt", 1},
    {"Note head plus whole note", "note-head-plus-whole-note.txt", 1},
    {"Note head quarter circled", "note-head-quarter-circled.txt", 1},
    {"Note head half circled", "note-head-half-circled.txt", 1},
    {"Note head whole circled", "note-head-whole-circled.txt", 1},
    {"Note head quarter slash forward", "note-head-quarter-slash-forward.txt", 1},
    {"Note head half slash forward", "note-head-half-slash-forward.txt", 1},
    {"Note head whole slash forward", "note-head-whole-slash-forward.txt", 1},
    {"Note head quarter slash backward", "note-head-quarter-slash-backward.txt", 1},
    {"Note head half slash backward", "note-head-half-slash-backward.txt", 1},
    {"Note head whole slash backward", "note-head-whole-slash-backward.txt", 1},
    {"Vibrato", "vibrato.txt", 0},
    {"Damp", "hb_damp.txt", 1},
    {"Echo", "hb_echo.txt", 1},
    {"Gyro", "hb_gyro.txt", 1},
    {"Let vibrate", "hb_let_vibrate.txt", 1},
    {"Mallet", "hb_mallet.txt", 1},
    {"Mallet lift", "hb_mallet_lift.txt", 1},
    {"Mallet suspend", "hb_mallet_suspend.txt", 1},
    {"Martellato", "hb_martellato.txt", 1},
    {"Martellato left", "hb_martellato_lift.txt", 1},
    {"Pluck", "hb_pluck.txt", 1},
    {"Ring", "hb_ring.txt", 1},
    {"Ring touch", "hb_ring_touch.txt", 1},
    {"Shake", "hb_shake.txt", 1},
    {"Thumb damp", "hb_thumb_damp.txt", 1},
    {"Tower swing", "hb_towerswing.txt", 1},
    {"Arpeggio wave", "arpeggio_wave.txt", 1},
    {"Glissando wave", "glissando_wave.txt", 1},
    {"Tremolo stroke", "tremolo_stroke.txt", 1},
    {"Tremolo buzz roll", "tremolo_z.txt", 1},
};

using MVPathManagerPoint = LPointTemplate<float>;

// Error texts go to caller buffers of 260 bytes, cut at a character
// boundary.
template <class... A>
void MVPathManagerSetError(char* error, const char* format, const A&... args)
{
    // A null buffer means the caller wants no text; the parse result is still reported through the
    // return value.
    if (!error)
        return;
    LStringLongTemplate<char> text;
    text.sprintf(format, args...);
    utf8strlcpy(error, text.GetString(), 260);
}

// Numbers are read the same way whatever locale the process runs in.
locale_t MVSvgPathDataParserCLocale()
{
    // Created once, on the first call, and kept for the life of the process. It covers only the
    // numeric category, which is what decides the decimal point. If creation fails the handle is
    // null, and ReadFloat then falls back to plain strtod.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

bool MVSvgPathDataParserIsSeparator(int c)
{
    // A tab is left out on purpose: ReadFloat stops at it and the command loop then reports it as
    // an unsupported character.
    return c == '\n' || c == '\r' || c == ' ' || c == ',';
}

bool MVSvgPathDataParserIsCommandLetter(int c)
{
    // Arcs and smooth curves (A, S, T) are listed although ParseFile rejects them. They still have
    // to end a number, so that the command loop meets the letter itself and can name it in the
    // error. The letter e is not listed, so an exponent such as 1e3 stays in one piece.
    switch (c) {
    case 'A': case 'a': case 'C': case 'c': case 'H': case 'h': case 'L': case 'l':
    case 'M': case 'm': case 'Q': case 'q': case 'S': case 's': case 'T': case 't':
    case 'V': case 'v': case 'Z': case 'z':
        return true;
    default:
        return false;
    }
}

// The character named in an error: printable ASCII as it is, anything
// else by its code, so that the report stays valid UTF-8.
void MVSvgPathDataParserDescribeCharacter(int c, char* out, uint64_t size)
{
    // The space is excluded as well, since it would be invisible between the quotes of the
    // message. A tab comes out as 0x09.
    if (c > 0x20 && c < 0x7F) {
        out[0] = static_cast<char>(c);
        out[1] = 0;
        return;
    }
    LFixedLengthStringWriterTemplate<char> writer(out, size - 1);
    tplwprintf(writer, "0x%02X", static_cast<unsigned>(c & 0xFF));
}

bool MVSvgPathDataParserInRange(const MVPathManagerPoint& p)
{
    // A comparison with NaN is false, so a NaN coordinate counts as out of range too.
    return std::fabs(p.x) <= MVSvgPathDataParser::kMaxCoordinate &&
           std::fabs(p.y) <= MVSvgPathDataParser::kMaxCoordinate;
}

// Appends a segment of the kind with the points, as the path's own
// builders would; false when memory ran out.
bool MVSvgPathDataParserAppend(LGraphicsPath& path, int32_t kind, const MVPathManagerPoint* points, uint64_t count)
{
    // The segment belongs to this function until AppendSegment takes it; on the failure path it is
    // deleted here and the path stays as it was.
    LGraphicsPathSegment* segment = new (std::nothrow) LGraphicsPathSegment(kind);
    if (!segment)
        return false;
    segment->SetPoints(points, count);
    // An empty segment after SetPoints is read as a failed allocation. This holds only because
    // callers pass at least one point; a count of 0 would be reported as lack of memory.
    if (segment->GetPointCount() == 0) {
        delete segment;
        return false;
    }
    path.AppendSegment(segment);
    return true;
}

// The path's figure flag cannot be cleared without adding a segment; the
// parser keeps the flag of the grammar itself and, at the end, rebuilds
// the path once when the two disagree.
void MVSvgPathDataParserCloseFlag(LGraphicsPath& path)
{
    // Needed for input such as "M 0 0 L 1 1 M 5 5 ": the last move ends the figure for the grammar
    // but adds nothing to the path, whose own flag still says open. The segments are copied into a
    // path on which no figure was begun, and that path then replaces the old one.
    LGraphicsPath fresh;
    for (const LGraphicsPathSegment* s = path.GetFirstSegment(); s; s = s->next)
        fresh.AppendSegment(s->CreateCopy());
    path.Copy(fresh);
}

// The last point of the path's last segment, as the quadratic and curve
// builders continue from it.
bool MVSvgPathDataParserLastPoint(const LGraphicsPath& path, MVPathManagerPoint& point)
{
    const LGraphicsPathSegment* last = path.GetLastSegment();
    // On false the point is left untouched; the curve case relies on this and presets its point to
    // the origin.
    if (!last || last->GetPointCount() == 0)
        return false;
    point = last->GetPoints()[last->GetPointCount() - 1];
    return true;
}

// The state of one parse. open is the figure flag as the grammar sees it:
// a one-point move clears it without touching the path.
struct MVSvgPathDataParserState {
    LGraphicsPath& path;
    bool open = false;

    explicit MVSvgPathDataParserState(LGraphicsPath& target) : path(target) {}

    // Path and flag are changed together here. Code that begins a figure directly on the path
    // would leave open stale, and the next line would start a new figure instead of joining.
    void BeginFigure(const MVPathManagerPoint& p)
    {
        path.BeginFigure(p);
        open = true;
    }
    // A line or curve join: a line to p in an open figure, else a new
    // figure at p.
    void JoinOrBegin(const MVPathManagerPoint& p)
    {
        if (open)
            path.LineTo(p);
        else
            BeginFigure(p);
    }
    // Raises the quadratic curve to an equal cubic, whose control points lie two thirds of the way
    // from each end to c. With p0 = (0,0), c = (3,3) and p1 = (6,0) they are c1 = (2,2) and c2 =
    // (4,2).
    void Quadratic(const MVPathManagerPoint& p0, const MVPathManagerPoint& c, const MVPathManagerPoint& p1)
    {
        // The cubic of LGraphicsPathAddQuadraticBezier, point for point.
        const MVPathManagerPoint c1 = (p0 + c * 2.0f) / 3.0f;
        const MVPathManagerPoint c2 = (c * 2.0f + p1) / 3.0f;
        JoinOrBegin(p0);
        path.BezierTo(c1, c2, p1);
    }
};

} // namespace

// --- File ---

int MVSvgPathDataParser::File::Peek()
{
    // m_next is a one-character buffer: -2 means nothing is buffered, -1 means the end was
    // reached, and 0 to 255 is a byte waiting to be taken. Repeated peeks therefore do not advance
    // the input.
    if (m_next != -2)
        return m_next;
    m_next = -1;
    if (m_position < m_size) {
        if (m_data) {
            m_next = m_data[m_position++];
        } else if (m_file) {
            unsigned char byte = 0;
            if (m_file->Read(&byte, 1) == 1) {
                m_next = byte;
                ++m_position;
            } else {
                // A failed or short read is treated as the end of the input: the size shrinks to
                // what was really read, so no further read is tried.
                m_size = m_position;
            }
        }
    }
    return m_next;
}

int MVSvgPathDataParser::File::Get()
{
    const int c = Peek();
    // The end marker is never consumed, so once the input has ended every later call returns -1
    // again.
    if (c >= 0)
        m_next = -2;
    return c;
}

void MVSvgPathDataParser::File::SetBadNumber(const char* text)
{
    // The flag is what tells a rejected number from the ordinary end of a list, since ReadFloat
    // returns false for both. The text is copied because the caller's buffer is local to
    // ReadFloat.
    m_badNumber = true;
    utf8strlcpy(m_badText, text, sizeof m_badText);
}

// --- Parser ---

bool MVSvgPathDataParser::ReadFloat(File& file, float& value)
{
    int c = file.Peek();
    // Any run of separators counts as one, so "1,,2" and "1 , 2" give the same two numbers.
    while (MVSvgPathDataParserIsSeparator(c)) {
        file.Get();
        c = file.Peek();
    }
    // A tab is no part of any number: it is left for the command loop,
    // which fails on it.
    if (c < 0 || c == '\t' || MVSvgPathDataParserIsCommandLetter(c))
        return false;
    // Longer runs keep their first characters: no number needs more.
    char text[256];
    uint64_t length = 0;
    // A run ends only at a separator, a tab, a command letter or the end of the input. A sign does
    // not end it: "10-5" is one run, and strtod takes 10 from it.
    while (c >= 0 && c != '\t' && !MVSvgPathDataParserIsSeparator(c) && !MVSvgPathDataParserIsCommandLetter(c)) {
        if (length + 1 < sizeof text)
            text[length++] = static_cast<char>(c);
        // Characters beyond the buffer are still consumed; otherwise the tail of a long number
        // would be read as the next number.
        file.Get();
        c = file.Peek();
    }
    text[length] = 0;
    // A number cut off by the end of the file is not read.
    if (c < 0)
        return false;
    // Only a separator is swallowed here. A command letter directly after the number, as in "5L",
    // stays buffered for the command loop.
    if (MVSvgPathDataParserIsSeparator(c))
        file.Get();
    const locale_t locale = MVSvgPathDataParserCLocale();
    const double number = locale ? strtod_l(text, nullptr, locale) : std::strtod(text, nullptr);
    // Written as a negated comparison so that NaN fails as well as large values; 1e999 becomes
    // infinity in strtod and is caught here. The test is made on the double, before the value is
    // narrowed to float.
    if (!(std::fabs(number) <= kMaxNumber)) {
        file.SetBadNumber(text);
        return false;
    }
    value = static_cast<float>(number);
    return true;
}

bool MVSvgPathDataParser::ReadPoint(File& file, LPointTemplate<float>& point)
{
    float x = 0, y = 0;
    // If x is read but y is not, x is already consumed and is dropped. In "L 1 2 3 Z" the line
    // gets the single point (1,2) and the 3 is lost without an error.
    if (!ReadFloat(file, x) || !ReadFloat(file, y))
        return false;
    point = {x, y};
    return true;
}

bool MVSvgPathDataParser::Parse(const char* filePath, LGraphicsPath& path, char* error)
{
    // Path and error text are reset before anything can fail, so a caller never sees the outline
    // or message of an earlier parse. The error buffer, when given, must hold 260 bytes.
    path.Clear();
    if (error)
        error[0] = 0;
    LReadFileBuffered input;
    if (!input.Open(filePath)) {
        if (input.GetOpenError() == PReadFileError::Missing)
            MVPathManagerSetError(error, "%s%s", "The file does not exist: ", filePath ? filePath : "");
        else if (input.GetOpenError() == PReadFileError::NotAFile)
            MVPathManagerSetError(error, "%s", "Could not open the file: not a regular file.");
        else
            MVPathManagerSetError(error, "%s", "Could not open the file.");
        return false;
    }
    const uint64_t size = input.GetSize64();
    // The size is checked before reading, and File then takes no more than this many bytes.
    if (size > kMaxFileSize) {
        MVPathManagerSetError(error, "%s", "The file is too large.");
        return false;
    }
    File file(input, size);
    return ParseFile(file, path, error);
}

bool MVSvgPathDataParser::ParseData(const void* data, uint64_t size, LGraphicsPath& path, char* error)
{
    path.Clear();
    if (error)
        error[0] = 0;
    // Null data is parsed as empty input, which succeeds and gives an empty path.
    if (!data)
        size = 0;
    if (size > kMaxFileSize) {
        MVPathManagerSetError(error, "%s", "The file is too large.");
        return false;
    }
    File file(data, size);
    return ParseFile(file, path, error);
}

bool MVSvgPathDataParser::ParseFile(File& file, LGraphicsPath& path, char* error)
{
    path.Clear();
    if (error)
        error[0] = 0;
    // The loop below takes one command letter per turn, reads all its numbers into points and then
    // emits segments. Points are kept in absolute coordinates, so the emitting code does not care
    // whether the letter was upper or lower case.
    MVSvgPathDataParserState state(path);
    LVector<MVPathManagerPoint> points;
    // points[0] is a move point waiting for the next command.
    bool pending = false;
    // current is the end of the last complete segment and start the first point of the last move;
    // relative coordinates and Z depend on them.
    MVPathManagerPoint current{0, 0};
    MVPathManagerPoint start{0, 0};
    bool ok = true;

    for (;;) {
        const int c = file.Get();
        if (c < 0)
            break;
        // A comma is skipped only by ReadFloat, between numbers. Where a command letter is
        // expected, for example after Z, it is reported as unsupported.
        if (c == '\n' || c == '\r' || c == ' ')
            continue;
        const bool known = MVSvgPathDataParserIsCommandLetter(c) && c != 'S' && c != 's' && c != 'T' &&
                           c != 't' && c != 'A' && c != 'a';
        if (!known) {
            char name[16];
            MVSvgPathDataParserDescribeCharacter(c, name, sizeof name);
            MVPathManagerSetError(error, "Encountered an unknown/unsupported character: '%s'", name);
            ok = false;
            break;
        }
        // Z takes no numbers, so it is handled before the code that demands at least one point. A
        // move point still waiting is discarded with it.
        if (c == 'Z' || c == 'z') {
            current = start;
            if (state.open) {
                path.CloseFigure();
                state.open = false;
            }
            points.SetCount(0);
            pending = false;
            continue;
        }

        const bool relative = c >= 'a';
        const char command = static_cast<char>(relative ? c - ('a' - 'A') : c);
        // Points that make up one segment: two controls and an end for C, a control and an end for
        // Q, otherwise one.
        const uint64_t perSegment = command == 'C' ? 3 : command == 'Q' ? 2 : 1;
        const uint64_t before = points.GetCount();
        MVPathManagerPoint segmentStart = current;
        uint64_t inSegment = 0;
        for (;;) {
            MVPathManagerPoint p;
            if (command == 'H') {
                float x;
                if (!ReadFloat(file, x))
                    break;
                // For a relative H the other coordinate is 0 here and receives the current y when
                // segmentStart is added below, so the line stays horizontal. V does the same with
                // x.
                p = {x, relative ? 0.0f : current.y};
            } else if (command == 'V') {
                float y;
                if (!ReadFloat(file, y))
                    break;
                p = {relative ? 0.0f : current.x, y};
            } else if (!ReadPoint(file, p)) {
                break;
            }
            if (relative)
                p = p + segmentStart;
            // Each number is already limited by ReadFloat, but a chain of relative steps can add
            // up beyond any single one, so the sum is checked too.
            if (!MVSvgPathDataParserInRange(p)) {
                MVPathManagerSetError(error, "%s", "A point lies out of range.");
                ok = false;
                break;
            }
            if (!points.Add(p)) {
                MVPathManagerSetError(error, "%s", "Out of memory.");
                ok = false;
                break;
            }
            // Only the first pair after M sets the start of the figure; further pairs are lines,
            // and Z must not return to them.
            if (command == 'M' && points.GetCount() - before == 1)
                start = p;
            // The base for relative points moves only when a segment is complete. From current
            // (10,10), "c 1 0 2 0 3 0 1 0 2 0 3 0" gives x values 11, 12, 13 and then 14, 15, 16;
            // moving it at every pair would bend the curve.
            if (++inSegment == perSegment) {
                inSegment = 0;
                current = p;
                segmentStart = current;
            }
        }
        if (!ok)
            break;
        // Checked before the point count, since a bad number also ends the list. Without this the
        // points before it would be accepted as a complete command, or the message would say only
        // that no points were parsed.
        if (file.HasBadNumber()) {
            MVPathManagerSetError(error, "A number is out of range: '%s'", file.GetBadNumber());
            ok = false;
            break;
        }
        const uint64_t added = points.GetCount() - before;
        // Compared with the count before this command, because a waiting move point would
        // otherwise hide that the command brought none of its own.
        if (added == 0) {
            MVPathManagerSetError(error, "%s", "No points parsed.");
            ok = false;
            break;
        }

        // This pointer stays valid because points is not changed until the switch is done. When
        // pending is set, p[0] is the move point and this command's own points begin at p[1].
        const MVPathManagerPoint* p = points.GetItems();
        const uint64_t n = points.GetCount();
        switch (command) {
        case 'M':
            state.open = false;
            if (n == 1) {
                // Kept as the first point of the next command.
                pending = true;
                // Continues the outer loop and so skips the reset of points and pending at its
                // end; that is how the move point survives into the next command.
                continue;
            }
            // A move to the first point and lines to the rest.
            state.BeginFigure(p[0]);
            ok = MVSvgPathDataParserAppend(path, LGraphicsPathSegment::kLines, p + 1, n - 1);
            break;
        case 'L':
        case 'H':
        case 'V':
            if (pending) {
                state.BeginFigure(p[0]);
                // At least two points are present here, the move point and one from this command,
                // so n - 1 is never 0.
                ok = MVSvgPathDataParserAppend(path, LGraphicsPathSegment::kLines, p + 1, n - 1);
            } else {
                for (uint64_t i = 0; i < n; ++i)
                    state.JoinOrBegin(p[i]);
            }
            break;
        case 'C':
            // The waiting move point adds one to the count, so one curve needs 4 points after a
            // move and 3 otherwise.
            if (pending ? n < 4 : n < 3) {
                MVPathManagerSetError(error, "%s", "Incomplete curve data.");
                ok = false;
            } else if (pending) {
                state.BeginFigure(p[0]);
                if (n == 4)
                    path.BezierTo(p[1], p[2], p[3]);
                else
                    ok = MVSvgPathDataParserAppend(path, LGraphicsPathSegment::kBeziers, p + 1, n - 1);
            } else if (n == 3) {
                path.BezierTo(p[0], p[1], p[2]);
            } else {
                MVPathManagerPoint from{0, 0};
                MVSvgPathDataParserLastPoint(path, from);
                state.JoinOrBegin(from);
                ok = MVSvgPathDataParserAppend(path, LGraphicsPathSegment::kBeziers, p, n);
            }
            break;
        case 'Q': {
            uint64_t i = 0;
            if (pending) {
                if (n < 3) {
                    ok = false;
                    break;
                }
                state.Quadratic(p[0], p[1], p[2]);
                i = 3;
            }
            // Takes a control and an end point per turn, each curve starting where the path now
            // ends. With three points left, as in "Q 1 1 2 2 3 3 ", the first two make a curve, i
            // stops at 2 and the check below fails the parse.
            for (; i + 1 < n; i += 2) {
                MVPathManagerPoint from;
                if (MVSvgPathDataParserLastPoint(path, from))
                    state.Quadratic(from, p[i], p[i + 1]);
            }
            // A control point without its end point.
            if (i < n)
                ok = false;
            break;
        }
        default:
            break;
        }
        if (!ok) {
            // A failure that set no text came from a segment that could not be stored. A failed Q
            // is the exception: it returns false with an empty message, so callers must go by the
            // return value and not by the text.
            if (error && error[0] == 0 && command != 'Q')
                MVPathManagerSetError(error, "%s", "Out of memory.");
            break;
        }
        points.SetCount(0);
        pending = false;
    }

    // Also runs after an error: the segments built before the failure stay in the path, and its
    // flag is made to agree with them.
    if (!state.open && path.IsFigureOpen())
        MVSvgPathDataParserCloseFlag(path);
    return ok;
}

// --- Store ---

MVPathManager& MVPathManager::GetInstance()
{
    // Built on the first call; the language makes that first construction thread-safe.
    static MVPathManager instance;
    return instance;
}

const MVGlyphTableRow& MVPathManager::GetGlyphRow(uint32_t row)
{
    // A row past the table gives a stand-alone entry with an empty file name, so callers get a
    // valid reference for every number.
    static const MVGlyphTableRow none = {"None", "", 0};
    return row < kGlyphCount ? kMVPathManagerGlyphTable[row] : none;
}

uint32_t MVPathManager::FindGlyph(const char* fileName)
{
    // Null and unknown names both give the empty slot. The comparison is exact, including case.
    if (!fileName)
        return kEmptyPath;
    for (uint32_t i = 0; i < kGlyphCount; ++i)
        if (std::strcmp(kMVPathManagerGlyphTable[i].fileName, fileName) == 0)
            return i;
    return kEmptyPath;
}

bool MVPathManager::GetShippedFolder(char* out)
{
    char resources[260];
    if (!LGetBundleResourcesFolder(resources) || !LFile::_MakeFilePath(out, resources, "paths", "")) {
        // On failure the caller gets an empty string, not a half-built path, so out must not be
        // null.
        out[0] = 0;
        return false;
    }
    return true;
}

bool MVPathManager::LoadFromFolder(const char* folder, LStringLongTemplate<char>& report)
{
    if (!folder || !LFile::TestFolderExists(folder)) {
        // The report is appended to and never cleared here, so one string can collect the messages
        // of several loads.
        report.tsprintfappend("%s%s", "The specified folder does not exist: ", folder ? folder : "");
        return false;
    }
    // Numbers are composed again from the digits loaded now.
    for (Path& number : m_numbers) {
        number.Clear();
        number.bounds = {};
    }
    LStringLongTemplate<char> lines;
    bool failed = false;
    for (uint32_t row = 0; row < kGlyphCount; ++row) {
        const MVGlyphTableRow& glyph = kMVPathManagerGlyphTable[row];
        char error[260];
        // One bad file does not stop the load: its line is collected and the remaining glyphs are
        // still read. False therefore means that at least one glyph failed, not that none were
        // loaded.
        if (!LoadPath(folder, glyph.fileName, row, glyph.spaceType, error)) {
            lines.tsprintfappend("%s (%s): %s\n", glyph.displayName, glyph.fileName, error);
            failed = true;
        }
    }
    if (failed)
        report.tsprintfappend("%s \"%s\":\n\n%s\n%s", "Error(s) occurred while loading paths from", folder,
                              lines.GetString(), "Certain graphics may not display correctly.");
    return !failed;
}

bool MVPathManager::LoadPath(const char* folder, const char* file, uint32_t slot, int32_t spaceType, char* error)
{
    char scratch[260];
    // Points a null argument at a local buffer, so the code below can write the error without
    // testing it each time.
    if (!error)
        error = scratch;
    error[0] = 0;
    // Slot 136 stays empty whatever is asked.
    if (slot >= kGlyphCount) {
        MVPathManagerSetError(error, "%s", "No such glyph slot.");
        return false;
    }
    Path& target = m_paths[slot];
    char filePath[260];
    if (!folder || !file || !LFile::_MakeFilePath(filePath, folder, file, "")) {
        // A glyph whose file cannot be found or named is emptied, so a reload from another folder
        // does not leave the previous folder's outline in the slot.
        target.Clear();
        target.bounds = {};
        MVPathManagerSetError(error, "%s", "The file path is too long.");
        return false;
    }
    if (!LFile::TestFileExists(filePath)) {
        target.Clear();
        target.bounds = {};
        MVPathManagerSetError(error, "%s", "File not found.");
        return false;
    }
    if (!MVSvgPathDataParser::Parse(filePath, target, error))
        return false;
    // Units are converted before the bounds are measured, so the stored bounds match the outline
    // as it is drawn.
    ConvertPathUnits(spaceType, target);
    target.bounds = target.GetBoundsFlattened();
    return true;
}

void MVPathManager::ConvertPathUnits(int32_t spaceType, LGraphicsPath& path)
{
    // Files are drawn in hundredths of a unit. Type 1 also shifts by one whole unit, after
    // scaling, so a point (50,100) becomes (0.5,1) and then (0.5,0); shifting first would move it
    // by only 0.01. Other types leave the path unchanged.
    if (spaceType == 0) {
        path.Scale(0.01f, 0.01f);
    } else if (spaceType == 1) {
        path.Scale(0.01f, 0.01f);
        path.Translate(0.0f, -1.0f);
    }
}

const MVPathManager::Path& MVPathManager::CheckNumberPath(uint32_t n)
{
    const uint32_t slot = n % kNumberPathCount;
    Path& number = m_numbers[slot];
    // Fast path without the lock. The acquire load pairs with the release stores below: a thread
    // that sees true also sees the finished outline and bounds.
    if (m_numberBuilt[slot].load(std::memory_order_acquire))
        return number;
    LLockObjectLocker locker(m_numbersLock);
    // Another thread may have composed the number while this one waited for the lock; composing
    // again would add the digits a second time.
    if (!number.IsEmpty()) {
        m_numberBuilt[slot].store(true, std::memory_order_release);
        return number;
    }
    number.bounds = {};
    const uint32_t tens = n / 10 % 10;
    const uint32_t units = n % 10;
    bool drawn = false;
    const uint32_t digits[2] = {tens, units};
    for (int i = 0; i < 2; ++i) {
        const uint32_t d = digits[i];
        // Leading zeros are not drawn: 7 gives one digit, 10 gives a 1 and a 0. For 0 nothing is
        // drawn, and the path stays empty.
        if (d == 0 && (i == 0 || !drawn))
            continue;
        drawn = true;
        // Row 7 is the digit 0, so digit 7 comes from row 14. The glyph is copied before it is
        // moved, because the stored one is shared.
        const Path& glyph = m_paths[7 + d];
        LGraphicsPath copy(glyph);
        // Each digit stands 0.02 after the one before it, the first 0.02
        // right of its own place.
        const bool first = number.bounds.IsEmpty();
        // Subtracting the glyph's left edge makes the gap exact whatever its side margin. If the
        // first digit ends at 0.52 and the next starts at 0.1, dx is 0.52 + 0.02 - 0.1 = 0.44 and
        // the second digit begins at 0.54.
        const float dx = first ? 0.02f : number.bounds.right + 0.02f - glyph.GetBoundsFast().left;
        copy.Translate(dx, 0.0f);
        number.AddPath(copy, false);
        const LBoundingBox2T<float> box = copy.GetBoundsFast();
        if (box.IsEmpty())
            continue;
        // The first box is taken as it is; uniting it with the empty start value would mix that
        // value's edges into the result.
        if (number.bounds.IsEmpty()) {
            number.bounds = box;
        } else {
            number.bounds.left = std::fmin(number.bounds.left, box.left);
            number.bounds.top = std::fmin(number.bounds.top, box.top);
            number.bounds.right = std::fmax(number.bounds.right, box.right);
            number.bounds.bottom = std::fmax(number.bounds.bottom, box.bottom);
        }
    }
    // A number that came out empty is not marked as built, so a later call tries again, for
    // example once the digit glyphs are loaded.
    if (!number.IsEmpty())
        m_numberBuilt[slot].store(true, std::memory_order_release);
    return number;
}

uint32_t MVPathManager::GetStoredIndex(const LGraphicsPath& path) const
{
    // Compared as addresses, so that a path outside the store is not an
    // error.
    const uintptr_t at = reinterpret_cast<uintptr_t>(&path);
    const uintptr_t paths = reinterpret_cast<uintptr_t>(m_paths);
    const uintptr_t numbers = reinterpret_cast<uintptr_t>(m_numbers);
    // The remainder test accepts only the start of an element, not an address inside one. Numbers
    // are indexed after the glyph paths, so m_numbers[12] gives kPathCount + 12.
    if (at >= paths && at < paths + sizeof m_paths && (at - paths) % sizeof(Path) == 0)
        return static_cast<uint32_t>((at - paths) / sizeof(Path));
    if (at >= numbers && at < numbers + sizeof m_numbers && (at - numbers) % sizeof(Path) == 0)
        return kPathCount + static_cast<uint32_t>((at - numbers) / sizeof(Path));
    return kNotStored;
}

uint32_t MVRestPath(int32_t noteType, int32_t staffPosition)
{
    // Whole and half rests switch to the form with its own line outside a range of staff
    // positions: -2 to 7 for the whole rest, -1 to 8 for the half rest. A whole rest at 8 gives
    // row 25, a half rest at 8 still row 26. Types 2 to 6 follow one another from row 28.
    switch (noteType) {
    case 0:
        return staffPosition < -2 || staffPosition > 7 ? 25 : 24;
    case 1:
        return staffPosition < -1 || staffPosition > 8 ? 27 : 26;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return static_cast<uint32_t>(28 + noteType - 2);
    default:
        return MVPathManager::kEmptyPath;
    }
}

uint32_t MVNoteHeadPath(int32_t noteHeadGroup, int32_t noteType)
{
    // Whole, half, quarter and shorter.
    static const uint32_t kHeads[9][3] = {
        {21, 22, 23},    {96, 96, 97},    {98, 98, 99},    {100, 100, 101}, {102, 102, 103},
        {106, 105, 104}, {109, 108, 107}, {112, 111, 110}, {115, 114, 113},
    };
    if (noteHeadGroup < 0 || noteHeadGroup > 8 || noteType < 0)
        return MVPathManager::kEmptyPath;
    // Types above 6 have no head in the ordinary group 0, while the other groups fall back to
    // their quarter head.
    if (noteType > 6)
        return noteHeadGroup == 0 ? MVPathManager::kEmptyPath : kHeads[noteHeadGroup][2];
    // Types 2 to 6 share the last column. Group 6 with type 1 gives row 108, the circled half note
    // head.
    return kHeads[noteHeadGroup][noteType < 2 ? noteType : 2];
}

uint32_t MVGetHandbellMarkPath(int32_t handbellMarkType)
{
    // The fifteen handbell glyphs lie together in rows 117 to 131 in the order of the mark types,
    // so type 4 gives row 121, the mallet.
    return handbellMarkType >= 0 && handbellMarkType <= 14 ? static_cast<uint32_t>(117 + handbellMarkType)
                                                           : MVPathManager::kEmptyPath;
}
