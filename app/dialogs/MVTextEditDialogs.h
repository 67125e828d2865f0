#pragma once

// The cell text and title text dialogs, which preview every edit in the
// score and put the element back when they close, and the one-line text
// dialog that renames a part. The caller compares the results with the
// element and makes the commands.

#include "app/dialogs/MVTextDialog.h"
#include "app/model/MVScoreTypes.h"
#include "mac/dialogs/LDialog.h"

class MVCellText;
class MVEditorView;
class MVText;
struct MVLongTextEditDlg;

// The scene root above a node; null for a null node.
MVSceneNode* MVSceneRootOf(MVSceneNode* node);

class MVCellTextDlg : public MVTextDialog {
public:
    MVCellTextDlg(MVSceneNode* node, MVScore* score, MVCellText* text);
    // The view that shows the score: repainted after each preview.
    void SetView(MVEditorView* view) { m_view = view; }

    // Whether the score was changed for a preview since the opening.
    bool HasPreviewed() const { return m_previewed; }

protected:
    void EvChange() override;
    void Cleanup(int code) override;

private:
    void Refresh();

    MVCellText* m_cellText; // not owned
    MVEditorView* m_view = nullptr; // not owned
    LStringLongTemplate<char> m_entryText;
    LFontAttributes m_entryFont;
    float m_entryOffset = 0;
    bool m_previewed = false;
};

class MVTitleTextDlg : public MVTextDialog {
public:
    // The prompt of the empty field for a text type; null above 3.
    static const char* GetPrompt(MVTextType type);

    MVTitleTextDlg(MVSceneNode* node, MVEditorView* view, MVTextType type, const char* text,
                   const LFontAttributes& font, const LGuiColor& colour);

protected:
    void EvChange() override;
    void Cleanup(int code) override;

private:
    // The string and font into the score's text of the type.
    void Write(const char* text, const LFontAttributes& font);

    MVEditorView* m_view; // not owned
    MVTextType m_type;
    LStringLongTemplate<char> m_entryText;
    LFontAttributes m_entryFont;
};

// One line of text under a caption and a prompt.
class MVLongTextEditDialog : public LDialog {
public:
    static constexpr int kLabelId = 101, kTextId = 102;
    static constexpr int kWidth = 480, kHeight = 125;

    explicit MVLongTextEditDialog(MVLongTextEditDlg& record) : m_record(record) {}
    bool Open(PView* parent);
    void InitDialog() override;
    bool CmOk() override;

private:
    MVLongTextEditDlg& m_record;
};

void DlgGendlgLONGTEXTEDIT(LDialog& dialog, int x, int y, bool isDialog);
