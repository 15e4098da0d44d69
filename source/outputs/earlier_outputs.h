// What an output mode made in the document, removed when the object's output mode leaves it.
#pragma once

#include "c4d.h"
#include "object/object_parameters.h"

// Removes what output mode `leaving` (4, 5 or 7) made in the document for the object: its particle
// group with its particles (4), its emitter child (5), its instance object with the material made
// for it (7). Only what this object made goes: a group another cloud fills, an emitter the user put
// below the object and a material another texture tag uses stay. Other modes remove nothing.
void RemoveOutputsOfMode(BaseObject& object, BaseDocument* doc, OutputMode leaving);

// The object after op in its document, depth first.
BaseObject* NextObjectInDocument(BaseObject* op);

// Keys of the object's sub-container 100000 that link what the generators made.
inline constexpr Int32 kMadeLinks = 100000;
inline constexpr Int32 kMadeInstanceObject = 1000;  // mode 7
inline constexpr Int32 kMadeEmitter = 1001;         // mode 5

// The object linked under `key` of the sub-container when it is a child of the object of `type`; a
// copy of the object carries the links of its source, which name the source's children.
BaseObject* MadeChild(const BaseObject& object, Int32 key, Int32 type, BaseDocument* doc);
// The sub-container with `made` linked under `key`, keeping its other links.
BaseContainer WithMadeLink(const BaseObject& object, Int32 key, BaseObject* made);
// Drops the link under `key` of the sub-container, where there is one.
void ForgetMadeLink(BaseObject& object, Int32 key);
