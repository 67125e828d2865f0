#include <new>

#include "library/core/LCharsets.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/windows/LMacWindowManager.h"
#include "platform/windows/PKeyboard.h"
#include "platform/windows/PTextInputContext.h"

// The view's side of its input context.
class LCocoaViewTextInputClient : public PTextInputClient {
public:
    explicit LCocoaViewTextInputClient(LCocoaViewBase* view) : m_view(view) {}
    void SetMarkedText(const char* text, uint64_t selectionStart, uint64_t selectionLength) override
    {
        m_view->SetMarkedText(text, selectionStart, selectionLength);
    }
    void InsertText(const char* text) override { m_view->InsertText(text); }
    void UnmarkText() override { m_view->UnmarkText(); }
    bool HasMarkedText() const override { return m_view->HasMarkedText(); }
    PRect FirstRectForCharacterRange() const override { return m_view->FirstRectForCharacterRange(); }

private:
    LCocoaViewBase* m_view;
};

namespace {

constexpr uint64_t kLIMETextSize = 260;

// The whole text is well-formed UTF-8.
bool LCocoaIsWellFormedUTF8(const char* text)
{
    const uint64_t n = tstrlen(text);
    char32_t* decoded = new (std::nothrow) char32_t[n + 1];
    if (!decoded)
        return false;
    const bool ok = LCopyUTF32FromUTF8Native(decoded, text, n + 1) == kLCharsetsAllConverted;
    delete[] decoded;
    return ok;
}

// The modifier byte of a key value (Command 0x01, Shift 0x02, Option 0x08,
// Control 0x10).
unsigned LCocoaModifierByte(unsigned value)
{
    return (value & kLKeyModifierMask) >> 16;
}

} // namespace

LCocoaViewBase::~LCocoaViewBase()
{
    if (m_inputContext) {
        m_inputContext->Deactivate();
        m_inputContext->SetClient(nullptr);
        m_inputContext->Release();
    }
    delete m_textInputClient;
}

PTextInputContext* LCocoaViewBase::GetInputContext()
{
    if (m_inputContext)
        return m_inputContext;
    m_textInputClient = new (std::nothrow) LCocoaViewTextInputClient(this);
    if (!m_textInputClient)
        return nullptr;
    m_inputContext = new (std::nothrow) PTextInputContext(m_textInputClient);
    return m_inputContext;
}

bool LCocoaViewBase::HandleKeyDown(PEvent* event)
{
    // Modifier changes come in by the same road as keys.
    if (event && event->GetType() == PEventType::FlagsChanged)
        return HandleFlagsChanged(event);
    if (!m_keyHandler || !IsEnabled())
        return false;
    return m_keyHandler->EvKeyDown(event);
}

bool LCocoaViewBase::HandleKeyUp(PEvent* event)
{
    if (!m_keyHandler || !IsEnabled() || !event)
        return false;
    const LKey key = LKeyFromRawKeyEvent(event);
    if (key.GetValue() & ~kLKeyModifierMask) {
        const LKey& last = LKeyHandler::KeyDown;
        LKeyHandler::KeyDown = LKey(last.GetValue() & kLKeyModifierMask, last.IsCapsLock());
    }
    const LKey plain(key.GetValue() & 0xFF00FFFF, key.IsCapsLock());
    auto* keyEvent = dynamic_cast<PKeyEvent*>(event);
    if (keyEvent && keyEvent->IsARepeat())
        return m_keyHandler->EvKeyRepeat(plain);
    return m_keyHandler->EvKeyUp(plain);
}

bool LCocoaViewBase::HandleFlagsChanged(PEvent* event)
{
    if (!m_keyHandler || !IsEnabled() || !event)
        return false;
    const uint64_t flags = event->GetModifierFlags();
    const unsigned modifiers = LKeyModifiersFromEventFlags(flags);
    const LKey last = LKeyHandler::KeyDown;
    const bool capsLock = last.IsCapsLock() || (flags & PEventModifierFlagCapsLock);
    const unsigned before = LCocoaModifierByte(last.GetValue());
    const unsigned after = LCocoaModifierByte(modifiers);
    LKeyHandler::KeyDown = LKey((last.GetValue() & ~kLKeyModifierMask) | modifiers, capsLock);
    static constexpr unsigned kOrder[] = {kLKeyCommand, kLKeyShift, kLKeyOption, kLKeyControl};
    for (unsigned bit : kOrder) {
        const unsigned b = bit >> 16;
        if ((before & b) == (after & b))
            continue;
        return (after & b) ? m_keyHandler->EvKeyDown(LKey(bit)) : m_keyHandler->EvKeyUp(LKey(bit));
    }
    return false;
}

bool LCocoaViewBase::KeyHandlerKeyDown(uint32_t key)
{
    return m_keyHandler && m_keyHandler->EvKeyDown(LKey(key));
}

void LCocoaViewBase::SetMarkedText(const char* text, uint64_t selectionStart, uint64_t selectionLength)
{
    if (!m_keyHandler || !IsEnabled() || !text || !LCocoaIsWellFormedUTF8(text))
        return;
    if (!m_hasMarkedText) {
        m_hasMarkedText = true;
        m_keyHandler->EvIMEChanged(LKeyIMEEventData(LKeyIMEEventData::kCompositionStart));
        if (!m_keyHandler)
            return;
    }
    LKeyIMEEventData composition(LKeyIMEEventData::kCompositionString);
    utf8strlcpy(composition.text, text, kLIMETextSize);
    composition.length = static_cast<uint32_t>(tstrlen(composition.text));
    if (selectionLength > 0) {
        composition.selectionStart = static_cast<uint32_t>(LCharsetsUTF8CharIndexToByteIndex(composition.text, selectionStart));
        composition.selectionEnd =
            static_cast<uint32_t>(LCharsetsUTF8CharIndexToByteIndex(composition.text, selectionStart + selectionLength));
    }
    m_keyHandler->EvIMEChanged(composition);
    if (!m_keyHandler)
        return;
    LKeyIMEEventData clauses(LKeyIMEEventData::kClauses);
    clauses.clauses.Add(0);
    clauses.clauses.Add(static_cast<int32_t>(composition.length));
    m_keyHandler->EvIMEChanged(clauses);
}

void LCocoaViewBase::InsertText(const char* text)
{
    if (!m_keyHandler || !IsEnabled() || !text)
        return;
    // Ill-formed text from an input method is dropped whole.
    if (!LCocoaIsWellFormedUTF8(text))
        return;
    if (m_hasMarkedText) {
        LKeyIMEEventData result(LKeyIMEEventData::kResultOrEnd);
        utf8strlcpy(result.text, text, kLIMETextSize);
        result.length = static_cast<uint32_t>(tstrlen(result.text));
        result.committed = true;
        m_keyHandler->EvIMEChanged(result);
        UnmarkText();
        return;
    }
    m_keyHandler->EvCommittedText(text);
}

void LCocoaViewBase::UnmarkText()
{
    const bool had = m_hasMarkedText;
    m_hasMarkedText = false;
    if (had && m_keyHandler && IsEnabled())
        m_keyHandler->EvIMEChanged(LKeyIMEEventData(LKeyIMEEventData::kResultOrEnd));
    if (PTextInputContext* current = PTextInputContext::GetCurrent())
        current->DiscardMarkedText();
}

PRect LCocoaViewBase::FirstRectForCharacterRange() const
{
    if (!m_keyHandler)
        return PRect{};
    const LPointTemplate<int> position = m_keyHandler->GetIMEPosition();
    return PRectMake(position.x, position.y, 200, 200);
}
