// The story board ("StoryBoard"): plays the opening story, one of the seven between-world
// chapters or the ending, chosen by the record's story counter, then passes on to the
// selection screen.
#pragma once

#include <string>
#include <vector>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/render.h"
#include "platform/ui.h"

class AppManager;

// The texts of one between-world chapter (keys into the language files) and its layout.
struct StoryInfo {
  enum class AnimationType : int32_t { TEXT_ONLY = 0, TEXT_BUBBLE = 1, TEXT_TEXT_BUBBLE = 2 };
  AnimationType whichAnim = AnimationType::TEXT_ONLY;
  std::string header;      // main text
  std::string bubbleText;  // speech bubble
  std::string footer;      // second text
  std::string closing;     // closing line, shown at the end of every layout ("" = none)
  SpriteRef picture;       // the chapter's picture ("" = keep the screen's)
};

class InitStoryBoard : public Component {
 public:
  Ptr<ParticleSystem> ps;
  Ptr<AudioSource> UIButtonSound;
  bool firstTimeAnimation = true;  // the opening story's end stores story counter 1
  Ptr<GameObject> blackfader;      // carries a full-screen Image
  Ptr<AudioSource> backgroundMusic;
  Ptr<AppManager> manager;
  float currentVolume = 0, minVolume = 0, maxVolume = 0;
  bool reduceVolume = false;
  bool blackfaderReq = false;
  float faderAmount = 0;
  std::vector<Ptr<GameObject>> stories;  // [0] opening, [1] between worlds, [2] ending
  std::vector<StoryInfo> storyDetails;   // [0] after world 1 ... [6] after world 7
  // [0] main text, [1] second text, [2] bubble text, [3] closing line of a chapter.
  std::vector<Ptr<TextMesh>> texts;
  Ptr<SpriteRenderer> storyPicture;  // the chapter's picture
  Ptr<Image> speedIcon;
  std::vector<SpriteRef> speedx;  // [0] while sped up, [1] at normal speed
  bool isSpeed = false;
  int story = 0;  // the sequence the speed button last acted on

  void Start() override;
  void Update() override;

  void SkipButton();
  void SpeedButton();
  void FirstTimeAnimationCompleted();
  void SecondaryAnimCompleted();
  void FinalAnimCompleted();

  // The sequence a story counter selects: 0 opening, 1 between worlds, 2 ending.
  static int SequenceFor(int storyCount);

 private:
  void Leave();
  void ChooseSequence(int storyCount);
  void FillChapter(const StoryInfo& info);
  AudioSource* MenuMusic() const;
  void SetText(size_t index, const std::string& key);
};

// Relays the end of a story animation (an animation event on its object) to the controller.
class AnimationTrigger : public Component {
 public:
  Ptr<GameObject> StoryBoard;
  void InitialAnimationCompletedTrigger();
  void SecondaryAnimationCompleted();
  void FinalAnimationCompleted();
};

// Cycles three pictures on an animated figure, speed seconds of game time each.
class StoryBoardImageOrder : public Component {
 public:
  SpriteRef image1, image2, image3;
  float speed = 0.2f;
  void Start() override;

 private:
  Routine Cycle();
  void Show(const SpriteRef& s);
};

// StoryInfo entries in screen data: {"whichAnim": "TEXT_BUBBLE", "header": key, ...}.
template <>
struct EnumNames<StoryInfo::AnimationType> {
  static const std::vector<std::pair<std::string, StoryInfo::AnimationType>>& Get();
};
template <>
struct FieldTraits<StoryInfo> {
  static const char* Name() { return "story chapter"; }
  static void Read(const json& j, StoryInfo& out, LoadContext& ctx);
  static json Write(const StoryInfo& v, SaveContext& ctx);
};
