// Headless runs: boot as a start does, open a level or screen, replay a script of taps,
// holds, swipes, clicks and keys at fixed run times, and report what happened.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/engine.h"

struct ScriptStep {
  double at = 0;
  std::string kind;  // tap, hold, swipe, click, key
  std::string target;
  bool hasPoint = false;
  Vec2 point{}, point2{};
  double duration = 0;
};

struct RunRequest {
  std::string level;  // "World_3/7", or empty
  int world = 0, levelNumber = 0;
  std::string screen;
  std::vector<ScriptStep> steps;
  double endAt = -1;  // the script's "end", if any
  double seconds = 120;
  long frames = -1;
};

// Parses "World_W/L" into world and level; false when it is not of that form.
bool ParseLevelName(const std::string& name, int& world, int& level);
// Parses a script document; errors name the step.
bool ParseScript(const nlohmann::json& doc, const std::string& file, RunRequest& req,
                 std::string& error);
// Reads and parses a script file; errors name the file (cannot read, malformed JSON, the step).
bool LoadScriptFile(const std::string& file, RunRequest& req, std::string& error);

class RunHarness {
 public:
  explicit RunHarness(Engine& engine) : engine_(engine) {}
  bool Boot(std::string& error);
  bool Open(const RunRequest& req, std::string& error);
  nlohmann::json Run(const RunRequest& req);

 private:
  struct Gesture {
    long startFrame, endFrame;
    Vec2 from, to;
    bool world;
  };
  void ApplyStep(const ScriptStep& s, long frame);
  void FeedGestures(long frame);
  Vec2 ToScreen(Vec2 world) const;
  Engine& engine_;
  std::vector<Gesture> gestures_;
  std::vector<std::string> keysToRelease_;
  std::vector<std::string> scriptErrors_;
  size_t logStart_ = 0;
};

// A complete run in a fresh engine: its own player folder unless one is given.
nlohmann::json RunOnce(const CommonOptions& options, const RunRequest& req, std::string& error);
