#pragma once

// The lyric text dialog (one syllable with its line's font and colour, no
// preview) and the lyric style dialog (the default style and the style of
// each of the six lines: chorus and verses 1 to 5).

#include "app/dialogs/MVTextDialog.h"
#include "app/dialogs/MVTextStylePanel.h"
#include "library/widgets/LTabBar.h"
#include "mac/dialogs/LDialog.h"

struct MVLyricStyleDialog;

class MVLyricTextDlg : public MVTextDialog {
public:
    MVLyricTextDlg(MVSceneNode* node, MVScore* score, const char* text, const LFontAttributes& font,
                   const LGuiColor& colour);
    void InitDialog() override;
    void CmHelp() override;
};

class MVLyricStyleDlg : public LDialog, public MVTextStylePanelNotify {
public:
    static constexpr int kTabsId = 23001, kVerseLabelId = 23002, kVerseId = 23003, kUseDefaultId = 23004;
    static constexpr int kLineId = 23005;
    static constexpr int kCmBeforeTab = 23101, kCmAfterTab = 23102, kCmVerse = 23103;
    static constexpr unsigned long kTabDefault = 1, kTabChorus = 2, kTabVerse = 3;
    static constexpr unsigned kSlots = 6;
    static constexpr unsigned char kDefaultSlot = 255;

    struct Slot {
        bool useDefault = true;
        LFontAttributes font;
        LGuiColor colour;
    };

    // Works on a copy of the record; OK writes it back.
    explicit MVLyricStyleDlg(MVLyricStyleDialog& record);
    ~MVLyricStyleDlg() override;

    bool Open(PView* parent) { return OpenBlankNonResizable(parent, 200, 200); }
    void InitDialog() override;
    void Command(int id, int extra) override;
    bool CmOk() override;
    void CmHelp() override;
    void DestroyDialog() override;
    void EvFontChanged() override;
    void EvColorChanged() override;

    // A click on the tab with the tag, as the bar reports it.
    void ClickTab(unsigned long tag);
    unsigned char GetSlot() const { return m_slot; }
    const Slot& GetSlotValues(unsigned slot) const { return m_slots[slot < kSlots ? slot : 0]; }
    const LFontAttributes& GetDefaultFont() const { return m_defaultFont; }
    const LGuiColor& GetDefaultColor() const { return m_defaultColour; }
    MVTextStylePanel& GetPanel() { return m_panel; }
    LTabBar& GetTabBar() { return m_tabs; }

private:
    void Activate(unsigned long tag);
    void ShowSlot();
    using LDialog::LayoutControls;
    void LayoutControls();
    // The panel's font over a copy of the base; a size still showing the
    // base's whole points keeps the base's exact size.
    LFontAttributes ReadPanelFont(const LFontAttributes& base) const;

    MVLyricStyleDialog& m_record;
    unsigned char m_slot = kDefaultSlot;
    LFontAttributes m_defaultFont;
    LGuiColor m_defaultColour;
    Slot m_slots[kSlots];
    LTabBar m_tabs;
    unsigned long m_lastTab = 0;
    MVTextStylePanel m_panel{false};
};
