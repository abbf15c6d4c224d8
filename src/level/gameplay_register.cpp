// Registration of the gameplay controller, scroll, hint, exit, result panel and subtitles, and
// the hooks through which headless runs open a level and read its outcome.
#include <nlohmann/json.hpp>

#include "core/app_manager.h"
#include "level/gameplay.h"
#include "level/level_exit.h"
#include "level/result_panel.h"
#include "level/subtitles.h"
#include "level/tags.h"
#include "level/turtle.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/run_hooks.h"

namespace {

// Null when no object has the player tag or the tagged one lacks the component; FillReport then
// falls back to stored values.
TurtleController* LiveTurtle(Engine& e) {
  GameObject* t = e.FindWithTag(Tags::Player);
  return t ? t->GetComponent<TurtleController>() : nullptr;
}

// Builds a JSON object from the name and value pairs, with the position as a two-number array.
// Rounding keeps reports short and steady: a coordinate of 1.23456 becomes 1.235 and a rotation of
// 45.67 becomes 45.7. isTurtleDead is static, so it is read from the class and not from this
// turtle.
nlohmann::json TurtleReport(const TurtleController& t) {
  Vec3 p = t.transform().position();
  return {{"position", {std::round(p.x * 1000.0) / 1000.0, std::round(p.y * 1000.0) / 1000.0}},
          {"rotation", std::round(t.transform().rotation() * 10.0) / 10.0},
          {"turtleSpeed", t.turtleSpeed},
          {"isExit", t.isExit},
          {"starCount", t.starCount},
          {"flipperCellCollect", t.flipperCellCollect},
          {"fliper", t.fliper},
          {"isIdle", t.isIdle},
          {"isTurtleDead", TurtleController::isTurtleDead}};
}

// The turtle as it was when the result panel started, for reports made after the screen left.
nlohmann::json lastTurtle;

// Prepares the manager as InitGamePlay::Awake expects it, then loads the world's screen. For world
// 3, level 7 it looks for screens/World_3.json, stores World_3 and 7, and Awake joins them to
// World_3/7. True means that the screen was requested, not that the level's layout exists: the
// level number is not checked here, and a layout that cannot be loaded sends InitGamePlay to the
// world map.
bool OpenLevel(Engine& e, int world, int level) {
  AppManager* m = AppManager::manager;
  std::string screen = "World_" + std::to_string(world);
  // Tested before anything is written, so a refused call leaves the manager and the previous
  // outcome as they were.
  if (!m || e.resources->FindFile("screens/" + screen + ".json").empty()) return false;
  m->resourcePath = screen;
  m->levelneedtoLoad = level;
  m->worldID = world;
  // These values are static and survive a screen change. Cleared here, they cannot pass the
  // previous level's result off as this one's, even if a report is made before the new screen has
  // started.
  Scroll::collectedThisRun = false;
  LevelFinishHandler::shownAt = -1;
  LevelFinishHandler::outcome = "running";
  LevelFinishHandler::outcomeStars = 0;
  // Becomes JSON null, which is what the report shows until a turtle has been found.
  lastTurtle = nullptr;
  e.LoadScreen(screen);
  return true;
}

// Can be called while the level runs or after its screen has gone. With a live turtle the snapshot
// is refreshed and the stars come from it; without one the last snapshot and outcomeStars are
// used.
void FillReport(Engine& e, nlohmann::json& report) {
  TurtleController* t = LiveTurtle(e);
  if (t) lastTurtle = TurtleReport(*t);
  report["outcome"] = LevelFinishHandler::outcome;
  report["stars"] = t ? t->starCount : LevelFinishHandler::outcomeStars;
  report["scroll"] = Scroll::collectedThisRun;
  report["turtle"] = lastTurtle;
}

double ResultShownFor(Engine& e) {
  if (LevelFinishHandler::shownAt < 0) return -1;
  return e.time.time - LevelFinishHandler::shownAt;
}

}  // namespace

void RegisterGameplayFamily(Registry& r) {
  // The strings are the names that screen data and messages use, so changing one breaks the data
  // wired to it, even if the C++ member keeps its name. State such as resourcePath and retryCount
  // is left out because Awake and Start work it out.
  r.Add<InitGamePlay>("InitGamePlay", Order::Controller)
      .Field("worldID", &InitGamePlay::worldID)
      .Field("playerTurtle", &InitGamePlay::playerTurtle)
      .Field("turtleController", &InitGamePlay::turtleController)
      .Field("levelInfo", &InitGamePlay::levelInfo)
      .Field("speedButtonswitch", &InitGamePlay::speedButtonswitch)
      .Field("speedButton", &InitGamePlay::speedButton)
      .Field("speedParticle", &InitGamePlay::speedParticle)
      .Field("audioBtnImg", &InitGamePlay::audioBtnImg)
      .Field("btnMute", &InitGamePlay::btnMute)
      .Field("btnUnMute", &InitGamePlay::btnUnMute)
      .Field("btnNormal", &InitGamePlay::btnNormal)
      .Field("btnPressed", &InitGamePlay::btnPressed)
      .Field("btnPauseImage", &InitGamePlay::btnPauseImage)
      .Field("btnPause", &InitGamePlay::btnPause)
      .Field("btnPlay", &InitGamePlay::btnPlay)
      .Field("pausePanel", &InitGamePlay::pausePanel)
      .Field("notificationPanel", &InitGamePlay::notificationPanel)
      .Field("idleController", &InitGamePlay::idleController)
      .Field("idleControllerSprite", &InitGamePlay::idleControllerSprite)
      .Field("hintButton", &InitGamePlay::hintButton)
      .Field("hintColImage", &InitGamePlay::hintColImage)
      .Field("worldEndWarning", &InitGamePlay::worldEndWarning)
      .Field("fourthWorldParticle", &InitGamePlay::fourthWorldParticle)
      .Field("UIButtonSound", &InitGamePlay::UIButtonSound)
      .Method("GamePause", &InitGamePlay::GamePause)
      .Method("Mute", &InitGamePlay::Mute)
      .Method("speedController", &InitGamePlay::speedController)
      .Method("IdleTurtleControl", &InitGamePlay::IdleTurtleControl)
      .Method("Restart", &InitGamePlay::Restart)
      .Method("MainMenu", &InitGamePlay::MainMenu)
      .Method("CategoriesMenu", &InitGamePlay::CategoriesMenu)
      .Method("ShowHintMenu", &InitGamePlay::ShowHintMenu)
      .Method("ResetTimeScale", &InitGamePlay::ResetTimeScale)
      .Method("LoadNextLevel", &InitGamePlay::LoadNextLevel)
      .Method("LoadMainMenu", &InitGamePlay::LoadMainMenu)
      .Method("LoadCategoriesMenu", &InitGamePlay::LoadCategoriesMenu)
      .Method("LoadStoryBoard", &InitGamePlay::LoadStoryBoard)
      .Method("DisableScrollButton", &InitGamePlay::DisableScrollButton)
      .Method("LevelFailed", &InitGamePlay::LevelFailed)
      .Method("AudioPlay", &InitGamePlay::AudioPlay)
      .Method("NextLevelLoadHandler", &InitGamePlay::NextLevelLoadHandler)
      .Doc("The gameplay screen's controller, on the object named \"Initializer\".");

  // Both fields are lists of stored calls. The component reads the pressed state of a control on
  // its own object, so it belongs beside one; without a control it never fires onPress.
  r.Add<HoldButton>("HoldButton", Order::Default)
      .Field("onPress", &HoldButton::onPress)
      .Field("onRelease", &HoldButton::onRelease)
      .Doc("Calls onPress when its control is pressed and onRelease when it is let go.");
  // No fields: the methods act on the object that carries the component, so it must sit on the
  // panel itself.
  r.Add<PanelSwitch>("PanelSwitch", Order::Default)
      .Method("Show", &PanelSwitch::Show)
      .Method("Hide", &PanelSwitch::Hide)
      .Method("HideAndResume", &PanelSwitch::HideAndResume)
      .Doc("Shows or hides its object from a control; HideAndResume also sets game speed 1.");

  // The volume is not a field because Update overwrites it from the music setting each frame.
  r.Add<WorldMusic>("WorldMusic", Order::Default)
      .Field("music", &WorldMusic::music)
      .Doc("Plays the world's music in place of the menu music while the screen is up.");

  // worldInt and levelInt must match the level that holds the scroll, since together they form its
  // id in the save file.
  r.Add<Scroll>("Scroll", Order::Default)
      .Field("worldInt", &Scroll::worldInt)
      .Field("levelInt", &Scroll::levelInt)
      .Field("WorldEndExit", &Scroll::WorldEndExit)
      .Method("WhenMouseDown", &Scroll::WhenMouseDown)
      .Method("ConfirmScrollCollection", &Scroll::ConfirmScrollCollection)
      .Doc("The level's scroll (tag \"Scroll\"): collected by a tap or a hint.");
  // LastScrollCollected is called by message from Scroll with the scroll's id, so its name has to
  // agree with the message constant.
  r.Add<WorldEndExit>("WorldEndExit", Order::Default)
      .Field("scroll", &WorldEndExit::scroll)
      .Field("isFinalLevel", &WorldEndExit::isFinalLevel)
      .Field("gameFinishTag", &WorldEndExit::gameFinishTag)
      .Method("LastScrollCollected", &WorldEndExit::LastScrollCollected)
      .Doc("The exit of a ninth level; its circle trigger opens once the turtle holds 3 stars.");
  r.Add<HintPanel>("HintPanel", Order::Default)
      .Field("hintCount", &HintPanel::hintCount)
      .Field("findScroll", &HintPanel::findScroll)
      .Method("FindScroll", &HintPanel::FindScroll)
      .Method("CancelDialog", &HintPanel::CancelDialog)
      .Method("ResetData", &HintPanel::ResetData)
      .Method("DataInformation", &HintPanel::DataInformation)
      .Doc("The hint dialog: spends one hint (\"HintCount\") to collect the level's scroll.");

  // shownAt, outcome and outcomeStars are static and not registered: InitGamePlay and the run
  // hooks share them without needing a panel object.
  r.Add<LevelFinishHandler>("LevelFinishHandler", Order::Default)
      .Field("stars", &LevelFinishHandler::stars)
      .Field("trophy", &LevelFinishHandler::trophy)
      .Field("trophys", &LevelFinishHandler::trophys)
      .Field("title", &LevelFinishHandler::title)
      .Field("nextBtn", &LevelFinishHandler::nextBtn)
      .Field("winAudio", &LevelFinishHandler::winAudio)
      .Field("lossAudio", &LevelFinishHandler::lossAudio)
      .Field("green", &LevelFinishHandler::green)
      .Field("red", &LevelFinishHandler::red)
      .Field("scrollIcon", &LevelFinishHandler::scrollIcon)
      .Field("scrollMiss", &LevelFinishHandler::scrollMiss)
      .Field("scrollGot", &LevelFinishHandler::scrollGot)
      .Field("scrollText", &LevelFinishHandler::scrollText)
      .Method("DisableNextButton", &LevelFinishHandler::DisableNextButton)
      .Doc("The result panel: fills itself from the turtle's state when first shown.");

  r.Add<SubTitleHandler>("SubTitleHandler", Order::Manager)
      .Field("subTitle", &SubTitleHandler::subTitle)
      .Method("SubTitleCalls", &SubTitleHandler::SubTitleCalls)
      .Doc("Owns the subtitle panel; a line stays for its voice clip's length.");

  // Taken by reference, so the assignments reach the shared hooks and not a copy. The three
  // functions have internal linkage, and these pointers are how code elsewhere calls them.
  auto& hooks = GetRunHooks();
  hooks.openLevel = OpenLevel;
  hooks.fillReport = FillReport;
  hooks.resultShownFor = ResultShownFor;
}
