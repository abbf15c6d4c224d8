// Loading a 500-object level layout with Engine::BuildScene from an in-memory document: the
// build alone, parsing included, and the build followed by a first frame of 0.02 s (Start and
// the first fixed step, where the physics shapes are made).
//
// The layout is shaped like a real one: a root tagged "Levels" holding ground tiles, loose
// props with bodies, decorations, triggers, devices with child parts and references between
// objects, copies of templates with "set" overrides, and the pieces every level has (start
// marker, exit, three stars, scroll, kill boundary).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kObjects = 500;

// A device-like game class: level data with references to objects and components.
class BenchDevice : public Component {
 public:
  Ptr<GameObject> target;
  Ptr<Rigidbody2D> body;
  float speed = 1;
  std::vector<bool> states;
  AudioClipPtr sound;
};

json Sprite(const std::string& name, int order = 0) {
  return {{"type", "SpriteRenderer"}, {"sprite", name}, {"sortingOrder", order}};
}
json Box(float w, float h, bool trigger = false) {
  return {{"type", "BoxCollider2D"}, {"size", {w, h}}, {"isTrigger", trigger}};
}
json At(float x, float y) {
  return json::array({x, y, 0});
}

// Templates the layout places copies of; written to a content folder of the benchmark.
json PlankTemplate() {
  json plank = {
      {"name", "Plank"},
      {"tag", "Platform"},
      {"components", {Sprite("bridge"), Box(2, 0.3f)}},
      {"children",
       {{{"name", "Left"}, {"position", At(-1, 0)}, {"components", {Sprite("hinge", 1)}}},
        {{"name", "Right"}, {"position", At(1, 0)}, {"components", {Sprite("hinge", 1)}}}}}};
  return {{"format", 1}, {"objects", {plank}}};
}
json StarTemplate() {
  json star = {{"name", "Star"},
               {"tag", "Stars"},
               {"components",
                {Sprite("star", 5),
                 {{"type", "Rigidbody2D"}, {"bodyType", "Kinematic"}},
                 {{"type", "CircleCollider2D"}, {"radius", 0.3f}, {"isTrigger", true}}}},
               {"children", {{{"name", "Glow"}, {"components", {Sprite("exit_glow", 4)}}}}}};
  return {{"format", 1}, {"objects", {star}}};
}

// Adds objects to children until the layout holds `count` objects in all.
json LevelLayout(size_t count) {
  json kids = json::array();
  size_t made = 1;  // the root
  auto add = [&](json o, size_t objects) {
    kids.push_back(std::move(o));
    made += objects;
  };
  add({{"name", "StartPoint"},
       {"tag", "Respawn"},
       {"position", At(-8, 1)},
       {"components", {Sprite("respawn_marker")}}},
      1);
  add({{"name", "GameFinish"},
       {"position", At(9, 1)},
       {"components", {Sprite("exit"), Box(1, 2, true)}}},
      1);
  for (int i = 0; i < 3; ++i)
    add({{"template", "BenchStar"},
         {"name", "Star" + std::to_string(i + 1)},
         {"position", At(-4.0f + 4 * i, 3)},
         {"set", {{"Glow:SpriteRenderer.sortingOrder", 6}}}},
        2);
  add({{"name", "Scroll"},
       {"tag", "Scroll"},
       {"position", At(2, 4)},
       {"components", {Sprite("scroll"), Box(0.5f, 0.5f, true)}}},
      1);
  add({{"name", "OutBox"},
       {"tag", "OutBox"},
       {"components",
        {{{"type", "EdgeCollider2D"},
          {"points", {{-12, -7}, {12, -7}, {12, 9}, {-12, 9}, {-12, -7}}}}}}},
      1);
  // Devices: a lever with a light and a gate child, referring to a loose prop's body.
  for (int i = 0; made + 4 <= count && i < 40; ++i) {
    std::string id = "prop" + std::to_string(i);
    add({{"id", id},
         {"name", "Crate" + std::to_string(i)},
         {"position", At(-10.0f + 0.5f * i, 2)},
         {"components",
          {Sprite("block"), {{"type", "Rigidbody2D"}, {"mass", 2}}, Box(0.5f, 0.5f)}}},
        1);
    json device = {
        {"name", "Lever" + std::to_string(i)},
        {"position", At(-10.0f + 0.5f * i, -2)},
        {"components",
         {Sprite("gate"),
          Box(0.6f, 0.6f, true),
          {{"type", "BenchDevice"},
           {"target", {{"ref", id}}},
           {"body", {{"ref", id}, {"component", "Rigidbody2D"}}},
           {"speed", 2.5f},
           {"states", {true, false}},
           {"sound", "click"}}}},
        {"children",
         {{{"name", "Light"}, {"position", At(0, 0.5f)}, {"components", {Sprite("fire", 2)}}},
          {{"name", "Gate"},
           {"position", At(1, 0)},
           {"components", {Sprite("gate", 1), Box(0.2f, 2)}}}}}};
    add(std::move(device), 3);
  }
  for (int i = 0; made + 3 <= count && i < 30; ++i)
    add({{"template", "BenchPlank"},
         {"name", "Bridge" + std::to_string(i)},
         {"position", At(-9.0f + 0.6f * i, -1)},
         {"rotation", 5.0f * (i % 3)},
         {"set", {{"Left:SpriteRenderer.flipX", true}, {"tag", "MovingPlatform"}}}},
        3);
  // The rest: ground tiles, loose balls, decorations and trigger zones, in turn.
  for (int i = 0; made < count; ++i) {
    std::string n = std::to_string(i);
    float x = -11.0f + 0.25f * static_cast<float>(i % 88);
    switch (i % 4) {
      case 0:
        add({{"name", "Ground" + n},
             {"tag", "Platform"},
             {"position", At(x, -4)},
             {"components", {Sprite("ground_1"), Box(1, 1)}}},
            1);
        break;
      case 1:
        add({{"name", "Ball" + n},
             {"position", At(x, 5)},
             {"scale", {0.5f, 0.5f, 1}},
             {"components",
              {Sprite("snowball"),
               {{"type", "Rigidbody2D"}, {"gravityScale", 0.5f}},
               {{"type", "CircleCollider2D"}, {"radius", 0.5f}, {"bounciness", 0.2f}}}}},
            1);
        break;
      case 2:
        add({{"name", "Leaf" + n},
             {"position", At(x, 6)},
             {"rotation", 10.0f * (i % 9)},
             {"components",
              {{{"type", "SpriteRenderer"},
                {"sprite", "rain_drop"},
                {"color", {0.8f, 1, 0.8f, 0.7f}},
                {"sortingLayerName", "Default"}}}}},
            1);
        break;
      default:
        add({{"name", "Zone" + n},
             {"tag", "HealthDebit"},
             {"position", At(x, 0)},
             {"components", {Box(0.8f, 0.8f, true)}}},
            1);
    }
  }
  json root = {{"name", "Level"}, {"tag", "Levels"}, {"children", kids}};
  return {{"format", 1}, {"objects", {root}}};
}

// An engine with the game's types and a content folder holding the layout's templates.
class LoadWorld {
 public:
  LoadWorld() {
    fs::create_directories(content_ + "/templates");
    std::ofstream(content_ + "/templates/BenchPlank.json") << PlankTemplate().dump(1);
    std::ofstream(content_ + "/templates/BenchStar.json") << StarTemplate().dump(1);
    CommonOptions o;
    o.contentDirs = {content_};
    EngineConfig cfg = MakeConfig(o, user_, true);
    cfg.logToStderr = false;
    engine_ = MakeEngine(cfg);
    engine_->registry.Add<BenchDevice>("BenchDevice")
        .Field("target", &BenchDevice::target)
        .Field("body", &BenchDevice::body)
        .Field("speed", &BenchDevice::speed)
        .Field("states", &BenchDevice::states)
        .Field("sound", &BenchDevice::sound);
  }
  ~LoadWorld() {
    engine_.reset();
    std::error_code ec;
    fs::remove_all(content_, ec);
    fs::remove_all(user_, ec);
  }
  Engine& engine() { return *engine_; }

  // Builds the layout; false with the first error when it does not load cleanly.
  bool Build(const json& doc, std::string& error) {
    std::vector<std::string> errors;
    roots_ = engine_->BuildScene(doc, "bench level", nullptr, &errors);
    if (errors.empty()) return true;
    error = errors.front();
    return false;
  }
  // Removes what Build made (destroys happen at the end of a frame).
  void Clear() {
    for (auto* r : roots_) engine_->Destroy(r);
    roots_.clear();
    engine_->Frame(0);
  }

 private:
  std::string content_ = MakeTempDir();
  std::string user_ = MakeTempDir();
  std::unique_ptr<Engine> engine_;
  std::vector<GameObject*> roots_;
};

// Runs one load per iteration; `parse` reparses the text, `frame` adds a first frame that
// holds one fixed step.
void RunLoad(benchmark::State& state, bool parse, bool frame) {
  LoadWorld w;
  const json doc = LevelLayout(kObjects);
  const std::string text = doc.dump();
  std::string error;
  size_t before = w.engine().objects().size();
  if (!w.Build(doc, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  state.counters["objects"] = static_cast<double>(w.engine().objects().size() - before);
  w.Clear();
  for (auto _ : state) {
    if (parse) {
      json parsed = json::parse(text);
      w.Build(parsed, error);
    } else {
      w.Build(doc, error);
    }
    if (frame) w.engine().Frame(0.02);
    state.PauseTiming();
    w.Clear();
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_BuildLevel(benchmark::State& state) {
  RunLoad(state, false, false);
}
void BM_ParseAndBuildLevel(benchmark::State& state) {
  RunLoad(state, true, false);
}
void BM_BuildLevelAndFirstStep(benchmark::State& state) {
  RunLoad(state, false, true);
}
BENCHMARK(BM_BuildLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseAndBuildLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildLevelAndFirstStep)->Unit(benchmark::kMillisecond);

// JSON parsing alone, to tell the two costs apart.
void BM_ParseLevelText(benchmark::State& state) {
  const std::string text = LevelLayout(kObjects).dump();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLevelText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
