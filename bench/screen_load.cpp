// Screen loads through Engine::LoadScreen + Frame, as a screen change happens in play: the old
// screen is removed, the new one built, woken and started, and its first frame runs.
//
// A synthetic screen shaped like a gameplay screen (camera, backdrop, a canvas of panels and
// buttons wired to a sound, and about 150 world pieces) is loaded from a content folder, both
// with its document already cached (a change back to a screen seen before) and for the first
// time (file read and parsed). Every screen in data/screens is measured too, when there are
// any, with the game's own types and data.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace fs = std::filesystem;

namespace {

constexpr double kFrame = 1.0 / 60;

json Rect(float x, float y, float w, float h) {
  return {{"type", "RectTransform"}, {"anchoredPosition", {x, y}}, {"sizeDelta", {w, h}}};
}

json BenchScreen() {
  json objects = json::array();
  objects.push_back({{"name", "Main Camera"},
                     {"tag", "MainCamera"},
                     {"position", {0, 0, -10}},
                     {"components", {{{"type", "Camera"}, {"orthographicSize", 5.4f}}}}});
  objects.push_back({{"id", "sfx"},
                     {"name", "Sfx"},
                     {"components", {{{"type", "AudioSource"}, {"clip", "click"}}}}});
  json backdrop = json::array();
  for (int i = 0; i < 20; ++i)
    backdrop.push_back(
        {{"name", "Layer" + std::to_string(i)},
         {"position", {-9.6f + i, 0, 0}},
         {"components",
          {{{"type", "SpriteRenderer"}, {"sprite", "bg_1_1"}, {"sortingOrder", -10 + i % 3}}}}});
  objects.push_back({{"name", "Background"}, {"children", backdrop}});
  json panels = json::array();
  for (int p = 0; p < 8; ++p) {
    json buttons = json::array();
    for (int b = 0; b < 4; ++b) {
      json label = {
          {"name", "Label"},
          {"components",
           {Rect(0, 0, 200, 60), {{"type", "Text"}, {"text", "menu_play"}, {"fontSize", 36}}}}};
      buttons.push_back({{"name", "Button" + std::to_string(p) + "_" + std::to_string(b)},
                         {"components",
                          {Rect(-300.0f + 200 * b, 0, 180, 80),
                           {{"type", "Image"}, {"sprite", "ui_button"}, {"raycastTarget", true}},
                           {{"type", "Button"},
                            {"onClick", {{{"target", {{"ref", "sfx"}}}, {"method", "Play"}}}}}}},
                         {"children", {label}}});
    }
    panels.push_back(
        {{"name", "Panel" + std::to_string(p)},
         {"active", p < 2},
         {"components",
          {Rect(0, -400.0f + 100 * p, 1600, 120), {{"type", "Image"}, {"sprite", "ui_panel"}}}},
         {"children", buttons}});
  }
  objects.push_back({{"name", "Canvas"},
                     {"tag", "Canvas"},
                     {"components", {{{"type", "Canvas"}}, Rect(0, 0, 1920, 1080)}},
                     {"children", panels}});
  json world = json::array();
  for (int i = 0; i < 150; ++i) {
    float x = -9.0f + 0.12f * i;
    json comps = {{{"type", "SpriteRenderer"}, {"sprite", i % 2 ? "ground_1" : "block"}}};
    if (i % 3 == 0) comps.push_back({{"type", "BoxCollider2D"}, {"size", {1, 0.5f}}});
    if (i % 10 == 0) comps.push_back({{"type", "Rigidbody2D"}});
    world.push_back({{"name", "Piece" + std::to_string(i)},
                     {"position", {x, -3.0f + (i % 5), 0}},
                     {"components", comps}});
  }
  objects.push_back({{"name", "World"}, {"children", world}});
  objects.push_back({{"name", "Initializer"}});
  return {{"format", 1}, {"objects", objects}};
}

// An engine over the game data (plus a content folder when given) in its own player folder.
class ScreenWorld {
 public:
  explicit ScreenWorld(const std::string& content = "") {
    CommonOptions o;
    if (!content.empty()) o.contentDirs = {content};
    EngineConfig cfg = MakeConfig(o, user_, true);
    cfg.logToStderr = false;
    engine_ = MakeEngine(cfg);
  }
  ~ScreenWorld() {
    engine_.reset();
    std::error_code ec;
    fs::remove_all(user_, ec);
  }
  Engine& engine() { return *engine_; }
  void Load(const std::string& name) {
    engine_->LoadScreen(name);
    engine_->Frame(kFrame);
  }
  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (auto& l : engine_->log->lines)
      if (l.level != LogLevel::Info) errors.push_back(l.text);
    return errors;
  }

 private:
  std::string user_ = MakeTempDir();
  std::unique_ptr<Engine> engine_;
};

// A content folder holding the synthetic screen for the length of the program.
struct BenchContent {
  std::string dir = MakeTempDir();
  BenchContent() {
    fs::create_directories(dir + "/screens");
    std::ofstream(dir + "/screens/BenchScreen.json") << BenchScreen().dump(1);
  }
  ~BenchContent() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const BenchContent& Content() {
  static BenchContent content;
  return content;
}

// The screen's size, and the first error it logged (a screen opened without the managers of
// the first screen may complain).
void ReportScreen(benchmark::State& state, ScreenWorld& w) {
  std::vector<std::string> errors = w.Errors();
  state.counters["objects"] = static_cast<double>(w.engine().objects().size());
  state.counters["errors"] = static_cast<double>(errors.size());
  if (!errors.empty()) state.SetLabel(errors.front().substr(0, 100));
}

void BM_LoadScreenCached(benchmark::State& state, const std::string& name,
                         const std::string& content) {
  ScreenWorld w(content);
  w.Load(name);  // reads and parses the file once, as the first visit does
  if (w.engine().activeScreen() != name) {
    state.SkipWithError(("cannot load screen " + name).c_str());
    return;
  }
  for (auto _ : state) w.Load(name);
  ReportScreen(state, w);
}

// A fresh engine per load, so that the file is read and parsed every time. Game screens are
// measured this way only: some leave persistent objects behind, so reloading them in one
// engine would measure a growing world.
void BM_LoadScreenFirstVisit(benchmark::State& state, const std::string& name,
                             const std::string& content) {
  std::unique_ptr<ScreenWorld> w;
  for (auto _ : state) {
    state.PauseTiming();
    w = std::make_unique<ScreenWorld>(content);
    state.ResumeTiming();
    w->Load(name);
    state.PauseTiming();
    if (w->engine().activeScreen() != name) {
      state.SkipWithError(("cannot load screen " + name).c_str());
      break;
    }
    ReportScreen(state, *w);
    w.reset();
    state.ResumeTiming();
  }
}

// The screens of the game itself, by name.
std::vector<std::string> GameScreens() {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(fs::path(GameDataDir()) / "screens", ec))
    if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("BM_LoadScreenCached/BenchScreen", [](benchmark::State& s) {
    BM_LoadScreenCached(s, "BenchScreen", Content().dir);
  })->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_LoadScreenFirstVisit/BenchScreen", [](benchmark::State& s) {
    BM_LoadScreenFirstVisit(s, "BenchScreen", Content().dir);
  })->Unit(benchmark::kMicrosecond);
  for (const std::string& name : GameScreens())
    benchmark::RegisterBenchmark(
        ("BM_LoadScreenFirstVisit/" + name).c_str(),
        [name](benchmark::State& s) { BM_LoadScreenFirstVisit(s, name, ""); })
        ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
