// The achievements panel: one entry per achievement, showing which ones the saved record holds.
#pragma once

#include <vector>

#include "platform/engine.h"

class AchievementHandler : public Component {
 public:
  // In achievement order ACH_01..ACH_17. Each entry's first child holds the icon (an Image);
  // the third child of its second child holds the status text (a Text).
  std::vector<Ptr<GameObject>> achievementPanels;
  std::vector<SpriteRef> awardedImages;    // icon when held
  std::vector<SpriteRef> unawardedImages;  // icon when not held
  // Icon colours, so that one picture can serve for both states.
  Color awardedTint = Color::White();
  Color unawardedTint{0.4f, 0.4f, 0.4f, 0.8f};

  void OnEnable() override;
  // Fills every entry from the save file (the panel is filled once, when first shown).
  void Refresh();
  void ClosePanel();  // the panel's close control

 private:
  bool filled_ = false;
};
