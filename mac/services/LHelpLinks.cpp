/*
 * Turns page names into web or file addresses and has them opened, for help pages, the maker's
 * pages and the links of the Help menu. Names from callers pass one check before they become part
 * of an address or path, and a refused name leaves the output empty. The menu links depend on
 * Init, which keeps the table that _HandleCommand later reads. The rest of the state is per
 * process: a replacement help folder and the decision about experimental features, which is also
 * kept in the settings.
 */
#include "mac/services/LHelpLinks.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/core/LFile.h"
#include "library/core/LProgram.h"
#include "library/core/LSettings.h"
#include "library/core/LSystem.h"
#include "mac/menus/LCocoaMenu.h"
#include "mac/windows/LKey.h"
#include "mac/services/LWebSites.h"

namespace {

// Checks the name in one pass, treating the final null like a "/" so that the last part is tested
// as well. "a/../b" fails at its second part, and "a/" fails because its last part is empty.
bool LHelpPageNameIsValid(const char* page)
{
    // The limit of 200 leaves room for ".html" in the 260-byte file name built later.
    if (!page || !*page || *page == '/' || std::strlen(page) > 200)
        return false;
    const char* part = page;
    for (const char* p = page;; ++p) {
        if (*p == '/' || *p == 0) {
            const long length = long(p - part);
            // No empty part, none of "." or "..".
            if (length == 0 || (part[0] == '.' && (length == 1 || (length == 2 && part[1] == '.'))))
                return false;
            if (*p == 0)
                return true;
            part = p + 1;
            continue;
        }
        // isalnum is undefined for negative values, which a plain char can hold. Since "?", "#",
        // "%" and spaces are refused here, a name needs no encoding in an address.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '-' && c != '_' && c != '.')
            return false;
    }
}

// Empty means that the bundle's own folder is used.
char gLHelpFolder[260];

bool LHelpGetFolder(char* out)
{
    if (!gLHelpFolder[0])
        return LFile::GetHelpFolder(out);
    // Copies the whole array, so out must hold at least 260 bytes.
    std::memcpy(out, gLHelpFolder, sizeof gLHelpFolder);
    return true;
}

} // namespace

void LHelpSetHelpFolder(const char* folder)
{
    // Cleared first, so that null and a path of 260 or more characters both fall back to the
    // bundle's folder.
    gLHelpFolder[0] = 0;
    if (folder && std::strlen(folder) < sizeof gLHelpFolder)
        std::memcpy(gLHelpFolder, folder, std::strlen(folder) + 1);
}

bool LGetReriruWebPageURL(char* out, const char* page)
{
    out[0] = 0;
    LWebSite site = kLWebSiteMaker;
    // The "+" has to go before the check, which does not allow that character.
    if (page && page[0] == '+') {
        site = kLWebSiteMakerSecond;
        ++page;
    }
    if (!LHelpPageNameIsValid(page))
        return false;
    char host[260];
    LWebSiteGetAddress(site, host);
    const int n = std::snprintf(out, 260, "%s/%s.html", host, page);
    // snprintf returns the length the full text would have. A site address of 60 characters and a
    // page name of 200 need 266, so the cut address is dropped rather than opened.
    if (n < 0 || n >= 260) {
        out[0] = 0;
        return false;
    }
    return true;
}

void LHelpGetOnlineHelpPageURL(char* out, const char* page, bool beta)
{
    out[0] = 0;
    if (!LHelpPageNameIsValid(page))
        return;
    char host[260];
    LWebSiteGetAddress(kLWebSiteOnlineHelp, host);
    const int n = std::snprintf(out, 8193, "%s/help/en/%s/maclanguagebundlepaid%s/%s.html", host, "duveziz",
                                beta ? "/beta" : "", page);
    if (n < 0 || n >= 8193)
        out[0] = 0;
}

void LHelpGetHelpPageFilePath(char* out, const char* page)
{
    out[0] = 0;
    if (!LHelpPageNameIsValid(page))
        return;
    char folder[260];
    char name[260];
    char path[260];
    struct stat info;
    // The order matters: each step uses what the one before it filled in, and stat runs only on a
    // complete path. A folder that happens to be named like the page does not count.
    if (LHelpGetFolder(folder) && std::snprintf(name, sizeof name, "%s.html", page) < int(sizeof name) &&
        LFile::_MakeFilePath(path, folder, name, "") && stat(path, &info) == 0 && S_ISREG(info.st_mode)) {
        std::snprintf(out, 8194, "file://%s", path);
        return;
    }
    LHelpGetOnlineHelpPageURL(out, page, false);
}

void LHelpPageOpenDefault(PView*, const char* page)
{
    // 8,194 bytes, the longest address either form gives.
    char* address = static_cast<char*>(std::malloc(8194));
    if (!address)
        return;
    LHelpGetHelpPageFilePath(address, page);
    if (address[0]) {
        // Local files and web addresses go to different openers, told apart by their beginning.
        if (std::strncmp(address, "file://", 7) == 0)
            LOpenWebPage(address);
        else
            LWebSiteOpen(address);
    }
    std::free(address);
}

bool LReriruOpenNewsletterPage()
{
    char host[260];
    LWebSiteGetAddress(kLWebSiteMakerSecond, host);
    char address[1024];
    std::snprintf(address, sizeof address,
                  "%s/software/newsletter.html?software=Duveziz&appname=%s&version=12.06MAC", host, "Duveziz");
    return LWebSiteOpen(address);
}

// --- The Help menu's links ---

void LHelpLinks::Init(LWindow&, const LHelpLinksData* table)
{
    // The table is kept by pointer, not copied, so it must outlive this object.
    m_table = table;
    m_length = 0;
    m_count = 0;
    for (const LHelpLinksData* row = table; row && row->caption; ++row)
        ++m_length;
    PMenu* help = LCocoaMenu::pHelpMenu;
    // Without a Help menu the count stays 0, and _HandleCommand then refuses every command.
    if (!help)
        return;
    // The help item takes 9020, just below the first link's command.
    if (LCocoaMenuImpl::GetItemCount(help) == 0)
        LCocoaMenuImpl::AddItemWithShortcut(help, 9020, "Duveziz Music Notation Editor Help",
                                            LKey('/' | kLKeyCommand | kLKeyShift));
    if (m_length > 0 && LCocoaMenuImpl::GetItemCount(help) > 0)
        LCocoaMenuImpl::AddSeparator(help);
    // A row with an empty caption adds no item but still uses up its number, so that a command
    // leads straight back to its row. With captions "A", "" and "B" the items get 9021 and 9023,
    // m_length is 3 and m_count is 2.
    for (int i = 0; i < m_length; ++i)
        if (table[i].caption[0]) {
            LCocoaMenuImpl::AddItem(help, kLHelpLinksFirstCommand + i, table[i].caption);
            ++m_count;
        }
}

bool LHelpLinks::_HandleCommand(int id) const
{
    if (m_count == 0 || !m_table)
        return false;
    // Reverses the numbering of Init: 9023 gives row 2.
    const long index = long(id) - kLHelpLinksFirstCommand;
    if (index < 0 || index >= m_length || !m_table[index].caption[0])
        return false;
    char address[260];
    if (LGetReriruWebPageURL(address, m_table[index].page))
        LWebSiteOpen(address);
    // The command was a link's, so it counts as handled even when its page name was refused.
    return true;
}

// --- Experimental features ---

namespace {

int gUnderConstructionDecided = -1; // -1 not yet, else 0 or 1

} // namespace

// Looks first at this process's decision, then at the stored setting, and draws only when neither
// exists. The draw is stored, so later runs get the same answer.
bool LUnderConstructionFeatureIsAvailable()
{
    if (gUnderConstructionDecided >= 0)
        return gUnderConstructionDecided == 1;
    char text[260];
    if (LUserSettingTestExists("Software", "UCF")) {
        LUserSettingGetString("Software", "UCF", "", text);
        // A setting that exists but is empty counts as off and causes no new draw.
        gUnderConstructionDecided = text[0] && text[0] != '0' ? 1 : 0;
        return gUnderConstructionDecided == 1;
    }
    // Seeding happens once per process, even if the decision is forgotten and drawn again.
    static bool seeded = false;
    if (!seeded) {
        randomize();
        seeded = true;
    }
    gUnderConstructionDecided = std::rand() % 20 == 0 ? 1 : 0;
    LUserSettingSetString("Software", "UCF", gUnderConstructionDecided ? "1" : "0");
    return gUnderConstructionDecided == 1;
}

void LUnderConstructionFeatureAttempted(const char* featurekey)
{
    // Both the process's decision and the stored one must change: the first is what later
    // questions in this run see, the second is what the next run reads.
    gUnderConstructionDecided = 0;
    LUserSettingSetString("Software", "UCF", "0");
    LUserSettingSetString("Software", "UCFAttempted", featurekey ? featurekey : "");
    char host[260];
    LWebSiteGetAddress(kLWebSiteMakerSecond, host);
    char address[512];
    std::snprintf(address, sizeof address, "%s/software/under-construction-feature.html?buildkey=Duveziz", host);
    LWebSiteOpen(address);
}

void LUnderConstructionFeatureForget()
{
    // The stored setting stays, so the next question reads it again instead of drawing.
    gUnderConstructionDecided = -1;
}
