// shellwalk: the game and its tools, as subcommands.
#include <iostream>
#include <string>
#include <vector>

#include "app/commands.h"
#include "app/docs_command.h"
#include "app/save_tool.h"

static const char* kUsage =
    "usage: shellwalk [play] [--data-dir D] [--content DIR]... [--window WxH] [--fullscreen]\n"
    "                 [--seed N] [--offline]\n"
    "       shellwalk run     headless run of a level or screen with a script (--help)\n"
    "       shellwalk verify  replays every level's recorded solution (--help)\n"
    "       shellwalk render  draws a level's first frame into a PNG (--help)\n"
    "       shellwalk save dump FILE | save write JSON OUT\n"
    "       shellwalk check DIR-or-FILE\n"
    "       shellwalk docs level-format\n";

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string cmd = args.empty() ? "play" : args[0];
  // A first argument that starts with "--", other than --help, is a flag for the game itself, so
  // it stays in args and play is chosen. Any other first word is the subcommand and is erased:
  // `run --seed 3` passes only `--seed 3` on to RunCommand.
  if (!args.empty() && cmd.rfind("--", 0) == 0 && cmd != "--help") cmd = "play";
  else if (!args.empty()) args.erase(args.begin());
  if (cmd == "--help" || cmd == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (cmd == "play") return PlayCommand(args);
  if (cmd == "run") return RunCommand(args);
  if (cmd == "verify") return VerifyCommand(args);
  if (cmd == "render") return RenderCommand(args);
  if (cmd == "check") return CheckCommand(args);
  if (cmd == "docs") return DocsCommand(args);
  if (cmd == "save") {
    // RunSaveTool takes arguments in the form main gets them, so index 0 must hold a program name
    // and "save" fills it. The pointers lead into name and args, which both have to outlive the
    // call.
    std::vector<char*> sub;
    std::string name = "save";
    sub.push_back(name.data());
    for (auto& a : args) sub.push_back(a.data());
    return RunSaveTool(static_cast<int>(sub.size()), sub.data());
  }
  std::cerr << "shellwalk: unknown command \"" << cmd << "\"\n" << kUsage;
  return 2;
}
