// Opening a point file for reading: only a regular file is read. A FIFO, a device or a socket never
// ends or blocks the reader (a FIFO without a writer already blocks the open itself), so the readers
// pass such entries over, also when a folder load meets them.
#pragma once

#include "c4d.h"

// Opens the file at path for reading when it is a regular file; answers its descriptor (the caller
// closes it) and its size, or -1.
int OpenRegularFile(const Char* path, UInt64& size);
