// Instruction popups of the first levels: InitInstruction on the gameplay screen gives the
// triggers class-wide access to the notice popup and to the speed, idle and hint buttons;
// InstructionTrigger, placed in a level layout, opens one popup once per level run.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

class PushNotification;

class InitInstruction : public Component {
 public:
  Ptr<GameObject> notificationPanel;  // carries the PushNotification
  Ptr<Button> fasterButton, idleButton, hintButton;

  // Set when the controller is first enabled, before the level layout is loaded.
  static inline Ptr<PushNotification> notification;
  static inline Ptr<Button> btnFast, btnIdle, btnHint;

  void OnEnable() override;
  void OnDestroy() override;

  static void DisableFastButton();
  static void EnableFastButton();
  static void DisableButtonsFirstTime();
  static void EnableButtonsAfterTime();
  // Stops the game, resets the cursor, fills the popup and shows it.
  static void CallPushNotification(Vec2 imageScale, const SpriteRef& image,
                                   const std::string& information);

 private:
  bool firstEnable_ = true;
};

class InstructionTrigger : public Component {
 public:
  SpriteRef iconImage;
  float iconSize_x = 200, iconSize_y = 200;
  std::string information;  // localization key of the popup's text
  bool delayRequired = false;
  float delayTime = 0;
  bool mouseClickRequired = false;
  bool enableInstruction = false;  // still due
  bool disableSpeedButton = false;
  bool enableSpeedButton = false;
  Ptr<GameObject> handIcon;
  bool enableButtons = false;

  void OnEnable() override;
  void OnMouseDown() override;
  void Instruction();

 private:
  bool firstEnable_ = true;
};
