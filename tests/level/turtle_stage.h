// A small stage for turtle and level-piece tests: tests/fixtures/turtle/base.json (manager,
// gameplay controller that is never started, canvas with star icons and a hidden result
// panel, the Turtle template at x = 0 on long flat ground) plus the objects a test adds.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/app_manager.h"
#include "level/gameplay.h"
#include "level/turtle.h"
#include "platform/animation.h"
#include "platform/events.h"
#include "support/harness.h"

struct StageOptions {
  nlohmann::json turtleSet = nlohmann::json::object();  // "Component.field" overrides
  nlohmann::json objects = nlohmann::json::array();     // added after the base objects
  std::string world = "World_1";
  int level = 2;
  int worldID = 1;
  float turtleX = 0;
  float turtleY = 0.42f;
};

inline nlohmann::json ReadFixture(const std::string& relative) {
  std::ifstream in(std::string(SHELLWALK_TEST_FIXTURES) + "/" + relative);
  return nlohmann::json::parse(in);
}

class TurtleStage {
 public:
  explicit TurtleStage(const StageOptions& o = {}) {
    // Class-wide level flags are written by the gameplay controller, which never starts here.
    TurtleController::isitFirstLevel = false;
    TurtleController::flipperSubTitle = false;
    TurtleController::lastSubTitle = false;
    nlohmann::json doc = ReadFixture("turtle/base.json");
    for (auto& obj : doc["objects"]) {
      if (obj.value("name", "") == "AppManager") {
        auto& m = obj["components"][0];
        m["resourcePath"] = o.world;
        m["levelneedtoLoad"] = o.level;
        m["worldID"] = o.worldID;
      }
      if (obj.value("name", "") == "Initializer") obj["components"][0]["worldID"] = o.worldID;
      if (obj.value("template", "") == "Turtle") {
        obj["position"] = {o.turtleX, o.turtleY};
        for (auto& [k, v] : o.turtleSet.items()) obj["set"][k] = v;
      }
    }
    for (auto& extra : o.objects) doc["objects"].push_back(extra);
    w.Build(doc);
    turtle = w.Find("Turtle")->GetComponent<TurtleController>();
    gameplay = w.Find("Initializer")->GetComponent<InitGamePlay>();
  }

  TestWorld w;
  TurtleController* turtle = nullptr;
  InitGamePlay* gameplay = nullptr;

  GameObject* Obj(const std::string& name) { return w.Find(name); }
  GameObject* Panel() { return turtle->levelCompleted.get(); }
  bool PanelShown() { return Panel() && Panel()->activeSelf(); }
  bool SoulShown() { return turtle->soulAnim && turtle->soulAnim->activeSelf(); }
  bool Anim(const std::string& param) { return turtle->turtleWalk->GetBool(param); }
  float X() { return turtle->transform().position().x; }

  // Steps frames of 1/60 s until done() holds; returns the game seconds it took, or -1.
  double StepUntil(const std::function<bool()>& done, double maxSeconds) {
    for (int f = 1; f <= static_cast<int>(maxSeconds * 60); ++f) {
      w.Step();
      if (done()) return f / 60.0;
    }
    return -1;
  }

  int Unlocks(const std::string& ach) {
    int n = 0;
    for (auto& e : w.engine().events->events)
      if (e.value("type", "") == "achievement" && e.value("id", "") == ach) ++n;
    return n;
  }
  bool Claimed(PlayerData::AchIDs id) {
    return AppManager::manager && AppManager::manager->gameData.isAchieveClaimed(id);
  }
  bool SaveFileWritten() { return std::filesystem::exists(w.userDir() + "/GameData.dat"); }
};

// A box collider object for inline layouts.
inline nlohmann::json BoxAt(const std::string& name, float x, float y, float w, float h,
                            bool trigger, const std::string& tag = "Untagged") {
  return {{"name", name},
          {"tag", tag},
          {"position", {x, y}},
          {"components", {{{"type", "BoxCollider2D"}, {"size", {w, h}}, {"isTrigger", trigger}}}}};
}
