#pragma once

#include "library/core/LVector.h"
#include "mac/dialogs/LDialog.h"
#include "mac/drawing/LGuiFont.h"

class PView;

// One action of a choice dialog. A table of them ends at the first entry
// whose id is 0 or negative.
struct LDialogMenuItem {
    int id;
    const char* caption;
    const char* note; // may be null
};

// A small modal dialog asking the user to pick one of a few actions, each a
// command link under a bold message and an optional details text, with a
// Cancel (or Close) button below. The texts and the table stay the
// caller's and must outlive the dialog.
class LDialogMenu : public LDialog {
public:
    static constexpr int kMessageId = 101;
    static constexpr int kDetailsId = 102;
    static constexpr int kCheckBoxId = 104;
    static constexpr int kFirstLinkId = 200;

    LDialogMenu(PView* parent, const char* title, const char* message, const char* details,
                const LDialogMenuItem* items, int defaultId, bool closeStyle);
    ~LDialogMenu() override;

    // The chosen item's id, or -1 when the dialog was cancelled or closed.
    int Run();

    // Both non-zero: the dialog opens at that size in character units.
    void SetPresetSize(float width, float height)
    {
        m_presetWidth = width;
        m_presetHeight = height;
    }
    void SetMayCancel(bool may) { m_mayCancel = may; }
    void SetShowCancel(bool show) { m_showCancel = show; }
    void SetShowCheckBox(bool show) { m_showCheckBox = show; }
    void SetChecked(bool checked) { m_checked = checked; }
    bool IsChecked() const { return m_checked; }
    int GetItemCount() const { return m_count; }
    const char* GetTitle() const { return m_title ? m_title : ""; }
    const char* GetMessage() const { return m_message ? m_message : ""; }
    int GetResult() const { return m_result; }

    void InitDialog() override;
    void Command(int id, int extra) override;
    bool CmOk() override;
    bool CmCancel() override;
    void LayoutControls(int x, int y, int width, int height) override;

private:
    using LDialog::Run;

    void ReadCheckBox();
    void BuildLayout(int messageHeight, int detailsHeight, const LVector<int>& linkHeights);

    PView* m_parentView;
    const char* m_title;
    const char* m_message;
    const char* m_details;
    float m_presetWidth = 0;
    float m_presetHeight = 0;
    const LDialogMenuItem* m_items;
    int m_count = 0;
    int m_defaultId;
    int m_result = -1;
    LGuiFont m_headingFont;
    bool m_mayCancel = true;
    bool m_showCancel = true;
    bool m_showCheckBox = false;
    bool m_checked = true;
    const char* m_checkBoxText = "Show this dialog again";
    bool m_closeStyle;
    LGUILayoutCellTemplate<LWindow>* m_detailsCell = nullptr; // owned by the root table
};
