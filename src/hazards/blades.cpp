/*
 * Drives two kinds of moving hazard back and forth between two end points by blending positions
 * with a progress value t that runs from 0 to 1. A flag called trigger picks the leg, and arriving
 * at an end resets t and flips the flag, at once or, for the crusher at the bottom, after a rest.
 * The crusher works in local space from a position recorded once and ties its sounds to the change
 * of leg. The saw blade works in world space between two mark objects and spins whether or not it
 * travels.
 */
#include "hazards/blades.h"

#include <algorithm>

#include "hazards/hazard_common.h"
#include "platform/registry.h"

namespace {

constexpr float kReachedSqr = 1e-10f;  // a mark is reached within 0.00001
constexpr float kStartPitch = 0.6f;
constexpr float kPitchRise = 0.3f;  // per second: from 0.6 to just above 1 in about 1.33 s
constexpr float kTopPitch = 1;
constexpr float kBladeLineDelay = 1.5f;

// The clamp lets t run past 1, in the last step of a leg or through a whole rest, without
// overshooting b.
Vec3 Lerp(Vec3 a, Vec3 b, float t) {
  return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// Compares squared lengths, so no root is needed. The small tolerance is there because a + (b - a)
// can miss b by a rounding error, and an exact test could then leave a leg unfinished.
bool Reached(Vec3 p, Vec3 mark) {
  Vec3 d = p - mark;
  return d.x * d.x + d.y * d.y + d.z * d.z < kReachedSqr;
}

}  // namespace

// ---- crusher --------------------------------------------------------------------------------

void Crusher::Awake() {
  // The resting place and the top are fixed here, so a later change of distance has no effect. The
  // top has z 0, so a crusher resting at another z drifts in depth as it rises.
  posA = transform().localPosition();
  posB = {posA.x, posA.y + distance, 0};
}

// The phase is shared, so a crusher that starts later sends the others back to the beginning of a
// rise too.
void Crusher::Start() {
  trigger = true;
  downAudioTrigger = false;
  upAudioTrigger = true;
  pitchHandler = kStartPitch;
  waitingTime = 1;
  t = 0;
}

void Crusher::Update() {
  CrusherHandler();
}

void Crusher::CrusherHandler() {
  if (trigger) Rise();
  // Read again: the drop starts in the frame the top is reached.
  if (!trigger) DropAndWait();
}

void Crusher::Rise() {
  // With speed 2, a 0.02 s frame adds 0.01 to t, so one crusher alone rises in 100 frames.
  t += Time::deltaTime() / speed;
  if (playAudio) {
    if (pitchHandler <= kTopPitch) {
      pitchHandler += Time::deltaTime() * kPitchRise;
      if (upWard) upWard->pitch = pitchHandler;
    }
    // The two audio flags arm each other, so each sound is started once per leg although this code
    // runs every frame.
    if (upAudioTrigger) {
      Hazard::PlaySound(upWard.get());
      downAudioTrigger = true;
      upAudioTrigger = false;
    }
  }
  transform().SetLocalPosition(Lerp(posA, posB, t));
  if (Reached(transform().localPosition(), posB)) {
    t = 0;
    trigger = false;
  }
}

void Crusher::DropAndWait() {
  // Keeps growing while the crusher rests, which the clamp hides.
  t += Time::deltaTime() / speed * speedMultiplier;
  if (playAudio && downAudioTrigger) {
    if (Hazard::FxOn()) {
      if (upWard) upWard->Stop();
      Hazard::PlaySound(downWard.get());
    }
    // The flags and the pitch move on even when the sound stays silent.
    downAudioTrigger = false;
    upAudioTrigger = true;
    // Only the stored value goes back here; the source gets the lower pitch on the next rise, just
    // before it plays.
    pitchHandler = kStartPitch;
  }
  transform().SetLocalPosition(Lerp(posB, posA, t));
  if (!Reached(transform().localPosition(), posA)) return;
  // Counting starts at 1 in the landing frame, so waitTime 3 gives a rest of about 2 seconds.
  waitingTime += Time::deltaTime();
  if (waitingTime >= waitTime) {
    trigger = true;
    waitingTime = 1;
    // Without this the next rise would begin with the t built up during the rest and jump straight
    // to the top.
    t = 0;
  }
}

// ---- saw blade ------------------------------------------------------------------------------

void PyramidBlade::Start() {
  if (pyramidMask) pyramidMask->SetActive(maskRequired);
  if (backgroundReq) backgroundReq->SetActive(!maskRequired);
  t = 0;
  trigger = true;
  Hazard::PlaySound(GetComponent<AudioSource>());  // its looping comes from the level data
  if (subTitle) Invoke("SawSubTitle", kBladeLineDelay);
}

void PyramidBlade::Update() {
  if (movementRequired) BladeMove();
  BladeRotate();
}

void PyramidBlade::SawSubTitle() {
  Hazard::PlayLine("sub_blade", "World_6_2");
}

// The marks are read every frame, so marks that move carry the path with them.
void PyramidBlade::BladeMove() {
  // Both marks are needed even though a leg heads for only one, since each position is blended
  // from the two.
  if (!startPos || !endPos) return;
  if (trigger) Travel(startPos.get(), endPos.get());
  // Tested after the first leg, so the way back begins in the frame endPos is reached, while a new
  // outward leg waits for the next frame.
  if (!trigger) Travel(endPos.get(), startPos.get());
}

void PyramidBlade::Travel(GameObject* from, GameObject* to) {
  t += Time::deltaTime() / speed;
  if (!blade) return;
  blade->transform.SetPosition(Lerp(from->transform.position(), to->transform.position(), t));
  Vec3 p = blade->transform.position();
  // A hidden mask follows too, so showing it later puts it in the right place.
  if (pyramidMask)
    pyramidMask->transform.SetPosition({p.x, pyramidMask->transform.position().y, 0});
  if (!Reached(p, to->transform.position())) return;
  // Progress beyond 1 is dropped, not carried into the next leg.
  t = 0;
  trigger = !trigger;
}

void PyramidBlade::BladeRotate() {
  // The minus sign makes the turn clockwise; a bladerotationSpeed of 90 gives 180 degrees a second
  // at any frame rate.
  if (blade) blade->transform.Rotate(-2 * bladerotationSpeed * Time::deltaTime());
}

// ---- registration ---------------------------------------------------------------------------

void RegisterBlades(Registry& r) {
  r.Add<Crusher>("Crusher", Order::Default)
      .Field("distance", &Crusher::distance)
      .Field("playAudio", &Crusher::playAudio)
      .Field("waitTime", &Crusher::waitTime)
      .Field("speed", &Crusher::speed)
      .Field("upWard", &Crusher::upWard)
      .Field("downWard", &Crusher::downWard)
      .Method("CrusherHandler", &Crusher::CrusherHandler)
      .Doc(
          "A crusher that rises distance along local y from where it stands in speed "
          "seconds, drops back in half that time and rests waitTime - 1 seconds (with "
          "waitTime 1 or less it rises again the frame after landing). upWard plays at the "
          "start of each rise with its pitch climbing from 0.6; downWard plays at the start "
          "of each drop. playAudio false keeps both silent. All crushers of a level share "
          "one phase: with n of them each movement takes 1/n of its time.");
  r.Add<PyramidBlade>("PyramidBlade", Order::Default)
      .Field("maskRequired", &PyramidBlade::maskRequired)
      .Field("movementRequired", &PyramidBlade::movementRequired)
      .Field("bladerotationSpeed", &PyramidBlade::bladerotationSpeed)
      .Field("pyramidMask", &PyramidBlade::pyramidMask)
      .Field("backgroundReq", &PyramidBlade::backgroundReq)
      .Field("blade", &PyramidBlade::blade)
      .Field("speed", &PyramidBlade::speed)
      .Field("startPos", &PyramidBlade::startPos)
      .Field("endPos", &PyramidBlade::endPos)
      .Field("subTitle", &PyramidBlade::subTitle)
      .Method("BladeMove", &PyramidBlade::BladeMove)
      .Method("BladeRotate", &PyramidBlade::BladeRotate)
      .Method("SawSubTitle", &PyramidBlade::SawSubTitle)
      .Doc(
          "A saw blade that spins clockwise at 2 x bladerotationSpeed degrees per second. "
          "With movementRequired it travels between the world positions of startPos and "
          "endPos, speed seconds each way, and pyramidMask follows its x. maskRequired shows "
          "pyramidMask and hides backgroundReq (false: the reverse). The sound source on its "
          "own object starts at once. subTitle speaks the blade line after 1.5 s. All moving "
          "blades of a level share one phase.");
}
