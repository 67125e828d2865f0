#pragma once

// The radial menu open over an editor view, as far as the edit road needs
// it: the area it covers and the command it previews (executed, and taken
// back when the menu closes without handing it on).

#include "library/graphics/LGeometry.h"

class LPaintContext;
class MVCommand;
class MVEditorView;

class MVRadialMenuView {
public:
    explicit MVRadialMenuView(MVEditorView& view) : m_view(view) {}
    MVRadialMenuView(const MVRadialMenuView&) = delete;
    MVRadialMenuView& operator=(const MVRadialMenuView&) = delete;
    // A preview still shown is taken back.
    virtual ~MVRadialMenuView();

    // Repaints the device area the menu covers.
    void UpdateArea();
    // Paints the menu over the scene; transform maps score units to the
    // view's pixels. A menu without rings of items paints nothing.
    virtual void Draw(LPaintContext& context, const LMatrix<float>& transform)
    {
        (void)context;
        (void)transform;
    }
    // Mouse, in the view's device pixels: over the area the menu covers,
    // over one of its items, and the events it takes.
    virtual bool IsOverMenu(const LPointTemplate<float>& point, const LMatrix<float>& transform);
    virtual bool IsOverMenuContent(const LPointTemplate<float>& point, const LMatrix<float>& transform)
    {
        (void)point;
        (void)transform;
        return false;
    }
    virtual void EvMouseMove(const LPointTemplate<float>& point, const LMatrix<float>& transform)
    {
        (void)point;
        (void)transform;
    }
    virtual void EvMouseHover(const LPointTemplate<float>& point, const LMatrix<float>& transform)
    {
        (void)point;
        (void)transform;
    }
    virtual void EvLButtonDown(const LPointTemplate<float>& point, const LMatrix<float>& transform)
    {
        (void)point;
        (void)transform;
    }
    // Executes the command as the preview, taking it over; a preview shown
    // before is taken back first.
    void SetPreviewCommand(MVCommand* command);
    // Hands the executed preview over (null when none); the menu forgets it.
    MVCommand* TakePreviewCommand();
    // Takes the preview out of the score while it is saved; true when there
    // was one.
    bool SuspendChanges();
    // Puts it back; true when there was one.
    bool ResumeChanges();

    LBoundingBox2T<int> rcArea; // device pixels, right and bottom inclusive
    MVCommand* pPreviewCommand = nullptr;
    bool bSuspended = false;

private:
    void Refresh();

    MVEditorView& m_view;
};
