// The rating question of the exit sequence.
#include <cstdio>

#include "library/core/LBugReport.h"
#include "library/widgets/LDialogMenu.h"
#include "mac/windows/LMainWindow.h"
#include "mac/services/LWebSites.h"
#include "platform/windows/PView.h"

namespace {

// File-wide state: a chooser once set answers each later rating question, until another call
// replaces it or null clears it.
LMainWindowUtilBase::RateItChooser gLRateItChooser = nullptr;
void* gLRateItContext = nullptr;

// The ids must stay consecutive from 5000, since the range check and the rating number are both
// computed from them. The zero entry marks the end, as the menu is given no count.
const LDialogMenuItem kLRateItChoices[] = {
    {5000, "I Love It", "This is a really good program"},
    {5001, "It's OK", "This is an acceptable program"},
    {5002, "It Needs Work", "It is usable but could be improved"},
    {5003, "I Hate It", "If you don't like Duveziz"},
    {0, nullptr, nullptr},
};

// An opaque root view paints the window's background under the links.
class LRateItMenu : public LDialogMenu {
public:
    using LDialogMenu::LDialogMenu;
    void InitDialog() override
    {
        LDialogMenu::InitDialog();
        if (PView* root = GetRootView())
            root->SetOpaque(true);
    }
};

} // namespace

// Only the context pointer is kept, so what it points to must live as long as the chooser is set.
void LMainWindowUtilBase::SetRateItChooser(RateItChooser chooser, void* context)
{
    gLRateItChooser = chooser;
    gLRateItContext = context;
}

void LMainWindowUtilBase::RateItDialogOpen(PView* parent)
{
    int id = -1;
    if (gLRateItChooser) {
        id = gLRateItChooser(gLRateItContext);
    } else {
        LRateItMenu menu(parent, "Rate Duveziz", "Please let us know what you think of Duveziz.", nullptr,
                         kLRateItChoices, 5000, false);
        id = menu.Run();
    }
    // An answer outside the four choices, such as -1, ends here before an address is built.
    if (id < 5000 || id > 5003)
        return;
    // The rating alone: nothing about the user, the installation or the
    // machine goes with it.
    char site[260];
    LWebSiteGetAddress(kLWebSiteMaker, site);
    char address[512];
    // Id 5000 gives rating 1 and 5003 gives 4, so the best opinion has the lowest number. The name
    // with its %20 is passed as an argument because in the format string the percent signs would
    // be read as conversions.
    std::snprintf(address, sizeof address,
                  "%s/software/rateit.html?software=Duveziz&appname=%s&version=%s&rating=%d", site,
                  "Duveziz%20Music%20Notation%20Editor", LProgramGetVersionText(), id - 4999);
    LWebSiteOpen(address);
}
