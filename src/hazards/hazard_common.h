// The operations every hazard and creature shares, in one place so that each hazard only says
// what it does. A hazard of this folder uses them like this:
//
//   void Start() override {
//     if (subTitle) Invoke("SubTitle", 0.8f);          // a line spoken after a delay
//   }
//   void SubTitle() { Hazard::PlayLine("sub_redeye", "World_4_3"); }
//   void Hit() {
//     Hazard::PlaySound(hurt.get());                         // restarts it
//     Hazard::PlaySound(dead.get(), Hazard::Play::UnlessPlaying);
//     Hazard::PlayClip(aud.get(), breakAud, Hazard::Play::UnlessPlaying);
//     Hazard::Unlock(PlayerData::AchIDs::ACH_10);
//     Hazard::RemoveAfter(gameObject, 0.8f);
//     Hazard::SetBody(block.get(), BodyType::Dynamic);
//   }
//
// - PlayLine(key, clip): one voiced subtitle line: the localized text of key and the voice
//   clip loaded by resource name ("World_4_9"); a missing resource gives no clip. A hazard
//   that speaks after a delay schedules its own registered operation with Invoke("Name", s),
//   which runs on game time (it stops while the game is paused).
// - Unlock(id): the achievement goes into the progress record once (and is saved), and the
//   achievements service is asked to unlock it. Calling it again changes nothing in the record.
// - PlaySound(source, how): plays a source only while the player allows effect sounds. A
//   source that is not set is skipped. Play::Restart starts it again from the beginning,
//   Play::UnlessPlaying leaves a playing source alone.
// - PlayClip(source, clip, how): gives the source that clip (also with effect sounds off),
//   then the same as PlaySound.
// - PlayAlways(source, clip): the same without asking the sound switch (the snowball burst).
// - RemoveAfter(obj, seconds): the object and its children are destroyed that many seconds of
//   game time later (0: at the end of this frame). A null object is skipped.
// - SetBody(obj, type): the object's rigid body becomes static, kinematic or dynamic; an
//   object without a body is skipped.
// - Paused(): the gameplay controller's pause flag. TurtleDead(): the turtle has died.
// - FxOn(): effect sounds are allowed (false without an application manager).
//
// Harm to the turtle never comes from code here: it comes from the hazards' colliders and
// tags through the turtle's own contact rules.
#pragma once

#include <string>

#include "core/player_data.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"

namespace Hazard {

enum class Play { Restart, UnlessPlaying };

void PlayLine(const std::string& key, const std::string& clip);
void Unlock(PlayerData::AchIDs id);
bool FxOn();
void PlaySound(AudioSource* source, Play how = Play::Restart);
void PlayClip(AudioSource* source, const AudioClipPtr& clip, Play how = Play::Restart);
void PlayAlways(AudioSource* source, const AudioClipPtr& clip);
void RemoveAfter(GameObject* obj, float seconds);
void SetBody(GameObject* obj, BodyType type);
bool Paused();
bool TurtleDead();

}  // namespace Hazard
