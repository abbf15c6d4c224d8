// Shared set-up of the menu tests: a game booted through its first screen (application and
// localization managers alive, texts loaded), then the menu screen under test.
#pragma once

#include <string>
#include <vector>

#include "core/app_manager.h"
#include "core/localization.h"
#include "core/player_data.h"
#include "platform/events.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "support/harness.h"

class MenuWorld {
 public:
  explicit MenuWorld(const TestWorld::Options& o = {}) : w(o) {}

  TestWorld w;
  Engine& engine() { return w.engine(); }
  SettingsStore& prefs() { return *w.engine().settings; }

  // Starts the game as a launch does and waits until the main menu is up.
  void Boot() {
    engine().LoadScreen("Initializer");
    for (int i = 0; i < 600 && engine().activeScreen() != "MainMenu"; ++i) w.Step();
    ASSERT_EQ(engine().activeScreen(), "MainMenu") << "the first screen did not hand over";
    w.Step();
  }

  // Loads a screen and runs its first frames (start steps done).
  void Open(const std::string& screen) {
    engine().LoadScreen(screen);
    w.Step(2);
    ASSERT_EQ(engine().activeScreen(), screen);
  }

  // Clicks a control by object name, as a replay script does, then runs one frame.
  void Click(const std::string& name) {
    ASSERT_TRUE(engine().ui->ClickByName(name)) << "no usable control named " << name;
    w.Step();
  }

  GameObject* Find(const std::string& name) { return w.Find(name); }
  template <class T>
  T* Get(const std::string& name) {
    GameObject* o = Find(name);
    return o ? o->GetComponent<T>() : nullptr;
  }
  bool Shown(const std::string& name) { return Find(name) != nullptr; }

  static std::string Text(const std::string& key) {
    return LocalizationManager::instance->GetLocalizedValue(key);
  }

  // Writes a progress record to the save file (as earlier play would have left it).
  // `scrolls` collected in game order (world 1 level 1 first).
  static void SaveRecord(std::vector<std::string> names, int scrolls, int storyCount = 0) {
    std::vector<std::string> ids;
    for (int i = 0; i < scrolls; ++i)
      ids.push_back(std::to_string(i / 9 + 1) + std::to_string(i % 9 + 1));
    SaveRecordWith(std::move(names), std::move(ids), storyCount);
  }
  static void SaveRecordWith(std::vector<std::string> names, std::vector<std::string> scrolls,
                             int storyCount = 0) {
    PlayerData r;
    r.names = std::move(names);
    r.scrollID = std::move(scrolls);
    r.storyCount = storyCount;
    r.SaveData();
  }

  // How often a screen was loaded so far.
  int ScreenLoads(const std::string& name) {
    int n = 0;
    for (auto& e : engine().events->events)
      if (e.value("type", "") == "screen" && e.value("name", "") == name) ++n;
    return n;
  }
};
