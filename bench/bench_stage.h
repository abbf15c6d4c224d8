// What the frame benchmarks share: a quiet engine over the game data, and the camera, canvas
// and turtle that every gameplay stage stands on.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/options.h"

namespace bench_support {

// Recording services and no log on stderr, with its own player folder.
inline std::unique_ptr<Engine> MakeBenchEngine(const std::string& userDir) {
  EngineConfig cfg;
  cfg.dataDir = GameDataDir();
  cfg.userDir = userDir;
  cfg.recordingServices = true;
  cfg.logToStderr = false;
  return MakeEngine(cfg);
}

// The main camera, a canvas with the three star icons and the result panel, and the Turtle
// template wired to them at turtlePos; extraSet adds "set" overrides to the turtle.
inline void AddTurtleStage(nlohmann::json& objects, nlohmann::json turtlePos,
                           const nlohmann::json& extraSet = nlohmann::json::object()) {
  using nlohmann::json;
  objects.push_back({{"name", "Main Camera"},
                     {"tag", "MainCamera"},
                     {"position", {0, 0, -10}},
                     {"components", {{{"type", "Camera"}, {"orthographicSize", 4.909091}}}}});
  objects.push_back({{"id", "canvas"},
                     {"name", "Canvas"},
                     {"tag", "Canvas"},
                     {"components", {{{"type", "Canvas"}}}},
                     {"children",
                      {{{"id", "i0"}, {"name", "StarIcon1"}, {"active", false}},
                       {{"id", "i1"}, {"name", "StarIcon2"}, {"active", false}},
                       {{"id", "i2"}, {"name", "StarIcon3"}, {"active", false}},
                       {{"id", "panel"}, {"name", "ResultPanel"}, {"active", false}}}}});
  json set = {
      {"TurtleController.levelCompleted", {{"ref", "panel"}}},
      {"TurtleController.canvasStars", {{{"ref", "i0"}}, {{"ref", "i1"}}, {{"ref", "i2"}}}}};
  for (auto& [k, v] : extraSet.items()) set[k] = v;
  objects.push_back(
      {{"template", "Turtle"}, {"id", "turtle"}, {"position", std::move(turtlePos)}, {"set", set}});
}

}  // namespace bench_support
