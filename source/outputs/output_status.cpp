/*
 * Shows a status-bar notice naming the count and what did not fit.
 */
#include "outputs/output_status.h"

void ReportNoMemory(Int count, const char* what) {
  StatusSetText("Not enough memory for " + String::IntToString(count) + " " + what);
}
