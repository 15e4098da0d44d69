/*
 * Records the host's console and status output as a list of events, with diagnostic lines kept
 * apart, all under one mutex. GePrint and the Status functions append an event through Emit and
 * pass it to the sink when one is set; DiagnosticOutput only stores its line. The hostctl
 * functions answer copies taken under the lock. ClearConsole empties both lists but keeps the
 * sink.
 */
#include <mutex>

#include "c4d_gui.h"
#include "host/hostctl.h"

namespace {

std::mutex g_consoleMutex;
std::vector<hostctl::ConsoleEvent> g_events;
std::function<void(const hostctl::ConsoleEvent&)> g_sink;
std::vector<std::string> g_diagnostics;

void Emit(hostctl::ConsoleEvent::Kind kind, std::string text, Int32 value = 0) {
  const std::scoped_lock lock(g_consoleMutex);
  g_events.push_back({kind, std::move(text), value});
  // The sink runs while the mutex is held, so it must not call back into any of these functions.
  if (g_sink) g_sink(g_events.back());
}

}  // namespace

void GePrint(const String& text) {
  Emit(hostctl::ConsoleEvent::Kind::Line, text.GetStdString());
}
void DiagnosticOutput(const String& text) {
  const std::scoped_lock lock(g_consoleMutex);
  g_diagnostics.push_back(text.GetStdString());
}
void StatusSetText(const String& text) {
  Emit(hostctl::ConsoleEvent::Kind::StatusText, text.GetStdString());
}
void StatusSetBar(Int32 percent) {
  Emit(hostctl::ConsoleEvent::Kind::StatusBar, {}, percent);
}
void StatusSetSpin() {
  Emit(hostctl::ConsoleEvent::Kind::StatusSpin, {});
}
void StatusClear() {
  Emit(hostctl::ConsoleEvent::Kind::StatusClear, {});
}

namespace hostctl {

std::vector<std::string> DiagnosticLines() {
  const std::scoped_lock lock(g_consoleMutex);
  return g_diagnostics;
}

std::vector<ConsoleEvent> Events() {
  const std::scoped_lock lock(g_consoleMutex);
  return g_events;
}

std::vector<std::string> ConsoleLines() {
  const std::scoped_lock lock(g_consoleMutex);
  std::vector<std::string> lines;
  for (const ConsoleEvent& e : g_events)
    if (e.kind == ConsoleEvent::Kind::Line) lines.push_back(e.text);
  return lines;
}

void ClearConsole() {
  const std::scoped_lock lock(g_consoleMutex);
  g_events.clear();
  g_diagnostics.clear();
}

void SetConsoleSink(std::function<void(const ConsoleEvent&)> sink) {
  const std::scoped_lock lock(g_consoleMutex);
  g_sink = std::move(sink);
}

}  // namespace hostctl
