/*
 * Drives a real engine by hand: layouts go through BuildScene, pointer and key events are queued
 * as raw input, and time moves only when Step calls Frame. World points are turned into screen
 * points when they are queued, so the camera must be in place by then. The log checks read the
 * lines the engine has gathered since it was created.
 */
#include "support/harness.h"

#include "app/game_register.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace fs = std::filesystem;

TempDir::TempDir() : path_(MakeTempDir()) {}
TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) fs::remove_all(path_, ec);
}

TestWorld::TestWorld() : TestWorld(Options{}) {}

TestWorld::TestWorld(const Options& o) {
  userDir_ = o.userDir;
  if (userDir_.empty()) {
    userDir_ = MakeTempDir();
    ownDir_ = true;
  }
  EngineConfig cfg;
  cfg.contentDirs = o.content;
  cfg.dataDir = o.useGameData ? SHELLWALK_SOURCE_DATA : "";
  cfg.userDir = userDir_;
  cfg.seed = o.seed;
  cfg.recordingServices = true;
  cfg.logToStderr = false;
  engine_ = std::make_unique<Engine>(cfg);
  if (o.gameTypes) RegisterGame(engine_->registry);
}

TestWorld::~TestWorld() {
  // The engine goes first, so it is gone before its folder is removed. A folder supplied by the
  // caller stays.
  engine_.reset();
  std::error_code ec;
  if (ownDir_) fs::remove_all(userDir_, ec);
}

std::vector<GameObject*> TestWorld::Build(const nlohmann::json& objects) {
  nlohmann::json doc = objects;
  if (doc.is_array()) doc = {{"format", 1}, {"objects", objects}};
  if (!doc.contains("format")) doc["format"] = 1;
  std::vector<std::string> errors;
  auto roots = engine_->BuildScene(doc, "test layout", nullptr, &errors);
  // Loader errors fail the running test but do not stop it, and the roots are still returned.
  for (auto& e : errors) ADD_FAILURE() << e;
  return roots;
}

GameObject* TestWorld::BuildOne(const nlohmann::json& object) {
  auto roots = Build(nlohmann::json::array({object}));
  return roots.empty() ? nullptr : roots[0];
}

std::vector<std::string> TestWorld::BuildErrors(const nlohmann::json& doc) {
  std::vector<std::string> errors;
  auto roots = engine_->BuildScene(doc, "test layout", nullptr, &errors);
  // Whatever was built despite the errors is destroyed again.
  for (auto* r : roots) engine_->Destroy(r);
  return errors;
}

void TestWorld::Step(int frames, double dt) {
  for (int i = 0; i < frames; ++i) engine_->Frame(dt);
}

void TestWorld::StepSeconds(double seconds, double dt) {
  // Adding 0.5 rounds to the nearest frame, so 0.3 s gives 18 even if the division yields 17.999.
  int frames = static_cast<int>(seconds / dt + 0.5);
  Step(frames, dt);
}

static Vec2 ScreenOf(Engine& e, Vec2 world) {
  Engine* prev = Engine::CurrentOrNull();
  (void)prev;
  Camera* cam = Camera::main();
  // Without a main camera the world point is used as the screen point.
  if (!cam) return world;
  Vec3 s = cam->WorldToScreenPoint({world.x, world.y, 0});
  return {s.x, s.y};
}

void TestWorld::PointerAt(Vec2 world) {
  engine_->input->Queue({RawInputEvent::PointerMove, ScreenOf(*engine_, world), 0});
}

void TestWorld::Press(Vec2 world) {
  Vec2 s = ScreenOf(*engine_, world);
  engine_->input->Queue({RawInputEvent::PointerMove, s, 0});
  engine_->input->Queue({RawInputEvent::PointerDown, s, 0});
}

void TestWorld::Release(Vec2 world) {
  engine_->input->Queue({RawInputEvent::PointerUp, ScreenOf(*engine_, world), 0});
}

void TestWorld::Tap(Vec2 world) {
  Press(world);
  // The frame in between makes the engine see press and release in separate frames.
  Step();
  Release(world);
  Step();
}

void TestWorld::Tap(const std::string& objectName) {
  GameObject* o = engine_->Find(objectName);
  // Returns from this function only; the calling test goes on.
  ASSERT_NE(o, nullptr) << "no object named " << objectName;
  auto* c = o->GetComponentInChildren<Collider2D>();
  // A collider on a child will do, and without one the object's own position is tapped.
  Tap(c ? c->boundsCenter() : Vec2(o->transform.position()));
}

void TestWorld::Key(const std::string& key) {
  engine_->input->Queue({RawInputEvent::KeyDown, {}, 0, 0, key});
  Step();
  engine_->input->Queue({RawInputEvent::KeyUp, {}, 0, 0, key});
  Step();
}

int TestWorld::CountLog(const std::string& text) const {
  int n = 0;
  for (auto& l : engine_->log->lines)
    if (l.text.find(text) != std::string::npos) ++n;
  return n;
}

std::vector<std::string> TestWorld::Errors() const {
  std::vector<std::string> out;
  for (auto& l : engine_->log->lines)
    if (l.level != LogLevel::Info) out.push_back(l.text);
  return out;
}
