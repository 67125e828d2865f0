#pragma once

#include "app/dialogs/MVScoreTemplates.h"
#include "app/dialogs/MVTemplateDialog.h"
#include "library/images/LImageBuffer.h"
#include "mac/controls/LPaintControl.h"
#include "mac/dialogs/LWizard.h"

class MVScore;
class PView;

// Control ids of the pages.
enum : int {
    kMVSigTextId = 40601,
    kMVSigTimeGroupId = 40602,
    kMVSigFirstRadioId = 40604,
    kMVSigCustomRadioId = 40612,
    kMVSigBeatsId = 40614,
    kMVSigUnitId = 40616,
    kMVSigKeyLabelId = 40618,
    kMVSigKeyListId = 40619,
    kMVSigResetId = 40620,
    kMVSigFirstImageId = 8000,
    kMVSigBeatsCmd = 8100,
    kMVSigUnitCmd = 8101,
    kMVSigKeyCmd = 8102,
    kMVInfoTitleId = 41601,
    kMVInfoLyricistId = 41603,
    kMVInfoComposerId = 41605,
    kMVInfoCopyrightId = 41607,
    kMVInfoMeasuresGroupId = 41612,
    kMVInfoCountCheckId = 41614,
    kMVInfoCountId = 41615,
    kMVInfoPerLineCheckId = 41618,
    kMVInfoPerLineId = 41619,
    kMVInfoPerPageCheckId = 41622,
    kMVInfoPerPageId = 41623,
    kMVInfoFirstTextCmd = 8110,
    kMVInfoFirstCountCmd = 8114,
};

void DlgGendlgSIG(LDialog& dialog, int x, int y, bool isDialog);
void DlgGendlgScoreInfo(LDialog& dialog, int x, int y, bool isDialog);

// A control showing one image resource at its own size.
class MVStaticImageControl : public LPaintControl {
public:
    explicit MVStaticImageControl(int resource) : m_resource(resource) {}
    ~MVStaticImageControl() override;
    void Paint(LPaintContext& context) override;
    int GetImageResource() const { return m_resource; }
    bool IsImageLoaded() const { return m_image.IsValid(); }

private:
    int m_resource;
    LImageBuffer m_image;
    LImageBuffer m_scaled;
};

// The time signature and key, preset from the template.
class MVSignaturePage : public LWizardPage {
public:
    explicit MVSignaturePage(MVScoreWizardData& data) : m_data(&data) {}
    ~MVSignaturePage() override;
    void InitDialog() override;
    void DestroyDialog() override;
    void Activate() override;
    void Command(int id, int extra) override;
    void EnableControls() override;
    bool CmOk() override;
    void CmHelp() override;
    void LayoutControls(int x, int y, int w, int h) override;
    void InitFromTemplate();
    // The bubble tip's text and the control it points at; null when hidden.
    const char* GetTipText() const;
    int GetTipControlId() const;

private:
    MVScoreWizardData* m_data;
    bool m_updating = false;
    char m_tipText[64] = {};
    int m_tipId = 0;
};

// Title, lyricist, composer, copyright and the measure counts.
class MVScoreInfoPage : public LWizardPage {
public:
    explicit MVScoreInfoPage(MVScoreWizardData& data) : m_data(&data) {}
    void InitDialog() override;
    void DestroyDialog() override;
    void Deactivate() override;
    void Command(int id, int extra) override;
    void EnableControls() override;
    bool CmOk() override;
    void CmHelp() override;

private:
    void ReadTexts();
    MVScoreWizardData* m_data;
};

// The wizard over the parent view; 1 when the score was built, 0 for no
// score, a cancel, or a template that could not be loaded or made.
int MVOpenNewScoreWizard(PView* parentView, MVScore* score);

// Called with the wizard while it runs (tests drive it through this);
// null for none.
using MVScoreWizardHook = void (*)(LWizard& wizard, MVScoreWizardData& data);
void MVSetScoreWizardHook(MVScoreWizardHook hook);
