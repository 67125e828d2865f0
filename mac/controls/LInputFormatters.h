#pragma once

#include <cstdint>

#include "library/core/LString.h"
#include "platform/core/PObject.h"

class LMacWindow;

// The message of a keystroke refused for not being a number.
extern const char* const kLFormatterNumberOnlyMessage; // "You can only type a number here."

// A range of UTF-16 units.
struct LTextRange {
    uint64_t location = 0;
    uint64_t length = 0;
};

// Decides, keystroke by keystroke, whether the text a field would hold
// afterwards may stand, and converts between the field's text and its
// value. Texts are UTF-8; lengths count UTF-16 units.
class LFormatter : public PObject {
public:
    // text is the whole text after the keystroke. A refusal may give its
    // reason in error (left as it was when there is none).
    virtual bool IsPartialStringValid(const char* text, LStringLongTemplate<char>* error) = 0;
    // The same check knowing the selection proposed after the keystroke
    // and the one before it (either may be null).
    virtual bool IsPartialStringValid(const char* text, const LTextRange* proposed, const char* original,
                                      const LTextRange* originalSelection, LStringLongTemplate<char>* error)
    {
        (void)proposed;
        (void)original;
        (void)originalSelection;
        return IsPartialStringValid(text, error);
    }
    // The text of a value; false when there is none.
    virtual bool StringForObjectValue(const PObject* value, LStringLongTemplate<char>& text) const;
    // The value of a text is the text itself (empty for none); it always
    // succeeds.
    virtual bool GetObjectValue(const char* text, LStringLongTemplate<char>& value) const
    {
        value = text ? text : "";
        return true;
    }

protected:
    ~LFormatter() override = default;
};

// Numbers only: whole numbers (a sign and digits) or, in decimal style,
// anything while typing; with an optional length limit. It keeps the last
// accepted partial text so that editing shows what was typed (a lone
// minus sign, a number ending in a point).
class LNumberValueFormatter : public LFormatter {
public:
    LNumberValueFormatter() = default;

    // Decimal style shows up to 3 fraction digits, whole numbers none.
    void SetDecimalFormat(bool decimal)
    {
        m_decimal = decimal;
        m_maximumFractionDigits = decimal ? 3 : 0;
    }
    bool IsDecimalFormat() const { return m_decimal; }
    // How many fraction digits a value's text shows at most (0 to 15).
    int GetMaximumFractionDigits() const { return m_maximumFractionDigits; }
    void SetMaximumFractionDigits(int digits) { m_maximumFractionDigits = digits < 0 ? 0 : digits > 15 ? 15 : digits; }
    bool IsPartialStringValid(const char* text, LStringLongTemplate<char>* error) override;
    // Null for no value; the partial text while one is held; otherwise
    // the value's own text.
    const char* EditingStringForObjectValue(const char* value) const;
    bool HasPartialString() const { return m_hasPartial; }
    void ClearPartialString();

    uint64_t GetMaximumTextLength() const { return m_maximumTextLength; }
    void SetMaximumTextLength(uint64_t length) { m_maximumTextLength = length; }
    // Kept for callers; no check reads it.
    int32_t GetMinimumValue() const { return m_minimumValue; }
    void SetMinimumValue(int32_t value) { m_minimumValue = value; }

private:
    LStringLongTemplate<char> m_partial;
    bool m_hasPartial = false;
    int32_t m_minimumValue = 0;
    uint64_t m_maximumTextLength = 0; // 0: no limit
    bool m_decimal = false;
    int m_maximumFractionDigits = 0;
};

// A length limit only.
class LTextMaxLengthFormatter : public LFormatter {
public:
    bool IsPartialStringValid(const char* text, LStringLongTemplate<char>* error) override;
    uint64_t GetMaximumTextLength() const { return m_maximumTextLength; }
    void SetMaximumTextLength(uint64_t length) { m_maximumTextLength = length; }

private:
    uint64_t m_maximumTextLength = 0; // 0: no limit
};

// Unsigned digits only, for numeric combo boxes.
class LCocoaComboBoxNumberFormatter : public LFormatter {
public:
    bool IsPartialStringValid(const char* text, LStringLongTemplate<char>* error) override;
    bool IsPartialStringValid(const char* text, const LTextRange* proposed, const char* original,
                              const LTextRange* originalSelection, LStringLongTemplate<char>* error) override;
};

// Asks a filter function of the caller.
class LEditControlFormatter : public LFormatter {
public:
    using FilterFunction = bool (*)(LMacWindow* window, const char* text);

    bool IsPartialStringValid(const char* text, LStringLongTemplate<char>* error) override;
    // Strings only.
    bool StringForObjectValue(const PObject* value, LStringLongTemplate<char>& text) const override;
    FilterFunction GetFilterFunction() const { return m_filter; }
    void SetFilterFunction(FilterFunction filter) { m_filter = filter; }
    LMacWindow* GetLlibWindow() const { return m_window; }
    void SetLlibWindow(LMacWindow* window) { m_window = window; }

private:
    FilterFunction m_filter = nullptr;
    LMacWindow* m_window = nullptr; // not retained
};

// Restricts a text view's changes to ASCII digits when asked.
class LCocoaTextViewDelegate : public PObject {
public:
    // A change replacing a range by replacement.
    bool ShouldChangeTextInRange(LTextRange range, const char* replacement) const;
    bool GetAllowsPositiveIntegersOnly() const { return m_allowsPositiveIntegersOnly; }
    void SetAllowsPositiveIntegersOnly(bool only) { m_allowsPositiveIntegersOnly = only; }

private:
    bool m_allowsPositiveIntegersOnly = false;
};
