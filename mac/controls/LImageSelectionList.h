#pragma once

#include <cstdint>

#include "library/core/LString.h"
#include "library/core/LVector.h"
#include "mac/drawing/LGuiFont.h"
#include "mac/windows/LKeyHandler.h"
#include "mac/controls/LPaintControlScrollable.h"
#include "mac/drawing/LPaintTypes.h"
#include "mac/windows/LTimerHandler.h"

class LGuiJPG;
class PImage;

// The key under which a control keeps its image selection list.
extern const char kAssociatedLImageSelectionListKey[];

// Bit value 1 of the low 32 bits allows multiple selection; the rest is
// kept and not read.
struct LImageSelectionListFlags {
    uint64_t value = 0;
    static constexpr uint64_t kMultipleSelection = 1;
};

struct LImageSelectionListItem {
    int imageIndex = -1; // into the list's images; -1 none
    char caption[260] = {};
    uint64_t data = 0;
    bool selected = false;
    bool inBand = false;
    bool captionMayBeCut = false;
    int blockHeight = 0;
    // Set by the last layout, in content pixels.
    LRectangle cellRect;
    LRectangle imageRect;
    LRectangle captionRect;
};

struct LImageSelectionListGroup {
    int id = -1;
    char caption[260] = {};
    LVector<LImageSelectionListItem*> items; // owned
};

// One platform image, retained.
struct LImageSelectionListImage {
    PImage* image = nullptr;
};

// The double-click command of a list: posted to the window when the user
// double-clicks in the control.
class LImageSelectionListClickHandler {
public:
    explicit LImageSelectionListClickHandler(LWindow& window) : m_window(&window) {}
    void SetDoubleClickCommand(int command) { m_doubleClickCommand = command; }
    int GetDoubleClickCommand() const { return m_doubleClickCommand; }
    // After this it posts nothing.
    void Invalidate() { m_window = nullptr; }
    void DoubleClicked();

private:
    LWindow* m_window;
    int m_doubleClickCommand = -1;
};

// A painted, vertically scrolling grid of thumbnails with a caption under
// each, in which the user picks items with the mouse or the keyboard.
// Sizes are pixels of the control.
class LImageSelectionList : public LPaintControlScrollableTemplate<LPaintControl>,
                            public LKeyHandler,
                            public LTimerHandlerBase {
public:
    static constexpr int kTimerAutoScroll = 1000;
    static constexpr int kTimerTypeAhead = 1001;

    LImageSelectionList(LWindow& window, LImageSelectionListFlags flags);
    ~LImageSelectionList() override;

    // The list of the control with the id, or null.
    static LImageSelectionList* Find(const LWindow& window, int id);
    static void RegisterImageSelectionList(const LWindow& window, int id, LImageSelectionList* list);

    void Init(LWindow& window, int id) override;
    void InitSizes();
    // Lets go of the window and the control; the list may then be deleted.
    void Destroy();

    void AddGroup(int id, const char* caption);
    void SetImageHeight(int height);
    void SetIconWidth(int width);
    void SetCellWidth(int width) { m_cellWidth = SaneSize(width); }
    void SetCellHeight(int height) { m_cellHeight = SaneSize(height); }
    void SetImages(const unsigned int* numbers, unsigned long count);
    int AddImage(const LGuiJPG& image);
    void ReplaceImage(int item, const LGuiJPG& image);
    PImage* GetImage(int index) const;
    int GetImageIndex(int item) const;
    int AddItem(int imageIndex, const char* caption, unsigned long data, int group);
    void RemoveAllItems();
    unsigned long GetItemData(int item) const;
    int GetSelectionCount() const;
    bool IsItemSelected(int item) const;
    void SetCurrentSelection(int item);
    int SetCurrentSelection(const char* text, bool exact);
    int SetCurrentSelection(int column, int row);
    void SetCurrentSelectionNone();
    void SetItemSelection(int item, bool toggle, bool select);
    void GetCurrentSelectionCoordinates(int& column, int& row) const;
    void GetNumberOfColumnsAndRows(int& columns, int& rows, int group) const;
    int GetItemAtPoint(int x, int y) const;
    bool IsItemVisible(int item) const;
    void EnsureVisible(int item);
    void Update();
    void CreateClickEventMonitor();
    void SetSelectionChangeCommand(int command) { m_selectionChangeCommand = command; }

    void PaintScrolled(LPaintContext& context, int& height, int& width, bool measureOnly) override;
    void EvTimer(int id) override;
    void EvLButtonDown(int x, int y) override;
    void EvMouseMove(int x, int y) override;
    void EvMouseHover(int x, int y) override;
    void EvMouseIn() override;
    void EvMouseOut() override;
    void EvLButtonUp(int x, int y) override;
    void EvRButtonDown(int x, int y) override;
    void EvMouseWheel(int x, int y, int delta) override;
    void EvDoubleClick(int x, int y) override;
    void EvDisplayScaleFactorChanged(double scale) override;
    bool EvKeyDown(LKey key) override;

    // State.
    int GetCurrentSelection() const { return m_currentSelection; }
    int GetItemCount() const { return m_itemCount; }
    int GetIconWidth() const { return m_iconWidth; }
    int GetImageHeight() const { return m_imageHeight; }
    int GetCellWidth() const { return m_cellWidth; }
    int GetCellHeight() const { return m_cellHeight; }
    int GetCaptionHeight() const { return m_captionHeight; }
    int GetImageCount() const { return int(m_images.GetCount()); }
    bool IsBandActive() const { return m_bandActive; }
    const char* GetTypeAheadText() const { return m_typeAhead.GetString(); }
    LImageSelectionListClickHandler* GetClickHandler() const { return m_clickHandler; }
    // The item by overall index, or null.
    const LImageSelectionListItem* GetItem(int item) const;
    uint64_t GetFlags() const { return m_flags.value; }

private:
    static constexpr int kLargestSize = 1 << 20;
    static int SaneSize(int pixels);
    LImageSelectionListItem* ItemAt(int item) const;
    bool IsMultiple() const { return (uint32_t(m_flags.value) & LImageSelectionListFlags::kMultipleSelection) != 0; }
    double Scale() const;
    int ScaledInt(double points) const;
    // The width beside a shown vertical scroller.
    int GridWidth() const;
    int ColumnsFor(int width) const;
    // Places every item for the columns; draws when a context is given.
    // Answers the bottom of the last row.
    int Layout(LPaintContext& context, int columns, bool draw);
    void DrawItem(LPaintContext& context, const LImageSelectionListItem& item, int captionBoxWidth,
                  int captionWidth, int captionHeight);
    void DrawBand(LPaintContext& context);
    void SendSelectionChange();
    void ScrollTo(int offset);
    int MaxScroll() const;
    void UpdateBand(int x, int contentY);
    void FinishBand();
    void SetImageAt(int index, PImage* image);
    void ClearImages();
    void ObserveDestroy();
    void StopObservingDestroy();
    static void WindowDestroyed(void* context, const char* name, PObject* object);

    LWindow* m_owner;
    LImageSelectionListFlags m_flags;
    int m_id = 0;
    int m_iconWidth = 0;
    int m_imageHeight = 0;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    LGuiColorRef m_captionColour{0, 0, 0};
    LGuiColorRef m_backgroundColour{255 << 8, 255 << 8, 255 << 8};
    LVector<LImageSelectionListImage> m_images;
    LVector<LImageSelectionListGroup*> m_groups; // owned
    int m_currentSelection = -1;
    int m_pressedItem = -1;
    int m_selectionChangeCommand = -1;
    bool m_bandActive = false;
    bool m_mouseOutside = false;
    int m_bandAnchorX = -1;
    int m_bandAnchorY = -1;
    LRectangle m_band;
    int m_itemCount = 0;
    bool m_hoverTips = true;
    LGuiFont m_captionFont;
    LGuiFont m_headerFont;
    int m_captionHeight = 0;
    LStringLongTemplate<char> m_typeAhead;
    LImageSelectionListClickHandler* m_clickHandler = nullptr; // owned
    uint64_t m_destroyObserver = 0;
    PView* m_observedRoot = nullptr; // the root view observed, not retained
};
