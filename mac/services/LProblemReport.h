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

class LMainWindow;

// The info bar's answers to the file-type offer.
constexpr int kCmFileTypeRegistrationYes = 0x66747973; // 'ftys'
constexpr int kCmFileTypeRegistrationNo = 0x66746e6f;  // 'ftno'

// After an installation of this run whose user was never asked: offers in
// the main window's info bar to make this program the desktop's handler of
// ".mvd" files. The answer is kept under "Settings"/"FileTypeRegistration"
// ("1" yes, "0" no; the close cross counts as no), so it is offered once.
void LInstallerOfferFileTypeRegistration(LMainWindow& window);
// The offer's two commands: the answer stored, and on yes the
// registration; false for every other command.
bool LInstallerFileTypeCommand(int id, PView* parent);
// At an installation: registers again (the program may have moved) when
// the user agreed before; otherwise marks the question due.
void LInstallerRenewFileTypeRegistration();
