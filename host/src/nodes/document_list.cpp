// The open documents and the active one.
#include "host/hostctl.h"
#include "host_internal.h"

namespace {
GeListHead g_documents;
BaseDocument* g_activeDocument = nullptr;
}  // namespace

BaseDocument* GetFirstDocument() {
  return static_cast<BaseDocument*>(g_documents.first);
}

BaseDocument* GetActiveDocument() {
  return g_activeDocument;
}

void InsertBaseDocument(BaseDocument* doc) {
  if (!doc) return;
  g_documents.InsertLast(doc);
  if (g_activeDocument) return;
  g_activeDocument = doc;
  EventAdd();
}

// A document that becomes active (here or as the first one inserted) is evaluated as after any change: its
// caches are built by the next pass of the event loop (a loaded scene has none yet).
void SetActiveDocument(BaseDocument* doc) {
  for (BaseDocument* open = GetFirstDocument(); open; open = open->GetNext()) {
    if (open != doc) continue;
    if (g_activeDocument != doc) EventAdd();
    g_activeDocument = doc;
  }
}

void KillDocument(BaseDocument*& doc) {
  if (!doc) return;
  if (doc == g_activeDocument) g_activeDocument = doc->GetNext() ? doc->GetNext() : doc->GetPred();
  BaseDocument::Free(doc);
}

namespace hostctl {

void CloseAllDocuments() {
  while (BaseDocument* doc = GetFirstDocument())
    KillDocument(doc);
  g_activeDocument = nullptr;
}

}  // namespace hostctl
