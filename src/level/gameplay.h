// The gameplay screen's controller (the object named "Initializer"): loads the chosen level,
// places the turtle, labels the level and serves the top bar, the leave dialogs and Next.
#pragma once

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

class AppManager;
class TurtleController;

class InitGamePlay : public Component {
 public:
  int worldID = 1;
  Ptr<GameObject> playerTurtle;
  Ptr<TurtleController> turtleController;
  Ptr<Text> levelInfo;
  bool speedButtonswitch = true;  // true: normal pace; false: the speed button is held
  Ptr<Button> speedButton;
  Ptr<GameObject> speedParticle;
  Ptr<Image> audioBtnImg;  // inner image; its parent carries the frame image
  SpriteRef btnMute, btnUnMute;
  SpriteRef btnNormal, btnPressed;
  Ptr<Image> btnPauseImage;  // frame image; its first child shows btnPause or btnPlay
  SpriteRef btnPause, btnPlay;
  Ptr<GameObject> pausePanel;
  Ptr<GameObject> notificationPanel;  // child 0: message text (child 0), confirm button (child 2)
  Ptr<Image> idleController;
  std::vector<SpriteRef> idleControllerSprite;  // 0: held still, 1: walking
  Ptr<Button> hintButton;                       // its first child is the icon image
  SpriteRef hintColImage;
  Ptr<GameObject> worldEndWarning;
  Ptr<ParticleSystem> fourthWorldParticle;
  Ptr<AudioSource> UIButtonSound;

  // True while the pause button holds the game.
  static inline bool isPaused = false;
  static bool isGamePaused() { return isPaused; }

  void Awake() override;
  void Start() override;
  void Update() override;  // keyboard: Escape pause, Space idle, Shift held fast walk

  // Button handlers (wired in the screen data).
  void GamePause();
  void Mute(GameObject* button);
  void speedController(bool holdStart);
  void IdleTurtleControl();
  void Restart();
  void MainMenu();
  void CategoriesMenu();
  void ShowHintMenu(GameObject* panel);
  void ResetTimeScale();
  void LoadNextLevel();
  void LoadMainMenu();
  void LoadCategoriesMenu();
  void LoadStoryBoard();
  void DisableScrollButton();
  void LevelFailed();
  void AudioPlay();
  void NextLevelLoadHandler();

  // The level's resource name, "World_3/7".
  const std::string& levelResource() const { return resourcePath; }
  int retries() const { return retryCount; }
  bool muted() const { return muteState; }
  bool idleHeld() const { return isIdleTurle; }

 private:
  void BuildLevel();
  void ShowMuted();
  void SetUpHintButton();
  void GreyHintButton();
  void ReloadScreen();
  void OpenLeaveDialog(const std::string& messageKey, void (InitGamePlay::*load)());
  Ptr<AppManager> manager;
  std::string resourcePath;
  bool muteState = false;
  bool ifResetRequired = false;
  bool isIdleTurle = false;
  Ptr<GameObject> scrollGO;
  int retryCount = 0;
};

// Calls operations while a control is held: onPress when the pointer goes down on it, onRelease
// when it is let go (the fast-walk button).
class HoldButton : public Component {
 public:
  std::vector<PersistentCall> onPress;
  std::vector<PersistentCall> onRelease;
  void Update() override;
  void OnDisable() override;

 private:
  bool held_ = false;
};

// Shows or hides its own object from a control's call (dialog close buttons).
class PanelSwitch : public Component {
 public:
  void Show();
  void Hide();
  void HideAndResume();  // hides the panel and sets the game speed back to 1
};

// The world's music on the gameplay screen: the application's menu music waits while it plays,
// and its volume follows the music setting like the menu music does.
class WorldMusic : public Component {
 public:
  Ptr<AudioSource> music;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
};
