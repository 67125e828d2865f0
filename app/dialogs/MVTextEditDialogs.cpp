/*
 * Edits the score's cell texts and title texts with a live preview, and plain text records without
 * one. While a preview dialog is up, EvChange writes the working values into the score itself; on
 * every way of closing, Cleanup writes back the values held since the start. An accepted edit
 * therefore leaves the score as it was and reaches the caller only through the dialog record. The
 * Present overloads build the window for each kind of record, run it over m_parent and return true
 * on OK.
 */
#include "app/dialogs/MVTextEditDialogs.h"

#include <cstdio>
#include <cstring>

#include "app/commands/MVCommand.h"
#include "app/dialogs/MVSmallDialogs.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVLyricTextDialogs.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreElements.h"
#include "app/model/MVText.h"
#include "app/scene/MVPickable.h"
#include "mac/controls/LTextControls.h"
#include "platform/windows/PView.h"

// Climbs the parents to the topmost node. The result is null for a null node, and also when the
// topmost node is not an MVSceneNode.
MVSceneNode* MVSceneRootOf(MVSceneNode* node)
{
    LSceneNode* top = node;
    while (top && top->GetParent())
        top = top->GetParent();
    return dynamic_cast<MVSceneNode*>(top);
}

// ---- Cell text

MVCellTextDlg::MVCellTextDlg(MVSceneNode* node, MVScore* score, MVCellText* text)
    : MVTextDialog(text && text->text.GetString() ? text->text.GetString() : "",
                   text ? text->font : LFontAttributes(), score, node, true),
      m_cellText(text)
{
    if (!text)
        return;
    // These are the values Cleanup writes back. They must be taken before the first EvChange,
    // which overwrites the cell text in place.
    m_entryText = text->text.GetString() ? text->text.GetString() : "";
    m_entryFont = text->font;
    m_entryOffset = text->binding.y;
    m_entryColor = text->colour;
    SetStartColor(text->colour);
}

// Needs m_score and m_cellText, which both callers check first. The cell is marked before
// CommitChange, and the scene is updated last, through the view if there is one, otherwise from
// the root above m_node.
void MVCellTextDlg::Refresh()
{
    MVCommandDirtyInCell(m_cellText->link, m_cellText->GetCell());
    m_score->CommitChange();
    if (m_view)
        m_view->UpdateScene();
    else if (MVSceneNode* root = MVSceneRootOf(m_node))
        m_score->UpdateScene(root);
}

void MVCellTextDlg::EvChange()
{
    if (!m_score || !m_cellText)
        return;
    m_previewed = true;
    m_cellText->text = m_text;
    // The baseline stays where it was, whatever the font's ascent.
    const float unit = m_score->staveHeight > 0 ? m_score->staveHeight : 1.0f;
    // Worked out from the entry values, not the current ones, so repeated previews do not add up.
    // With a stave height of 8, an entry offset of 1 and an ascent growing from 4 to 6, the offset
    // becomes 1 - 2 / 8 = 0.75.
    const float offset = m_entryOffset - (m_font.GetAscent() - m_entryFont.GetAscent()) / unit;
    // Only not-a-number differs from itself; the entry offset stands in for it.
    m_cellText->binding.y = offset == offset ? offset : m_entryOffset;
    {
        // Stamped with the text's bar below, so the update visits it alone.
        MVNodeLink::PlacedScope placed;
        m_score->SetCellTextFont(m_cellText, m_font);
    }
    m_cellText->colour = GetColor();
    Refresh();
}

void MVCellTextDlg::Cleanup(int code)
{
    (void)code;
    // Nothing was touched without a preview: the score's saved state stays.
    if (!m_score || !m_cellText || !m_previewed)
        return;
    // Done after OK too: the accepted values stay in m_text, m_font and the swatch, which are not
    // touched here.
    m_cellText->text = m_entryText;
    m_cellText->binding.y = m_entryOffset;
    {
        // The scope closes before Refresh marks the cell, as in EvChange.
        MVNodeLink::PlacedScope placed;
        m_score->SetCellTextFont(m_cellText, m_entryFont);
    }
    m_cellText->colour = m_entryColor;
    Refresh();
}

// ---- Title text

const char* MVTitleTextDlg::GetPrompt(MVTextType type)
{
    // Switching on the number lets other types fall through to null, which SetPrompText turns into
    // an empty prompt.
    switch (static_cast<int>(type)) {
    case 0:
        return "(Enter title text here)";
    case 1:
        return "(Enter composer here)";
    case 2:
        return "(Enter lyricist here)";
    case 3:
        return "(Enter copyright here)";
    default:
        return nullptr;
    }
}

MVTitleTextDlg::MVTitleTextDlg(MVSceneNode* node, MVEditorView* view, MVTextType type, const char* text,
                               const LFontAttributes& font, const LGuiColor& colour)
    : MVTextDialog(text, font, view ? view->pScore : nullptr, node, true), m_view(view), m_type(type),
      m_entryText(text ? text : ""), m_entryFont(font)
{
    SetStartColor(colour);
    SetPrompText(GetPrompt(type));
}

// Shared by the preview and the restore; does nothing without a score or a text of this type. The
// flags and dirty marks are set before CommitChange, and the view is updated last. The colour is
// not written here and leaves the dialog only through the record.
void MVTitleTextDlg::Write(const char* text, const LFontAttributes& font)
{
    MVText* target = m_score ? m_score->GetScoreText(m_type) : nullptr;
    if (!target)
        return;
    target->SetText(text);
    target->link.Dirty();
    m_score->bUnmodified = false;
    target->font = font;
    target->link.Dirty();
    MVCommandDirtyScoreTexts(*m_score);
    m_score->bLayoutDirty = true;
    m_score->CommitChange();
    if (m_view)
        m_view->UpdateScene();
}

void MVTitleTextDlg::EvChange()
{
    Write(m_text.GetString() ? m_text.GetString() : "", m_font);
}

void MVTitleTextDlg::Cleanup(int code)
{
    (void)code;
    MVText* target = m_score ? m_score->GetScoreText(m_type) : nullptr;
    if (!target)
        return;
    const uint64_t length = m_entryText.GetLength();
    // The length test comes first, so memcmp never sees two different lengths, and empty texts
    // skip it along with their possibly null strings. When the font matches as well, nothing is
    // written and the score is not marked as modified.
    const bool sameText = target->text.GetLength() == length &&
                          (length == 0 || std::memcmp(target->text.GetString(), m_entryText.GetString(), length) == 0);
    if (sameText && MVSameFont(target->font, m_entryFont))
        return;
    Write(m_entryText.GetString() ? m_entryText.GetString() : "", m_entryFont);
}

// ---- Long text

void DlgGendlgLONGTEXTEDIT(LDialog& dialog, int x, int y, bool isDialog)
{
    LStaticFlags left;
    left.nAlign = 0;
    dialog.AddStatic(MVLongTextEditDialog::kLabelId, "Please input text:", left, x + 18, y + 14, 444, 21);
    dialog.AddInput(MVLongTextEditDialog::kTextId, LInputFlags{}, x + 18, y + 40, 444);
    dialog.AddHLine(kLDialogSeparatorId, x + 18, y + 74, 444);
    if (!isDialog)
        return;
    // The buttons line up with the field: OK ends at 362 + 100 = 462, the same as 18 + 444, and
    // Cancel ends 14 before OK starts.
    dialog.AddCancel(x + 248, y + 90, 100);
    dialog.AddOk(x + 362, y + 90, 100, "OK");
}

bool MVLongTextEditDialog::Open(PView* parent)
{
    return LDialog::Open(parent, LDialogGenData(m_record.caption ? m_record.caption : "", kWidth, kHeight,
                                                &DlgGendlgLONGTEXTEDIT, false));
}

void MVLongTextEditDialog::InitDialog()
{
    if (PView* root = GetRootView())
        root->SetOpaque(true);
    const char* caption = m_record.caption ? m_record.caption : "";
    if (m_record.label) {
        SetStaticText(kLabelId, m_record.label);
    } else {
        // Without a label of its own the record's caption serves, so "Name" shows as "Name:";
        // snprintf cuts a result over 299 bytes.
        char label[300];
        std::snprintf(label, sizeof label, "%s:", caption);
        SetStaticText(kLabelId, label);
    }
    SetText(kTextId, m_record.text);
    SetCaption(caption);
    CenterToParent();
    SetFocus(kTextId);
    SetTextSelectionAll(kTextId);
}

bool MVLongTextEditDialog::CmOk()
{
    // The record is written only here, so closing without OK leaves its text unchanged.
    char text[MVLongTextEditDlg::kTextSize] = {};
    GetText(kTextId, text, sizeof text);
    LMacCopyLimited(m_record.text, sizeof m_record.text, text);
    return true;
}

// ---- The editor's requests

bool MVScoreDialogsPresenter::Present(MVCellTextDialog& dialog)
{
    if (!dialog.source)
        return false;
    // The preview changes the text in place and puts it back on closing.
    auto* text = const_cast<MVCellText*>(dialog.source);
    // Without a focused node the view's root stands in, so typing previews.
    MVSceneNode* node = dialog.node;
    if (!node && dialog.view)
        node = dialog.view->pRootNode;
    MVCellTextDlg window(node, dialog.score, text);
    // Must come before the dialog runs, since Refresh prefers the view to the node's root.
    window.SetView(dialog.view);
    return MVRunTextDialog(window, m_parent, dialog.text, dialog.font, dialog.colour);
}

bool MVScoreDialogsPresenter::Present(MVTitleTextDialog& dialog)
{
    MVEditorView* view = dialog.view;
    MVTitleTextDlg window(view ? view->pRootNode : nullptr, view, dialog.type, dialog.text, dialog.font,
                          dialog.colour);
    if (!window.Open(m_parent))
        return false;
    // The record holds a fixed array, so a longer text is cut to its size.
    LMacCopyLimited(dialog.text, sizeof dialog.text, window.GetText().GetString() ? window.GetText().GetString() : "");
    dialog.font = window.GetFont();
    dialog.colour = window.GetColor();
    return true;
}

bool MVScoreDialogsPresenter::Present(MVLongTextEditDlg& dialog)
{
    // The window works on the caller's record directly, so there is nothing to copy back
    // afterwards.
    MVLongTextEditDialog window(dialog);
    return window.Open(m_parent);
}
