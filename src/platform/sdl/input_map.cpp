/*
 * Turns one SDL event at a time into zero or more raw input events appended to the caller's list.
 * Mouse and finger positions are first scaled to drawing-surface pixels and flipped to y up, using
 * the sizes last given to SetSize. Finger events also update state kept between calls: a small
 * number for each finger, and which finger currently acts as the pointer.
 */
#include "platform/sdl/input_map.h"

#include <SDL2/SDL_touch.h>

#include <algorithm>

// Sizes below 1 become 1, so FromWindow never divides by zero.
void InputMap::SetSize(int windowW, int windowH, int pixelW, int pixelH) {
  windowW_ = std::max(1, windowW);
  windowH_ = std::max(1, windowH);
  pixelW_ = std::max(1, pixelW);
  pixelH_ = std::max(1, pixelH);
}

// With an 800 x 600 window on a 1600 x 1200 surface, mouse (100, 50) becomes (200, 1100).
Vec2 InputMap::FromWindow(float x, float y) const {
  float sx = static_cast<float>(pixelW_) / windowW_, sy = static_cast<float>(pixelH_) / windowH_;
  return {x * sx, pixelH_ - y * sy};
}

// SDL gives touch positions as fractions from 0 to 1, so the window size plays no part.
Vec2 InputMap::FromTouch(float nx, float ny) const {
  return {nx * pixelW_, (1 - ny) * pixelH_};
}

// A number is not reused while any finger stays known: if 0 lifts while 1 is held, the next finger
// gets 2.
int InputMap::FingerIndex(SDL_FingerID id) {
  auto it = fingers_.find(id);
  if (it != fingers_.end()) return it->second;
  return fingers_[id] = nextFinger_++;
}

std::string InputMap::KeyName(SDL_Keycode key) {
  switch (key) {
    case SDLK_ESCAPE:
      return "escape";
    case SDLK_SPACE:
      return "space";
    case SDLK_LSHIFT:
      return "left shift";
    case SDLK_RSHIFT:
      return "right shift";
    case SDLK_F11:
      return "f11";
    default:
      return "";
  }
}

static RawInputEvent Event(RawInputEvent::Kind kind, Vec2 p, int button = 0, int finger = 0) {
  RawInputEvent e;
  e.kind = kind;
  e.position = p;
  e.button = button;
  e.finger = finger;
  return e;
}

// SDL numbers the middle button 2 and the right 3, so subtracting one would swap them.
static int ButtonIndex(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

void InputMap::Translate(const SDL_Event& e, std::vector<RawInputEvent>& out) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // touches arrive as finger events
      out.push_back(Event(RawInputEvent::PointerMove, FromWindow(e.motion.x, e.motion.y)));
      return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;
      int b = ButtonIndex(e.button.button);
      if (b < 0) return;
      auto kind =
          e.type == SDL_MOUSEBUTTONDOWN ? RawInputEvent::PointerDown : RawInputEvent::PointerUp;
      out.push_back(Event(kind, FromWindow(e.button.x, e.button.y), b));
      return;
    }
    case SDL_FINGERDOWN: {
      Vec2 p = FromTouch(e.tfinger.x, e.tfinger.y);
      out.push_back(Event(RawInputEvent::TouchDown, p, 0, FingerIndex(e.tfinger.fingerId)));
      // When the primary finger lifts, fingers already down are not promoted; the next to land
      // takes over.
      if (!hasPrimary_) {
        hasPrimary_ = true;
        primary_ = e.tfinger.fingerId;
        out.push_back(Event(RawInputEvent::PointerMove, p));
        out.push_back(Event(RawInputEvent::PointerDown, p, 0));
      }
      return;
    }
    case SDL_FINGERMOTION: {
      Vec2 p = FromTouch(e.tfinger.x, e.tfinger.y);
      out.push_back(Event(RawInputEvent::TouchMove, p, 0, FingerIndex(e.tfinger.fingerId)));
      if (hasPrimary_ && primary_ == e.tfinger.fingerId)
        out.push_back(Event(RawInputEvent::PointerMove, p));
      return;
    }
    case SDL_FINGERUP: {
      Vec2 p = FromTouch(e.tfinger.x, e.tfinger.y);
      out.push_back(Event(RawInputEvent::TouchUp, p, 0, FingerIndex(e.tfinger.fingerId)));
      // Forgotten only after FingerIndex has run, which would otherwise give the id a new number
      // and store it again.
      fingers_.erase(e.tfinger.fingerId);
      if (hasPrimary_ && primary_ == e.tfinger.fingerId) {
        hasPrimary_ = false;
        out.push_back(Event(RawInputEvent::PointerUp, p, 0));
      }
      if (fingers_.empty()) nextFinger_ = 0;
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // A held key yields a single KeyDown.
      if (e.key.repeat) return;
      std::string name = KeyName(e.key.keysym.sym);
      if (name.empty()) return;
      auto kind = e.type == SDL_KEYDOWN ? RawInputEvent::KeyDown : RawInputEvent::KeyUp;
      RawInputEvent k;
      k.kind = kind;
      k.key = name;
      out.push_back(k);
      return;
    }
    default:
      return;
  }
}
