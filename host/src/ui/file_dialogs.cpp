// File and folder dialogs, answered from the host's script of answers.
#include <deque>
#include <mutex>

#include "c4d_string.h"
#include "host/hostctl.h"

namespace {

std::mutex g_dialogMutex;
std::deque<std::string> g_answers;
std::vector<hostctl::FileDialogCall> g_calls;

}  // namespace

Bool Filename::FileSelect(FILESELECTTYPE type, FILESELECT flags, const String& title,
                          const String& /*forceSuffix*/) {
  const std::scoped_lock lock(g_dialogMutex);
  const Bool answered = !g_answers.empty();
  g_calls.push_back({title.GetStdString(), type, flags, answered});
  if (!answered) return false;
  path_ = String(g_answers.front());
  g_answers.pop_front();
  return true;
}

namespace hostctl {

void QueueFileDialogAnswer(const std::string& path) {
  const std::scoped_lock lock(g_dialogMutex);
  g_answers.push_back(path);
}

const std::vector<FileDialogCall>& FileDialogCalls() {
  return g_calls;
}

void ClearDialogs() {
  const std::scoped_lock lock(g_dialogMutex);
  g_answers.clear();
  g_calls.clear();
}

}  // namespace hostctl
