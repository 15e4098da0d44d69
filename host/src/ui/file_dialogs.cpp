// File and folder dialogs, answered from the host's script of answers.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "c4d_string.h"
#include "host/hostctl.h"

namespace {

std::mutex g_dialogMutex;
std::deque<std::string> g_answers;
std::vector<hostctl::FileDialogCall> g_calls;

}  // namespace

Bool Filename::FileSelect(FILESELECTTYPE type, FILESELECT flags, const String& title,
                          const String& forceSuffix) {
  const std::scoped_lock lock(g_dialogMutex);
  // Every call is recorded, answered or not. Without a queued answer the dialog reports false and
  // path_ keeps its old value.
  const Bool answered = !g_answers.empty();
  g_calls.push_back({title.GetStdString(), type, flags, answered, forceSuffix.GetStdString()});
  if (!answered) return false;
  path_ = String(g_answers.front());
  g_answers.pop_front();
  // When saving, the forced suffix replaces any different one. The comparison ignores case, so an
  // answer "scene.TXT" with suffix "txt" keeps its own suffix.
  if (flags == FILESELECT::SAVE && forceSuffix.IsPopulated() &&
      GetSuffix().ToLower() != forceSuffix.ToLower())
    SetSuffix(forceSuffix);
  return true;
}

namespace hostctl {

void QueueFileDialogAnswer(const std::string& path) {
  const std::scoped_lock lock(g_dialogMutex);
  g_answers.push_back(path);
}

// Drains the answers no dialog used, in queue order.
std::vector<std::string> TakeFileDialogAnswers() {
  const std::scoped_lock lock(g_dialogMutex);
  std::vector<std::string> answers(g_answers.begin(), g_answers.end());
  g_answers.clear();
  return answers;
}

// The vector is returned without taking the lock, so it must not be read while another thread
// opens a dialog.
const std::vector<FileDialogCall>& FileDialogCalls() {
  return g_calls;
}

void ClearFileDialogs() {
  const std::scoped_lock lock(g_dialogMutex);
  g_answers.clear();
  g_calls.clear();
}

}  // namespace hostctl
