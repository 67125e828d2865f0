/*
 * Keeps text apart from its formatting: a linked list of commands, each with a position, a type
 * and a value, says where a font, size, colour or style starts to apply. Removal, insertion and
 * the iterators rely on the list being in order of position, and among commands of one type the
 * later one wins. Font names and colours sit in tables addressed by index. The iterators borrow
 * the text and commands they walk, so neither may change meanwhile. LTextMeasurement stands apart
 * and measures plain strings.
 */
#include "library/widgets/LFormattedText.h"

#include <cstring>
#include <new>

#include "library/core/LCharsets.h"
#include "library/graphics/LGeometry.h"
#include "mac/drawing/LPaintSurface.h"

namespace {

// Returns a new array that the caller must free with delete[], or null when memory runs out; a
// null name gives an empty string. At most 259 bytes are copied, which leaves room for the
// terminator.
char* LFormattedTextCopyName(const char* name)
{
    char* copy = new (std::nothrow) char[260];
    if (!copy)
        return nullptr;
    uint64_t n = 0;
    if (name)
        while (n < 259 && name[n])
            ++n;
    if (n)
        std::memcpy(copy, name, n);
    copy[n] = 0;
    return copy;
}

} // namespace

LFormattedText::~LFormattedText()
{
    Clear();
}

void LFormattedText::Clear()
{
    while (commands) {
        LTextFormatCommand* c = commands;
        commands = c->next;
        delete c;
    }
    for (char* name : fonts)
        delete[] name;
    fonts.SetArrayCapacity(0);
    colors.SetArrayCapacity(0);
    text.Free();
}

// The command applies to text appended after it, since its position is the current length.
LTextFormatCommand* LFormattedText::AppendFormat(LTextFormatType type, int32_t value)
{
    LTextFormatCommand* command = new (std::nothrow) LTextFormatCommand;
    if (!command)
        return nullptr;
    command->type = type;
    command->position = text.GetLength();
    command->value = value;
    LTextFormatCommand** link = &commands;
    while (*link)
        link = &(*link)->next;
    *link = command;
    return command;
}

LTextFormatCommand* LFormattedText::InsertFormat(uint64_t position, LTextFormatType type, int32_t value)
{
    LTextFormatCommand* command = new (std::nothrow) LTextFormatCommand;
    if (!command)
        return nullptr;
    command->type = type;
    command->position = position;
    command->value = value;
    LTextFormatCommand** link = &commands;
    // Passing the commands at the same position puts the new one last among them, so it overrides
    // an earlier one of its type. With positions 0, 5, 5 and 9, a new 5 goes just before 9.
    while (*link && (*link)->position <= position)
        link = &(*link)->next;
    command->next = *link;
    *link = command;
    return command;
}

bool LFormattedText::SetFont(uint64_t index, const char* name)
{
    if (index >= kFormattedTextMaxTableEntries)
        return false;
    const uint64_t old = fonts.GetCount();
    if (index >= old) {
        fonts.SetSize(index + 1);
        if (fonts.GetCount() != index + 1)
            return false;
        // Setting entry 4 of a table of two also creates entries 2 and 3; null marks them as
        // unused, which GetFontInTable reads as an empty name.
        for (uint64_t i = old; i <= index; ++i)
            fonts[i] = nullptr;
    }
    delete[] fonts[index];
    fonts[index] = LFormattedTextCopyName(name);
    return fonts[index] != nullptr;
}

bool LFormattedText::SetColor(uint64_t index, const LGuiColor& colour)
{
    if (index >= kFormattedTextMaxTableEntries)
        return false;
    const uint64_t old = colors.GetCount();
    if (index >= old) {
        colors.SetSize(index + 1);
        if (colors.GetCount() != index + 1)
            return false;
        for (uint64_t i = old; i <= index; ++i)
            colors[i] = LGuiColor{};
    }
    colors[index] = colour;
    return true;
}

int64_t LFormattedText::LocateFont(const char* name)
{
    if (!name)
        name = "";
    for (uint64_t i = 0; i < fonts.GetCount(); ++i)
        if (fonts[i] && std::strcmp(fonts[i], name) == 0)
            return static_cast<int64_t>(i);
    const uint64_t index = fonts.GetCount();
    return SetFont(index, name) ? static_cast<int64_t>(index) : -1;
}

int64_t LFormattedText::LocateColor(const LGuiColor& colour)
{
    for (uint64_t i = 0; i < colors.GetCount(); ++i)
        if (LGuiColorSame(colors[i], colour))
            return static_cast<int64_t>(i);
    const uint64_t index = colors.GetCount();
    return SetColor(index, colour) ? static_cast<int64_t>(index) : -1;
}

const char* LFormattedText::GetFontInTable(uint64_t index) const
{
    if (index >= fonts.GetCount() || !fonts[index])
        return "";
    return fonts[index];
}

LGuiColor LFormattedText::GetColorInTable(uint64_t index) const
{
    if (index >= colors.GetCount())
        return LGuiColor{};
    return colors[index];
}

// Takes out the commands in the range, its end not included, yet keeps their effect on the text
// behind it: the last one of each type is put back at the end position. With bold 1 at 3, colour 2
// at 4 and bold 0 at 5 in a longer text, removing 2 to 6 leaves bold 0 and colour 2 at 6.
void LFormattedText::RemoveCommands(uint64_t from, uint64_t to)
{
    LTextFormatCommand* kept[kTextFormatTypeCount] = {};
    LTextFormatCommand** link = &commands;
    while (*link) {
        LTextFormatCommand* c = *link;
        if (c->position > to)
            break;
        const int type = c->type >= 0 && c->type < kTextFormatTypeCount ? c->type : -1;
        if (c->position >= from && c->position < to) {
            *link = c->next;
            c->next = nullptr;
            if (type < 0) {
                delete c;
                continue;
            }
            delete kept[type];
            kept[type] = c;
            continue;
        }
        // A command at the range's end overrides what was removed before it.
        if (c->position == to && type >= 0) {
            delete kept[type];
            kept[type] = nullptr;
        }
        link = &c->next;
    }
    for (LTextFormatCommand*& c : kept) {
        if (!c)
            continue;
        // At the end of the text there is nothing left to format, so the kept command is dropped.
        if (to < text.GetLength())
            InsertFormat(to, c->type, c->value);
        delete c;
        c = nullptr;
    }
}

void LFormattedText::OffsetCommands(uint64_t position, uint64_t removed, uint64_t inserted)
{
    if (inserted == removed)
        return;
    // Commands at position 0 never move, so text inserted at the start takes on the initial
    // formatting.
    const uint64_t first = position > 1 ? position : 1;
    for (LTextFormatCommand* c = commands; c; c = c->next) {
        if (c->position < first)
            continue;
        if (inserted > removed) {
            c->position += inserted - removed;
        } else {
            // A command inside the removed text lands at the change's start,
            // never before it.
            const uint64_t shrink = removed - inserted;
            // With 5 removed at 10 and nothing inserted, a command at 17 moves to 12, while one at
            // 12 would land at 7 and is set to 10 instead.
            c->position = c->position - position > shrink ? c->position - shrink : position;
        }
    }
}

void LFormattedTextState::Apply(const LTextFormatCommand& command)
{
    switch (command.type) {
    case kTextFormatFont: font = command.value; break;
    case kTextFormatSize: size = command.value; break;
    case kTextFormatColor: color = command.value; break;
    case kTextFormatBold: bold = command.value; break;
    case kTextFormatItalic: italic = command.value; break;
    case kTextFormatUnderline: underline = command.value; break;
    default: break;
    }
}

LFormattedTextStateIndependent&
LFormattedTextStateIndependent::operator=(const LFormattedTextStateIndependent& other)
{
    if (this == &other)
        return *this;
    uint64_t n = 0;
    while (n < 259 && other.fontName[n])
        ++n;
    std::memmove(fontName, other.fontName, n);
    fontName[n] = 0;
    size = other.size;
    bold = other.bold;
    italic = other.italic;
    underline = other.underline;
    color = other.color;
    alignmentX = other.alignmentX;
    alignmentY = other.alignmentY;
    return *this;
}

LFormattedTextCharIterator::LFormattedTextCharIterator(const LFormattedText& source)
    : command(source.commands), text(source.text.GetString()), length(source.text.GetLength())
{
    Update();
}

void LFormattedTextCharIterator::Update()
{
    bytes[0] = 0;
    count = 0;
    isAscii = false;
    if (position >= length)
        return;
    const unsigned char lead = static_cast<unsigned char>(text[position]);
    // A lead byte of 226 announces 3 bytes. A stray continuation byte, 128 to 191, counts as one,
    // so the iterator still moves on.
    uint64_t n = lead < 192 ? 1 : lead < 224 ? 2 : lead < 240 ? 3 : lead < 248 ? 4 : lead < 252 ? 5 : 6;
    // A sequence cut by the text's end is taken as far as it goes.
    if (n > length - position)
        n = length - position;
    std::memcpy(bytes, text + position, n);
    bytes[n] = 0;
    count = n;
    isAscii = lead < 128;
}

bool LFormattedTextCharIterator::Next()
{
    if (position >= length)
        return false;
    position += count;
    Update();
    return position < length;
}

// A run starts at a command and ends at the next one with a greater position, or at the text's
// end. Commands at one position share a run: positions 0, 0 and 5 in a text of 8 give 0 to 5 and 5
// to 8.
bool LFormattedTextFormatRangeIterator::Next()
{
    while (nextCommand && nextCommand->position < end)
        nextCommand = nextCommand->next;
    runCommand = nextCommand;
    if (!runCommand || runCommand->position >= text->GetTextLength()) {
        runCommand = nullptr;
        return false;
    }
    start = runCommand->position;
    end = text->GetTextLength();
    for (const LTextFormatCommand* c = runCommand->next; c; c = c->next)
        if (c->position > start) {
            end = c->position;
            break;
        }
    return true;
}

LFormattedTextState LFormattedTextFormatRangeIterator::GetState() const
{
    LFormattedTextState state;
    for (const LTextFormatCommand* c = text->commands; c; c = c->next) {
        // Commands at 0 count even while end is 0, so the initial formatting is known for an empty
        // text too.
        if (c->position != 0 && c->position >= end)
            break;
        state.Apply(*c);
    }
    return state;
}

LTextMeasurement::LTextMeasurement() : m_painter(nullptr)
{
    m_painter.CreateContext(1, 1);
}

void LTextMeasurement::SetFont(const LFontAttributes& attributes)
{
    m_font = attributes;
    m_painter.GetPaintContext().SetFont(m_font);
}

void LTextMeasurement::MeasureText(float& width, float& height, const char* text, uint64_t count)
{
    width = 0;
    height = 0;
    if (!text)
        return;
    // The count is in characters, not bytes: the first 2 characters of né! take 3 bytes.
    const uint64_t bytes = LCharsetsUTF8CharIndexToByteIndex(text, count);
    const LStringLongTemplate<char> prefix(text, 0, bytes);
    LPaintSurface::MeasureText(m_painter.GetPaintContext(), width, height, prefix.GetString(),
                               LBoundingBox2T<float>{0, 0, 0, 0}, m_format);
}

// One measurer is shared by all callers, so a font set by one stays for the next; set the font
// before measuring.
LTextMeasurement& LTextMeasurement::GetDefaultMeasurer()
{
    static LTextMeasurement measurer;
    return measurer;
}
