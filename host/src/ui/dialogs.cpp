// Modal dialogs: answered from the host's script of answers and recorded.
#include <deque>

#include "c4d_general.h"
#include "host/hostctl.h"

namespace {

// Answers queued by AnswerNextQuestion, used one per question in queue order.
std::deque<Bool> g_answers;
std::vector<hostctl::DialogRecord> g_dialogs;
std::function<void(const hostctl::DialogRecord&)> g_sink;

// The record is stored before the sink runs, so the sink sees the stored copy.
void Record(hostctl::DialogRecord record) {
  g_dialogs.push_back(std::move(record));
  if (g_sink) g_sink(g_dialogs.back());
}

}  // namespace

Bool QuestionDialog(const String& text) {
  Bool answer = false;
  // With no queued answer left the question is answered no, and the record shows that answer.
  if (!g_answers.empty()) {
    answer = g_answers.front();
    g_answers.pop_front();
  }
  Record({hostctl::DialogRecord::Kind::Question, text.GetStdString(), answer});
  return answer;
}

void MessageDialog(const String& text) {
  Record({hostctl::DialogRecord::Kind::Message, text.GetStdString()});
}

namespace hostctl {

void AnswerNextQuestion(Bool yes) {
  g_answers.push_back(yes);
}

const std::vector<DialogRecord>& Dialogs() {
  return g_dialogs;
}

void ClearDialogs() {
  // This also drops the file dialogs' queued answers and their recorded calls.
  ClearFileDialogs();
  g_dialogs.clear();
  g_answers.clear();
}

void SetDialogSink(std::function<void(const DialogRecord&)> sink) {
  g_sink = std::move(sink);
}

}  // namespace hostctl
