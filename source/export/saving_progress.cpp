/*
 * Puts the export's done and total counts into the host's status bar text.
 */
#include "export/saving_progress.h"

void ShowSavingProgress(Int64 done, Int64 total) {
  StatusSetText("Saving : " + String::IntToString(done) + " of " + String::IntToString(total));
}
