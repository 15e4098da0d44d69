// The host application's side of the renderer: rendering a document through a camera into an image,
// the video posts of the render settings, and the image written as a PNG.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "c4d.h"

namespace hostrender {

// The largest image side a render accepts.
inline constexpr Int32 kLargestImageSide = 16384;
// How far a camera ray that meets nothing reaches (its VolumeData::dist).
inline constexpr Float kRayMissDistance = 1e12;

struct RenderSetup {
  Int32 width = 800;
  Int32 height = 600;
  Matrix camera;                // camera to world: x right, y up, z the viewing direction
  Float horizontalScale = 1.0;  // focal length over half the sensor width
  Float nearClip = 1.0;         // the camera's clip range (handed to video posts)
  Float farClip = 100000.0;
  Bool nearClipOn = false;             // whether the camera clips away what lies before nearClip
  Bool farClipOn = false;              // and beyond farClip
  BaseObject* cameraObject = nullptr;  // the camera object looked through, when there is one
  RENDERFLAGS flags = kPictureViewerRenderFlags;
  BaseThread* thread = nullptr;  // polled for a break; nullptr: the render runs to its end
  // An animation's frames rendered in one sequence, from the document's current frame on.
  Int32 frames = 1;
  // What the animation changes in the rendered document before a frame (counted from 0) is drawn.
  std::function<void(BaseDocument& rendered, Int32 frame)> beforeFrame;
};

// A render through the view's camera at the view's size, as it was last placed for a draw.
RenderSetup SetupFromView(const BaseDraw* view, RENDERFLAGS flags);

// Linear colours, rows from the top.
struct RenderImage {
  Int32 width = 0;
  Int32 height = 0;
  std::vector<Vector32> pixels;
  // The colour of a pixel; black outside the image.
  Vector Pixel(Int32 x, Int32 y) const;
};

// The status text a render starts with, before the video posts say what they do.
inline constexpr const char* kRenderStatusText = "Rendering";

// Renders a document: with the picture viewer's flags a copy of it, with the editor's flags
// (NODOCUMENTCLONE) the document itself. Runs the video posts of its active render settings in the
// host's order. OK when the image is complete; USERBREAK when the setup's thread broke off (the rows
// not rendered stay background); OUTOFMEMORY with *error when the render could not start or a video
// post failed. The image holds the last frame rendered; frameDone, when given, sees each frame's.
RENDERRESULT RenderDocument(BaseDocument* doc, const RenderSetup& setup, RenderImage* image,
                            std::string* error,
                            const std::function<void(Int32 frame, const RenderImage&)>& frameDone = {});

// Adds a node of every registered video post that the render settings lack, in registration order;
// false when one cannot be made.
Bool AddRegisteredVideoPosts(RenderData* rd);

// Writes the image as an 8-bit RGB PNG, sRGB-encoded as the view stores its colours.
Bool WritePng(const RenderImage& image, const std::string& path, std::string* error);

}  // namespace hostrender
