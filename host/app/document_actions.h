// Actions of the host application on whole documents and on what the objects hand out: open and
// merge through the scene loaders, listing the objects and writing a cloud's
// points.
#pragma once

#include <string>
#include <vector>

#include "c4d.h"
#include "session.h"

const std::vector<ActionHelp>& DocumentActionHelp();

// Reads a parameter or button id of an action; false when the text is no whole number.
bool ParseActionId(const std::string& text, Int32* id);

// Runs the action when it is one of these; *handled tells whether it was. An action that needs an
// argument takes the next word.
bool RunDocumentAction(const std::vector<std::string>& words, size_t* index, BaseObject* current,
                       bool* handled);

// Writes one line "x y z r g b" per point that the object hands out (step 1): positions in the
// object's space, linear colours. False with *error set when it hands out none or they disagree.
bool WritePointsFile(BaseObject& op, const std::string& path, std::string* error);
