// Turning one object's points into splats for the final render: the points of a point-cloud object,
// or of a point object below one, with the settings of that point-cloud object.
#pragma once

#include "c4d.h"
#include "render/splat_record.h"

// Weights below this (compared in double precision) hide the point: it gets no splat.
inline constexpr Float64 kSplatWeightThreshold = 0.000001;

// Builds the splats of one object into splats (appended) with a new descriptor in descriptors.
// settingsObject is the point-cloud object whose parameters apply; pointObject, when given, is the
// point object whose points are taken (else the settings object's own points). keepCounter counts
// one for a settings object of output mode 0 that asks to keep its splats (1145), splats or not.
// thread, when given, is polled every 4096 points; a break while the splats are written keeps the
// ones written so far. Answers 0 to go on with the next object, 1 when no further descriptor can be
// stored (out of memory, or the 65,536 that splats can address are used up).
Int32 BuildObjectSplats(Int32& keepCounter, BaseDocument& document, BaseObject& settingsObject,
                        BaseObject* pointObject, SplatArray& splats, DescriptorArray& descriptors,
                        BaseThread* thread);

// Room for one object's splats in an array that holds them already: its first entry, the number of
// entries it may take and the index the descriptor array's first entry has there.
struct SplatPlace {
  SplatRecord* first = nullptr;
  Int room = 0;
  Int firstDescriptor = 0;
};

// Builds the splats of one object as BuildObjectSplats does, without a thread to poll, writing them from
// place.first on; written becomes their count. The descriptor is appended to descriptors, and the splats
// take its index plus place.firstDescriptor. An object that keeps more points than place.room gives
// none: written stays 0 while descriptors hold its descriptor.
Int32 BuildObjectSplatsAt(Int32& keepCounter, BaseDocument& document, BaseObject& settingsObject,
                          BaseObject* pointObject, const SplatPlace& place, Int& written,
                          DescriptorArray& descriptors);
