/*
 * Keeps the one manager that outlives screen changes, with the player's progress, the level choice
 * and the global sound and cursor settings. Awake claims the static manager pointer and loads the
 * record, and a second instance marks itself duplicate and takes no further part. Update then
 * copies the menu's choice, applies the sound settings and draws click ripples. Changes go into
 * gameData first, and WriteRecord stores them for most of the saving methods.
 */
#include "core/app_manager.h"

#include <charconv>
#include <filesystem>
#include <memory>

#include "core/settings_keys.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/services.h"
#include "platform/settings.h"

namespace {

constexpr float kRippleLifetime = 1.0f;

// Reads the record at start. A file that cannot be read is never overwritten: the backup is
// tried, and a file that stays unusable is moved aside before play goes on.
PlayerData LoadRecordAtStart() {
  namespace fs = std::filesystem;
  const std::string path = PlayerData::SavePath();
  std::string reason;
  try {
    // A load that returns no record is handled like one that throws: both go on to the backup.
    if (auto record = PlayerData::LoadGame()) return *record;
    reason = path + ": holds no progress record";
  } catch (const PlayerData::LoadError& e) {
    reason = e.what();
  }
  Log::Error("cannot read the save file: " + reason);

  std::optional<PlayerData> fromBackup;
  const std::string backup = path + ".bak";
  std::error_code ec;
  // The error_code overloads keep a file system error from throwing out of start-up.
  if (fs::exists(backup, ec)) {
    try {
      fromBackup = PlayerData::LoadFile(backup);
      if (!fromBackup)
        Log::Error("cannot read the backup: " + backup + ": holds no progress record");
    } catch (const PlayerData::LoadError& e) {
      Log::Error(std::string("cannot read the backup: ") + e.what());
    }
  }

  // Moving the unreadable file aside also keeps a good backup from being replaced by it at the
  // next save. An earlier unreadable file is kept as it is: the first one is the evidence.
  const std::string aside = path + ".unreadable";
  if (fs::exists(aside, ec)) {
    // Here the rename runs first and ec is tested after it, so this branch means the move failed.
    Log::Error("an earlier unreadable save file is kept as " + aside);
  } else if (fs::rename(path, aside, ec); ec) {
    Log::Error("cannot move the unreadable save file aside: " + ec.message());
  } else {
    Log::Error("the unreadable save file is kept as " + aside);
  }

  // The backup is restored in memory only. The save file is written again at the next save.
  if (fromBackup) {
    Log::Info("progress restored from the backup " + backup);
    return *fromBackup;
  }
  Log::Error("starting with an empty progress record");
  return PlayerData();
}

}  // namespace

void AppManager::Awake() {
  Engine& engine = gameObject->engine;
  // Returning here keeps the second instance from loading the record or starting the services
  // again. duplicate_ is needed because its other methods may still be called before it is
  // destroyed.
  if (manager && manager != this) {
    // The first screen was loaded again: the manager of the first load stays.
    duplicate_ = true;
    gameObject->SetActive(false);
    engine.Destroy(gameObject);
    return;
  }
  manager = this;
  engine.DontDestroyOnLoad(gameObject);
  gameData = LoadRecordAtStart();
  engine.services->analytics->Initialize();

  SocialService& social = *engine.services->social;
  // A service that is already running only needs activating. Otherwise Init reports back through
  // InitCallback.
  if (social.IsInitialized()) {
    social.ActivateApp();
    return;
  }
  // The callback may come after the manager is gone, so it holds a checked handle instead of this.
  // The second callback stops game time while the service covers the game and sets it to 1
  // afterwards.
  Ptr<AppManager> self(this);
  social.Init(
      [self] {
        if (self) self->InitCallback();
      },
      [](bool shown) { Time::SetTimeScale(shown ? 1.0f : 0.0f); });
}

void AppManager::InitCallback() {
  SocialService& social = *gameObject->engine.services->social;
  if (social.IsInitialized())
    social.ActivateApp();
  else
    Log::Error("the social app-events service failed to initialise");
}

void AppManager::OnEnable() {
  // The set-up runs once per manager. Without firstEnable_, each time the object is enabled would
  // add two more hints.
  if (duplicate_ || !firstEnable_) return;
  firstEnable_ = false;
  Resources& resources = *gameObject->engine.resources;
  // A missing template gives an empty prefab, which ShowRipple tests for before drawing.
  circleAnim = resources.LoadTemplate("Click_Circel") ? Prefab{"Click_Circel", nullptr} : Prefab{};
  CursorHandler(0);
  // AudioManager pauses all sound unless this value is 1, so a first start has to store it.
  if (!PlayerPrefs::HasKey(ALL_AUDIO)) PlayerPrefs::SetInt(ALL_AUDIO, 1);
  // Every start of the game gives the player two more hints.
  PlayerPrefs::SetInt(HINT_COUNT,
                      PlayerPrefs::HasKey(HINT_COUNT) ? PlayerPrefs::GetInt(HINT_COUNT) + 2 : 2);
}

void AppManager::Update() {
  if (duplicate_) return;
  CopyLevelChoice();
  AudioManager();
  ShowRipple();
}

void AppManager::OnDestroy() {
  // A duplicate being destroyed must not clear the pointer to the manager that stays.
  if (manager == this) manager = nullptr;
}

// Copies the choice only while the category menu is the active screen. On other screens the last
// values remain, and SaveGameInfo and LevelCalculator use them.
void AppManager::CopyLevelChoice() {
  Engine& engine = gameObject->engine;
  if (engine.activeScreen() != "CategoryMenu") return;
  GameObject* controller = engine.Find("Initializer");
  if (!controller) return;
  Component* category = controller->GetComponent("InitCategory");
  if (!category || !category->typeInfo) return;
  // Read through the registry, so that the core does not depend on the menus.
  SaveContext save;
  // The type of out decides which JSON type is accepted. A missing field or a value of another
  // type leaves the old value in place.
  auto read = [&](const char* field, auto& out) {
    const FieldInfo* f = category->typeInfo->FindField(field);
    if (!f) return;
    const json v = f->write(*category, save);
    if constexpr (std::is_same_v<std::remove_reference_t<decltype(out)>, std::string>) {
      if (v.is_string()) out = v.get<std::string>();
    } else {
      if (v.is_number_integer()) out = v.get<int>();
    }
  };
  read("levelCount", levelneedtoLoad);
  read("sceneName", resourcePath);
  read("worldInt", worldID);
}

// Zero means on here and in UISound, the reverse of ALL_AUDIO, where 1 means on. Any other value
// turns the effects off.
bool AppManager::FXSound() const {
  return PlayerPrefs::GetInt(FX_SOUND) == 0;
}

bool AppManager::UISound() const {
  return PlayerPrefs::GetInt(UI_SOUND) == 0;
}

void AppManager::CursorHandler(int cursorReference) {
  if (!cursorMode) return;
  const SpriteRef* image = nullptr;
  switch (cursorReference) {
    case 0:
      image = &baseCursor;
      break;
    case 1:
      image = &onTurtleCursor;
      break;
    case 2:
      image = &thumbsUp;
      break;
    // An unknown number keeps the cursor as it is.
    default:
      return;
  }
  Cursor::SetCursor(*image, {0, 0}, CursorMode::Auto);
}

bool AppManager::IsNetworkAvailable() const {
  return gameObject->engine.device->IsNetworkReachable();
}

// A failed write is logged and play goes on. The change stays in gameData, so the next write
// includes it.
void AppManager::WriteRecord() {
  try {
    gameData.SaveData();
  } catch (const PlayerData::SaveError& e) {
    Log::Error(e.what());
  }
}

// With save false the scroll is recorded in memory only and is lost unless a later call writes the
// record.
void AppManager::SaveScroll(const std::string& id, bool save) {
  gameData.SaveScroll(id);
  if (save) WriteRecord();
}

void AppManager::SaveGameInfo() {
  gameData.CombName(resourcePath, levelneedtoLoad);
  WriteRecord();
}

void AppManager::StoryIndex(int story) {
  gameData.storyCount = story;
  WriteRecord();
}

// Does not call WriteRecord as its neighbours do, so storing the claim is left to AddAchieve.
void AppManager::SaveAchievement(PlayerData::AchIDs achievementID) {
  gameData.AddAchieve(achievementID);
}

// True only for the story whose index equals the stored count. With a count of 2, story 2 is new
// while 1 and 3 are not, and StoryIndex(3) makes story 3 the new one.
bool AppManager::FirstTimeStory(int index) const {
  return index == gameData.storyCount;
}

// Called every frame, so a changed setting takes effect in the next one without any notice.
void AppManager::AudioManager() {
  if (PlayerPrefs::GetInt(ALL_AUDIO) != 1) {
    AudioListener::SetPause(true);
    return;
  }
  AudioListener::SetPause(false);
  if (bgAudio) bgAudio->volume = PlayerPrefs::GetFloat(BG_MUSIC);
}

void AppManager::ShowRipple() {
  if (!cursorRipple || circleAnim.empty()) return;
  // Clicks draw a ripple only at normal speed, so none appears while the game is paused.
  if (!Input::GetMouseButtonDown(0) || Time::timeScale() != 1.0f) return;
  Camera* camera = Camera::main();
  if (!camera) return;
  Vec3 at = camera->ScreenToWorldPoint(Input::mousePosition());
  // The converted point takes its depth from the camera, so it is moved to the plane z = 0.
  at.z = 0;
  Engine& engine = gameObject->engine;
  if (GameObject* ripple = engine.Instantiate(circleAnim, at, 0))
    engine.Destroy(ripple, kRippleLifetime);
}

void AppManager::LAGameStart(const std::string& whichWorld) {
  gameObject->engine.services->analytics->ProgressionEvent(ProgressionStatus::Start, whichWorld);
}

void AppManager::LAGameComplete(const std::string& whichWorld) {
  gameObject->engine.services->analytics->ProgressionEvent(ProgressionStatus::Complete, whichWorld);
}

void AppManager::LAGameFail(const std::string& whichWorld, int attmptNumber) {
  gameObject->engine.services->analytics->ProgressionEvent(ProgressionStatus::Fail, whichWorld,
                                                           attmptNumber);
}

// Joins the digits instead of adding the numbers: world 3 and level 7 give 37, and world 3 with
// level 12 gives 312. If the digits do not fit an int, the result stays 0.
int AppManager::LevelCalculator() const {
  const std::string digits = std::to_string(worldID) + std::to_string(levelneedtoLoad);
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

void AppManager::RequestInAppReview() {
  gameObject->engine.StartRoutine(this, RequestReview());
}

Routine AppManager::RequestReview() {
  // The service answers through callbacks on a later frame; the state outlives this routine
  // in case the manager goes first. The waits are named locals: GCC 12 destroys a lambda
  // capture inside a temporary co_await operand twice.
  struct Reply {
    bool done = false;
    bool ok = false;
  };
  // Shared by the routine and the callbacks, so a late answer still writes to live memory.
  auto reply = std::make_shared<Reply>();
  StoreReviewService& review = *gameObject->engine.services->review;
  reviewManager = true;
  review.RequestReview([reply](bool ok) {
    reply->ok = ok;
    reply->done = true;
  });
  RoutineWait ticket = WaitUntil([reply] { return reply->done; });
  co_await ticket;
  // A refused request ends here without launching the review, and the busy flag is cleared.
  if (!reply->ok) {
    reviewManager = false;
    co_return;
  }
  playReviewInfo = true;
  // Must be reset before the launch. Left true from the first answer, it would end the second wait
  // at once.
  reply->done = false;
  review.LaunchReview([reply] { reply->done = true; });
  RoutineWait flow = WaitUntil([reply] { return reply->done; });
  co_await flow;
  playReviewInfo = false;
  reviewManager = false;
}

// Records the claim in the save data, then reports it to the platform service. Without a manager,
// the service is still told.
void UnlockAchievement(PlayerData::AchIDs id) {
  if (AppManager::manager) AppManager::manager->SaveAchievement(id);
  Engine::Current().services->achievements->Unlock(PlayerData::AchName(id));
}
