#pragma once

// The web addresses the program opens: each a per-user setting of section
// "WebSites" (the key in the comment), else the built-in default.
enum LWebSite : int {
    kLWebSiteProductPage = 0,  // "ProductPage"
    kLWebSiteFacebook = 1,     // "Facebook": the share service's host
    kLWebSiteTwitter = 2,      // "Twitter"
    kLWebSiteLinkedIn = 3,     // "LinkedIn"
    kLWebSiteMakerSocial = 4,  // "MakerSocialPage": the maker's own page there
    kLWebSiteMaker = 5,        // "MakerSite": the maker's web site, its pages by path
    kLWebSiteUserForum = 6,    // "UserForum": the product's board on the user forum
    kLWebSiteKnowledgeBase = 7, // "KnowledgeBase": the maker's knowledge base, its topics by number
    kLWebSiteMakerSecond = 8,  // "MakerSecondSite": the maker's second site, its pages by path
    kLWebSiteOnlineHelp = 9,   // "OnlineHelp": the online help pages
};

// Into a buffer of 260 bytes, without a trailing '/'.
void LWebSiteGetAddress(LWebSite site, char* buffer);
// The texts one after the other into 260 bytes; what does not fit is cut.
void LWebSiteJoin(char* out, const char* const* parts, int count);
// Opens an http or https address in the browser; anything else (a local
// file a setting might name) is refused. True when it was handed over.
bool LWebSiteOpen(const char* address);
// A page of the maker's web site by name: "<site>/<name>.html". Names
// other than letters, digits, '-' and '_' are refused.
bool LOpenReriruWebPage(const char* name);
// A topic of the maker's knowledge base by number: "<base>/<topic>";
// numbers below 1 are refused.
bool LOpenKnowledgeBaseTopic(int topic);
