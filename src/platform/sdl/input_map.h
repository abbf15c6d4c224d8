// SDL events as the engine's raw input: screen pixels with the origin at the bottom-left,
// mouse buttons 0 (left), 1 (right), 2 (middle), and the first finger down acting as the
// primary button.
#pragma once

#include <SDL2/SDL_events.h>

#include <map>
#include <string>
#include <vector>

#include "platform/input.h"

class InputMap {
 public:
  // windowW/H: the window in the units of mouse events; pixelW/H: its drawing surface.
  void SetSize(int windowW, int windowH, int pixelW, int pixelH);
  // Appends what the event means to out; events that are not input append nothing.
  void Translate(const SDL_Event& e, std::vector<RawInputEvent>& out);
  static std::string KeyName(SDL_Keycode key);  // "" for keys the game does not use

 private:
  Vec2 FromWindow(float x, float y) const;
  Vec2 FromTouch(float nx, float ny) const;
  int FingerIndex(SDL_FingerID id);

  int windowW_ = 1, windowH_ = 1, pixelW_ = 1, pixelH_ = 1;
  std::map<SDL_FingerID, int> fingers_;
  int nextFinger_ = 0;
  bool hasPrimary_ = false;
  SDL_FingerID primary_ = 0;
};
