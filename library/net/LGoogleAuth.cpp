#include "library/net/LGoogleAuth.h"

void LGoogleAuthGetClientID(LStringLongTemplate<char>& out) { out.Empty(); }
LProcessResult LGoogleAuthLogin(LProcessInterface&, const char*, const char*, const char*) { return LProcessResultFailed; }
LProcessResult LGoogleAuthCodeExchange(LProcessInterface&, const char*, const char*) { return LProcessResultFailed; }
LProcessResult LGoogleAuthRefresh(LProcessInterface&, const char*, const char*, const char*) { return LProcessResultFailed; }
LProcessResult LGoogleAuthAccessTokenIsValid(LProcessInterface&, const char*) { return LProcessResultFailed; }
void LGoogleAuthCacheScopesAdd(const char*, const char*) {}
bool LGoogleAuthCacheScopesDoesInclude(const char*, const char*) { return false; }
void LGoogleAuthCacheAccessTokenExpiresSet(const char*, const LDateTime&) {}
