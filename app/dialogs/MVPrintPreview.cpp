/*
 * Shows the score page by page on a paper of the chosen size and scale, and prints it or writes a
 * PDF from there. Commands in the dialog change the paper, the scale or, through the editor's
 * command stack, the score itself, and the page view redraws from the editor's scene tree. Steps
 * done since the preview opened are counted against nUndoMark, so leaving can undo them or keep
 * them. The advanced panel changes lyrics mode, voices and parts without the command stack, so it
 * restores them from its own record. When the user changes that display, a message makes the
 * dialog count the pages again and repaint.
 */
#include "app/dialogs/MVPrintPreview.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/commands/MVCommand.h"
#include "app/commands/MVPageCommands.h"
#include "app/dialogs/MVScoreSettingsDialog.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVToolID.h"
#include "app/dialogs/MVAutoLayoutOptionDialog.h"
#include "app/dialogs/MVSettings.h"
#include "app/dialogs/MVDialogHost.h"
#include "app/model/MVScore.h"
#include "app/model/MVScoreQueries.h"
#include "app/scene/MVSceneNode.h"
#include "library/core/LFile.h"
#include "library/core/LSettings.h"
#include "mac/dialogs/LAlert.h"
#include "mac/controls/LButtonKinds.h"
#include "mac/services/LHelpLinks.h"
#include "mac/services/LHelpPage.h"
#include "mac/controls/LListView.h"
#include "mac/drawing/LPaintContext.h"
#include "mac/controls/LTextControls.h"
#include "platform/drawing/PGC.h"
#include "platform/windows/PView.h"

namespace {

// Lengths and scales closer than this count as equal, so the small differences of float arithmetic
// start neither a repaint nor an edit. Values 0.00005 apart are the same, values 0.01 apart are
// not.
constexpr float kMVPreviewEpsilon = 0.0001f;

bool MVPreviewDiffers(float a, float b)
{
    return std::fabs(a - b) >= kMVPreviewEpsilon;
}

// The paper in millimetres as it lies; false for an id without a size.
bool MVPreviewPaperMm(LPaperSizeID id, bool landscape, float& width, float& height)
{
    double w = 0, h = 0;
    LPaperSizeGetPhysicalDimensionsMm(id, w, h);
    if (w <= 0 || h <= 0)
        return false;
    width = static_cast<float>(landscape ? h : w);
    // Landscape swaps the two sides: a paper given as 210 by 297 comes out as 297 by 210.
    height = static_cast<float>(landscape ? w : h);
    return true;
}

// Finds the node that draws a page under the given root, through the page's link to that root.
// Null without a root, for an index past the last page, and for a page that has no node there.
MVSceneNode* MVPreviewPageNode(MVScore& score, MVSceneNode* root, unsigned index)
{
    if (!root || index >= score.pageCount)
        return nullptr;
    MVPage* page = score.pages[index];
    MVNodeLink::Item* item = page ? page->link.Find(root) : nullptr;
    return item ? item->GetNode() : nullptr;
}

const char kMVKeepCaption[] = "Keep changes";
const char kMVKeepText[] = "Do you want to keep the changes made in print preview";

} // namespace

// --- The page view -----------------------------------------------------------------------------

MVPrintPreviewView::MVPrintPreviewView(MVEditorView& editor, MVScore& score)
    : m_editor(editor), m_score(score), m_paperWidth(score.pageWidth), m_paperHeight(score.pageHeight)
{
    // The node is kept between paints and not looked up each time, so GoToPage has to run again
    // after an edit that may have replaced the page nodes. A score without pages leaves it null,
    // and Draw then does nothing.
    m_pageNode = MVPreviewPageNode(score, editor.pRootNode, 0);
}

MVPrintPreviewView::~MVPrintPreviewView() = default;

void MVPrintPreviewView::GoToPage(unsigned index, bool repaint)
{
    if (index >= m_score.pageCount)
        return;
    // An index out of range returned above, so the page in view stays as it was.
    m_pageNode = MVPreviewPageNode(m_score, m_editor.pRootNode, index);
    if (repaint)
        Update();
}

void MVPrintPreviewView::SetPaperDimension(float width, float height)
{
    if (!MVPreviewDiffers(width, m_paperWidth) && !MVPreviewDiffers(height, m_paperHeight))
        return;
    m_paperWidth = width;
    m_paperHeight = height;
    Update();
}

// True only when the scale moved by at least the epsilon, which is also the only case that asks
// for a repaint.
bool MVPrintPreviewView::SetOutputScale(float scale)
{
    if (!MVPreviewDiffers(scale, m_scale))
        return false;
    m_scale = scale;
    Update();
    return true;
}

void MVPrintPreviewView::Draw(MVPainter& painter, const LMatrix<float>& matrix)
{
    if (!m_pageNode || !m_pageNode->GetFirstChild())
        return;
    // The page's own box, carried through the matrix into the coordinates of the surface, bounds
    // what is drawn.
    const LBoundingBox2T<float> clip =
        MVTransformCorners(matrix, LBoundingBox2T<float>{0, 0, m_score.pageWidth, m_score.pageHeight});
    m_pageNode->Draw(painter, matrix, clip);
}

LBoundingBox2T<float> MVPrintPreviewView::PaperRect(int width, int height) const
{
    // An empty box tells PaintInto to leave the page out and paint just the grey ground. It also
    // keeps a paper without a size out of the divisions below.
    if (m_paperWidth <= 0 || m_paperHeight <= 0)
        return LBoundingBox2T<float>{0, 0, 0, 0};
    // The page at the output scale fits too where it is larger than the
    // paper (a portrait page on landscape paper at actual size): it is
    // shown whole, not only the part the paper takes.
    const float pageWidth = m_score.pageWidth * m_scale, pageHeight = m_score.pageHeight * m_scale;
    const float spanAcross = pageWidth > m_paperWidth ? pageWidth : m_paperWidth;
    const float spanDown = pageHeight > m_paperHeight ? pageHeight : m_paperHeight;
    // The 30 pixels leave a margin of 15 on each side in the direction that decides the fit.
    const float across = (static_cast<float>(width) - 30) / spanAcross;
    const float down = (static_cast<float>(height) - 30) / spanDown;
    // The smaller ratio lets both directions fit. In a view of 630 by 624 pixels, a page and paper
    // of 210 by 297 at scale 1 give 600 / 210 = 2.86 across and 594 / 297 = 2 down. So k is 2, and
    // the paper takes 420 by 594 pixels from (105, 15).
    float k = across < down ? across : down;
    // A view under 30 pixels wide or high would give a negative size; at 0 the box is empty and no
    // page is drawn.
    if (k < 0)
        k = 0;
    const float pw = m_paperWidth * k, ph = m_paperHeight * k;
    const float x = (static_cast<float>(width) - pw) / 2, y = (static_cast<float>(height) - ph) / 2;
    return LBoundingBox2T<float>{x, y, x + pw, y + ph};
}

void MVPrintPreviewView::Prepaint(LPaintContext& context)
{
    PaintInto(context, GetWidth(), GetHeight());
}

void MVPrintPreviewView::PaintInto(LPaintContext& context, int width, int height)
{
    PGC* gc = context.graphicsContext;
    if (!gc || width <= 0 || height <= 0)
        return;
    // The restore at the end takes back the shift, the smoothing and the clip set from here on.
    // The two flags of the context are not part of the saved state, so they are remembered and put
    // back by hand.
    PGCSaveGState(gc);
    PGCTranslateCTM(gc, 0.5, 0.5);
    // The page is drawn as printing draws it: smoothed and where it lies,
    // without the nudge to pixel centres that thin lines get on screen.
    const bool exact = context.exactCoordinates, smooth = context.antiAliasing;
    PGCSetShouldAntialias(gc, true);
    context.antiAliasing = true;
    context.exactCoordinates = true;
    LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{172 << 8, 172 << 8, 172 << 8, 255}), 0, 0,
                            static_cast<float>(width), static_cast<float>(height));
    const LBoundingBox2T<float> paper = PaperRect(width, height);
    const float pw = paper.right - paper.left, ph = paper.bottom - paper.top;
    if (pw > 0 && ph > 0) {
        // Pixels per millimetre of the page: the paper's own ratio times the output scale. With
        // the paper of 210 drawn 420 pixels wide and a scale of 0.5, k is 420 / 210 * 0.5 = 1, so
        // a page of 210 by 297 takes 210 by 297 pixels, centred on the view as the paper is.
        const float k = pw / m_paperWidth * m_scale;
        const float left = (static_cast<float>(width) - m_score.pageWidth * k) / 2;
        const float top = (static_cast<float>(height) - m_score.pageHeight * k) / 2;
        // The page whole, also where it lies beyond the paper (which a
        // printout cuts off there).
        LPaintSurface::FillRect(context, LGuiSolidBrush(LGuiColorAlpha{0xFF00, 0xFF00, 0xFF00, 255}), paper.left,
                                paper.top, pw, ph);
        // Objects that reach over the page's edge are cut off there and do not show on the grey.
        // The matrix below has to put the page into this same rectangle, so both use left, top and
        // k.
        PGCClipToRect(gc, PRectMake(left, top, m_score.pageWidth * k, m_score.pageHeight * k));
        LMatrix<float> matrix;
        matrix.Translate(left, top);
        matrix.Scale(k, k);
        // The score as it is; redrawing is no edit.
        const bool unmodified = m_score.bUnmodified;
        // The clip test of drawing reads the bounds of the whole tree.
        if (m_editor.pRootNode)
            m_editor.pRootNode->UpdateHierarchyBounds();
        MVSurfacePainter painter(&context, true, false);
        Draw(painter, matrix);
        m_score.bUnmodified = unmodified;
    }
    context.exactCoordinates = exact;
    context.antiAliasing = smooth;
    PGCRestoreGState(gc);
}

// --- The dialog ----------------------------------------------------------------------------------

MVPrintPreviewDialog::MVPrintPreviewDialog(MVDialogHost& main, MVEditorView& editorView)
    : owner(main), editor(editorView), score(*editorView.pScore), view(editorView, *editorView.pScore),
      paperSize(editorView.pScore->paperSize),
      bLandscape(!(editorView.pScore->pageHeight > editorView.pScore->pageWidth)),
      nPageCount(editorView.pScore->pageCount), panel(kPanelId, "Advanced Settings", editorView, main)
{
}

MVPrintPreviewDialog::~MVPrintPreviewDialog()
{
    // Stopped here as well as in DestroyDialog, so the timers end with the object whichever way
    // the window went.
    TimerDestroy();
    tip.Release();
}

bool MVPrintPreviewDialog::Run(PView* parent)
{
    return Open(parent, "PrintPreviewDialog", 120, 49, 100, 46, 0, 0);
}

// The number of steps done on the editor's stack. An index of 4 means five steps and -1 means
// none, so the result can be compared with nUndoMark directly.
unsigned MVPrintPreviewDialog::DoneCount() const
{
    return static_cast<unsigned>(editor.commandStack.currentIndex + 1);
}

// The rollback for a preview that still has its window: after the history is back, the page count
// and the picture must follow. DestroyDialog uses RollBackHistory alone, since its controls are
// about to go.
void MVPrintPreviewDialog::RollBack()
{
    RollBackHistory();
    UpdatePageCount();
    view.Update();
}

void MVPrintPreviewDialog::RollBackHistory()
{
    // With a mark of 5 and 8 steps done, three are undone. The redo steps held since InitDialog
    // then go back to the editor in place of the ones just undone, so Redo offers what it did
    // before the preview. A second call finds the count at the mark and changes nothing more.
    const unsigned done = DoneCount();
    if (done > nUndoMark)
        editor.Undo(done - nUndoMark);
    // Without memory for the held entries the undone steps still go.
    if ((done > nUndoMark || heldRedo.count > 0) && !heldRedo.MoveRedoEntriesTo(editor.commandStack)) {
        MVCommandStack none;
        none.MoveRedoEntriesTo(editor.commandStack);
    }
}

void MVPrintPreviewDialog::KeepChanges()
{
    // With the mark raised to the present count, the rollbacks in CmCancel and DestroyDialog find
    // nothing to undo. The held redo steps are dropped because they belong to the score as it was
    // before the kept changes.
    nUndoMark = DoneCount();
    heldRedo.Reset();
}

void MVPrintPreviewDialog::CloseScoreSettings()
{
    if (owner.IsScoreDialogClosed())
        return;
    // The window closes itself; its DestroyDialog marks it closed too.
    owner.MarkScoreDialogClosed();
    if (auto* settings = dynamic_cast<MVScoreSettingsDialog*>(owner.GetScoreDialog()))
        settings->Close(kCmCancel);
}

void MVPrintPreviewDialog::InitDialog()
{
    if (PView* root = GetRootView())
        root->SetOpaque(true);
    SetCaption("Print Preview");
    InitPageControls();

    AddVLine(kVLineId, 0, 0, 10);
    AddGroup(kPaperGroupId, "Paper");
    LStaticFlags left;
    left.nAlign = 0;
    AddStatic(kSizeLabelId, "Size:", left);
    AddPullDownList(kSizeListId);
    AddStatic(kOrientationLabelId, "Orientation:", left);
    AddRadioButton(kPortraitId, "Portrait");
    AddRadioButton(kLandscapeId, "Landscape");
    AddButton(kApplyId, "Apply to Score Page");
    AddButton(kMaxMeasuresId, "Maximum Measures...");
    AddStatic(kMaxLinesLabelId, "Maximum Lines Per Page:", left);
    LInputFlags numberFlags;
    AddInputUpDown(kMaxLinesId, numberFlags);
    UDInit(kMaxLinesId, 1, 99, 1);
    AddGroup(kScaleGroupId, "Scale");
    AddRadioButton(kActualSizeId, "Actual Size");
    AddRadioButton(kFitId, "Fit to Paper");
    AddRadioButton(kCustomId, "Custom Scale:");
    AddComboBox(kScaleComboId);
    AddStatic(kPercentLabelId, "%", left);
    AddButton(kScoreSettingsId, "Score Settings...");
    AddButton(kPDFId, "PDF...");
    AddHelp(0, 0);
    AddCancel(0, 0, 100);
    AddOk(0, 0, 100, "Print...");

    static const ToolListItem kTips[] = {
        {kFirstId, "Go to the first page"},
        {kPreviousId, "Go to the previous page"},
        {kNextId, "Go to the next page"},
        {kLastId, "Go to the last page"},
        {kApplyId, "Apply paper size and orientation to score page size and orientation"},
        {kMaxMeasuresId, "Enter maximum measures per line and update the score layout"},
        {kScoreSettingsId, "Open score settings"},
        {kPDFId, "Create a PDF file from the current score"},
    };
    AddTools(toolTips, kTips, sizeof kTips / sizeof kTips[0], nullptr, 0);

    FillPageSizeList();
    // A square page starts as landscape, since the constructor takes a page for portrait only when
    // it is higher than wide.
    SetCheck(kPortraitId, !bLandscape);
    SetCheck(kLandscapeId, bLandscape);
    SetCheck(kActualSizeId, true);
    static const char* const kScales[] = {"200", "175", "150", "125", "100", "75", "50", "25", nullptr};
    CBFill(kScaleComboId, kScales);
    CBSetText(kScaleComboId, "100");

    // The handlers come after the size list and the scale box have their first values, so that
    // filling them does not arrive as a choice of the user.
    HandleInterWinMessage(*this, kMsgPrintedChanged);
    HandlePDLSelChange(kSizeListId, kCmPaperSize);
    HandleCBTextChange(kScaleComboId, kCmScaleTyped);
    HandleCBEditTextFocusLost(kScaleComboId, kCmScaleLeft);
    HandleCBSelChange(kScaleComboId, kCmScaleChosen);
    bSettingUp = true;
    UDSetInt(kMaxLinesId, 99);
    bSettingUp = false;
    HandleUDChange(kMaxLinesId, kCmMaxLines);
    // The controls exist either way and are only hidden; LayoutControls tests the same switch and
    // leaves their row out of the paper group.
    if (!MVSettings::IsSVarPreviewMaxLinesOn()) {
        ShowControl(kMaxLinesLabelId, false);
        ShowControl(kMaxLinesId, false);
    }

    panel.SetToolTips("Show more print options", "Move Up", "Move Down");
    panel.Init(*this, RoundCharWidth(53), RoundCharHeight(2));
    // The panel starts closed with its controls made but hidden. Opening it sends the collapse
    // message, and EvInterWinMessage shows them and lays the dialog out again.
    panel.SetCollapsed(true);
    panel.ShowControls(false);

    UpdatePaperSize();
    UpdatePageNumberText();
    // Steps before this point belong to the score and later ones to the preview, so the mark is
    // taken last. Redo steps that exist now are held aside until RollBackHistory returns them or
    // KeepChanges drops them.
    nUndoMark = DoneCount();
    editor.commandStack.MoveRedoEntriesTo(heldRedo);
}

void MVPrintPreviewDialog::InitPageControls()
{
    AddPaintControl(kViewId, LPaintControlFlags{});
    view.Init(*this, kViewId);
    // The arrows stand in where the resources carry no page images.
    static const struct {
        int id;
        int image;
        const char* text;
    } kButtons[] = {{kFirstId, 794, "\xC2\xAB"},
                    {kPreviousId, 797, "\xE2\x80\xB9"},
                    {kNextId, 796, "\xE2\x80\xBA"},
                    {kLastId, 795, "\xC2\xBB"}};
    for (const auto& b : kButtons) {
        AddButton(b.id, b.text);
        SetButtonImage(b.id, b.image);
    }
    LStaticFlags centre;
    centre.nAlign = 1;
    AddStatic(kPageTextId, "", centre);
}

void MVPrintPreviewDialog::FillPageSizeList()
{
    PDLClear(kSizeListId);
    // Stays -1 when the score's paper is in neither group, and the list then shows no choice. Each
    // item carries its paper id as data, which Command reads back when the user picks one.
    int selected = -1;
    const auto add = [&](LPaperSizeIterator& it) {
        const int index = PDLAddString(kSizeListId, it.GetDisplayName(), static_cast<unsigned long>(it.GetPaperSize()));
        if (it.GetPaperSize() == paperSize)
            selected = index;
    };
    LPaperSizeIterator iso;
    // The iterator stands before the first size, so Next has to run once before it is tested.
    for (iso.Next(); iso.IsValid(); iso.Next())
        if (iso.GetPaperCategory() == LPaperCategoryISOA && iso.GetPaperSize() != 1 && iso.GetPaperSize() != 2)
            add(iso);
    PDLAddSeparator(kSizeListId);
    LPaperSizeIterator us;
    for (us.Next(); us.IsValid(); us.Next())
        if (us.GetPaperCategory() == LPaperCategoryNorthAmerican && us.GetPaperSize() != 20)
            add(us);
    PDLSetCurSel(kSizeListId, selected);
}

void MVPrintPreviewDialog::UpdatePageNumberText()
{
    char text[64];
    // Pages are counted from 0 in the code and from 1 on screen: index 2 of 7 pages reads "Page 3
    // / 7".
    std::snprintf(text, sizeof text, "%s %d / %d", "Page", static_cast<int>(nCurrentPage + 1),
                  static_cast<int>(nPageCount));
    SetStaticText(kPageTextId, text);
}

void MVPrintPreviewDialog::UpdatePageCount()
{
    // A different count means that the layout has moved music between pages, so the view starts
    // over at the first page. With the same count the user stays on the page in view.
    if (score.pageCount != nPageCount) {
        nPageCount = score.pageCount;
        nCurrentPage = 0;
    }
    // Runs even when the index is unchanged, because it also looks up the page's node afresh and
    // repaints.
    view.GoToPage(nCurrentPage, true);
    UpdatePageNumberText();
    EnableControls();
}

void MVPrintPreviewDialog::UpdatePaperSize()
{
    float width = 0, height = 0;
    // A paper without a size of its own (the score's custom page) shows
    // the score's page.
    if (!MVPreviewPaperMm(paperSize, bLandscape, width, height)) {
        width = score.pageWidth;
        height = score.pageHeight;
    }
    view.SetPaperDimension(width, height);
    // While Fit to Paper is chosen, the scale depends on the paper and has to be worked out again.
    // The view must have the new paper by now, since CmFitToPaper reads it from there.
    if (GetCheck(kFitId))
        CmFitToPaper();
}

void MVPrintPreviewDialog::CmFitToPaper()
{
    BubbleTipHide(tip);
    // A page without a size would be a division by zero below.
    if (score.pageWidth <= 0 || score.pageHeight <= 0)
        return;
    const float down = view.GetPaperHeight() / score.pageHeight;
    const float across = view.GetPaperWidth() / score.pageWidth;
    // The smaller ratio keeps the whole page on the paper. A portrait page of 210 by 297 on a
    // paper of 297 by 210 gives 210 / 297 = 0.71 down and 297 / 210 = 1.41 across, so the scale
    // becomes 0.71.
    view.SetOutputScale(down < across ? down : across);
}

// Reads the scale box as a whole number. An empty text, one over six characters or one with
// anything but digits gives 0, so "12.5" and "-50" do too. Six digits keep the sum at 999999 or
// less, far from overflow. The permitted range is for the callers to test.
unsigned MVPrintPreviewDialog::GetPageScalePercent() const
{
    char text[260];
    CBGetText(kScaleComboId, text);
    if (!text[0] || std::strlen(text) > 6)
        return 0;
    unsigned value = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        value = value * 10 + static_cast<unsigned>(*p - '0');
    }
    return value;
}

void MVPrintPreviewDialog::CmOutputScale(bool typing)
{
    const unsigned percent = GetPageScalePercent();
    if (percent >= kMinimumPercent && percent <= kMaximumPercent) {
        // A valid number cancels the warning that an earlier keystroke may have set going.
        TimerReset(kScaleTimer);
        BubbleTipHide(tip);
        view.SetOutputScale(static_cast<float>(percent) / 100.0f);
        return;
    }
    // Half a number is normal while typing, such as the 1 of 150. The box is left alone, and the
    // message waits until no key has come for 550 milliseconds; each further invalid text starts
    // the wait again.
    if (typing) {
        TimerSet(kScaleTimer, 550);
        return;
    }
    TimerReset(kScaleTimer);
    // Leaving the box or choosing from it ends the typing, so a bad text is replaced by the scale
    // in use. Fit to Paper may have set a scale outside the range the box accepts, hence the
    // clamp. A scale of 0.707 is written as 71.
    long current = std::lround(view.GetOutputScale() * 100.0f);
    const long low = kMinimumPercent, high = kMaximumPercent;
    current = current < low ? low : (current > high ? high : current);
    char text[32];
    std::snprintf(text, sizeof text, "%ld", current);
    CBSetText(kScaleComboId, text);
    char message[128];
    std::snprintf(message, sizeof message, "Please enter a valid scale between %d and %d.", int(kMinimumPercent),
                  int(kMaximumPercent));
    BubbleTipShow(tip, kScaleComboId, message, 0, nullptr);
}

void MVPrintPreviewDialog::GoTo(int id)
{
    switch (id) {
    case kFirstId:
        nCurrentPage = 0;
        break;
    case kPreviousId:
        // At either end the call returns before the repaint, as there is no other page to show.
        if (nCurrentPage == 0)
            return;
        --nCurrentPage;
        break;
    case kNextId:
        // Adding on the left keeps the test right without pages as well: 0 + 1 >= 0 returns here.
        if (nCurrentPage + 1 >= nPageCount)
            return;
        ++nCurrentPage;
        break;
    case kLastId:
        if (nPageCount == 0)
            return;
        nCurrentPage = nPageCount - 1;
        break;
    default:
        return;
    }
    UpdatePageNumberText();
    view.GoToPage(nCurrentPage, true);
}

void MVPrintPreviewDialog::SetScorePageSize()
{
    float width = 0, height = 0;
    // A paper without a size of its own has nothing to give to the score.
    if (!MVPreviewPaperMm(paperSize, bLandscape, width, height))
        return;
    // A score that already has this paper and size is left alone, so pressing the button twice
    // adds no second entry to the undo history.
    if (score.paperSize == paperSize && !MVPreviewDiffers(score.pageWidth, width) &&
        !MVPreviewDiffers(score.pageHeight, height))
        return;
    owner.SetTool(kMVToolSelection, 0);
    // Everything up to EndGroup belongs to one named change. The returns stand above this line, so
    // a group is not left open.
    editor.commandStack.StartGroup("Set Page Size");
    // The highest stave the new width allows, held between 1 and 35. A width of 105 gives (105 -
    // 28) / 3 = 25.67, cut to 25; a width of 210 gives 60 and is held to 35. Only a stave above
    // the limit is reduced, before the page itself changes.
    long limit = static_cast<long>((width - 28) / 3);
    limit = limit < 1 ? 1 : (limit > 35 ? 35 : limit);
    if (score.staveHeight > static_cast<float>(limit))
        editor.DoCommand(new (std::nothrow) MVSetStaveHeightCommand(&score, static_cast<float>(limit)));
    editor.DoCommand(new (std::nothrow) MVSetPageSizeCommand(&score, paperSize, width, height));
    editor.DoCommand(MVFreeFlowExecution(score));
    // Each factory measures the score as the steps before left it.
    if (MVCommand* rescale = MVRescaleScoreCheckViableExecution(score))
        editor.DoCommand(rescale);
    editor.commandStack.EndGroup();
    UpdatePageCount();
    view.Update();
}

unsigned MVPrintPreviewDialog::AskMaxMeasuresPerLine()
{
    MVAutoLayoutOptionDialog dialog;
    dialog.pageWidth = score.pageWidth;
    dialog.staveHeight = score.staveHeight;
    // The dialog starts with the user's stored number, or 4 when none is stored. A result of 0
    // tells CmAutoLayout that the user cancelled.
    dialog.value = LUserSettingGet<int>("Settings", "AutoLayoutMaxMeasure", 4);
    if (!dialog.Open(editor.pPresenter))
        return 0;
    return static_cast<unsigned>(dialog.value);
}

void MVPrintPreviewDialog::CmAutoLayout()
{
    const unsigned maximum = AskMaxMeasuresPerLine();
    if (maximum == 0)
        return;
    // The same maximum on a page of the same size as last time is not run again. The three values
    // compared here are stored at the end, after the layout is done.
    if (maximum == nLastMaxMeasures && !MVPreviewDiffers(score.pageWidth, fAutoLayoutPageWidth) &&
        !MVPreviewDiffers(score.pageHeight, fAutoLayoutPageHeight))
        return;
    owner.SetTool(kMVToolSelection, 0);
    editor.commandStack.StartGroup("Tidy Bar Width");
    editor.DoCommand(new (std::nothrow) MVAutoLayoutCommand(&score, maximum));
    // Built after the layout has run, because it has to find the attachments where the new layout
    // left them. Null means that none needs to move.
    if (MVCommand* move = MVMoveOffPageAttachmentsExecution(score))
        editor.DoCommand(move);
    editor.commandStack.EndGroup();
    UpdatePageCount();
    view.Update();
    nLastMaxMeasures = maximum;
    fAutoLayoutPageWidth = score.pageWidth;
    fAutoLayoutPageHeight = score.pageHeight;
}

void MVPrintPreviewDialog::CmScoreSetting()
{
    // The flag stays set until the watch timer finds the window closed, so a second press does not
    // open the settings again.
    if (bSettingsOpened)
        return;
    // Settings opened from elsewhere are closed first and opened anew over the preview.
    CloseScoreSettings();
    // Over the preview, near its top right corner.
    int x = 0, y = 0, w = 0, h = 0;
    GetWindowPosition(x, y);
    GetWindowSize(w, h);
    owner.OpenScoreSettings(GetRootView(), x + w - RoundCharWidth(55), y + RoundCharHeight(0.25f));
    // Changes made in the settings window send the preview no message. The timer looks once a
    // second instead, repaints while the window is open and clears the flag once it has closed.
    TimerSet(kSettingsTimer, 1000);
    bSettingsOpened = true;
}

void MVPrintPreviewDialog::CmPDFExport()
{
    editor.printSettings.paperSize = paperSize;
    editor.printSettings.orientation = bLandscape ? 1 : 0;
    char folder[260];
    LUserSettingGetString("Settings", "DefaultFolder", "", folder);
    // The user's default folder comes first, then the documents folder; if neither is known, the
    // folder stays empty.
    if (!folder[0] && !LFile::GetUserDocumentsFolder(folder))
        folder[0] = 0;
    char name[260];
    // A title that gives no usable file name falls back to a fixed one.
    if (!LFile::PreprocessName(score.title.text.GetString(), name))
        std::strcpy(name, "Filename");
    char path[260];
    // With its extension, so that a dot in the title stays in the name.
    if (!LFile::_MakeFilePath(path, folder, name, ".pdf"))
        std::snprintf(path, sizeof path, "%.*s.pdf", 255, name); // the extension always fits
    static const char kFilter[] = "PDF File (.pdf)\0*.pdf\0";
    if (!LFile::BrowseSaveFilePath(m_rootView, path, "Export PDF", folder, kFilter, "pdf"))
        return;
    const float before = editor.fPrintScale;
    // The export takes its scale from the editor, so the preview's scale is lent to it for the
    // call and the former one put back at once.
    editor.fPrintScale = view.GetOutputScale();
    const int result = owner.ExportPDF(m_rootView, path, editor, false);
    editor.fPrintScale = before;
    // A failed export has told why; a cancelled one needs nothing. Either
    // way the preview stays with its changes.
    if (result != 0)
        return;
    const unsigned done = DoneCount();
    // Asked only after the file is written, so the PDF holds the preview's changes whichever
    // answer follows. The first button answers 1; any other result rolls the changes back.
    if (done > nUndoMark) {
        LAlert question(m_rootView, kMVKeepText, kMVKeepCaption);
        question.SetButtonText(0, "Keep");
        question.SetButtonText(1, "No");
        if (question.Run() == 1)
            KeepChanges();
        else
            RollBack();
    }
    // Posted, not called, so the dialog closes after this command has returned. The rollback in
    // CmCancel finds nothing left, because the question above has settled the changes.
    PostCommand(kCmCancel);
}

bool MVPrintPreviewDialog::CmOk()
{
    editor.printSettings.paperSize = paperSize;
    editor.printSettings.orientation = bLandscape ? 1 : 0;
    // The printer answers for the paper of this run.
    editor.printSettings.bPaperSizeKnown = false;
    editor.printSettings.bPrintableAreaKnown = false;
    const float before = editor.fPrintScale;
    editor.fPrintScale = view.GetOutputScale();
    const bool printed = owner.Print(m_rootView, editor);
    // A print that did not go through asks nothing and leaves both the changes and the mark alone,
    // so the user can go on in the preview.
    if (printed && DoneCount() > nUndoMark) {
        LAlert question(m_rootView, kMVKeepText, kMVKeepCaption);
        question.SetButtonText(0, "Keep");
        question.SetButtonText(1, "Discard");
        if (question.Run() == 1)
            KeepChanges();
        else
            RollBack();
    }
    // Put back whether or not anything was printed, since the editor goes on after the preview.
    editor.fPrintScale = before;
    // Only a preview that closes leaves its temporary display: one that
    // stays open keeps showing what its boxes say.
    if (printed)
        panel.CmOk();
    return printed;
}

bool MVPrintPreviewDialog::CmCancel()
{
    RollBack();
    panel.CmCancel();
    return true;
}

void MVPrintPreviewDialog::CmHelp()
{
    LOpenHelpPage(m_rootView, "printpreview");
}

void MVPrintPreviewDialog::EnableControls()
{
    const bool notFirst = nCurrentPage > 0;
    // With one page both tests fail, and all four page buttons are off.
    const bool notLast = nCurrentPage + 1 < nPageCount;
    EnableControl(kFirstId, notFirst);
    EnableControl(kPreviousId, notFirst);
    EnableControl(kNextId, notLast);
    EnableControl(kLastId, notLast);
    // The box sets the scale only under Custom Scale; the other two choices set it themselves.
    EnableControl(kScaleComboId, GetCheck(kCustomId));
    EnableControl(kPDFId, nPageCount > 0);
    EnableControl(kCmOk, nPageCount > 0);
}

void MVPrintPreviewDialog::Command(int id, int extra)
{
    switch (id) {
    case kFirstId:
    case kPreviousId:
    case kNextId:
    case kLastId:
        GoTo(id);
        break;
    case kCmPaperSize: {
        const int index = PDLGetCurSel(kSizeListId);
        // Without a selection the present paper stands in for the choice, and the test below then
        // ends the command.
        const LPaperSizeID chosen = index < 0 ? paperSize : static_cast<LPaperSizeID>(PDLGetItemData(kSizeListId, index));
        if (chosen == paperSize || chosen <= 0)
            break;
        paperSize = chosen;
        UpdatePaperSize();
        break;
    }
    case kPortraitId:
    case kLandscapeId: {
        const bool landscape = id == kLandscapeId;
        // Both buttons are set by hand before the test, so that exactly one stays on even when the
        // user presses the one already chosen.
        SetCheck(kPortraitId, !landscape);
        SetCheck(kLandscapeId, landscape);
        if (landscape == bLandscape)
            break;
        bLandscape = landscape;
        UpdatePaperSize();
        break;
    }
    case kApplyId:
        SetScorePageSize();
        break;
    case kMaxMeasuresId:
        CmAutoLayout();
        break;
    case kActualSizeId:
        // A text typed just before may still have its warning pending, and the message would come
        // up for a box no longer in use.
        TimerReset(kScaleTimer);
        BubbleTipHide(tip);
        view.SetOutputScale(1.0f);
        break;
    case kFitId:
        TimerReset(kScaleTimer);
        CmFitToPaper();
        break;
    case kCustomId:
        SetFocus(kScaleComboId);
        // Takes the number already in the box at once; a text that is no valid scale is replaced.
        CmOutputScale(false);
        break;
    case kCmScaleTyped:
        CmOutputScale(true);
        break;
    case kCmScaleLeft:
    case kCmScaleChosen:
        CmOutputScale(false);
        break;
    case kScoreSettingsId:
        CmScoreSetting();
        break;
    case kPDFId:
        CmPDFExport();
        break;
    case kCmMaxLines:
        // The field stays out of view while its switch is off.
        break;
    default:
        LResizableDialog::Command(id, extra);
        return;
    }
    // A command may have changed the page, the count or the scale choice, so the enabled states
    // are worked out again after each one handled above.
    EnableControls();
}

// Takes two messages from the panel. A change in what is shown may change the number of pages, so
// they are counted before the repaint. Opening or closing the panel changes its height, so the
// whole dialog is laid out again once the panel has its new state.
void MVPrintPreviewDialog::EvInterWinMessage(int id, long, long data2)
{
    if (id == kMsgPrintedChanged) {
        UpdatePageCount();
        view.Update();
    } else if (id == kLTitledMsgCollapse) {
        const bool collapsed = data2 != 0;
        panel.ShowControls(!collapsed);
        panel.SetCollapsed(collapsed);
        Relayout();
    }
}

void MVPrintPreviewDialog::Relayout()
{
    int w = 0, h = 0;
    GetClientSize(w, h);
    // A window without a size yet has nothing to lay out.
    if (w > 0 && h > 0)
        LayoutControls(w, h);
}

void MVPrintPreviewDialog::EvTimer(int id)
{
    switch (id) {
    case kScaleTimer: {
        // Stopped first, so the warning comes once for each pause in the typing.
        TimerReset(kScaleTimer);
        // The text is read again, as it may have changed since the timer was set. Unlike
        // CmOutputScale, this leaves the text in place, because the user may still be typing.
        const unsigned percent = GetPageScalePercent();
        if (percent < kMinimumPercent || percent > kMaximumPercent) {
            char message[128];
            std::snprintf(message, sizeof message, "Please enter a valid scale between %d and %d.",
                          int(kMinimumPercent), int(kMaximumPercent));
            BubbleTipShow(tip, kScaleComboId, message, 0, nullptr);
        }
        break;
    }
    case kSettingsTimer:
        // Brings the flag in line with the window. While it is open, the pages are counted again
        // and the timer is set for another second; after that the watch ends and the button can
        // open the settings again.
        bSettingsOpened = !owner.IsScoreDialogClosed();
        if (bSettingsOpened) {
            UpdatePageCount();
            view.Update();
            TimerSet(kSettingsTimer, 1000);
        } else {
            TimerReset(kSettingsTimer);
        }
        break;
    default:
        TimerReset(id);
        break;
    }
}

bool MVPrintPreviewDialog::LayoutControls(int w, int h)
{
    const float cw = GetCharWidthPixels(), ch = GetCharHeightPixels();
    const int row = RoundCharHeight(1.23f), gap = RoundCharHeight(0.59f);
    const int margin = RoundCharWidth(2);
    const int column = RoundCharWidth(57);
    const int bottom = h - RoundCharHeight(0.94f) - row - RoundCharHeight(1);
    // The options take a fixed column on the right and the page gets the rest. In a narrow window
    // this can be negative, so the width handed to the page view is held at 0.
    const int viewWidth = w - column - margin;
    LayoutPageControls(0, 0, viewWidth > 0 ? viewWidth : 0, bottom);
    MoveControlPixels(kVLineId, viewWidth, 0, 1, bottom);

    const int x = viewWidth + margin, cwidth = column - 2 * margin;
    int y = margin;
    MoveControlPixels(kPDFId, x + cwidth - RoundCharWidth(16), y, RoundCharWidth(16), row);
    y += row + gap;

    // The paper group.
    const bool maxLines = MVSettings::IsSVarPreviewMaxLinesOn();
    const int paperRows = maxLines ? 5 : 4;
    // The height follows the number of rows placed below and has to change with them. With rows of
    // 20 pixels, gaps of 9 and 26 for the title and border, four rows give 4 * 29 + 26 = 142, and
    // five give 171.
    const int paperHeight = paperRows * (row + gap) + RoundCharHeight(1.6f);
    MoveControlPixels(kPaperGroupId, x, y, cwidth, paperHeight);
    int gy = y + RoundCharHeight(1.3f);
    const int labelW = RoundCharWidth(16), inner = x + RoundCharWidth(1.5f), fieldX = inner + labelW;
    const int fieldW = x + cwidth - RoundCharWidth(1.5f) - fieldX;
    MoveControlPixels(kSizeLabelId, inner, gy, labelW, row);
    MoveControlPixels(kSizeListId, fieldX, gy, fieldW, row);
    gy += row + gap;
    MoveControlPixels(kOrientationLabelId, inner, gy, labelW, row);
    MoveControlPixels(kPortraitId, fieldX, gy, fieldW / 2, row);
    MoveControlPixels(kLandscapeId, fieldX + fieldW / 2, gy, fieldW / 2, row);
    gy += row + gap;
    MoveControlPixels(kApplyId, fieldX, gy, fieldW, row);
    gy += row + gap;
    MoveControlPixels(kMaxMeasuresId, fieldX, gy, fieldW, row);
    gy += row + gap;
    if (maxLines) {
        MoveControlPixels(kMaxLinesLabelId, inner, gy, labelW + fieldW / 2, row);
        MoveControlPixels(kMaxLinesId, fieldX + fieldW / 2, gy, fieldW / 2, row);
    }
    y += paperHeight + gap;

    // The scale group.
    const int scaleHeight = 3 * (row + gap) + RoundCharHeight(1.6f);
    MoveControlPixels(kScaleGroupId, x, y, cwidth, scaleHeight);
    gy = y + RoundCharHeight(1.3f);
    MoveControlPixels(kActualSizeId, inner, gy, cwidth - RoundCharWidth(3), row);
    gy += row + gap;
    MoveControlPixels(kFitId, inner, gy, cwidth - RoundCharWidth(3), row);
    gy += row + gap;
    MoveControlPixels(kCustomId, inner, gy, labelW, row);
    MoveControlPixels(kScaleComboId, fieldX, gy, RoundCharWidth(12), row);
    MoveControlPixels(kPercentLabelId, fieldX + RoundCharWidth(12.5f), gy, RoundCharWidth(3), row);
    y += scaleHeight + gap;

    // Asked for on every layout, since the panel can be open or closed; the settings button below
    // it moves accordingly.
    const int panelHeight = panel.GetHeightInList();
    panel.MovePixels(x, y, cwidth, panelHeight);
    panel.LayoutControls(0, 0, cwidth, panelHeight);
    y += panelHeight + gap;

    MoveControlPixels(kScoreSettingsId, x + cwidth - RoundCharWidth(20), y, RoundCharWidth(20), row);
    (void)cw;
    (void)ch;
    LayoutOkCancelHelp(0, 0, w, h);
    return true;
}

void MVPrintPreviewDialog::LayoutPageControls(int x, int y, int w, int h)
{
    const int row = RoundCharHeight(1.23f);
    const int button = RoundCharWidth(4), gap = RoundCharWidth(0.3f), text = RoundCharWidth(16);
    // The page buttons stand along the bottom edge, and the view takes what is left above them.
    const int navTop = y + h - row;
    const int viewHeight = navTop - RoundCharHeight(0.5f) - y;
    MoveControlPixels(kViewId, x, y, w, viewHeight > 0 ? viewHeight : 0);
    // The control has to be moved first, so that the view takes over the new size.
    view.UpdateSize();
    // Four buttons, the page text and four gaps. With buttons of 32 pixels, a text of 128 and gaps
    // of 2, the row is 264 wide and starts 168 pixels into a view of 600.
    const int rowWidth = 4 * button + text + 4 * gap;
    // Centred, but never left of the view when the window is narrower
    // than the row.
    int nx = x + (w > rowWidth ? (w - rowWidth) / 2 : 0);
    MoveControlPixels(kFirstId, nx, navTop, button, row);
    nx += button + gap;
    MoveControlPixels(kPreviousId, nx, navTop, button, row);
    nx += button + gap;
    MoveControlPixels(kPageTextId, nx, navTop, text, row);
    nx += text + gap;
    MoveControlPixels(kNextId, nx, navTop, button, row);
    nx += button + gap;
    MoveControlPixels(kLastId, nx, navTop, button, row);
}

void MVPrintPreviewDialog::DestroyDialog()
{
    // The settings opened from here close with it, so that no watch
    // outlives the preview.
    if (bSettingsOpened)
        CloseScoreSettings();
    bSettingsOpened = false;
    // Whatever way the window went, nothing done from it stays unasked
    // and the temporary display goes.
    panel.RestoreAll();
    // After a cancel, or after a question answered with keep or discard, this finds nothing to
    // undo. It counts when the window went another way.
    RollBackHistory();
    // Has to come after RestoreAll, which still reads the panel's lyrics check box.
    panel.Destroy();
    TimerDestroy();
    BubbleTipHide(tip);
    InterWinMessageHandlerDestroy();
    view.DestroyPaintControl();
    if (m_settingsName)
        WindowSizeSettingsStore(m_settingsName);
}

// --- The advanced panel ------------------------------------------------------------------------

namespace {

// The stave's drawn height in stave heights, as the lyrics mode counts it.
float MVPreviewStaveDrawnHeight(const MVStave& stave)
{
    if (stave.bCollapsed)
        return 0.1f;
    // Four spaces at distance 1 make 4 * 0.25 = 1, so six lines at that distance count as 1.25. A
    // single line would give 0 and takes the plain height of 1 instead.
    if (stave.staffType == MVStaffTypeTablature && stave.lineCount > 1)
        return float(stave.lineCount - 1) * stave.lineDistance * 0.25f;
    return 1.0f;
}

const char* MVPreviewStaffTypeName(int type)
{
    switch (type) {
    case MVStaffTypeTablature:
        return "Tablature";
    case MVStaffTypePercussion:
        return "Percussion";
    case MVStaffTypeNumbered:
        return "Numbered";
    default:
        return "Standard";
    }
}

const LVColDynamicGlobal kMVPreviewPartColumns[] = {
    {"Part Name", 20, 0, 1},
    {"Staff Count", 12, 0, 0},
    {"Staff Type", 12, 0, 0},
    {nullptr, 0, 0, 0},
};

} // namespace

MVPreviewAdvPanel::MVPreviewAdvPanel(int id, const char* title, MVEditorView& editorView, MVDialogHost& mainHost)
    : LEmbeddedWindowTitled(id, title, false, false, false, true), editor(editorView), host(mainHost),
      score(*editorView.pScore)
{
    // What leaving puts back for the voices, taken before the panel can change them. The parts are
    // recorded later, in InitPanel.
    for (unsigned v = 0; v < 4; ++v)
        voiceShown[v] = editorView.bVoiceShown[v] ? 1 : 0;
}

MVPreviewAdvPanel::~MVPreviewAdvPanel() = default;

void MVPreviewAdvPanel::InitPanel()
{
    // Drawn in the dialog's colour; without it nothing is painted below
    // the controls.
    if (m_rootView)
        m_rootView->SetOpaque(true);
    // Decides on the second lyrics box here, on its row in LayoutPanelControls and on the height
    // in GetPanelHeightPixels. The three have to agree, so the answer is kept.
    bExperimental = LUnderConstructionFeatureIsAvailable();
    AddCheckBox(kLyricsId, "Print Lyrics only");
    if (bExperimental)
        AddCheckBox(kLyricsChordsId, "Print Lyrics and Chords only");
    AddCheckBox(kVoicesId, "Print Selected Voices only");
    static const char* const kVoiceTexts[] = {"1", "2", "3", "4"};
    for (int v = 0; v < 4; ++v)
        AddCheckBox(kVoice1Id + v, kVoiceTexts[v]);
    AddCheckBox(kPartsId, "Print Selected Parts only");
    LListFlags flags;
    flags.bSingleSelection = 1;
    AddList(kPartListId, flags);
    LVInit(kPartListId, kMVPreviewPartColumns);
    HandleLVSelChange(kPartListId, kCmPartSelected);
    static const ToolListItem kTips[] = {
        {kPartsId, "Enable to print parts"},
        {kPartListId, "Select a single part for print"},
    };
    AddTools(toolTips, kTips, sizeof kTips / sizeof kTips[0], nullptr, 0);
    // Lyrics mode shows no voices, so their boxes start empty there.
    for (int v = 0; v < 4; ++v)
        SetCheck(kVoice1Id + v, !editor.bChordLyricMode && editor.bVoiceShown[v]);
    // Needs bExperimental set, because the height has one more row with it.
    SetContentHeight(GetPanelHeightPixels());
    // What leaving puts back: the parts as they are shown now.
    partShown.SetCount(0);
    bPartsTaken = true;
    const uint32_t parts = score.GetPartCount();
    for (uint32_t p = 0; p < parts; ++p) {
        // A missing part is recorded as hidden, so that entry p stays the entry of part p.
        const MVPart* part = score.GetPart(p);
        // One lost entry would move all later ones to the wrong part. The record is then given up
        // as a whole, and RestorePartVisibility leaves the parts as they are.
        if (!partShown.Add(part && part->visible ? 1 : 0))
            bPartsTaken = false;
    }
    FillPartsList();
    EnableControls();
}

void MVPreviewAdvPanel::DestroyPanel()
{
    LVDestroy(kPartListId);
}

bool MVPreviewAdvPanel::CanUseLyricsMode() const
{
    // The mode collapses the first stave alone, so it is offered only for a score of one stave.
    if (score.staveCount != 1)
        return false;
    // A score without bars has no last bar to pass to the check, so it is accepted before the
    // check is reached.
    return score.barCount == 0 ||
           MVCheckStaveEmptyStatus(score, 0, score.barCount - 1, nullptr, 0, 1, true, true);
}

void MVPreviewAdvPanel::FillPartsList()
{
    // The rows go in the order of the parts, and CmPartSelect takes the row number as the part's
    // index.
    LVClear(kPartListId);
    const uint32_t parts = score.GetPartCount();
    for (uint32_t p = 0; p < parts; ++p) {
        const MVPart* part = score.GetPart(p);
        if (!part)
            continue;
        const char* name = part->name.GetLength() > 0 ? part->name.GetString() : "(unnamed part)";
        char count[16];
        std::snprintf(count, sizeof count, "%u", part->staveCount);
        char type[64] = "";
        const MVStave* first = part->staveCount > 0 ? part->staves[0] : nullptr;
        if (first) {
            // The type shown is that of the first stave; a plus sign follows when another stave
            // differs. A standard stave with a tablature stave below it gives "Standard+ ".
            bool mixed = false;
            for (uint32_t s = 1; s < part->staveCount; ++s)
                if (part->staves[s] && part->staves[s]->staffType != first->staffType)
                    mixed = true;
            std::snprintf(type, sizeof type, "%s%s", MVPreviewStaffTypeName(first->staffType), mixed ? "+ " : "");
        }
        LVAddRow(kPartListId, name, count, type, nullptr);
    }
}

int MVPreviewAdvPanel::GetPanelHeightPixels() const
{
    const float ch = GetCharHeightPixels();
    // Must match LayoutPanelControls: a list of eight character heights, four rows and five gaps.
    // At a character height of 16 that is 128 + 4 * 20 + 5 * 9 = 253 pixels, and 282 with the
    // extra lyrics row.
    int height = int(std::lround(8 * ch)) + 4 * int(std::lround(1.23f * ch)) + 5 * int(std::lround(0.59f * ch));
    if (bExperimental)
        height += int(std::lround(1.23f * ch + 0.59f * ch));
    return height;
}

void MVPreviewAdvPanel::LayoutPanelControls(int x, int y, int w, int h)
{
    if (IsCollapsed())
        return;
    const int row = RoundCharHeight(1.23f), gap = RoundCharHeight(0.59f), m = RoundCharWidth(2);
    const int inner = w - 2 * m;
    int cy = y + gap;
    MoveControlPixels(kLyricsId, x + m, cy, inner, row);
    cy += row + gap;
    if (bExperimental) {
        MoveControlPixels(kLyricsChordsId, x + m, cy, inner, row);
        cy += row + gap;
    }
    MoveControlPixels(kVoicesId, x + m, cy, inner, row);
    cy += row + gap;
    const int indent = RoundCharWidth(2), each = (inner - indent) / 4;
    for (int v = 0; v < 4; ++v)
        MoveControlPixels(kVoice1Id + v, x + m + indent + v * each, cy, each, row);
    cy += row + gap;
    MoveControlPixels(kPartsId, x + m, cy, inner, row);
    cy += row + gap;
    MoveControlPixels(kPartListId, x + m, cy, inner, RoundCharHeight(8));
}

void MVPreviewAdvPanel::Notify()
{
    // Goes to the parent window, where the dialog's EvInterWinMessage counts the pages and
    // repaints.
    SendInterWinMessage(GetParentHandle(m_rootView), MVPrintPreviewDialog::kMsgPrintedChanged, 0, 0);
}

void MVPreviewAdvPanel::SetFirstStaveCollapsed(bool collapsed)
{
    MVStave* stave = score.GetStave(0);
    // A stave already in the wanted state must not shift its objects a second time.
    if (!stave || stave->bCollapsed == collapsed)
        return;
    const float before = MVPreviewStaveDrawnHeight(*stave);
    stave->bCollapsed = collapsed;
    const float after = MVPreviewStaveDrawnHeight(*stave);
    // The objects attached to the stave move with its lower edge. Collapsing a standard stave
    // takes its height from 1.0 to 0.1, a shift of -0.9, and opening it again shifts by 0.9. So
    // the height is read once before and once after the flag changes.
    host.ShiftStaveAttachedObjects(score, 0, after - before);
    score.bLayoutDirty = true;
}

void MVPreviewAdvPanel::CmLyricsMode()
{
    const bool on = GetCheck(kLyricsId) && CanUseLyricsMode();
    // Neither this flag nor the collapsed stave goes through the command stack. A rollback of the
    // preview does not touch them, and ExitLyricsMode has to take them back.
    editor.bChordLyricMode = on;
    // A lyrics mode over a layout is no edit of the score.
    const bool unmodified = score.bUnmodified;
    SetFirstStaveCollapsed(on);
    score.CommitChange();
    score.bUnmodified = unmodified;
    editor.UpdateScene();
    // The voice boxes are emptied while the mode is on and take the editor's voices again when it
    // ends.
    for (int v = 0; v < 4; ++v)
        SetCheck(kVoice1Id + v, !on && editor.bVoiceShown[v]);
    Notify();
}

void MVPreviewAdvPanel::ExitLyricsMode()
{
    // Without this test, leaving a preview that never used the mode would still commit the score
    // and rebuild the scene.
    if (!GetCheck(kLyricsId) && !editor.bChordLyricMode)
        return;
    SetCheck(kLyricsId, false);
    editor.bChordLyricMode = false;
    const bool unmodified = score.bUnmodified;
    SetFirstStaveCollapsed(false);
    score.CommitChange();
    score.bUnmodified = unmodified;
    editor.UpdateScene();
}

void MVPreviewAdvPanel::CmDisplayVoice(unsigned voice)
{
    if (voice >= 4)
        return;
    // Turns the flag over without reading the check box. The two stay in step because InitPanel
    // and CmLyricsMode set the boxes from these flags.
    editor.bVoiceShown[voice] = !editor.bVoiceShown[voice];
    editor.Update();
    Notify();
}

void MVPreviewAdvPanel::RestoreVoiceDisplay()
{
    for (unsigned v = 0; v < 4; ++v) {
        // Voices count as hidden while lyrics mode is on. RestoreAll ends that mode first, so the
        // comparison is with the flags themselves and only a changed voice causes an update.
        const bool shown = !editor.bChordLyricMode && editor.bVoiceShown[v];
        if (shown != (voiceShown[v] != 0)) {
            editor.bVoiceShown[v] = voiceShown[v] != 0;
            editor.Update();
        }
    }
}

void MVPreviewAdvPanel::ShowPartOnly(unsigned index)
{
    const uint32_t parts = score.GetPartCount();
    if (index >= parts)
        return;
    // Hides every part but the chosen one. The commit and the scene update wait until all the
    // parts are set, so the layout does not run on a state in between.
    for (uint32_t p = 0; p < parts; ++p)
        if (MVPart* part = score.GetPart(p))
            score.SetPartVisible(part, p == index);
    score.CommitChange();
    editor.UpdateScene();
    Notify();
}

void MVPreviewAdvPanel::ShowFullScore()
{
    const uint32_t parts = score.GetPartCount();
    // Shows every part, also one that was hidden before the preview opened; leaving hides that one
    // again from the record.
    for (uint32_t p = 0; p < parts; ++p)
        if (MVPart* part = score.GetPart(p))
            score.SetPartVisible(part, true);
    score.CommitChange();
    editor.UpdateScene();
    Notify();
}

void MVPreviewAdvPanel::RestorePartVisibility()
{
    if (!bPartsTaken)
        return;
    bool changed = false;
    const uint32_t parts = score.GetPartCount();
    // Both limits are needed, as the score's part count may no longer match the record. Parts
    // beyond the record stay as they are.
    for (uint32_t p = 0; p < parts && p < partShown.GetCount(); ++p) {
        MVPart* part = score.GetPart(p);
        if (part && part->visible != (partShown[p] != 0)) {
            score.SetPartVisible(part, partShown[p] != 0);
            changed = true;
        }
    }
    // When no part differs, the score is not committed and the scene not rebuilt.
    if (changed) {
        score.CommitChange();
        editor.UpdateScene();
    }
}

// Puts the editor's display back as the panel found it. It runs on printing, on cancelling and
// again when the window is destroyed; a repeated call finds nothing different and changes nothing.
void MVPreviewAdvPanel::RestoreAll()
{
    ExitLyricsMode();
    RestoreVoiceDisplay();
    RestorePartVisibility();
}

void MVPreviewAdvPanel::CmPartSelect()
{
    // No selected row stands for the full score, so clearing the list's selection brings all the
    // parts back.
    const int row = LVGetCurSel(kPartListId);
    if (row < 0)
        ShowFullScore();
    else
        ShowPartOnly(static_cast<unsigned>(row));
}

void MVPreviewAdvPanel::EnableControls()
{
    EnableControl(kLyricsId, CanUseLyricsMode());
    const bool voices = GetCheck(kVoicesId);
    // In lyrics mode the voice boxes are off even when the choice of voices is on, since they
    // would not match what is shown.
    for (int v = 0; v < 4; ++v)
        EnableControl(kVoice1Id + v, voices && !editor.bChordLyricMode);
    EnableControl(kPartListId, GetCheck(kPartsId));
}

void MVPreviewAdvPanel::Command(int id, int extra)
{
    switch (id) {
    case kLyricsId:
        CmLyricsMode();
        break;
    case kLyricsChordsId:
        LUnderConstructionFeatureAttempted("lyricsandchords");
        break;
    case kVoice1Id:
    case kVoice1Id + 1:
    case kVoice1Id + 2:
    case kVoice1Id + 3:
        CmDisplayVoice(static_cast<unsigned>(id - kVoice1Id));
        break;
    case kPartsId:
        // Ticking or clearing the box starts from the full score in both cases; with the box
        // ticked, a row picked next narrows it to one part.
        LVSelectNone(kPartListId);
        CmPartSelect();
        break;
    case kCmPartSelected:
        CmPartSelect();
        break;
    // The box only opens or closes the four voice boxes, which EnableControls does below.
    case kVoicesId:
        break;
    default:
        LEmbeddedWindowTitled::Command(id, extra);
        return;
    }
    EnableControls();
}

bool MVPreviewAdvPanel::CmOk()
{
    RestoreAll();
    return true;
}

bool MVPreviewAdvPanel::CmCancel()
{
    RestoreAll();
    return true;
}
