// The SVG reader's attribute values: lengths, colours, paints, opacities,
// dash arrays, fonts, transform lists, style attributes and class rules.

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "library/images/LImageCodec.h"
#include "library/images/LSVGReader.h"

namespace {

// The threshold that the sum of a dash array must exceed, in absolute value, for
// DecodeSVGStrokeDashArray to keep it as a pattern.
constexpr float kSVGAttributeEpsilon = 1.1920929e-7f;

// The comma counts as a separator here but not in SVGIsSpace. The ending zero is not a separator,
// so loops that skip separators stop at the end of the text.
bool SVGAttrIsSeparator(char c)
{
    return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r';
}

// Tells which characters may occur in a number, not whether a run of them forms one; strtof
// decides that afterwards. The letter e is included for exponents such as 2e3, so callers that
// also accept units must tell it apart from em and ex.
bool SVGIsNumberChar(char c)
{
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Style text is trimmed with this test and not with SVGAttrIsSeparator, so that commas inside a
// declaration stay part of it.
bool SVGIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Tests the prefix only, so whatever follows is accepted: "rgba(" passes a test for "rgb". strncmp
// stops at the ending zero, so a text shorter than the prefix gives false without being read past
// its end.
bool SVGStartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Copies at most 259 bytes of [from, from + n) into out and ends it.
void SVGCopyCut(char* out, const char* from, uint64_t n)
{
    // With n cut to 259 the ending zero lands at out[259] at the latest, so out must have room for
    // 260 bytes.
    if (n > 259)
        n = 259;
    std::memcpy(out, from, n);
    out[n] = 0;
}

// One row of the keyword table. The name is held inside the row, zero included; the longest
// keyword, lightgoldenrodyellow, has 20 letters and so fits in the 22 bytes.
struct SVGNamedColor {
    char name[22];
    unsigned char red, green, blue, alpha;
};

// The colour keywords of SVG 1.1, sorted by name.
const SVGNamedColor SVGNamedColors[] = {
    {"aliceblue", 240, 248, 255, 255}, {"antiquewhite", 250, 235, 215, 255}, {"aqua", 0, 255, 255, 255},
    {"aquamarine", 127, 255, 212, 255}, {"azure", 240, 255, 255, 255}, {"beige", 245, 245, 220, 255},
    {"bisque", 255, 228, 196, 255}, {"black", 0, 0, 0, 255}, {"blanchedalmond", 255, 235, 205, 255},
    {"blue", 0, 0, 255, 255}, {"blueviolet", 138, 43, 226, 255}, {"brown", 165, 42, 42, 255},
    {"burlywood", 222, 184, 135, 255}, {"cadetblue", 95, 158, 160, 255}, {"chartreuse", 127, 255, 0, 255},
    {"chocolate", 210, 105, 30, 255}, {"coral", 255, 127, 80, 255}, {"cornflowerblue", 100, 149, 237, 255},
    {"cornsilk", 255, 248, 220, 255}, {"crimson", 220, 20, 60, 255}, {"cyan", 0, 255, 255, 255},
    {"darkblue", 0, 0, 139, 255}, {"darkcyan", 0, 139, 139, 255}, {"darkgoldenrod", 184, 134, 11, 255},
    {"darkgray", 169, 169, 169, 255}, {"darkgreen", 0, 100, 0, 255}, {"darkgrey", 169, 169, 169, 255},
    {"darkkhaki", 189, 183, 107, 255}, {"darkmagenta", 139, 0, 139, 255}, {"darkolivegreen", 85, 107, 47, 255},
    {"darkorange", 255, 140, 0, 255}, {"darkorchid", 153, 50, 204, 255}, {"darkred", 139, 0, 0, 255},
    {"darksalmon", 233, 150, 122, 255}, {"darkseagreen", 143, 188, 143, 255}, {"darkslateblue", 72, 61, 139, 255},
    {"darkslategray", 47, 79, 79, 255}, {"darkslategrey", 47, 79, 79, 255}, {"darkturquoise", 0, 206, 209, 255},
    {"darkviolet", 148, 0, 211, 255}, {"deeppink", 255, 20, 147, 255}, {"deepskyblue", 0, 191, 255, 255},
    {"dimgray", 105, 105, 105, 255}, {"dimgrey", 105, 105, 105, 255}, {"dodgerblue", 30, 144, 255, 255},
    {"firebrick", 178, 34, 34, 255}, {"floralwhite", 255, 250, 240, 255}, {"forestgreen", 34, 139, 34, 255},
    {"fuchsia", 255, 0, 255, 255}, {"gainsboro", 220, 220, 220, 255}, {"ghostwhite", 248, 248, 255, 255},
    {"gold", 255, 215, 0, 255}, {"goldenrod", 218, 165, 32, 255}, {"gray", 128, 128, 128, 255},
    {"green", 0, 128, 0, 255}, {"greenyellow", 173, 255, 47, 255}, {"grey", 128, 128, 128, 255},
    {"honeydew", 240, 255, 240, 255}, {"hotpink", 255, 105, 180, 255}, {"indianred", 205, 92, 92, 255},
    {"indigo", 75, 0, 130, 255}, {"ivory", 255, 255, 240, 255}, {"khaki", 240, 230, 140, 255},
    {"lavender", 230, 230, 250, 255}, {"lavenderblush", 255, 240, 245, 255}, {"lawngreen", 124, 252, 0, 255},
    {"lemonchiffon", 255, 250, 205, 255}, {"lightblue", 173, 216, 230, 255}, {"lightcoral", 240, 128, 128, 255},
    {"lightcyan", 224, 255, 255, 255}, {"lightgoldenrodyellow", 250, 250, 210, 255},
    {"lightgray", 211, 211, 211, 255}, {"lightgreen", 144, 238, 144, 255}, {"lightgrey", 211, 211, 211, 255},
    {"lightpink", 255, 182, 193, 255}, {"lightsalmon", 255, 160, 122, 255}, {"lightseagreen", 32, 178, 170, 255},
    {"lightskyblue", 135, 206, 250, 255}, {"lightslategray", 119, 136, 153, 255},
    {"lightslategrey", 119, 136, 153, 255}, {"lightsteelblue", 176, 196, 222, 255},
    {"lightyellow", 255, 255, 224, 255}, {"lime", 0, 255, 0, 255}, {"limegreen", 50, 205, 50, 255},
    {"linen", 250, 240, 230, 255}, {"magenta", 255, 0, 255, 255}, {"maroon", 128, 0, 0, 255},
    {"mediumaquamarine", 102, 205, 170, 255}, {"mediumblue", 0, 0, 205, 255}, {"mediumorchid", 186, 85, 211, 255},
    {"mediumpurple", 147, 112, 219, 255}, {"mediumseagreen", 60, 179, 113, 255},
    {"mediumslateblue", 123, 104, 238, 255}, {"mediumspringgreen", 0, 250, 154, 255},
    {"mediumturquoise", 72, 209, 204, 255}, {"mediumvioletred", 199, 21, 133, 255},
    {"midnightblue", 25, 25, 112, 255}, {"mintcream", 245, 255, 250, 255}, {"mistyrose", 255, 228, 225, 255},
    {"moccasin", 255, 228, 181, 255}, {"navajowhite", 255, 222, 173, 255}, {"navy", 0, 0, 128, 255},
    {"oldlace", 253, 245, 230, 255}, {"olive", 128, 128, 0, 255}, {"olivedrab", 107, 142, 35, 255},
    {"orange", 255, 165, 0, 255}, {"orangered", 255, 69, 0, 255}, {"orchid", 218, 112, 214, 255},
    {"palegoldenrod", 238, 232, 170, 255}, {"palegreen", 152, 251, 152, 255}, {"paleturquoise", 175, 238, 238, 255},
    {"palevioletred", 219, 112, 147, 255}, {"papayawhip", 255, 239, 213, 255}, {"peachpuff", 255, 218, 185, 255},
    {"peru", 205, 133, 63, 255}, {"pink", 255, 192, 203, 255}, {"plum", 221, 160, 221, 255},
    {"powderblue", 176, 224, 230, 255}, {"purple", 128, 0, 128, 255}, {"red", 255, 0, 0, 255},
    {"rosybrown", 188, 143, 143, 255}, {"royalblue", 65, 105, 225, 255}, {"saddlebrown", 139, 69, 19, 255},
    {"salmon", 250, 128, 114, 255}, {"sandybrown", 244, 164, 96, 255}, {"seagreen", 46, 139, 87, 255},
    {"seashell", 255, 245, 238, 255}, {"sienna", 160, 82, 45, 255}, {"silver", 192, 192, 192, 255},
    {"skyblue", 135, 206, 235, 255}, {"slateblue", 106, 90, 205, 255}, {"slategray", 112, 128, 144, 255},
    {"slategrey", 112, 128, 144, 255}, {"snow", 255, 250, 250, 255}, {"springgreen", 0, 255, 127, 255},
    {"steelblue", 70, 130, 180, 255}, {"tan", 210, 180, 140, 255}, {"teal", 0, 128, 128, 255},
    {"thistle", 216, 191, 216, 255}, {"tomato", 255, 99, 71, 255}, {"turquoise", 64, 224, 208, 255},
    {"violet", 238, 130, 238, 255}, {"wheat", 245, 222, 179, 255}, {"white", 255, 255, 255, 255},
    {"whitesmoke", 245, 245, 245, 255}, {"yellow", 255, 255, 0, 255}, {"yellowgreen", 154, 205, 50, 255},
};
// Fails the build when a row is lost or added by accident. It doesn't check the order, which the
// binary search in DecodeSVGColor depends on, so a new row must go to its place in strcmp order.
static_assert(sizeof SVGNamedColors / sizeof SVGNamedColors[0] == 147);

// The comparison for bsearch, which passes the key first and a table row second. The key is a
// plain lower-case string, not an SVGNamedColor, so the two arguments can't be swapped.
int SVGCompareColor(const void* key, const void* row)
{
    return std::strcmp(static_cast<const char*>(key), static_cast<const SVGNamedColor*>(row)->name);
}

}  // namespace

// Reads one number with an optional unit and returns how many characters it used, so that list
// readers can move on by that amount. Absolute units are turned into pixels through m_dpi, and em
// and ex through the font size on top of the stack. Callers must look at valid before using value:
// value isn't written when there is no number, but has already been written when the unit turns
// out to be unknown.
int LSVGReaderBase::DecodeSVGNumericValue(const char* text, float& value, int& valid, bool& isPercent, float factor)
{
    valid = 0;
    isPercent = false;
    // Null and empty text use no characters. DecodeSVGTextList relies on this 0 to see the end of
    // its list.
    if (!text || !text[0])
        return 0;
    int count = 0;
    while (SVGAttrIsSeparator(text[count]))
        ++count;
    // There is no number here, but the separators skipped so far are still counted, so a result
    // above 0 doesn't mean that a value was read.
    if (!text[count] || !SVGIsNumberChar(text[count]))
        return count;
    char buffer[260];
    int n = 0;
    while (SVGIsNumberChar(text[count])) {
        const char c = text[count];
        // An e followed by m or x starts a unit, not an exponent. Without this test "2em" would
        // put "2e" in the buffer and leave a lone "m" that matches no unit, while "2e3" must still
        // be read as 2000.
        if ((c == 'e' || c == 'E') && (text[count + 1] == 'm' || text[count + 1] == 'x'))
            break;
        // Characters past the buffer's end are dropped but still counted, so the unit is looked
        // for after the whole run and not in the middle of it.
        if (n < 259)
            buffer[n++] = c;
        ++count;
    }
    buffer[n] = 0;
    value = std::strtof(buffer, nullptr);
    valid = 1;
    const char c = text[count];
    if (c == 0)
        return count;
    // The separator after the number is used up as well, so the next call on a list starts at the
    // next value or at a further separator.
    if (SVGAttrIsSeparator(c))
        return count + 1;
    // The factor sets the scale of a percentage: with 0.01, "50%" gives 0.5 and isPercent true.
    // What the fraction is taken of is left to the user of the value.
    if (c == '%') {
        value *= factor;
        isPercent = true;
        return count + 1;
    }
    // c isn't the ending zero at this point, so reading one character further stays within the
    // text; d may itself be that zero.
    const char d = text[count + 1];
    const float dpi = float(m_dpi);
    // The size that em and ex refer to; 16 stands in when the stack is empty.
    const float fontSize = m_stack.Top() ? m_stack.Top()->fontSize : 16.0f;
    if (c == 'p' && d == 'x')
        return count + 2;
    if (c == 'i' && d == 'n') {
        value *= dpi;
        return count + 2;
    }
    // An inch is 2.54 cm or 25.4 mm, so at 96 dpi "12.7mm" becomes 96 * 12.7 / 25.4 = 48 pixels.
    if (c == 'c' && d == 'm') {
        value = dpi * value / 2.54f;
        return count + 2;
    }
    if (c == 'm' && d == 'm') {
        value = dpi * value / 25.4f;
        return count + 2;
    }
    if (c == 'p' && d == 't') {
        value = value * dpi / 72.0f;
        return count + 2;
    }
    // A pica is 12 points and an inch 72 points: at 96 dpi "1pc" becomes 1 * 96 / 72 * 12 = 16
    // pixels.
    if (c == 'p' && d == 'c') {
        value = value * dpi / 72.0f * 12.0f;
        return count + 2;
    }
    if (c == 'e' && d == 'm') {
        value *= fontSize;
        return count + 2;
    }
    // An ex is taken as half the font size, without asking the font: "3ex" at size 16 gives 24.
    if (c == 'e' && d == 'x') {
        value *= fontSize * 0.5f;
        return count + 2;
    }
    // Letters that match no unit make the whole value invalid. The count stops before them, so
    // they are not skipped.
    valid = 0;
    return count;
}

// Writes length only when the text holds a valid number. Otherwise the length keeps what it had,
// which callers use by putting the current value in first.
void LSVGReaderBase::DecodeLength(const char* value, LSVGLength& length)
{
    float v = 0;
    int valid = 0;
    bool percent = false;
    DecodeSVGNumericValue(value, v, valid, percent, 0.01f);
    if (valid) {
        length.value = v;
        length.isPercent = percent;
    }
}

// Takes #rgb, #rrggbb, rgb(...) and the colour keywords, in that order. Text that is none of
// these, and "inherit", leaves colour unchanged, so the colour already there goes on being used.
void LSVGReaderBase::DecodeSVGColor(const char* text, LGuiColorAlpha& colour)
{
    if (!text)
        return;
    while (*text == ' ')
        ++text;
    if (text[0] == '#') {
        const uint64_t n = std::strlen(text);
        int digits[6];
        // The length includes the '#', so 7 means six digits and 4 means three. This check also
        // keeps the index into digits below 6.
        if (n != 7 && n != 4)
            return;
        for (uint64_t i = 1; i < n; ++i) {
            digits[i - 1] = LHexDigitValue(text[i]);
            if (digits[i - 1] < 0)
                return;
        }
        int r, g, b;
        if (n == 7) {
            r = digits[0] * 16 + digits[1];
            g = digits[2] * 16 + digits[3];
            b = digits[4] * 16 + digits[5];
        } else {
            // A single digit stands for the same digit twice, d * 16 + d = d * 17: in "#f80" the 8
            // becomes 136, just as 88 does in the long form.
            r = digits[0] * 17;
            g = digits[1] * 17;
            b = digits[2] * 17;
        }
        colour = LGuiColorOpaque8(r, g, b);
        return;
    }
    if (SVGStartsWith(text, "rgb")) {
        float values[3] = {0, 0, 0};
        int count = 0;
        // The result isn't checked: channels that the text doesn't give keep the 0 they were set
        // to above.
        DecodeSVGArgsInBracket(text, values, 3, count);
        int channel[3];
        for (int i = 0; i < 3; ++i) {
            // Truncated toward zero; the low 8 bits are the channel.
            const float v = values[i];
            // Converting a NaN or a float outside the range of long long is undefined, so such
            // values become 0 before the cast. The limit of 1e18 is well inside that range.
            const long long t = (v == v && std::fabs(v) < 1e18f) ? (long long)v : 0;
            channel[i] = int(t & 0xFF);
        }
        colour = LGuiColorOpaque8(channel[0], channel[1], channel[2]);
        return;
    }
    if (SVGStartsWith(text, "inherit"))
        return;
    const uint64_t n = std::strlen(text);
    // Keeps the lower-case copy, with its ending zero, inside the 22 bytes of lower. Every keyword
    // is shorter than this, so no match is lost.
    if (n > 21)
        return;
    char lower[22];
    // Runs up to and including n so that the ending zero is copied too. Only ASCII letters are
    // changed, whatever the locale, to match the table's lower-case names.
    for (uint64_t i = 0; i <= n; ++i) {
        const char c = text[i];
        lower[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    // Needs the table in strcmp order and matches the whole word only, so a keyword with anything
    // after it is not found.
    const void* found = std::bsearch(lower, SVGNamedColors, sizeof SVGNamedColors / sizeof SVGNamedColors[0],
                                     sizeof SVGNamedColors[0], SVGCompareColor);
    if (!found)
        return;
    const SVGNamedColor* row = static_cast<const SVGNamedColor*>(found);
    colour = LGuiColorOpaque8(row->red, row->green, row->blue);
    colour.alpha = row->alpha;
}

// Collects the numbers between the first '(' and the next ')' into values and returns the offset
// of that ')' from text, or -1 on failure. Characters that can't be part of a number only
// separate: "(1, 2)" and "(1 2)" give the same two values. Entries of values that aren't reached
// are left alone, so callers fill in defaults first.
int LSVGReaderBase::DecodeSVGArgsInBracket(const char* text, float* values, int maxCount, int& count)
{
    count = 0;
    const char* open = std::strchr(text, '(');
    if (!open)
        return -1;
    const char* close = std::strchr(open + 1, ')');
    if (!close)
        return -1;
    const char* p = open + 1;
    while (p < close) {
        if (!SVGIsNumberChar(*p)) {
            ++p;
            continue;
        }
        // One number too many makes the call fail, but the numbers read before it stay in values
        // and count.
        if (count >= maxCount)
            return -1;
        char buffer[260];
        const char* start = p;
        // The bound at close keeps the run inside the brackets, and the copy below is needed
        // because strtof wants a text that ends where the number does.
        while (p < close && SVGIsNumberChar(*p))
            ++p;
        SVGCopyCut(buffer, start, uint64_t(p - start));
        values[count++] = std::strtof(buffer, nullptr);
    }
    return int(close - text);
}

// Applies the operations of a transform list one after another to the matrix already on the top
// attribute, so a list adds to what is there and doesn't replace it. Each round finds an
// operation's name, reads its arguments with DecodeSVGArgsInBracket and combines the result into
// m. The stack must not be empty, as the top is used without a test; DecodeSVGElementAttribute
// makes sure of that before calling.
void LSVGReaderBase::DecodeTransformAttribute(const char* text, bool gradient)
{
    LSVGAttribute* a = m_stack.Top();
    LMatrix<float>& m = gradient ? a->gradientTransform : a->transform;
    const char* p = text;
    while (*p) {
        // Names start with a lower-case letter, so spaces, commas and the ')' left from the
        // previous operation are stepped over here.
        if (!(*p >= 'a' && *p <= 'z')) {
            ++p;
            continue;
        }
        enum { kNone, kMatrix, kTranslate, kRotate, kScale, kSkew } op = kNone;
        int maxArgs = 0;
        if (SVGStartsWith(p, "matrix")) {
            op = kMatrix;
            maxArgs = 6;
        } else if (SVGStartsWith(p, "translate")) {
            op = kTranslate;
            maxArgs = 2;
        } else if (SVGStartsWith(p, "rotate")) {
            op = kRotate;
            maxArgs = 3;
        } else if (SVGStartsWith(p, "scale")) {
            op = kScale;
            maxArgs = 2;
        } else if (SVGStartsWith(p, "skewX") || SVGStartsWith(p, "skewY")) {
            op = kSkew;
            maxArgs = 1;
        }
        if (op == kNone) {
            ++p;
            continue;
        }
        float v[6] = {0, 0, 0, 0, 0, 0};
        int count = 0;
        const int close = DecodeSVGArgsInBracket(p, v, maxArgs, count);
        if (close < 0) {
            // A missing or unterminated list, or too many numbers: no
            // effect; go on after the operation's name.
            ++p;
            continue;
        }
        // Only the entries for the plane are set below; the others stay as the constructor leaves
        // them.
        LMatrix<float> n;
        bool apply = true;
        switch (op) {
        case kMatrix:
            // The six numbers go in column pairs: the first two to m[0] and m[1], the next two to
            // m[4] and m[5], and the shift to m[12] and m[13].
            n.m[0] = v[0];
            n.m[1] = v[1];
            n.m[4] = v[2];
            n.m[5] = v[3];
            n.m[12] = v[4];
            n.m[13] = v[5];
            break;
        case kTranslate:
            // Translate works on m directly, so the multiplication after the switch must be left
            // out. A missing second number means no vertical shift.
            m.Translate(v[0], count >= 2 ? v[1] : 0);
            apply = false;
            break;
        case kScale:
            n.m[0] = v[0];
            // A single number scales both directions: "scale(2)" gives 2 and 2, "scale(2,3)" gives
            // 2 and 3.
            n.m[5] = count >= 2 ? v[1] : v[0];
            break;
        case kRotate: {
            // A rotation takes an angle alone or an angle with a centre's two coordinates; with
            // any other count it has no effect.
            if (count == 2 || count == 0) {
                apply = false;
                break;
            }
            // Degrees to radians. For "rotate(90)" m[0] and m[5] come out at about 0, m[1] at
            // about 1 and m[4] at about -1.
            const double angle = double(v[0]) * 0.017453292;
            n.m[0] = float(std::cos(angle));
            n.m[1] = float(std::sin(angle));
            n.m[4] = -n.m[1];
            n.m[5] = n.m[0];
            if (count == 3) {
                // Rotating about a centre means shifting to it, rotating, and shifting back, in
                // this order. The rotation is combined into m here, between the two shifts, so the
                // common step after the switch must not do it a second time.
                m.Translate(v[1], v[2]);
                n.Multiply(m);
                m = n;
                m.Translate(-v[1], -v[2]);
                apply = false;
            }
            break;
        }
        default:
            apply = false;
            break;
        }
        if (apply) {
            // The new operation is the receiver and the matrix so far the argument. Matrix
            // products depend on order, so swapping the two would apply the list's operations in
            // the wrong sequence.
            n.Multiply(m);
            m = n;
        }
        // Moves to the closing bracket, so letters inside the arguments, such as an exponent's e,
        // are not searched for names.
        p += close;
    }
}

// Turns an opacity into 0 to 255, cutting off the fraction: "0.5" and "50%" both give 127.5 and so
// 127. Text without a valid number counts as fully opaque, values above 1 are held at 1, and zero
// or less gives 0.
void LSVGReaderBase::DecodeSVGOpacity(const char* value, uint8_t& alpha)
{
    float v = 1.0f;
    int valid = 0;
    bool percent = false;
    float read = 0;
    DecodeSVGNumericValue(value, read, valid, percent, 0.01f);
    if (valid)
        v = read;
    if (v > 1)
        v = 1;
    alpha = v > 0 ? uint8_t(std::trunc(v * 255.0f)) : 0;
}

// Sets the fill or, with fill false, the stroke of the top attribute. "none" switches the paint
// off, a url names another element by its id, and all other text switches the paint on and goes to
// DecodeSVGColor, which may leave the old colour in place.
void LSVGReaderBase::DecodeSVGPaint(const char* value, bool fill)
{
    LSVGAttribute* a = m_stack.Top();
    if (std::strcmp(value, "none") == 0) {
        (fill ? a->fillOn : a->strokeOn) = false;
        return;
    }
    if (SVGStartsWith(value, "url")) {
        LStringLongTemplate<char> id;
        if (!DecodeSVGUrl(value, id))
            return;
        a->url = id;
        // The reference takes effect only if the id can be found at this moment. If not, a->url
        // still gets the id, but the fill or stroke keeps its earlier state.
        if (FindId(id.GetString())) {
            (fill ? a->fillUrl : a->strokeUrl) = id;
            (fill ? a->fillFromUrl : a->strokeFromUrl) = true;
        }
        return;
    }
    (fill ? a->fillOn : a->strokeOn) = true;
    DecodeSVGColor(value, fill ? a->fillColour : a->strokeColour);
}

// Cuts the id out of a local reference: "url( #a )" gives "a". Each search starts where the one
// before it ended, so '(', '#' and ')' must come in that order; otherwise the result is false and
// id is untouched.
bool LSVGReaderBase::DecodeSVGUrl(const char* value, LStringLongTemplate<char>& id) const
{
    if (!SVGStartsWith(value, "url"))
        return false;
    const char* open = std::strchr(value, '(');
    if (!open)
        return false;
    const char* hash = std::strchr(open, '#');
    if (!hash)
        return false;
    const char* close = std::strchr(hash, ')');
    if (!close)
        return false;
    const char* s = hash + 1;
    const char* e = close;
    while (s < e && *s == ' ')
        ++s;
    while (e > s && e[-1] == ' ')
        --e;
    id = LStringLongTemplate<char>(s, 0, uint64_t(e - s));
    return true;
}

// Sorts a reference into one of three kinds: an embedded picture, the id of an element after a
// '#', or a plain path. The data test must come first, so that a '#' inside embedded data isn't
// taken for an id.
void LSVGReaderBase::DecodeSVGXlinkHref(const char* value)
{
    LSVGAttribute* a = m_stack.Top();
    const char* data = std::strstr(value, "data:image");
    if (data) {
        a->imageEmbedded = true;
        // "data:image/" has 11 characters, so the subtype starts at offset 11: "png" in
        // "data:image/png;base64,...". For shorter text the pointer is set to the ending zero,
        // which gives an empty subtype.
        const char* subtype = std::strlen(data) > 11 ? data + 11 : data + std::strlen(data);
        const char* end = std::strchr(subtype, ';');
        const uint64_t n = end ? uint64_t(end - subtype) : std::strlen(subtype);
        // The subtype as a file's extension; the file needs a name, as a
        // path of a dot and letters alone has none.
        char name[270] = "picture.";
        // "picture." takes 8 of the 270 bytes, which leaves 262 for a copy that needs at most 260.
        SVGCopyCut(name + 8, subtype, n);
        LImageCodec codec;
        // imageCodec is -1 when the codec doesn't recognise the extension or its id is outside the
        // accepted range.
        a->imageCodec = codec.InitFromFilePath(name) && codec.id < 35 ? codec.id : -1;
        // ";base64," has 8 characters, so the data starts at end + 8. If nothing follows, href
        // becomes empty; for any other encoding href isn't changed.
        if (end && SVGStartsWith(end + 1, "base64"))
            a->href = std::strlen(end) > 8 ? end + 8 : "";
        return;
    }
    const char* hash = std::strchr(value, '#');
    if (hash) {
        // A '#' with nothing after it names no element, so href and hrefIsLocal stay as they were.
        if (hash[1]) {
            a->href = hash + 1;
            a->hrefIsLocal = true;
        }
        return;
    }
    a->href = value;
}

// Reads at most 100 dash lengths and stores them on the top attribute. "none", a list without
// numbers and a list that adds up to about zero all end with dashStyle 0.
void LSVGReaderBase::DecodeSVGStrokeDashArray(const char* value)
{
    LSVGAttribute* a = m_stack.Top();
    if (std::strcmp(value, "none") == 0) {
        a->dashStyle = 0;
        return;
    }
    LSVGTokenizer tokens(value);
    float values[100];
    int count = 0;
    float sum = 0;
    float v;
    while (count < 100 && tokens._GetArg(v)) {
        values[count++] = v;
        sum += v;
    }
    if (count > 0 && std::fabs(sum) > kSVGAttributeEpsilon) {
        // A list with an odd count is stored twice, so that dashes and gaps pair up: "5 3 2"
        // becomes 5 3 2 5 3 2. The modulo in the loop below does the repeating.
        const int total = (count % 2) ? count * 2 : count;
        a->dashArray.SetArrayCapacityNoCopy(uint64_t(total));
        for (int i = 0; i < total; ++i)
            a->dashArray.Add(values[i % count]);
        a->dashStyle = 5;
    } else {
        a->dashStyle = 0;
    }
}

// "bolder" and "lighter" move one step of 100 from the weight already on the attribute and stay
// within 100 to 900: 400 becomes 500 or 300. Numbers count only if they are full hundreds in that
// range; other text changes nothing.
void LSVGReaderBase::DecodeSVGFontWeight(const char* value)
{
    LSVGAttribute* a = m_stack.Top();
    if (std::strcmp(value, "normal") == 0) {
        a->fontWeight = 400;
    } else if (std::strcmp(value, "bold") == 0) {
        a->fontWeight = 700;
    } else if (std::strcmp(value, "bolder") == 0) {
        a->fontWeight = a->fontWeight < 800 ? a->fontWeight + 100 : 900;
    } else if (std::strcmp(value, "lighter") == 0) {
        a->fontWeight = a->fontWeight <= 200 ? 100 : a->fontWeight - 100;
    } else {
        char* end = nullptr;
        const long w = std::strtol(value, &end, 10);
        if (end != value && w >= 100 && w <= 900 && w % 100 == 0)
            a->fontWeight = int32_t(w);
    }
}

void LSVGReaderBase::DecodeSVGPreserveAspectRatio(const char* value)
{
    static const char* const kAlignments[] = {"xMinYMin", "xMidYMin", "xMaxYMin", "xMinYMid", "xMidYMid",
                                              "xMaxYMid", "xMinYMax", "xMidYMax", "xMaxYMax"};
    LSVGAttribute* a = m_stack.Top();
    if (SVGStartsWith(value, "defer"))
        a->aspectDefer = true;
    const char* p = value;
    while (SVGAttrIsSeparator(*p))
        ++p;
    const char* s = p;
    while (*p && !SVGAttrIsSeparator(*p))
        ++p;
    // The length is compared as well as the letters, because the word isn't zero-ended in the text
    // and strncmp alone would accept a longer word that begins the same way.
    const uint64_t n = uint64_t(p - s);
    // 0 covers "none" and every word not in the list; a match gives its place counted from 1, so
    // "xMidYMid" at index 4 gives 5.
    a->aspectAlignment = 0;
    for (int i = 0; i < 9; ++i)
        if (n == 8 && std::strncmp(s, kAlignments[i], 8) == 0)
            a->aspectAlignment = i + 1;
    while (SVGAttrIsSeparator(*p))
        ++p;
    const char* t = p;
    while (*p && !SVGAttrIsSeparator(*p))
        ++p;
    // Only the exact word "slice" switches this off; a missing or unknown second word means meet.
    a->aspectMeet = !(p - t == 5 && std::strncmp(t, "slice", 5) == 0);
}

// All four numbers are read into a local array before the attribute is touched, so a list that is
// too short leaves the earlier view box and viewBoxSet as they were.
void LSVGReaderBase::DecodeSVGViewBox(const char* value)
{
    LSVGTokenizer tokens(value);
    float v[4];
    for (float& f : v)
        if (!tokens._GetArg(f))
            return;
    LSVGAttribute* a = m_stack.Top();
    for (int i = 0; i < 4; ++i)
        a->viewBox[i] = v[i];
    a->viewBoxSet = true;
}

// The central dispatch for one name and value, used for style declarations as well as attributes:
// DecodeSVGStyle calls back into it for each declaration, and DecodeSVGClass reaches it through
// DecodeSVGStyle. Values are written to the top of the stack as they come, so when a property is
// set twice the later call usually wins. Unknown names are ignored.
void LSVGReaderBase::DecodeSVGElementAttribute(const char* name, const char* value, const char* elementName,
                                               bool stopAllowed)
{
    LSVGAttribute* a = m_stack.Top();
    // The decoders called from here use the stack's top without testing it, so this check protects
    // them too.
    if (!a || !name)
        return;
    // They also expect text that isn't null, so a missing value is passed on as an empty one.
    if (!value)
        value = "";
    // In this mode only the id is recorded; all other attributes are passed over.
    if (a->mode == LSVGAttribute::kModeDefinition) {
        if (std::strcmp(name, "id") == 0)
            a->id = value;
        return;
    }
    auto is = [name](const char* n) { return std::strcmp(name, n) == 0; };
    if (is("width")) {
        DecodeLength(value, a->width);
    } else if (is("height")) {
        DecodeLength(value, a->height);
    } else if (is("viewBox")) {
        DecodeSVGViewBox(value);
    } else if (is("id")) {
        a->id = value;
    } else if (is("style")) {
        DecodeSVGStyle(value, elementName, stopAllowed);
    } else if (is("fill")) {
        DecodeSVGPaint(value, true);
    } else if (is("fill-opacity") || is("opacity")) {
        DecodeSVGOpacity(value, a->fillColour.alpha);
    } else if (is("fill-rule")) {
        if (std::strcmp(value, "nonzero") == 0)
            a->fillRule = 0;
        else if (std::strcmp(value, "evenodd") == 0)
            a->fillRule = 1;
    } else if (is("stroke")) {
        DecodeSVGPaint(value, false);
    } else if (is("stroke-width")) {
        DecodeLength(value, a->strokeWidth);
        // For a clipped attribute the width is scaled by the mean of the two axis scales: with 2
        // and 4 a width of 3 becomes 9. The transform is taken as it stands now, so the result
        // depends on the order in which the two attributes are read. A mean of zero leaves the
        // width alone.
        const float scale = (std::fabs(a->transform.m[0]) + std::fabs(a->transform.m[5])) / 2.0f;
        if (a->clipped && scale > 0)
            a->strokeWidth.value *= scale;
    } else if (is("stroke-linecap")) {
        // An unknown keyword keeps the current cap. The codes are 0 for butt, 1 for square and 2
        // for round, and the joins below likewise give round the 2.
        if (std::strcmp(value, "butt") == 0)
            a->lineCap = 0;
        else if (std::strcmp(value, "round") == 0)
            a->lineCap = 2;
        else if (std::strcmp(value, "square") == 0)
            a->lineCap = 1;
    } else if (is("stroke-linejoin")) {
        if (std::strcmp(value, "miter") == 0)
            a->lineJoin = 0;
        else if (std::strcmp(value, "round") == 0)
            a->lineJoin = 2;
        else if (std::strcmp(value, "bevel") == 0)
            a->lineJoin = 1;
    } else if (is("stroke-miterlimit")) {
        // The current limit goes in first, so an unreadable value keeps it. The result is then
        // held at 1 or more.
        LSVGLength l{a->miterLimit, false};
        DecodeLength(value, l);
        a->miterLimit = l.value < 1 ? 1 : l.value;
    } else if (is("stroke-dasharray")) {
        DecodeSVGStrokeDashArray(value);
    } else if (is("stroke-opacity")) {
        DecodeSVGOpacity(value, a->strokeColour.alpha);
    } else if (is("transform")) {
        DecodeTransformAttribute(value, false);
    } else if (is("gradientTransform")) {
        DecodeTransformAttribute(value, true);
    } else if (is("x")) {
        // Inside text, x and y may be lists with several positions; elsewhere they are single
        // lengths.
        if (a->inText)
            DecodeSVGTextList(value, 0);
        else
            DecodeLength(value, a->x);
    } else if (is("y")) {
        if (a->inText)
            DecodeSVGTextList(value, 1);
        else
            DecodeLength(value, a->y);
    } else if (is("dx")) {
        DecodeSVGTextList(value, 2);
    } else if (is("dy")) {
        DecodeSVGTextList(value, 3);
    } else if (is("cx")) {
        DecodeLength(value, a->cx);
    } else if (is("cy")) {
        DecodeLength(value, a->cy);
    } else if (is("r")) {
        DecodeLength(value, a->r);
    } else if (is("fx")) {
        DecodeLength(value, a->fx);
    } else if (is("fy")) {
        DecodeLength(value, a->fy);
    } else if (is("rx")) {
        DecodeLength(value, a->rx);
    } else if (is("ry")) {
        DecodeLength(value, a->ry);
    } else if (is("x1")) {
        DecodeLength(value, a->x1);
    } else if (is("y1")) {
        DecodeLength(value, a->y1);
    } else if (is("x2")) {
        DecodeLength(value, a->x2);
    } else if (is("y2")) {
        DecodeLength(value, a->y2);
    } else if (is("font-family")) {
        SVGCopyCut(a->fontFamily, value, std::strlen(value));
    } else if (is("font-weight")) {
        DecodeSVGFontWeight(value);
    } else if (is("font-style")) {
        if (std::strcmp(value, "normal") == 0)
            a->italic = false;
        else if (std::strcmp(value, "italic") == 0 || std::strcmp(value, "oblique") == 0)
            a->italic = true;
    } else if (is("font-size")) {
        float v = 0;
        int valid = 0;
        bool percent = false;
        // An em here refers to the font size the attribute has before the assignment below: at 16,
        // "2em" gives 32.
        DecodeSVGNumericValue(value, v, valid, percent, 0.01f);
        a->fontSize = valid ? v : 0;
    } else if (is("rotate")) {
        if (a->inText) {
            DecodeSVGTextList(value, 4);
        } else {
            LSVGLength l{a->rotate, false};
            DecodeLength(value, l);
            a->rotate = l.value;
        }
    } else if (is("xlink:href") || is("href")) {
        DecodeSVGXlinkHref(value);
    } else if (is("clip-path")) {
        DecodeSVGClipPath(value);
    } else if (is("clip-rule")) {
    } else if (stopAllowed && (is("offset") || is("stop-color") || is("stop-opacity"))) {
        // Gradient stop properties count only where the caller allows them. Otherwise no later
        // branch matches these names and they are ignored.
        DecodeSVGStopAttribute(name, value);
    } else if (is("mask")) {
        // Masks are looked up but have no effect on what is drawn.
        LStringLongTemplate<char> id;
        if (DecodeSVGUrl(value, id))
            a->url = id;
    } else if (is("gradientUnits") || is("maskUnits")) {
        const char* s = value;
        while (*s == ' ')
            ++s;
        uint64_t n = std::strlen(s);
        while (n > 0 && s[n - 1] == ' ')
            --n;
        // Only the exact word, with the spaces around it cut off, gives 0; everything else, empty
        // text included, gives 1.
        a->units = (n == 14 && std::strncmp(s, "userSpaceOnUse", 14) == 0) ? 0 : 1;
    } else if (is("spreadMethod")) {
        if (std::strcmp(value, "pad") == 0)
            a->spreadMethod = 0;
        else if (std::strcmp(value, "reflect") == 0)
            a->spreadMethod = 1;
        else if (std::strcmp(value, "repeat") == 0)
            a->spreadMethod = 2;
    } else if (is("text-anchor")) {
        if (std::strcmp(value, "start") == 0)
            a->textAnchor = 0;
        else if (std::strcmp(value, "middle") == 0)
            a->textAnchor = 1;
        else if (std::strcmp(value, "end") == 0)
            a->textAnchor = 2;
    } else if (is("text-decoration")) {
        // "none" clears both lines, while the other two words each switch one on and leave the
        // other, so an underline and a strike-through set one after the other are both drawn.
        if (std::strcmp(value, "none") == 0) {
            a->underline = false;
            a->lineThrough = false;
        } else if (std::strcmp(value, "underline") == 0) {
            a->underline = true;
        } else if (std::strcmp(value, "line-through") == 0) {
            a->lineThrough = true;
        }
    } else if (is("preserveAspectRatio")) {
        DecodeSVGPreserveAspectRatio(value);
    } else if (is("class")) {
        DecodeSVGClass(value, elementName, stopAllowed);
    }
    (void)stopAllowed;
}

// Appends every number of value to one of the attribute's lists: 0 is x, 1 is y, 2 is dx, 3 is dy
// and 4 is rotate. "10 20 30" for list 0 adds all three and sets x to 10.
void LSVGReaderBase::DecodeSVGTextList(const char* value, int list)
{
    LSVGAttribute* a = m_stack.Top();
    LSVGFloatList& target = a->own[list];
    // Must be noted before anything is added. If the list already has values, a further call
    // appends to it but doesn't move x, y or rotate again.
    const bool firstValue = target.IsEmpty();
    bool first = true;
    const char* p = value;
    for (;;) {
        float v = 0;
        int valid = 0;
        bool percent = false;
        const int n = DecodeSVGNumericValue(p, v, valid, percent, 0.01f);
        // Ends the list at its end or at the first thing that isn't a number. Both tests matter,
        // since separators left at the end give a count above 0 with valid at 0.
        if (n == 0 || !valid)
            break;
        p += n;
        target.Add(v);
        // x, y and rotate take the list's first value.
        if (first && firstValue) {
            if (list == 0)
                a->x = LSVGLength{v, false};
            else if (list == 1)
                a->y = LSVGLength{v, false};
            else if (list == 4)
                a->rotate = v;
        }
        first = false;
    }
}

// Splits style text into declarations at each ';' and hands every name and value to
// DecodeSVGElementAttribute, in the order written. " fill : red ; stroke:none" gives "fill" with
// "red" and then "stroke" with "none".
void LSVGReaderBase::DecodeSVGStyle(const char* text, const char* elementName, bool stopAllowed)
{
    if (!text)
        return;
    const char* p = text;
    while (*p) {
        while (SVGIsSpace(*p))
            ++p;
        const char* start = p;
        while (*p && *p != ';')
            ++p;
        const char* end = p;
        // p moves past the ';' before the declaration is examined, so the continue below goes on
        // with the next one and can't loop on the same text.
        if (*p == ';')
            ++p;
        while (end > start && (SVGIsSpace(end[-1]) || end[-1] == ';'))
            --end;
        // The search is limited to this declaration; strchr would run on and could find the colon
        // of a later one.
        const char* colon = static_cast<const char*>(std::memchr(start, ':', uint64_t(end - start)));
        // A declaration without a colon is ignored.
        if (!colon)
            continue;
        const char* nameEnd = colon;
        while (nameEnd > start && SVGIsSpace(nameEnd[-1]))
            --nameEnd;
        const char* valueStart = colon;
        while (valueStart < end && (*valueStart == ':' || SVGIsSpace(*valueStart)))
            ++valueStart;
        const char* valueEnd = end;
        while (valueEnd > valueStart && (unsigned char)valueEnd[-1] < 33)
            --valueEnd;
        // The parts lie in the middle of the text without an ending zero, while the decoders
        // compare whole strings, so each is copied out first.
        char name[260], value[260];
        SVGCopyCut(name, start, uint64_t(nameEnd - start));
        SVGCopyCut(value, valueStart, uint64_t(valueEnd - valueStart));
        DecodeSVGElementAttribute(name, value, elementName, stopAllowed);
    }
}

// Applies the stored rules for each class name in a space-separated list, going from left to
// right, so a later name overrides an earlier one where both set the same property. The rules must
// have been collected by DecodeCSS before this is called.
void LSVGReaderBase::DecodeSVGClass(const char* text, const char* elementName, bool stopAllowed)
{
    if (!text)
        return;
    const char* p = text;
    while (*p) {
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        char className[260];
        SVGCopyCut(className, start, uint64_t(p - start));
        if (*p == ' ')
            ++p;
        // Two spaces in a row give an empty name, which is skipped; p has already moved on.
        if (!className[0])
            continue;
        auto apply = [&](const char* key) {
            const auto* node = m_classRules.FindNode(LStringLongKeyTemplate<char>(key));
            if (!node || !node->value)
                return;
            char rule[260];
            SVGCopyCut(rule, node->value->GetString(), node->value->GetLength());
            DecodeSVGStyle(rule, elementName, stopAllowed);
        };
        // The general rule goes first and the one for this element's kind second, so for class "a"
        // on a rect the properties under "rect.a" override those under "a". The keys must have the
        // form in which DecodeCSS stores them.
        apply(className);
        if (elementName && elementName[0]) {
            LStringLongTemplate<char> key;
            key.sprintf("%s.%s", elementName, className);
            apply(key.GetString());
        }
    }
}

// Collects the rules of a style sheet into m_classRules, keyed by selector, with the text between
// the braces as the value. The declarations are not decoded here; DecodeSVGClass does that when an
// element uses them. Reading stops at the first block that lacks a brace, and the rules stored up
// to then remain.
void LSVGReaderBase::DecodeCSS(const char* text)
{
    if (!text)
        return;
    const char* p = text;
    while (*p) {
        while (*p && (unsigned char)*p < 33)
            ++p;
        const char* open = std::strchr(p, '{');
        if (!open)
            return;
        const char* close = std::strchr(open + 1, '}');
        if (!close)
            return;
        char group[260];
        SVGCopyCut(group, p, uint64_t(open - p));
        uint64_t gn = std::strlen(group);
        while (gn > 0 && group[gn - 1] == ' ')
            group[--gn] = 0;
        LStringLongTemplate<char> block(open + 1, 0, uint64_t(close - open - 1));
        // The position in the sheet is settled before the selectors are handled, so skipping one
        // of them doesn't affect where the next rule starts.
        p = close + 1;
        char* s = group;
        while (s) {
            char* comma = std::strchr(s, ',');
            // The comma is overwritten in the local copy, which makes each selector a string of
            // its own without further copies.
            if (comma)
                *comma = 0;
            const char* sel = s;
            while (*sel && (unsigned char)*sel < 33)
                ++sel;
            s = comma ? comma + 1 : nullptr;
            const uint64_t sn = std::strlen(sel);
            // At least two characters are needed for the offsets below: sel + 2 is then at most
            // the ending zero.
            if (sn <= 1)
                continue;
            const char* stored = nullptr;
            // The key drops the leading "." or "*.", so ".a" and "*.a" are both stored as "a",
            // while "rect.a" keeps its full form. These are the two forms DecodeSVGClass looks up.
            if ((sel[0] >= 'a' && sel[0] <= 'z') || (sel[0] >= 'A' && sel[0] <= 'Z'))
                stored = sel;
            else if (sel[0] == '.')
                stored = sel + 1;
            else if (sel[0] == '*')
                stored = sel + 2;
            if (!stored || !stored[0])
                continue;
            LStringLongKeyTemplate<char> key(stored);
            auto* node = m_classRules.FindNode(key);
            // The map holds pointers, so each selector in the group gets its own copy of the
            // block. This name hides the parameter text; the scan of the sheet goes on through p.
            LStringLongTemplate<char>* text = new (std::nothrow) LStringLongTemplate<char>(block);
            if (!text)
                return;
            if (node && node->value) {
                // The earlier rule stays after the new one, so it wins.
                char previous[260];
                SVGCopyCut(previous, node->value->GetString(), node->value->GetLength());
                // The two blocks need a ';' between them: "fill:red" and "stroke:none" joined
                // without it would be read as one declaration, fill with the value
                // "redstroke:none".
                if (!text->IsEmpty() && text->GetString()[text->GetLength() - 1] != ';')
                    text->Append(";");
                text->Append(previous);
            }
            // Comes last because it changes what is stored under the key; the earlier rule's text
            // has to be copied out before that.
            m_classRules.UpdateOrAdd(key, text);
        }
    }
}
