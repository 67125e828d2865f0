#pragma once

#include "library/core/LString.h"

class PView;

// What the user sees of the hang detector and the problem reports: the
// questions after a run that ended abnormally, the bug-report page, and
// the details the user copies into a report.

// The run file of this start: created, or, when one was left behind, the
// two questions (and a new run file for this run).
void LDebugHangDetectorInit(PView* parent);
// The questions alone, for a run file found left behind.
void LHangDetectorAskAfterAbnormalEnd(PView* parent);

// Opens the bug-report page and shows the details for the report; with
// lookForCrashReport, the newest crash report of this program is named in
// them. Nothing is uploaded.
void LDebugHangDetectorBugReport(bool lookForCrashReport, PView* parent);

// The bug-report page's address: the program and its version, nothing
// about the machine or the user. out holds 260 bytes.
void LBugReportPageAddress(char* out);
// The details a user copies into a report: program, version, system,
// processor, memory, the install identifier, the last recorded fault and
// the crash report's path when one is given.
void LBugReportDetails(LStringLongTemplate<char>& out, const char* crashReportPath);

// After an installation of this run: asks once whether this program should open ".mvd" files on the desktop
// and registers it when the user agrees; the answer is kept under
// "Settings"/"FileTypeRegistration" ("1" yes, "0" no).
void LInstallerAskFileTypeRegistration(PView* parent);
// At an installation: registers again (the program may have moved) when
// the user agreed before; otherwise marks the question due.
void LInstallerRenewFileTypeRegistration();
