/*
 * Builds a dialog whose three tabs share one window and one read-only text box. Open clears the
 * two texts, and InitDialog then creates the controls, gathers the texts and removes tabs that
 * have nothing to show. TabViewUpdate, run near the end of InitDialog and again from Command on a
 * tab change, reads the current label, fills the text box if needed and calls one of the two
 * switch methods. These resize the window, place the tabs and set m_aboutPageShown, which
 * ShowOrHideAboutPage applies to the controls of the first page.
 */
#include "mac/dialogs/LAboutBox.h"

#include <cstdio>
#include <cstring>

#include "library/core/LBugReport.h"
#include "library/core/LSettings.h"
#include "mac/controls/LHyperLink.h"
#include "mac/services/LLicenseTerms.h"
#include "mac/windows/LMacWindow.h"
#include "mac/controls/LTabView.h"
#include "mac/controls/LTextControls.h"
#include "mac/services/LWebSites.h"
#include "platform/controls/PScrollView.h"
#include "platform/windows/PView.h"

// Neighbouring literals join without a separator, so the blank at the end of a broken line is part
// of the text. The header's extern declaration gives this const array external linkage; without it
// the name would be local to this file.
const char kLAboutBoxEndUserTerms[] =
    "DUVEZIZ OSTREL END-USER LICENCE TERMS\r\n"
    "\r\n"
    "Please read these terms before you use Duveziz Ostrel (\"the software\"). By installing, copying or "
    "using the software you accept them. If you do not accept them, do not install or use the software.\r\n"
    "\r\n"
    "1. Licence. You may install and use the software on computers you own or control, for your own "
    "purposes, including making, editing, printing, playing and exporting scores. The scores, sounds and "
    "images you make with the software are yours.\r\n"
    "\r\n"
    "2. Restrictions. You may not sell, rent or lease the software as such, nor remove or change its "
    "notices. The components listed below come under their own licences, which these terms do not limit: "
    "where a component's licence grants you more, that licence applies to that component.\r\n"
    "\r\n"
    "3. Your data. The software keeps its settings, counters and recovery files on your computer. It sends "
    "nothing about you, your computer or your use of it anywhere. Web pages open in your browser only when "
    "you ask for them.\r\n"
    "\r\n"
    "4. No warranty. The software is provided \"as is\", without warranty of any kind, express or implied, "
    "including the warranties of merchantability, fitness for a particular purpose and non-infringement. "
    "Keep copies of your work.\r\n"
    "\r\n"
    "5. Limitation of liability. To the extent the law allows, the makers of the software are not liable "
    "for any damages arising from the use of the software or from being unable to use it, including lost "
    "data or profits, even if told of the possibility of such damages.\r\n"
    "\r\n"
    "6. End. These terms end when you break them. You then stop using the software and remove it.\r\n"
    "\r\n"
    "7. Whole agreement. These terms are the whole agreement about the software. If a part of them cannot "
    "be enforced, the rest stays in force.\r\n";

namespace {

const char kLAboutBoxRights[] = "Copyright \xC2\xA9 2026 Razidu Zerodivi. All rights reserved.";

} // namespace

namespace {

// The box breaks lines at CR and at LF alike: the texts' CR LF line ends
// show as LF.
void LAboutBoxShowText(LAboutBox& box, const LStringLongTemplate<char>& text)
{
    // The text is copied in pieces that leave out a CR standing before an LF; a lone CR stays.
    // "a\r\n\r\nb" is appended as "a", "\n" and "\nb".
    LStringLongTemplate<char> shown;
    const char* from = text.GetString();
    for (const char* p = from; *p; ++p)
        if (*p == '\r' && p[1] == '\n') {
            shown.Append(from, uint64_t(p - from));
            // The next piece starts at the LF, so the line end itself is kept.
            from = p + 1;
        }
    shown.Append(from);
    box.SetText(LAboutBox::kTextId, shown);
}

} // namespace

LAboutBox::LAboutBox() = default;

LAboutBox::~LAboutBox() = default;

int LAboutBox::Rnd(float v) const
{
    // Adding a half and cutting rounds to the nearest pixel for values from zero up, the kind
    // passed here: 229.5 becomes 230.
    return int(double(v) + 0.5);
}

int LAboutBox::Width() const
{
    // 42.5 units of 8 points are 340 pixels at a scale of 1 and 680 at 2. Open passes the same
    // 42.5, so the two must change together.
    return Cw(42.5f);
}

// The caller's buffer must have room for 260 bytes, the limit given to the final copy.
void LAboutBox::GetWebPageAddress(char* out)
{
    char fallback[260];
    LWebSiteGetAddress(kLWebSiteProductPage, fallback);
    char value[260];
    _LSharedSettingGetString("Distributor", "URL", fallback, value);
    // A setting that is present but empty also gets the product page.
    if (!value[0])
        std::memcpy(value, fallback, std::strlen(fallback) + 1);
    // A value naming its scheme stays as it is.
    const char* colon = std::strstr(value, "://");
    // A "://" at the very start has no scheme name before it, so such a value still gets the
    // prefix.
    LStringLongTemplate<char> address(colon && colon > value ? "" : "https://");
    address.Append(value);
    LMacCopyLimited(out, 260, address.GetString());
}

void LAboutBox::Open(PView* parent)
{
    // A second opening of the same object must not carry over the former texts, since InitDialog
    // decides by IsEmpty which tabs stay.
    m_licenseTerms.Empty();
    m_credits.Empty();
    OpenBlankNonResizable(parent, 42.5f, 13.5f);
}

void LAboutBox::InitDialog()
{
    const int W = Width();
    const int gap = Ch(0.59f);
    // Opaque, the root view paints the window's background around the tabs.
    if (m_rootView)
        m_rootView->SetOpaque(true);
    // 1. The tabs, out of sight until a page places them.
    LTabControlFlags tabFlags;
    AddTabControl(kTabsId, 0, 0, 100, 100, tabFlags);
    MoveControlPixels(kTabsId, -2000, -2000, 100, 100);
    // TabViewUpdate compares these labels literally and the removals below use their positions, so
    // a change of wording or order must be made there too. The null pointer ends the list.
    static const char* kTabs[] = {"About", "License Terms", "Credits", nullptr};
    TABInit(kTabsId, kTabs);
    HandleTABSelChange(kTabsId, kTabsId);

    // 2. The icon.
    const int size = int(64 * GetBackingScaleFactor());
    // At a scale of 1 this is 20 + 2 * 10 = 40, the same top that SwitchToTextPage gives the text
    // box below the tab row.
    const int y0 = Ch(1.2f) + 2 * gap;
    AddIcon(kIconId, 300, (W - size) / 2, y0, size, size);

    // 3. The name.
    LStaticFlags centred;
    // The centred texts span the full width from x 0, so their horizontal place needs no
    // measuring.
    centred.nAlign = 1;
    const int y1 = y0 + size + gap;
    AddStatic(kNameId, "Duveziz Ostrel", centred);
    MoveControlPixels(kNameId, 0, y1, W, Ch(1.25f));
    m_nameFont.CreateFromDialog(m_rootView, 1.25f, nullptr, kFontStyleOn, kFontStyleFromSource,
                                kFontStyleFromSource, kFontStyleFromSource);
    SetControlFont(GetControlHandle(kNameId), m_nameFont);

    // 4. The version, and the rights notice below it, in the small size.
    m_smallFont.CreateFromDialog(m_rootView, 0.8f, nullptr, kFontStyleFromSource, kFontStyleFromSource,
                                 kFontStyleFromSource, kFontStyleFromSource);
    const int y2 = y1 + Ch(1.25f) + gap;
    char version[64];
    std::snprintf(version, sizeof version, "Version %s", LProgramGetVersionText());
    AddStatic(kVersionId, version, centred);
    // The font has to be set before the measuring, because the height depends on it.
    SetControlFont(GetControlHandle(kVersionId), m_smallFont);
    const int h2 = MeasureStaticTextHeightPixels(kVersionId, W);
    MoveControlPixels(kVersionId, 0, y2, W, h2);
    // The notice sits right under the version, a block of two small lines.
    const int y3 = y2 + h2;
    AddStatic(kRightsId, kLAboutBoxRights, centred);
    SetControlFont(GetControlHandle(kRightsId), m_smallFont);
    const int h3 = MeasureStaticTextHeightPixels(kRightsId, W);
    MoveControlPixels(kRightsId, 0, y3, W, h3);

    // 6. The link to the product's page.
    char address[260];
    GetWebPageAddress(address);
    const char* caption = "Duveziz Web Page";
    // The width of 100 is provisional: the caption is measured on the finished control and the
    // link is then moved.
    AddHyperLink(kLinkId, caption, address, 0, 0, 100, Ch(1.23f));
    // A field exactly as wide as its text wraps its last word away: a
    // character's room more.
    const int t = int(MeasureStaticTextWidthPixels(kLinkId)) + Cw(1);
    // With W at 340 and t at 108, the left edge is 116 + 12 = 128.
    MoveControlPixels(kLinkId, (W - t) / 2 + 12, y3 + h3 + gap + 2, t, Ch(1.23f));

    // 7. The text box, out of sight.
    LEditFlags edit;
    edit.bReadOnly = 1;
    edit.bBorder = 1;
    edit.bVScroll = 1;
    AddEdit(kTextId, edit);
    MoveControlPixels(kTextId, -2000, -2000, 100, 100);

    // 8. Our terms, then the components' terms and credits.
    m_licenseTerms = kLAboutBoxEndUserTerms;
    // This must follow the assignment above, which replaces the whole string and would wipe out
    // terms added earlier.
    LGetLicenseTermsAndCredits(m_licenseTerms, m_credits);

    // 9. Tabs without a text go, and a lone tab leaves no tab row.
    if (m_credits.IsEmpty())
        TABRemoveTab(kTabsId, 2);
    // The higher index goes first. Removing tab 1 before tab 2 would shift "Credits" to index 1,
    // and the removal at index 2 would miss it.
    if (m_licenseTerms.IsEmpty())
        TABRemoveTab(kTabsId, 1);
    if (TABGetCount(kTabsId) == 1)
        TABRemoveTab(kTabsId, 0);

    // 10.
    LAboutBoxShowText(*this, m_licenseTerms);
    SetCaption("About Duveziz Ostrel");
    // This is the first real layout: until now the tabs and the text box sit at -2000.
    TabViewUpdate();
    CenterToParent();
}

void LAboutBox::Command(int id, int extra)
{
    if (id == kTabsId) {
        TabViewUpdate();
        return;
    }
    LDialog::Command(id, extra);
}


void LAboutBox::TabViewUpdate()
{
    // Tabs removed above shift the others: read the page by its label.
    LCocoaTabViewImpl* tabs = dynamic_cast<LCocoaTabViewImpl*>(GetControlHandle(kTabsId));
    // Without a tab control or a current tab the index is negative and the About page is chosen,
    // which also serves a box whose last tab was removed.
    const int index = tabs ? tabs->GetCurrentTab() : -1;
    const char* label = tabs && index >= 0 ? tabs->GetTabLabel(index) : "About";
    if (std::strcmp(label, "About") == 0) {
        SwitchToAboutPage();
    } else if (std::strcmp(label, "License Terms") == 0) {
        // Both text pages use the one text box, so its content is replaced on every switch, before
        // the box is shown.
        LAboutBoxShowText(*this, m_licenseTerms);
        SwitchToTextPage();
    } else if (std::strcmp(label, "Credits") == 0) {
        LAboutBoxShowText(*this, m_credits);
        SwitchToTextPage();
    }
}

void LAboutBox::SwitchToAboutPage()
{
    ShowControl(kTextId, false);
    const int W = Width(), H = Ch(13.5f);
    SizeDialogPixels(W, H);
    const int mx = Cw(1.25f), my = Ch(0.59f);
    // At a scale of 1 the window is 340 by 230 and the tabs are 320 by 210 at (10, 10). The page's
    // own controls stay where InitDialog put them, as that layout used this same width.
    MoveControlPixels(kTabsId, mx, my, W - 2 * mx, H - 2 * my);
    CenterToParent();
    // The flag comes first, because the next call reads it.
    m_aboutPageShown = true;
    ShowOrHideAboutPage();
}

void LAboutBox::SwitchToTextPage()
{
    const int W = Cw(62.5f), H = Ch(35.3f);
    SizeDialogPixels(W, H);
    const int mx = Cw(1.25f), my = Ch(0.59f);
    MoveControlPixels(kTabsId, mx, my, W - 2 * mx, H - 2 * my);
    // At a scale of 1 the window is 500 by 600 and the tabs end at y 590. The text box starts at
    // (20, 40) and measures 460 by 540, so it ends 10 pixels above the tabs' lower edge.
    MoveControlPixels(kTextId, 2 * mx, 2 * my + Ch(1.2f), W - 4 * mx, H - 4 * my - Ch(1.2f));
    // The text wraps inside the scroller, not under it.
    if (auto* scroll = dynamic_cast<PScrollView*>(GetControlHandle(kTextId)))
        if (PView* text = scroll->GetDocumentView())
            text->SetFrameSize(PSizeMake(scroll->GetContentSize().width, text->GetFrame().size.height));
    // The grown box stays on its parent and on the screen.
    CenterToParent();
    m_aboutPageShown = false;
    ShowOrHideAboutPage();
    ShowControl(kTextId, true);
}

void LAboutBox::ShowOrHideAboutPage()
{
    // A control added to the About page must join this list, or it would stay visible over the
    // text pages. The tabs are left out because both kinds of page need them, and the switch
    // methods handle the text box themselves.
    for (int id : {kIconId, kNameId, kVersionId, kRightsId, kLinkId})
        ShowControl(id, m_aboutPageShown);
}
