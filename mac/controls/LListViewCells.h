#pragma once

#include <cstdint>

#include "mac/controls/LButtonKinds.h"
#include "mac/controls/LComboBox.h"
#include "mac/controls/LListView.h"
#include "mac/controls/LPullDownList.h"
#include "mac/controls/LTextControls.h"
#include "platform/controls/PButton.h"
#include "platform/controls/PStepper.h"

class LCocoaComboBoxImpl;
class LDragSource;
class PPasteboard;

// The identifier of the check-box column.
extern const char kLListViewCheckboxColumnId[];
// The private pasteboard type of dragged list rows.
extern const char kLListViewRowPasteboardType[];

// What a column's cells are.
enum LListColumnKind : uint32_t {
    kLLVColumnText = 0,
    kLLVColumnPullDown = 1,
    kLLVColumnComboBox = 2,
    kLLVColumnEditable = 3,
    kLLVColumnPlain = 4,
    kLLVColumnClickable = 5,
    // Typed as an editable cell, and stepped by arrows at its right.
    kLLVColumnSpin = 6,
};

// One entry of an extended-column table; a negative column ends it.
struct LVExtCol {
    int32_t column;
    uint32_t kind;
};

// One entry of a pull-down column table; a negative column ends it.
struct LVDropDownCol {
    int32_t column;
    bool flag; // carried, not read
};
static_assert(sizeof(LVDropDownCol) == 8, "pull-down column entries are 8 bytes");

// A dialog's filler of pull-down cells and listener to their choices.
class LListViewDropDownHandler {
public:
    LListViewDropDownHandler() = default;
    LListViewDropDownHandler(const LListViewDropDownHandler&) = delete;
    LListViewDropDownHandler& operator=(const LListViewDropDownHandler&) = delete;
    virtual ~LListViewDropDownHandler();

    // A cell's menu opens: the dialog adds its items with LVDropDownAddString.
    virtual void EvLVDropDownInitData(int list, int column, int row) {}
    virtual void EvLVDropDownSelectionChanged(int list, int row, int column, int item, const char* title) {}
    virtual void EvLVDropDownSelectionChanged(int, int, int, const char*) {}

    // Binds to the list with the id and marks the table's columns.
    void LVDropDownHandlerInitFromWindow(const LWindow& window, int id, const LVDropDownCol* columns);
    // Into the cell pull-down (or combo box) that is open; nothing else.
    void LVDropDownAddString(const char* text);

    LCocoaListViewManager* m_manager = nullptr; // not owned; cleared when the manager goes
};

// Editable, combo-box and clickable cells. Of the hooks below the list
// calls the first four; the rest are the dialogs' own.
class LListViewExtColumnHandler : public LListViewDropDownHandler {
public:
    // The edit hooks answer whether the edit is accepted.
    virtual bool EvLVEditLostFocus(int list, int row, int column, const char* text, PView* root) { return true; }
    virtual void EvLVClick(int row, int column) {}
    virtual void EvLVEditInitData(int list, int column, int row) {}
    virtual void EvLVEditTextChanging(int list, int row, int column, const char* text) {}
    virtual bool EvLVEditTextChanged(int list, int row, int column, const char* text) { return true; }
    virtual void EvLVInitNewItem(int) {}
    // The widest a pull-down column may grow; 0 sets no limit.
    virtual int EvLVDropDownMaxColWidth(int, int, int) { return 0; }
    // Label edits are plain cell edits unless a handler tells them apart.
    virtual void EvLVLabelEditChanging(int list, int row, int column, const char* text)
    {
        EvLVEditTextChanging(list, row, column, text);
    }
    virtual bool EvLVLabelEditChanged(int list, int row, int column, const char* text)
    {
        return EvLVEditTextChanged(list, row, column, text);
    }
    virtual void EvLVLabelEditInit(int list, int column, int row) { EvLVEditInitData(list, column, row); }

    void LVExtColumnHandlerInitFromWindow(LWindow& window, int id, const LVExtCol* columns, bool);
    // The range and step of a spin column's arrows (0 to 100 by 1 unless
    // set). A step is reported through EvLVEditTextChanged with the new
    // value's text; the dialog writes the cell when it takes it.
    void LVExtColumnHandlerSetSpinRange(LWindow& window, int id, int column, double min, double max, double step);
    // The pull-down and combo-box columns of the table become the list's
    // pull-down columns, with this handler as their handler.
    void LVExtColumnHandlerInitDropDownHandlerFromWindow(LWindow& window, int id, const LVExtCol* columns);
};

// Told when a list's text cell starts and ends editing.
class LListViewLabelEditHandler {
public:
    virtual ~LListViewLabelEditHandler() = default;
    virtual void EvLVLabelEditStart(int list) {}
    virtual void EvLVLabelEditEnd(int list, const char* text) {}
};

// Hears rows dragged within a list; the handler moves them.
class LListViewDragHandler {
public:
    LListViewDragHandler() = default;
    LListViewDragHandler(const LListViewDragHandler&) = delete;
    LListViewDragHandler& operator=(const LListViewDragHandler&) = delete;
    virtual ~LListViewDragHandler();

    // The row the drag was dropped at.
    virtual void EvLVDragFinish(int list, int row) {}
    virtual void EvLVDragStart(int list) {}
    // Where the drag ended, in window pixels.
    virtual void EvLVDragFinish(int list, int x, int y) {}
    virtual void EvLVDragMove(int list, int x, int y) {}

    void LVDragInit(LWindow& window, int id);
    void LVDragDestroy(LWindow& window, int id);
    static void DragSessionFinished();

    int32_t m_listId = -1;
    LCocoaListViewManager* m_manager = nullptr; // not owned; cleared when the manager goes
    LDragSource* m_dragSource = nullptr;

    // The drag in progress; all null when none runs.
    static LListViewDragHandler* pCurrentHandler;
    static PObject* dragSession;
    static LCocoaListViewImpl* draggedListview;
};

// A drag of rows that the list runs itself while the button is down: its
// pasteboard carries the rows' private type, the rows stay with the
// manager.
class LCocoaListViewDraggingSession : public PObject {
public:
    explicit LCocoaListViewDraggingSession(LCocoaListViewImpl* list);
    LCocoaListViewImpl* GetSourceList() const { return m_list; }
    PPasteboard* GetPasteboard() const { return m_pasteboard; }

protected:
    ~LCocoaListViewDraggingSession() override;

private:
    LCocoaListViewImpl* m_list; // not retained
    PPasteboard* m_pasteboard;  // one reference
};

// What a cell control knows of its place: the row's node and the column.
class LListViewCellPlace {
public:
    LListViewCellPlace() = default;
    LListViewCellPlace(const LListViewCellPlace&) = delete;
    LListViewCellPlace& operator=(const LListViewCellPlace&) = delete;
    virtual ~LListViewCellPlace();
    PTreeNode* GetCellNode() const { return m_node; }
    const char* GetCellColumnId() const { return m_columnId.Get(); }
    // The node is retained.
    void SetCellPlace(PTreeNode* node, const char* columnId);
    uint64_t GetLayoutPass() const { return m_pass; }
    void SetLayoutPass(uint64_t pass) { m_pass = pass; }

private:
    PTreeNode* m_node = nullptr;
    LOutlineText m_columnId;
    uint64_t m_pass = 0;
};

// The check box of a row in the check-box column.
class LCocoaListViewCheckButton : public LCocoaButtonImpl, public LListViewCellPlace {
public:
    LCocoaListViewCheckButton(PRect rect, LWindow* window);
    LCocoaOutlineViewRowModel* GetRow() const;
    LCocoaListViewManager* GetListViewManager() const { return m_manager; }
    void SetListViewManager(LCocoaListViewManager* manager) { m_manager = manager; }
    void HandleCheckboxClick();
    void Action() override { HandleCheckboxClick(); }

private:
    LCocoaListViewManager* m_manager = nullptr; // not retained
};

// The button of a clickable cell: borderless, its text and image. A drag
// out of it hands the press to the list.
class LCocoaListViewClickableButton : public PButton, public LListViewCellPlace {
public:
    explicit LCocoaListViewClickableButton(PRect rect);
    void SetListViewManager(LCocoaListViewManager* manager) { m_manager = manager; }
    void MouseDown(PEvent* event) override;
    void MouseDragged(PEvent* event) override;
    void MouseUp(PEvent* event) override;

private:
    POutlineView* List() const;

    LCocoaListViewManager* m_manager = nullptr; // not retained
    bool m_tracking = false;
    bool m_handedOff = false;
};

// The pull-down of a pull-down cell: a choice goes to the manager.
class LCocoaListViewCellPullDown : public LCocoaPullDownListImpl, public LListViewCellPlace {
public:
    LCocoaListViewCellPullDown(PRect rect, LWindow* window) : LCocoaPullDownListImpl(rect, window) {}
    void SetListViewManager(LCocoaListViewManager* manager) { m_manager = manager; }
    void Action() override;

private:
    LCocoaListViewManager* m_manager = nullptr; // not retained
};

// The arrows of a spin cell, at the cell's right. A press first ends an
// edit of the list and takes the cell's value; the step goes to the
// manager.
class LCocoaListViewCellStepper : public PStepper, public LListViewCellPlace {
public:
    explicit LCocoaListViewCellStepper(PRect rect);
    void SetListViewManager(LCocoaListViewManager* manager) { m_manager = manager; }
    void MouseDown(PEvent* event) override;

private:
    static void Stepped(PStepper* stepper, void* context);

    LCocoaListViewManager* m_manager = nullptr; // not retained
};

// The input laid over a text cell while it is edited.
class LCocoaListViewCellField : public LCocoaOutlineViewTextField, public LListViewCellPlace {
public:
    LCocoaListViewCellField(LWindow* window, LCocoaListViewManager* manager);
    void ForgetManager() { m_manager = nullptr; }
    // A new edit: the next change is its first.
    void Restart() { m_changed = false; }
    void TextDidChange() override;
    void TextDidEndEditing() override;

private:
    LCocoaListViewManager* m_manager; // not retained
    bool m_changed = false;
};

// The combo box of a combo-box cell.
class LCocoaListViewCellComboBox : public LCocoaComboBoxImpl, public LListViewCellPlace {
public:
    LCocoaListViewCellComboBox(PRect rect, LWindow* window);
    // Its list opening and closing go to the manager.
    void SetListViewManager(LCocoaListViewManager* manager) { m_manager = manager; }

protected:
    ~LCocoaListViewCellComboBox() override;

private:
    static void Notified(void* context, const char* name, PObject* object);

    LCocoaListViewManager* m_manager = nullptr; // not retained
};
