/*
 * Plays one of three animated sequences picked by the saved story counter, then hands over to the
 * selection screen. Start chooses and fills the sequence, Update runs the music and black fades,
 * and the skip button and the animation ends all go through Leave, which starts the loading and
 * turns the music fade around. Animation events arrive through AnimationTrigger, which calls the
 * controller by method name. Chapter texts come from screen data through the StoryInfo traits, and
 * a separate small component cycles pictures on a figure.
 */
#include "menus/story.h"

#include <algorithm>

#include "core/app_manager.h"
#include "core/startup.h"
#include "menus/category.h"
#include "platform/settings.h"

namespace {

constexpr float kFastStory = 4;
// The steps count frames, not seconds, so the frame rate decides how long a fade lasts: a volume
// of 0.5 needs about 50 frames to reach silence, and so does the black picture to become opaque.
constexpr float kVolumeStep = 0.01f;  // per frame
constexpr float kFadeStep = 0.02f;    // per frame

}  // namespace

// ---- StoryInfo in data -----------------------------------------------------------------

const std::vector<std::pair<std::string, StoryInfo::AnimationType>>&
EnumNames<StoryInfo::AnimationType>::Get() {
  using T = StoryInfo::AnimationType;
  // Built once on first use and returned by reference. A new layout needs its name here and a case
  // in FillChapter.
  static const std::vector<std::pair<std::string, T>> v = {
      {"TEXT_ONLY", T::TEXT_ONLY},
      {"TEXT_BUBBLE", T::TEXT_BUBBLE},
      {"TEXT_TEXT_BUBBLE", T::TEXT_TEXT_BUBBLE}};
  return v;
}

void FieldTraits<StoryInfo>::Read(const json& j, StoryInfo& out, LoadContext& ctx) {
  if (!j.is_object()) {
    ctx.Error("expected a chapter {\"whichAnim\", \"header\", \"bubbleText\", \"footer\"}");
    // The chapter keeps the values it came with, as does any field whose key is absent below.
    return;
  }
  for (auto& [key, value] : j.items()) {
    if (key == "whichAnim")
      FieldTraits<StoryInfo::AnimationType>::Read(value, out.whichAnim, ctx);
    else if (key == "header")
      FieldTraits<std::string>::Read(value, out.header, ctx);
    else if (key == "bubbleText")
      FieldTraits<std::string>::Read(value, out.bubbleText, ctx);
    else if (key == "footer")
      FieldTraits<std::string>::Read(value, out.footer, ctx);
    else if (key == "closing")
      FieldTraits<std::string>::Read(value, out.closing, ctx);
    else if (key == "picture")
      FieldTraits<SpriteRef>::Read(value, out.picture, ctx);
    else if (key != "comment")
      ctx.Error("unknown chapter field \"" + key + "\"");
  }
}

json FieldTraits<StoryInfo>::Write(const StoryInfo& v, SaveContext& ctx) {
  return {{"whichAnim", FieldTraits<StoryInfo::AnimationType>::Write(v.whichAnim, ctx)},
          {"header", v.header},
          {"bubbleText", v.bubbleText},
          {"footer", v.footer},
          {"closing", v.closing},
          {"picture", v.picture.name}};
}

// ---- InitStoryBoard --------------------------------------------------------------------

void InitStoryBoard::Start() {
  Screen::SetNeverSleep(true);
  // The animations would stand still if a paused game had left the time scale at 0.
  if (Time::timeScale() == 0) Time::SetTimeScale(1);
  if (backgroundMusic) backgroundMusic->volume = PlayerPrefs::GetFloat(AppManager::BG_MUSIC);
  if (ps) {
    ps->Simulate(20);
    ps->Play();
  }

  manager = AppManager::manager;
  AudioSource* music = MenuMusic();
  float v = music ? music->volume : 0;
  currentVolume = v;
  minVolume = 0;
  // The volume found on entry is the ceiling of the later fade-in, so the music returns to about
  // its old level. Without a music player all of these stay 0.
  maxVolume = v;
  reduceVolume = true;

  if (blackfader) {
    blackfader->SetActive(false);
    if (auto* img = blackfader->GetComponent<Image>()) img->color = {0, 0, 0, 0};
  }
  ChooseSequence(ReadSavedRecord().storyCount);
}

int InitStoryBoard::SequenceFor(int storyCount) {
  // Counters up to 1 give the opening, 2 to 8 the seven chapters, and 9 or more the ending.
  if (storyCount < 2) return 0;
  return storyCount <= 8 ? 1 : 2;
}

void InitStoryBoard::ChooseSequence(int storyCount) {
  const int shown = SequenceFor(storyCount);
  for (size_t i = 0; i < stories.size(); ++i)
    if (stories[i] && static_cast<int>(i) != shown) stories[i]->SetActive(false);
  // Shown before it is filled: the animator takes its parameters when it wakes.
  if (shown < static_cast<int>(stories.size()) && stories[shown]) stories[shown]->SetActive(true);
  if (shown != 1) return;
  // Only counters from 2 to 8 get this far, so the subtraction cannot wrap: 2 gives chapter 0 and
  // 8 gives chapter 6. If the list is shorter, the screen keeps its own texts.
  size_t chapter = static_cast<size_t>(storyCount - 2);
  if (chapter < storyDetails.size()) FillChapter(storyDetails[chapter]);
}

void InitStoryBoard::FillChapter(const StoryInfo& info) {
  using T = StoryInfo::AnimationType;
  // Both flags are written to the animator below, also when false, so TEXT_ONLY switches off both
  // bubble layouts.
  bool bubble = false, textBubble = false;
  switch (info.whichAnim) {
    case T::TEXT_ONLY:
      SetText(0, info.header);
      break;
    case T::TEXT_BUBBLE:
      SetText(0, info.header);
      SetText(2, info.bubbleText);
      bubble = true;
      break;
    case T::TEXT_TEXT_BUBBLE:
      SetText(0, info.header);
      SetText(1, info.footer);
      SetText(2, info.bubbleText);
      textBubble = true;
      break;
    default:
      return;  // an unknown layout leaves the chapter as the screen gives it
  }
  if (!info.closing.empty()) SetText(3, info.closing);
  if (storyPicture && !info.picture.empty()) storyPicture->sprite = info.picture;
  if (stories.size() > 1 && stories[1])
    if (auto* anim = stories[1]->GetComponent<Animator>()) {
      anim->SetBool("TextBubble", bubble);
      anim->SetBool("TextTextBubble", textBubble);
    }
}

void InitStoryBoard::SetText(size_t index, const std::string& key) {
  // A slot that is missing or not assigned is skipped, so a screen may leave out texts it does not
  // use.
  if (index < texts.size() && texts[index]) texts[index]->text = MenuText(key);
}

// The application's music player: the sound source on the first child of the manager's object.
AudioSource* InitStoryBoard::MenuMusic() const {
  if (!manager || manager->gameObject->children.empty()) return nullptr;
  return manager->gameObject->children[0]->GetComponent<AudioSource>();
}

void InitStoryBoard::Update() {
  // The menu music fades out while the story plays and back in while the next screen loads.
  // This runs after the manager's own volume step, so the fade wins within the frame.
  if (reduceVolume && currentVolume >= minVolume)
    currentVolume -= kVolumeStep;
  else if (!reduceVolume && currentVolume <= maxVolume)
    currentVolume += kVolumeStep;
  // The checks above allow one step beyond the limit, for example from 0 to -0.01; the clamp keeps
  // what the player receives within 0 to 1.
  if (AudioSource* music = MenuMusic()) music->volume = std::clamp(currentVolume, 0.0f, 1.0f);

  // Only SkipButton requests the black fade; when an animation runs to its end, the screen changes
  // without it.
  if (blackfaderReq && blackfader) {
    if (faderAmount <= 1) faderAmount += kFadeStep;
    if (auto* img = blackfader->GetComponent<Image>()) img->color = {0, 0, 0, faderAmount};
  }
}

void InitStoryBoard::Leave() {
  gameObject->engine.StartRoutine(this, DelaySceneLoaderStory(this, UIButtonSound, "CategoryMenu"));
  // From the next Update on, the volume climbs back towards maxVolume while the routine is under
  // way.
  reduceVolume = false;
}

void InitStoryBoard::SkipButton() {
  Leave();
  if (blackfader) blackfader->SetActive(true);
  blackfaderReq = true;
}

void InitStoryBoard::SpeedButton() {
  isSpeed = !isSpeed;
  // The sequence is worked out again from the saved record, so the speed goes to the animator of
  // the sequence that the counter selects now.
  story = SequenceFor(ReadSavedRecord().storyCount);
  const float speed = isSpeed ? kFastStory : 1;
  if (story < static_cast<int>(stories.size()) && stories[story])
    if (auto* anim = stories[story]->GetComponent<Animator>()) {
      anim->SetFloat("speeder", speed);
      // States play at a fixed speed in this engine; the animator's own speed carries it.
      anim->speed = speed;
    }
  // The icon shows the current state: entry 0 while sped up, entry 1 at normal speed.
  size_t icon = isSpeed ? 0 : 1;
  if (speedIcon && icon < speedx.size()) speedIcon->sprite = speedx[icon];
}

void InitStoryBoard::FirstTimeAnimationCompleted() {
  Leave();
  // Of the three end handlers this is the only one that changes the story counter, and it needs
  // both the flag and the manager found in Start.
  if (firstTimeAnimation && manager) manager->StoryIndex(1);
}

void InitStoryBoard::SecondaryAnimCompleted() {
  Leave();
}
void InitStoryBoard::FinalAnimCompleted() {
  Leave();
}

// ---- AnimationTrigger ------------------------------------------------------------------

void AnimationTrigger::InitialAnimationCompletedTrigger() {
  // The target is found by its name as a string, so renaming the controller's method means
  // changing this text too; the compiler does not notice a mismatch.
  if (StoryBoard) StoryBoard->SendMessage("FirstTimeAnimationCompleted");
}

void AnimationTrigger::SecondaryAnimationCompleted() {
  if (StoryBoard) StoryBoard->SendMessage("SecondaryAnimCompleted");
}

void AnimationTrigger::FinalAnimationCompleted() {
  if (StoryBoard) StoryBoard->SendMessage("FinalAnimCompleted");
}

// ---- StoryBoardImageOrder --------------------------------------------------------------

void StoryBoardImageOrder::Start() {
  gameObject->engine.StartRoutine(this, Cycle());
}

// The loop has no exit of its own. At the default speed of 0.2 a full round of three pictures
// takes 0.6 seconds.
Routine StoryBoardImageOrder::Cycle() {
  for (;;) {
    const float wait = speed;  // a new speed counts from the next round
    Show(image1);
    co_await WaitSeconds(wait);
    Show(image2);
    co_await WaitSeconds(wait);
    Show(image3);
    co_await WaitSeconds(wait);
  }
}

void StoryBoardImageOrder::Show(const SpriteRef& s) {
  // A SpriteRenderer takes precedence, and an Image is used only where there is none; with
  // neither, the call does nothing.
  if (auto* sr = GetComponent<SpriteRenderer>())
    sr->sprite = s;
  else if (auto* img = GetComponent<Image>())
    img->sprite = s;
}
