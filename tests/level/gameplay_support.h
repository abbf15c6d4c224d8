// Helpers for the gameplay screen tests: the two managers a start leaves behind, opening a
// fixture level on the real gameplay screen, stand-in menu screens and a prepared save file.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/app_manager.h"
#include "core/player_data.h"
#include "level/gameplay.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "platform/services.h"
#include "platform/ui.h"
#include "support/harness.h"

namespace gameplay_test {

// A content folder with empty "MainMenu", "CategoryMenu" and "StoryBoard" screens, so that a
// test sees which screen the gameplay screen hands over to without running the menus.
class StubMenus {
 public:
  StubMenus() {
    for (const char* name : {"MainMenu", "CategoryMenu", "StoryBoard"}) {
      std::filesystem::create_directories(dir_.path() + "/screens");
      std::ofstream(dir_.path() + "/screens/" + name + ".json")
          << R"({"format": 1, "objects": []})";
    }
  }
  const std::string& dir() const { return dir_.path(); }

 private:
  TempDir dir_;
};

inline TestWorld::Options Fixtures(const StubMenus& menus, const std::string& userDir = "") {
  TestWorld::Options o;
  o.content = {menus.dir(), SHELLWALK_TEST_FIXTURES};
  o.userDir = userDir;
  return o;
}

// Writes the save file the manager will load (call before StartManagers).
inline void WriteSave(std::vector<std::string> scrolls, int storyCount = 0) {
  PlayerData p;
  p.scrollID = std::move(scrolls);
  p.storyCount = storyCount;
  p.SaveData();
}

// Scroll ids of the first n levels in play order: "11", "12", ... "19", "21", ...
inline std::vector<std::string> FirstScrolls(int n, const std::string& skip = "") {
  std::vector<std::string> out;
  for (int w = 1; w <= 8; ++w)
    for (int l = 1; l <= 9; ++l) {
      std::string id = std::to_string(w) + std::to_string(l);
      if (static_cast<int>(out.size()) < n && id != skip) out.push_back(id);
    }
  return out;
}

inline void StartManagers(TestWorld& w) {
  using nlohmann::json;
  json langs = {{"type", "LocalizationManager"}};
  for (const char* l : {"english", "french", "italian", "german", "spanish", "japanese", "chinese",
                        "korean", "polish", "portuguese", "russian", "danish"}) {
    std::string file = l;
    file[0] = static_cast<char>(std::toupper(file[0]));
    langs[std::string(l) + "Data"] = "lang/" + file + ".json";
  }
  w.Build(json::array(
      {{{"name", "AppManager"},
        {"components",
         {{{"type", "AppManager"}, {"bgAudio", {{"ref", "music"}, {"component", "AudioSource"}}}}}},
        {"children",
         {{{"id", "music"},
           {"name", "BackgroundMusic"},
           {"components", {{{"type", "AudioSource"}, {"clip", "music_menu"}, {"loop", true}}}}}}}},
       {{"name", "LocalizationManager"}, {"tag", "Local"}, {"components", {langs}}}}));
  w.Step();
}

// Opens a level the way the selection screen does and lets its first frames run.
inline void OpenLevel(TestWorld& w, int world, int level) {
  AppManager::manager->resourcePath = "World_" + std::to_string(world);
  AppManager::manager->levelneedtoLoad = level;
  AppManager::manager->worldID = world;
  w.engine().LoadScreen("World_" + std::to_string(world));
  w.Step(2);
}

inline InitGamePlay* Gameplay(TestWorld& w) {
  GameObject* o = w.Find("Initializer");
  return o ? o->GetComponent<InitGamePlay>() : nullptr;
}

inline TurtleController* Turtle(TestWorld& w) {
  GameObject* o = w.engine().FindWithTag("Player");
  return o ? o->GetComponent<TurtleController>() : nullptr;
}

inline bool ResultShown(TestWorld& w) {
  return w.Find("ResultPanel") != nullptr;
}

// Steps frames until cond holds; false when it did not within maxSeconds of run time.
inline bool StepUntil(TestWorld& w, const std::function<bool()>& cond, double maxSeconds = 30) {
  for (int i = 0; i < static_cast<int>(maxSeconds * 60); ++i) {
    if (cond()) return true;
    w.Step();
  }
  return cond();
}

inline int CountCalls(Engine& e, const std::string& service, const std::string& what,
                      const std::string& name = "") {
  int n = 0;
  for (auto& c : e.services->calls)
    if (c.service == service && c.what == what && (name.empty() || c.name == name)) ++n;
  return n;
}

inline void Click(TestWorld& w, const std::string& control) {
  EXPECT_TRUE(w.engine().ui->ClickByName(control)) << "no usable control " << control;
}

}  // namespace gameplay_test
