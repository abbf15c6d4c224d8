#include "menus/instructions.h"

#include "core/app_manager.h"
#include "core/notification.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "menus/category.h"

// ---- InitInstruction -------------------------------------------------------------------

void InitInstruction::OnEnable() {
  if (!firstEnable_) return;
  firstEnable_ = false;
  if (GameObject* panel = notificationPanel.get()) {
    notification = panel->GetComponent<PushNotification>();
    panel->SetActive(false);
  }
  btnFast = fasterButton;
  btnIdle = idleButton;
  btnHint = hintButton;
}

void InitInstruction::OnDestroy() {
  notification = nullptr;
  btnFast = btnIdle = btnHint = nullptr;
}

void InitInstruction::DisableFastButton() {
  if (btnFast) btnFast->interactable = false;
}

void InitInstruction::EnableFastButton() {
  if (btnFast) btnFast->interactable = true;
}

void InitInstruction::DisableButtonsFirstTime() {
  if (btnIdle) btnIdle->interactable = false;
  if (btnHint) btnHint->interactable = false;
}

void InitInstruction::EnableButtonsAfterTime() {
  if (btnIdle) btnIdle->interactable = true;
  if (btnHint) btnHint->interactable = true;
}

void InitInstruction::CallPushNotification(Vec2 imageScale, const SpriteRef& image,
                                           const std::string& information) {
  Time::SetTimeScale(0);
  if (AppManager::manager) AppManager::manager->CursorHandler(0);
  PushNotification* popup = notification.get();
  if (!popup) return;
  popup->ImageUpdate(image);
  popup->WidthAndHeight(imageScale);
  popup->InformationText(information);
  popup->gameObject->SetActive(true);
}

// ---- InstructionTrigger ----------------------------------------------------------------

void InstructionTrigger::OnEnable() {
  if (!firstEnable_) return;
  firstEnable_ = false;
  if (handIcon) handIcon->SetActive(false);
  if (disableSpeedButton) {
    InitInstruction::DisableFastButton();
    InitInstruction::DisableButtonsFirstTime();
  }
  if (enableButtons) InitInstruction::EnableButtonsAfterTime();
  enableInstruction = true;
  // The delay runs in game time, so a pause lengthens it.
  if (delayRequired)
    Invoke("Instruction", delayTime);
  else
    Instruction();
}

void InstructionTrigger::Instruction() {
  if (!enableInstruction || TurtleController::isTurtleDead) return;
  InitInstruction::CallPushNotification({iconSize_x, iconSize_y}, iconImage, MenuText(information));
  if (enableSpeedButton) InitInstruction::EnableFastButton();
  if (handIcon) handIcon->SetActive(true);
  enableInstruction = false;
}

// Tapping the trigger's object opens a delayed popup early, while the level runs normally.
void InstructionTrigger::OnMouseDown() {
  if (Time::timeScale() != 1 || LevelFinishHandler::levelFinished) return;
  if (TurtleController::isTurtleDead || !mouseClickRequired || !enableInstruction) return;
  Instruction();
  enableInstruction = false;
}
