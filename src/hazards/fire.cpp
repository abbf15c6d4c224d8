/*
 * Carries fire from a lightning strike through the level and burns objects away. A mushroom's
 * bolts raise the class-wide isLightning flag while they are visible; thorn bushes and planks read
 * it in their trigger callbacks to decide whether a fallen cap lights them. Bushes can also be lit
 * by a touching thorn, and sticks light themselves on a timer. All the burning objects end in
 * BurnOut::Tick, which their Update or FixedUpdate calls once per step to fade and finally destroy
 * them. Roles are chosen by object name, so renaming an object in a level changes how it behaves.
 */
#include "hazards/fire.h"

#include <algorithm>

#include "devices/flippers.h"
#include "hazards/hazard_common.h"
#include "level/tags.h"
#include "platform/registry.h"
#include "platform/resources.h"

namespace {

constexpr float kCapRemoveDelay = 1;
const char* const kLightningTemplate = "LightningEffect";

bool Named(const GameObject* obj, std::string_view name) {
  return obj && obj->name == name;
}

}  // namespace

// ---- burn-out -------------------------------------------------------------------------------

namespace BurnOut {

// Takes one step off the count and uses the rest for both the emission rate and the sprite: at
// half of kFull, colour and alpha are all 0.5. Returns true only in the call that brings the count
// to 0.
bool Tick(GameObject& obj, int& particleCount, ParticleSystem* emission) {
  // A count that is already used up gives false, so the object is not destroyed twice and the
  // caller's follow-up happens once.
  if (particleCount <= 0) return false;
  particleCount = std::max(particleCount - 1, 0);
  if (emission) emission->rateOverTime = static_cast<float>(particleCount);
  float c = static_cast<float>(particleCount) / kFull;
  if (auto* sprite = obj.GetComponent<SpriteRenderer>()) sprite->color = {c, c, c, c};
  if (particleCount > 0) return false;
  obj.engine.Destroy(&obj);
  return true;
}

void ShowFire(ParticleSystem* fire, bool on) {
  // Switches the whole object that holds the emitter, so whatever else sits on it, such as a sound
  // source, goes on and off with it.
  if (fire) fire->gameObject->SetActive(on);
}

}  // namespace BurnOut

// ---- thunder mushroom -----------------------------------------------------------------------

void ThunderMushroom::Start() {
  isLightning = false;
  neverRepeatSubTitle = false;
  if (touchDetector) touchDetector->SetEnabled(true);
  // Without the template the prefab stays empty, and Lightning then skips the bolt but still
  // speaks its line and plays the thunder.
  bool found = gameObject->engine.resources->LoadTemplate(kLightningTemplate) != nullptr;
  lightningGB = found ? Prefab{kLightningTemplate, nullptr} : Prefab{};
  // The repeating call waits a full waitTime before its first run, so this one supplies the strike
  // at the start: with waitTime 3 the strikes come at 0, 3, 6 seconds. The flags above must be
  // reset before it.
  Lightning();
  InvokeRepeating("Lightning", waitTime, waitTime);
}

void ThunderMushroom::Lightning() {
  if (!lightningGB.empty()) gameObject->engine.Instantiate(lightningGB, &transform());
  if (subTitle && !neverRepeatSubTitle) {
    Hazard::PlayLine("sub_trail", "World_2_6");
    neverRepeatSubTitle = true;
  }
  Hazard::PlaySound(thunderSound.get());
}

void ThunderMushroom::Update() {
  CheckAndDestroy();
}

// The bolt's own animation switches its sprite on and off; the flag follows the last bolt.
void ThunderMushroom::CheckAndDestroy() {
  // Works on a copy because Destroy in the loop may change the child list.
  std::vector<GameObject*> children = gameObject->children;
  for (GameObject* child : children) {
    if (!Named(child, Names::LightningEffectClone)) continue;
    auto* sprite = child->GetComponentInChildren<SpriteRenderer>();
    if (sprite && sprite->enabled()) {
      // The bolt is a child of the mushroom, so its rotation is set again on every frame in which
      // it shows.
      child->transform.SetRotation(0);
      isLightning = true;
    } else {
      // A bolt whose sprite is off has finished. Clearing the flag together with the removal
      // matters, since with no bolt left nothing here would touch it until the next strike.
      isLightning = false;
      gameObject->engine.Destroy(child);
    }
  }
}

void ThunderMushroom::OnCollisionEnter2D(const Collision2D& c) {
  if (!Named(c.gameObject, Names::Tongue)) return;
  if (touchDetector) touchDetector->SetEnabled(false);
  Hazard::PlaySound(hitAudio.get());
  // With no stalk to remove, the platform stays on and the cap keeps its support; the sound and
  // the detector have been dealt with by then.
  if (!bottomPart) return;
  gameObject->engine.Destroy(bottomPart.get());
  if (platform) platform->SetEnabled(false);  // the cap loses its support and falls
}

void ThunderMushroom::OnTriggerStay2D(Collider2D& other) {
  if (!Named(other.gameObject, Names::Thorn)) return;
  // Repeated at every step of the contact, because a sleeping body can be woken again by whatever
  // touches it.
  if (auto* body = GetComponent<Rigidbody2D>()) body->Sleep();
}

// ---- thorns and planks ----------------------------------------------------------------------

void ThornBehav::Start() {
  isMushRoomDown = false;
  woodDestroy = false;
  BurnOut::ShowFire(fireParticle.get(), false);
  emissionModule = fireParticle;
}

void ThornBehav::Update() {
  // One class plays two roles. A bush burns as soon as the cap has lit it; for a plank the same
  // flag only prepares the burning, and woodDestroy has to follow.
  if (Named(gameObject, Names::Thorn)) ParticleHandler(isMushRoomDown);
  if (Named(gameObject, Names::WoodenBridgeBridge)) ParticleHandler(woodDestroy);
}

void ThornBehav::ParticleHandler(bool whichtoDestroy) {
  if (whichtoDestroy) BurnOut::Tick(*gameObject, particleCount, emissionModule.get());
}

void ThornBehav::OnTriggerStay2D(Collider2D& other) {
  GameObject* obj = other.gameObject;
  // Repeats at every step while the cap lies here during lightning, until the cap is gone.
  if (Named(obj, Names::ThunderMushRoomHead) && ThunderMushroom::isLightning) {
    BurnOut::ShowFire(fireParticle.get(), true);
    isMushRoomDown = true;
    // A class-wide request, so it is not tied to one particular flipper cell.
    FlipperCell::ifPlayingRequestFromOutside = true;
    if (flippyFlySubTitle) {
      // The line is spoken once: restarting it at every step would only stutter.
      if (!catchLineSpoken) Hazard::PlayLine("sub_catch", "World_2_9");
      catchLineSpoken = true;
      Hazard::Unlock(PlayerData::AchIDs::ACH_06);
    }
    Hazard::RemoveAfter(obj, kCapRemoveDelay);
  }
  // The plank needs both events in this order: first the cap during lightning, then a thorn. A
  // thorn that touches it earlier has no effect, but one that is still there when the cap lights
  // the plank counts at its next step.
  if (Named(obj, Names::Thorn) && Named(gameObject, Names::WoodenBridgeBridge) && isMushRoomDown) {
    BurnOut::ShowFire(fireParticle.get(), true);
    woodDestroy = true;
  }
}

// ---- bushes that catch fire from thorns -----------------------------------------------------

void DestroyByFire::Start() {
  isThornFired = false;
  BurnOut::ShowFire(fireParticle.get(), false);
  emissionModule = fireParticle;
}

void DestroyByFire::OnTriggerStay2D(Collider2D& other) {
  if (!Named(other.gameObject, Names::Thorn)) return;
  BurnOut::ShowFire(fireParticle.get(), true);
  isThornFired = true;
}

void DestroyByFire::Update() {
  // The name test applies to this object, while the callback tests the other one: an object not
  // named "Thorn" shows the fire but does not burn down.
  if (isThornFired && Named(gameObject, Names::Thorn))
    BurnOut::Tick(*gameObject, particleCount, emissionModule.get());
}

// ---- fire stick -----------------------------------------------------------------------------

void FireStick::Start() {
  BurnOut::ShowFire(fireParticle.get(), false);
  fireAudio = fireParticle ? fireParticle->gameObject->GetComponent<AudioSource>() : nullptr;
  auto* sprite = GetComponent<SpriteRenderer>();
  // An index outside the list leaves the sprite that the object already has.
  if (sprite && whichwood >= 0 && whichwood < static_cast<int>(woods.size()))
    sprite->sprite = woods[whichwood];
  // Both timers start now, hence the sum: with waitTime 2 and burnTime 3 the stick drops at 2
  // seconds and begins to burn out at 5.
  Invoke("DestroySometime", static_cast<float>(burnTime + waitTime));
  emissionModule = fireParticle;
  Invoke("ChangeToKenematic", static_cast<float>(waitTime));
}

void FireStick::ChangeToKenematic() {
  // Only raises a flag; FixedUpdate makes the change, so the body is switched within a physics
  // step.
  waitTimeFinished = true;
}

void FireStick::DestroySometime() {
  timesUp = true;
}

void FireStick::FixedUpdate() {
  if (waitTimeFinished) {
    auto* body = GetComponent<Rigidbody2D>();
    // This block runs at every step after the wait, so the type is set only while it still
    // differs.
    if (body && body->bodyType != BodyType::Dynamic) body->SetBodyType(BodyType::Dynamic);
    BurnOut::ShowFire(fireParticle.get(), true);
    // Tick must stand before playSubTitleFirstTime: the other way round, a stick without the line
    // would never burn out. Since Tick gives true once, the line is spoken once.
    if (timesUp && BurnOut::Tick(*gameObject, particleCount, emissionModule.get()) &&
        playSubTitleFirstTime)
      Hazard::PlayLine("sub_allscroll", "World_1_2");
  }
  // Read again at every step, so changing the sound setting takes effect while the stick is
  // already burning.
  if (fireAudio) fireAudio->SetEnabled(Hazard::FxOn());
}

// ---- registration ---------------------------------------------------------------------------

void RegisterFire(Registry& r) {
  r.Add<ThunderMushroom>("ThunderMushroom", Order::Default)
      .Field("touchDetector", &ThunderMushroom::touchDetector)
      .Field("bottomPart", &ThunderMushroom::bottomPart)
      .Field("hitAudio", &ThunderMushroom::hitAudio)
      .Field("thunderSound", &ThunderMushroom::thunderSound)
      .Field("waitTime", &ThunderMushroom::waitTime)
      .Field("platform", &ThunderMushroom::platform)
      .Field("subTitle", &ThunderMushroom::subTitle)
      .Method("Lightning", &ThunderMushroom::Lightning)
      .Method("CheckAndDestroy", &ThunderMushroom::CheckAndDestroy)
      .Doc(
          "A mushroom struck by lightning at once and then every waitTime seconds: each strike "
          "makes a \"LightningEffect\" child and plays thunderSound; while a bolt's sprite is "
          "on, ThunderMushroom.isLightning is up. A body contact with the frog's \"Tongue\" "
          "switches touchDetector off, plays hitAudio, removes bottomPart (the stalk) and "
          "switches platform off, so the cap falls; a \"Thorn\" in its trigger puts its body "
          "to sleep. subTitle speaks the trail line at the first strike.");
  r.Add<ThornBehav>("ThornBehav", Order::Default)
      .Field("fireParticle", &ThornBehav::fireParticle)
      .Field("flippyFlySubTitle", &ThornBehav::flippyFlySubTitle)
      .Method("ParticleHandler", &ThornBehav::ParticleHandler)
      .Doc(
          "On a thorn bush named \"Thorn\" or a plank named \"WoodenBridge_Bridge\". The "
          "mushroom cap (\"ThunderMushRoom_Head\") in its trigger while lightning shows lights "
          "it: the fire shows, the level's flipper cells fly and the cap goes 1 s later; a bush "
          "then burns out over 255 frames and is removed. A plank that held the cap that way "
          "burns out once a \"Thorn\" touches its trigger. flippyFlySubTitle speaks the catch "
          "line and grants ACH_06 when lit.");
  r.Add<DestroyByFire>("DestroyByFire", Order::Default)
      .Field("fireParticle", &DestroyByFire::fireParticle)
      .Doc(
          "A thorn bush named \"Thorn\" that catches fire as soon as any object named "
          "\"Thorn\" stays in its trigger, burning or not, and burns out over 255 frames.");
  // Both Method names are the strings that Start passes to Invoke and have to stay the same as
  // those.
  r.Add<FireStick>("FireStick", Order::Default)
      .Field("woods", &FireStick::woods)
      .Field("whichwood", &FireStick::whichwood)
      .Field("waitTime", &FireStick::waitTime)
      .Field("burnTime", &FireStick::burnTime)
      .Field("fireParticle", &FireStick::fireParticle)
      .Field("playSubTitleFirstTime", &FireStick::playSubTitleFirstTime)
      .Method("ChangeToKenematic", &FireStick::ChangeToKenematic)
      .Method("DestroySometime", &FireStick::DestroySometime)
      .Doc(
          "A stick showing woods[whichwood]. After waitTime seconds it catches fire (its "
          "fireParticle's object shows) and its body becomes dynamic, so it drops; after "
          "burnTime more it burns out over 255 physics steps and is removed. The fire's sound "
          "source follows the effect-sound switch. playSubTitleFirstTime speaks the all-scroll "
          "line when it has burnt out.");
}
