// What one frame of the splat compositor works from: the camera copy, the pixel widths, the
// footprint scale, the splats and descriptors, and the pixel lists the preparation builds over them.
#pragma once

#include "c4d.h"
#include "render/pixel_grid.h"
#include "render/render_camera.h"
#include "render/splat_record.h"

struct SplatFrame {
  RenderCamera camera;
  Float64 pixelWidthAt0 = 0.0;     // world width of one pixel at camera depth 0
  Float64 pixelWidthAt1000 = 0.0;  // the same at depth 1000
  Float64 footprintScale = 1.0;    // multiplies every splat radius in pixels
  SplatRecord* splats = nullptr;   // not owned
  Int splatCount = 0;
  const ObjectRenderDescriptor* descriptors = nullptr;  // not owned
  Int descriptorCount = 0;
  PixelGrid grid;
  SplatIndexStore indices;
  // Set only once the lists are complete; samples find nothing before that.
  Bool ready = false;
  // How many bytes the last preparation's lists asked for at most (known before they were counted).
  Float64 listBytes = 0.0;

  // The radius in pixels of a splat of this pixel diameter, as the samples measure it.
  Float64 RadiusOf(Float32 size) const { return size * 0.5 * footprintScale; }
  // World width of one pixel at a camera depth.
  Float64 PixelWidthAt(Float64 depth) const {
    return pixelWidthAt0 + (pixelWidthAt1000 - pixelWidthAt0) * (depth / 1000.0);
  }
  // Forgets the splats and empties the lists; the memory of cells and indices stays for the next.
  void Forget() {
    ready = false;
    splats = nullptr;
    splatCount = 0;
    descriptors = nullptr;
    descriptorCount = 0;
    indices.Flush();
  }
};

// The machine's memory in bytes: no frame's lists may ask for more.
Float64 MachineMemoryBytes();

// What BuildPixelLists answers.
inline constexpr Int32 kListsBuilt = 0;
inline constexpr Int32 kListsNoMemory = 1;
// The lists would take more than the machine's memory (listBytes says how much): refused before any
// list is counted.
inline constexpr Int32 kListsTooLarge = 2;

// The preparation's passes over the frame's splats, which must be set: each splat's pixel diameter,
// footprint and depth (projection), the number of splats per cell (counting), one run of the index
// array per cell (layout) and every cell's list (filling), sorted by depth. A splat is listed in the
// cells of its pixel box where a sample can lie within its disc. Cells must have been reset to the
// image. Answers
// kListsBuilt, or kListsNoMemory or kListsTooLarge (the frame then stays not ready).
Int32 BuildPixelLists(SplatFrame& frame);
