// The notice popup of the gameplay screen: a picture and a message in a panel that pauses the
// game while it is open. The instruction controller fills and opens it; its close control
// hides the panel and calls ResetTimeScale.
#pragma once

#include <string>

#include "platform/engine.h"
#include "platform/ui.h"

class PushNotification : public Component {
 public:
  Ptr<RectTransform> referenceImageTransform;  // the picture (an Image on the same object)
  Ptr<Text> info;                              // the message

  void ImageUpdate(const SpriteRef& newImage);
  void WidthAndHeight(Vec2 widthheight);  // interface units
  void InformationText(const std::string& information);
  void ResetTimeScale();  // game speed back to 1; a speed-up from before is not restored
  void Close();           // the close control: hides the popup, then ResetTimeScale
};
