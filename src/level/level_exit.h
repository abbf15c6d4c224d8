// The level's scroll (collected by a tap or a hint), the world-end exit of a ninth level, and
// the hint dialog of the gameplay screen.
#pragma once

#include <optional>
#include <string>

#include "core/player_data.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/ui.h"

class TurtleController;
class AppManager;
class InitGamePlay;

class Scroll : public Component {
 public:
  int worldInt = 1;
  int levelInt = 1;
  std::string scrollID;          // worldInt followed by levelInt: "37"
  Ptr<GameObject> WorldEndExit;  // on a ninth level: the exit told of the collection

  void Awake() override;
  void Start() override;
  void Update() override;

  void WhenMouseDown();
  void ConfirmScrollCollection();

  bool collected() const { return scrollCollected; }
  // A scroll was collected since the level was opened for a headless run (its report).
  static inline bool collectedThisRun = false;

 private:
  bool scrollCollected = false;
  Prefab magicParticle;
  std::optional<PlayerData> data;
  Ptr<TurtleController> controller;
};

class WorldEndExit : public Component {
 public:
  Ptr<Scroll> scroll;
  bool isFinalLevel = false;
  Ptr<GameObject> gameFinishTag;

  void Start() override;
  void Update() override;
  void OnTriggerEnter2D(Collider2D& other) override;

  void LastScrollCollected(std::string scrollID);

 private:
  bool isLastScrollCollected = false;
  std::string lastScrollID;
  bool turtleTriggered = false;
  Ptr<CircleCollider2D> cirCol;
  Ptr<TurtleController> controller;
  Ptr<AppManager> manager;
  Ptr<InitGamePlay> gameplayManager;
};

class HintPanel : public Component {
 public:
  Ptr<Text> hintCount;
  Ptr<Button> findScroll;

  void OnEnable() override;

  void FindScroll();
  void CancelDialog();
  void ResetData();
  void DataInformation();

 private:
  int availableHint = 0;
  Ptr<Scroll> scrollScript;
};
