// The link registry: every named node by its link serial, so that links resolve while the node lives.
#include <mutex>
#include <unordered_map>

#include "host_internal.h"

namespace {

std::mutex g_linkMutex;
std::unordered_map<UInt64, BaseList2D*> g_linkTargets;

}  // namespace

namespace hostinternal {

BaseList2D* ResolveLink(UInt64 serial) {
  const std::scoped_lock lock(g_linkMutex);
  const auto it = g_linkTargets.find(serial);
  return it == g_linkTargets.end() ? nullptr : it->second;
}

void RegisterLinkTarget(BaseList2D* node) {
  const std::scoped_lock lock(g_linkMutex);
  g_linkTargets[node->GetLinkSerial()] = node;
}

void UnregisterLinkTarget(const BaseList2D* node) {
  const std::scoped_lock lock(g_linkMutex);
  g_linkTargets.erase(node->GetLinkSerial());
}

}  // namespace hostinternal
