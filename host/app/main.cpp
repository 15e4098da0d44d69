// sparvo-host: the stand-in host application. It loads one plug-in module and runs, in order, the
// actions given on its command line, the way a user would in the real host.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/hostctl.h"
#include "host/hostview.h"
#include "http_options.h"
#include "preferences_file.h"
#include "prefs_actions.h"
#include "session.h"
#include "view_actions.h"

namespace {

// Where the point-cloud object's parameter and button ids are listed: its description, beside the module.
std::filesystem::path ObjectDescriptionFile(const std::filesystem::path& moduleRoot,
                                            const std::string& module) {
  // For module sparvo and root /m this gives /m/sparvo/res/description/Oquellmark.res; the file is
  // only named in the usage text, not read.
  return moduleRoot / module / "res" / "description" / "Oquellmark.res";
}

void PrintUsage(const std::filesystem::path& moduleRoot, const std::string& module) {
  std::cout
      << "usage: sparvo-host [--module sparvo|sparvo2] [--api VERSION] [--module-root DIR] [--size WxH]\n"
         "                   [--camera EX,EY,EZ,TX,TY,TZ] [--editor] [--connect-to HOST:PORT:ADDRESS:PORT]\n"
         "                   [--ca-file FILE] ACTION...\n"
         "\n"
         "Loads the plug-in module and runs the actions in order on one host session.\n"
         "Without actions it runs a demo. The ids that set, get and press take are the point-cloud\n"
         "object's parameters and buttons, listed with their kinds and choices in its description\n"
         "  "
      << ObjectDescriptionFile(moduleRoot, module).string()
      << "\n"
         "\n"
         "actions:\n";
  for (const ActionHelp& help : ActionHelpTable()) {
    std::cout << "  " << help.syntax;
    // Pads each syntax to 20 columns so the texts line up; a syntax of 20 characters or more gets
    // no space before its text.
    for (size_t pad = help.syntax.size(); pad < 20; ++pad)
      std::cout << ' ';
    std::cout << help.text << "\n";
  }
  std::cout << "\noptions:\n"
               "  --module NAME       the module to load (default sparvo)\n"
               "  --api VERSION       the host API version handed to the module (default: the\n"
               "                      release the module is built for: 21000 or 20017)\n"
               "  --module-root DIR   where the modules lie (default: ../modules beside the program)\n"
               "  --size WxH          the view's size in pixels for draw, pick and render (default 800x600)\n"
               "  --camera EX,EY,EZ,TX,TY,TZ\n"
               "                      the view's camera: eye and target (default: framing the scene)\n"
               "  --editor            render as the editor view does (the document itself, not a copy)\n"
            << HttpOptionsHelp()
            << "\nThe preferences are kept in $XDG_CONFIG_HOME/sparvo-host/preferences\n"
               "(~/.config/sparvo-host/preferences without it).\n";
}

std::filesystem::path DefaultModuleRoot() {
  std::error_code ec;
  // For a program at /opt/s/bin/sparvo-host this tries /opt/s/modules; when the link cannot be
  // read or that folder is missing, the build's SPARVO_MODULE_ROOT is used.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path().parent_path() / "modules";
    if (std::filesystem::is_directory(beside, ec)) return beside;
  }
  return SPARVO_MODULE_ROOT;
}

// The status bar as one line on a terminal: its text and its percentage, redrawn in place.
struct StatusLine {
  std::string text;
  // Minus one while no percentage has come, so Draw shows none.
  int percent = -1;

  void Draw() const {
    // Carriage return and erase-to-end-of-line redraw the line in place instead of scrolling.
    std::cerr << "\r\033[K" << text;
    if (percent >= 0) std::cerr << (text.empty() ? "" : " ") << "[" << percent << "%]";
    std::cerr << std::flush;
  }
};

// Console lines go to stdout as they come; status texts become a progress line on a terminal.
void InstallConsoleSink() {
  // Only a terminal on stderr gets the progress line; otherwise status events just update the held
  // state.
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  // Shared, so every copy of the sink lambda updates the same line.
  auto status = std::make_shared<StatusLine>();
  hostctl::SetConsoleSink([terminal, status](const hostctl::ConsoleEvent& e) {
    using Kind = hostctl::ConsoleEvent::Kind;
    switch (e.kind) {
      case Kind::Line:
        // A console line first erases the progress line, and the progress line is then drawn again
        // below it.
        if (terminal) std::cerr << "\r\033[K" << std::flush;
        std::cout << e.text << std::endl;
        if (terminal && (!status->text.empty() || status->percent >= 0)) status->Draw();
        break;
      case Kind::StatusText:
        status->text = e.text;
        if (terminal) status->Draw();
        break;
      case Kind::StatusBar:
        status->percent = e.value;
        if (terminal) status->Draw();
        break;
      case Kind::StatusClear:
        *status = StatusLine{};
        if (terminal) std::cerr << "\r\033[K" << std::flush;
        break;
      case Kind::StatusSpin:
        break;
    }
  });
}

struct Options {
  std::string module = "sparvo";
  // Unset means main picks the release by module name.
  std::optional<Int32> api;
  std::filesystem::path moduleRoot = DefaultModuleRoot();
  hostctl::HttpSettings http;
  std::vector<std::string> actions;
  ViewSetup view;
};

// Parses the command line; answers false (after printing why) on a usage error.
bool ParseOptions(int argc, char** argv, Options* options, bool* help) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option that needs a value but comes last is not matched and falls through: "--module"
    // alone ends as an unknown option.
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      *help = true;
    } else if (arg == "--module" && hasValue) {
      options->module = argv[++i];
    } else if (arg == "--api" && hasValue) {
      const String text(argv[++i]);
      Bool error = false;
      options->api = text.ToInt32(&error);
      if (error) {
        std::cerr << "sparvo-host: --api needs a whole number\n";
        return false;
      }
    } else if (arg == "--module-root" && hasValue) {
      options->moduleRoot = argv[++i];
    } else if (const OptionUse use = TakeHttpOption(arg, hasValue ? argv[i + 1] : nullptr, &options->http);
               use != OptionUse::NotMine) {
      // A wrong value was already reported on stderr by TakeHttpOption.
      if (use == OptionUse::Wrong) return false;
      ++i;
    } else if (arg == "--size" && hasValue) {
      if (!ParseViewSize(argv[++i], &options->view)) {
        std::cerr << "sparvo-host: --size needs WxH with each side from 1 to 8192\n";
        return false;
      }
    } else if (arg == "--editor") {
      options->view.editorRender = true;
    } else if (arg == "--camera" && hasValue) {
      if (!ParseViewCamera(argv[++i], &options->view)) {
        std::cerr << "sparvo-host: --camera needs six numbers EX,EY,EZ,TX,TY,TZ (eye and target apart)\n";
        return false;
      }
    } else if (arg.starts_with("--")) {
      std::cerr << "sparvo-host: unknown option " << arg << " (see --help)\n";
      return false;
    } else {
      // Every other word is an action, kept in command-line order.
      options->actions.push_back(arg);
    }
  }
  // Checked after the loop, so the last --module given is the one that counts.
  if (options->module != "sparvo" && options->module != "sparvo2") {
    std::cerr << "sparvo-host: unknown module " << options->module << " (sparvo or sparvo2)\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool help = false;
  if (!ParseOptions(argc, argv, &options, &help)) return 2;
  if (help) {
    PrintUsage(options.moduleRoot, options.module);
    return 0;
  }
  InstallConsoleSink();
  hostview::KeepDrawnPrimitives(false);
  PrintDialogsAndOpenedAddresses();
  hostctl::SetHttpSettings(options.http);
  // Constructed before the module loads; Save runs only after the module is unloaded.
  const PreferencesFile preferences;
  const Int32 api =
      options.api.value_or(options.module == "sparvo" ? hostctl::kApiRelease21 : hostctl::kApiRelease20);
  // For module sparvo2 under /m this is /m/sparvo2/sparvo2.so.
  const std::filesystem::path moduleFile = options.moduleRoot / options.module / (options.module + ".so");
  std::string error;
  std::unique_ptr<hostctl::Module> module = hostctl::Module::Load(moduleFile.string(), api, &error);
  if (!module) {
    std::cerr << "sparvo-host: " << error << "\n";
    return 1;
  }
  Session session(options.view);
  // With no actions the session runs its demo instead.
  const bool ok = options.actions.empty() ? session.RunDemo() : session.Run(options.actions);
  // The module is unloaded before the sink is removed, so console lines it sends while unloading
  // still reach stdout.
  module.reset();
  const bool saved = preferences.Save();
  hostctl::SetConsoleSink(nullptr);
  // Exit 1 when the session failed or the preferences could not be saved; 2 is kept for usage
  // errors.
  return ok && saved ? 0 : 1;
}
