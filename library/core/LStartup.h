#pragma once

#include "library/core/LDiagnostics.h"
#include "library/core/LList.h"
#include "library/core/LThread.h"

// The library's process-wide objects that exist before the application's
// own start-up code runs. They are made when the library is loaded, in
// this order, and destroyed at exit in the reverse order:
//
//   gDatFileNativeSystem        (LStream.h; its file comes first in the
//                                unity translation unit)
//   gLHangDetector              run-file path set, no file open
//   loDebugThreads              recursive mutex of the debug-thread table
//   gLExceptionHandlerInstaller crash handler installed at once
//   glLogErrorRateLimited       empty, with its recursive mutex
//   gmtxLogErrorRateLimited
//   gLLog                       "Logs" folder made, no file open
//   LPaperSizeArray             (LPaperSize.h; a constant table)
//   g_iLocaleMeasurementUnit    (LSystem.h; from the region at load)
//
// In the unity translation unit LStartup.cpp follows LStream.cpp at once,
// which fixes the order above; in per-file builds only the order within
// each file is fixed.

extern LHangDetector gLHangDetector;
extern LExceptionHandlerInstaller gLExceptionHandlerInstaller;
extern LList<LLogRateLimited> glLogErrorRateLimited;
extern LLockObject gmtxLogErrorRateLimited;
extern LLog gLLog;
