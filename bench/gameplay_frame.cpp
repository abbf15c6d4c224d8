// One gameplay frame (1/60 s) of a level with the turtle and 40 level objects. Box2D's own
// profile gives the time of each step inside the frame; after the table the program prints
// the game logic per frame (the frame less its Box2D steps) against the budget of 30 us.
//
// The level: ground and a wall the turtle keeps walking into (so it walks, scales, tests jumps
// and flickers every frame without ever ending the level), a cemetery zone and a health-debit
// area around it (trigger stays every step, a falling health bar that never empties), two
// moving platforms sharing their phase, a conveyor of three carriers, two carriers, two
// hinges, two traps each pinning a box, two stacks of grouped boxes, three stars, three
// breaking stars, the start marker, the exit and the kill boundary; on the screen a canvas
// with the star icons and a hidden result panel, the camera and the four-layer backdrop.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "bench_stage.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "logic_report.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWarmUpFrames = 120;  // 2 s: boxes settle, carriers pick up their riders
constexpr double kBudgetUs = 30;

json At(float x, float y) {
  return json::array({x, y});
}

json Box(const std::string& name, float x, float y, float w, float h, bool trigger,
         const std::string& tag = "Untagged") {
  return {{"name", name},
          {"tag", tag},
          {"position", At(x, y)},
          {"components", {{{"type", "BoxCollider2D"}, {"size", {w, h}}, {"isTrigger", trigger}}}}};
}

json Dynamic(json obj) {
  obj["components"].push_back({{"type", "Rigidbody2D"}});
  return obj;
}

// The level layout: 41 objects under the root tagged "Levels".
json LevelObjects() {
  json k = json::array();
  k.push_back(Box("Ground", 0, -0.5f, 40, 1, false, "Platform"));
  k.push_back(Box("Wall", 1.2f, 1.0f, 0.4f, 2, false, "Platform"));
  k.push_back(Box("Cemetery", 0, 0.5f, 3, 2, true));
  k.push_back(Box("Sun", 0, 0.5f, 3, 2, true, "HealthDebit"));
  k.push_back({{"template", "Respawn"}, {"position", At(0, 0.42f)}});
  k.push_back({{"template", "GameFinish"}, {"position", At(16.5f, 1.1f)}});
  k.push_back({{"template", "OutBox"}, {"position", At(0, -6)}});
  k.push_back({{"template", "OutBox"},
               {"name", "OutBoxLeft"},
               {"position", At(-12, 0)},
               {"set", {{"BoxCollider2D.size", {1, 14}}}}});
  k.push_back({{"template", "OutBox"},
               {"name", "OutBoxRight"},
               {"position", At(18, 0)},
               {"set", {{"BoxCollider2D.size", {1, 14}}}}});
  for (int i = 0; i < 2; ++i)
    k.push_back({{"template", "MovingPlatform"},
                 {"name", "Lift" + std::to_string(i)},
                 {"position", At(-8.0f + 6 * i, 3.5f)}});
  k.push_back({{"template", "Conveyor"}, {"position", At(4, 6)}});
  for (int i = 0; i < 2; ++i)
    k.push_back({{"template", "Carrier"},
                 {"name", "Raft" + std::to_string(i)},
                 {"position", At(-9.0f + 3 * i, -0.15f)}});
  for (int i = 0; i < 2; ++i)
    k.push_back({{"template", "Hinge"},
                 {"name", "Seesaw" + std::to_string(i)},
                 {"position", At(5.5f + 4 * i, 2.5f)}});
  for (int i = 0; i < 2; ++i) {
    k.push_back({{"template", "Trap"},
                 {"name", "Trap" + std::to_string(i)},
                 {"position", At(-6.0f + 3 * i, 1.5f)}});
    k.push_back(Dynamic(Box("Caught" + std::to_string(i), -6.0f + 3 * i, 1.8f, 0.3f, 0.3f, false)));
  }
  for (int i = 0; i < 4; ++i)
    k.push_back({{"template", "BoxGroup"},
                 {"name", i < 2 ? "Crate" : "Chest"},
                 {"position", At(12.5f + 2 * (i / 2), 0.5f + 1.05f * (i % 2))}});
  for (int i = 0; i < 3; ++i)
    k.push_back({{"template", "Star"},
                 {"name", "Star" + std::to_string(i)},
                 {"position", At(-10.5f + i, 2)}});
  for (int i = 0; i < 3; ++i)
    k.push_back({{"template", "BreakingStar"},
                 {"name", "Fragile" + std::to_string(i)},
                 {"position", At(2.0f + i, 0.35f)}});
  return k;
}

json LevelDocument() {
  json objects = json::array();
  bench_support::AddTurtleStage(
      objects, At(0, 0.42f),
      {{"TurtleController.isHealthBarRequired", true}, {"TurtleController.healthDownSpeed", 0}});
  objects.push_back({{"template", "Backdrop"},
                     {"set",
                      {{"BackgroundParallaxController.controller",
                        {{"ref", "turtle"}, {"component", "TurtleController"}}}}}});
  objects.push_back(
      {{"template", "LevelRoot"}, {"name", "World_1_1"}, {"children", LevelObjects()}});
  return {{"format", 1}, {"objects", objects}};
}

int CountTree(const GameObject* o) {
  int n = 1;
  for (auto* c : o->children) n += CountTree(c);
  return n;
}

struct GameplayWorld {
  std::string userDir = MakeTempDir();
  std::unique_ptr<Engine> engine;
  std::vector<std::string> errors;

  GameplayWorld() {
    engine = bench_support::MakeBenchEngine(userDir);
    TurtleController::isitFirstLevel = false;
    engine->BuildScene(LevelDocument(), "bench gameplay level", nullptr, &errors);
    for (int i = 0; i < kWarmUpFrames; ++i) engine->Frame(kFrame);
  }
  ~GameplayWorld() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(userDir, ec);
  }
  // The level must still be running after the warm-up, or the frame measures the wrong thing.
  const char* Problem() const { return bench_support::LevelEnded(*engine, errors); }
};

void BM_GameplayFrame(benchmark::State& state) {
  GameplayWorld w;
  if (const char* p = w.Problem()) {
    state.SkipWithError(p);
    return;
  }
  Engine& e = *w.engine;
  bench_support::FrameClock clock(e);
  for (auto _ : state) clock.Frame();
  clock.Report(state);
  state.counters["levelObjects"] = CountTree(e.Find("World_1_1")) - 1;
  state.counters["bodies"] = static_cast<double>(e.physics->bodyCount());
  state.counters["contacts"] = e.physics->world()->GetContactCount();
}
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunWithLogicReport(argc, argv, kBudgetUs);
}
