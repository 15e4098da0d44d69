// The console line that tells the user of a point file that loaded in part or not at all.
#pragma once

#include "c4d.h"
#include "import/read_outcome.h"

// The line for the file at path whose reading ended as outcome with stored points stored; empty for a
// file that loaded whole.
String LoadReportLine(const String& path, const ReadOutcome& outcome, Int64 stored);

// The line for a file of a folder that was not read because the files before it reached the limit.
String PointLimitReachedLine(const String& path);
