// The spacing of systems and staves, the system margins, a bar's layout
// control, the automatic layout of a bar range, and the checks the score
// settings ask before a page or staff height changes.

#include <cmath>
#include <new>

#include "app/commands/MVBarCommands.h"
#include "app/commands/MVBeatLayoutCommands.h"
#include "app/commands/MVLinkedGroup.h"
#include "app/commands/MVPageCommands.h"
#include "app/editor/MVEditDialogs.h"
#include "app/editor/MVEditorActionCommands.h"
#include "app/editor/MVEditorView.h"
#include "app/editor/MVEditorHost.h"
#include "app/model/MVBar.h"
#include "app/model/MVScore.h"
#include "app/model/MVSystem.h"
#include "app/scene/MVSceneNode.h"

namespace {

// Distances are turned into a dialog value and back by adding and subtracting, which can leave a
// rounding error. Differences below this count as no change, so confirming a dialog untouched adds
// no command.
constexpr float kMVSpacingEpsilon = 1e-4f;

// The first system's top on its page and drawn height; false without a
// system or its node under the root.
bool MVFirstSystemExtent(const MVScore& score, MVSceneNode* root, float& y, float& h)
{
    // y and h are meant for use when the result is true; on a failure they may be unset or hold
    // values that are not finite.
    if (!root || score.systemCount == 0 || !score.systems.Get() || !score.systems[0])
        return false;
    const MVSystem& system = *score.systems[0];
    // A system can have nodes under different roots; the one under the given root supplies the
    // height, so the limits follow this view's scene.
    const MVNodeLink::Item* item = system.link.Find(root);
    MVSceneNode* node = item ? item->GetNode() : nullptr;
    if (!node)
        return false;
    y = system.top;
    h = node->GetBoundingRect().GetHeight();
    return std::isfinite(y) && std::isfinite(h);
}

// Down to 0.1 mm; the small lift keeps 1.2 from becoming 1.1.
float MVFloorTenth(float v)
{
    if (!std::isfinite(v))
        return 0;
    // 1.27 becomes 12.701 after scaling and lifting, is floored to 12 and gives 1.2, so a limit is
    // not rounded up past the room there is.
    return std::floor(v * 10.0f + 1e-3f) / 10.0f;
}

float MVSystemStaveExtra(const MVSystem& system, unsigned stave)
{
    // A stave beyond the system's own count, or a system without the array, has no extra space.
    // Callers can therefore ask without checking first.
    if (stave >= system.perStaveCount || !system.extraSpacingMM.Get())
        return 0;
    return system.extraSpacingMM[stave];
}

} // namespace

// The margins belong to a system, so the command gets the cell in the system's first bar, on the
// same stave, whichever bar the given cell is in. Null comes back when the cell has no bar or
// system, or when memory runs out.
MVCommand* MVCellSpacingExecution(MVScore* score, MVCell* cell, float left, float right)
{
    if (!score || !cell || !cell->bar || !cell->bar->system)
        return nullptr;
    const MVSystem& system = *cell->bar->system;
    MVCell* first = score->GetCell(system.firstBar, cell->stave ? cell->stave->index : 0);
    if (!first)
        return nullptr;
    return new (std::nothrow) MVCellSpacingCommand(score, first, left, right);
}

// --- Limits and page checks ----------------------------------------------------------

float MVEditorView::GetGlobalMaxStaveSpacing() const
{
    float y = 0, h = 0;
    if (!pScore || !MVFirstSystemExtent(*pScore, pRootNode, y, h))
        return 0;
    const MVScore& s = *pScore;
    // The present distance has two parts: one that scales with the stave height and a fixed one.
    float value = s.staveSpacing * s.staveHeight + s.staveSpacingMM;
    // The height left under the first system is shared among the gaps between its staves. With
    // page height 297, top 20, height 60, bottom margin 15 and 4 staves, 202 is left, or 67.33 for
    // each of 3 gaps; a present distance of 8 makes 75.33, returned as 75.3. The test for two
    // staves also avoids a division by zero.
    if (s.staveCount >= 2)
        value += (s.pageHeight - (h + y + s.bottomMargin)) / static_cast<float>(s.staveCount - 1);
    return MVFloorTenth(value);
}

float MVEditorView::GetStaveMaxSpacing(unsigned int stave) const
{
    float y = 0, h = 0;
    if (!pScore || !MVFirstSystemExtent(*pScore, pRootNode, y, h))
        return 0;
    const MVScore& s = *pScore;
    // Just one gap grows here, so the free height is not divided. The result is the largest extra
    // space, not the whole distance: an extra of 2 with 202 free gives 204. It is measured on the
    // first system, whichever system is being edited.
    float value = MVSystemStaveExtra(*s.systems[0], stave);
    if (s.staveCount >= 2)
        value += s.pageHeight - (y + h + s.bottomMargin);
    return MVFloorTenth(value);
}

bool MVEditorView::IsNewPageHeightEnoughForSystem(float height) const
{
    float y = 0, h = 0;
    if (!pScore || !std::isfinite(height) || !MVFirstSystemExtent(*pScore, pRootNode, y, h))
        return false;
    // The height must be greater than what the system needs; an exact fit is refused, whereas
    // IsPageEnoughForNewStaveHeight accepts one.
    return height > h + y + pScore->bottomMargin;
}

bool MVEditorView::IsPageEnoughForNewStaveHeight(float height) const
{
    float y = 0, h = 0;
    if (!pScore || !std::isfinite(height) || height <= 0 || !MVFirstSystemExtent(*pScore, pRootNode, y, h))
        return false;
    const MVScore& s = *pScore;
    const float d = height - s.staveHeight;
    const float n = static_cast<float>(s.staveCount);
    // Estimates the new extent from the change d without laying out again: the staves grow by n
    // times d, and the spacing that scales with stave height grows too. With h 60, d 1, n 4, stave
    // spacing 1, top 20, system spacing 2 and margin 15 this is 60 + 4 + 4 + 20 + 2 + 15 = 105.
    // Rounding up leans towards refusing.
    const float extent =
        std::ceil(h + n * d + s.staveSpacing * d * n + y + s.systemSpacing * d + s.bottomMargin);
    return std::isfinite(extent) && extent <= s.pageHeight;
}

// --- Spacing dialogs ------------------------------------------------------------------

void MVEditorView::CmSystemExtraSpace()
{
    if (!pScore)
        return;
    MVSystemSpaceDialog dialog;
    // The dialog shows the whole distance, while the score stores just the part above this
    // minimum. With spacing 2, stave height 7 and 3 stored, it shows 17; entering 20 stores 6.
    dialog.minimum = pScore->systemSpacing * pScore->staveHeight;
    dialog.distance = pScore->systemSpacingMM + dialog.minimum;
    if (!dialog.Open(pPresenter))
        return;
    const float extra = dialog.distance - dialog.minimum;
    if (std::fabs(extra - pScore->systemSpacingMM) < kMVSpacingEpsilon)
        return;
    DoCommand(new (std::nothrow) MVSetSystemSpacingCommand(pScore, extra));
}

// Gives null when no system has extra space to reset, as well as on missing memory, so a caller
// must expect null. A group that is returned belongs to the caller.
MVGroupCommand* MVEditorView::CreateResetStaveExtraSpaceCommand()
{
    if (!pScore)
        return nullptr;
    auto* group = new (std::nothrow) MVGroupCommand("Reset stave extra space");
    if (!group)
        return nullptr;
    for (uint32_t i = 0; i < pScore->systemCount; ++i) {
        MVSystem* system = pScore->systems[i];
        if (!system)
            continue;
        // Bounded by both counts, since a system may hold entries for fewer staves than the score
        // has.
        for (uint32_t s = 0; s < pScore->staveCount && s < system->perStaveCount; ++s) {
            if (std::fabs(MVSystemStaveExtra(*system, s)) < kMVSpacingEpsilon)
                continue;
            auto* reset = new (std::nothrow) MVSetStaveExtraSpaceCommand(pScore, system, s, 0);
            // A command the group did not take has no other owner and is freed here.
            if (reset && group->Add(reset) == MVGroupCommand::kNotAdded)
                delete reset;
        }
    }
    if (group->GetCount() == 0) {
        delete group;
        return nullptr;
    }
    return group;
}

void MVEditorView::CmStaveExtraSpace()
{
    if (!pScore)
        return;
    if (pScore->staveCount == 1) {
        pMainDialog->ShowInfoBarLink("Change the spacing between lines using system spacing dialog.",
                                     "Change System Spacing", 2085, "Got It");
        return;
    }
    // The bar range, else the context bar and its cell's staff.
    MVBar* bar = nullptr;
    int staveIndex = 0;
    // A range across all staves has a negative stave and uses the first one.
    if (HasBarSelection()) {
        bar = pScore->GetBar(static_cast<uint32_t>(nBarSelectionStart));
        staveIndex = nBarSelectionStave < 0 ? 0 : nBarSelectionStave;
    } else if ((bar = GetContextBar()) != nullptr) {
        const MVCell* cell = GetContextCell();
        staveIndex = cell && cell->stave ? static_cast<int>(cell->stave->index) : 0;
    }
    MVSystem* system = bar ? bar->system : nullptr;
    if (!system)
        return;
    const unsigned s = static_cast<unsigned>(staveIndex);
    const float height = pScore->staveHeight;
    MVStaveSpaceDialog dialog;
    dialog.base = pScore->staveSpacing * height;
    // The field holds the scaling part, the score's fixed part and this system's extra: 10, 2 and
    // 3 show as 15.
    dialog.distance = MVSystemStaveExtra(*system, s) + dialog.base + pScore->staveSpacingMM;
    // The field holds the whole distance; the limit is the extra space's.
    dialog.staveMax = GetStaveMaxSpacing(s) + dialog.base + pScore->staveSpacingMM;
    dialog.globalMax = GetGlobalMaxStaveSpacing();
    // The distance usually goes to every system: the box starts checked.
    dialog.applyToAll = true;
    if (!dialog.Open(pPresenter))
        return;
    if (dialog.applyToAll) {
        // The shown distance becomes the same everywhere, so this system's own extra goes into the
        // global value: 15 less a base of 10 gives 5. The extras are reset in the same group, or
        // they would be added on top of it.
        const float global = dialog.distance - dialog.base;
        if (std::fabs(global - pScore->staveSpacingMM) < kMVSpacingEpsilon)
            return;
        MVLinkedGroup group(commandStack, "Set global staff sapcing");
        DoCommand(CreateResetStaveExtraSpaceCommand());
        DoCommand(new (std::nothrow) MVSetStaveSpacingGlobalCommand(pScore, global));
        return;
    }
    // The space above the first staff is not used.
    if (s == 0)
        return;
    // For one system just the part above the common distance is stored: 15 less 10 and 2 gives 3.
    const float extra = dialog.distance - (dialog.base + pScore->staveSpacingMM);
    if (std::fabs(extra - MVSystemStaveExtra(*system, s)) < kMVSpacingEpsilon)
        return;
    DoCommand(new (std::nothrow) MVSetStaveExtraSpaceCommand(pScore, system, s, extra));
}

void MVEditorView::CmCellSpacing()
{
    if (!pScore)
        return;
    unsigned first = 0, count = 0, stave = 0;
    if (HasBarSelection()) {
        first = static_cast<unsigned>(nBarSelectionStart);
        count = nBarSelectionCount;
        stave = nBarSelectionStave < 0 ? 0 : static_cast<unsigned>(nBarSelectionStave);
    } else if (MVBar* bar = GetContextBar()) {
        first = bar->index;
        count = 1;
        const MVCell* cell = GetContextCell();
        stave = cell && cell->stave ? cell->stave->index : 0;
    }
    // The count stays 0 when there is neither a bar range nor a context bar, which ends the method
    // just below.
    MVBar* firstBar = count ? pScore->GetBar(first) : nullptr;
    const MVSystem* system = firstBar ? firstBar->system : nullptr;
    if (!system)
        return;
    MVCellSpacingDialog dialog;
    dialog.left = system->leftOffset;
    dialog.right = system->rightOffset;
    // With both margins at the limit, three stave heights of width remain for the music: a page
    // 210 wide and staves 7 high give (210 - 21) / 2 = 94.5.
    dialog.limit = (pScore->pageWidth - 3 * pScore->staveHeight) / 2;
    if (!dialog.Open(pPresenter))
        return;
    if (std::fabs(dialog.left - system->leftOffset) < kMVSpacingEpsilon &&
        std::fabs(dialog.right - system->rightOffset) < kMVSpacingEpsilon)
        return;
    MVLinkedGroup group(commandStack, "Edit Staff Margins");
    const MVSystem* met = nullptr;
    // The test of b against first, together with the end test, keeps the loop from running on if
    // the sum wraps.
    for (unsigned b = first; b < first + count && b < pScore->barCount && b >= first; ++b) {
        MVBar* bar = pScore->GetBar(b);
        // Issues one command per system. Bars of a system follow one another, so remembering the
        // last system is enough: for bars 2 to 9 in systems of four bars, commands are made at
        // bars 2, 4 and 8.
        if (bar && bar->system && bar->system != met) {
            met = bar->system;
            DoCommand(MVCellSpacingExecution(pScore, pScore->GetCell(b, stave), dialog.left, dialog.right));
        }
        ComputeSelectionRect();
    }
}

// --- Layout control and automatic layout ---------------------------------------------------

void MVEditorView::CmChangeSystemLayoutControl(int32_t value)
{
    // The context bar is taken under context kinds 2 and 3 alone; under other kinds the command
    // does nothing.
    MVBar* bar = nContextItemKind == 3 || nContextItemKind == 2 ? GetContextBar() : nullptr;
    if (!bar || !pScore)
        return;
    DoCommand(new (std::nothrow) MVSetBarLayoutControlCommand(pScore, bar, value));
}

// The first voice found with a note settles it, and the command then covers the whole range. Rests
// are kept among a voice's notes and count too. Null means that the range is empty or has no
// notes.
MVCommand* MVEditorView::CreateAutoLayoutCommand(unsigned int first, unsigned int count)
{
    if (!pScore || count == 0)
        return nullptr;
    for (unsigned b = first; b < first + count && b < pScore->barCount && b >= first; ++b)
        for (uint32_t s = 0; s < pScore->staveCount; ++s) {
            const MVCell* cell = pScore->GetCell(b, s);
            if (!cell)
                continue;
            for (const MVVoice& voice : cell->voices)
                if (!voice.notes.IsEmpty())
                    return MVAutoLayoutBeatExecution(*pScore, first, count);
        }
    return nullptr;
}

void MVEditorView::AutoLayoutRange(unsigned int first, unsigned int count)
{
    if (!pScore)
        return;
    // Made before the rests are filled in, so whether there is anything to lay out is judged on
    // the score as it stands. The rests added below do not count.
    MVCommand* beats = CreateAutoLayoutCommand(first, count);
    LList<MVLayoutChordsCommand::ChordBinding> pairs;
    for (unsigned b = first; b < first + count && b < pScore->barCount && b >= first; ++b)
        if (MVBar* bar = pScore->GetBar(b))
            pScore->ComputeChordAutoLayout(*bar, pairs);
    // With neither notes nor chords to place, the method leaves before filling in rests, so an
    // empty range stays untouched.
    if (!beats && pairs.IsEmpty())
        return;
    MVLinkedGroup group(commandStack, "Auto layout score");
    // The three steps run in this order within one group: missing rests, then beats, then chords.
    // With chords alone in the range, beats is null here.
    DoCommand(CreateFillWithRestsCommand(first, count));
    DoCommand(beats);
    if (!pairs.IsEmpty())
        DoCommand(MVLayoutChordsExecution(*pScore, pairs));
}
