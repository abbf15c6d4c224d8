#include "devices/mag_glass.h"

#include "devices/interaction.h"
#include "level/tags.h"
#include "platform/registry.h"

namespace {

constexpr float kArrived = 1e-10f;  // squared distance: within 0.00001 of a marker

float SqrDistance(Vec3 a, Vec3 b) {
  const Vec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z;
}

Vec3 LocalOf(const Ptr<GameObject>& marker) {
  return marker ? marker->transform.localPosition() : Vec3{};
}

}  // namespace

// ---- magnifying glass ----------------------------------------------------------------------

void FlyingMagGlass::Start() {
  t = 0;
  trigger = true;
  if (sunRay) line = sunRay->GetComponent<LineRenderer>();
  if (line && line->positionCount() < 2) line->SetPositionCount(2);
  if (subTitle) Invoke("SubTitleCall", 1.5f);
}

void FlyingMagGlass::SubTitleCall() {
  Interaction::PlayLine("sub_sun", "World_7_1");
}

// No game-running test of its own: while paused the frame time is 0, so the glass stays put
// and the ray keeps being placed.
void FlyingMagGlass::Update() {
  if (flyOrStop) Travel();
  SunRays();
}

// Each leg takes `speed` seconds. At posB the return starts in the same frame; at posA the
// glass rests for that frame.
void FlyingMagGlass::Travel() {
  if (!magGlass) return;
  const Vec3 a = LocalOf(posA), b = LocalOf(posB);
  Transform& glass = magGlass->transform;
  if (trigger) {
    t += Time::deltaTime() / speed;
    glass.SetLocalPosition(a + (b - a) * Mathf::Clamp01(t));
    if (SqrDistance(glass.localPosition(), b) >= kArrived) return;
    t = 0;
    trigger = false;
  }
  t += Time::deltaTime() / speed;
  glass.SetLocalPosition(b + (a - b) * Mathf::Clamp01(t));
  if (SqrDistance(glass.localPosition(), a) >= kArrived) return;
  t = 0;
  trigger = true;
}

void FlyingMagGlass::SunRays() {
  if (!sunRay) return;
  const Vec3 from = sunRay->transform.position();
  RaycastHit2D hit = Physics2D::Raycast({from.x, from.y}, Vec2::Down());
  // Over empty space the ray ends at the world origin.
  const Vec3 end = hit ? Vec3{hit.point.x, hit.point.y, 0} : Vec3{};
  if (line) {
    line->SetPosition(0, from);
    line->SetPosition(1, end);
  }
  if (obstacle) obstacle->transform.SetPosition(end);
}

// ---- remote --------------------------------------------------------------------------------

// The signal is set from the glass's state here with one mapping (travelling: red) and on each
// switch with the other (travelling: green).
void FlyingMagGlassRemote::Start() {
  if (signal && flyingMag) signal->color = flyingMag->flyOrStop ? red : green;
  aud = GetComponent<AudioSource>();
  Interaction::SetSprite(gameObject, wholeRemote);
  if (signal) signal->SetEnabled(true);
  if (sparks) sparks->SetActive(false);
}

// Neither reaction has a game-running test; both are tried for the same collider.
void FlyingMagGlassRemote::OnTriggerEnter2D(Collider2D& other) {
  if (other.gameObject->CompareTag(Tags::PlayerCol)) Switch();
  if (other.gameObject->CompareTag(Tags::HealthDebit)) Wreck();
}

void FlyingMagGlassRemote::Switch() {
  if (!flyingMag) return;
  flyingMag->flyOrStop = !flyingMag->flyOrStop;
  if (signal) signal->color = flyingMag->flyOrStop ? green : red;
  if (aud && !aud->isPlaying()) Interaction::PlayFx(aud.get());
}

// For good: without its collider the turtle can no longer switch the glass.
void FlyingMagGlassRemote::Wreck() {
  Interaction::SetSprite(gameObject, damagedRemote);
  if (auto* box = GetComponent<BoxCollider2D>()) box->SetEnabled(false);
  if (signal) signal->SetEnabled(false);
  if (!sparks) return;
  sparks->SetActive(true);
  Interaction::PlayFx(sparks->GetComponent<AudioSource>());
}

void RegisterMagGlass(Registry& r) {
  r.Add<FlyingMagGlass>("FlyingMagGlass", Order::Default)
      .Field("flyOrStop", &FlyingMagGlass::flyOrStop)
      .Field("magGlass", &FlyingMagGlass::magGlass)
      .Field("posA", &FlyingMagGlass::posA)
      .Field("posB", &FlyingMagGlass::posB)
      .Field("speed", &FlyingMagGlass::speed)
      .Field("sunRay", &FlyingMagGlass::sunRay)
      .Field("obstacle", &FlyingMagGlass::obstacle)
      .Field("subTitle", &FlyingMagGlass::subTitle)
      .Method("SubTitleCall", &FlyingMagGlass::SubTitleCall)
      .Method("SunRays", &FlyingMagGlass::SunRays)
      .Doc(
          "A flying magnifying glass. While flyOrStop is on, magGlass travels in local space "
          "between the local positions of posA and posB, speed seconds a leg; all glasses of a "
          "level share one direction and progress. Every frame, moving or not, a ray goes "
          "straight down from sunRay: its LineRenderer is drawn from sunRay to the hit point and "
          "obstacle is placed there (at the world origin when nothing is below). Keep obstacle "
          "on layer 2 so the ray passes it. subTitle speaks the World_7_1 line after 1.5 s.");
  r.Add<FlyingMagGlassRemote>("FlyingMagGlassRemote", Order::Default)
      .Field("flyingMag", &FlyingMagGlassRemote::flyingMag)
      .Field("signal", &FlyingMagGlassRemote::signal)
      .Field("green", &FlyingMagGlassRemote::green)
      .Field("red", &FlyingMagGlassRemote::red)
      .Field("wholeRemote", &FlyingMagGlassRemote::wholeRemote)
      .Field("damagedRemote", &FlyingMagGlassRemote::damagedRemote)
      .Field("sparks", &FlyingMagGlassRemote::sparks)
      .Doc(
          "The glass's remote, a trigger the turtle walks into. At the start the signal shows "
          "red for a travelling glass and green for a standing one. The turtle's collider "
          "(tag PlayerCol) entering switches flyingMag on or off; the signal turns green when "
          "it now travels, red when it stands, and the remote's own AudioSource plays. Anything "
          "tagged HealthDebit entering wrecks it for good: damagedRemote shows, its box collider "
          "goes off, the signal hides and sparks show with their sound.");
}
