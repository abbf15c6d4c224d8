#include "level/camera.h"

#include "core/app_manager.h"
#include "level/turtle.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/settings.h"

void CameraController::Start() {
  Camera* cam = GetComponent<Camera>();
  if (!cam) cam = Camera::main();
  if (!cam || Screen::height() <= 0) return;
  float a = static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
  if (a >= kWideAspect) {
    cam->orthographicSize = kHalfHeight;
    return;
  }
  // Narrower than 16:9: grow the view (and the backdrop) so the width stays 17.45 units.
  float f = kWideAspect / a;
  cam->orthographicSize = f * kHalfHeight;
  if (backgroundScale) backgroundScale->transform.SetLocalScale({f, f, f});
}

void BackgroundParallaxController::Update() {
  if (!controller || controller->turtleSpeed == 0) return;
  float d = Time::deltaTime() / controller->turtleSpeed;  // the turtle's own step this frame
  auto slide = [](const Ptr<GameObject>& layer, float dx) {
    if (layer) layer->transform.Translate({dx, 0, 0}, Space::Self);
  };
  slide(bg_front, -d * 0.125f);
  slide(bg_mid, -d / 9);
  slide(bg_back, d / 10);
  slide(bg_backwd, d / 20);
}

void World2ClimateController::Start() {
  bool fx = AppManager::manager ? AppManager::manager->FXSound()
                                : PlayerPrefs::GetInt(AppManager::FX_SOUND) == 0;
  if (fx && rainingSound) rainingSound->Play();
}

void World2ClimateController::Update() {
  // Shown with chance 1/200 and hidden with 19/200 each frame; otherwise left as it is.
  for (auto& lightning : lightnings) {
    if (Random::Range(0, 10) != 0) continue;
    bool show = Random::Range(0, 10) == 0 && Random::value() > 0.5f;
    if (lightning) lightning->SetActive(show);
  }
}
