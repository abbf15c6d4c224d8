/*
 * Runs one level of a world from loading to leaving. Awake derives the level's resource name from
 * the manager, Start clears state left by an earlier screen and builds the layout, and then the
 * buttons are set to match what was built. Keys and buttons end in the same handlers, which change
 * the global time scale, the listener volume and the stored settings. These outlive the screen, so
 * code that stops time or sound relies on Start or another handler to restore them. Leaving goes
 * through a delayed loader routine or a reload of the active screen.
 */
#include "level/gameplay.h"

#include "core/app_manager.h"
#include "core/player_data.h"
#include "core/settings_keys.h"
#include "core/startup.h"
#include "level/level_exit.h"
#include "level/result_panel.h"
#include "level/subtitles.h"
#include "level/tags.h"
#include "level/turtle.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/services.h"
#include "platform/settings.h"

namespace {

constexpr Color kIconUsable{1, 1, 1, 1};
constexpr Color kIconGreyed{1, 1, 1, 130.0f / 255.0f};

// Yields null for a missing object, a missing child or a child without an image, so callers test
// the result instead of the child count. The index must not be negative.
Image* ChildImage(GameObject* obj, int index) {
  if (!obj || index >= static_cast<int>(obj->children.size())) return nullptr;
  return obj->children[index]->GetComponent<Image>();
}

// A panel that is hidden when the handler runs: searched among inactive objects too.
template <class T>
T* FindIncludingInactive(Engine& e) {
  // Templates and objects waiting for destruction are skipped; otherwise a panel that never
  // appears on screen could be returned. The first match in the engine's order wins.
  for (auto& o : e.objects())
    if (!o->isTemplate && !o->pendingDestroy)
      if (auto* t = o->GetComponent<T>()) return t;
  return nullptr;
}

}  // namespace

// Has to run before Start, which compares resourcePath and builds from it. Without a manager the
// path stays empty, and BuildLevel then takes its failure branch.
void InitGamePlay::Awake() {
  if (GameObject* m = gameObject->engine.Find(Names::AppManager))
    manager = m->GetComponent<AppManager>();
  if (!manager) {
    Log::Error("InitGamePlay: no object named \"AppManager\" with its manager");
    return;
  }
  resourcePath = manager->resourcePath + "/" + std::to_string(manager->levelneedtoLoad);
}

void InitGamePlay::Start() {
  // The time scale is global, so a stop made by a dialog or pause could carry over. A scale other
  // than 0 is kept.
  if (Time::timeScale() == 0) Time::SetTimeScale(1);
  isPaused = false;
  // Left while paused (volume 0): the screen starts unpaused, so its sound is back too.
  AudioListener::SetVolume(1);
  LevelFinishHandler::shownAt = -1;
  LevelFinishHandler::outcome = "running";
  LevelFinishHandler::outcomeStars = 0;

  // Comes before the hint button is set up, because that step searches the built objects for the
  // scroll tag.
  BuildLevel();
  int level = manager ? manager->levelneedtoLoad : 0;
  // For world 3, level 7 the label is the localized gp_world text followed by _3/7.
  if (levelInfo)
    levelInfo->text =
        LocalizedValue("gp_world") + "_" + std::to_string(worldID) + "/" + std::to_string(level);
  if (PlayerPrefs::GetInt(AppManager::ALL_AUDIO) == 0) ShowMuted();
  if (fourthWorldParticle) {
    fourthWorldParticle->Simulate(10);  // in full flow from the first frame
    fourthWorldParticle->Play();
  }

  // These flags are static and keep their values between screens, so they are assigned on each
  // start, false included.
  TurtleController::isitFirstLevel = resourcePath == "World_1/1";
  TurtleController::flipperSubTitle = resourcePath == "World_2/1";
  TurtleController::lastSubTitle = resourcePath == "World_8/9";
  // The turtle belongs to the world's screen, so the level whose big jump it comments on is
  // named here rather than in the layout.
  if (auto* turtle = gameObject->engine.FindObjectOfType<TurtleController>())
    turtle->subTitileCall = resourcePath == "World_1/9";

  if (worldEndWarning) worldEndWarning->SetActive(false);
  SetUpHintButton();

  // The count lives in the settings because a restart replaces this screen. LoadNextLevel and
  // MainMenu set it back to 0.
  if (!PlayerPrefs::HasKey(RETRY_COUNT)) PlayerPrefs::SetInt(RETRY_COUNT, 0);
  retryCount = PlayerPrefs::GetInt(RETRY_COUNT);
  gameObject->engine.services->analytics->ProgressionEvent(ProgressionStatus::Start, resourcePath);
}

void InitGamePlay::BuildLevel() {
  Engine& engine = gameObject->engine;
  // The level layout is built into the screen under its own names.
  std::string error;
  // An empty path skips the loader, so the message logged below then has no error text.
  auto doc = resourcePath.empty() ? nullptr : engine.resources->LoadLevel(resourcePath, &error);
  if (!doc) {
    // Back to the world map rather than leaving an empty level on screen.
    Log::Error("InitGamePlay: cannot load level \"" + resourcePath + "\": " + error +
               "; returning to the world map");
    engine.LoadScreen("CategoryMenu");
    return;
  }
  // Build errors are logged but do not stop the level: whatever could be built is used.
  std::vector<std::string> errors;
  engine.BuildScene(*doc, "levels/" + resourcePath + ".json", nullptr, &errors);
  for (auto& e : errors) Log::Error(e);

  GameObject* respawn = engine.FindWithTag(Tags::Respawn);
  if (!respawn) {
    Log::Error("InitGamePlay: level \"" + resourcePath + "\" has no \"Respawn\" marker");
    return;
  }
  if (playerTurtle) playerTurtle->transform.SetPosition(respawn->transform.position());
}

// Brings the button in line with a stored mute without saving or clicking. Setting muteState here
// makes the next Mute call unmute.
void InitGamePlay::ShowMuted() {
  if (audioBtnImg && audioBtnImg->gameObject->parent)
    if (auto* frame = audioBtnImg->gameObject->parent->GetComponent<Image>())
      frame->sprite = btnPressed;
  if (audioBtnImg) audioBtnImg->sprite = btnMute;
  muteState = true;
}

void InitGamePlay::SetUpHintButton() {
  scrollGO = gameObject->engine.FindWithTag(Tags::Scroll);
  if (!scrollGO) {
    GreyHintButton();
    return;
  }
  if (!hintButton) return;
  hintButton->interactable = true;
  if (auto* icon = ChildImage(hintButton->gameObject, 0)) icon->color = kIconUsable;
}

void InitGamePlay::Update() {
  // Keyboard: Escape pauses, Space switches idle, Shift held walks fast.
  InputSystem& in = *gameObject->engine.input;
  // GamePause is a toggle, so a second Escape resumes. Shift uses both edges: down starts the fast
  // walk and up ends it.
  if (in.GetKeyDown("escape")) GamePause();
  if (in.GetKeyDown("space")) IdleTurtleControl();
  if (in.GetKeyDown("left shift")) speedController(true);
  if (in.GetKeyUp("left shift")) speedController(false);
}

void InitGamePlay::AudioPlay() {
  if (UIButtonSound && AppManager::manager && AppManager::manager->UISound()) UIButtonSound->Play();
}

// The flag is inverted: holdStart true stores false in speedButtonswitch, which means fast. With a
// missing or disabled button neither the press nor the release has an effect.
void InitGamePlay::speedController(bool holdStart) {
  if (!speedButton || !speedButton->interactable) return;
  speedButtonswitch = !holdStart;
  AudioPlay();
  if (speedParticle) speedParticle->SetActive(holdStart);
}

// Resuming writes 1 for both time scale and volume instead of restoring remembered values.
void InitGamePlay::GamePause() {
  isPaused = !isPaused;
  AudioPlay();
  if (btnPauseImage) {
    btnPauseImage->sprite = isPaused ? btnPressed : btnNormal;
    if (auto* inner = ChildImage(btnPauseImage->gameObject, 0))
      inner->sprite = isPaused ? btnPlay : btnPause;
  }
  if (pausePanel) pausePanel->SetActive(isPaused);
  AudioListener::SetVolume(isPaused ? 0 : 1);
  Time::SetTimeScale(isPaused ? 0 : 1);
}

void InitGamePlay::Mute(GameObject* button) {
  // Calls stored in data carry no object argument: the sound button is the inner image's parent.
  if (!button && audioBtnImg) button = audioBtnImg->gameObject->parent;
  // Flipped first, so the sprites and the setting below describe the new state: muted stores 0,
  // audible stores 1. Start reads the same setting to decide on ShowMuted.
  muteState = !muteState;
  AudioPlay();
  Image* frame = button ? button->GetComponent<Image>() : nullptr;
  Image* inner = ChildImage(button, 0);
  if (frame) frame->sprite = muteState ? btnPressed : btnNormal;
  if (inner) inner->sprite = muteState ? btnMute : btnUnMute;
  PlayerPrefs::SetInt(AppManager::ALL_AUDIO, muteState ? 0 : 1);
}

// Sprite and turtle are both chosen from the state before the toggle. The first press has wasHeld
// false, so it shows sprite 0 and holds the turtle; the second shows sprite 1 and releases it.
void InitGamePlay::IdleTurtleControl() {
  bool wasHeld = isIdleTurle;
  isIdleTurle = !isIdleTurle;
  int sprite = wasHeld ? 1 : 0;
  if (idleController && sprite < static_cast<int>(idleControllerSprite.size()))
    idleController->sprite = idleControllerSprite[sprite];
  if (turtleController) turtleController->IdleController(!wasHeld);
}

void InitGamePlay::Restart() {
  AudioPlay();
  AudioListener::SetVolume(1);
  ReloadScreen();
  retryCount = PlayerPrefs::GetInt(RETRY_COUNT) + 1;
  PlayerPrefs::SetInt(RETRY_COUNT, retryCount);
}

void InitGamePlay::ReloadScreen() {
  Engine& engine = gameObject->engine;
  std::string screen = engine.activeScreen();
  if (screen.empty()) screen = "World_" + std::to_string(worldID);
  engine.LoadScreen(screen);
}

// The member pointer tells what confirming does, so both leave dialogs share one panel. A missing
// text or button is skipped, while a missing panel ends the call.
void InitGamePlay::OpenLeaveDialog(const std::string& messageKey, void (InitGamePlay::*load)()) {
  if (!notificationPanel) return;
  GameObject* box = notificationPanel->children.empty() ? nullptr : notificationPanel->children[0];
  if (box && !box->children.empty())
    if (auto* text = box->children[0]->GetComponent<Text>())
      text->text = LocalizedValue(messageKey);
  notificationPanel->SetActive(true);
  // Each opening adds one more handler for the life of the screen.
  if (box && box->children.size() > 2)
    if (auto* confirm = box->children[2]->GetComponent<Button>()) {
      // The handler runs long after this call has returned, so it tests its pointer before using
      // the controller.
      Ptr<InitGamePlay> self(this);
      confirm->AddListener([self, load] {
        if (self) (self.get()->*load)();
      });
    }
}

void InitGamePlay::MainMenu() {
  ifResetRequired = false;
  OpenLeaveDialog("gp_datalose", &InitGamePlay::LoadMainMenu);
  PlayerPrefs::SetInt(RETRY_COUNT, 0);
}

// Stops time while the dialog is open and sets the flag that lets ResetTimeScale start it again.
void InitGamePlay::CategoriesMenu() {
  Time::SetTimeScale(0);
  ifResetRequired = true;
  OpenLeaveDialog("gp_datalosecat", &InitGamePlay::LoadCategoriesMenu);
}

// After MainMenu the flag is false, so closing that dialog leaves a pause from GamePause in force.
void InitGamePlay::ResetTimeScale() {
  if (ifResetRequired) Time::SetTimeScale(1);
}

void InitGamePlay::LoadMainMenu() {
  // A pause sets the global volume to 0, which would otherwise silence the menu too.
  AudioListener::SetVolume(1);
  gameObject->engine.StartRoutine(this, DelaySceneLoaderMenu(this, UIButtonSound, "MainMenu"));
}

void InitGamePlay::LoadCategoriesMenu() {
  gameObject->engine.StartRoutine(this, DelaySceneLoaderMenu(this, UIButtonSound, "CategoryMenu"));
}

void InitGamePlay::LoadStoryBoard() {
  PlayerPrefs::SetInt(LAST_LEVEL_PLAY, 1);
  gameObject->engine.StartRoutine(this, DelaySceneLoaderMenu(this, UIButtonSound, "StoryBoard"));
}

void InitGamePlay::ShowHintMenu(GameObject* panel) {
  // Calls stored in data carry no object argument: then the screen's hint panel is meant.
  if (!panel)
    if (auto* hint = FindIncludingInactive<HintPanel>(gameObject->engine)) panel = hint->gameObject;
  Time::SetTimeScale(0);
  if (panel) panel->SetActive(true);
}

void InitGamePlay::GreyHintButton() {
  if (!hintButton) return;
  hintButton->interactable = false;
  if (auto* icon = ChildImage(hintButton->gameObject, 0)) {
    icon->color = kIconGreyed;
    icon->sprite = hintColImage;
  }
}

// Scroll sends this as a message once it is collected, so that no hint is spent on a scroll
// already taken.
void InitGamePlay::DisableScrollButton() {
  GreyHintButton();
}

void InitGamePlay::LoadNextLevel() {
  std::optional<PlayerData> saved;
  try {
    saved = PlayerData::LoadGame();
  } catch (const std::exception& e) {
    Log::Error(std::string("InitGamePlay: cannot read the save file: ") + e.what());
  }
  // Nine scrolls per world are expected: in world 2 the test holds at exactly 18. An unreadable
  // save counts as not done, and play moves on to the next level.
  bool worldScrollsDone = saved && static_cast<int>(saved->scrollID.size()) == worldID * 9;
  // storyCount keeps the story from repeating. Finishing world 2 stores 3, so a later pass with 18
  // scrolls goes to the next level instead.
  if (worldScrollsDone && manager && manager->gameData.storyCount != worldID + 1) {
    manager->gameData.storyCount = worldID + 1;
    try {
      manager->gameData.SaveData();
    } catch (const std::exception& e) {
      Log::Error(std::string("InitGamePlay: cannot write the save file: ") + e.what());
    }
    LoadStoryBoard();
    if (worldID == 1) UnlockAchievement(PlayerData::AchIDs::ACH_01);
    if (worldID == 3) UnlockAchievement(PlayerData::AchIDs::ACH_02);
    if (worldID == 8) UnlockAchievement(PlayerData::AchIDs::ACH_03);
  } else {
    NextLevelLoadHandler();
  }
  PlayerPrefs::SetInt(RETRY_COUNT, 0);
}

void InitGamePlay::NextLevelLoadHandler() {
  if (manager && manager->levelneedtoLoad < PlayerData::lastLevel) {
    // Raised before the reload because the new screen's Awake names its level from it. After
    // World_3/7 it is 8, while resourcePath here still names level 7 for the Complete event below.
    ++manager->levelneedtoLoad;
    ReloadScreen();
  } else {
    gameObject->engine.StartRoutine(this,
                                    DelaySceneLoaderMenu(this, UIButtonSound, "CategoryMenu"));
  }
  gameObject->engine.services->analytics->ProgressionEvent(ProgressionStatus::Complete,
                                                           resourcePath);
}

void InitGamePlay::LevelFailed() {
  gameObject->engine.services->analytics->ProgressionEvent(ProgressionStatus::Fail, resourcePath,
                                                           retryCount);
}

// ---- HoldButton, PanelSwitch --------------------------------------------------------------

void HoldButton::Update() {
  auto* control = GetComponent<Selectable>();
  bool down = control && control->pressed;
  if (down == held_) return;
  // Stored before the calls run: if a release call disables this object, OnDisable finds held_
  // false and does not release twice.
  held_ = down;
  InvokeCalls(down ? onPress : onRelease, nullptr);
}

// Disabling the object during a press would otherwise lose the release and leave the held action
// on.
void HoldButton::OnDisable() {
  if (!held_) return;
  held_ = false;
  InvokeCalls(onRelease, nullptr);
}

void PanelSwitch::Show() {
  gameObject->SetActive(true);
}
void PanelSwitch::Hide() {
  gameObject->SetActive(false);
}
void PanelSwitch::HideAndResume() {
  gameObject->SetActive(false);
  Time::SetTimeScale(1);
}

// ---- WorldMusic ---------------------------------------------------------------------------

void WorldMusic::Start() {
  if (AppManager::manager && AppManager::manager->bgAudio) AppManager::manager->bgAudio->Pause();
  // Sets the volume at once instead of waiting for the first frame update.
  Update();
}

void WorldMusic::Update() {
  if (music) music->volume = PlayerPrefs::GetFloat(AppManager::BG_MUSIC);
}

// Pairs with the pause in Start, so the menu music goes on after the world's screen is gone.
void WorldMusic::OnDestroy() {
  if (AppManager::manager && AppManager::manager->bgAudio) AppManager::manager->bgAudio->UnPause();
}
