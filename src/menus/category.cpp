#include "menus/category.h"

#include <algorithm>

#include "core/app_manager.h"
#include "core/localization.h"
#include "core/settings_keys.h"
#include "core/startup.h"
#include "platform/device.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/settings.h"

PlayerData ReadSavedRecord() {
  try {
    if (auto record = PlayerData::LoadGame()) return *record;
  } catch (const std::exception& e) {
    Log::Error(std::string("cannot read the save file, showing no progress: ") + e.what());
  }
  return PlayerData{};
}

std::string MenuText(const std::string& key) {
  if (!LocalizationManager::instance) return "string not found";
  return LocalizationManager::instance->GetLocalizedValue(key);
}

namespace {

Image* ImageOf(Button* b) {
  if (!b) return nullptr;
  if (auto* img = dynamic_cast<Image*>(b->targetGraphic.get())) return img;
  return b->GetComponent<Image>();
}

Image* FirstChildImage(GameObject* o) {
  if (!o || o->children.empty()) return nullptr;
  return o->children[0]->GetComponent<Image>();
}

bool UiSoundOn() {
  return AppManager::manager && AppManager::manager->UISound();
}

}  // namespace

// ---- InitCategory ----------------------------------------------------------------------

void InitCategory::Start() {
  if (Time::timeScale() == 0) Time::SetTimeScale(1);
  playerData = ReadSavedRecord();

  int opened = std::min(PlayerPrefs::GetInt(WORLD_VALUE), 8);
  for (int w = 1; w <= opened; ++w) ColourWorldButton(w);

  if (!gameObject->engine.device->IsNetworkReachable()) ShowNotice("conxn_internet");

  if (ps) {
    ps->Simulate(15);
    ps->Play();
  }

  PlayerPrefs::SetInt(RETRY_COUNT, 0);

  // A world-end story started from gameplay asks the store for a review on the next visit.
  if (!PlayerPrefs::HasKey(LAST_LEVEL_PLAY)) PlayerPrefs::SetInt(LAST_LEVEL_PLAY, 0);
  completedLevel = PlayerPrefs::GetInt(LAST_LEVEL_PLAY) == 1;
  if (completedLevel) {
    if (AppManager* m = AppManager::manager) gameObject->engine.StartRoutine(m, m->RequestReview());
    PlayerPrefs::SetInt(LAST_LEVEL_PLAY, 0);
  }
}

void InitCategory::LevelSelection(int catIndex) {
  worldInt = catIndex;
  // The save file is read again at every tap: a world opens once the scrolls are saved.
  bool open =
      catIndex == 1 || static_cast<int>(ReadSavedRecord().scrollID.size()) >= 9 * catIndex - 9;
  if (!open) {
    ShowNotice("stat_collscrl");
    return;
  }
  OpenWorld(catIndex);
}

void InitCategory::OpenWorld(int world) {
  if (levelsContainer) levelsContainer->SetActive(true);
  if (PlayerPrefs::GetInt(WORLD_VALUE) < world) {
    PlayerPrefs::SetInt(WORLD_VALUE, world);
    ColourWorldButton(world);
  }
  sceneName = "World_" + std::to_string(world);
  // The panel is refreshed here, with the world and its folder already chosen.
  StartAction();
}

void InitCategory::StartAction() {
  const std::string world = std::to_string(worldInt);
  for (int k = 1; k <= static_cast<int>(levelsBtns.size()) && k <= 9; ++k) {
    Button* b = levelsBtns[k - 1].get();
    if (!b) continue;
    // Level 1 keeps the state the screen gives it; the others follow their predecessor.
    if (k >= 2) b->interactable = playerData.isLevelCompleted(sceneName, k - 1);
    bool open = b->interactable;
    bool done = playerData.isLevelCompleted(sceneName, k);
    size_t look = open && done ? 0 : (open != done ? 1 : 2);
    if (Image* img = ImageOf(b); img && look < levelImages.size()) img->sprite = levelImages[look];
    if (Image* icon = FirstChildImage(b->gameObject)) {
      bool got = playerData.isScrollExist(world + std::to_string(k));
      icon->sprite = got ? scrollCollected : scrollNotCollected;
    }
  }
}

void InitCategory::LoadLevel(int level) {
  if (sceneName.empty()) return;  // no world opened yet
  levelCount = level;
  // Handed over at once as well, so the gameplay screen sees the choice however frames run.
  if (AppManager* m = AppManager::manager) {
    m->levelneedtoLoad = levelCount;
    m->resourcePath = sceneName;
    m->worldID = worldInt;
  }
  gameObject->engine.LoadScreen(sceneName);
}

void InitCategory::LoadMainMenu() {
  gameObject->engine.StartRoutine(this, DelaySceneLoaderMenu(this, UIButtonSound, "MainMenu"));
}

void InitCategory::AudioPlay() {
  if (UiSoundOn() && UIButtonSound) UIButtonSound->Play();
}

void InitCategory::ColourWorldButton(int world) {
  if (world < 1 || world > static_cast<int>(categoriesButtons.size())) return;
  if (world > static_cast<int>(cateImageColored.size())) return;
  if (Image* img = ImageOf(categoriesButtons[world - 1].get()))
    img->sprite = cateImageColored[world - 1];
}

void InitCategory::ShowNotice(const std::string& key) {
  GameObject* panel = notificationPanel.get();
  if (!panel) return;
  if (!panel->children.empty() && !panel->children[0]->children.empty())
    if (auto* t = panel->children[0]->children[0]->GetComponent<Text>()) t->text = MenuText(key);
  panel->SetActive(true);
}

// ---- ToolTip ---------------------------------------------------------------------------

void ToolTip::Start() {
  if (toolTip) toolTip->SetActive(false);
}

void ToolTip::WorldEnters(bool levelStatus, bool lastActive) {
  levelCompletionStatus = levelStatus;
  isLastActiveWorld = lastActive;
  listener = true;
}

void ToolTip::WorldExits() {
  listener = false;
}

void ToolTip::Update() {
  if (!toolTip) return;
  if (!listener) {
    toolTip->SetActive(false);
    return;
  }
  if (Camera* cam = Camera::main()) {
    Vec3 p = cam->ScreenToWorldPoint(Input::mousePosition());
    toolTip->transform.SetPosition({p.x, p.y, 0});
  }
  Fill();
  toolTip->SetActive(true);
}

void ToolTip::Fill() {
  if (worldNameText) worldNameText->text = hoverName;
  if (worldName) worldName->text = worldNameString;

  std::string status, scrolls;
  Color colour;
  const std::string label = MenuText("stat_scrls");
  if (!levelCompletionStatus && !isLastActiveWorld) {
    status = MenuText("stat_locked");
    colour = {locked_r, locked_g, locked_b, locked_a};
    scrolls = label + " : 0/9";
  } else if (isLastActiveWorld) {
    status = MenuText("stat_prog");
    colour = {inprogress_r, inprogress_g, inprogress_b, inprogress_a};
    bool counting = isFirstLevelCompleted && isFirstScrollCollected;
    scrolls = counting ? label + " :" + std::to_string(scrlCount) + "/9" : label + " : 0/9";
  } else {
    status = MenuText("stat_comp");
    colour = {completed_r, completed_g, completed_b, completed_a};
    scrolls = label + " : 9/9";
  }
  if (worldStatus) {
    worldStatus->text = status;
    worldStatus->color = colour;
  }
  if (scrollCount) scrollCount->text = scrolls;
  if (difficulty) {
    const char* key = worldHoverID <= 3   ? "stat_easy"
                      : worldHoverID <= 6 ? "stat_med"
                                          : "stat_hard";
    difficulty->text = MenuText(key);
  }
}

// ---- WorldMapHandler -------------------------------------------------------------------

void WorldMapHandler::Start() {
  // The badge reacts only where its picture is at least 0.3 opaque.
  if (auto* img = GetComponent<Image>()) img->alphaHitTestMinimumThreshold = 0.3f;
  levelCompleted = false;
  data = ReadSavedRecord();
  activeWorld = PlayerPrefs::GetInt(WORLD_VALUE);
}

// The interface reports no pointer entry or exit to components, so the point watches the
// pointer itself: it counts as entered while the topmost control under the pointer is the
// point or one of its children (a panel in front of the map hides it).
bool WorldMapHandler::PointerOnPoint() const {
  Component* hit = gameObject->engine.ui->HitTest(Input::mousePosition(), false);
  for (GameObject* o = hit ? hit->gameObject : nullptr; o; o = o->parent)
    if (o == gameObject) return true;
  return false;
}

void WorldMapHandler::Update() {
  bool on = PointerOnPoint();
  if (on == hovered_) return;
  hovered_ = on;
  if (on)
    PointEnter();
  else
    PointExit();
}

void WorldMapHandler::OnDisable() {
  if (!hovered_) return;
  hovered_ = false;
  PointExit();
}

void WorldMapHandler::PointEnter() {
  ToolTip* tip = toolTip.get();
  if (!tip) return;
  const int w = worldCount;
  const int s = static_cast<int>(data.scrollID.size());
  tip->isFirstLevelCompleted = data.isLevelCompleted(worldstring + std::to_string(w), 1);
  tip->isFirstScrollCollected = s >= 9 * w - 8;
  tip->hoverName = MenuText("gp_world") + "_" + std::to_string(w);
  tip->worldNameString = MenuText("stat_name") + " : " + MenuText(nameWorld);
  levelCompleted = data.isCombWorlds(gameObject->name);
  lastActiveWorld = w == activeWorld;
  tip->WorldEnters(levelCompleted, lastActiveWorld);
  tip->scrlCount = digSum(s);
  tip->worldHoverID = w;
}

void WorldMapHandler::PointExit() {
  if (toolTip) toolTip->WorldExits();
}

int WorldMapHandler::digSum(int n) {
  if (n == 0) return 0;
  int r = n % 9;
  return r == 0 ? 9 : r;
}
