// Registers every component type of this folder.
#include "app/game_register.h"
#include "core/achievements.h"
#include "core/app_manager.h"
#include "core/localization.h"
#include "core/notification.h"
#include "core/startup.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/run_hooks.h"

namespace {

// A headless run has booted once the main menu is up; while the game has no main menu screen
// yet, once the first screen has asked for it.
bool BootDone(Engine& engine) {
  // An empty result means the screen file does not exist, so the second test decides.
  if (!engine.resources->FindFile("screens/MainMenu.json").empty())
    return engine.activeScreen() == "MainMenu";
  // Without a main menu screen the active screen can never become "MainMenu", so the request
  // itself has to count as the end of booting.
  return StartupManager::loadRequested;
}

}  // namespace

// Ties the components' fields and methods to text names. The names are separate strings, so
// renaming a member in C++ does not rename it here, and a member left out is not reachable through
// the registry entry.
void RegisterCore(Registry& r) {
  // The progress record and the two review flags are not registered: they are state of the running
  // game, and the record has its own save file.
  r.Add<AppManager>("AppManager", Order::Manager)
      .Field("resourcePath", &AppManager::resourcePath)
      .Field("levelneedtoLoad", &AppManager::levelneedtoLoad)
      .Field("bgAudio", &AppManager::bgAudio)
      .Field("cursorMode", &AppManager::cursorMode)
      .Field("cursorRipple", &AppManager::cursorRipple)
      .Field("circleAnim", &AppManager::circleAnim)
      .Field("baseCursor", &AppManager::baseCursor)
      .Field("onTurtleCursor", &AppManager::onTurtleCursor)
      .Field("thumbsUp", &AppManager::thumbsUp)
      .Field("worldID", &AppManager::worldID)
      .Method("CursorHandler", &AppManager::CursorHandler)
      .Method("SaveGameInfo", &AppManager::SaveGameInfo)
      .Method("StoryIndex", &AppManager::StoryIndex)
      .Method("AudioManager", &AppManager::AudioManager)
      .Method("LAGameStart", &AppManager::LAGameStart)
      .Method("LAGameComplete", &AppManager::LAGameComplete)
      .Method("NotificationDelivered", &AppManager::NotificationDelivered)
      .Method("RequestInAppReview", &AppManager::RequestInAppReview)
      .Method("InitCallback", &AppManager::InitCallback)
      .Doc(
          "The one application manager, on the first screen's object named \"AppManager\". "
          "bgAudio: the music source on the object's first child.");

  // Only the twelve files are fields; the language, the table and the ready flag are worked out by
  // the manager. A new language needs a field here, an enumerator in Languages, an entry in FileOf
  // and a higher kLanguageCount. WhichLanguage reads the stored setting, so that must be written
  // before the call.
  r.Add<LocalizationManager>("LocalizationManager", Order::Manager)
      .Field("englishData", &LocalizationManager::englishData)
      .Field("frenchData", &LocalizationManager::frenchData)
      .Field("italianData", &LocalizationManager::italianData)
      .Field("germanData", &LocalizationManager::germanData)
      .Field("spanishData", &LocalizationManager::spanishData)
      .Field("japaneseData", &LocalizationManager::japaneseData)
      .Field("chineseData", &LocalizationManager::chineseData)
      .Field("koreanData", &LocalizationManager::koreanData)
      .Field("polishData", &LocalizationManager::polishData)
      .Field("portugueseData", &LocalizationManager::portugueseData)
      .Field("russianData", &LocalizationManager::russianData)
      .Field("danishData", &LocalizationManager::danishData)
      .Method("WhichLanguage", &LocalizationManager::WhichLanguage)
      .Doc("The texts of the chosen language; its object carries the tag \"Local\".");
  // A label needs LocalizationManager::instance, which the manager sets in Awake.
  r.Add<LocalizedText>("LocalizedText").Field("key", &LocalizedText::key);

  r.Add<StartupManager>("StartupManager", Order::Controller)
      .Field("loadingAnim", &StartupManager::loadingAnim)
      .Method("LoadScene", &StartupManager::LoadScene);

  // The entries follow PlayerData::AchIDs, so entry 0 belongs to ACH_01 and entry 16 to ACH_17.
  r.Add<AchievementHandler>("AchievementHandler")
      .Field("achievementPanels", &AchievementHandler::achievementPanels)
      .Field("awardedImages", &AchievementHandler::awardedImages)
      .Field("unawardedImages", &AchievementHandler::unawardedImages)
      .Field("awardedTint", &AchievementHandler::awardedTint)
      .Field("unawardedTint", &AchievementHandler::unawardedTint)
      .Method("Refresh", &AchievementHandler::Refresh)
      .Method("ClosePanel", &AchievementHandler::ClosePanel)
      .Doc(
          "17 entries in achievement order; entry: child 0 icon Image, child 1 / child 2 "
          "status Text.");

  // Close already calls ResetTimeScale, so a control bound to Close needs no second call.
  // ImageUpdate and WidthAndHeight are not registered and are called from code.
  r.Add<PushNotification>("PushNotification")
      .Field("referenceImageTransform", &PushNotification::referenceImageTransform)
      .Field("info", &PushNotification::info)
      .Method("InformationText", &PushNotification::InformationText)
      .Method("ResetTimeScale", &PushNotification::ResetTimeScale)
      .Method("Close", &PushNotification::Close);

  GetRunHooks().bootDone = BootDone;
}
