// The active view of a document set up to show the whole scene, as a user frames a freshly opened file.
#pragma once

#include <gtest/gtest.h>

#include "c4d.h"
#include "host/hostview.h"

namespace testview {

// Sizes the document's active view, draws it once so that the objects learn their size, frames the
// document and draws again.
inline BaseDraw* FramedActiveView(BaseDocument* document, Int32 width, Int32 height) {
  BaseDraw* const view = document->GetActiveBaseDraw();
  hostview::SetViewSize(view, width, height);
  EXPECT_TRUE(hostview::DrawView(view, document));
  hostview::FrameDocument(view, document);
  EXPECT_TRUE(hostview::DrawView(view, document));
  return view;
}

}  // namespace testview
