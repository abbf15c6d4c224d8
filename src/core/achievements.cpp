/*
 * Fills the achievements panel from the saved record. OnEnable calls Refresh the first time the
 * panel is shown, and Refresh sets the icon, tint and status text of each entry according to
 * whether the record holds it.
 */
#include "core/achievements.h"

#include "core/localization.h"
#include "core/player_data.h"
#include "core/save_codec.h"
#include "platform/log.h"
#include "platform/ui.h"

namespace {

// Without a localization manager the key itself is shown.
std::string Localized(const std::string& key) {
  auto* loc = LocalizationManager::instance;
  return loc ? loc->GetLocalizedValue(key) : key;
}

template <class T>
T* ChildComponent(GameObject* obj, int index) {
  // Accepting a null object lets Refresh chain lookups without testing each level of children.
  if (!obj || index >= obj->transform.childCount()) return nullptr;
  return obj->transform.GetChild(index)->gameObject->GetComponent<T>();
}

}  // namespace

void AchievementHandler::OnEnable() {
  if (filled_) return;
  filled_ = true;
  Refresh();
}

void AchievementHandler::Refresh() {
  // A fresh copy of the saved record: claims of this run show once they are saved, which
  // AddAchieve does at once.
  PlayerData record;
  // If loading throws or gives no record, the empty record above stays and every entry shows as
  // not held.
  try {
    if (auto saved = PlayerData::LoadGame()) record = *saved;
  } catch (const PlayerData::LoadError& e) {
    Log::Error(std::string("achievements: ") + e.what() + "; showing none as held");
  }
  const std::string got = Localized("ach_stat_got");
  const std::string notGot = Localized("ach_stat_notgot");
  // The index serves as both achievement id and panel position, so the panels must be in id order.
  for (int i = 0; i < kAchievementCount; ++i) {
    if (i >= static_cast<int>(achievementPanels.size())) break;
    GameObject* entry = achievementPanels[i].get();
    if (!entry) continue;
    const bool held = record.isAchieveClaimed(static_cast<PlayerData::AchIDs>(i));
    const auto& icons = held ? awardedImages : unawardedImages;
    if (auto* icon = ChildComponent<Image>(entry, 0)) {
      // With fewer icons than entries, the rest keep their present picture and change only their
      // tint.
      if (i < static_cast<int>(icons.size())) icon->sprite = icons[i];
      icon->color = held ? awardedTint : unawardedTint;
    }
    GameObject* info =
        entry->transform.childCount() > 1 ? entry->transform.GetChild(1)->gameObject : nullptr;
    if (auto* status = ChildComponent<Text>(info, 2)) status->text = held ? got : notGot;
  }
}

// Only hides the panel. filled_ stays set, so showing it again does not refill it.
void AchievementHandler::ClosePanel() {
  gameObject->SetActive(false);
}
