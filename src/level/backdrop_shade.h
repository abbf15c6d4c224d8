// Dims the backdrop while the ghost chases: it multiplies the colour of the four backdrop
// layers instead of laying a translucent picture over the whole screen, which the renderer
// draws almost for free (it keeps tinted copies of large pictures).
#pragma once

#include <vector>

#include "platform/engine.h"
#include "platform/render.h"

class Registry;

// Sits under the chase layer, which sits under "Background": while enabled and active, the
// Background's children 0-3 (Sky, Far, Middle, Near) are drawn in their own colour times
// `color`; they get their own colours back when it is disabled, hidden or destroyed.
class BackdropShade : public Component {
 public:
  Color color{0.55f, 0.5f, 0.7f, 1};  // level data

  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Tinted {
    Ptr<SpriteRenderer> layer;
    Color own;     // its colour before the shade
    Color shaded;  // what the shade set
  };
  std::vector<Tinted> tinted_;

  void Restore();
};

// Registers BackdropShade.
void RegisterBackdropShade(Registry& r);
