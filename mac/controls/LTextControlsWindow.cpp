#include <cmath>
#include <cstring>

#include "library/core/LString.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/controls/LControls.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LPaintControl.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PApplication.h"
#include "platform/windows/PWindow.h"

namespace {

constexpr double kLHiddenY = -300;
constexpr double kLInputHeight = 21;

// Every edge to the nearest device pixel of the window.
PRect LTextAlignedRect(const LMacWindow* window, double x, double y, double width, double height)
{
    return LAlignRectToPixels(PRectMake(x, y, width, height), window->GetBackingScaleFactor());
}

void LTextApplyAlign(LCocoaTextField* field, long align)
{
    if (align == 1)
        field->SetTextAlignmentCenter();
    else if (align == 2)
        field->SetTextAlignmentRight();
    else
        field->SetTextAlignmentLeft();
}

} // namespace

PView* LMacWindow::AddStatic(int id)
{
    return AddStatic(id, "");
}

PView* LMacWindow::AddStatic(int id, const char* text)
{
    return AddStatic(id, text, LStaticFlags{});
}

PView* LMacWindow::AddStatic(int id, const LStaticFlags& flags)
{
    return AddStatic(id, "", flags);
}

PView* LMacWindow::AddStatic(int id, const char* text, const LStaticFlags& flags)
{
    const int height = static_cast<int>(GetCharHeightPixels() * 1.23 + 0.5);
    return AddStatic(id, text, flags, 0, static_cast<int>(kLHiddenY), 8, height);
}

PView* LMacWindow::AddStatic(int id, const char* text, const LStaticFlags& flags, int x, int y, int width,
                             int height)
{
    if (!m_rootView)
        return nullptr;
    LCocoaTextStaticImpl* label =
        LCocoaTextStaticImpl::StaticWithStringAndRect(text, LTextAlignedRect(this, x, y, width, height), this);
    label->SetID(id);
    if (flags.nAlign == 0 || flags.nAlign == 1 || flags.nAlign == 2)
        LTextApplyAlign(label, flags.nAlign);
    if (flags.nTruncation == 1)
        label->SetLineBreakMode(PLineBreakMode::TruncatingMiddle);
    else if (flags.nTruncation == 2)
        label->SetLineBreakMode(PLineBreakMode::TruncatingTail);
    m_rootView->AddSubview(label);
    label->Release();
    return label;
}

namespace {

LCocoaTextInputBase* LTextMakeInput(LMacWindow* window, int id, const LInputFlags& flags, PRect rect)
{
    LCocoaTextInputBase* input = nullptr;
    if (flags.bPassword == 1)
        input = LCocoaTextInputPasswdImpl::InputWithRect(rect, window);
    else
        input = LCocoaTextInputImpl::InputWithRect(rect, window);
    input->SetID(id);
    if (flags.nAlign <= 2)
        LTextApplyAlign(input, flags.nAlign);
    if (flags.bNumberOnly == 1)
        input->SetNumberOnly();
    return input;
}

} // namespace

PView* LMacWindow::AddInput(int id, const LInputFlags& flags)
{
    if (!m_rootView)
        return nullptr;
    LCocoaTextInputBase* input = LTextMakeInput(this, id, flags, PRectMake(0, kLHiddenY, 500, kLInputHeight));
    if (flags.bReadOnly == 1) {
        input->SetEditable(false);
        input->SetReadOnlyFlag(true);
    }
    m_rootView->AddSubview(input);
    input->Release();
    return input;
}

PView* LMacWindow::AddInput(int id, const LInputFlags& flags, int x, int y, int width)
{
    if (!m_rootView)
        return nullptr;
    LCocoaTextInputBase* input = LTextMakeInput(this, id, flags, LTextAlignedRect(this, x, y, width, kLInputHeight));
    // Only not editable: enabling the input makes it editable again.
    if (flags.bReadOnly == 1)
        input->SetReadOnly();
    m_rootView->AddSubview(input);
    input->Release();
    return input;
}

PView* LMacWindow::AddEditSlider(int id, int x, int y, int width)
{
    return AddPaintControl(id, x, y, width, 25, LPaintControlFlags{});
}

void LMacWindow::SetText(int id, const char* text)
{
    if (auto* edit = ScrollableControlGetImplById<LCocoaEditViewImpl>(id)) {
        edit->SetText(text ? text : "");
        return;
    }
    if (auto* field = dynamic_cast<LCocoaTextField*>(GetControlHandle(id)))
        field->SetText(text ? text : "");
}

void LMacWindow::SetText(int id, const LStringLongTemplate<char>& text)
{
    SetText(id, text.GetString() ? text.GetString() : "");
}

const char* LMacWindow::GetText(int id, char* buffer, unsigned long size) const
{
    if (buffer && size)
        buffer[0] = 0;
    if (auto* edit = ScrollableControlGetImplById<LCocoaEditViewImpl>(id)) {
        edit->GetTextNCharCount(buffer, size < 260 ? size : 260);
        return buffer;
    }
    auto* field = dynamic_cast<LCocoaTextField*>(GetControlHandle(id));
    if (!field)
        return nullptr;
    field->GetText(buffer, size);
    return buffer;
}

void LMacWindow::GetText(int id, LStringLongTemplate<char>& text) const
{
    if (text.GetBuffer()) {
        text.GetBuffer()[0] = 0;
        text.SetLength(0);
    }
    if (auto* edit = ScrollableControlGetImplById<LCocoaEditViewImpl>(id)) {
        edit->GetTextLong(text);
        return;
    }
    if (auto* field = dynamic_cast<LCocoaTextField*>(GetControlHandle(id)))
        field->GetTextLong(text);
}

void LMacWindow::GetTextAndTrim(int id, char* buffer) const
{
    if (GetText(id, buffer, 260))
        LStringTrim(buffer);
}

unsigned long LMacWindow::GetTextLength(int id) const
{
    if (auto* edit = ScrollableControlGetImplById<LCocoaEditViewImpl>(id))
        return edit->GetTextLength();
    PView* view = GetControlHandle(id);
    if (auto* input = dynamic_cast<LCocoaTextInputBase*>(view))
        return input->GetTextLength();
    return 0;
}

unsigned long LMacWindow::GetEditTextLength(int id) const
{
    if (auto* edit = ScrollableControlGetImplById<LCocoaEditViewImpl>(id))
        return static_cast<unsigned long>(edit->GetLength());
    if (auto* input = dynamic_cast<LCocoaTextInputImpl*>(GetControlHandle(id)))
        return static_cast<unsigned long>(PTextUTF16Length(input->GetText()));
    return 0;
}

void LMacWindow::EditTextInsert(int id, const char* text)
{
    if (auto* edit = ScrollableControlGetImplById<LCocoaEditViewImpl>(id)) {
        edit->InsertText(text ? text : "");
        return;
    }
    if (!dynamic_cast<LCocoaTextInputImpl*>(GetControlHandle(id)))
        return;
    if (auto* editor = dynamic_cast<LCocoaTextInputFieldEditor*>(GetInputTextView(id)))
        editor->InsertText(text ? text : "");
}

void LMacWindow::SetTextLimit(int id, unsigned long limit)
{
    if (auto* edit = ScrollableControlGetImplById<LCocoaEditViewImpl>(id)) {
        edit->SetMaximumTextLength(static_cast<uint32_t>(limit > 0xFFFFFFFFul ? 0xFFFFFFFFul : limit));
        return;
    }
    if (auto* input = dynamic_cast<LCocoaTextInputImpl*>(GetControlHandle(id)))
        input->SetMaximumTextLength(limit);
}

void LMacWindow::TextPromptSet(int id, const char* prompt)
{
    if (auto* input = dynamic_cast<LCocoaTextInputImpl*>(GetControlHandle(id))) {
        input->SetPrompt(prompt);
        input->SetNeedsDisplay();
    }
}

void LMacWindow::SetTextSelection(int id, int position)
{
    auto* editor = dynamic_cast<LCocoaTextInputFieldEditor*>(GetInputTextView(id));
    if (editor && position >= 0)
        editor->SetSelectedRange(static_cast<uint64_t>(position), 1);
    else if (auto* edit = editor ? nullptr : ScrollableControlGetImplById<LCocoaEditViewImpl>(id))
        if (position >= 0)
            edit->SetSelectedRange(PTextRange{static_cast<uint64_t>(position), 1});
}

void LMacWindow::SetTextSelectionAll(int id)
{
    if (auto* editor = dynamic_cast<LCocoaTextInputFieldEditor*>(GetInputTextView(id)))
        editor->SelectAll();
    else if (auto* edit = ScrollableControlGetImplById<LCocoaEditViewImpl>(id))
        edit->SelectAll();
}

PView* LMacWindow::GetInputTextView(int id) const
{
    auto* input = dynamic_cast<LCocoaTextInputBase*>(GetControlHandle(id));
    PWindow* window = input ? input->GetWindow() : nullptr;
    auto* editor = window ? dynamic_cast<LCocoaTextInputFieldEditor*>(window->GetFirstResponder()) : nullptr;
    return editor && editor->GetParentView() == input ? editor : nullptr;
}

bool LMacWindow::IsControlEdit(int id) const
{
    PView* view = GetControlHandle(id);
    return dynamic_cast<LCocoaTextInputImpl*>(view) || ScrollableControlGetImplById<LCocoaEditViewImpl>(id);
}

bool LMacWindow::IsEditControlFocus()
{
    PView* focus = GetFocus();
    if (auto* field = dynamic_cast<LCocoaTextField*>(focus))
        return field->IsEditable();
    if (auto* editor = dynamic_cast<LCocoaTextInputFieldEditor*>(focus))
        return editor->GetParentView() && editor->GetParentView()->IsEditable();
    return dynamic_cast<LCocoaTextView*>(focus) != nullptr;
}

void LMacWindow::HandleEditTextFocusSet(int id, int command)
{
    LViewSetCommandIdForKey(ControlGetRealControlHandle(id), command, keyCmdTextFocusSet);
}

void LMacWindow::HandleCBTextChange(int id, int command)
{
    LViewSetCommandIdForKey(ControlGetRealControlHandle(id), command, keyCmdTextChanged);
}

void LMacWindow::HandleCBEditTextFocusLost(int id, int command)
{
    LViewSetCommandIdForKey(ControlGetRealControlHandle(id), command, keyCmdTextFocusLost);
}

void LMacWindow::SetStaticText(int id, const char* text)
{
    if (!text)
        return;
    if (auto* label = dynamic_cast<LCocoaTextStaticImpl*>(GetControlHandle(id)))
        label->SetStaticText(text);
}

void LMacWindow::GetStaticText(int id, char* buffer) const
{
    if (!buffer)
        return;
    buffer[0] = 0;
    PView* view = GetControlHandle(id);
    if (auto* label = dynamic_cast<LCocoaTextStaticImpl*>(view)) {
        label->GetText(buffer, 260);
    } else if (auto* button = dynamic_cast<LCocoaButtonImpl*>(view)) {
        LMacCopyLimited(buffer, 260, button->GetTitle());
    }
}

void LMacWindow::GetStaticText(int id, LStringLongTemplate<char>& text) const
{
    if (auto* label = dynamic_cast<LCocoaTextStaticImpl*>(GetControlHandle(id)))
        label->GetTextLong(text);
}

void LMacWindow::SetStaticTextColor(int id, LGuiColor color)
{
    if (auto* label = dynamic_cast<LCocoaTextStaticImpl*>(GetControlHandle(id)))
        label->SetTextColor(PColor{(color.red >> 8) / 255.0, (color.green >> 8) / 255.0, (color.blue >> 8) / 255.0, 1});
}

unsigned LMacWindow::MeasureStaticTextWidthPixels(const char* text) const
{
    // Id 0 measures in the label font at the system size.
    return static_cast<unsigned>(MeasureTextWidth(0, text));
}

unsigned LMacWindow::MeasureStaticTextWidthPixels(int id) const
{
    char text[260];
    GetStaticText(id, text);
    return static_cast<unsigned>(MeasureTextWidth(id, text));
}

unsigned LMacWindow::MeasureLongStaticTextWidthPixels(int id) const
{
    LStringLongTemplate<char> text;
    GetStaticText(id, text);
    return static_cast<unsigned>(MeasureTextWidth(id, text.GetString() ? text.GetString() : ""));
}

int LMacWindow::MeasureStaticTextHeightPixels(int id, int width) const
{
    LStringLongTemplate<char> text;
    GetStaticText(id, text);
    return MeasureTextHeight(id, text.GetString() ? text.GetString() : "", width);
}
