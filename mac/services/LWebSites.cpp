/*
 * Turns a site number into an address and opens pages below it. LWebSiteGetAddress takes the
 * user's setting or the built-in default, LWebSiteJoin appends the page part, and LWebSiteOpen
 * checks the scheme before the browser gets the result. The page and topic functions run through
 * these three in that order, after refusing unsuitable input.
 */
#include "mac/services/LWebSites.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "library/core/LProgram.h"
#include "library/core/LSettings.h"

namespace {

struct LWebSiteEntry {
    const char* key;
    const char* fallback;
};

// Indexed directly by LWebSite, so the order here must match the enum's values.
const LWebSiteEntry kLWebSites[] = {
    {"ProductPage", "https://reriru.example/duveziz"},
    {"Facebook", "https://www.facebook.com"},
    {"Twitter", "https://twitter.com"},
    {"LinkedIn", "https://www.linkedin.com"},
    {"MakerSocialPage", "https://reriru.example/social"},
    {"MakerSite", "https://reriru.example"},
    {"UserForum", "https://forum.reriru.example/duveziz"},
    {"KnowledgeBase", "https://reriru.example/kb"},
    {"MakerSecondSite", "https://www.reriru.example"},
    {"OnlineHelp", "https://help.reriru.example"},
};

} // namespace

void LWebSiteGetAddress(LWebSite site, char* buffer)
{
    buffer[0] = 0;
    if (site < 0 || site >= int(sizeof kLWebSites / sizeof kLWebSites[0]))
        return;
    const LWebSiteEntry& entry = kLWebSites[site];
    LUserSettingGetString("WebSites", entry.key, entry.fallback, buffer);
    // A setting that exists but is empty also falls back to the default.
    if (!buffer[0]) {
        std::strncpy(buffer, entry.fallback, 259);
        // strncpy writes no terminator when the text fills all 259 bytes.
        buffer[259] = 0;
    }
    size_t length = std::strlen(buffer);
    // Callers put their own "/" after the address, so a setting ending in "/" would otherwise give
    // a double one.
    while (length > 0 && buffer[length - 1] == '/')
        buffer[--length] = 0;
}

bool LWebSiteOpen(const char* address)
{
    if (!address || (std::strncmp(address, "https://", 8) != 0 && std::strncmp(address, "http://", 7) != 0))
        return false;
    return LOpenWebPage(address);
}

void LWebSiteJoin(char* out, const char* const* parts, int count)
{
    size_t length = 0;
    // Stops at 259 characters to leave room for the terminator; a null part counts as empty.
    for (int i = 0; i < count; ++i)
        for (const char* p = parts[i]; p && *p && length < 259; ++p)
            out[length++] = *p;
    out[length] = 0;
}

bool LOpenReriruWebPage(const char* name)
{
    if (!name || !name[0])
        return false;
    // Without '/', '.', '?' or '#', a name can't leave the site's top level or add a query. The
    // cast matters because isalnum is undefined for negative char values.
    for (const char* p = name; *p; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '-' && *p != '_')
            return false;
    char site[260];
    LWebSiteGetAddress(kLWebSiteMaker, site);
    char address[260];
    const char* const parts[] = {site, "/", name, ".html"};
    LWebSiteJoin(address, parts, 4);
    return LWebSiteOpen(address);
}

bool LOpenKnowledgeBaseTopic(int topic)
{
    if (topic < 1)
        return false;
    char base[260];
    LWebSiteGetAddress(kLWebSiteKnowledgeBase, base);
    // The longest int takes 11 characters and a terminator, so 16 bytes are enough.
    char number[16];
    std::snprintf(number, sizeof number, "%d", topic);
    char address[260];
    const char* const parts[] = {base, "/", number};
    LWebSiteJoin(address, parts, 3);
    return LWebSiteOpen(address);
}
