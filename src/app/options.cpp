/*
 * Turns shared flags into a CommonOptions, and that into an engine ready for use. ParseCommon
 * takes its own flags out of the argument list and leaves the rest for the subcommand. MakeConfig
 * then joins the options with a player folder the caller picked, and MakeEngine registers the game
 * types.
 */
#include "app/options.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/game_register.h"

namespace fs = std::filesystem;

bool ParseCommon(std::vector<std::string>& args, CommonOptions& o, std::string& error) {
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the argument after the flag and moves i past it, so the loop does not read the value
    // as a flag. The reference a still names the flag, which the message needs.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--data-dir") {
      if (!value(o.dataDir)) return false;
    } else if (a == "--content") {
      if (!value(v)) return false;
      o.contentDirs.push_back(v);
    } else if (a == "--seed") {
      if (!value(v)) return false;
      char* end = nullptr;
      unsigned long s = std::strtoul(v.c_str(), &end, 10);
      // strtoul stops at the first character it cannot use, so "12x" leaves end at the x. An empty
      // value leaves nothing behind it either and needs its own test.
      if (!end || *end || v.empty()) {
        error = "--seed needs a whole number";
        return false;
      }
      o.seed = static_cast<uint32_t>(s);
    } else if (a == "--offline") {
      o.offline = true;
    } else if (a == "--window") {
      if (!value(o.window)) return false;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--screenshot") {
      if (!value(v) || !value(o.screenshotFile)) {
        error = "--screenshot needs AFTER_SECONDS FILE";
        return false;
      }
      o.screenshotAfter = std::atof(v.c_str());
    } else if (a == "--bench-frames") {
      if (!value(v)) return false;
      o.benchFrames = std::atoi(v.c_str());
    } else {
      rest.push_back(a);
    }
  }
  args = rest;
  return true;
}

// The environment variable wins and is taken as it is. Folders found from the executable count
// only if they hold screens or lang: /usr/bin/shellwalk tries /usr/bin/data, then
// /usr/bin/../share/shellwalk/data. The path built into the program is the last resort.
std::string GameDataDir() {
  if (const char* d = std::getenv("SHELLWALK_GAME_DATA"); d && *d) return d;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path p : {exe.parent_path() / "data", exe.parent_path() / "../share/shellwalk/data"})
      if (fs::is_directory(p / "screens", ec) || fs::is_directory(p / "lang", ec)) return p.string();
  }
  return SHELLWALK_SOURCE_DATA;
}

std::string DefaultPlayerDir() {
  if (const char* d = std::getenv("SHELLWALK_DATA_DIR"); d && *d) return d;
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/shellwalk";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/shellwalk";
}

std::string MakeTempDir() {
  // mkdtemp writes the chosen name over the X characters, so it needs a writable string, and tmpl
  // holds the real path afterwards. An empty result means failure.
  std::string tmpl = (fs::temp_directory_path() / "shellwalk-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) return "";
  return tmpl;
}

EngineConfig MakeConfig(const CommonOptions& o, const std::string& userDir, bool recording) {
  EngineConfig c;
  c.contentDirs = o.contentDirs;
  c.dataDir = GameDataDir();
  c.userDir = userDir;
  c.seed = o.seed;
  c.offline = o.offline;
  c.recordingServices = recording;
  std::error_code ec;
  if (!userDir.empty()) fs::create_directories(userDir, ec);
  return c;
}

std::unique_ptr<Engine> MakeEngine(const EngineConfig& config) {
  auto e = std::make_unique<Engine>(config);
  RegisterGame(e->registry);
  return e;
}
