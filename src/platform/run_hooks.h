// What the game tells the headless runner: how to open a level and what to report.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>

class Engine;

struct RunHooks {
  // Opens level (world, level) the way the selection screen does; false when it cannot.
  std::function<bool(Engine&, int world, int level)> openLevel;
  // Adds outcome, stars, scroll and turtle to the report.
  std::function<void(Engine&, nlohmann::json& report)> fillReport;
  // Seconds of game time the level's result panel has been shown, or < 0.
  std::function<double(Engine&)> resultShownFor;
  // True once the first screen has handed over (the main menu is up).
  std::function<bool(Engine&)> bootDone;
};

RunHooks& GetRunHooks();
