// Video posts: plug-ins a render calls as it renders. The host calls Execute at the opening and the
// closing of the frame sequence, of each frame and of each frame's render (in that order, closing in
// reverse), asks GetRenderInfo after the render opened, and then calls ExecutePixel for every
// finished pixel and CalcVolumetric for every sample, on several threads at once.
#pragma once

#include "c4d_nodedata.h"
#include "c4d_raytrace.h"

class BaseThread;
class BaseVideoPost;

enum class VIDEOPOSTCALL : Int32 { FRAMESEQUENCE = 1, FRAME = 2, RENDER = 4 };

enum class RENDERRESULT : Int32 { OK = 0, OUTOFMEMORY = 1, USERBREAK = 6 };

// How a render was started. A render to the picture viewer carries EXTERNAL | SHOWERRORS |
// CREATE_PICTUREVIEWER | OPEN_PICTUREVIEWER (101); a render in the editor view NODOCUMENTCLONE |
// SHOWERRORS (6), and renders the document itself instead of a copy.
enum class RENDERFLAGS : Int32 {
  NONE = 0,
  EXTERNAL = 0x1,
  NODOCUMENTCLONE = 0x2,
  SHOWERRORS = 0x4,
  PREVIEWRENDER = 0x8,
  IRR = 0x10,
  CREATE_PICTUREVIEWER = 0x20,
  OPEN_PICTUREVIEWER = 0x40,
};
HOST_ENUM_FLAGS(RENDERFLAGS)

inline constexpr RENDERFLAGS kPictureViewerRenderFlags = RENDERFLAGS::EXTERNAL | RENDERFLAGS::SHOWERRORS |
                                                         RENDERFLAGS::CREATE_PICTUREVIEWER |
                                                         RENDERFLAGS::OPEN_PICTUREVIEWER;
inline constexpr RENDERFLAGS kEditorRenderFlags = RENDERFLAGS::NODOCUMENTCLONE | RENDERFLAGS::SHOWERRORS;

// What a video post asks of the render (GetRenderInfo).
enum class VIDEOPOSTINFO : Int32 { NONE = 0, EXECUTEPIXEL = 32, CALCVOLUMETRIC = 256 };
HOST_ENUM_FLAGS(VIDEOPOSTINFO)

// The render as video posts see it.
class Render {
 public:
  // A copy of the render's settings container.
  BaseContainer GetRenderData() const { return settings_; }

 private:
  friend struct HostRenderAccess;
  BaseContainer settings_;
};

// One call of Execute.
struct VideoPostStruct {
  VIDEOPOSTCALL call = VIDEOPOSTCALL::FRAMESEQUENCE;
  Bool open = true;  // the opening (true) or closing call
  RENDERFLAGS renderflags = RENDERFLAGS::NONE;
  BaseDocument* doc = nullptr;   // the rendered document
  VolumeData* vd = nullptr;      // the render's ray parameters, camera and services
  BaseThread* thread = nullptr;  // the thread that runs the render; poll it for a break
  Render* render = nullptr;
  Int32 frame = 0;
};

// A finished pixel, handed to ExecutePixel.
struct PixelPost {
  Int32 line = 0;            // the pixel's row
  VolumeData* vd = nullptr;  // the surface the pixel's camera ray hit; nullptr when it hit nothing
  Vector col;                // the pixel's colour (linear); the call may change it
};

class VideoPostData : public NodeData {
 public:
  // Asked after the render opened: the per-pixel and per-sample calls the video post wants.
  virtual VIDEOPOSTINFO GetRenderInfo(BaseVideoPost* node);
  virtual RENDERRESULT Execute(BaseVideoPost* node, VideoPostStruct* vps);
  // Pixel x of the row px->line; subx and suby are 0 (one sample per pixel).
  virtual void ExecutePixel(BaseVideoPost* node, PixelPost* px, Int32 x, Int32 subx, Int32 suby);
  // One sample: vd->col and vd->trans say what the volume adds in front of what the ray saw.
  virtual void CalcVolumetric(BaseVideoPost* node, VolumeData* vd);
  // Whether the video post works with the render engine of that id; true by default.
  virtual Bool RenderEngineCheck(BaseVideoPost* node, Int32 id);
};

// A video post in a document's render settings.
class BaseVideoPost : public BaseList2D {
 public:
  // A new node of a registered video post, initialised; nullptr when there is none or Init fails.
  static BaseVideoPost* Alloc(Int32 type);
  static void Free(BaseVideoPost*& node);
  BaseVideoPost* GetNext() const { return static_cast<BaseVideoPost*>(next_); }

 protected:
  explicit BaseVideoPost(Int32 type) : BaseList2D(type) {}
  ~BaseVideoPost() override = default;
  friend struct HostNodeAccess;
};
