// One gameplay frame (1/60 s) of a hazard-heavy level: 10 rats with health bars patrolling a
// shelf, 4 crushers rising and slamming, 4 arrow shooters keeping about 20 horizontal arrows
// in flight across the sky, a ghost chasing the turtle, and thorn bushes burning. Box2D's own
// profile gives the time of each step inside the frame; after the table the program prints
// the game logic per frame (the frame less its Box2D steps) against the budget of 60 us.
//
// The level: ground and a wall the turtle keeps walking into (so it stays alive and busy), a
// walled shelf above for the rats (their lines of sight run along it and never meet the
// turtle), the crushers on the ground far from the turtle, the shooters at x = 45 firing
// toward -x at heights 9 to 12 (each arrow lives about 7.9 s until it passes x = -50, one
// shot every 1.58 s per shooter), the start marker, the exit and the kill boundary; on the
// screen a canvas with the star icons, a hidden result panel and the rats' bars, the camera.
//
// The ghost box stands where the turtle stands, so it opens at once; its ghost comes out on
// the 21st frame and glides from its lair toward the turtle for the whole run (ghostSpeed is
// an hour, so it never arrives). The fire is wired as in the rain world: a thunder mushroom
// strikes every second, and a mushroom cap lying in a thorn bush lights it at the next bolt;
// the bush burns out over 255 frames and is removed. A cap in a fresh bush is laid every 64
// frames (outside the timed part), so about four bushes burn at any time, each at its own
// stage of the burn-out.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "bench_stage.h"
#include "hazards/blades.h"
#include "hazards/fire.h"
#include "hazards/ghost.h"
#include "hazards/projectiles.h"
#include "hazards/rats.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "logic_report.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWarmUpFrames = 540;  // 9 s: the arrow stream is full, rats and crushers cycle
constexpr double kBudgetUs = 60;
constexpr int kRats = 10;
constexpr int kCrushers = 4;
constexpr int kShooters = 4;
constexpr float kGhostSeconds = 3600;  // the chase lasts longer than any run
constexpr int kBushEvery = 64;         // frames between two caps laid in fresh bushes
constexpr int kBushSlots = 8;          // places on the ground the bushes take in turn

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

json LevelObjects() {
  json k = json::array();
  k.push_back(Box("Ground", 0, -0.5f, 60, 1, false, "Platform"));
  k.push_back(Box("Wall", 1.2f, 1.0f, 0.4f, 2, false, "Platform"));
  k.push_back({{"template", "Respawn"}, {"position", At(0, 0.42f)}});
  k.push_back({{"template", "GameFinish"}, {"position", At(26, 1.1f)}});
  k.push_back({{"template", "OutBox"}, {"position", At(0, -6)}});
  // The rats' shelf, walled at both ends, 4 above the ground.
  k.push_back(Box("Shelf", 10, 3.5f, 22, 1, false, "Platform"));
  k.push_back(Box("ShelfLeft", -1.2f, 5, 0.4f, 2, false, "Platform"));
  k.push_back(Box("ShelfRight", 21.2f, 5, 0.4f, 2, false, "Platform"));
  for (int i = 0; i < kRats; ++i) {
    float x = 1.0f + 2.0f * i;
    k.push_back({{"template", "Rat"},
                 {"name", "Rat" + std::to_string(i)},
                 {"position", At(x, 4.45f)},
                 {"set",
                  {{"RatController.posA", {x - 0.8f, 0, 0}},
                   {"RatController.posB", {x + 0.8f, 0, 0}},
                   {"RatController.healthBar", "RatHealthBar"}}}});
  }
  for (int i = 0; i < kCrushers; ++i)
    k.push_back(
        {{"template", "Crusher"},
         {"name", "Crusher" + std::to_string(i)},
         {"position", At(-20.0f + 3 * i, 1)},
         {"set", {{"Crusher.speed", 2}, {"Crusher.distance", 2}, {"Crusher.waitTime", 2}}}});
  for (int i = 0; i < kShooters; ++i)
    k.push_back({{"template", "ArrowShooter"},
                 {"name", "Shooter" + std::to_string(i)},
                 {"position", At(45, 9.0f + i)},
                 {"rotation", 90},
                 {"set",
                  {{"ArrowShooter.sideWay", true},
                   {"ArrowShooter.firstMove", 0.4f * i},
                   {"ArrowShooter.repeatMove", 1.58f}}}});
  k.push_back({{"template", "GhostBox"},
               {"name", "GhostBox"},
               {"position", At(0, 0.6f)},
               {"set", {{"GhostBox.ghostSpeed", kGhostSeconds}}}});
  k.push_back({{"template", "ThunderMushroom"},
               {"name", "Striker"},
               {"position", At(-27, 0.88f)},
               {"set", {{"ThunderMushroom.waitTime", 1}}}});
  return k;
}

// A thorn bush on the ground in one of the slots under the shelf, and a mushroom cap lying in
// it (a kinematic trigger named as the cap is): the next bolt lights the bush.
json BushWithCap(int slot) {
  float x = 6.0f + 2.2f * static_cast<float>(slot);
  json cap = {{"name", "ThunderMushRoom_Head"},
              {"position", At(x, 0.45f)},
              {"components",
               {{{"type", "Rigidbody2D"}, {"bodyType", "Kinematic"}},
                {{"type", "BoxCollider2D"}, {"size", {0.6f, 0.4f}}, {"isTrigger", true}}}}};
  return {
      {"format", 1},
      {"objects", {{{"template", "Thorn"}, {"name", "Thorn"}, {"position", At(x, 0.3f)}}, cap}}};
}

json LevelDocument() {
  json objects = json::array();
  bench_support::AddTurtleStage(objects, At(0, 0.42f));
  objects.push_back(
      {{"template", "LevelRoot"}, {"name", "World_6_4"}, {"children", LevelObjects()}});
  return {{"format", 1}, {"objects", objects}};
}

int Count(const Engine& e, const std::string& name) {
  int n = 0;
  for (auto& o : e.objects())
    if (o->name == name && !o->isTemplate && !o->pendingDestroy) ++n;
  return n;
}

int BurningBushes(const Engine& e) {
  int n = 0;
  for (ThornBehav* t : e.FindObjectsOfType<ThornBehav>()) n += t->isMushRoomDown;
  return n;
}

struct HazardWorld {
  std::string userDir = MakeTempDir();
  std::unique_ptr<Engine> engine;
  std::vector<std::string> errors;
  long frames = 0;
  int nextSlot = 0;

  HazardWorld() {
    engine = bench_support::MakeBenchEngine(userDir);
    // Registered here until the folder's list names these families.
    Registry& r = engine->registry;
    if (!r.Find("RatController")) RegisterRats(r);
    if (!r.Find("Crusher")) RegisterBlades(r);
    if (!r.Find("ArrowShooter")) RegisterProjectiles(r);
    if (!r.Find("ThornBehav")) RegisterFire(r);
    if (!r.Find("GhostBox")) RegisterGhost(r);
    TurtleController::isitFirstLevel = false;
    ThunderMushroom::isLightning = false;
    engine->BuildScene(LevelDocument(), "bench hazards level", nullptr, &errors);
    for (int i = 0; i < kWarmUpFrames; ++i) Frame();
  }
  // Lays a cap in a fresh bush every kBushEvery frames.
  void Tend() {
    if (frames % kBushEvery != 0) return;
    engine->BuildScene(BushWithCap(nextSlot), "bench bush", nullptr, &errors);
    nextSlot = (nextSlot + 1) % kBushSlots;
  }
  void Frame() {
    Tend();
    engine->Frame(kFrame);
    ++frames;
  }
  ~HazardWorld() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(userDir, ec);
  }
  // The level must still be running with everything in place after the warm-up.
  const char* Problem() const {
    if (const char* p = bench_support::LevelEnded(*engine, errors)) return p;
    if (Count(*engine, "Arrow(Clone)") < 16) return "the arrow stream is not full";
    if (engine->FindObjectsOfType<RatController>().size() != kRats) return "a rat is missing";
    auto* box = engine->Find("GhostBox");
    if (!box || !box->GetComponent<GhostBox>()->ghostTrigger) return "the ghost is not chasing";
    if (BurningBushes(*engine) < 3) return "fewer than three bushes burn";
    return nullptr;
  }
};

void BM_HazardsFrame(benchmark::State& state) {
  HazardWorld w;
  if (const char* p = w.Problem()) {
    state.SkipWithError(p);
    return;
  }
  Engine& e = *w.engine;
  bench_support::FrameClock clock(e);
  double arrows = 0, burning = 0;
  int samples = 0;
  for (auto _ : state) {
    if (w.frames % kBushEvery == 0) {
      state.PauseTiming();  // laying the next cap is the benchmark's, not the game's
      w.Tend();
      state.ResumeTiming();
    }
    clock.Frame();
    if (++w.frames % 32 != 0) continue;
    state.PauseTiming();  // the counts are bookkeeping of the benchmark, not game logic
    arrows += Count(e, "Arrow(Clone)");
    burning += BurningBushes(e);
    ++samples;
    state.ResumeTiming();
  }
  clock.Report(state);
  state.counters["arrowsInFlight"] = samples ? arrows / samples : Count(e, "Arrow(Clone)");
  state.counters["rats"] = static_cast<double>(e.FindObjectsOfType<RatController>().size());
  state.counters["crushers"] = static_cast<double>(e.FindObjectsOfType<Crusher>().size());
  state.counters["burningBushes"] = samples ? burning / samples : BurningBushes(e);
  state.counters["ghostChasing"] = e.Find("GhostBox")->GetComponent<GhostBox>()->ghostTrigger;
  state.counters["bodies"] = static_cast<double>(e.physics->bodyCount());
  state.counters["turtleAlive"] = TurtleController::isTurtleDead ? 0 : 1;
}
BENCHMARK(BM_HazardsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunWithLogicReport(argc, argv, kBudgetUs);
}
