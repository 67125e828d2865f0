#pragma once

// The wizard's first page: the template categories on the left and a grid
// of first-page pictures of the chosen category on the right, rendered by
// a worker thread.

#include <atomic>

#include "app/dialogs/MVScoreTemplates.h"
#include "library/core/LList.h"
#include "library/core/LQueuedNotify.h"
#include "library/core/LThread.h"
#include "library/core/LVector.h"
#include "library/core/LXML.h"
#include "library/graphics/LGeometry.h"
#include "library/graphics/LGuiBrush.h"
#include "mac/dialogs/LEmbeddedWindow.h"
#include "mac/drawing/LGuiImage.h"
#include "mac/dialogs/LWizard.h"

class LGuiFont;
class LPaintContext;

enum : int {
    kMVTemplateCategoryListId = 39601,
    kMVTemplatePictureListId = 3000,
    kMVTemplateCategoryCmd = 1001,
    kMVTemplateRelistCmd = 3001,
    kMVTemplateDoubleClickCmd = 3002,
    kMVTemplateSelectionCmd = 3010,
};

// Bounds of the catalogue file: what a planted file can make us hold.
constexpr unsigned long kMVTemplateIndexMaxBytes = 1u << 20;
constexpr unsigned kMVTemplateMaxCatalogues = 64;
constexpr unsigned kMVTemplateMaxTemplates = 512;

// What a notification carries: the slot and the listing it belongs to.
struct MVTemplateThumbnailNote {
    uint64_t slot;
    uint64_t generation;
};

struct MVTemplateInfo {
    MVTemplateInfo* next = nullptr;
    unsigned index = 0;
    char path[260] = {};
    unsigned blankId = kMVTemplateNone;
};

class MVTemplateEmbeddedDlg;

class MVTemplateThumbnailGenerator : public LThread {
public:
    MVTemplateThumbnailGenerator(LList<MVTemplateInfo>* list, int width, int height);
    ~MVTemplateThumbnailGenerator() override;

    // Sizes the slots for count pictures, dropping the old ones; only while
    // the thread is stopped.
    bool SetPictureCount(unsigned count);
    unsigned GetPictureCount() const { return m_count; }
    // The slot of a picture once the worker has finished writing it; null
    // before that and past the count.
    const LGuiJPG* GetSlot(unsigned index) const;
    // Counts the listings; a notification names the one it belongs to.
    unsigned GetGeneration() const { return m_generation; }
    void SetReceiver(LQueuedNotifyDataHandler* receiver) { m_sender.SetReceiver(receiver); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Renders one template into its slot; false when it could not be
    // loaded or drawn, or a stop came first.
    bool TemplateThumbnailGenerate(const MVTemplateInfo& info);
    // Called on the worker before each template; tests hold it there.
    using Hook = void (*)(const MVTemplateInfo& info);
    static void SetBeforeTemplateHook(Hook hook);

protected:
    void ThreadFunction() override;

private:
    LQueuedNotifyDataSender m_sender;
    unsigned m_count = 0;
    unsigned m_generation = 0;
    LArray<LGuiJPG> m_images;
    // Set (release) by the worker after its slot is written; the main
    // thread reads a slot only after seeing it (acquire).
    LArray<std::atomic<unsigned char>> m_written;
    LList<MVTemplateInfo>* m_list;
    int m_width;
    int m_height;
};

class MVTemplateEmbeddedDlg : public LEmbeddedWindow, public LQueuedNotifyDataHandler {
public:
    MVTemplateEmbeddedDlg();
    ~MVTemplateEmbeddedDlg() override;

    void InitDialog() override;
    void Command(int id, int extra) override;
    void DestroyDialog() override;
    void EvQueuedNotifyData(unsigned int type, const void* data, unsigned long size) override;

    // The selected picture's path (empty for a blank template) and its item
    // data; null when none is selected.
    const char* GetFilePath(unsigned& data) const;
    void ReInitializeISL();
    void CleanUp();
    void AddTemplatesToISL();
    // The category: a folder ("" for the blank templates) and a catalogue
    // element (null for the blank templates and the examples).
    void SetCategory(const char* folder, const LXMLElement* catalogue);

    int GetSelected() const { return m_selected; }
    const LList<MVTemplateInfo>& GetTemplates() const { return m_templates; }
    MVTemplateThumbnailGenerator* GetGenerator() const { return m_generator; }
    int GetPictureCount() const;
    // How many pictures got their rendered image since the last listing.
    unsigned GetReplacedCount() const { return m_replaced; }

private:
    void AddBlank(unsigned long data, const char* caption);
    void AddTemplate(const char* path, const char* caption);

    int m_selected = -1;
    MVTemplateThumbnailGenerator* m_generator = nullptr;
    char m_folder[260] = {};
    const LXMLElement* m_catalogue = nullptr;
    LList<MVTemplateInfo> m_templates;
    LGuiJPG m_placeholder;
    unsigned m_next = 0;
    unsigned m_replaced = 0;
};

class MVTemplateDialog : public LWizardPage {
public:
    explicit MVTemplateDialog(MVScoreWizardData& data);
    ~MVTemplateDialog() override;
    void InitDialog() override;
    void Command(int id, int extra) override;
    void EnableControls() override;
    bool CmOk() override;
    void CmHelp() override;
    void LayoutControls(int x, int y, int w, int h) override;
    void DestroyDialog() override;

    const LXMLElement* GetCatalogXMLInfo(int position) const;
    void CmShowSelectedTemplates(int row);

    int GetCategoryRow() const { return m_row; }
    // "Blank" plus the shown catalogues.
    int GetRowCount() const { return m_rowCount; }
    MVTemplateEmbeddedDlg& GetEmbedded() { return m_embedded; }

private:
    void ReadCatalogue();
    void SelectCategory(int row);

    LGuiFont* m_font = nullptr;
    MVTemplateEmbeddedDlg m_embedded;
    LXMLDocument* m_document = nullptr;
    int m_row = 0;
    int m_rowCount = 1;
    MVScoreWizardData* m_data;
};

void DlgGendlgSELECTTEMPLATE(LDialog& dialog, int x, int y, bool isDialog);

// A soft shadow under the rectangle: offsets dx, dy, a fade over size and
// rounded corners of the radius.
void MVDrawShadowForRect(LPaintContext& context, const LBoundingBox2T<float>& rect, float dx, float dy,
                         LGuiColorAlpha& color, float size, float radius);

// True when the catalogue's relative name stays inside its folder: not
// absolute, no "..", no empty part, at most maxParts parts.
bool MVTemplateNameIsSafe(const char* name, int maxParts);
// The template file of a catalogue entry inside the templates folder, or
// false when it does not exist as a regular file or resolves outside the
// folder (through a link too).
bool MVTemplateResolve(const char* templatesFolder, const char* catalogueFolder, const char* link,
                       const char* filename, char* out);
