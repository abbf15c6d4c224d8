/*
 * Turns the command line into a RunRequest, lets RunOnce play it and prints the JSON report that
 * comes back. ParseCommon takes out the shared flags first, so the loop sees only what is left,
 * and the script is read into the same request once the flags are known to be valid. The report
 * goes to stdout and complaints go to stderr. The exit code is 2 for bad arguments or a bad script
 * and 1 for a failed run.
 */
#include <iostream>

#include "app/commands.h"
#include "app/run_harness.h"

static const char* kRunUsage =
    "usage: shellwalk run [--data-dir D] [--content DIR]... [--seed N]\n"
    "                     (--level World_W/L | --screen NAME) [--script FILE]\n"
    "                     [--seconds S] [--frames N]\n"
    "Runs a level or screen without a window, replays the script and prints a JSON report.\n"
    "Without --data-dir the run uses a fresh, empty player folder.\n";

int RunCommand(std::vector<std::string> args) {
  CommonOptions o;
  std::string error;
  if (!ParseCommon(args, o, error)) {
    std::cerr << "shellwalk run: " << error << "\n" << kRunUsage;
    return 2;
  }
  RunRequest req;
  std::string script;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      std::cout << kRunUsage;
      return 0;
    } else if (a == "--level" && hasValue) {
      req.level = args[++i];
      if (!ParseLevelName(req.level, req.world, req.levelNumber)) {
        std::cerr << "shellwalk run: --level takes World_W/L with W 1..8 and L 1..9\n";
        return 2;
      }
    } else if (a == "--screen" && hasValue) {
      req.screen = args[++i];
    } else if (a == "--script" && hasValue) {
      script = args[++i];
    } else if (a == "--seconds" && hasValue) {
      req.seconds = std::atof(args[++i].c_str());
    } else if (a == "--frames" && hasValue) {
      req.frames = std::atol(args[++i].c_str());
    } else {
      std::cerr << "shellwalk run: unknown or incomplete option " << a << "\n" << kRunUsage;
      return 2;
    }
  }
  // Equal results mean that both or neither were given.
  if (req.level.empty() == req.screen.empty()) {
    std::cerr << "shellwalk run: give exactly one of --level and --screen\n" << kRunUsage;
    return 2;
  }
  if (!script.empty() && !LoadScriptFile(script, req, error)) {
    std::cerr << "shellwalk run: " << error << "\n";
    return 2;
  }
  nlohmann::json report = RunOnce(o, req, error);
  // The text in error is the sign of failure, not the report, so a failed run prints no JSON.
  if (!error.empty()) {
    std::cerr << "shellwalk run: " << error << "\n";
    return 1;
  }
  std::cout << report.dump(2) << "\n";
  return 0;
}
