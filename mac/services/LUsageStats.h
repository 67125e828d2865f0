#pragma once

#include <cstdint>

#include "library/core/LVector.h"

// How features are used: counters and the last failure in the settings
// section "UsageStats", and the command-use counters kept in a file of the
// temporary folder between runs. Nothing here leaves the machine.

void LAppUsageStatsFailed(const char* name, const char* reason);

// One counter of the section picked at random among those whose name is
// not in excluded (a list ending with null; null for none): its name into
// out (260 bytes) and its value. False with out empty and count 0 when
// there is none.
bool LAppUsageStatsGetRandomEntry(char* out, int& count, const char* section, const char* const* excluded);

// "Settings"/"FirstRunActive10sec".
int LReriruAppFirstRunActive10sCount();

struct CmdCount {
    int32_t id;
    int32_t count;
};

// The process's command-use counters; an entry with id 0 ends the part
// that counts.
extern LVector<CmdCount> CmdCounts;

constexpr int kLOptionsCountMaxRecords = 256;

// The counter file: the temporary folder + "DuvezizCounts.txt" (260 bytes);
// false when there is no temporary folder.
bool LOptionsCountGetFilePath(char* out);
void LOptionsCountLoad();
void LOptionsCountSave();
void LOptionsCountRemove();
// The same on a given path (tests, and the reader's fuzz target). Load
// reads at most 256 records of a regular file and keeps what a short file
// held; true when the file was read at all. Save writes the whole vector,
// the file private; false when it could not.
bool LOptionsCountLoadFromFile(const char* path, LVector<CmdCount>& counts);
bool LOptionsCountSaveToFile(const char* path, const LVector<CmdCount>& counts);
