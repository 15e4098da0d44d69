// Undo steps of a document.
#include "host_internal.h"

Bool BaseDocument::StartUndo() {
  if (hostinternal::UndoStartFails()) return false;
  // Nested calls share one step: only the outermost StartUndo opens it, and AddUndo appends to the
  // newest step.
  if (undoDepth_++ == 0) undoSteps_.emplace_back();
  return true;
}

Bool BaseDocument::AddUndo(UNDOTYPE type, void* data) {
  if (undoDepth_ == 0 || !data || hostinternal::UndoAddFails()) return false;
  undoSteps_.back().push_back({type, static_cast<GeListNode*>(data)});
  return true;
}

Bool BaseDocument::EndUndo() {
  if (undoDepth_ == 0) return false;
  // The outermost EndUndo drops its step if nothing was added.
  if (--undoDepth_ == 0 && undoSteps_.back().empty()) undoSteps_.pop_back();
  return true;
}
