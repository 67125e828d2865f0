#pragma once

// The radial menu open over an editor view: a ring of items drawn around
// the clicked object, the pointer tests against it, its highlight and
// enlargement, and the command it previews (executed on the score, taken
// back when the menu closes without handing it on).

#include "app/editor/MVRadialMenu.h"
#include "library/graphics/LGeometry.h"
#include "mac/windows/LKey.h"

class LPaintContext;
class MVCommand;
class MVEditorView;

// Geometry, hit testing and drawing of a menu shown around a centre in the
// scene. Angles as in MVRadialMenu.h; radius in device pixels.
class MVRadialMenuControl {
public:
    MVRadialMenuControl(float radius, float startAngle, float sweepAngle);
    MVRadialMenuControl(const MVRadialMenuControl&) = delete;
    MVRadialMenuControl& operator=(const MVRadialMenuControl&) = delete;
    virtual ~MVRadialMenuControl();

    // Rebuilds the items.
    virtual void Init() = 0;
    // The menu centre in scene coordinates.
    virtual LPointTemplate<float> GetCenterSceneSpace() = 0;
    // Invalidates the menu's area.
    virtual void Update() = 0;

    void Draw(LPaintContext& context, const LMatrix<float>& transform);
    bool IsOverMenu(const LPointTemplate<float>& point, const LMatrix<float>& transform);
    // Over the ring or the enlarged item, not in the hole.
    bool IsOverMenuContent(const LPointTemplate<float>& point, const LMatrix<float>& transform);
    bool IsInEnlargedMenu(const LPointTemplate<float>& point, const LPointTemplate<float>& centre, float margin);
    // Relative to the expanded menu; invalid without one.
    MVRadialMenuPath GetPathAtPoint(const LPointTemplate<float>& point, const LMatrix<float>& transform);
    void ExpandMenuAreaFromEnlargedTopMenu(LBoundingBox2T<float>& box, const LPointTemplate<float>& centre, int index);
    // The menu shown as the ring; null when it has no items.
    MVRadialMenu* GetExpandedMenu();
    MVRadialItem* GetTopBranchMenu(const MVRadialMenuPath& path);

    // Replaces the item tree, taking it over.
    void SetRootMenu(MVRadialMenu* menu);

    float radius;
    float startAngle;
    float sweepAngle;
    MVRadialMenu* rootMenu = nullptr;
    MVRadialMenuPath expandedPath = MVRadialMenuPath::Empty();
    MVRadialMenuPath highlightPath;

protected:
    LPointTemplate<float> MappedCenter(const LMatrix<float>& transform);
    // The item at the path in the root; null when none.
    MVRadialMenu* GetMenuAtExpandedPath();
    // Ring layout of the expanded menu and the centre of its item k.
    bool ExpandedItemGeometry(const LPointTemplate<float>& centre, int k, LPointTemplate<float>& itemCentre,
                              float& itemRadius);
};

class MVRadialMenuView : public MVRadialMenuControl {
public:
    MVRadialMenuView(MVEditorView& view, float radius, float startAngle, float sweepAngle);
    // A preview still shown is taken back.
    ~MVRadialMenuView() override;

    // Mouse in the view's device pixels.
    virtual void EvMouseMove(const LPointTemplate<float>& point, const LMatrix<float>& transform)
    {
        (void)point;
        (void)transform;
    }
    // The pointer rests: a submenu under it is enlarged.
    virtual void EvMouseHover(const LPointTemplate<float>& point, const LMatrix<float>& transform);
    virtual void EvLButtonDown() {}
    // True when the key was handled.
    virtual bool EvKeyDown(LKey key)
    {
        (void)key;
        return false;
    }
    void Update() override;

    // The path under the point inside the enlarged item; invalid when
    // nothing is enlarged or the point is outside it.
    MVRadialMenuPath GetHighlightPathOnCurrentTopMenu(const LPointTemplate<float>& point,
                                                      const LMatrix<float>& transform);
    // Repaints the area including the enlarged square of former item k.
    void UpdatePreviousLargeHighlightTopMenu(int index);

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
    // Takes the preview back (unless it is out of the score already) and
    // forgets it; true when there was one.
    bool DiscardPreview();

    MVEditorView& editorView;
    MVCommand* pPreviewCommand = nullptr;
    bool bSuspended = false;
    float initialSweep;

protected:
    // Builds the command of a leaf; null for none.
    virtual MVCommand* NewCommandFromId(int commandId)
    {
        (void)commandId;
        return nullptr;
    }
    // Carries out a leaf chosen from the keyboard.
    virtual void ExecuteCommandFromId(int commandId);

    // Follows the pointer: the highlight, shrinking an enlarged item left,
    // and the preview of the leaf under it. Items are enlarged only by
    // resting, so canEnlarge stays false on moves.
    void TrackPointer(const LPointTemplate<float>& point, const LMatrix<float>& transform, bool keepEnlarged);
    // Replaces the preview by the highlighted leaf's command.
    void UpdatePreview();
    // A click on a submenu centre shows that submenu as the whole ring.
    void ExpandHighlight();
    void ExpandItem(int index);
    // Option+digit, the submenu centre and Escape, shared by the menus
    // with submenus.
    bool HandleNavigationKey(LKey key);
    void ChooseMenuOption(int n);
    // Escape: one level up, or closes the menu at the root. False when the
    // menu is gone.
    bool GoBack();

private:
    void Refresh();
};
