// The creation date a written LAS file records.
#pragma once

#include "c4d.h"

// The day of the year of a date: January 1 is day 1, February 29 counts in leap years.
Int32 DayOfYear(Int32 year, Int32 month, Int32 day);
