// Registers every component type of this folder.
#include "app/game_register.h"
#include "menus/category.h"
#include "menus/instructions.h"
#include "menus/main_menu.h"
#include "menus/story.h"
#include "platform/registry.h"

namespace {

// The helpers in this namespace each register one group of component types. Every entry pairs a
// string with a member pointer, so renaming the C++ member leaves the string, and whatever refers
// to it by that string, unchanged.
void RegisterCategory(Registry& r) {
  // Screen controllers share Order::Controller; InitMainMenu, InitStoryBoard and InitInstruction
  // are registered the same way.
  r.Add<InitCategory>("InitCategory", Order::Controller)
      .Field("levelsContainer", &InitCategory::levelsContainer)
      .Field("notificationPanel", &InitCategory::notificationPanel)
      .Field("sceneName", &InitCategory::sceneName)
      .Field("levelCount", &InitCategory::levelCount)
      .Field("levelsBtns", &InitCategory::levelsBtns)
      .Field("worldInt", &InitCategory::worldInt)
      .Field("scrollCollected", &InitCategory::scrollCollected)
      .Field("scrollNotCollected", &InitCategory::scrollNotCollected)
      .Field("levelImages", &InitCategory::levelImages)
      .Field("UIButtonSound", &InitCategory::UIButtonSound)
      .Field("categoriesButtons", &InitCategory::categoriesButtons)
      .Field("cateImageColored", &InitCategory::cateImageColored)
      .Field("ps", &InitCategory::ps)
      .Field("completedLevel", &InitCategory::completedLevel)
      .Method("LevelSelection", &InitCategory::LevelSelection)
      .Method("StartAction", &InitCategory::StartAction)
      .Method("LoadLevel", &InitCategory::LoadLevel)
      .Method("LoadMainMenu", &InitCategory::LoadMainMenu)
      .Method("AudioPlay", &InitCategory::AudioPlay)
      .Doc("The selection screen's controller, on the object named \"Initializer\".");

  // Order::Late is what puts the tooltip behind WorldMapHandler, which runs in the default order;
  // in the same order as the points it could show their state one frame late. The fields ending in
  // _r, _g, _b and _a form three sets (inprogress, completed, locked), twelve entries in all, so a
  // further set needs four more lines here.
  r.Add<ToolTip>("ToolTip", Order::Late)
      .Field("hoverName", &ToolTip::hoverName)
      .Field("worldNameString", &ToolTip::worldNameString)
      .Field("isFirstScrollCollected", &ToolTip::isFirstScrollCollected)
      .Field("isFirstLevelCompleted", &ToolTip::isFirstLevelCompleted)
      .Field("scrlCount", &ToolTip::scrlCount)
      .Field("listener", &ToolTip::listener)
      .Field("toolTip", &ToolTip::toolTip)
      .Field("worldNameText", &ToolTip::worldNameText)
      .Field("worldStatus", &ToolTip::worldStatus)
      .Field("worldName", &ToolTip::worldName)
      .Field("scrollCount", &ToolTip::scrollCount)
      .Field("difficulty", &ToolTip::difficulty)
      .Field("worldHoverID", &ToolTip::worldHoverID)
      .Field("levelCompletionStatus", &ToolTip::levelCompletionStatus)
      .Field("isLastActiveWorld", &ToolTip::isLastActiveWorld)
      .Field("inprogress_r", &ToolTip::inprogress_r)
      .Field("inprogress_g", &ToolTip::inprogress_g)
      .Field("inprogress_b", &ToolTip::inprogress_b)
      .Field("inprogress_a", &ToolTip::inprogress_a)
      .Field("completed_r", &ToolTip::completed_r)
      .Field("completed_g", &ToolTip::completed_g)
      .Field("completed_b", &ToolTip::completed_b)
      .Field("completed_a", &ToolTip::completed_a)
      .Field("locked_r", &ToolTip::locked_r)
      .Field("locked_g", &ToolTip::locked_g)
      .Field("locked_b", &ToolTip::locked_b)
      .Field("locked_a", &ToolTip::locked_a)
      .Method("WorldExits", &ToolTip::WorldExits)
      .Doc("The world tooltip; runs after the world points so it follows them in the same frame.");

  // PointEnter and PointExit are registered by name so that they can be attached as handlers in
  // data. The order must stay ahead of the one ToolTip uses.
  r.Add<WorldMapHandler>("WorldMapHandler", Order::Default)
      .Field("toolTip", &WorldMapHandler::toolTip)
      .Field("worldCount", &WorldMapHandler::worldCount)
      .Field("nameWorld", &WorldMapHandler::nameWorld)
      .Field("levelCompleted", &WorldMapHandler::levelCompleted)
      .Field("lastActiveWorld", &WorldMapHandler::lastActiveWorld)
      .Field("activeWorld", &WorldMapHandler::activeWorld)
      .Method("PointEnter", &WorldMapHandler::PointEnter)
      .Method("PointExit", &WorldMapHandler::PointExit)
      .Doc("A world point; its object is named like the world's folder (\"World_3\").");
}

// Only what data may set or call by name is listed. Start and Update are overrides of Component
// and need no entry, and PercentLabel is a static helper for the code alone.
void RegisterMainMenu(Registry& r) {
  // Values given in data for textOn, textOff and lastKnownSliderValue do not last, because Start
  // assigns all three. langID is different: a value from 1 to 12 set in data counts as a pick, and
  // ApplyLangSettings would store it without a flag being clicked. The string "OpenNewURL" is also
  // compared in LinkNameOf, so both places have to change together. Of the two language handlers,
  // currentLanguage takes an id from 1 and LanguageFlagUpdater an index from 0: currentLanguage(3)
  // and LanguageFlagUpdater(2) mark the same flag.
  r.Add<InitMainMenu>("InitMainMenu", Order::Controller)
      .Field("musicSlider", &InitMainMenu::musicSlider)
      .Field("musicPercTxt", &InitMainMenu::musicPercTxt)
      .Field("fxSoundToggle", &InitMainMenu::fxSoundToggle)
      .Field("fxSoundToggleStatus", &InitMainMenu::fxSoundToggleStatus)
      .Field("uiSoundToggle", &InitMainMenu::uiSoundToggle)
      .Field("uiSoundToggleStatus", &InitMainMenu::uiSoundToggleStatus)
      .Field("fsToggleStatus", &InitMainMenu::fsToggleStatus)
      .Field("playStoreSlider", &InitMainMenu::playStoreSlider)
      .Field("lastKnownSliderValue", &InitMainMenu::lastKnownSliderValue)
      .Field("UIButtonSound", &InitMainMenu::UIButtonSound)
      .Field("langID", &InitMainMenu::langID)
      .Field("flagItems", &InitMainMenu::flagItems)
      .Field("langImge", &InitMainMenu::langImge)
      .Field("textOn", &InitMainMenu::textOn)
      .Field("textOff", &InitMainMenu::textOff)
      .Field("linkButtons", &InitMainMenu::linkButtons)
      .Method("LoadCategoriesMenu", &InitMainMenu::LoadCategoriesMenu)
      .Method("ExitGame", &InitMainMenu::ExitGame)
      .Method("OpenNewURL", &InitMainMenu::OpenNewURL)
      .Method("MusicSlider", &InitMainMenu::MusicSlider)
      .Method("FxSoundToggle", &InitMainMenu::FxSoundToggle)
      .Method("UISoundToggle", &InitMainMenu::UISoundToggle)
      .Method("PlayServiceSlider", &InitMainMenu::PlayServiceSlider)
      .Method("AudioPlay", &InitMainMenu::AudioPlay)
      .Method("currentLanguage", &InitMainMenu::currentLanguage)
      .Method("cancelLanguage", &InitMainMenu::cancelLanguage)
      .Method("ApplyLangSettings", &InitMainMenu::ApplyLangSettings)
      .Method("LanguageFlagUpdater", &InitMainMenu::LanguageFlagUpdater)
      .Doc("The main menu's controller. OpenNewURL takes a link name from data/services.json.");

  // Both methods switch the panel's own object, so the button that calls Show has to sit outside
  // the panel, where it can be clicked while the panel is inactive.
  r.Add<MenuPanel>("MenuPanel", Order::Default)
      .Method("Show", &MenuPanel::Show)
      .Method("Hide", &MenuPanel::Hide)
      .Doc("A panel that buttons open (Show) and close (Hide).");
}

// Covers the controller of the story screen and the two helper components that sit on its animated
// objects.
void RegisterStory(Registry& r) {
  // The order matters to the music fade: InitStoryBoard::Update relies on running after the
  // application manager has set its volume. The manager pointer, the volumes and the fade and
  // speed flags are left out because they are run-time state that Start or the member initializers
  // set up. faderAmount is listed, so data can give the fade a head start: with 0.5 the first
  // black frame has an alpha of 0.52. The entries of storyDetails are read and written through
  // FieldTraits<StoryInfo>, and their position is their meaning, since the story counter picks
  // them by index.
  r.Add<InitStoryBoard>("InitStoryBoard", Order::Controller)
      .Field("ps", &InitStoryBoard::ps)
      .Field("UIButtonSound", &InitStoryBoard::UIButtonSound)
      .Field("firstTimeAnimation", &InitStoryBoard::firstTimeAnimation)
      .Field("blackfader", &InitStoryBoard::blackfader)
      .Field("backgroundMusic", &InitStoryBoard::backgroundMusic)
      .Field("faderAmount", &InitStoryBoard::faderAmount)
      .Field("stories", &InitStoryBoard::stories)
      .Field("storyDetails", &InitStoryBoard::storyDetails)
      .Field("texts", &InitStoryBoard::texts)
      .Field("storyPicture", &InitStoryBoard::storyPicture)
      .Field("speedIcon", &InitStoryBoard::speedIcon)
      .Field("speedx", &InitStoryBoard::speedx)
      .Method("SkipButton", &InitStoryBoard::SkipButton)
      .Method("SpeedButton", &InitStoryBoard::SpeedButton)
      .Method("FirstTimeAnimationCompleted", &InitStoryBoard::FirstTimeAnimationCompleted)
      .Method("SecondaryAnimCompleted", &InitStoryBoard::SecondaryAnimCompleted)
      .Method("FinalAnimCompleted", &InitStoryBoard::FinalAnimCompleted)
      .Doc("The story screen's controller. storyDetails: one chapter per world 1..7.");

  // The method names here are the ones an animation event uses, and they differ from the
  // controller's: SecondaryAnimationCompleted passes on SecondaryAnimCompleted. The StoryBoard
  // field refers to the object that carries InitStoryBoard, not to the component.
  r.Add<AnimationTrigger>("AnimationTrigger", Order::Default)
      .Field("StoryBoard", &AnimationTrigger::StoryBoard)
      .Method("InitialAnimationCompletedTrigger",
              &AnimationTrigger::InitialAnimationCompletedTrigger)
      .Method("SecondaryAnimationCompleted", &AnimationTrigger::SecondaryAnimationCompleted)
      .Method("FinalAnimationCompleted", &AnimationTrigger::FinalAnimationCompleted)
      .Doc("On a story animation's object: its end events reach the story controller.");

  // No method is listed because Start launches the cycle by itself. Without a speed in data each
  // picture stays for 0.2 seconds.
  r.Add<StoryBoardImageOrder>("StoryBoardImageOrder", Order::Default)
      .Field("image1", &StoryBoardImageOrder::image1)
      .Field("image2", &StoryBoardImageOrder::image2)
      .Field("image3", &StoryBoardImageOrder::image3)
      .Field("speed", &StoryBoardImageOrder::speed)
      .Doc("Cycles three pictures on a figure, speed seconds each.");
}

// The controller and the triggers are separate types because they live in different places: one on
// the gameplay screen, the others in level layouts.
void RegisterInstructions(Registry& r) {
  // Only the per-object references are listed. The static members through which the triggers reach
  // the popup and the buttons belong to the class and cannot be filled from here.
  r.Add<InitInstruction>("InitInstruction", Order::Controller)
      .Field("notificationPanel", &InitInstruction::notificationPanel)
      .Field("fasterButton", &InitInstruction::fasterButton)
      .Field("idleButton", &InitInstruction::idleButton)
      .Field("hintButton", &InitInstruction::hintButton)
      .Doc("On the gameplay screen: the popup and the buttons that instructions lock.");

  // The flags all start as false and the icon size as 200 by 200, so a layout has to name only
  // what differs. firstEnable_ is private run-time state and stays out of the data. Instruction is
  // listed so that it can be called by name, while OnEnable and OnMouseDown are overrides of
  // Component.
  r.Add<InstructionTrigger>("InstructionTrigger", Order::Default)
      .Field("iconImage", &InstructionTrigger::iconImage)
      .Field("iconSize_x", &InstructionTrigger::iconSize_x)
      .Field("iconSize_y", &InstructionTrigger::iconSize_y)
      .Field("information", &InstructionTrigger::information)
      .Field("delayRequired", &InstructionTrigger::delayRequired)
      .Field("delayTime", &InstructionTrigger::delayTime)
      .Field("mouseClickRequired", &InstructionTrigger::mouseClickRequired)
      .Field("enableInstruction", &InstructionTrigger::enableInstruction)
      .Field("disableSpeedButton", &InstructionTrigger::disableSpeedButton)
      .Field("enableSpeedButton", &InstructionTrigger::enableSpeedButton)
      .Field("handIcon", &InstructionTrigger::handIcon)
      .Field("enableButtons", &InstructionTrigger::enableButtons)
      .Method("Instruction", &InstructionTrigger::Instruction)
      .Doc("An instruction popup of a level, opened once per level run.");
}

}  // namespace

// The one function here that is visible outside; the four helpers can be reached only through it.
// A new helper has to be called from this list, or its component types stay unknown to the
// registry.
void RegisterMenus(Registry& r) {
  RegisterCategory(r);
  RegisterMainMenu(r);
  RegisterStory(r);
  RegisterInstructions(r);
}
