// One host session of the host application: the open documents and the object the actions work on.
#pragma once

#include <string>
#include <vector>

#include "c4d.h"

struct ActionHelp {
  std::string syntax;
  std::string text;
};
const std::vector<ActionHelp>& ActionHelpTable();

struct ViewSetup;

class Session {
 public:
  explicit Session(const ViewSetup& viewSetup) : viewSetup_(viewSetup) {}

  // Runs the actions in order; stops at the first that fails (after saying why on stderr).
  bool Run(const std::vector<std::string>& actions);
  // Shows what the host and the plug-in can do so far.
  bool RunDemo();

 private:
  bool RunAction(const std::vector<std::string>& words, size_t* index);
  bool ListPlugins();
  bool NewDocument();
  bool SetParameter(const std::string& assignment);
  bool GetParameter(const std::string& idText);
  bool Save(const std::string& path);
  bool Load(const std::string& path);
  bool Answer(const std::string& path);
  bool Press(const std::string& idText);
  BaseObject* CurrentObject();
  bool RunCalledCommands();

  const ViewSetup& viewSetup_;
  size_t reportedCommands_ = 0;
};
