// One frame of a busy synthetic level through Engine::Frame, against a bare Box2D world that
// steps the same bodies with the same step and iterations. The program prints the ratio of
// the two (the engine's overhead) after the table.
//
// The level: 200 dynamic boxes resting on a long static ground, 50 static triggers lying over
// some of them, and 100 small worker components on every other box that push it back and forth
// (so boxes slide, bump into their neighbours and enter and leave triggers), follow its
// position and count trigger events. A camera makes the frame pick under the pointer, as on a
// real gameplay screen. Frame(0.02) runs exactly one fixed step.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game_register.h"
#include "app/options.h"
#include "bench_stage.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace {

constexpr int kBodies = 200;
constexpr int kTriggers = 50;
constexpr int kWorkers = 100;
constexpr float kStep = 0.02f;
constexpr int kVelocityIterations = 8;
constexpr int kPositionIterations = 3;
constexpr int kWarmUpFrames = 50;  // 1 s: boxes settle and contacts exist before timing
constexpr float kBoxSize = 0.4f;
constexpr float kPushForce = 6;  // above the friction of a 1 kg box (0.4 × 9.81 N)
constexpr int kPushSteps = 25;   // direction flips every 0.5 s

// The one description both worlds are built from.
struct Scene {
  struct Box {
    Vec2 pos;
    bool pushed;
  };
  std::vector<Box> boxes;
  std::vector<Vec2> triggers;  // 1 × 1 sensor squares
  Vec2 groundCentre{0, -0.5f};
  Vec2 groundSize{130, 1};
};

Scene MakeScene() {
  Scene s;
  for (int i = 0; i < kBodies; ++i)
    s.boxes.push_back(
        {{-55.0f + 0.55f * static_cast<float>(i), kBoxSize / 2}, i % (kBodies / kWorkers) == 0});
  for (int i = 0; i < kTriggers; ++i)
    s.triggers.push_back({-55.0f + 2.2f * static_cast<float>(i) + 0.3f, 0.5f});
  return s;
}

// The push every worker gives its box at a fixed step (1-based), shared by both worlds.
float PushAt(int step) {
  return ((step - 1) / kPushSteps) % 2 == 0 ? kPushForce : -kPushForce;
}

// A little game logic per box: pushes it in FixedUpdate, follows it in Update, counts triggers.
class BenchWorker : public Component {
 public:
  float travelled = 0;
  int triggerEvents = 0;

  void Awake() override {
    body_ = GetComponent<Rigidbody2D>();
    last_ = transform().position();
  }
  void FixedUpdate() override {
    ++steps_;
    if (body_) body_->AddForce({PushAt(steps_), 0});
  }
  void Update() override {
    Vec3 p = transform().position();
    travelled += Vec3::Distance(p, last_);
    last_ = p;
  }
  void OnTriggerEnter2D(Collider2D&) override { ++triggerEvents; }
  void OnTriggerExit2D(Collider2D&) override { ++triggerEvents; }

 private:
  Rigidbody2D* body_ = nullptr;
  Vec3 last_{};
  int steps_ = 0;
};

// Contacts whose shapes touch (or overlap, for triggers) at the end of the run.
int Touching(b2World& world) {
  int n = 0;
  for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) n += c->IsTouching();
  return n;
}

json Vec(Vec2 v) {
  return json::array({v.x, v.y});
}

json SceneDocument(const Scene& s) {
  json objects = json::array();
  objects.push_back({{"name", "Main Camera"},
                     {"position", {0, 3, -10}},
                     {"components", {{{"type", "Camera"}, {"orthographicSize", 6}}}}});
  objects.push_back({{"name", "Ground"},
                     {"tag", "Platform"},
                     {"position", Vec(s.groundCentre)},
                     {"components",
                      {{{"type", "SpriteRenderer"}, {"sprite", "ground_1"}},
                       {{"type", "BoxCollider2D"}, {"size", Vec(s.groundSize)}}}}});
  for (size_t i = 0; i < s.boxes.size(); ++i) {
    json comps = {{{"type", "SpriteRenderer"}, {"sprite", "block"}},
                  {{"type", "Rigidbody2D"}},
                  {{"type", "BoxCollider2D"}, {"size", {kBoxSize, kBoxSize}}}};
    if (s.boxes[i].pushed) comps.push_back({{"type", "BenchWorker"}});
    objects.push_back({{"name", "Box" + std::to_string(i)},
                       {"position", Vec(s.boxes[i].pos)},
                       {"components", comps}});
  }
  for (size_t i = 0; i < s.triggers.size(); ++i)
    objects.push_back(
        {{"name", "Trigger" + std::to_string(i)},
         {"position", Vec(s.triggers[i])},
         {"components", {{{"type", "BoxCollider2D"}, {"size", {1, 1}}, {"isTrigger", true}}}}});
  return {{"format", 1}, {"objects", objects}};
}

// ---- the engine world ------------------------------------------------------------------

struct EngineWorld {
  std::string userDir = MakeTempDir();
  std::unique_ptr<Engine> engine;
  std::vector<std::string> errors;

  EngineWorld() {
    engine = bench_support::MakeBenchEngine(userDir);
    engine->registry.Add<BenchWorker>("BenchWorker", Order::Default);
    engine->BuildScene(SceneDocument(MakeScene()), "bench level", nullptr, &errors);
  }
  ~EngineWorld() {
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(userDir, ec);
  }
};

void BM_EngineFrame(benchmark::State& state) {
  EngineWorld w;
  if (!w.errors.empty()) {
    state.SkipWithError(w.errors.front().c_str());
    return;
  }
  Engine& e = *w.engine;
  for (int i = 0; i < kWarmUpFrames; ++i) e.Frame(kStep);
  double fixedBefore = e.time.fixedTime;
  for (auto _ : state) e.Frame(kStep);
  auto workers = e.FindObjectsOfType<BenchWorker>();
  int events = 0;
  for (auto* wk : workers) events += wk->triggerEvents;
  state.counters["fixedStepsPerFrame"] =
      (e.time.fixedTime - fixedBefore) / kStep / static_cast<double>(state.iterations());
  state.counters["bodies"] = static_cast<double>(e.physics->bodyCount());
  state.counters["contacts"] = e.physics->world()->GetContactCount();
  state.counters["touching"] = Touching(*e.physics->world());
  state.counters["workers"] = static_cast<double>(workers.size());
  state.counters["triggerEvents"] = events;
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

// ---- the bare Box2D world --------------------------------------------------------------

// Mass 1 with the inertia scaled in proportion, as the engine's Rigidbody2D sets it.
void SetUnitMass(b2Body* body) {
  b2MassData md;
  body->GetMassData(&md);
  float centreI = md.I - md.mass * b2Dot(md.center, md.center);
  centreI *= 1.0f / md.mass;
  md.I = centreI + b2Dot(md.center, md.center);
  md.mass = 1;
  body->SetMassData(&md);
}

void AddStaticBox(b2World& world, Vec2 centre, Vec2 size, bool sensor) {
  b2BodyDef def;
  def.type = b2_staticBody;
  def.position = {centre.x, centre.y};
  b2Body* body = world.CreateBody(&def);
  b2PolygonShape shape;
  shape.SetAsBox(size.x / 2, size.y / 2);
  b2FixtureDef fd;
  fd.shape = &shape;
  fd.friction = 0.4f;
  fd.isSensor = sensor;
  body->CreateFixture(&fd);
}

// The same scene in a b2World of its own, with the same pushes.
class BareWorld {
 public:
  BareWorld() : world_({0, -9.81f}) {
    Scene s = MakeScene();
    AddStaticBox(world_, s.groundCentre, s.groundSize, false);
    for (auto& box : s.boxes) {
      b2BodyDef def;
      def.type = b2_dynamicBody;
      def.position = {box.pos.x, box.pos.y};
      def.angularDamping = 0.05f;
      b2Body* body = world_.CreateBody(&def);
      b2PolygonShape shape;
      shape.SetAsBox(kBoxSize / 2, kBoxSize / 2);
      b2FixtureDef fd;
      fd.shape = &shape;
      fd.density = 1;
      fd.friction = 0.4f;
      body->CreateFixture(&fd);
      SetUnitMass(body);
      if (box.pushed) pushed_.push_back(body);
    }
    for (auto& t : s.triggers) AddStaticBox(world_, t, {1, 1}, true);
  }
  void Step() {
    float f = PushAt(++steps_);
    for (auto* b : pushed_) b->ApplyForceToCenter({f, 0}, true);
    world_.Step(kStep, kVelocityIterations, kPositionIterations);
  }
  b2World& world() { return world_; }

 private:
  b2World world_;
  std::vector<b2Body*> pushed_;
  int steps_ = 0;
};

void BM_BareBox2DStep(benchmark::State& state) {
  BareWorld bare;
  for (int i = 0; i < kWarmUpFrames; ++i) bare.Step();
  for (auto _ : state) bare.Step();
  state.counters["bodies"] = kBodies;  // dynamic ones, as above
  state.counters["contacts"] = bare.world().GetContactCount();
  state.counters["touching"] = Touching(bare.world());
}
BENCHMARK(BM_BareBox2DStep)->Unit(benchmark::kMicrosecond);

// ---- the ratio -------------------------------------------------------------------------

// Prints the table as usual and keeps each benchmark's CPU time per iteration (the median
// over repetitions when there are several): on a shared machine it varies less than wall time.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (auto& r : runs) {
      if (r.error_occurred) continue;
      double seconds = r.GetAdjustedCPUTime() * ToSeconds(r.time_unit);
      if (r.run_type == Run::RT_Iteration) times_[r.run_name.function_name].push_back(seconds);
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
        medians_[r.run_name.function_name] = seconds;
    }
  }
  double Median(const std::string& name) {
    if (auto it = medians_.find(name); it != medians_.end()) return it->second;
    auto& v = times_[name];
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }

 private:
  static double ToSeconds(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kNanosecond:
        return 1e-9;
      case benchmark::kMicrosecond:
        return 1e-6;
      case benchmark::kMillisecond:
        return 1e-3;
      case benchmark::kSecond:
        return 1;
    }
    return 1;
  }
  std::map<std::string, std::vector<double>> times_;
  std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  double engine = reporter.Median("BM_EngineFrame");
  double bare = reporter.Median("BM_BareBox2DStep");
  if (engine > 0 && bare > 0)
    std::printf(
        "engine frame / bare Box2D step (CPU): %.1f us / %.1f us = %.2f (target at most "
        "1.30)\n",
        engine * 1e6, bare * 1e6, engine / bare);
  return 0;
}
