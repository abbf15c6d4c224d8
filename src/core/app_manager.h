// The one application manager: lives for the whole run, owns the progress record, the level
// choice, the sound switches, the cursor and the tap ripple, and starts the outside services.
#pragma once

#include <string>

#include "core/player_data.h"
#include "platform/audio.h"
#include "platform/engine.h"

class AppManager : public Component {
 public:
  static inline AppManager* manager = nullptr;
  static inline const std::string ALL_AUDIO = "All_Audio";
  static inline const std::string FX_SOUND = "FX_Sound";
  static inline const std::string UI_SOUND = "UI_Sound";
  static inline const std::string BG_MUSIC = "BG_Music";
  static inline const std::string PLAYSERVICE = "Google_PS";

  std::string resourcePath;
  int levelneedtoLoad = 1;
  PlayerData gameData;
  Ptr<AudioSource> bgAudio;
  bool cursorMode = true;
  bool cursorRipple = true;
  Prefab circleAnim;
  SpriteRef baseCursor, onTurtleCursor, thumbsUp;
  int worldID = 1;
  bool reviewManager = false;     // a review request is under way
  bool playReviewInfo = false;    // a review ticket is held

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

  static AppManager* getInstance() { return manager; }
  bool FXSound() const;
  bool UISound() const;
  void CursorHandler(int cursorReference);
  bool IsNetworkAvailable() const;
  void SaveScroll(const std::string& id, bool save);
  void SaveGameInfo();
  void StoryIndex(int story);
  void SaveAchievement(PlayerData::AchIDs achievementID);
  bool FirstTimeStory(int index) const;
  void AudioManager();
  void LAGameStart(const std::string& whichWorld);
  void LAGameComplete(const std::string& whichWorld);
  void LAGameFail(const std::string& whichWorld, int attmptNumber);
  void NotificationDelivered(int notID);
  int LevelCalculator() const;
  void RequestInAppReview();
  Routine RequestReview();
  void InitCallback();

 private:
  void CopyLevelChoice();
  void ShowRipple();
  void WriteRecord();  // saves gameData; a failed write is logged
  bool duplicate_ = false;
  bool firstEnable_ = true;
};

// Unlocking an achievement: the record step (adds once and saves), then the achievements
// service's unlock of the same achievement. Both run every time the condition holds.
void UnlockAchievement(PlayerData::AchIDs id);
