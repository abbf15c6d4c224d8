/*
 * Fills the notice popup's picture, size and message, and on closing hides it and sets the game
 * speed to 1. A setter whose reference is unset does nothing.
 */
#include "core/notification.h"

#include "core/app_manager.h"
#include "platform/services.h"

void PushNotification::ImageUpdate(const SpriteRef& newImage) {
  if (!referenceImageTransform) return;
  if (auto* image = referenceImageTransform->GetComponent<Image>()) image->sprite = newImage;
}

void PushNotification::WidthAndHeight(Vec2 widthheight) {
  if (!referenceImageTransform) return;
  // The flag picks the axis: true sets the width, false the height.
  referenceImageTransform->SetSizeWithCurrentAnchors(true, widthheight.x);
  referenceImageTransform->SetSizeWithCurrentAnchors(false, widthheight.y);
}

void PushNotification::InformationText(const std::string& information) {
  if (info) info->text = information;
}

void PushNotification::ResetTimeScale() {
  Time::SetTimeScale(1);
}

void PushNotification::Close() {
  gameObject->SetActive(false);
  ResetTimeScale();
}

void AppManager::NotificationDelivered(int notID) {
  gameObject->engine.services->analytics->DesignEvent("Notification Delivered : " +
                                                      std::to_string(notID));
}
