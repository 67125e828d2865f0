#pragma once

// The name input dialog: one name with a heading, a prompt and a length
// limit in characters.

#include "mac/dialogs/LDialog.h"

class PView;

void DlgGendlgNAME_INPUT(LDialog& dialog, int x, int y, bool isDialog);

class MVNameDialog : public LDialog {
public:
    static constexpr int kLabelId = 101, kNameId = 102;
    static constexpr unsigned kNameSize = 260;
    static constexpr const char* kCaption = "Input Name";
    static constexpr int kWidth = 640, kHeight = 125;

    // Texts longer than 259 bytes are cut at a character boundary.
    MVNameDialog(const char* name, const char* heading, const char* prompt, int limit);

    void InitDialog() override;
    bool CmOk() override;

    const char* GetName() const { return m_name; }

    // Runs the dialog on the name (260 bytes, in and out); on OK the
    // entered name, cut to the limit, replaces it. A member, so that the
    // editor's request record keeps its name.
    static bool MVRequestName(char* name, PView* parent, const char* heading, const char* prompt, int limit);

private:
    char m_name[kNameSize] = {};
    char m_heading[kNameSize] = {};
    char m_prompt[kNameSize] = {};
    int m_limit;
};

// Cuts the text to at most limit characters, never inside one.
void MVCutToCharacters(char* text, unsigned limit);
