// Command-line options shared by the subcommands, and the engine they make.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine.h"

struct CommonOptions {
  std::string dataDir;                   // player data (--data-dir)
  std::vector<std::string> contentDirs;  // --content, repeatable
  uint32_t seed = 1;
  bool offline = false;
  std::string window;                    // --window WxH
  bool fullscreen = false;
  double screenshotAfter = -1;           // --screenshot AFTER FILE
  std::string screenshotFile;
  int benchFrames = 0;                   // --bench-frames N
};

// Reads the flags every subcommand shares; unknown flags go to rest. False on a bad value.
bool ParseCommon(std::vector<std::string>& args, CommonOptions& o, std::string& error);
std::string GameDataDir();        // the built-in data folder
std::string DefaultPlayerDir();   // $SHELLWALK_DATA_DIR, $XDG_DATA_HOME/shellwalk, ~/.local/share/shellwalk
std::string MakeTempDir();
EngineConfig MakeConfig(const CommonOptions& o, const std::string& userDir, bool recording);
// A new engine with every game type registered.
std::unique_ptr<Engine> MakeEngine(const EngineConfig& config);
