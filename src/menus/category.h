// The world and level selection screen ("CategoryMenu"): the world map with its eight points,
// the tooltip that follows the pointer over a point, and the level panel of the opened world.
#pragma once

#include <string>
#include <vector>

#include "core/player_data.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

// The record as the save file holds it now, for screens that only show progress. A missing
// file, an unreadable one or one that holds no progress record reads as a new record (the
// unreadable case is logged); these screens never write the file.
PlayerData ReadSavedRecord();

// The localized text of a key, or "string not found" while no language table is loaded.
std::string MenuText(const std::string& key);

// The screen's controller, on the object named "Initializer". The application manager copies
// levelCount, sceneName and worldInt from it while this screen is up.
class InitCategory : public Component {
 public:
  Ptr<GameObject> levelsContainer;      // the level panel, hidden until a world is opened
  Ptr<GameObject> notificationPanel;    // the notice box; text on its first child's first child
  std::string sceneName;                // "World_" + the chosen world
  int levelCount = 0;                   // the chosen level, 1..9
  std::vector<Ptr<Button>> levelsBtns;  // level order; first child shows the scroll icon
  int worldInt = 0;                     // the chosen world, 1..8
  SpriteRef scrollCollected, scrollNotCollected;
  PlayerData playerData;               // the save file as it was when the screen opened
  std::vector<SpriteRef> levelImages;  // [0] completed, [1] open, [2] locked
  Ptr<AudioSource> UIButtonSound;
  std::vector<Ptr<Button>> categoriesButtons;  // world order
  std::vector<SpriteRef> cateImageColored;     // the coloured look of each world button
  Ptr<ParticleSystem> ps;
  bool completedLevel = false;  // this visit asked the store for a review

  void Start() override;

  void LevelSelection(int catIndex);
  void StartAction();
  void LoadLevel(int level);
  void LoadMainMenu();
  void AudioPlay();
  int WorldIndex() const { return worldInt; }

 private:
  void OpenWorld(int world);
  void ColourWorldButton(int world);
  void ShowNotice(const std::string& key);
};

// The information box that follows the pointer while it rests on a world point.
class ToolTip : public Component {
 public:
  std::string hoverName, worldNameString;
  bool isFirstScrollCollected = false;
  bool isFirstLevelCompleted = false;
  int scrlCount = 0;
  bool listener = false;  // a world point is under the pointer
  Ptr<GameObject> toolTip;
  Ptr<Text> worldNameText, worldStatus, worldName, scrollCount, difficulty;
  int worldHoverID = 0;
  bool levelCompletionStatus = false;
  bool isLastActiveWorld = false;
  float inprogress_r = 1, inprogress_g = 0.62f, inprogress_b = 0.11f, inprogress_a = 1;
  float completed_r = 0.36f, completed_g = 0.77f, completed_b = 0.35f, completed_a = 1;
  float locked_r = 0.66f, locked_g = 0.67f, locked_b = 0.72f, locked_a = 1;

  void Start() override;
  void Update() override;
  void WorldEnters(bool levelStatus, bool lastActive);
  void WorldExits();

 private:
  void Fill();
};

// One world point on the map. Its object is named like the world's resource folder
// ("World_3"), since the completed-world test reads that name.
class WorldMapHandler : public Component {
 public:
  static inline const std::string worldstring = "World_";

  Ptr<ToolTip> toolTip;
  int worldCount = 1;
  std::string nameWorld;  // localization key of the world's name
  PlayerData data;        // the save file as it was when the point started
  bool levelCompleted = false;
  bool lastActiveWorld = false;
  int activeWorld = 0;

  void Start() override;
  void Update() override;
  void OnDisable() override;
  void PointEnter();
  void PointExit();
  static int digSum(int n);

 private:
  bool PointerOnPoint() const;
  bool hovered_ = false;
};
