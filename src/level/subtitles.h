// Spoken lines: a subtitle panel at the bottom of the gameplay screen that shows a line for
// exactly the length of its voice clip. Any level object starts one with one class-wide call.
#pragma once

#include <string>

#include "platform/audio.h"
#include "platform/engine.h"

class SubTitleHandler : public Component {
 public:
  // The subtitle panel: a Text label (on it or a child) and a sound source that plays the clip.
  Ptr<GameObject> subTitle;

  static inline SubTitleHandler* instance = nullptr;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  // Shows the line for the clip's length. Does nothing visible when no handler is on screen.
  static void CallSubTitle(const std::string& subtitile, AudioClipPtr sound);
  void SubTitleCalls();
  // Waits the current line's length in game seconds, then hides the panel.
  Routine CloserLater();

  // State of the line last started (read by tests and the run report).
  static const std::string& currentText() { return subTitleText; }
  static float currentHideTime() { return requiredHideTime; }

 private:
  static inline std::string subTitleText;
  static inline AudioClipPtr clip;
  static inline float requiredHideTime = 0;
};

// The localized value of a key, or "string not found" when the key (or the manager) is missing.
std::string LocalizedValue(const std::string& key);

// "Plays the subtitle line with text key K and voice clip resource R": the localized text of
// key and the clip loaded by resource name (for example "sub_rat", "World_4_9").
void PlaySubTitle(const std::string& key, const std::string& clipName);
// The same with a text shown as it is in every language.
void PlaySubTitleText(const std::string& text, const std::string& clipName);
