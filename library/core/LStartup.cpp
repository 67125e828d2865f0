#include "library/core/LStartup.h"

// Definition order is creation order; keep it.
LHangDetector gLHangDetector;
LLockObject loDebugThreads;
LExceptionHandlerInstaller gLExceptionHandlerInstaller;
LList<LLogRateLimited> glLogErrorRateLimited;
LLockObject gmtxLogErrorRateLimited;
LLog gLLog;
