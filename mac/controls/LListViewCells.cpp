/*
 * Puts live controls over the cells of a report list and turns what the user does with them into
 * handler calls. A column's kind decides which control its cells get; a layout pass makes controls
 * for the rows in sight, refreshes them from the row models and drops the rest. A control
 * remembers its tree node and column identifier, not a row number, and CellOfView turns that place
 * back into a row and data column when an event comes in. One shared text field edits the typed
 * cells. The same manager runs row drags, from the first move past the threshold to the drop.
 * Handlers and manager point at each other without references, so whichever goes first has to
 * clear the other's pointer.
 */
#include "mac/controls/LListViewCells.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mac/controls/LComboBox.h"
#include "mac/controls/LControls.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LScrollView.h"
#include "platform/drawing/PFont.h"
#include "platform/windows/PMouseEvent.h"
#include "platform/core/PNotificationCenter.h"
#include "platform/windows/PPasteboard.h"
#include "platform/controls/PScrollView.h"
#include "platform/windows/PWindow.h"

// The check-box column is told apart by this identifier, not by a column kind, so
// OutlineCellForColumn, CellViewAt and LayoutCellViews compare against it before they look at the
// kind.
const char kLListViewCheckboxColumnId[] = "LV_CHECKBOX_COLUMN";
const char kLListViewRowPasteboardType[] = "reriru.duveziz.LCocoaListViewRowModel";

// State of the one drag that can run at a time, shared by the whole class. These are plain
// pointers without references: DraggingSessionWillBegin sets them, the manager's own reference
// keeps the session alive, and DragSessionFinished clears them before the manager gives that
// reference up.
LListViewDragHandler* LListViewDragHandler::pCurrentHandler = nullptr;
PObject* LListViewDragHandler::dragSession = nullptr;
LCocoaListViewImpl* LListViewDragHandler::draggedListview = nullptr;

namespace {

// Column identifiers compare by their text; a missing one matches none.
bool LListCellsSameId(const char* a, const char* b)
{
    return a && b && std::strcmp(a, b) == 0;
}

// A press must travel this far before it drags rows.
constexpr double kLListDragThreshold = 4;
constexpr double kLListCheckColumnWidth = 20;
constexpr double kLListCheckWidth = 14;

// Null both when the window has no list with the id and when the list has no manager yet; the
// callers then leave without binding anything.
LCocoaListViewManager* LListCellsManagerOf(const LWindow& window, int id)
{
    auto* list = window.ScrollableControlGetImplById<LCocoaListViewImpl>(id);
    return list ? list->GetManager() : nullptr;
}

// Editable text is missing here on purpose of layout: those cells have no control of their own and
// borrow the shared cell field while they are edited.
bool LListKindHasView(uint32_t kind)
{
    return kind == kLLVColumnPullDown || kind == kLLVColumnComboBox || kind == kLLVColumnClickable ||
           kind == kLLVColumnSpin;
}

// Controls that show the cell's text themselves; a spin cell's arrows
// leave it to the list.
bool LListKindShowsText(uint32_t kind)
{
    return LListKindHasView(kind) && kind != kLLVColumnSpin;
}

// The kinds that open the shared cell field. A spin cell is in both groups: it has arrows as its
// control and can be typed into beside them.
bool LListKindIsTyped(uint32_t kind)
{
    return kind == kLLVColumnEditable || kind == kLLVColumnSpin;
}

constexpr double kLListStepperWidth = 13;

// Follows the parent links upwards, so a node taken out of the tree fails the test. A null node,
// or the root itself, gives false.
bool LListIsBelow(PTreeNode* node, PTreeNode* root)
{
    for (PTreeNode* p = node ? node->GetParentNode() : nullptr; p; p = p->GetParentNode())
        if (p == root)
            return true;
    return false;
}

PPoint LListScreenPointOf(PView* view, PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    PWindow* window = view ? view->GetWindow() : nullptr;
    if (!mouse || !window)
        return PPoint{};
    // The window converts rectangles, so the point travels as a 1 by 1 rectangle and its origin is
    // the answer.
    return window->ConvertRectToScreen(PRectMake(mouse->GetLocationInWindow().x, mouse->GetLocationInWindow().y, 1, 1))
        .origin;
}

} // namespace

// --- handlers ---

LListViewDropDownHandler::~LListViewDropDownHandler()
{
    // The manager keeps plain pointers to its handlers; without this call it would go on calling a
    // destroyed object.
    if (m_manager)
        m_manager->ForgetHandler(this);
}

void LListViewDropDownHandler::LVDropDownHandlerInitFromWindow(const LWindow& window, int id,
                                                               const LVDropDownCol* columns)
{
    // With no such list nothing changes, and an earlier binding stands.
    LCocoaListViewManager* manager = LListCellsManagerOf(window, id);
    if (!manager)
        return;
    // A handler belongs to one manager at a time. The destructor tells only the current one, so a
    // former manager must be told here or it would keep a dangling pointer.
    if (m_manager && m_manager != manager)
        m_manager->ForgetHandler(this);
    m_manager = manager;
    manager->NoteBoundHandler(this);
    manager->SetDropDownColumnsHandler(this);
    manager->SetDropDownColumns(columns);
}

void LListViewDropDownHandler::LVDropDownAddString(const char* text)
{
    // Works while a menu or combo-box list is open, which is the time of the EvLVDropDownInitData
    // call; at other times the text is dropped. Empty texts are dropped too, and an open pull-down
    // goes before an open combo box.
    if (!m_manager || !text || !text[0])
        return;
    if (LCocoaPullDownListImpl* pdl = m_manager->GetOpenedPDL())
        pdl->AddItem(text);
    else if (LCocoaComboBoxImpl* box = m_manager->GetOpenedComboBox(); box && box->GetManager())
        box->GetManager()->AddItem(text);
}

void LListViewExtColumnHandler::LVExtColumnHandlerInitFromWindow(LWindow& window, int id, const LVExtCol* columns,
                                                                 bool)
{
    LCocoaListViewManager* manager = LListCellsManagerOf(window, id);
    if (!manager)
        return;
    if (m_manager && m_manager != manager)
        m_manager->ForgetHandler(this);
    m_manager = manager;
    manager->NoteBoundHandler(this);
    manager->SetExtendedColumnsHandler(this);
    manager->SetExtColumns(columns);
}

void LListViewExtColumnHandler::LVExtColumnHandlerSetSpinRange(LWindow& window, int id, int column, double min,
                                                               double max, double step)
{
    // The range goes to the manager of the list with the id, whether or not this handler is bound
    // to it; SetSpinRange turns down unknown columns and reversed ranges.
    if (LCocoaListViewManager* manager = LListCellsManagerOf(window, id))
        manager->SetSpinRange(column, min, max, step);
}

void LListViewExtColumnHandler::LVExtColumnHandlerInitDropDownHandlerFromWindow(LWindow& window, int id,
                                                                                const LVExtCol* columns)
{
    if (!columns || !LListCellsManagerOf(window, id))
        return;
    LVector<LVDropDownCol> table;
    for (const LVExtCol* c = columns; c->column >= 0; ++c)
        if (c->kind == kLLVColumnPullDown || c->kind == kLLVColumnComboBox)
            table.Add(LVDropDownCol{c->column, false});
    // A table without such columns leaves the drop-down binding as it was.
    if (table.IsEmpty())
        return;
    // SetDropDownColumns reads up to a negative column, so the built table needs this end mark. It
    // may be a local, since the manager takes the kinds out of it during the call and keeps no
    // pointer to it.
    table.Add(LVDropDownCol{-1, false});
    LVDropDownHandlerInitFromWindow(window, id, &table[0]);
}

LListViewDragHandler::~LListViewDragHandler()
{
    // A handler destroyed in the middle of a drag must not stay behind as the class-wide current
    // one.
    if (pCurrentHandler == this)
        DragSessionFinished();
    if (m_manager)
        m_manager->ForgetHandler(this);
}

void LListViewDragHandler::LVDragInit(LWindow& window, int id)
{
    LCocoaListViewManager* manager = LListCellsManagerOf(window, id);
    if (!manager) {
        m_listId = -1;
        return;
    }
    if (m_manager && m_manager != manager)
        m_manager->ForgetHandler(this);
    m_listId = id;
    m_manager = manager;
    manager->NoteBoundHandler(this);
    manager->SetLvDragHandler(this);
}

void LListViewDragHandler::LVDragDestroy(LWindow&, int)
{
    // Both arguments are ignored: the handler leaves whichever manager it is bound to. A second
    // call finds m_manager null and stops after setting the id.
    m_listId = -1;
    if (!m_manager)
        return;
    m_manager->ForgetHandler(this);
    m_manager = nullptr;
}

void LListViewDragHandler::DragSessionFinished()
{
    // Drag sources keep no session of their own here: forgetting the
    // class-wide state is all there is.
    pCurrentHandler = nullptr;
    dragSession = nullptr;
    draggedListview = nullptr;
}

// --- the dragging session ---

LCocoaListViewDraggingSession::LCocoaListViewDraggingSession(LCocoaListViewImpl* list)
    : m_list(list), m_pasteboard(new PPasteboard("Drag"))
{
    // A marker only: the manager knows the rows.
    unsigned long count = 0;
    const char* const* types = LCocoaListViewRowModel::WritableTypesForPasteboard(count);
    for (unsigned long i = 0; i < count; ++i) {
        // The value is written by its length, without the terminating zero.
        const char* value = LCocoaListViewRowModel::PasteboardPropertyListForType(types[i]);
        m_pasteboard->PutItemFlavor(1, types[i], value, std::strlen(value));
    }
}

const char* const* LCocoaListViewRowModel::WritableTypesForPasteboard(unsigned long& count)
{
    // Static, so that the returned array stays valid after the call.
    static const char* const types[] = {kLListViewRowPasteboardType};
    count = 1;
    return types;
}

LCocoaListViewDraggingSession::~LCocoaListViewDraggingSession()
{
    // Gives back the reference made with new in the constructor. The list is not retained by the
    // session, so there is nothing to release for it.
    m_pasteboard->Release();
}

// --- cell places ---

LListViewCellPlace::~LListViewCellPlace()
{
    if (m_node)
        m_node->Release();
}

void LListViewCellPlace::SetCellPlace(PTreeNode* node, const char* columnId)
{
    // The new node is retained before the old one is released; the other order could destroy the
    // node when the same one is set again. Passing null clears the place, after which CellOfView
    // finds no cell for the view.
    if (node)
        node->Retain();
    if (m_node)
        m_node->Release();
    m_node = node;
    m_columnId.Set(columnId);
}

// --- the check box ---

LCocoaListViewCheckButton::LCocoaListViewCheckButton(PRect rect, LWindow* window) : LCocoaButtonImpl(rect, window)
{
    SetTypeCheckBox();
    SetText("");
}

LCocoaOutlineViewRowModel* LCocoaListViewCheckButton::GetRow() const
{
    // Looked up through the node at each call, so the box still belongs to its row after rows were
    // inserted or sorted.
    return LCocoaOutlineViewManager::RowModelOf(GetCellNode());
}

void LCocoaListViewCheckButton::HandleCheckboxClick()
{
    // The row model takes the state before the command goes out. It also has to hold it for later,
    // because a box that scrolls out of sight is dropped and a new one is set from the model.
    if (LCocoaOutlineViewRowModel* row = GetRow())
        row->SetCheckboxState(GetState() == PButtonStateOn);
    if (m_manager)
        m_manager->HandleCheckboxClick();
}

// --- the clickable cell ---

LCocoaListViewClickableButton::LCocoaListViewClickableButton(PRect rect) : PButton(rect)
{
    SetBezelStyle(PBezelStyleNone);
    SetImageScaling(PImageScaleNone);
    SetImagePosition(PImagePositionLeft);
    SetAlignment(0);
}

POutlineView* LCocoaListViewClickableButton::List() const
{
    // The list is the superview CellViewAt gave the button. Once the button is taken out of it
    // this is null and the forwarded events go nowhere.
    return dynamic_cast<POutlineView*>(GetSuperview());
}

void LCocoaListViewClickableButton::MouseDown(PEvent* event)
{
    // A press has one of two owners: m_tracking means the button will report a click, m_handedOff
    // means the list gets the remaining events. A plain press is kept from the list, so the list
    // does not see it unless the mouse is dragged out.
    m_tracking = false;
    m_handedOff = false;
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (mouse && mouse->GetModifierFlags() & (PEventModifierFlagShift | PEventModifierFlagCommand)) {
        // The list extends its selection.
        m_handedOff = true;
        if (POutlineView* list = List())
            list->MouseDown(event);
        return;
    }
    m_tracking = true;
}

void LCocoaListViewClickableButton::MouseDragged(PEvent* event)
{
    if (m_handedOff) {
        if (POutlineView* list = List())
            list->MouseDragged(event);
        return;
    }
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!m_tracking || !mouse)
        return;
    // Mouse events carry window coordinates; a null source view stands for the window.
    const PPoint p = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    const PRect b = GetBounds();
    // The left and top edges count as inside, the right and bottom ones as outside: with bounds
    // 100 wide starting at 0, x = 99.5 is still the button's and x = 100 hands the press over.
    if (p.x >= b.origin.x && p.y >= b.origin.y && p.x < b.origin.x + b.size.width && p.y < b.origin.y + b.size.height)
        return;
    // Dragging out of the button is the list's press.
    m_tracking = false;
    m_handedOff = true;
    // The list has not seen this press begin, so it first gets a left press with a click count of
    // 1 at the present point and then the drag itself. Adopt takes over the reference from new, so
    // the made event goes at the end of the block.
    if (POutlineView* list = List()) {
        PRef<PMouseEvent> down = PRef<PMouseEvent>::Adopt(new PMouseEvent(
            PEventType::LeftMouseDown, mouse->GetWindow(), mouse->GetLocationInWindow(), mouse->GetModifierFlags(), 1));
        list->MouseDown(down.Get());
        list->MouseDragged(event);
    }
}

void LCocoaListViewClickableButton::MouseUp(PEvent* event)
{
    if (m_handedOff) {
        // Cleared before forwarding, so the button is ready for a new press whatever the list does
        // with this one.
        m_handedOff = false;
        if (POutlineView* list = List())
            list->MouseUp(event);
        return;
    }
    if (!m_tracking)
        return;
    m_tracking = false;
    // Wherever the mouse is now.
    PRef<PView> keep;
    // The click handler may delete rows or lay the list out again, which drops this button; the
    // reference keeps the object alive until the method returns.
    keep.Set(this);
    if (m_manager)
        m_manager->HandleCellClick(this);
}

// --- the pull-down cell ---

void LCocoaListViewCellPullDown::Action()
{
    if (m_manager)
        m_manager->HandlePDLItemSelection(this);
}

// --- the spin cell's arrows ---

LCocoaListViewCellStepper::LCocoaListViewCellStepper(PRect rect) : PStepper(rect)
{
    // At an end of the range the value stays put instead of jumping to the other end.
    SetValueWraps(false);
    SetAction(&Stepped, this);
}

void LCocoaListViewCellStepper::MouseDown(PEvent* event)
{
    // StepperWillStep can end an edit, and the handler's answer to that can drop this view or the
    // manager. Both are held so that the press can still be carried out.
    PRef<PView> keep;
    keep.Set(this);
    if (m_manager) {
        PRef<LCocoaListViewManager> manager;
        manager.Set(m_manager);
        manager->StepperWillStep(this);
    }
    // Has to come after StepperWillStep: the step starts from the value the arrows hold, and that
    // call has just set it from the cell.
    PStepper::MouseDown(event);
}

void LCocoaListViewCellStepper::Stepped(PStepper*, void* context)
{
    // The context is the stepper itself, as given to SetAction. Dropped arrows have a null manager
    // and report nothing.
    auto* stepper = static_cast<LCocoaListViewCellStepper*>(context);
    if (!stepper->m_manager)
        return;
    PRef<LCocoaListViewManager> manager;
    manager.Set(stepper->m_manager);
    manager->HandleCellStep(stepper);
}

// --- the combo-box cell ---

LCocoaListViewCellComboBox::LCocoaListViewCellComboBox(PRect rect, LWindow* window) : LCocoaComboBoxImpl(rect, window)
{
    // Both registrations name this box as the sender, so the notifications of other boxes do not
    // arrive here. The context is the box too, which lets the destructor remove both at once.
    PNotificationCenter& centre = PNotificationCenter::GetDefault();
    centre.AddObserver(kLComboBoxWillPopUpNotification, this, &Notified, this);
    centre.AddObserver(kLComboBoxWillDismissNotification, this, &Notified, this);
}

LCocoaListViewCellComboBox::~LCocoaListViewCellComboBox()
{
    // Without this the notification centre would call Notified with a destroyed box.
    PNotificationCenter::GetDefault().RemoveObserversWithContext(this);
}

void LCocoaListViewCellComboBox::Notified(void* context, const char* name, PObject*)
{
    auto* box = static_cast<LCocoaListViewCellComboBox*>(context);
    if (!box->m_manager)
        return;
    PRef<LCocoaListViewManager> manager;
    manager.Set(box->m_manager);
    // Two names are registered, so whatever is not the pop-up is the dismissal.
    if (std::strcmp(name, kLComboBoxWillPopUpNotification) == 0)
        manager->ComboBoxWillPopUp(box);
    else
        manager->ComboBoxWillDismiss(box);
}

// --- the cell field ---

LCocoaListViewCellField::LCocoaListViewCellField(LWindow* window, LCocoaListViewManager* manager)
    : LCocoaOutlineViewTextField(window), m_manager(manager)
{
}

void LCocoaListViewCellField::TextDidChange()
{
    if (!m_manager)
        return;
    PRef<LCocoaListViewManager> manager;
    manager.Set(m_manager);
    // The first change of an edit begins it.
    if (!m_changed) {
        // Set before the call, so a change of the text made by the handler from inside it does not
        // begin the edit a second time.
        m_changed = true;
        manager->HandleBeginEditing(this);
    }
    manager->HandleEditChanging(this);
}

void LCocoaListViewCellField::TextDidEndEditing()
{
    // Ending an edit lets handlers run, and these may cause the manager to release the field; the
    // reference carries it through the lines below.
    PRef<PView> keep;
    keep.Set(this);
    if (m_manager) {
        PRef<LCocoaListViewManager> manager;
        manager.Set(m_manager);
        manager->HandleEndEditing(this);
    }
    SetHidden(true);
    // Comes after HandleEndEditing, which needs the place to tell the handler the row and column.
    // It also gives up the reference to the node, so a deleted row is not kept by a hidden field.
    SetCellPlace(nullptr, nullptr);
    if (PView* super = GetSuperview())
        super->SetNeedsDisplay(true);
}

// --- the manager: columns ---

// Columns carry no associated store: the manager keeps their kinds.
uint32_t LCocoaListViewManager::ColumnKind(PTableColumn* column) const
{
    // Entry i of m_kindColumns, m_kinds and m_spinRanges belongs to the same column. A null
    // column, or one without an entry, counts as plain text.
    for (uint64_t i = 0; column && i < m_kindColumns.GetCount(); ++i)
        if (m_kindColumns[i] == column)
            return m_kinds[i];
    return kLLVColumnText;
}

void LCocoaListViewManager::SetColumnKind(PTableColumn* column, uint32_t kind)
{
    if (!column)
        return;
    // A known column changes its kind alone and keeps its spin range, so the range may be set
    // before or after the kind.
    for (uint64_t i = 0; i < m_kindColumns.GetCount(); ++i)
        if (m_kindColumns[i] == column) {
            m_kinds[i] = kind;
            return;
        }
    // The reference keeps the address taken; otherwise a new column made at the place of a freed
    // one would inherit its kind. The three arrays must grow together, and a new entry starts with
    // the range 0 to 100, step 1.
    column->Retain();
    m_kindColumns.Add(column);
    m_kinds.Add(kind);
    m_spinRanges.Add(SpinRange{});
}

void LCocoaListViewManager::NoteBoundHandler(LListViewDropDownHandler* handler)
{
    // Lists a handler once however often it binds. The list is separate from the active handler
    // pointers: one that was replaced as the active handler still points at this manager and must
    // be reached when the manager goes.
    for (LListViewDropDownHandler* h : m_boundHandlers)
        if (h == handler)
            return;
    m_boundHandlers.Add(handler);
}

void LCocoaListViewManager::NoteBoundHandler(LListViewDragHandler* handler)
{
    for (LListViewDragHandler* h : m_boundDragHandlers)
        if (h == handler)
            return;
    m_boundDragHandlers.Add(handler);
}

void LCocoaListViewManager::SetExtColumns(const LVExtCol* columns)
{
    if (!m_list || !columns)
        return;
    bool editable = false;
    // The table ends at a negative column or at the first one the list does not have; entries
    // after that are not read.
    for (const LVExtCol* c = columns; c->column >= 0 && c->column < m_list->GetColumnCount(); ++c) {
        PTableColumn* column = m_list->GetColumnAt(c->column);
        column->SetEditable(LListKindIsTyped(c->kind));
        SetColumnKind(column, c->kind);
        editable = editable || LListKindIsTyped(c->kind);
    }
    // One typed column is enough to make the list editable: pull-down, editable, clickable gives
    // true. A later table without a typed column turns it off again.
    m_list->SetEditable(editable);
    m_list->LayoutCellViews();
    // Besides the new controls the drawn cells change, since OutlineCellForColumn blanks the text
    // of those whose control shows it.
    m_list->SetNeedsDisplay(true);
}

void LCocoaListViewManager::SetDropDownColumns(const LVDropDownCol* columns)
{
    if (!m_list || !columns)
        return;
    for (const LVDropDownCol* c = columns; c->column >= 0 && c->column < m_list->GetColumnCount(); ++c)
        SetColumnKind(m_list->GetColumnAt(c->column), kLLVColumnPullDown);
    m_list->LayoutCellViews();
    m_list->SetNeedsDisplay(true);
}

void LCocoaListViewManager::ForgetHandler(const void* handler)
{
    if (!handler)
        return;
    // One address may hold several roles, so each of the four is compared. The handler's own
    // m_manager is left alone; the caller clears or replaces it.
    if (m_extColumnsHandler == handler)
        m_extColumnsHandler = nullptr;
    if (m_dropDownHandler == handler)
        m_dropDownHandler = nullptr;
    if (m_dragHandler == handler)
        m_dragHandler = nullptr;
    if (m_editHandler == handler)
        m_editHandler = nullptr;
    // i runs one above the index, so the unsigned counter can stop at 0 without wrapping.
    // Forgetting B in A, B, C: at i = 2 C moves from index 2 to 1 and the count falls from 3 to 2.
    for (uint64_t i = m_boundHandlers.GetCount(); i > 0; --i)
        if (m_boundHandlers[i - 1] == handler) {
            for (uint64_t j = i; j < m_boundHandlers.GetCount(); ++j)
                m_boundHandlers[j - 1] = m_boundHandlers[j];
            m_boundHandlers.SetCount(m_boundHandlers.GetCount() - 1);
        }
    for (uint64_t i = m_boundDragHandlers.GetCount(); i > 0; --i)
        if (m_boundDragHandlers[i - 1] == handler) {
            for (uint64_t j = i; j < m_boundDragHandlers.GetCount(); ++j)
                m_boundDragHandlers[j - 1] = m_boundDragHandlers[j];
            m_boundDragHandlers.SetCount(m_boundDragHandlers.GetCount() - 1);
        }
}

void LCocoaListViewManager::ReleaseCells()
{
    // Replaced handlers are reached as well as the active one. The test leaves a handler alone
    // that meanwhile points at another manager.
    for (LListViewDropDownHandler* handler : m_boundHandlers)
        if (handler->m_manager == this)
            handler->m_manager = nullptr;
    for (LListViewDragHandler* handler : m_boundDragHandlers)
        if (handler->m_manager == this)
            handler->m_manager = nullptr;
    m_boundHandlers.SetCount(0);
    m_boundDragHandlers.SetCount(0);
    // Returns the references SetColumnKind took; the three parallel arrays are emptied together.
    for (PTableColumn* column : m_kindColumns)
        column->Release();
    m_kindColumns.SetCount(0);
    m_kinds.SetCount(0);
    m_spinRanges.SetCount(0);
    m_extColumnsHandler = nullptr;
    m_dropDownHandler = nullptr;
    m_editHandler = nullptr;
    // Must run while m_dragHandler is still set, as it is compared with the class-wide handler to
    // tell whether the running drag is this list's.
    if (m_dragHandler && LListViewDragHandler::pCurrentHandler == m_dragHandler)
        LListViewDragHandler::DragSessionFinished();
    m_dragHandler = nullptr;
    ResetDraggingSession();
    // With false the controls stay where they are in the list, but they lose their manager and the
    // references held here.
    RemoveCellViews(false);
}

bool LCocoaListViewManager::CellOfView(PView* view, int& row, int& column) const
{
    // Both results are -1 until found, and one may be found without the other: a control whose
    // identifier is not among the manager's column ids gives a valid row, column -1 and false.
    row = column = -1;
    auto* place = dynamic_cast<LListViewCellPlace*>(view);
    if (!place || !place->GetCellNode())
        return false;
    // Asked of the node now and not stored, so the answer is right after sorting, inserting and
    // deleting. The column is the index among the manager's ids, not the position on screen.
    row = IndexOfNode(place->GetCellNode());
    const char* id = place->GetCellColumnId();
    for (unsigned long i = 0; id && i < GetColumnIdCount(); ++i)
        if (std::strcmp(GetColumnId(i), id) == 0)
            column = int(i);
    return row >= 0 && column >= 0;
}

void LCocoaListViewManager::OutlineCellForColumn(POutlineView* view, PTableColumn* column, PObject* item, long row,
                                                 POutlineCell& cell)
{
    if (column && std::strcmp(column->GetIdentifier(), kLListViewCheckboxColumnId) == 0)
        return;
    // The base fills the cell first; the blanking below would be overwritten if it came earlier.
    LCocoaOutlineViewManager::OutlineCellForColumn(view, column, item, row, cell);
    // Their controls show these cells.
    if (LListKindShowsText(ColumnKind(column))) {
        cell.SetText("");
        cell.image = nullptr;
    }
}

// --- the manager: cell views ---

PView* LCocoaListViewManager::CellViewAt(long row, long position, bool make)
{
    // Takes a shown row and a column position. It finds the cell's control or, with make, creates
    // it, then brings its content, frame and enabled state up to date. Null means the row is out
    // of range or has no model, the column has no controls, or none exists and make is false.
    if (!m_list || row < 0 || row >= m_list->GetNumberOfRows())
        return nullptr;
    PTableColumn* column = m_list->GetColumnAt(position);
    auto* node = dynamic_cast<PTreeNode*>(m_list->ItemAtRowShown(row));
    auto* model = dynamic_cast<LCocoaListViewRowModel*>(RowModelOf(node));
    if (!column || !model)
        return nullptr;
    const char* id = column->GetIdentifier();
    const bool checkColumn = std::strcmp(id, kLListViewCheckboxColumnId) == 0;
    const uint32_t kind = ColumnKind(column);
    if (!checkColumn && !LListKindHasView(kind))
        return nullptr;
    PView* view = nullptr;
    // Matched by node and identifier, so a control stays with its cell when rows are sorted or
    // columns are moved.
    for (PView* v : m_cellViews) {
        auto* place = dynamic_cast<LListViewCellPlace*>(v);
        if (place && place->GetCellNode() == node && LListCellsSameId(id, place->GetCellColumnId()))
            view = v;
    }
    LCocoaOutlineViewItemModel* item = model->ItemForColumn(id);
    const char* text = item ? item->GetText() : nullptr;
    LWindow* window = GetLlibWindow();
    // A provisional size; the real frame is set near the end of the method.
    const PRect initial = PRectMake(0, 0, m_list->GetFrame().size.width, 1);
    if (checkColumn) {
        auto* button = dynamic_cast<LCocoaListViewCheckButton*>(view);
        if (!button && make) {
            button = new LCocoaListViewCheckButton(PRectMake(0, 0, kLListCheckWidth, 1), window);
            button->SetCellPlace(node, id);
            button->SetListViewManager(this);
            view = button;
        }
        if (button) {
            // Set at each call, so a box that was dropped and made anew shows the state the row
            // kept.
            button->SetState(model->GetCheckboxState() ? PButtonStateOn : PButtonStateOff);
            button->SetHidden(!model->GetShowCheckBox());
        }
    } else if (kind == kLLVColumnPullDown) {
        auto* pdl = dynamic_cast<LCocoaListViewCellPullDown*>(view);
        if (!pdl && make) {
            pdl = new LCocoaListViewCellPullDown(initial, window);
            pdl->SetCellPlace(node, id);
            pdl->SetListViewManager(this);
            pdl->SetBezelStyle(PBezelStyleNone);
            pdl->SetMenuDelegate(this);
            // This item is a filler until the menu opens; MenuWillOpen then deletes the items and
            // lets the handler supply new ones.
            if (text && text[0])
                pdl->AddItem(text);
            view = pdl;
        }
        // The list shows the cell's text; an open menu keeps its own.
        if (pdl && pdl != m_openedPDL)
            pdl->SetTitle(text ? text : "");
    } else if (kind == kLLVColumnComboBox) {
        auto* box = dynamic_cast<LCocoaListViewCellComboBox*>(view);
        // The cell's text goes into the box when it is made and not on later passes, unlike the
        // title of a pull-down or a clickable cell.
        if (!box && make) {
            box = new LCocoaListViewCellComboBox(initial, window);
            box->SetCellPlace(node, id);
            auto* boxManager = new LCocoaComboBoxManager(box, nullptr);
            box->SetManager(boxManager);
            boxManager->Release();
            box->SetStringValueQuietly(text ? text : "");
            // Set after the text, since Notified does nothing while the box has no manager.
            box->SetListViewManager(this);
            view = box;
        }
    } else if (kind == kLLVColumnClickable) {
        auto* button = dynamic_cast<LCocoaListViewClickableButton*>(view);
        if (!button && make) {
            button = new LCocoaListViewClickableButton(initial);
            button->SetCellPlace(node, id);
            button->SetListViewManager(this);
            view = button;
        }
        if (button) {
            button->SetButtonTitle(text ? text : "");
            PImage* image = item && item->GetCanShowImage() ? item->GetImage() : nullptr;
            // A cell of the first data column without an image of its own falls back to the image
            // at index 0; other columns show none.
            if (!image && m_list->ColumnWithIdentifier(GetColumn0Id() ? GetColumn0Id() : "") == position)
                image = GetImageAt(0);
            button->SetImage(image);
        }
    } else if (kind == kLLVColumnSpin) {
        auto* stepper = dynamic_cast<LCocoaListViewCellStepper*>(view);
        if (!stepper && make) {
            stepper = new LCocoaListViewCellStepper(PRectMake(0, 0, kLListStepperWidth, 1));
            stepper->SetCellPlace(node, id);
            stepper->SetListViewManager(this);
            view = stepper;
        }
        if (stepper)
            SyncStepper(stepper);
    }
    if (!view)
        return nullptr;
    // True for a control just made. m_cellViews takes over the reference from new without a
    // further retain, and DropCellView or RemoveCellViews gives it back.
    if (view->GetSuperview() != m_list) {
        m_list->AddSubview(view);
        m_cellViews.Add(view); // the reference made above
    }
    const PRect cell = m_list->FrameOfCellAtColumn(position, row);
    // The check box is centred: in a cell 20 wide its 14 leave 6, so it starts 3 in. Arrows sit at
    // the right edge: in a cell 60 wide they start at 47 and take 13, while in one 10 wide they
    // start at 0 and are cut to 10.
    if (checkColumn)
        view->SetFrame(PRectMake(cell.origin.x + std::max(0.0, (cell.size.width - kLListCheckWidth) / 2),
                                 cell.origin.y, kLListCheckWidth, cell.size.height));
    else if (kind == kLLVColumnSpin)
        view->SetFrame(PRectMake(cell.origin.x + std::max(0.0, cell.size.width - kLListStepperWidth), cell.origin.y,
                                 std::min(kLListStepperWidth, cell.size.width), cell.size.height));
    else
        view->SetFrame(cell);
    if (view->RespondsToEnabled())
        view->SetEnabled(m_list->IsEnabled());
    return view;
}

void LCocoaListViewManager::LayoutCellViews()
{
    if (!m_list)
        return;
    // Controls used in this pass get its number, so one with an older number is recognised below
    // as no longer needed.
    const uint64_t pass = ++m_layoutPass;
    // Controls for the rows in sight only, as the platform's tables make
    // cell views.
    long first = 0, last = m_list->GetNumberOfRows() - 1;
    // With rows 20 high and the visible part from y = 200 to 300, the rows at y = 200 and y = 299
    // are 10 and 14. When the rows end above the lower edge, bottom is negative and last stays the
    // final row. Outside a clip view the whole list is laid out.
    if (auto* clip = dynamic_cast<PClipView*>(m_list->GetSuperview())) {
        const PRect visible = clip->GetBounds();
        const long top = m_list->RowAtPoint(PPointMake(0, visible.origin.y));
        const long bottom = m_list->RowAtPoint(PPointMake(0, visible.origin.y + visible.size.height - 1));
        first = std::max(0L, top);
        if (bottom >= 0)
            last = bottom;
    }
    for (long position = 0; position < m_list->GetColumnCount(); ++position) {
        PTableColumn* column = m_list->GetColumnAt(position);
        const bool checkColumn = std::strcmp(column->GetIdentifier(), kLListViewCheckboxColumnId) == 0;
        // A column that was hidden or changed to plain text is skipped, so its controls keep their
        // old pass number and go below.
        if (column->IsHidden() || (!checkColumn && !LListKindHasView(ColumnKind(column))))
            continue;
        for (long row = first; row <= last; ++row)
            if (auto* place = dynamic_cast<LListViewCellPlace*>(CellViewAt(row, position, true)))
                place->SetLayoutPass(pass);
    }
    // The others go, but for one whose menu or list is open; their state
    // lives in the rows.
    for (uint64_t i = m_cellViews.GetCount(); i > 0; --i) {
        // The walk goes from the end because DropCellView moves later entries down; those have
        // been looked at already.
        PView* view = m_cellViews[i - 1];
        auto* place = dynamic_cast<LListViewCellPlace*>(view);
        if (place->GetLayoutPass() == pass)
            continue;
        if (view == m_openedPDL || view == m_openedComboBox) {
            // The open control is needed by the running menu, so it is kept even when scrolled out
            // of sight and merely hidden once its row has left the tree. The first pass after it
            // closes can drop it.
            view->SetHidden(!LListIsBelow(place->GetCellNode(), m_root));
            continue;
        }
        DropCellView(i - 1);
    }
    // A running edit moves with its cell when columns are resized or rows shift. If the row or
    // column is not shown now, the field keeps its last frame.
    if (m_cellField && !m_cellField->IsHidden()) {
        const long row = m_list->RowForItem(m_cellField->GetCellNode());
        const long position = m_list->ColumnWithIdentifier(m_cellField->GetCellColumnId());
        if (row >= 0 && position >= 0)
            m_cellField->SetFrame(CellEditorFrame(position, row));
    }
}

void LCocoaListViewManager::DropCellView(uint64_t index)
{
    // Closes the gap in the array first, so that code run by the removal from the superview does
    // not find the entry any more.
    PView* view = m_cellViews[index];
    for (uint64_t j = index + 1; j < m_cellViews.GetCount(); ++j)
        m_cellViews[j - 1] = m_cellViews[j];
    m_cellViews.SetCount(m_cellViews.GetCount() - 1);
    // A handler call further up may still hold a reference to the control. It can then live on
    // after the release below, so its way back to the manager has to be cut.
    if (auto* pdl = dynamic_cast<LCocoaListViewCellPullDown*>(view)) {
        pdl->SetListViewManager(nullptr);
        pdl->SetMenuDelegate(nullptr);
    } else if (auto* check = dynamic_cast<LCocoaListViewCheckButton*>(view))
        check->SetListViewManager(nullptr);
    else if (auto* click = dynamic_cast<LCocoaListViewClickableButton*>(view))
        click->SetListViewManager(nullptr);
    else if (auto* box = dynamic_cast<LCocoaListViewCellComboBox*>(view))
        box->SetListViewManager(nullptr);
    else if (auto* stepper = dynamic_cast<LCocoaListViewCellStepper*>(view))
        stepper->SetListViewManager(nullptr);
    view->RemoveFromSuperview();
    view->Release();
}

void LCocoaListViewManager::RemoveCellViews(bool removeViews)
{
    // The same unbinding as in DropCellView, for the whole array at once. The entries stay in
    // place during the walk and the count is set to 0 after it.
    for (PView* view : m_cellViews) {
        if (auto* box = dynamic_cast<LCocoaListViewCellComboBox*>(view))
            box->SetListViewManager(nullptr);
        if (auto* pdl = dynamic_cast<LCocoaListViewCellPullDown*>(view)) {
            pdl->SetListViewManager(nullptr);
            pdl->SetMenuDelegate(nullptr);
        } else if (auto* check = dynamic_cast<LCocoaListViewCheckButton*>(view))
            check->SetListViewManager(nullptr);
        else if (auto* click = dynamic_cast<LCocoaListViewClickableButton*>(view))
            click->SetListViewManager(nullptr);
        else if (auto* stepper = dynamic_cast<LCocoaListViewCellStepper*>(view))
            stepper->SetListViewManager(nullptr);
        if (removeViews)
            view->RemoveFromSuperview();
        view->Release();
    }
    m_cellViews.SetCount(0);
    // These point into the controls just released without holding a reference.
    m_openedPDL = nullptr;
    m_openedComboBox = nullptr;
    if (m_cellField) {
        // The field may live on as a subview of the list; without its manager its text events do
        // nothing but hide it.
        m_cellField->ForgetManager();
        if (removeViews)
            m_cellField->RemoveFromSuperview();
        m_cellField->Release();
        m_cellField = nullptr;
    }
}

// --- the manager: pull-down and combo-box cells ---

void LCocoaListViewManager::MenuWillOpen(PPopUpButton* button)
{
    PRef<LCocoaListViewManager> keep;
    keep.Set(this);
    // Ends a running edit, so its text has been reported before the handler is asked for items.
    // That report can have side effects on the manager, hence the reference taken above.
    if (PWindow* window = m_list ? m_list->GetWindow() : nullptr)
        window->MakeFirstResponder(nullptr);
    auto* pdl = dynamic_cast<LCocoaListViewCellPullDown*>(button);
    if (!m_dropDownHandler || !pdl || !m_list)
        return;
    int row, column;
    CellOfView(pdl, row, column);
    // Set before the handler is asked, because LVDropDownAddString finds the menu to fill through
    // this pointer.
    m_openedPDL = pdl;
    LOutlineText title;
    // Kept aside because the items, and with them the selection, are about to go.
    title.Set(pdl->GetTitle());
    pdl->DeleteAllItems();
    // The column comes before the row in this call, as in EvLVEditInitData;
    // EvLVDropDownSelectionChanged and the text calls take the row first.
    m_dropDownHandler->EvLVDropDownInitData(m_list->GetTag(), column, row);
    // The handler may have caused the cell controls to be removed, which clears m_openedPDL. The
    // pull-down may then be gone, so just the pointer is compared and nothing more is done with
    // it.
    if (m_openedPDL != pdl)
        return;
    pdl->SetTitle(title.GetOrEmpty());
    // The cell's present text becomes the selected item if the handler offered it. A text outside
    // the offered items selects nothing but still shows, as the title is set once more after
    // selecting.
    const int found = pdl->FindItem(title.GetOrEmpty());
    if (found >= 0)
        pdl->SelectAtIndex(found);
    else
        pdl->SelectItem(nullptr);
    pdl->SetTitle(title.GetOrEmpty());
}

void LCocoaListViewManager::MenuDidClose(PPopUpButton*)
{
    if (m_dropDownHandler)
        m_openedPDL = nullptr;
}

void LCocoaListViewManager::HandlePDLItemSelection(PView* sender)
{
    auto* pdl = dynamic_cast<LCocoaListViewCellPullDown*>(sender);
    if (!pdl || !m_dropDownHandler || !m_list)
        return;
    // The handler may change the rows in answer to the choice and so drop the control.
    PRef<PView> keep;
    keep.Set(pdl);
    pdl->UpdateTitle();
    int row, column;
    CellOfView(pdl, row, column);
    const int item = pdl->GetSelectedItem();
    LOutlineText title;
    title.Set(pdl->GetItemTitleAtIndex(item));
    m_dropDownHandler->EvLVDropDownSelectionChanged(m_list->GetTag(), row, column, item, title.GetOrEmpty());
}

void LCocoaListViewManager::ComboBoxWillPopUp(LCocoaComboBoxImpl* box)
{
    if (!box || !m_extColumnsHandler || !m_list)
        return;
    PRef<LCocoaListViewManager> keep;
    keep.Set(this);
    int row, column;
    CellOfView(box, row, column);
    // Set before the handler runs, for the same reason as with a pull-down: added strings go to
    // the box named here. The old items are deleted so that they do not pile up from one opening
    // to the next.
    m_openedComboBox = box;
    if (box->GetManager())
        box->GetManager()->DeleteAllItems();
    m_extColumnsHandler->EvLVDropDownInitData(m_list->GetTag(), column, row);
}

void LCocoaListViewManager::ComboBoxWillDismiss(LCocoaComboBoxImpl* box)
{
    // The dismissal of a box that is not the open one leaves the pointer alone.
    if (box == m_openedComboBox)
        m_openedComboBox = nullptr;
}

// --- the manager: editable and clickable cells ---

LCocoaListViewCellField* LCocoaListViewManager::GetCellField(bool make)
{
    // One field serves the whole list and is moved from cell to cell. It starts hidden, and the
    // reference from new is kept until RemoveCellViews.
    if (!m_cellField && make && m_list) {
        m_cellField = new LCocoaListViewCellField(GetLlibWindow(), this);
        m_cellField->SetHidden(true);
        m_list->AddSubview(m_cellField);
    }
    return m_cellField;
}

void LCocoaListViewManager::HandleBeginEditing(PView* field)
{
    if (!m_list)
        return;
    PRef<LCocoaListViewManager> keep;
    keep.Set(this);
    // The label handler hears of the edit by list id alone, so it is told before the cell is
    // known; the column handler is told only if the cell is found.
    if (m_editHandler)
        m_editHandler->EvLVLabelEditStart(m_list->GetTag());
    int row, column;
    auto* text = dynamic_cast<LCocoaTextField*>(field);
    if (!m_extColumnsHandler || !text || !text->GetText() || !CellOfView(field, row, column))
        return;
    m_extColumnsHandler->EvLVEditInitData(m_list->GetTag(), column, row);
    // Tested again because the call before may have unbound the handler or emptied the field.
    if (m_extColumnsHandler && text->GetText())
        m_extColumnsHandler->EvLVEditTextChanging(m_list->GetTag(), row, column, text->GetText());
}

void LCocoaListViewManager::HandleEditChanging(PView* field)
{
    int row, column;
    auto* text = dynamic_cast<LCocoaTextField*>(field);
    if (!m_list || !m_extColumnsHandler || !text || !CellOfView(field, row, column))
        return;
    LOutlineText now;
    now.Set(text->GetText());
    m_extColumnsHandler->EvLVEditTextChanging(m_list->GetTag(), row, column, now.GetOrEmpty());
}

void LCocoaListViewManager::TextFieldReceivedFocus(PView* field)
{
    // The text an edit starts with is reported like a change, so the handler knows it before the
    // first key.
    HandleEditChanging(field);
}

void LCocoaListViewManager::HandleEndEditing(PView* field)
{
    if (!m_list)
        return;
    PRef<LCocoaListViewManager> keep;
    keep.Set(this);
    auto* text = dynamic_cast<LCocoaTextField*>(field);
    LOutlineText edited;
    // Read before the handlers run, so both are given the same text even if the first one alters
    // the field.
    edited.Set(text ? text->GetText() : "");
    if (m_editHandler)
        m_editHandler->EvLVLabelEditEnd(m_list->GetTag(), edited.GetOrEmpty());
    int row, column;
    if (!m_extColumnsHandler || !CellOfView(field, row, column))
        return;
    LWindow* window = GetLlibWindow();
    // The text is reported and not written into the row here; a handler that accepts it has to
    // store it.
    m_extColumnsHandler->EvLVEditLostFocus(m_list->GetTag(), row, column, edited.GetOrEmpty(),
                                           window ? window->GetRootView() : nullptr);
}

void LCocoaListViewManager::HandleCellClick(PView* sender)
{
    int row, column;
    if (m_extColumnsHandler && CellOfView(sender, row, column))
        m_extColumnsHandler->EvLVClick(row, column);
}

void LCocoaListViewManager::ShowExtControl(int row, int column, bool click)
{
    if (!m_list || column < 0 || unsigned(column) >= GetColumnIdCount())
        return;
    PRef<LCocoaListViewManager> keep;
    keep.Set(this);
    // Done first, so that the position and the editor below refer to the rows as they are now.
    ReloadAndRestoreSelectionsNow();
    PTableColumn* c = ColumnOfData(column);
    const uint32_t kind = ColumnKind(c);
    // Typed kinds open the editor whatever click says. A clickable cell reports a click if click
    // is true, and the remaining kinds do nothing.
    if (LListKindIsTyped(kind)) {
        const long position = m_list->ColumnWithIdentifier(GetColumnId(unsigned(column)));
        m_list->EditItem(row, position);
        if (m_extColumnsHandler)
            m_extColumnsHandler->EvLVEditInitData(m_list->GetTag(), int(position), row);
    } else if (kind == kLLVColumnClickable && click && m_extColumnsHandler) {
        m_extColumnsHandler->EvLVClick(row, column);
    }
}

// --- the manager: spin cells ---

void LCocoaListViewManager::SetSpinRange(int column, double min, double max, double step)
{
    PTableColumn* c = column >= 0 ? ColumnOfData(column) : nullptr;
    // Written as a negated comparison so that a bound that is not a number is refused too. Equal
    // bounds are accepted.
    if (!c || !(min <= max))
        return;
    uint64_t i = 0;
    while (i < m_kindColumns.GetCount() && m_kindColumns[i] != c)
        ++i;
    // SetColumnKind appends to the three arrays, so index i, which was one past the end, now
    // exists. The column stays plain text until it is given a kind, and the range waits for it.
    if (i == m_kindColumns.GetCount())
        SetColumnKind(c, kLLVColumnText);
    // A step of zero, below zero or not a number becomes 1.
    m_spinRanges[i] = SpinRange{min, max, step > 0 ? step : 1};
    if (m_list)
        m_list->LayoutCellViews();
}

void LCocoaListViewManager::SyncStepper(LCocoaListViewCellStepper* stepper)
{
    int row, column;
    if (!stepper || !CellOfView(stepper, row, column))
        return;
    PTableColumn* c = ColumnOfData(column);
    // Stays at 0 to 100, step 1, for a column without an entry.
    SpinRange range;
    for (uint64_t i = 0; i < m_kindColumns.GetCount(); ++i)
        if (m_kindColumns[i] == c)
            range = m_spinRanges[i];
    // The limits go in before the value, so that the value meets the range of this column and not
    // an older one.
    stepper->SetMinValue(range.min);
    stepper->SetMaxValue(range.max);
    stepper->SetIncrement(range.step);
    // A text that is no number steps from the bottom of the range.
    char text[kLListTextBytes];
    GetItemText(text, row, column);
    char* end = nullptr;
    // The leading number counts: "12 pt" gives 12. With "abc" nothing is read and end stays at
    // text, and "1e999" gives infinity; both start from the lower end of the range.
    const double value = std::strtod(text, &end);
    stepper->SetDoubleValue(end != text && std::isfinite(value) ? value : range.min);
    stepper->SetEnabled(m_list && m_list->IsEnabled());
}

void LCocoaListViewManager::StepperWillStep(LCocoaListViewCellStepper* stepper)
{
    if (!m_list || !stepper)
        return;
    PRef<LCocoaListViewManager> keep;
    keep.Set(this);
    // A typed text counts before the step.
    if (m_cellField && m_cellField->IsBeingEdited())
        if (PWindow* window = m_list->GetWindow())
            window->MakeFirstResponder(m_list);
    int row, column;
    // The list is tested again, since the end of the edit runs handlers that may have taken it
    // away.
    if (!m_list || !CellOfView(stepper, row, column))
        return;
    const long shown = m_list->RowForItem(stepper->GetCellNode());
    // Pressing arrows in an unselected row makes it the only selected one. If the row is part of a
    // larger selection, that selection stays.
    if (shown >= 0 && !m_list->IsRowSelected(shown)) {
        LVector<long> rows;
        rows.Add(shown);
        m_list->SelectRowIndexes(rows, false);
    }
    // Last, so that a text just typed and stored by the handler is the value the step starts from.
    SyncStepper(stepper);
}

void LCocoaListViewManager::HandleCellStep(LCocoaListViewCellStepper* stepper)
{
    int row, column;
    if (!m_list || !CellOfView(stepper, row, column))
        return;
    PRef<PView> keepStepper;
    keepStepper.Set(stepper);
    char text[64];
    // Ten significant digits hide binary rounding: 0.1 + 0.2 gives "0.3", and 3.0 gives "3". The
    // longest result fits well into the 64 bytes.
    std::snprintf(text, sizeof text, "%.10g", stepper->GetDoubleValue());
    // The new value is offered to the handler and not stored here. If the handler leaves the cell
    // as it was, the sync below sets the arrows back.
    if (m_extColumnsHandler)
        m_extColumnsHandler->EvLVEditTextChanged(m_list->GetTag(), row, column, text);
    // The arrows show what the cell holds now, taken or not.
    SyncStepper(stepper);
}

PRect LCocoaListViewManager::CellEditorFrame(long position, long row) const
{
    if (!m_list)
        return PRect{};
    const PRect cell = m_list->FrameOfCellAtColumn(position, row);
    if (ColumnKind(m_list->GetColumnAt(position)) != kLLVColumnSpin)
        return cell;
    // The editor leaves the arrows free: a spin cell 60 wide gives a field of 47. A cell narrower
    // than the arrows gives width 0, not a negative one.
    return PRectMake(cell.origin.x, cell.origin.y, std::max(0.0, cell.size.width - kLListStepperWidth),
                     cell.size.height);
}

// --- the manager: the check-box column ---

void LCocoaListViewManager::SetHasCheckboxColumn(bool has)
{
    m_hasCheckboxColumn = has;
    // An existing column is found by its identifier, so a repeated call adds no second one.
    if (!has || !m_list || m_list->ColumnWithIdentifier(kLListViewCheckboxColumnId) >= 0)
        return;
    auto* column = new PTableColumn(kLListViewCheckboxColumnId);
    auto* cell = new LCocoaOutlineViewHeaderCell("", column, m_list);
    column->SetHeaderCell(cell);
    cell->Release();
    column->SetMinWidth(kLListCheckColumnWidth);
    column->SetMaxWidth(kLListCheckColumnWidth);
    // Equal minimum, maximum and width, together with no resizing, hold the column at 20.
    column->SetWidth(kLListCheckColumnWidth);
    column->SetResizingMask(0);
    column->SetEditable(false);
    m_list->AddTableColumn(column);
    column->Release();
    // New columns are appended, so this one is moved to the front. Data columns then stand one
    // position further right, which is why positions are looked up by identifier.
    m_list->MoveColumn(m_list->GetColumnCount() - 1, 0);
    m_list->Tile();
    m_list->LayoutCellViews();
}

void LCocoaListViewManager::ChangeCheckState(int row, bool check)
{
    if (!m_list || m_list->ColumnWithIdentifier(kLListViewCheckboxColumnId) < 0)
        return;
    LCocoaListViewRowModel* model = RowAtIndex(row);
    if (!model)
        return;
    model->SetCheckboxState(check);
    // If the row is not shown, CellViewAt gets a negative row and gives null, so the model alone
    // changes. No command is sent here; that is left to a click by the user.
    const long shown = m_list->RowForItem(model->GetTreeNode());
    if (auto* button = dynamic_cast<LCocoaListViewCheckButton*>(
            CellViewAt(shown, m_list->ColumnWithIdentifier(kLListViewCheckboxColumnId), true)))
        button->SetState(check ? PButtonStateOn : PButtonStateOff);
}

bool LCocoaListViewManager::IsRowChecked(int row) const
{
    // Without the column no row counts as checked, whatever its model holds.
    if (!m_list || m_list->ColumnWithIdentifier(kLListViewCheckboxColumnId) < 0)
        return false;
    LCocoaListViewRowModel* model = RowAtIndex(row);
    if (!model)
        return false;
    // The shown box, else the state it will show.
    for (PView* view : m_cellViews)
        if (auto* button = dynamic_cast<LCocoaListViewCheckButton*>(view); button && button->GetRow() == model)
            return button->GetState() == PButtonStateOn;
    return model->GetCheckboxState();
}

void LCocoaListViewManager::ShowCheck(int row, bool show)
{
    LCocoaListViewRowModel* model = RowAtIndex(row);
    if (!model)
        return;
    // The model keeps the setting for boxes made later; the loop below changes a box that exists
    // already and makes none.
    model->SetShowCheckBox(show);
    for (PView* view : m_cellViews)
        if (auto* button = dynamic_cast<LCocoaListViewCheckButton*>(view); button && button->GetRow() == model)
            button->SetHidden(!show || (m_list && m_list->RowForItem(model->GetTreeNode()) < 0));
}

void LCocoaListViewManager::HandleCheckboxClick()
{
    // The command does not say which row changed; the receiver has to ask the list.
    if (m_list)
        LViewSendCommandToWindow(m_list, GetCheckStateChangeCommand(), GetLlibWindow());
}

// --- the manager: dragging rows ---

PObject* LCocoaListViewManager::PasteboardWriterForItem(PTreeNode* item)
{
    // Null means that the row may not be dragged, and MouseDragged then treats the movement as an
    // ordinary one.
    if (!m_dragHandler && !GetDragSource())
        return nullptr;
    return RowModelOf(item);
}

void LCocoaListViewManager::DraggingSessionWillBegin(LCocoaListViewDraggingSession* session, PPoint,
                                                     const LVector<PTreeNode*>& nodes)
{
    if (!m_list || !session)
        return;
    PRef<LCocoaListViewManager> keep;
    keep.Set(this);
    const bool remember = m_dragHandler || GetDragSource();
    if (remember) {
        // Gives up what an earlier drag left behind before the new nodes are added. They are
        // retained because rows may be deleted while the drag runs.
        ResetDraggingSession();
        for (PTreeNode* node : nodes) {
            node->Retain();
            m_draggedNodes.Add(node);
        }
        session->Retain();
        m_draggingSession = session;
    }
    if (m_dragHandler) {
        // The class-wide state is in place before EvLVDragStart, so the handler can already read
        // it there.
        LListViewDragHandler::pCurrentHandler = m_dragHandler;
        LListViewDragHandler::dragSession = session;
        LListViewDragHandler::draggedListview = m_list;
        m_dragHandler->EvLVDragStart(m_list->GetTag());
    }
    // The start handler may have taken the list away.
    if (!m_list)
        return;
    LVector<long> rows;
    for (PTreeNode* node : nodes) {
        const long row = m_list->RowForItem(node);
        if (row >= 0)
            rows.Add(row);
    }
    // The nodes come in the caller's order, while the selection is given in ascending rows. Nodes
    // that are no longer shown were left out above.
    std::sort(rows.begin(), rows.end());
    m_list->SelectRowIndexes(rows, false);
    // A negative command means that none is set.
    if (remember && GetDragStartCommand() >= 0)
        LViewSendCommandToWindow(m_list, GetDragStartCommand(), GetLlibWindow());
}

void LCocoaListViewManager::DraggingSessionMovedToPoint(LCocoaListViewDraggingSession* session, PPoint screen)
{
    // Moves of a session other than the remembered one are ignored.
    if (!m_dragHandler || !m_list || !session || session != m_draggingSession)
        return;
    const PPoint p = ScreenPointsToWindowPixels(screen);
    m_dragHandler->EvLVDragMove(m_list->GetTag(), int(p.x), int(p.y));
}

void LCocoaListViewManager::DraggingSessionEnded(LCocoaListViewDraggingSession* session, PPoint screen, unsigned)
{
    if (!session || session != m_draggingSession)
        return;
    PRef<LCocoaListViewManager> keep;
    keep.Set(this);
    if (m_dragHandler && m_list) {
        LListViewDragHandler* handler = m_dragHandler;
        const int id = int(m_list->GetTag());
        PRect inList = PRectMake(screen.x, screen.y, 1, 1);
        if (PWindow* window = m_list->GetWindow())
            inList = window->ConvertRectFromScreen(inList);
        const PPoint p = m_list->ConvertPointFromView(inList.origin, nullptr);
        long row = m_list->RowAtPoint(p);
        // A drop outside the rows still gets a target: above the list it is 0, otherwise the row
        // count, which means behind the last row. With 5 rows that is 5.
        if (row < 0)
            row = p.y < 0 ? 0 : RowCount();
        // Worked out before the handler runs, as its answer to the drop may change or close the
        // window.
        const PPoint pixels = ScreenPointsToWindowPixels(screen);
        handler->EvLVDragFinish(id, int(row));
        // The first call may have unbound or destroyed the handler. The second form, with window
        // pixels, follows only if the manager still knows the same one.
        if (m_dragHandler == handler)
            handler->EvLVDragFinish(id, int(pixels.x), int(pixels.y));
        LListViewDragHandler::DragSessionFinished();
    }
    // Comes after the handler calls, so that these can still read the dragged nodes.
    ResetDraggingSession();
}

void LCocoaListViewManager::ResetDraggingSession()
{
    for (PTreeNode* node : m_draggedNodes)
        node->Release();
    m_draggedNodes.SetCount(0);
    if (m_draggingSession) {
        LCocoaListViewDraggingSession* session = m_draggingSession;
        // Cleared before the release, so that code run by the session's destruction does not meet
        // a dying session here.
        m_draggingSession = nullptr;
        session->Release();
    }
}

PPoint LCocoaListViewManager::ScreenPointsToWindowPixels(PPoint screen) const
{
    PWindow* window = m_list ? m_list->GetWindow() : nullptr;
    LWindow* owner = GetLlibWindow();
    if (!window || !owner)
        return PPoint{};
    const PRect inWindow = window->ConvertRectFromScreen(PRectMake(screen.x, screen.y, 1, 1));
    PView* content = window->GetContentView();
    const PPoint p = content ? content->ConvertPointFromView(inWindow.origin, nullptr) : inWindow.origin;
    const double scale = owner->GetBackingScaleFactor();
    // Rounds to the nearest pixel, halves upwards: at scale 2 a point at 10.3 becomes 20.6 and
    // then 21.
    return PPointMake(std::floor(p.x * scale + 0.5), std::floor(p.y * scale + 0.5));
}

// --- the list view ---

void LCocoaListViewImpl::SetEnabled(bool enabled)
{
    LCocoaOutlineViewImpl::SetEnabled(enabled);
    // The layout pass hands the new state on to the controls; setting the list alone would leave
    // them as they were.
    LayoutCellViews();
}

void LCocoaListViewImpl::LayoutCellViews()
{
    if (m_manager)
        m_manager->LayoutCellViews();
}

bool LCocoaListViewImpl::EditItem(long row, long position)
{
    if (!m_manager || row < 0 || row >= GetNumberOfRows() || position < 0 || position >= GetColumnCount() ||
        !GetWindow())
        return false;
    auto* node = dynamic_cast<PTreeNode*>(ItemAtRowShown(row));
    auto* model = dynamic_cast<LCocoaListViewRowModel*>(LCocoaOutlineViewManager::RowModelOf(node));
    PTableColumn* column = GetColumnAt(position);
    LCocoaListViewCellField* field = m_manager->GetCellField(true);
    if (!model || !column || !field)
        return false;
    // The field is shared, so an edit in another cell must end before the field moves. Its end
    // still needs the old place and then clears it, which would wipe out a place set earlier. The
    // text is read after this for the same reason: the edit's handler may have changed the cell.
    if (field->IsBeingEdited())
        GetWindow()->MakeFirstResponder(nullptr);
    const char* text = model->TextForColumn(column->GetIdentifier());
    field->SetCellPlace(node, column->GetIdentifier());
    field->LCocoaTextField::SetText(text ? text : "");
    field->SetFrame(m_manager->CellEditorFrame(position, row));
    field->SetHidden(false);
    field->Restart();
    // If the edit cannot start, the field goes back to its idle state, hidden and without a place,
    // so it holds on to no node.
    if (!field->BeginEditing()) {
        field->SetHidden(true);
        field->SetCellPlace(nullptr, nullptr);
        return false;
    }
    // Reports the starting text to the column handler.
    TextFieldReceivedFocus(field);
    return true;
}

void LCocoaListViewImpl::DraggingSessionMovedToPoint(LCocoaListViewDraggingSession* session, PPoint screen)
{
    if (m_manager)
        m_manager->DraggingSessionMovedToPoint(session, screen);
}

void LCocoaListViewImpl::MouseDragged(PEvent* event)
{
    auto* mouse = dynamic_cast<PMouseEvent*>(event);
    if (!mouse || !m_tracking) {
        LCocoaOutlineViewImpl::MouseDragged(event);
        return;
    }
    const PPoint p = ConvertPointFromView(mouse->GetLocationInWindow(), nullptr);
    // A press that moved is no click that edits.
    if (std::hypot(p.x - m_pressPoint.x, p.y - m_pressPoint.y) >= kLListDragThreshold)
        m_dragged = true;
    if (m_session) {
        // The move handler may end the drag, and the session has to last until the call is back.
        PRef<LCocoaListViewDraggingSession> keep;
        keep.Set(m_session);
        DraggingSessionMovedToPoint(m_session, LListScreenPointOf(this, event));
        return;
    }
    PTreeNode* pressed = m_pressRow >= 0 ? dynamic_cast<PTreeNode*>(ItemAtRowShown(m_pressRow)) : nullptr;
    const bool canDrag = m_manager && pressed && IsEnabled() && m_manager->PasteboardWriterForItem(pressed);
    // Nothing to drag: no pressed row, a disabled list, or neither a drag handler nor a drag
    // source. The base class then handles the movement.
    if (!canDrag) {
        LCocoaOutlineViewImpl::MouseDragged(event);
        return;
    }
    // The straight distance from the press counts: 3 across and 2 down is about 3.6 and does
    // nothing yet, 3 and 3 is about 4.2 and starts the drag.
    if (std::hypot(p.x - m_pressPoint.x, p.y - m_pressPoint.y) < kLListDragThreshold)
        return;
    // The selected rows go when the pressed one is among them.
    LVector<PTreeNode*> nodes;
    if (IsRowSelected(m_pressRow)) {
        for (long row : GetSelectedRowIndexes())
            if (auto* node = dynamic_cast<PTreeNode*>(ItemAtRowShown(row)))
                nodes.Add(node);
    } else {
        // An unselected row goes alone; DraggingSessionWillBegin then selects it.
        nodes.Add(pressed);
    }
    LViewLoseEditControlFocus(this);
    // The reference from new belongs to m_session, and while it is set later moves take the short
    // way above instead of starting another drag.
    m_session = new LCocoaListViewDraggingSession(this);
    PRef<LCocoaListViewManager> manager;
    manager.Set(m_manager);
    manager->DraggingSessionWillBegin(m_session, LListScreenPointOf(this, event), nodes);
    // The start handler may already have ended the drag.
    if (m_session)
        DraggingSessionMovedToPoint(m_session, LListScreenPointOf(this, event));
}

// --- the window ---

void LMacWindow::LVInit(int id, const LVColDynamicGlobal* columns, const char* section,
                        LListViewExtColumnHandler& handler, const LVExtCol* extColumns, bool)
{
    // The columns and the manager must exist first. The handler binds through the manager, and the
    // kinds go to existing columns, so in another order the table would have no effect.
    LVInit(id, columns, section);
    handler.LVExtColumnHandlerInitFromWindow(*this, id, extColumns, false);
    handler.LVExtColumnHandlerInitDropDownHandlerFromWindow(*this, id, extColumns);
}
