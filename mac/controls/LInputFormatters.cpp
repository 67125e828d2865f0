/*
 * Decides whether the text a field would hold after a keystroke may stand, and turns values into
 * text. The scanning helpers walk a zero-terminated string and accept it only if they reach its
 * end, and the formatters combine them with length limits, a caller's filter or the selection. A
 * refusal returns false and may give a reason through LFormatterRefuse, which accepts a null
 * error. Only LNumberValueFormatter keeps state from a check: the last partial text it stored,
 * which editing then shows in place of the value.
 */
#include "mac/controls/LInputFormatters.h"

#include <cstring>

#include "platform/core/PString.h"
#include "platform/controls/PTextField.h"

const char* const kLFormatterNumberOnlyMessage = "You can only type a number here.";

namespace {

bool LFormatterIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool LFormatterIsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads one integer (white space, an optional sign, digits) and reaches the
// end of the text, white space after it skipped.
bool LFormatterScansWholeInteger(const char* p)
{
    while (LFormatterIsSpace(*p))
        ++p;
    if (*p == '+' || *p == '-')
        ++p;
    // At least one digit is required, so a sign alone or blank text fails. The text " -12 "
    // passes, while "1 2" stops at the 2 and fails.
    if (!LFormatterIsDigit(*p))
        return false;
    while (LFormatterIsDigit(*p))
        ++p;
    while (LFormatterIsSpace(*p))
        ++p;
    return *p == 0;
}

// Reads one unsigned decimal integer, skipping nothing, to the end.
bool LFormatterScansUnsignedDigits(const char* p)
{
    if (!LFormatterIsDigit(*p))
        return false;
    while (LFormatterIsDigit(*p))
        ++p;
    return *p == 0;
}

// The string's UTF-8 form, up to a zero unit inside it.
void LFormatterCopyUTF8(const PString* string, LStringLongTemplate<char>& text)
{
    text = "";
    // The extra byte is for the closing zero, so a size of 1 means an empty string and nothing is
    // copied. The text also stays empty when growing or copying fails.
    const uint64_t size = static_cast<uint64_t>(PStringGetUTF8Length(string)) + 1;
    size_t length = 0;
    if (size > 1 && text.GrowToSize(size) && PStringGetUTF8(string, text.GetBuffer(), size, &length))
        text.SetLength(std::strlen(text.GetBuffer()));
}

void LFormatterRefuse(LStringLongTemplate<char>* error, const char* reason)
{
    if (error)
        *error = reason;
}

} // namespace

// ---- LFormatter

bool LFormatter::StringForObjectValue(const PObject* value, LStringLongTemplate<char>& text) const
{
    text = "";
    if (auto* string = dynamic_cast<const PString*>(value))
        LFormatterCopyUTF8(string, text);
    else if (auto* field = dynamic_cast<const PTextField*>(value))
        text = field->GetStringValue();
    return true;
}

// ---- LNumberValueFormatter

bool LNumberValueFormatter::IsPartialStringValid(const char* text, LStringLongTemplate<char>* error)
{
    if (!text || !*text)
        return true;
    // Length is checked before content, and this refusal leaves error untouched.
    if (m_maximumTextLength && PTextUTF16Length(text) > m_maximumTextLength)
        return false;
    // A minus sign alone isn't a whole integer yet, but refusing it would make it impossible to
    // type -5 from the left.
    const bool loneMinus = text[0] == '-' && text[1] == 0;
    if (!m_decimal && !loneMinus && !LFormatterScansWholeInteger(text)) {
        LFormatterRefuse(error, kLFormatterNumberOnlyMessage);
        return false;
    }
    m_partial = text;
    m_hasPartial = true;
    return true;
}

const char* LNumberValueFormatter::EditingStringForObjectValue(const char* value) const
{
    if (!value)
        return nullptr;
    // The pointer may lead into m_partial, so it is good only until that text changes or is
    // cleared.
    return m_hasPartial ? m_partial.GetString() : value;
}

void LNumberValueFormatter::ClearPartialString()
{
    m_partial = "";
    m_hasPartial = false;
}

// ---- LTextMaxLengthFormatter

bool LTextMaxLengthFormatter::IsPartialStringValid(const char* text, LStringLongTemplate<char>*)
{
    // Null counts as empty text. The limit itself is still allowed: with 5, five units pass and
    // six fail.
    return m_maximumTextLength == 0 || PTextUTF16Length(text ? text : "") <= m_maximumTextLength;
}

// ---- LCocoaComboBoxNumberFormatter

bool LCocoaComboBoxNumberFormatter::IsPartialStringValid(const char* text, LStringLongTemplate<char>* error)
{
    return IsPartialStringValid(text, nullptr, nullptr, nullptr, error);
}

bool LCocoaComboBoxNumberFormatter::IsPartialStringValid(const char* text, const LTextRange* proposed,
                                                         const char*, const LTextRange* originalSelection,
                                                         LStringLongTemplate<char>* error)
{
    if (!text || !proposed || !*text)
        return true;
    // A deletion leaves the caret where the selection started.
    if (originalSelection && proposed->location == originalSelection->location)
        return true;
    // Typing a digit at 3 moves the caret to 4, so the whole text is scanned. Signs and spaces are
    // refused, unlike in LNumberValueFormatter.
    if (!LFormatterScansUnsignedDigits(text)) {
        LFormatterRefuse(error, kLFormatterNumberOnlyMessage);
        return false;
    }
    return true;
}

// ---- LEditControlFormatter

bool LEditControlFormatter::IsPartialStringValid(const char* text, LStringLongTemplate<char>*)
{
    // Without a filter every text is refused, so set one before the formatter is used. The filter
    // gets an empty string instead of null.
    return m_filter && m_filter(m_window, text ? text : "");
}

bool LEditControlFormatter::StringForObjectValue(const PObject* value, LStringLongTemplate<char>& text) const
{
    auto* string = dynamic_cast<const PString*>(value);
    // A null value ends here as well, since the cast of null gives null. The text is then left as
    // it was.
    if (!string)
        return false;
    LFormatterCopyUTF8(string, text);
    return true;
}

// ---- LCocoaTextViewDelegate

bool LCocoaTextViewDelegate::ShouldChangeTextInRange(LTextRange, const char* replacement) const
{
    // An empty replacement is a deletion and passes even when only digits are allowed.
    if (!m_allowsPositiveIntegersOnly || !replacement || !*replacement)
        return true;
    // Only the inserted text is checked, not what the view already holds. The bytes of a
    // multi-byte UTF-8 character lie outside 0 to 9, so such characters are refused.
    for (const char* p = replacement; *p; ++p)
        if (!LFormatterIsDigit(*p))
            return false;
    return true;
}
