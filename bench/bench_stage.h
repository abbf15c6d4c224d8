// What the frame benchmarks share: a quiet engine over the game data, and the camera, canvas
// and turtle that every gameplay stage stands on.
#pragma once

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/options.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "platform/engine.h"
#include "platform/physics.h"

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

// Why a gameplay stage is no longer worth measuring after its warm-up, or nullptr.
inline const char* LevelEnded(Engine& e, const std::vector<std::string>& errors) {
  if (!errors.empty()) return errors.front().c_str();
  if (LevelFinishHandler::levelFinished || TurtleController::isTurtleDead)
    return "the level ended during the warm-up";
  if (e.Find("ResultPanel")) return "the result panel is up";
  return nullptr;
}

// Plays the measured frames and keeps Box2D's share of them, which the logic reporter takes
// off the frame time.
class FrameClock {
 public:
  explicit FrameClock(Engine& e) : engine_(e), fixedBefore_(e.time.fixedTime) {}
  void Frame() {
    double fixed = engine_.time.fixedTime;
    engine_.Frame(1.0 / 60.0);
    // Box2D times its own last step; at 1/60 s a frame runs at most one 0.02 s step.
    if (engine_.time.fixedTime > fixed) box2dMs_ += engine_.physics->world()->GetProfile().step;
  }
  void Report(benchmark::State& state) const {
    double frames = static_cast<double>(state.iterations());
    state.counters["fixedStepsPerFrame"] =
        (engine_.time.fixedTime - fixedBefore_) / engine_.time.fixedDeltaTime / frames;
    state.counters["box2dUs"] = box2dMs_ * 1e3 / frames;
  }

 private:
  Engine& engine_;
  double fixedBefore_;
  double box2dMs_ = 0;
};

}  // namespace bench_support
