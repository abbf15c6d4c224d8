// The interaction every player-operated device shares, in one place so that each device only
// says what it does. A device of this folder uses it like this:
//
//   void OnMouseEnter() override { Interaction::HoverEnter(); }
//   void OnMouseExit() override { Interaction::HoverExit(); }
//   void OnMouseDown() override {
//     if (!Interaction::GameRunning()) return;   // paused, or the result panel is up
//     ...act...
//     Interaction::PlayFx(aud.get());            // only with effect sounds on
//   }
//
// - GameRunning(): the game speed is not 0 and the level has not finished
//   (LevelFinishHandler::levelFinished). Speed::ExactlyOne is for the few devices that react
//   only at the normal game speed of exactly 1.
// - HoverEnter() / HoverExit(): thumbs-up cursor over a tappable device, base cursor when the
//   pointer leaves, both only while the game runs. A once-only device simply skips them once
//   it has been used.
// - PlayFx(source): plays the device's own sound from the start, only while the player allows
//   effect sounds. A missing source is silence.
// - PlayLine(key, clip) / PlayLineText(text, clip): one voiced subtitle line; the clip is the
//   sound resource named after the line's level ("World_6_9").
// - Fader: an opacity that starts at 1 and falls by game time; Tint() is the white tint with
//   that opacity as alpha, Gone() tells when the device acts (opacity below 0.1).
// - ResetCursor(): the base cursor, for a device that removes itself or its tap target, so a
//   thumbs-up shown while hovering does not stay.
//
// Time: per-frame steps use Time::deltaTime() and delays use Invoke("Name", seconds); both run
// on game time, so nothing moves while the game is paused. No device writes progress,
// settings or achievements.
#pragma once

#include <string>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/math.h"

class GameObject;

namespace Interaction {

enum class Speed { NotPaused, ExactlyOne };

bool GameRunning(Speed speed = Speed::NotPaused);
void HoverEnter(Speed speed = Speed::NotPaused);
void HoverExit(Speed speed = Speed::NotPaused);
void ResetCursor();
void PlayFx(AudioSource* source);
void PlayLine(const std::string& key, const std::string& clip);
void PlayLineText(const std::string& text, const std::string& clip);
// Gives the sprite renderer of obj (if it has one) the colour c, or the picture.
void SetSpriteColor(GameObject* obj, Color c);
void SetSprite(GameObject* obj, const SpriteRef& picture);

struct Fader {
  float opacity = 1;
  float threshold = 0.1f;
  // Lowers the opacity by the frame's game time times rate.
  void Step(float rate = 1) { opacity -= Time::deltaTime() * rate; }
  Color Tint() const { return {1, 1, 1, opacity}; }
  bool Gone() const { return opacity < threshold; }
};

}  // namespace Interaction
