#include "library/net/LFileTransferProtocol.h"

#include "library/core/LStringList.h"

bool LFileTransferProtocol::SetCurrentDirectory(const char*)
{
    return false;
}

LProcessResult ProcessFtpLogOnServer(LProcessInterface&, LFileTransferProtocol&, const char*, const char*,
                                     const char*, bool, bool)
{
    return LProcessResultFailed;
}

LProcessResult ProcessFtpUpload(LProcessInterface&, LFileTransferProtocol&, const char*, const char*, char* errorText,
                                bool)
{
    if (errorText)
        errorText[0] = 0;
    return LProcessResultFailed;
}
