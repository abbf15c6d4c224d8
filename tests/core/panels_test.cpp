// The achievements panel and the notice popup, built from their templates.
#include <nlohmann/json.hpp>

#include "core/achievements.h"
#include "core/localization.h"
#include "core/notification.h"
#include "core/player_data.h"
#include "core_test_util.h"
#include "platform/ui.h"
#include "support/harness.h"

using namespace core_test;
using nlohmann::json;

namespace {

// Gives each test its own world with the language texts loaded and a canvas to hold the panels.
// The localization object is built first because the templates' labels take their texts from it.
class Panels : public ::testing::Test {
 protected:
  void SetUp() override {
    w.BuildOne(LocalizationObject());
    canvas = w.BuildOne({{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}}}});
  }
  GameObject* Place(const std::string& name) {
    return w.engine().InstantiateTemplate(name, {}, 0, &canvas->transform);
  }
  // Inside the fixture this name hides the component type of the same name, so the tests write
  // ::Text when they mean the component.
  std::string Text(const std::string& key) {
    return LocalizationManager::instance->GetLocalizedValue(key);
  }
  TestWorld w;
  GameObject* canvas = nullptr;
};

struct Entry {
  Image* icon;
  ::Text* status;
};

// Finds the parts by position, so it depends on the child order in the template: the icon is child
// 0 of an entry, and the status is child 2 of its child 1. Reordering the template breaks this
// helper.
Entry EntryOf(AchievementHandler& h, int i) {
  GameObject* e = h.achievementPanels.at(i).get();
  return {e->transform.GetChild(0)->gameObject->GetComponent<Image>(),
          e->transform.GetChild(1)->GetChild(2)->gameObject->GetComponent<::Text>()};
}

}  // namespace

TEST_F(Panels, TheAchievementsPanelShowsWhatTheSaveFileHolds) {
  GameObject* panel = Place("AchievementsPanel");
  ASSERT_NE(panel, nullptr);
  auto* handler = panel->GetComponent<AchievementHandler>();
  // Checked with ASSERT because the loops below index the entries and image lists up to 16.
  ASSERT_EQ(handler->achievementPanels.size(), 17u);
  for (int i = 0; i < 17; ++i) {
    Entry e = EntryOf(*handler, i);
    EXPECT_EQ(e.icon->sprite, handler->unawardedImages[i]) << i;
    EXPECT_EQ(e.icon->color, handler->unawardedTint) << i;
    EXPECT_EQ(e.status->text, Text("ach_stat_notgot")) << i;
  }
  EXPECT_EQ(panel->transform.Find("Entries/Achievement_08/Info/Name")
                ->gameObject->GetComponent<::Text>()
                ->text,
            Text("ach_08_name"));

  PlayerData saved;
  // This record is separate from anything the panel holds, so the claim can reach a panel only
  // through the save file. ACH_08 has the value 7 and therefore belongs to entry 7.
  saved.AddAchieve(PlayerData::AchIDs::ACH_08);  // claims are saved at once
  EXPECT_EQ(EntryOf(*handler, 7).status->text, Text("ach_stat_notgot"));  // filled once

  // Only a newly placed panel reads the claim. Its entry 7 must show the awarded image, tint and
  // status, and the other sixteen must stay as they were.
  auto* fresh = Place("AchievementsPanel")->GetComponent<AchievementHandler>();
  for (int i = 0; i < 17; ++i) {
    const bool held = i == 7;
    Entry e = EntryOf(*fresh, i);
    EXPECT_EQ(e.icon->sprite, held ? fresh->awardedImages[i] : fresh->unawardedImages[i]) << i;
    EXPECT_EQ(e.icon->color, held ? fresh->awardedTint : fresh->unawardedTint) << i;
    EXPECT_EQ(e.status->text, Text(held ? "ach_stat_got" : "ach_stat_notgot")) << i;
  }
  EXPECT_TRUE(w.Errors().empty());
}

TEST_F(Panels, TheNoticePopupShowsItsContentAndResumesTheGameWhenClosed) {
  GameObject* popup = Place("NoticePopup");
  ASSERT_NE(popup, nullptr);
  EXPECT_FALSE(popup->activeSelf());  // starts hidden
  auto* note = popup->GetComponent<PushNotification>();

  // Opened while the game runs at double speed, as the instruction controller opens it.
  Time::SetTimeScale(2);
  // The speed goes from 2 to 0 before the popup opens, yet closing must give 1: the popup sets
  // normal speed and does not bring back the earlier one.
  Time::SetTimeScale(0);
  // The content is set while the popup is still inactive, so these setters must work before it is
  // shown, and activating it must not reset them.
  note->ImageUpdate(SpriteRef{"icon_hint"});
  note->WidthAndHeight({200, 150});
  note->InformationText("Tap the gate to open it.");
  popup->SetActive(true);
  w.Step();
  EXPECT_EQ(note->referenceImageTransform->GetComponent<Image>()->sprite.name, "icon_hint");
  EXPECT_EQ(note->referenceImageTransform->rectSize(), (Vec2{200, 150}));
  EXPECT_EQ(note->info->text, "Tap the gate to open it.");
  EXPECT_EQ(popup->transform.Find("Title")->gameObject->GetComponent<::Text>()->text,
            Text("note_title"));

  // The click goes through the UI by button name, so it also proves that the template connects the
  // button to the closing code.
  ASSERT_TRUE(w.engine().ui->ClickByName("OkButton"));
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_TRUE(w.Errors().empty());
}
