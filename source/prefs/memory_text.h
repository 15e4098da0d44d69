// The memory line of the product's preferences page.
#pragma once

#include "c4d.h"

// "<used>MB of <total>MB" from the host's memory statistics (kilobytes, shown in whole megabytes);
// empty when the host cannot tell.
String BuildMemoryText();
