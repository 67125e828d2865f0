#pragma once

#include "library/core/LString.h"
#include "mac/dialogs/LDialog.h"
#include "mac/drawing/LGuiFont.h"

class PView;

// The About box: a modal dialog of three tabs, "About" (icon, name,
// version, rights notice, web-page link), "License Terms" and "Credits".
// The text pages show their text in a read-only box, and the dialog grows
// while one of them is shown. Each opening builds the content anew.
class LAboutBox : public LDialog {
public:
    static constexpr int kIconId = 101;
    static constexpr int kNameId = 102;
    static constexpr int kVersionId = 103;
    static constexpr int kRightsId = 104;
    static constexpr int kLinkId = 107;
    static constexpr int kTabsId = 108;
    static constexpr int kTextId = 110;

    LAboutBox();
    ~LAboutBox() override;

    // Runs the dialog over the parent's window until the user closes it.
    void Open(PView* parent);

    void InitDialog() override;
    void Command(int id, int extra) override;

    void TabViewUpdate();
    void SwitchToAboutPage();
    void SwitchToTextPage();
    void ShowOrHideAboutPage();

    const LStringLongTemplate<char>& GetLicenseTerms() const { return m_licenseTerms; }
    const LStringLongTemplate<char>& GetCredits() const { return m_credits; }
    bool IsAboutPageShown() const { return m_aboutPageShown; }
    // The link's address: the shared "Distributor"/"URL", else the product
    // page; a value without a scheme gets "https://" (259 characters at
    // most).
    static void GetWebPageAddress(char* out);

private:
    int Rnd(float v) const;
    int Width() const;
    // The box's character unit: 8 by 17 points in pixels.
    int Cw(float v) const { return Rnd(v * 8 * float(GetBackingScaleFactor())); }
    int Ch(float v) const { return Rnd(v * 17 * float(GetBackingScaleFactor())); }

    LStringLongTemplate<char> m_licenseTerms;
    LStringLongTemplate<char> m_credits;
    bool m_aboutPageShown = true;
    LGuiFont m_nameFont;
    LGuiFont m_smallFont;
};

// Our own end-user licence terms, first on the "License Terms" page.
extern const char kLAboutBoxEndUserTerms[];
