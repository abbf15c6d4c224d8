// The first screen's hand-over to the main menu, and the delayed screen loads the menu
// screens share.
//
// The two delayed loaders are routines that a screen controller starts on itself:
//
//   Routine DelaySceneLoaderMenu(Component* owner, Ptr<AudioSource> click, std::string scene);
//   Routine DelaySceneLoaderStory(Component* owner, Ptr<AudioSource> click, std::string scene);
//
//   engine.StartRoutine(this, DelaySceneLoaderMenu(this, UIButtonSound, "StoryBoard"));
//
// Menu variant (main menu, selection screen, gameplay): when interface sounds are on, the
// click starts from its beginning; the routine then waits the click's playing position in
// game seconds (0 right after a start, so the load follows on the next frame, also while the
// game speed is 0) and loads the screen. Story variant (story board): the click when
// interface sounds are on, then 1 s of game time, then the load. A missing click source (null)
// plays nothing; the wait and the load happen all the same. `owner` is the controller the
// routine runs on; the routine ends with it.
#pragma once

#include <string>

#include "platform/audio.h"
#include "platform/engine.h"

Routine DelaySceneLoaderMenu(Component* owner, Ptr<AudioSource> click, std::string scene);
Routine DelaySceneLoaderStory(Component* owner, Ptr<AudioSource> click, std::string scene);

// On the first screen: waits until the texts are loaded, then 1.5 s, then opens "MainMenu".
class StartupManager : public Component {
 public:
  static constexpr float kHandOverDelay = 1.5f;
  // Set once a StartupManager has asked for the main menu (headless boots watch it while no
  // main menu screen exists). Reset when a StartupManager is created.
  static inline bool loadRequested = false;

  Ptr<GameObject> loadingAnim;  // the loading animation; the code does not drive it

  void Awake() override;
  void OnEnable() override;
  void LoadScene();

 private:
  Routine WaitForTexts();
  bool firstEnable_ = true;
};
