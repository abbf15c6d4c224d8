/*
 * Moves level objects and decides what rides on what. Riding means re-parenting: contact handlers
 * call Carry on entry and Detach on exit, with TurtleOf mapping the turtle's child collider to the
 * object that must move. Platforms and conveyors set positions in their update methods, and
 * whatever is parented to them follows. The hinge, the trap and the breaking star only answer
 * contacts. MovingPlatform alone keeps class-wide state here.
 */
#include "level/level_pieces.h"

#include <algorithm>
#include <cmath>

#include "core/app_manager.h"
#include "core/settings_keys.h"
#include "level/subtitles.h"
#include "level/tags.h"
#include "platform/render.h"
#include "platform/settings.h"

namespace {

constexpr int kLostStarsForAchievement = 20;

// Carriers recognise the turtle by its child collider; the turtle itself is that collider's
// parent. Null when the collider is not the turtle's.
GameObject* TurtleOf(const Collider2D& other) {
  GameObject* obj = other.gameObject;
  if (!obj || !obj->CompareTag(Tags::PlayerCol)) return nullptr;
  return obj->parent;
}

// Accepts a null obj, so handlers can pass the result of TurtleOf unchecked: a collider that is
// not the turtle's then changes nothing.
void Carry(GameObject* carrier, GameObject* obj) {
  if (obj) obj->transform.SetParent(&carrier->transform, true);
}

void Detach(GameObject* obj) {
  if (obj) obj->transform.SetParent(nullptr, true);
}

bool SamePoint(Vec3 a, Vec3 b) {
  Vec3 d = a - b;
  return d.x * d.x + d.y * d.y + d.z * d.z < 1e-10f;
}

}  // namespace

// ---- MovingPlatform ------------------------------------------------------------------------

void MovingPlatform::Start() {
  // The phase is static and outlives a level, so it has to be reset here. Any platform that starts
  // sends all of them back to the beginning of the trip to B.
  trigger = true;
  t = 0;
}

// Both blocks can run in one call: on reaching B the first clears trigger and zeroes t, and the
// second at once takes the first step back. As t is shared, two platforms with speed 5 each add dt
// / 5 per frame, so a trip takes about 2.5 seconds. The end points are read as local positions and
// must share the platform's parent space.
void MovingPlatform::Update() {
  if (!posA || !posB || speed == 0) return;
  Vec3 a = posA->transform.localPosition();
  Vec3 b = posB->transform.localPosition();
  float dt = Time::deltaTime();
  // The phase is shared by every platform of the level, so each one advances it.
  if (trigger) {
    t += dt / speed;
    transform().SetLocalPosition(a + (b - a) * std::clamp(t, 0.0f, 1.0f));
    if (SamePoint(transform().localPosition(), b)) {
      t = 0;
      trigger = false;
    }
  }
  if (!trigger) {
    t += dt / speed;
    transform().SetLocalPosition(b + (a - b) * std::clamp(t, 0.0f, 1.0f));
    if (SamePoint(transform().localPosition(), a)) {
      t = 0;
      trigger = true;
    }
  }
}

void MovingPlatform::OnTriggerEnter2D(Collider2D& other) {
  if (other.gameObject->CompareTag(Tags::PlayerCol)) {
    Carry(gameObject, TurtleOf(other));
    if (subTitileCall) PlaySubTitle("sub_platform", "World_1_6");
    return;
  }
  Carry(gameObject, other.gameObject);
}

void MovingPlatform::OnTriggerExit2D(Collider2D& other) {
  if (other.gameObject->CompareTag(Tags::PlayerCol)) {
    Detach(TurtleOf(other));
    return;
  }
  Detach(other.gameObject);
}

// ---- InfinitePlatformMoves -----------------------------------------------------------------

void InfinitePlatformMoves::Start() {
  // The start side picks the direction. At x = -6 the children move right and distance becomes 6;
  // at x = 6 they move left and distance becomes -6. Exactly 0 counts as the right side.
  float x = transform().position().x;
  directionNegative = x < 0;
  actualSpeed = directionNegative ? speed : -speed;
  distance = directionNegative ? std::fabs(x) : -x;
}

// Steps are taken in local space, but the limit is tested in world x, where distance was measured.
// A child past it jumps to the conveyor's own position: with home at -6 it restarts there after
// passing 6.
void InfinitePlatformMoves::FixedUpdate() {
  float step = Time::deltaTime();
  Vec3 home = transform().position();
  std::vector<GameObject*> kids = gameObject->children;
  for (GameObject* child : kids) {
    Vec3 p = child->transform.localPosition();
    child->transform.SetLocalPosition({p.x + actualSpeed * step, p.y, 0});
    float x = child->transform.position().x;
    if ((directionNegative && x > distance) || (!directionNegative && x < distance))
      child->transform.SetPosition(home);
  }
}

// ---- MakeasChild ---------------------------------------------------------------------------

void MakeasChild::OnTriggerEnter2D(Collider2D& other) {
  Carry(gameObject, TurtleOf(other));
}

void MakeasChild::OnTriggerExit2D(Collider2D& other) {
  Detach(TurtleOf(other));
}

void MakeasChild::OnCollisionEnter2D(const Collision2D& c) {
  if (c.gameObject && c.gameObject->CompareTag(Tags::Stars)) Carry(gameObject, c.gameObject);
}

void MakeasChild::OnCollisionExit2D(const Collision2D& c) {
  if (c.gameObject && c.gameObject->CompareTag(Tags::Stars)) Detach(c.gameObject);
}

// ---- BoxGrouper ----------------------------------------------------------------------------

void BoxGrouper::Update() {
  // Only a box whose parent has the same name counts as stacked. It copies the parent's x each
  // frame and keeps its own y, which holds the tower in line.
  GameObject* parent = gameObject->parent;
  if (!parent || parent->name != gameObject->name) return;
  Vec3 p = transform().position();
  transform().SetPosition({parent->transform.position().x, p.y, 0});
}

void BoxGrouper::OnCollisionEnter2D(const Collision2D& c) {
  GameObject* other = c.gameObject;
  if (!other || other->name != gameObject->name) return;
  // Both boxes hear the contact; the one already below keeps its place (no parent loop).
  if (other->transform.IsChildOf(&transform())) return;
  transform().SetParent(&other->transform, true);
  GameObject* below = other->parent;
  if (!below) return;
  auto* mine = other->GetComponent<SpriteRenderer>();
  auto* theirs = below->GetComponent<SpriteRenderer>();
  if (mine && theirs) mine->sortingOrder = theirs->sortingOrder + 1;
}

void BoxGrouper::OnTriggerStay2D(Collider2D& other) {
  // Releases one child per call, so a box with several children sheds them over successive calls.
  // The empty test protects front(), which needs an element.
  if (other.gameObject->name != Names::SpriteMask || gameObject->children.empty()) return;
  Detach(gameObject->children.front());
}

void BoxGrouper::OnTriggerEnter2D(Collider2D& other) {
  Carry(gameObject, TurtleOf(other));
}

void BoxGrouper::OnTriggerExit2D(Collider2D& other) {
  Detach(TurtleOf(other));
}

// ---- HingeNormal ---------------------------------------------------------------------------

void HingeNormal::OnTriggerEnter2D(Collider2D& other) {
  if (!TurtleOf(other)) return;
  if (auto* rb = GetComponent<Rigidbody2D>()) rb->SetBodyType(BodyType::Static);
}

// Changing the body type makes the physics drop and rebuild the hinge's contacts, which
// arrives as an exit (and a fresh enter on the next step) although the turtle never left.
// Only a turtle that is really outside every trigger of the hinge unlocks it.
bool HingeNormal::StillInside(const Collider2D& other) const {
  // Boxes overlap when their centres are closer than the sum of their half sizes on both axes.
  // With half widths 0.5 and 1, centres 1.2 apart overlap; 1.5 apart counts as outside.
  Vec2 oc = other.boundsCenter(), oh = other.boundsSize() * 0.5f;
  for (auto* c : gameObject->GetComponents<Collider2D>()) {
    if (!c->isTrigger || !c->enabled()) continue;
    Vec2 cc = c->boundsCenter(), ch = c->boundsSize() * 0.5f;
    if (std::fabs(oc.x - cc.x) < oh.x + ch.x && std::fabs(oc.y - cc.y) < oh.y + ch.y) return true;
  }
  return false;
}

void HingeNormal::OnTriggerExit2D(Collider2D& other) {
  if (!TurtleOf(other) || StillInside(other)) return;
  if (auto* rb = GetComponent<Rigidbody2D>()) rb->SetBodyType(BodyType::Dynamic);
}

// ---- BlockObjects --------------------------------------------------------------------------

namespace {
bool IsTurtle(const Collider2D& other) {
  return other.gameObject->CompareTag(Tags::Player) ||
         other.gameObject->CompareTag(Tags::PlayerCol);
}
}  // namespace

// One point serves the whole trap: a later entry replaces it, and the stay handler then moves
// earlier objects there too.
void BlockObjects::OnTriggerEnter2D(Collider2D& other) {
  if (IsTurtle(other)) return;
  lastknowPos = other.transform().position();
}

void BlockObjects::OnTriggerStay2D(Collider2D& other) {
  if (IsTurtle(other)) return;
  other.gameObject->transform.SetPosition({lastknowPos.x, lastknowPos.y, 0});
}

// ---- DestroyItself -------------------------------------------------------------------------

void DestroyItself::OnCollisionEnter2D(const Collision2D& c) {
  GameObject* other = c.gameObject;
  if (!other) return;
  for (const std::string& tag : destroyCollisionTags) {
    if (!other->CompareTag(tag)) continue;
    if (subTitle) PlaySubTitle("sub_wrngchice", "World_1_4");
    if (starDown) PlaySubTitle("sub_missed", "World_3_8");
    // A missing setting makes this loss the first. The exact comparison below unlocks on the step
    // from 19 to 20 and not on later losses.
    int lost = PlayerPrefs::HasKey(STAR_LOSS) ? PlayerPrefs::GetInt(STAR_LOSS) + 1 : 1;
    PlayerPrefs::SetInt(STAR_LOSS, lost);
    if (lost == kLostStarsForAchievement) UnlockAchievement(PlayerData::AchIDs::ACH_08);
    gameObject->engine.Destroy(gameObject);
  }
  if (difficultedStar && other->CompareTag(Tags::Player))
    UnlockAchievement(PlayerData::AchIDs::ACH_17);
}
