#include "library/net/LMicrosoftAuth.h"

LProcessResult LMicrosoftAuthLogin(LProcessInterface&, const char*) { return LProcessResultFailed; }
LProcessResult LMicrosoftAuthRefresh(LProcessInterface&, const char*) { return LProcessResultFailed; }
LProcessResult LMicrosoftAuthAccessTokenIsValid(LProcessInterface&) { return LProcessResultFailed; }
LProcessResult LMicrosoftAuthAccessTokenParse(LProcessInterface&, LStringLongTemplate<char>& accessToken,
                                              LDateTime& expires, LStringLongTemplate<char>& refreshToken,
                                              const char*)
{
    accessToken.Empty();
    refreshToken.Empty();
    expires.m_time = 0;
    return LProcessResultFailed;
}
