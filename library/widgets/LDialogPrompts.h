#pragma once

#include "mac/dialogs/LDialog.h"
#include "mac/windows/LKey.h"
#include "mac/windows/LKeyHandler.h"

class PView;

// The generators of the two prompts: controls at fixed places in points,
// moved by (x, y); the button row only for a dialog.
void DlgGendlgLKEYCHANGE(LDialog& dialog, int x, int y, bool isDialog);
void DlgGendlgTEXTEDIT(LDialog& dialog, int x, int y, bool isDialog);

// Asks for a key combination; its only button reads "Cancel".
class LKeyChangeDlg : public LDialog, public LKeyHandler {
public:
    static constexpr int kTextId = 101;
    static constexpr int kKnowledgeBaseTopic = 10224;

    explicit LKeyChangeDlg(LKey& key) : m_key(key) {}
    ~LKeyChangeDlg() override;

    void InitDialog() override;
    void DestroyDialog() override;
    void CmHelp() override;
    using LKeyHandler::EvKeyDown;
    bool EvKeyDown(LKey key) override;

private:
    LKey& m_key;
};

// Asks for one line of text. The buffer (at least 260 bytes) gives the
// starting text and takes the result on OK; the other texts may be null.
class LTextEditDlg : public LDialog {
public:
    static constexpr int kLabelId = 101;
    static constexpr int kInputId = 102;

    LTextEditDlg(char* buffer, const char* caption, const char* label, const char* helpTopic, const char* prompt,
                 const char* okText)
        : m_buffer(buffer), m_caption(caption), m_label(label), m_helpTopic(helpTopic), m_prompt(prompt),
          m_okText(okText)
    {
    }

    void InitDialog() override;
    void LayoutControls(int x, int y, int width, int height) override;
    bool CmOk() override;
    void CmHelp() override;

private:
    void BuildLayout();

    char* m_buffer;
    const char* m_caption;
    const char* m_label;
    const char* m_helpTopic;
    const char* m_prompt;
    const char* m_okText;
};

// The key pressed, modifiers included, over the view's window; true when
// one was stored (its value is not 0).
bool LKeyChangeDialog(PView* view, LKey& key);
// True when the user confirmed with OK; the buffer (260 bytes) then holds
// the text entered and is otherwise left as it was.
bool LTextEdit(char* buffer, const char* caption, PView* view, const char* label, const char* helpTopic,
               const char* prompt, const char* okText);
