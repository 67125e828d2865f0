#include "library/net/LOAuthHTTP.h"

LProcessResult LOAuthHTTPGetData(LProcessInterface& process, const char* url,
                                 const LStringLongTemplate<char>& query, const LStringLongTemplate<char>& headers,
                                 const char* filePath, LStringLongTemplate<char>* response, int* status,
                                 bool followRedirect, char* entityTag)
{
    if (response)
        response->Empty();
    if (status)
        *status = 0;
    return LProcessResultFailed;
}

LProcessResult LOAuthHTTPPutPostData(LProcessInterface& process, const char* method, const char* url,
                                     const LStringLongTemplate<char>& headers,
                                     const LStringLongTemplate<char>& headTrailer, const char* filePath,
                                     const LStringLongTemplate<char>* body, LStringLongTemplate<char>* response,
                                     const char* contentType, unsigned statusLimitMs, int* status)
{
    if (response)
        response->Empty();
    if (status)
        *status = 0;
    return LProcessResultFailed;
}

LProcessResult LOAuthHTTPPutPostData(LProcessInterface& process, const char* method, const char* url,
                                     const LStringLongTemplate<char>& headers,
                                     const LStringLongTemplate<char>& headTrailer, const char* filePath,
                                     const LStringLongTemplate<char>* body, LStringLongTemplate<char>* response,
                                     const char* contentType, unsigned statusLimitMs)
{
    return LOAuthHTTPPutPostData(process, method, url, headers, headTrailer, filePath, body, response,
                                 contentType, statusLimitMs, nullptr);
}
