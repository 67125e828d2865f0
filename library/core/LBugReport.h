#pragma once

#include "library/core/LString.h"

// What a bug report carries besides the user's words.

// The program's version as people see it.
const char* LProgramGetVersionText();

// The machine in a few words (system, release, processor, memory),
// percent-encoded for a query value.
void LDebugGetMachineDataForBugReport(LStringLongTemplate<char>& out);

// The first line of the newest crash report in the "Logs" folder,
// percent-encoded; empty when none was written.
void LRDFaultGetLatest(LStringLongTemplate<char>& out);
// The same for the reports in the folder.
void LRDFaultGetLatestInFolder(const char* folder, LStringLongTemplate<char>& out);
