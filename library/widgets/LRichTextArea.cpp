/*
 * Holds formatted text, lays it out into lines and segments for a box, and maps between byte
 * positions and points. Edits change the text and its format commands and mark the layout out of
 * date; FindSegments rebuilds it, and Paint calls that first. A segment is a stretch of bytes with
 * one format on one line, and a line refers to its segments by index. GetState, FindIndex and
 * FindPosition read the segments of the last layout, so after an edit FindSegments has to run
 * before their answers match the text. Positions are UTF-8 byte offsets throughout.
 */
#include "library/widgets/LRichTextArea.h"

#include <cmath>
#include <cstring>
#include <new>

#include "library/core/LCharsets.h"
#include "mac/drawing/LPaintContext.h"

namespace {

// Bytes of the UTF-8 character at the position, by its lead byte, cut at
// the limit.
uint64_t LRichTextAreaCharLength(const char* text, uint64_t position, uint64_t limit)
{
    // A stray continuation byte counts as one byte. For a position before the limit the result is
    // at least 1, so loops that step by it come to an end.
    const unsigned char lead = static_cast<unsigned char>(text[position]);
    uint64_t n = lead < 192 ? 1 : lead < 224 ? 2 : lead < 240 ? 3 : lead < 248 ? 4 : lead < 252 ? 5 : 6;
    if (n > limit - position)
        n = limit - position;
    return n;
}

// x is measured from the start of the line and lineTop from the top of the text; the line's own x
// and the vertical offset are added only when painting or looking up points.
LRichTextAreaSegment LRichTextAreaMakeSegment(const LFormattedTextState& s, uint64_t start, uint64_t end, float x,
                                              float lineTop, float ascent, uint32_t line)
{
    LRichTextAreaSegment segment{};
    segment.font = s.font;
    segment.size = s.size;
    segment.bold = s.bold;
    segment.italic = s.italic;
    segment.underline = s.underline;
    segment.color = s.color;
    segment.start = uint32_t(start);
    segment.end = uint32_t(end);
    segment.x = x;
    segment.lineTop = lineTop;
    segment.ascent = ascent;
    segment.line = line;
    return segment;
}

LFormattedTextState LRichTextAreaSegmentState(const LRichTextAreaSegment& segment)
{
    LFormattedTextState s;
    s.font = segment.font;
    s.size = segment.size;
    s.bold = segment.bold;
    s.italic = segment.italic;
    s.underline = segment.underline;
    s.color = segment.color;
    return s;
}

// A negative index falls back to entry 0 of the table, so that a format command does not carry a
// negative one.
int32_t LRichTextAreaIndex(int64_t index)
{
    return index < 0 ? 0 : int32_t(index);
}

} // namespace

// Puts a full set of six formats at position 0, which is where ComputeStartState looks, so even an
// empty text has a font. Sizes are in half points: 24 is 12 points.
LRichTextArea::LRichTextArea() : measurer(&LTextMeasurement::GetDefaultMeasurer())
{
    content.SetFont(0, "Arial");
    content.SetColor(0, LGuiColor{});
    content.AppendFormat(kTextFormatFont, 0);
    content.AppendFormat(kTextFormatSize, 24);
    content.AppendFormat(kTextFormatColor, 0);
    content.AppendFormat(kTextFormatBold, 0);
    content.AppendFormat(kTextFormatItalic, 0);
    content.AppendFormat(kTextFormatUnderline, 0);
    startState = ComputeStartState();
}

// Replaces the text alone. The format commands keep their positions, so the new text takes on the
// formats of the old; null counts as empty.
void LRichTextArea::SetString(const char* text)
{
    content.text = text ? text : "";
    layoutOutOfDate = true;
}

// Replaces count bytes at the position with plain text. Out-of-range arguments are cut to the
// text: at length 10, position 8 with count 5 removes 2 bytes. When the result would be too long
// it returns false before anything has changed.
bool LRichTextArea::AlterText(uint64_t position, uint64_t count, const char* text)
{
    const uint64_t length = content.GetTextLength();
    if (position > length)
        position = length;
    if (count > length - position)
        count = length - position;
    const uint64_t inserted = text ? std::strlen(text) : 0;
    // Positions are kept in 32 bits by the segments.
    if (length - count + inserted > 0x7fffffffu)
        return false;
    if (count) {
        layoutOutOfDate = true;
        // Commands at position 0 are spared, as the start format is built from them. The range
        // refers to the old text, so this comes before the commands are shifted.
        content.RemoveCommands(position > 1 ? position : 1, position + count);
    }
    content.OffsetCommands(position, count, inserted);
    const char* old = content.GetPlainText();
    // The new text is put together in a string of its own, because old points into content.text,
    // which must stay as it is until the tail has been copied.
    LStringLongTemplate<char> replaced(old, 0, position);
    if (inserted)
        replaced.Append(text, inserted);
    replaced.Append(old + position + count, length - position - count);
    content.text = static_cast<LStringLongTemplate<char>&&>(replaced);
    layoutOutOfDate = true;
    return true;
}

// Writes all six attributes, so the format from here on does not depend on earlier commands. The
// flag changes only the order: colour goes in third or last.
void LRichTextArea::InsertState(uint64_t position, const LFormattedTextState& s, bool colourLast)
{
    content.InsertFormat(position, kTextFormatFont, s.font);
    content.InsertFormat(position, kTextFormatSize, s.size);
    if (!colourLast)
        content.InsertFormat(position, kTextFormatColor, s.color);
    content.InsertFormat(position, kTextFormatBold, s.bold);
    content.InsertFormat(position, kTextFormatItalic, s.italic);
    content.InsertFormat(position, kTextFormatUnderline, s.underline);
    if (colourLast)
        content.InsertFormat(position, kTextFormatColor, s.color);
}

// Inserts the text through the plain form, then copies its format commands over and restores the
// old format behind it. For 3 bytes inserted at 5, a command at 1 of the source lands at 6 and the
// restored format at 8.
bool LRichTextArea::AlterText(uint64_t position, uint64_t count, const LFormattedText& formatted)
{
    const uint64_t length = content.GetTextLength();
    if (position > length)
        position = length;
    if (count > length - position)
        count = length - position;
    // Has to be read before the edit, which removes and shifts commands and text; afterwards the
    // position means something else.
    const LFormattedTextState following = GetState(int64_t(position + count));
    if (!AlterText(position, count, formatted.GetPlainText()))
        return false;
    const uint64_t inserted = formatted.GetTextLength();
    for (const LTextFormatCommand* c = formatted.commands; c; c = c->next) {
        if (c->position >= inserted)
            break;
        // Font and colour values are indexes into the source's own tables, so the entry is looked
        // up there and located in this text's tables. The other values are copied as they are.
        int32_t value = c->value;
        if (c->type == kTextFormatFont)
            value = LRichTextAreaIndex(content.LocateFont(formatted.GetFontInTable(uint64_t(c->value < 0 ? 0 : c->value))));
        else if (c->type == kTextFormatColor)
            value = LRichTextAreaIndex(content.LocateColor(formatted.GetColorInTable(uint64_t(c->value < 0 ? 0 : c->value))));
        content.InsertFormat(position + c->position, c->type, value);
    }
    // With nothing behind the insertion there is no text whose format needs restoring.
    if (position + inserted < content.GetTextLength())
        InsertState(position + inserted, following, true);
    layoutOutOfDate = true;
    return true;
}

// Returns a new object that the caller has to delete, or null when memory runs out. A range past
// the end is cut to the text, and a reversed one becomes empty.
LFormattedText* LRichTextArea::GetFormattedText(uint64_t from, uint64_t to)
{
    LFormattedText* out = new (std::nothrow) LFormattedText;
    if (!out)
        return nullptr;
    const uint64_t length = content.GetTextLength();
    if (to > length)
        to = length;
    if (from > to)
        from = to;
    out->text = LStringLongTemplate<char>(content.GetPlainText(), from, to - from);
    // The state at the start of the range becomes the copy's full format at 0, with its font and
    // colour as entry 0 of the new tables. The range may begin far behind the commands that set
    // that format.
    const LFormattedTextState s = GetState(int64_t(from));
    out->SetFont(0, content.GetFontInTable(uint64_t(s.font < 0 ? 0 : s.font)));
    out->SetColor(0, content.GetColorInTable(uint64_t(s.color < 0 ? 0 : s.color)));
    out->InsertFormat(0, kTextFormatFont, 0);
    out->InsertFormat(0, kTextFormatSize, s.size);
    out->InsertFormat(0, kTextFormatColor, 0);
    out->InsertFormat(0, kTextFormatBold, s.bold);
    out->InsertFormat(0, kTextFormatItalic, s.italic);
    out->InsertFormat(0, kTextFormatUnderline, s.underline);
    for (const LTextFormatCommand* c = content.commands; c; c = c->next) {
        // Commands at from are already part of the state written above. Those exactly at to are
        // still copied, so the format that takes over at the end of the range goes along. The
        // early stop relies on commands being in order of position.
        if (c->position <= from)
            continue;
        if (c->position > to)
            break;
        int32_t value = c->value;
        if (c->type == kTextFormatFont)
            value = LRichTextAreaIndex(out->LocateFont(content.GetFontInTable(uint64_t(c->value < 0 ? 0 : c->value))));
        else if (c->type == kTextFormatColor)
            value = LRichTextAreaIndex(out->LocateColor(content.GetColorInTable(uint64_t(c->value < 0 ? 0 : c->value))));
        out->InsertFormat(c->position - from, c->type, value);
    }
    return out;
}

// The format of the character at the position, taken from the last layout. A negative position, or
// one behind the last segment, gives the start format.
LFormattedTextState LRichTextArea::GetState(int64_t position) const
{
    if (position < 0)
        return startState;
    const LRichTextAreaSegment* segment = GetSegment(uint64_t(position));
    return segment ? LRichTextAreaSegmentState(*segment) : startState;
}

// Replaces the table indexes with the font name and the colour itself, so the result means the
// same for another text with other tables.
LFormattedTextStateIndependent LRichTextArea::GetStateIndependent(int64_t position) const
{
    const LFormattedTextState s = GetState(position);
    LFormattedTextStateIndependent out;
    const char* name = s.font < 0 ? "" : content.GetFontInTable(uint64_t(s.font));
    std::strncpy(out.fontName, name, 259);
    out.fontName[259] = 0;
    out.size = s.size;
    out.bold = s.bold;
    out.italic = s.italic;
    out.underline = s.underline;
    out.color = content.GetColorInTable(uint64_t(s.color < 0 ? 0 : s.color));
    out.alignmentX = alignmentX;
    out.alignmentY = alignmentY;
    return out;
}

// Applies a format to a range. The alignments belong to the whole area and change even when the
// range turns out empty.
void LRichTextArea::SetState(const LFormattedTextStateIndependent& state, uint64_t from, uint64_t to)
{
    const uint64_t length = content.GetTextLength();
    LFormattedTextState s;
    s.font = LRichTextAreaIndex(content.LocateFont(state.fontName));
    s.color = LRichTextAreaIndex(content.LocateColor(state.color));
    s.size = state.size;
    s.bold = state.bold;
    s.italic = state.italic;
    s.underline = state.underline;
    alignmentX = state.alignmentX;
    alignmentY = state.alignmentY;
    layoutOutOfDate = true;
    // An empty text with from 0 also counts as whole, so its format can be set before there is
    // text. The old commands are then all deleted, and the six inserted below become the complete
    // format.
    const bool whole = from == 0 && to >= length;
    if (whole) {
        while (LTextFormatCommand* c = content.commands) {
            content.commands = c->next;
            delete c;
        }
    } else {
        if (to > length)
            to = length;
        // An empty range inside the text has nothing to format; formatting
        // it would restyle the text behind it.
        if (from >= to)
            return;
        // The format at to goes in at from, so that clearing the range
        // carries it to to.
        const LFormattedTextState after = GetState(int64_t(to));
        content.InsertFormat(from, kTextFormatFont, after.font);
        content.InsertFormat(from, kTextFormatSize, after.size);
        content.InsertFormat(from, kTextFormatColor, after.color);
        content.InsertFormat(from, kTextFormatBold, after.bold);
        content.InsertFormat(from, kTextFormatItalic, after.italic);
        content.InsertFormat(from, kTextFormatUnderline, after.underline);
        content.RemoveCommands(from, to);
    }
    InsertState(from, s, false);
}

// A position on a boundary belongs to the segment that starts there: with segments 0-5 and 5-9,
// position 5 finds the second. Position 9 finds the second too, as nothing follows it. Behind the
// last segment the result is null.
const LRichTextAreaSegment* LRichTextArea::GetSegment(uint64_t position) const
{
    const uint64_t n = segments.GetCount();
    for (uint64_t i = 0; i < n; ++i) {
        if (segments[i].end < position)
            continue;
        if (segments[i].end == position && i + 1 < n && segments[i + 1].start == position)
            return &segments[i + 1];
        return &segments[i];
    }
    return nullptr;
}

LFontAttributes LRichTextArea::StateToFontAttributes(const LFormattedTextState& s) const
{
    int32_t style = 0;
    if (s.bold == 1)
        style |= LFontAttributes::kBold;
    if (s.italic == 1)
        style |= LFontAttributes::kItalic;
    if (s.underline == 1)
        style |= LFontAttributes::kUnderline;
    const char* family = s.font < 0 ? "" : content.GetFontInTable(uint64_t(s.font));
    // Half points become context units: size 24 with unitsPerPoint 1 gives 12.
    return LFontAttributes(family, unitsPerPoint * float(s.size) * 0.5f, LFontAttributes::kUnitContext, style, 1.0f);
}

LFontAttributes LRichTextArea::TextSegmentToFontAttributes(const LRichTextAreaSegment& segment) const
{
    return StateToFontAttributes(LRichTextAreaSegmentState(segment));
}

LFormattedTextState LRichTextArea::ComputeStartState() const
{
    LFormattedTextState s;
    // Stops at the first command behind position 0, which relies on the list being in order of
    // position.
    for (const LTextFormatCommand* c = content.commands; c && c->position == 0; c = c->next)
        s.Apply(*c);
    return s;
}

// The distance of a line from the box's left edge. In a box 200 wide a line of 80 starts at 120
// when right-aligned and at 60 when centred; a line wider than the box gives a negative value.
float LRichTextArea::LineAnchor(float boxWidth, float lineWidth) const
{
    if (alignmentX == kAlignRight)
        return boxWidth - lineWidth;
    if (alignmentX == kAlignCentre)
        return (boxWidth - lineWidth) / 2;
    return 0;
}

// Depends on GetHeight, so it is right only once the lines are complete. Text taller than the box
// gives a negative offset and runs out at the top.
float LRichTextArea::GetAlignmentOffset(float height) const
{
    if (alignmentY == kAlignBottom)
        return height - GetHeight();
    if (alignmentY == kAlignMiddle)
        return (height - GetHeight()) / 2;
    return 0;
}

// Gives an empty text one line with the height of the start format, so it has a height and a place
// for the caret. There is no segment behind its indexes, which is why the lookups check the
// segment count first.
void LRichTextArea::CreateDummyLine(float width)
{
    const LFontAttributes font = StateToFontAttributes(startState);
    const float ascent = font.GetAscent();
    LRichTextAreaLine line{};
    line.width = 0;
    line.bottom = ascent + font.GetDescent();
    line.baseline = ascent;
    line.x = LineAnchor(width, 0);
    line.firstSegment = 0;
    line.lastSegment = 0;
    lines.Add(line);
}

// Measures with the font last set on the measurer, so the caller has to set the right one first.
float LRichTextArea::MeasureChar(const char* at, float* height) const
{
    float w = 0, h = 0;
    measurer->MeasureText(w, h, at, 1);
    if (height)
        *height = h;
    return w;
}

void LRichTextArea::FindSegments(float width, float height)
{
    startState = ComputeStartState();
    const uint64_t length = content.GetTextLength();
    // An unchanged text is laid out again only when the width moves by an eighth of a point or
    // more. lastWidth stays that of the real layout, so many small changes still add up to a new
    // one. The height affects only the vertical offset.
    if (!layoutOutOfDate && std::fabs(width - lastWidth) < unitsPerPoint * 0.125f) {
        lastHeight = height;
        verticalOffset = GetAlignmentOffset(height);
        return;
    }
    segments.SetCount(0);
    lines.SetCount(0);
    // The layout stays marked as out of date, so a later call with a measurer does the work.
    if (!measurer) {
        layoutOutOfDate = true;
        return;
    }
    if (length == 0) {
        CreateDummyLine(width);
    } else {
        const char* text = content.GetPlainText();
        float lineWidth = 0, lineHeight = 0, lineBaseline = 0, lineTop = 0;
        uint32_t lineIndex = 0;
        int64_t lineFirst = 0;
        // The last break opportunity on this line, and what the line
        // measures behind it.
        bool haveBreak = false;
        uint64_t breakPosition = 0;
        float breakWidth = 0, breakHeight = 0, breakBaseline = 0, tailHeight = 0, tailBaseline = 0;
        int64_t breakSegment = 0;

        // Closes the line at the given segment and starts the next one behind it. The segments of
        // the line must have been added already, because closeSegment takes lineTop and lineIndex
        // as they are before this moves them on.
        auto finishLine = [&](float w, float h, float b, int64_t last) {
            LRichTextAreaLine line{};
            line.width = w;
            line.bottom = lineTop + h;
            line.baseline = b;
            line.x = LineAnchor(width, w);
            line.firstSegment = lineFirst;
            line.lastSegment = last;
            lines.Add(line);
            lineTop = line.bottom;
            ++lineIndex;
            lineFirst = last + 1;
            haveBreak = false;
        };

        LFormattedTextFormatRangeIterator runs(content);
        while (runs.Next()) {
            const LFormattedTextState state = runs.GetState();
            const LFontAttributes font = StateToFontAttributes(state);
            measurer->SetFont(font);
            const float ascent = font.GetAscent();
            // Commands may lie behind the end of the text, so a run is cut to it.
            const uint64_t runEnd = runs.end < length ? runs.end : length;
            uint64_t segStart = runs.start;
            float segX = lineWidth;
            // An empty stretch adds no segment, but the start and x still move on to the current
            // place.
            auto closeSegment = [&](uint64_t end) {
                if (end > segStart)
                    segments.Add(LRichTextAreaMakeSegment(state, segStart, end, segX, lineTop, ascent, lineIndex));
                segStart = end;
                segX = lineWidth;
            };
            uint64_t pos = runs.start;
            while (pos < runEnd) {
                const uint64_t n = LRichTextAreaCharLength(text, pos, runEnd);
                const bool lineFeed = text[pos] == '\n';
                float h = 0;
                const float w = MeasureChar(text + pos, &h);
                if (lineFeed) {
                    // The text layer measures a lone line feed as two
                    // lines; it counts with half of one.
                    MeasureChar(" ", &h);
                    h *= 0.5f;
                }
                // The first test lets a character wider than the box stand alone on its line;
                // without it the same character would be sent down for ever.
                if (lineWidth > 0 && lineWidth + w > width) {
                    // Example: width 100, a break after "Hello " at 60, and a character of 10 that
                    // meets a line width of 95. The line is finished at 60, the 35 behind the
                    // break start the next line, and the character is tried again there.
                    if (haveBreak && breakPosition != 0 && breakPosition != pos && !lineFeed) {
                        // The words behind the space go down a line.
                        const float finishedHeight = breakHeight;
                        const int64_t moved = breakSegment;
                        finishLine(breakWidth, breakHeight, breakBaseline, moved - 1);
                        // A word that spans several formats already has closed segments behind the
                        // break, so these are moved by hand. The segment still open gets its line
                        // and top when it is closed, and only its x needs correcting.
                        for (uint64_t i = uint64_t(moved); i < segments.GetCount(); ++i) {
                            segments[i].x -= breakWidth;
                            segments[i].lineTop += finishedHeight;
                            segments[i].line += 1;
                        }
                        segX -= breakWidth;
                        lineWidth -= breakWidth;
                        // The new line is as high as what came down with the word, not as high as
                        // the finished line.
                        lineHeight = tailHeight;
                        lineBaseline = tailBaseline;
                        lineFirst = moved;
                        continue;
                    }
                    // Without a break to use, the line is cut right before this character. This
                    // also covers a word that begins exactly here, where nothing has to move down.
                    closeSegment(pos);
                    finishLine(lineWidth, lineHeight, lineBaseline, int64_t(segments.GetCount()) - 1);
                    lineWidth = lineHeight = lineBaseline = 0;
                    tailHeight = tailBaseline = 0;
                    segX = 0;
                    continue;
                }
                lineWidth += w;
                if (h > lineHeight)
                    lineHeight = h;
                if (ascent > lineBaseline)
                    lineBaseline = ascent;
                if (h > tailHeight)
                    tailHeight = h;
                if (ascent > tailBaseline)
                    tailBaseline = ascent;
                const uint64_t at = pos;
                pos += n;
                if (lineFeed) {
                    // The line feed belongs to the line it ends, so the next line's first segment
                    // starts behind it.
                    closeSegment(pos);
                    finishLine(lineWidth, lineHeight, lineBaseline, int64_t(segments.GetCount()) - 1);
                    lineWidth = lineHeight = lineBaseline = 0;
                    segX = 0;
                    tailHeight = tailBaseline = 0;
                    continue;
                }
                // Only the last of several spaces offers a break, so in "a  b" the new line starts
                // with b and the spaces stay on the line before. The next byte may belong to the
                // next run, hence the test against length and not runEnd.
                if (text[at] == ' ' && at > segStart && pos < length && text[pos] != ' ' && text[pos] != '\n') {
                    closeSegment(pos);
                    haveBreak = true;
                    breakPosition = pos;
                    breakWidth = lineWidth;
                    breakHeight = lineHeight;
                    breakBaseline = lineBaseline;
                    breakSegment = int64_t(segments.GetCount());
                    tailHeight = tailBaseline = 0;
                }
            }
            closeSegment(runEnd);
        }
        // After a final line feed nothing is left over here, as the line was finished with it.
        if (int64_t(segments.GetCount()) > lineFirst)
            finishLine(lineWidth, lineHeight, lineBaseline, int64_t(segments.GetCount()) - 1);
        if (text[length - 1] == '\n' && lines.GetCount() && segments.GetCount()) {
            // An empty last line for a caret behind the final line feed.
            const LRichTextAreaLine last = lines[lines.GetCount() - 1];
            const float previousBottom = lines.GetCount() > 1 ? lines[lines.GetCount() - 2].bottom : 0;
            const LRichTextAreaSegment first = segments[uint64_t(last.firstSegment)];
            LRichTextAreaLine line = last;
            // Repeats the height of the line above: if that one runs from 20 to 40, the empty line
            // ends at 60.
            line.bottom = last.bottom + (last.bottom - previousBottom);
            line.width = 0;
            line.x = LineAnchor(width, 0);
            line.firstSegment = line.lastSegment = int64_t(segments.GetCount());
            LRichTextAreaSegment empty = first;
            // Starting and ending at length, the segment is what GetSegment finds for the position
            // behind the text, while Paint passes over it.
            empty.start = empty.end = uint32_t(length);
            empty.x = 0;
            empty.lineTop = last.bottom;
            empty.line = uint32_t(lines.GetCount());
            segments.Add(empty);
            lines.Add(line);
        }
    }
    layoutOutOfDate = false;
    lastWidth = width;
    lastHeight = height;
    // Has to come last, since the offset is worked out from the finished lines.
    verticalOffset = GetAlignmentOffset(height);
}

float LRichTextArea::GetHeight() const
{
    const uint64_t n = lines.GetCount();
    if (n == 0)
        return 0;
    if (n == 1 || segments.GetCount() == 0)
        return lines[n - 1].bottom;
    const LRichTextAreaLine& last = lines[n - 1];
    const LRichTextAreaSegment& segment = segments[segments.GetCount() - 1];
    // The first two terms give the bottom of the last line; the rest is how far the last segment
    // is lowered to reach the shared baseline. With a line from 40 to 60, baseline 16 and ascent
    // 12, the result is 20 + 40 + 16 - 12 = 64.
    return (last.bottom - lines[n - 2].bottom) + segment.lineTop + last.baseline - segment.ascent;
}

// Walks the segment character by character until x is used up. An x left of the segment gives its
// start, one beyond it the end.
uint64_t LRichTextArea::FindIndex(float x, const LRichTextAreaSegment& segment) const
{
    if (segment.line >= lines.GetCount() || !measurer)
        return segment.start;
    measurer->SetFont(TextSegmentToFontAttributes(segment));
    const char* text = content.GetPlainText();
    const uint64_t end = segment.end < content.GetTextLength() ? segment.end : content.GetTextLength();
    float remaining = x - (lines[segment.line].x + segment.x);
    uint64_t index = segment.start;
    while (index < end) {
        // A caret behind a line feed stands on the next line.
        if (text[index] == '\n')
            break;
        const float w = MeasureChar(text + index);
        // The caret goes behind a character only from 70 percent of its width on: for a width of
        // 10, a remainder of 6 stays before it and 8 passes it.
        if (remaining - 0.7f * w < 0)
            break;
        remaining -= w;
        index += LRichTextAreaCharLength(text, index, end);
    }
    return index;
}

// The point is relative to the box, not to the window. A point above the text falls on the first
// line and one below it on the last.
uint64_t LRichTextArea::FindIndex(const LPointTemplate<float>& point) const
{
    if (content.GetTextLength() == 0 || lines.GetCount() == 0 || segments.GetCount() == 0)
        return 0;
    const float y = point.y - verticalOffset;
    uint64_t l = 0;
    while (l + 1 < lines.GetCount() && !(lines[l].bottom > y))
        ++l;
    const LRichTextAreaLine& line = lines[l];
    if (line.firstSegment < 0 || uint64_t(line.firstSegment) >= segments.GetCount())
        return 0;
    const uint64_t last = uint64_t(line.lastSegment) < segments.GetCount() ? uint64_t(line.lastSegment)
                                                                           : segments.GetCount() - 1;
    // Takes the last segment that starts at or left of the point; left of them all, the line's
    // first one stands.
    uint64_t chosen = uint64_t(line.firstSegment);
    for (uint64_t i = chosen; i <= last; ++i)
        if (line.x + segments[i].x <= point.x)
            chosen = i;
    return FindIndex(point.x, segments[chosen]);
}

// The caret place for a byte position, relative to the box, with y at the bottom of the line. A
// position where a line wraps is given at the start of the lower line, because GetSegment prefers
// the segment that starts there.
LPointTemplate<float> LRichTextArea::FindPosition(uint64_t index) const
{
    if (content.GetTextLength() == 0)
        return {lines.GetCount() ? lines[0].x : 0.0f, 0.0f};
    const LRichTextAreaSegment* segment = GetSegment(index);
    if (!segment || segment->line >= lines.GetCount() || !measurer)
        return {0, 0};
    const LRichTextAreaLine& line = lines[segment->line];
    measurer->SetFont(TextSegmentToFontAttributes(*segment));
    const char* text = content.GetPlainText();
    float x = line.x + segment->x;
    const uint64_t end = index < segment->end ? index : segment->end;
    for (uint64_t i = segment->start; i < end;) {
        x += MeasureChar(text + i);
        i += LRichTextAreaCharLength(text, i, end);
    }
    return {x, line.bottom + verticalOffset};
}

void LRichTextArea::Paint(LRichTextAreaPainter& painter, const LBoundingBox2T<float>& box)
{
    if (!measurer || !painter.context)
        return;
    // Brings the layout up to date for this box, so a caller need not do it before painting.
    FindSegments(box.GetWidth(), box.GetHeight());
    const char* text = content.GetPlainText();
    const uint64_t length = content.GetTextLength();
    for (uint64_t i = 0; i < segments.GetCount(); ++i) {
        const LRichTextAreaSegment& segment = segments[i];
        if (segment.start > length)
            break;
        const uint64_t end = segment.end < length ? segment.end : length;
        if (end <= segment.start || segment.line >= lines.GetCount())
            continue;
        const LRichTextAreaLine& line = lines[segment.line];
        painter.context->SetFont(TextSegmentToFontAttributes(segment));
        painter.colour = content.GetColorInTable(uint64_t(segment.color < 0 ? 0 : segment.color));
        const LStringLongTemplate<char> bytes(text, segment.start, end - segment.start);
        // The drawing call takes a count of characters, while segments count bytes; the two differ
        // as soon as the text is not plain ASCII.
        const uint64_t count = LCharsetsUTF8ByteIndexToCharIndex(bytes.GetString(), bytes.GetLength());
        const LGuiSolidBrush brush(LGuiColorAlpha{painter.colour.red, painter.colour.green, painter.colour.blue, 255});
        // Segments of one line share a baseline: with baseline 20 and ascent 12 the text is drawn
        // 8 below the top of the line.
        const LPointTemplate<float> at{box.left + line.x + segment.x,
                                       box.top + verticalOffset + segment.lineTop + (line.baseline - segment.ascent)};
        painter.context->DrawTextGenericTypographic(bytes.GetString(), count, at, brush);
    }
}
