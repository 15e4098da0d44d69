// The host's open and merge commands: a file that is no scene file of the host is offered to every
// registered scene loader, in the order of their priority and registration, and the first that
// identifies it loads it.
#pragma once

#include "c4d_hyperfile.h"
#include "c4d_nodes.h"

// Opens a file: a scene file of the host becomes a new active document; any other file goes to the
// scene loader that takes it, with a new document to load into. False, with *errorText set when
// given, when no loader takes the file or the load fails.
Bool LoadFile(const Filename& name, String* errorText = nullptr);
// The host's merge command: a scene file of the host is merged into the open document
// (MergeDocument); any other file goes to the scene loader that takes it, with that document to load
// into.
Bool MergeFile(BaseDocument* doc, const Filename& name, SCENEFILTER loadflags, String* errorText = nullptr);
