#include "library/core/LFormat.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace {

struct LFormatSpec {
    bool zero = false;
    int width = -1;
    int precision = -1;
};

// The accepted syntax: zero flags, width, an optional '.' and precision,
// then length modifiers. Anything else is refused.
bool LFormatParseSpec(const char* spec, uint64_t length, LFormatSpec& out)
{
    uint64_t i = 0;
    while (i < length && spec[i] == '0') {
        out.zero = true;
        ++i;
    }
    auto number = [&](int& value) {
        value = 0;
        while (i < length && spec[i] >= '0' && spec[i] <= '9') {
            if (value < 100000)
                value = value * 10 + (spec[i] - '0');
            ++i;
        }
        // Output is cut at 271 characters anyway.
        if (value > 271)
            value = 271;
    };
    if (i < length && spec[i] >= '1' && spec[i] <= '9')
        number(out.width);
    if (i < length && spec[i] == '.') {
        ++i;
        number(out.precision);
    }
    while (i < length && (spec[i] == 'l' || spec[i] == 'L' || spec[i] == 'z'))
        ++i;
    return i == length;
}

locale_t LFormatCLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// snprintf under the C locale, whatever the process locale is, so that
// numbers never take a comma for the decimal point.
template <class... A>
uint64_t LFormatC(char* scratch, const char* format, A... args)
{
    locale_t c = LFormatCLocale();
    locale_t old = c ? uselocale(c) : static_cast<locale_t>(0);
    const int n = std::snprintf(scratch, 272, format, args...);
    if (c)
        uselocale(old);
    if (n < 0) {
        scratch[0] = 0;
        return 0;
    }
    return n > 271 ? 271 : static_cast<uint64_t>(n);
}

uint64_t LFormatDecimal(char* scratch, uint64_t value, bool negative)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value);
    uint64_t k = 0;
    if (negative)
        scratch[k++] = '-';
    while (n)
        scratch[k++] = digits[--n];
    scratch[k] = 0;
    return k;
}

uint64_t LFormatMask(int bits)
{
    return bits >= 64 ? ~0ull : ((1ull << bits) - 1);
}

bool LFormatIsFloating(char c)
{
    return c == 'e' || c == 'f' || c == 'g' || c == 'E' || c == 'G' || c == 'a' || c == 'A' ||
           c == 'F';
}

bool LFormatIsInteger(char c)
{
    return c == 'd' || c == 'i' || c == 'u' || c == 'o' || c == 'x' || c == 'X' || c == 'c' ||
           c == 'p';
}

// "%", the zero flag, then width and precision taken from arguments.
int LFormatPrefix(char* format, const LFormatSpec& s)
{
    int k = 0;
    format[k++] = '%';
    if (s.zero)
        format[k++] = '0';
    format[k++] = '*';
    format[k++] = '.';
    format[k++] = '*';
    return k;
}

int64_t LFormatDoubleToInteger(long double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9223372036854775807.0L)
        return INT64_MAX;
    if (v <= -9223372036854775808.0L)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

} // namespace

bool LFormatArgsOverlap(const LFormatArg* args, uint64_t count, const void* begin, const void* end)
{
    for (uint64_t i = 0; i < count; ++i) {
        if (args[i].GetKind() != LFormatArg::kText || !args[i].GetText())
            continue;
        const char* t = args[i].GetText();
        if (t >= static_cast<const char*>(begin) && t < static_cast<const char*>(end))
            return true;
    }
    return false;
}

uint64_t LFormatConversion(char* scratch, const char* spec, uint64_t specLength, char conversion,
                           const LFormatArg* arg)
{
    scratch[0] = 0;
    LFormatSpec s;
    if (!LFormatParseSpec(spec, specLength, s))
        return 0;
    const LFormatArg::Kind kind = arg->GetKind();

    if (LFormatIsFloating(conversion)) {
        char format[16];
        int k = LFormatPrefix(format, s);
        const int width = s.width < 0 ? 0 : s.width;
        const int precision = s.precision;
        if (kind == LFormatArg::kLongDouble) {
            format[k++] = 'L';
            format[k++] = conversion;
            format[k] = 0;
            return LFormatC(scratch, format, width, precision, arg->GetLongDouble());
        }
        format[k++] = conversion;
        format[k] = 0;
        double v;
        switch (kind) {
        case LFormatArg::kDouble: v = arg->GetDouble(); break;
        case LFormatArg::kSigned: v = static_cast<double>(arg->GetSigned()); break;
        case LFormatArg::kUnsigned: v = static_cast<double>(arg->GetUnsigned()); break;
        default: return 0;
        }
        return LFormatC(scratch, format, width, precision, v);
    }

    if (!LFormatIsInteger(conversion))
        return 0;

    // The value at the argument's own width.
    bool isSigned = false;
    int64_t sv = 0;
    uint64_t uv = 0;
    switch (kind) {
    case LFormatArg::kSigned:
        isSigned = true;
        sv = arg->GetSigned();
        uv = static_cast<uint64_t>(sv) & LFormatMask(arg->GetBits());
        break;
    case LFormatArg::kUnsigned:
        uv = arg->GetUnsigned();
        break;
    case LFormatArg::kDouble:
    case LFormatArg::kLongDouble: {
        const long double d =
            kind == LFormatArg::kDouble ? arg->GetDouble() : arg->GetLongDouble();
        isSigned = true;
        sv = LFormatDoubleToInteger(d);
        uv = static_cast<uint64_t>(sv);
        break;
    }
    case LFormatArg::kPointer:
    case LFormatArg::kText:
        if (conversion == 'c')
            return 0;
        uv = reinterpret_cast<uintptr_t>(kind == LFormatArg::kText
                                             ? static_cast<const void*>(arg->GetText())
                                             : arg->GetPointer());
        break;
    default:
        return 0;
    }

    const bool plain = !s.zero && s.width < 0 && s.precision < 0;
    if (conversion == 'p') {
        scratch[0] = '0';
        scratch[1] = 'x';
        return 2 + LFormatC(scratch + 2, "%llx", static_cast<unsigned long long>(uv)) ;
    }
    if (conversion == 'c') {
        const char c = static_cast<char>(uv & 0xFF);
        if (c == 0)
            return 0;
        if (plain) {
            scratch[0] = c;
            scratch[1] = 0;
            return 1;
        }
        return LFormatC(scratch, "%*c", s.width < 0 ? 0 : s.width, c);
    }

    char format[16];
    int k = LFormatPrefix(format, s);
    format[k++] = 'l';
    format[k++] = 'l';
    const int width = s.width < 0 ? 0 : s.width;
    const int precision = s.precision;
    if ((conversion == 'd' || conversion == 'i') && isSigned) {
        if (plain)
            return LFormatDecimal(scratch, sv < 0 ? 0 - static_cast<uint64_t>(sv) : sv, sv < 0);
        format[k++] = 'd';
        format[k] = 0;
        return LFormatC(scratch, format, width, precision, static_cast<long long>(sv));
    }
    // Unsigned conversions, and unsigned values under %d, which keep their
    // true value.
    const char c = (conversion == 'd' || conversion == 'i') ? 'u' : conversion;
    if (plain && c == 'u')
        return LFormatDecimal(scratch, uv, false);
    format[k++] = c;
    format[k] = 0;
    return LFormatC(scratch, format, width, precision, static_cast<unsigned long long>(uv));
}
