// The window's operations on its image selection lists, by control id.

#include <algorithm>

#include "mac/drawing/LGuiImage.h"
#include "mac/controls/LImageSelectionList.h"
#include "mac/windows/LMacWindow.h"

// The paint control comes first because the list is registered under its id. When AddPaintControl
// fails, the method returns before anything is allocated, so no list is left without a control.
void LMacWindow::AddImageSelectionList(int id, const LImageSelectionListFlags& flags)
{
    LPaintControlFlags paint;
    paint.verticalScroller = 1;
    if (!AddPaintControl(id, paint))
        return;
    LImageSelectionList::RegisterImageSelectionList(*this, id, new LImageSelectionList(*this, flags));
}

void LMacWindow::AddImageSelectionList(int id, int x, int y, int width, int height)
{
    // This overload takes default flags. The position and size are multiplied by the backing scale
    // because MoveControlPixels wants pixels, and the casts drop the fraction: at scale 1.5 an x
    // of 5 becomes 7.
    AddImageSelectionList(id, LImageSelectionListFlags{});
    const double s = GetBackingScaleFactor();
    MoveControlPixels(id, int(x * s), int(y * s), int(width * s), int(height * s));
}

void LMacWindow::ISLInit(int id)
{
    if (LImageSelectionList* list = LImageSelectionList::Find(*this, id)) {
        list->Init(*this, id);
        list->Update();
    }
}

// A width or height of zero keeps the size the list already has. The list is redrawn once, after
// both the sizes and the images are in.
void LMacWindow::ISLSetImages(int id, const ISLImages* images, int iconWidth, int imageHeight)
{
    LImageSelectionList* list = LImageSelectionList::Find(*this, id);
    if (!list)
        return;
    if (iconWidth)
        list->SetIconWidth(iconWidth);
    if (imageHeight)
        list->SetImageHeight(imageHeight);
    LVector<unsigned int> numbers;
    // The array has no count: it ends at the first record whose used is zero, so callers must
    // supply that record. A null array gives an empty set of images. If Add fails, the numbers
    // gathered so far are still handed over.
    for (const ISLImages* record = images; record && record->used; ++record)
        if (!numbers.Add(static_cast<unsigned int>(record->resource)))
            break;
    list->SetImages(numbers.GetItems(), numbers.GetCount());
    list->Update();
}

int LMacWindow::ISLAdd(int id, const char* caption, int imageIndex, unsigned long data, int group)
{
    LImageSelectionList* list = LImageSelectionList::Find(*this, id);
    if (!list)
        return -1;
    const int index = list->AddItem(imageIndex, caption, data, group);
    list->Update();
    return index;
}

// The given size counts only while the list has none, so the first call that brings a nonzero size
// settles it for later ones. The image is added before the item because the item refers to it by
// the index AddImage returns.
int LMacWindow::ISLAddWithBitmap(int id, const char* caption, const LGuiJPG& image, unsigned long data,
                                 int iconWidth, int imageHeight, int group)
{
    LImageSelectionList* list = LImageSelectionList::Find(*this, id);
    if (!list)
        return -1;
    if (list->GetIconWidth() == 0)
        list->SetIconWidth(iconWidth);
    if (list->GetImageHeight() == 0)
        list->SetImageHeight(imageHeight);
    const int imageIndex = list->AddImage(image);
    const int index = list->AddItem(imageIndex, caption, data, group);
    list->Update();
    return index;
}

int LMacWindow::ISLAddWithBitmapResize(int id, const char* caption, LGuiJPG& image, unsigned long data,
                                       int iconWidth, int imageHeight, int group)
{
    return ISLAddWithBitmap(id, caption, image, data, iconWidth, imageHeight, group);
}

void LMacWindow::ISLSetIconSpacing(int id, int cellWidth, int minimumRowHeight)
{
    LImageSelectionList* list = LImageSelectionList::Find(*this, id);
    if (!list)
        return;
    list->SetCellWidth(cellWidth);
    // The row holds the caption, the image and 16 scaled units of space. With a caption of 30, an
    // image of 96 and a scale of 2 that is 158, so a minimum of 120 gives 158 and one of 200 gives
    // 200. The heights are read now, so set the image height first.
    list->SetCellHeight(std::max(minimumRowHeight, int(list->GetCaptionHeight() + list->GetImageHeight() +
                                                       16 * LPaintControlSaneScale(GetBackingScaleFactor()))));
    list->Update();
}

void LMacWindow::ISLReplaceImage(int id, int item, const LGuiJPG& image)
{
    if (LImageSelectionList* list = LImageSelectionList::Find(*this, id))
        list->ReplaceImage(item, image);
}

unsigned long LMacWindow::ISLGetItemData(int id, int item) const
{
    LImageSelectionList* list = LImageSelectionList::Find(*this, id);
    // Zero also stands for a missing list, so it can't be told from an item whose data is zero.
    return list ? list->GetItemData(item) : 0;
}

void LMacWindow::ISLSetCurSel(int id, int item)
{
    if (LImageSelectionList* list = LImageSelectionList::Find(*this, id)) {
        list->SetCurrentSelection(item);
        list->Update();
    }
}

int LMacWindow::ISLGetCurSel(int id) const
{
    LImageSelectionList* list = LImageSelectionList::Find(*this, id);
    return list ? list->GetCurrentSelection() : -1;
}

int LMacWindow::ISLGetFirstSel(int id) const
{
    return ISLGetCurSel(id);
}

void LMacWindow::ISLClear(int id)
{
    if (LImageSelectionList* list = LImageSelectionList::Find(*this, id)) {
        list->RemoveAllItems();
        list->Update();
    }
}

void LMacWindow::ISLDestroy(int id)
{
    if (LImageSelectionList* list = LImageSelectionList::Find(*this, id)) {
        // Destroy runs while the object is still whole. The delete matches the new in
        // AddImageSelectionList, and pointers kept to the list dangle afterwards.
        list->Destroy();
        delete list;
    }
}

void LMacWindow::HandleISLSelChange(int id, int command)
{
    if (LImageSelectionList* list = LImageSelectionList::Find(*this, id))
        list->SetSelectionChangeCommand(command);
}

void LMacWindow::HandleISLDoubleClick(int id, int command)
{
    LImageSelectionList* list = LImageSelectionList::Find(*this, id);
    if (!list)
        return;
    // The monitor is requested before the handler is fetched. If there is still no handler, the
    // command is dropped.
    list->CreateClickEventMonitor();
    if (LImageSelectionListClickHandler* handler = list->GetClickHandler())
        handler->SetDoubleClickCommand(command);
}
