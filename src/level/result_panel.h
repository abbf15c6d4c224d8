// The level result panel: shown once at the end of every level, it reads the turtle's state and
// shows the stars, title, trophy, scroll line and sound, and decides whether Next can be used.
#pragma once

#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/ui.h"

class TurtleController;

class LevelFinishHandler : public Component {
 public:
  std::vector<Ptr<GameObject>> stars;  // index k shown for the (k + 1)-th star
  Ptr<Image> trophy;
  std::vector<SpriteRef> trophys;  // 0: died, 1: lost, 2: won
  Ptr<Text> title;
  Ptr<Button> nextBtn;  // first child: its label; second child: kept hidden
  AudioClipPtr winAudio;
  AudioClipPtr lossAudio;
  Color green{0, 1, 0, 1};
  Color red{1, 0, 0, 1};
  Ptr<Image> scrollIcon;
  SpriteRef scrollMiss;
  SpriteRef scrollGot;
  Ptr<Text> scrollText;

  // False from the turtle's creation until a result panel starts; devices stop reacting then.
  static inline bool levelFinished = false;
  // Raised when a level ends with at least one star; stops rising acid.
  static inline bool triggerforAcidwater = false;

  // Game time at which the last result panel started (-1: none on this screen), and how the
  // level ended then: "won", "exit-without-stars", "wrong-turn" or "died".
  static inline double shownAt = -1;
  static inline std::string outcome = "running";
  static inline int outcomeStars = 0;

  void Start() override;
  void DisableNextButton();

  bool scrollMissed() const { return scrollStatus; }

 private:
  Ptr<TurtleController> controller;
  bool scrollStatus = false;
};
