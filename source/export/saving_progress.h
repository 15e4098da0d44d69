// The status text of a running export.
#pragma once

#include "c4d.h"

// "Saving : " + done + " of " + total.
void ShowSavingProgress(Int64 done, Int64 total);
