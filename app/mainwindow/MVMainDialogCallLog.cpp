// The record of a call that reaches no handler of ours (the base's
// default branch, a tool the toolbox group takes): its name and id go to
// the call log (MVMainDialogMembers.h), which the tests read.

#include <cstdio>

#include "app/mainwindow/MVMainDialogDispatch.h"
#include "app/mainwindow/MVMainDialogMembers.h"

void MVLogCall(const char* handler, int id)
{
    char line[128];
    std::snprintf(line, sizeof line, "%s %d", handler ? handler : "", id);
    MVCallLog::Add(line);
}
