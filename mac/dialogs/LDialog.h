#pragma once

#include "mac/dialogs/LDialogGenData.h"
#include "library/views/LGUILayoutTable.h"
#include "mac/windows/LMacWindow.h"

// Reserved control ids of the button row.
constexpr int kLDialogOkId = kCmOk;
constexpr int kLDialogCancelId = kCmCancel;
constexpr int kLDialogHelpId = kCmHelp;
constexpr int kLDialogSeparatorId = 9501;

// The window class of every dialog: controls by id, laid out by the root
// table (or by hand when it has no rows), run modally with Run, which is
// true exactly when the user confirmed with OK.
class LDialog : public LMacWindow {
public:
    class OpenGenData : public LDialogGenData {
    public:
        using LDialogGenData::LDialogGenData;
    };

    LDialog();
    ~LDialog() override;

    virtual bool Run(LWindow* parent, LCocoaDialogCenterMode mode);
    // Lays the controls out in the client rectangle (pixels).
    virtual void LayoutControls(int x, int y, int w, int h);
    // The height kept free below the layout for the button row.
    virtual int GetBottomLayoutInset();

    // Each creates the window and runs it, with the window object bound to
    // the view as parent, centred on the screen; the answer is Run's.
    bool Open(PView* parentView, const LDialogGenData& gen);
    // In character units.
    bool OpenBlankNonResizable(PView* parentView, float width, float height);
    // In units of two points.
    bool OpenBlankNonResizable(PView* parentView, int width, int height);
    bool OpenBlankBorderless(PView* parentView, int width, int height);
    bool CreateFromLXA(const LDialogGenData& gen);

    bool IsModeless() const { return m_modeless; }
    LGUILayoutRootTableTemplate<LWindow>& GetRootTable() { return m_rootTable; }

protected:
    // Every row removed, head first, so that the next opening builds the
    // layout anew.
    void DeleteLayoutRows();
    // r(v x ch) and r(v x cw): rounded in double from the single product.
    int RoundCharHeight(float factor) const;
    int RoundCharWidth(float factor) const;
    // The root table measured, the dialog grown to its minimum where the
    // generated size is smaller than the controls need in this character
    // size.
    void GrowToLayoutMinimum();

    bool m_modeless = false;
    LGUILayoutRootTableTemplate<LWindow> m_rootTable;
};

// The window object bound to a view (the parent of an opened dialog).
LWindow* LDialogParentOfView(PView* view);
