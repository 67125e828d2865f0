#pragma once

class LMacWindow;
using LWindow = LMacWindow;
class PView;

// Help pages, the maker's web pages and the Help menu's links. Every page
// opens in the browser through the desktop's opener; the addresses carry
// no data about the user, the installation or the machine.

// "<main site>/<page>.html"; a page name beginning with "+" is one of the
// second site, without the "+". Names are letters, digits, '-', '_', '.'
// and '/' between parts (no "..", no leading '/'); out (260 bytes) is
// empty for any other name. False when out is empty.
bool LGetReriruWebPageURL(char* out, const char* page);

// "<help site>/help/en/duveziz/maclanguagebundlepaid[/beta]/<page>.html"
// into 8,193 bytes; empty for a name LGetReriruWebPageURL refuses.
void LHelpGetOnlineHelpPageURL(char* out, const char* page, bool beta);
// "file://" and the page's file in the local help folder when that folder
// holds "<page>.html" as a regular file, else the online address (8,194
// bytes).
void LHelpGetHelpPageFilePath(char* out, const char* page);
// Another folder in place of the bundle's help folder (tests); null
// brings the bundle's back.
void LHelpSetHelpFolder(const char* folder);
// What LOpenHelpPage does without an opener of its own: the address of
// LHelpGetHelpPageFilePath, opened when it is not empty.
void LHelpPageOpenDefault(PView* parent, const char* page);

// The newsletter sign-up page of the second site.
bool LReriruOpenNewsletterPage();

// Caption and page name; a table ends with a null caption.
struct LHelpLinksData {
    const char* caption;
    const char* page;
};

constexpr int kLHelpLinksFirstCommand = 9021;

// The Help menu's links: items 9021 and on, one per caption of the table.
class LHelpLinks {
public:
    void Init(LWindow& window, const LHelpLinksData* table);
    // True for a link's command, after its page was asked to open.
    bool _HandleCommand(int id) const;
    int GetCount() const { return m_count; }

private:
    const LHelpLinksData* m_table = nullptr;
    int m_length = 0; // rows before the null caption
    int m_count = 0;  // items added
};

// Experimental features are offered to one installation in twenty, until
// the user tried one.
bool LUnderConstructionFeatureIsAvailable();
// The user tried the feature: no more offers, in this run and later ones;
// the feature's key is kept in "Software"/"UCFAttempted" and the page about
// experimental features opens (without the key).
void LUnderConstructionFeatureAttempted(const char* featurekey);
// Forgets this process's decision (tests start a "later run" with it).
void LUnderConstructionFeatureForget();
