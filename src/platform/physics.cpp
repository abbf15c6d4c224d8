/*
 * Keeps a Box2D world in step with the object tree and turns its results into transforms, contact
 * hooks and query answers. Enabling a collider only registers it; its fixtures are built when Sync
 * next runs, so steps and shape queries call Sync first. Step lends riding bodies their carrier's
 * velocity, advances Box2D, takes that velocity back, writes poses to the transforms and delivers
 * events. While Box2D runs, the listener just updates pairs_ and queues into pending_, so the
 * queued hooks run later, outside the solver. pairs_ counts contacts per two colliders, which
 * gives one enter and one exit however many fixtures they have.
 */
#include "platform/physics.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <set>

#include "platform/log.h"
#include "platform/render.h"

namespace {

// Reads back the pointer that ShapeDef stored. It can be relied on because RemoveCollider destroys
// a collider's fixtures when the collider leaves the world.
Collider2D* ColliderOf(b2Fixture* f) {
  return reinterpret_cast<Collider2D*>(f->GetUserData().pointer);
}

b2Vec2 ToB2(Vec2 v) {
  return {v.x, v.y};
}
Vec2 FromB2(b2Vec2 v) {
  return {v.x, v.y};
}

// The tolerance is absolute. From 16 units upward neighbouring floats are about 0.0000019 apart,
// so out there this amounts to exact equality.
bool NearlyEqual(Vec2 a, Vec2 b) {
  return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f;
}

// Box2D reports one contact per fixture pair; the pair key orders the two colliders.
PhysicsWorld::PairKey KeyOf(Collider2D* a, Collider2D* b) {
  // Either argument order gives one key: indices 9 and 4 yield a = 4 and b = 9 both ways. A caller
  // with a direction to keep, such as a contact normal, has to compare key.a with its own a and
  // flip when they differ.
  if (b->creationIndex < a->creationIndex) std::swap(a, b);
  return PhysicsWorld::PairKey{a, b, a->creationIndex, b->creationIndex};
}

void ShapeDef(b2FixtureDef& def, Collider2D* c, const b2Shape* shape) {
  // Only the address is kept here. CreateFixture clones the shape, so callers may pass one from
  // their stack as long as it lives until that call.
  def.shape = shape;
  def.isSensor = c->isTrigger;
  def.friction = c->friction;
  def.restitution = c->bounciness;
  // A density above zero lets Box2D work out a mass and centre for the shape. ApplySettings later
  // scales the result to the body's own mass.
  def.density = c->density > 0 ? c->density : 1;
  def.userData.pointer = reinterpret_cast<uintptr_t>(c);
}

// The sign gives the winding: (0,0), (1,0), (0,1) is counter-clockwise and gives 0.5, while
// swapping the last two gives -0.5. Triangulate uses it both for convexity and for its inside
// test.
float TriangleArea(Vec2 a, Vec2 b, Vec2 c) {
  return 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// Ear clipping of one simple polygon into triangles (counter-clockwise output).
std::vector<std::array<Vec2, 3>> Triangulate(std::vector<Vec2> pts) {
  std::vector<std::array<Vec2, 3>> out;
  if (pts.size() < 3) return out;
  float area = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
    area += a.x * b.y - b.x * a.y;
  }
  // The sum is twice the signed area, negative for clockwise input. Reversing makes the tests
  // below see convex corners as positive.
  if (area < 0) std::reverse(pts.begin(), pts.end());
  std::vector<Vec2> v = pts;
  int guard = 0;
  // Each pass cuts off one corner, so a polygon of n corners takes n - 3 passes and gives n - 2
  // triangles when none is degenerate. A square needs one pass, and its last three corners form
  // the second triangle. The guard bounds the loop.
  while (v.size() > 3 && guard++ < 1000) {
    bool clipped = false;
    for (size_t i = 0; i < v.size(); ++i) {
      Vec2 a = v[(i + v.size() - 1) % v.size()], b = v[i], c = v[(i + 1) % v.size()];
      // Skips reflex corners, which have negative area, and corners on a straight line, which
      // would give an empty triangle.
      if (TriangleArea(a, b, c) <= 1e-7f) continue;
      bool inside = false;
      for (size_t k = 0; k < v.size() && !inside; ++k) {
        Vec2 p = v[k];
        // Compared by value, not index, so a repeated vertex at one of the ear's corners does not
        // block that ear.
        if (p == a || p == b || p == c) continue;
        // Points on the triangle's border count as inside, so an ear is not cut where another
        // vertex touches its edge.
        inside =
            TriangleArea(a, b, p) >= 0 && TriangleArea(b, c, p) >= 0 && TriangleArea(c, a, p) >= 0;
      }
      if (inside) continue;
      out.push_back({a, b, c});
      v.erase(v.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    // With no ear left, the triangles found so far are returned and what remains of the outline is
    // dropped.
    if (!clipped) break;
  }
  if (v.size() == 3 && TriangleArea(v[0], v[1], v[2]) > 1e-7f) out.push_back({v[0], v[1], v[2]});
  return out;
}

// Places a point of the collider's local shape into body space.
struct Placement {
  Vec2 pos;
  float rot;
  Vec2 scale;
  // Scale comes first, then rotation, then the shift. With pos (1,0), rot 180 and scale (2,1), the
  // point (1,0) becomes (2,0), then (-2,0), then (-1,0). Another order would skew or misplace a
  // rotated, unevenly scaled shape.
  Vec2 Apply(Vec2 p) const { return pos + ::Rotate({p.x * scale.x, p.y * scale.y}, rot); }
};

void AddPolygon(b2Body* body, Collider2D* c, const std::vector<Vec2>& pts) {
  // Box2D accepts a fixed maximum number of vertices per polygon, so larger outlines have to be
  // split beforehand, as PolygonCollider2D does with triangles.
  if (pts.size() < 3 || pts.size() > b2_maxPolygonVertices) return;
  // Box2D would replace a degenerate polygon with a unit box; skip those instead.
  float area = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
    area += a.x * b.y - b.x * a.y;
    // Box2D welds vertices that nearly coincide, which could leave too few for a polygon, so one
    // close pair drops the whole shape.
    for (size_t k = i + 1; k < pts.size(); ++k)
      if ((pts[k] - a).SqrLength() < 0.006f * 0.006f) return;
  }
  // The value is twice the area, so the limit means an area of 0.00001. Either winding passes,
  // which matters because a scale negative on one axis reverses the points; Set builds its own
  // hull from them.
  if (std::fabs(area) < 2e-5f) return;
  std::vector<b2Vec2> v;
  for (auto& p : pts) v.push_back(ToB2(p));
  b2PolygonShape shape;
  shape.Set(v.data(), static_cast<int>(v.size()));
  b2FixtureDef def;
  ShapeDef(def, c, &shape);
  c->fixtures.push_back(body->CreateFixture(&def));
}

void AddCircle(b2Body* body, Collider2D* c, Vec2 center, float radius) {
  if (radius <= 1e-5f) return;
  b2CircleShape shape;
  shape.m_p = ToB2(center);
  shape.m_radius = radius;
  b2FixtureDef def;
  ShapeDef(def, c, &shape);
  c->fixtures.push_back(body->CreateFixture(&def));
}

void AddBox(b2Body* body, Collider2D* c, const Placement& pl, Vec2 center, Vec2 size) {
  Vec2 h = size * 0.5f;
  // Each corner is placed separately, so offset, mirroring and rotation all act on the real
  // corners and no angle has to be given to Box2D.
  std::vector<Vec2> pts = {pl.Apply(center + Vec2{-h.x, -h.y}), pl.Apply(center + Vec2{h.x, -h.y}),
                           pl.Apply(center + Vec2{h.x, h.y}), pl.Apply(center + Vec2{-h.x, h.y})};
  if (std::fabs(size.x * pl.scale.x) < 1e-4f || std::fabs(size.y * pl.scale.y) < 1e-4f) return;
  AddPolygon(body, c, pts);
}

float MaxAbs(Vec2 s) {
  return std::max(std::fabs(s.x), std::fabs(s.y));
}

}  // namespace

// ---- shapes ----------------------------------------------------------------------------

void BoxCollider2D::BuildShapes(b2Body* b, Vec2 relPos, float relRot, Vec2 scale) {
  AddBox(b, this, {relPos, relRot, scale}, offset, size);
}

void CircleCollider2D::BuildShapes(b2Body* b, Vec2 relPos, float relRot, Vec2 scale) {
  Placement pl{relPos, relRot, scale};
  // A Box2D circle cannot become an ellipse, so the larger scale factor sets the radius: radius
  // 0.5 at scale (2,1) gives 1. The centre still uses both factors.
  AddCircle(b, this, pl.Apply(offset), radius * MaxAbs(scale));
}

void CapsuleCollider2D::BuildShapes(b2Body* b, Vec2 relPos, float relRot, Vec2 scale) {
  Placement pl{relPos, relRot, scale};
  // Absolute values keep the lengths positive when the object is mirrored. The sign still acts on
  // the offset through Placement.
  Vec2 s{size.x * std::fabs(scale.x), size.y * std::fabs(scale.y)};
  bool vertical = direction == CapsuleDirection::Vertical;
  float along = vertical ? s.y : s.x, across = vertical ? s.x : s.y;
  Vec2 center = pl.Apply(offset);
  float r = across * 0.5f;
  // No straight part is left once the length is no more than the width, so a single circle of the
  // larger measure stands in for the capsule.
  if (along <= across) {
    AddCircle(b, this, center, std::max(along, across) * 0.5f);
    return;
  }
  // Two end circles and a box make up the capsule. A vertical one of size (1,3) has r = 0.5 and
  // half = 1: circles sit 1 above and 1 below the centre, and the box is 1 by 2, for a total
  // height of 3.
  float half = (along - across) * 0.5f;
  Vec2 axis = ::Rotate(vertical ? Vec2{0, 1} : Vec2{1, 0}, relRot);
  AddCircle(b, this, center + axis * half, r);
  AddCircle(b, this, center - axis * half, r);
  Vec2 boxSize = vertical ? Vec2{across, along - across} : Vec2{along - across, across};
  // The centre is already in body space and the size already scaled, so this placement uses scale
  // 1 and offset zero; otherwise both would be applied twice.
  AddBox(b, this, {center, relRot, {1, 1}}, {0, 0}, boxSize);
}

void PolygonCollider2D::BuildShapes(b2Body* b, Vec2 relPos, float relRot, Vec2 scale) {
  Placement pl{relPos, relRot, scale};
  std::vector<Vec2> pts;
  // The offset belongs to local space and is added before scaling. Triangulation also happens
  // there, ahead of Placement, so mirroring cannot disturb its winding.
  for (auto& p : points) pts.push_back(p + offset);
  for (auto& tri : Triangulate(pts))
    AddPolygon(b, this, {pl.Apply(tri[0]), pl.Apply(tri[1]), pl.Apply(tri[2])});
}

void EdgeCollider2D::BuildShapes(b2Body* b, Vec2 relPos, float relRot, Vec2 scale) {
  Placement pl{relPos, relRot, scale};
  // Writing i + 1 < size avoids the wrap-around that size() - 1 would have on an empty list. The
  // chain stays open: the last point is not joined to the first.
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    Vec2 a = pl.Apply(points[i] + offset), c = pl.Apply(points[i + 1] + offset);
    // Two points that coincide after scaling make no usable edge, so that segment is left out and
    // the rest of the chain is still built.
    if ((a - c).SqrLength() < 1e-10f) continue;
    b2EdgeShape shape;
    shape.SetTwoSided(ToB2(a), ToB2(c));
    b2FixtureDef def;
    ShapeDef(def, this, &shape);
    fixtures.push_back(b->CreateFixture(&def));
  }
}

// ---- colliders -------------------------------------------------------------------------

void Collider2D::OnEnable() {
  gameObject->engine.physics->AddCollider(this);
}
void Collider2D::OnDisable() {
  gameObject->engine.physics->RemoveCollider(this);
}
void Collider2D::OnDestroy() {
  // OnDisable may already have removed the collider; RemoveCollider then returns at its registered
  // check, so the second call has no effect.
  gameObject->engine.physics->RemoveCollider(this);
}

Rigidbody2D* Collider2D::attachedRigidbody() const {
  // This is the owner found when the shapes were last built. It stays null until the first Sync
  // and for a collider with no body above it.
  return owner;
}

bool Collider2D::OverlapPoint(Vec2 p) const {
  // Fixtures may be stale or not built yet, so pending transform changes are pushed before
  // testing. A Box2D edge contains no point, so edge colliders do not answer true here.
  gameObject->engine.physics->Sync();
  for (auto* f : fixtures)
    if (f->TestPoint(ToB2(p))) return true;
  return false;
}

static void FixtureBounds(const Collider2D* c, b2AABB& box, bool& any) {
  // With no fixtures, any stays false and box is left unset, so callers must check any before they
  // read box.
  any = false;
  for (auto* f : c->fixtures)
    for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
      b2AABB a;
      // Computed from the shape at the body's current pose rather than taken from the broad phase,
      // whose boxes carry a margin.
      f->GetShape()->ComputeAABB(&a, f->GetBody()->GetTransform(), i);
      if (!any)
        box = a;
      else
        box.Combine(a);
      any = true;
    }
}

Vec2 Collider2D::boundsCenter() const {
  gameObject->engine.physics->Sync();
  b2AABB box;
  bool any;
  FixtureBounds(this, box, any);
  // A collider without fixtures, for instance one scaled to nothing, reports its transform's
  // position as the centre and zero as its size.
  if (!any) return transform().position();
  return FromB2(box.GetCenter());
}

Vec2 Collider2D::boundsSize() const {
  gameObject->engine.physics->Sync();
  b2AABB box;
  bool any;
  FixtureBounds(this, box, any);
  if (!any) return {};
  // Box2D extents are half-widths, hence the doubling.
  return FromB2(box.GetExtents()) * 2.0f;
}

// ---- rigid bodies ----------------------------------------------------------------------

void Rigidbody2D::OnEnable() {
  gameObject->engine.physics->AddBody(this);
}
void Rigidbody2D::OnDisable() {
  gameObject->engine.physics->RemoveBody(this);
}
void Rigidbody2D::OnDestroy() {
  gameObject->engine.physics->RemoveBody(this);
}

void Rigidbody2D::ApplySettings() {
  if (!body) return;
  b2BodyType t = bodyType == BodyType::Dynamic     ? b2_dynamicBody
                 : bodyType == BodyType::Kinematic ? b2_kinematicBody
                                                   : b2_staticBody;
  // Guarded because a type change drops the body's contacts, and ChangeBodyType has to carry the
  // pairs over.
  if (body->GetType() != t) gameObject->engine.physics->ChangeBodyType(this, t);
  body->SetGravityScale(gravityScale);
  body->SetLinearDamping(drag);
  body->SetAngularDamping(angularDrag);
  body->SetFixedRotation(constraints & Constraints::FreezeRotation);
  body->SetBullet(continuous);
  body->SetSleepingAllowed(sleepMode != SleepMode::NeverSleep);
  if (body->IsEnabled() != simulated) body->SetEnabled(simulated);
  // Mass comes last: changing the type or the fixed-rotation flag makes Box2D recompute it from
  // the fixtures, which would overwrite the value set here. Adding or destroying a fixture does
  // the same, so the code that does either calls ApplySettings afterwards.
  if (t == b2_dynamicBody) {
    b2MassData md;
    body->GetMassData(&md);
    float m = mass > 0 ? mass : 0.0001f;
    if (md.mass > 0) {
      // Keep the inertia about the centre in proportion to the new mass.
      float centreI = md.I - md.mass * b2Dot(md.center, md.center);
      centreI *= m / md.mass;
      md.I = centreI + m * b2Dot(md.center, md.center);
    } else {
      md.I = m * 0.1f;
    }
    md.mass = m;
    body->SetMassData(&md);
  }
}

Vec2 Rigidbody2D::velocity() const {
  return body ? FromB2(body->GetLinearVelocity()) : Vec2{};
}
void Rigidbody2D::SetVelocity(Vec2 v) {
  if (body) body->SetLinearVelocity(ToB2(v));
}
float Rigidbody2D::angularVelocity() const {
  // Callers work in degrees per second and Box2D in radians per second, so the getter and the
  // setter convert in opposite directions.
  return body ? body->GetAngularVelocity() * kRad2Deg : 0;
}
void Rigidbody2D::SetAngularVelocity(float d) {
  if (body) body->SetAngularVelocity(d * kDeg2Rad);
}
void Rigidbody2D::AddForce(Vec2 f, ForceMode2D mode) {
  if (!body) return;
  // An impulse changes the velocity at once, while a force is gathered and takes effect over the
  // next step. Both wake the body, as a sleeping one would not respond.
  if (mode == ForceMode2D::Impulse)
    body->ApplyLinearImpulseToCenter(ToB2(f), true);
  else
    body->ApplyForceToCenter(ToB2(f), true);
}
void Rigidbody2D::AddTorque(float t, ForceMode2D mode) {
  if (!body) return;
  if (mode == ForceMode2D::Impulse)
    body->ApplyAngularImpulse(t, true);
  else
    body->ApplyTorque(t, true);
}
void Rigidbody2D::MovePosition(Vec2 p) {
  if (!body) return;
  float dt = gameObject->engine.time.fixedDeltaTime;
  // The move is made by velocity, so the solver still sees contacts on the way. To go 0.5 units in
  // a step of 0.02 the velocity becomes 25 per second.
  body->SetLinearVelocity(ToB2((p - FromB2(body->GetPosition())) / dt));
  body->SetAwake(true);
}
Vec2 Rigidbody2D::position() const {
  return body ? FromB2(body->GetPosition()) : Vec2(transform().position());
}
float Rigidbody2D::rotation() const {
  return body ? body->GetAngle() * kRad2Deg : transform().rotation();
}
void Rigidbody2D::SetBodyType(BodyType t) {
  bodyType = t;
  ApplySettings();
}
void Rigidbody2D::SetSimulated(bool on) {
  simulated = on;
  ApplySettings();
}
void Rigidbody2D::SetMass(float m) {
  mass = m;
  ApplySettings();
}
void Rigidbody2D::SetGravityScale(float g) {
  gravityScale = g;
  if (body) body->SetGravityScale(g);
}
void Rigidbody2D::SetConstraints(int c) {
  constraints = c;
  // Box2D can lock rotation but not a single axis of position. The current place is remembered
  // here, and WriteBack pins the frozen axes to it after each step.
  frozenPos = position();
  ApplySettings();
}
void Rigidbody2D::SetFreezeRotation(bool f) {
  // Only the rotation bit changes, so position freezes already set stay in force.
  SetConstraints(f ? (constraints | Constraints::FreezeRotation)
                   : (constraints & ~Constraints::FreezeRotation));
}
void Rigidbody2D::Sleep() {
  if (body) body->SetAwake(false);
}
void Rigidbody2D::WakeUp() {
  if (body) body->SetAwake(true);
}
bool Rigidbody2D::IsSleeping() const {
  return body && !body->IsAwake();
}

// ---- world -----------------------------------------------------------------------------

class ContactRecorder : public b2ContactListener {
 public:
  explicit ContactRecorder(PhysicsWorld& w) : world(w) {}
  PhysicsWorld& world;
  bool suppress = false;
  void BeginContact(b2Contact* c) override {
    if (!suppress) world.ContactBegan(c);
  }
  void EndContact(b2Contact* c) override {
    if (!suppress) world.ContactEnded(c);
  }
  // Needs no suppress check, since Box2D calls it while solving a step and the muted sections are
  // not part of one.
  void PreSolve(b2Contact* c, const b2Manifold*) override { world.ContactPreSolve(c); }
};

PhysicsWorld::PhysicsWorld(Engine& e) : engine(e) {
  world_ = std::make_unique<b2World>(b2Vec2(gravity.x, gravity.y));
  listener_ = std::make_unique<ContactRecorder>(*this);
  // Box2D keeps only this raw pointer, so the listener has to outlive the world. The destructor
  // resets the world explicitly while the listener still exists.
  world_->SetContactListener(listener_.get());
}

PhysicsWorld::~PhysicsWorld() {
  listener_->suppress = true;
  world_.reset();
}

void PhysicsWorld::AddCollider(Collider2D* c) {
  if (c->registered) return;
  c->registered = true;
  // Nothing is built yet. The first Sync builds the fixtures, so parent, pose and size set in the
  // meantime are all taken into account.
  c->needsRebuild = true;
  colliders_.push_back(c);
}

void PhysicsWorld::RemoveCollider(Collider2D* c) {
  if (!c->registered) return;
  c->registered = false;
  std::erase(colliders_, c);
  // End its contacts now, with exit events, while both sides still exist.
  std::vector<PairKey> keys;
  // Keys are collected first because the exit hooks can change pairs_ and would invalidate an
  // iterator over it. For the same reason each key is looked up again before use.
  for (auto& [k, p] : pairs_)
    if (k.a == c || k.b == c) keys.push_back(k);
  for (auto& k : keys) {
    auto it = pairs_.find(k);
    if (it == pairs_.end()) continue;
    Pair p = it->second;
    // Erased before the hooks run, so that IsTouching already says no inside them and a nested
    // removal cannot send the same exit twice.
    pairs_.erase(it);
    Collider2D* a = p.a.get();
    Collider2D* b = p.b.get();
    if (a && b) {
      SendTo(a, b, p.trigger, 2, p.points, p.relativeVelocity);
      SendTo(b, a, p.trigger, 2, p.points, p.relativeVelocity);
    }
  }
  // Queued events and kinematic keys name the collider by address, so those entries must go before
  // it can be freed.
  std::erase_if(pending_, [c](const PendingEvent& e) { return e.key.a == c || e.key.b == c; });
  std::erase_if(kinematicPairs_, [c](const PairKey& k) { return k.a == c || k.b == c; });
  // Has to come before owner is cleared, because DestroyFixtures uses the owner to restore that
  // body's mass.
  DestroyFixtures(c);
  c->owner = nullptr;
}

void PhysicsWorld::DestroyFixtures(Collider2D* c) {
  listener_->suppress = true;
  for (auto* f : c->fixtures) f->GetBody()->DestroyFixture(f);
  c->fixtures.clear();
  if (c->ownStatic) {
    world_->DestroyBody(c->ownStatic);
    c->ownStatic = nullptr;
  }
  listener_->suppress = false;
  if (c->owner) {
    // Destroying a fixture makes Box2D recompute the body's mass from what is left, so the
    // configured mass is applied again.
    if (c->owner->body) c->owner->ApplySettings();
  }
  c->body = nullptr;
}

void PhysicsWorld::AddBody(Rigidbody2D* rb) {
  // An existing body means the component is already registered, so a repeated call does nothing.
  if (rb->body) return;
  b2BodyDef def;
  Vec3 p = rb->transform().position();
  def.position = {p.x, p.y};
  def.angle = rb->transform().rotation() * kDeg2Rad;
  // Every body starts out dynamic; ApplySettings below switches it to the configured type.
  def.type = b2_dynamicBody;
  def.awake = rb->sleepMode != SleepMode::StartAsleep;
  def.userData.pointer = reinterpret_cast<uintptr_t>(rb);
  rb->body = world_->CreateBody(&def);
  // Recording the starting pose as already pushed lets WriteBack leave the transform alone until
  // the body really moves.
  rb->lastPushedPos = {p.x, p.y};
  rb->lastPushedRot = rb->transform().rotation();
  rb->frozenPos = {p.x, p.y};
  rb->ApplySettings();
  bodies_.push_back(rb);
  // Colliders on this object or below it may now belong to this body. The flag makes the next Sync
  // compare each collider's owner again.
  topologyDirty_ = true;
  // This value forces SortBodies to run although the hierarchy itself has not changed. RemoveBody
  // does not need it, as erasing keeps the others in order.
  bodiesSortedAt_ = ~0ull;
}

void PhysicsWorld::RemoveBody(Rigidbody2D* rb) {
  if (!rb->body) return;
  // Colliders on it first: their contacts end with events, then they find a new home.
  std::vector<Collider2D*> attached;
  // Gathered into a separate list because removing and adding colliders both change colliders_
  // during the second loop.
  for (auto* c : colliders_)
    if (c->owner == rb) attached.push_back(c);
  for (auto* c : attached) {
    RemoveCollider(c);
    // Registering again only marks the collider for rebuild. By the next Sync rb->body is null, so
    // the search for an owner passes this body by and goes further up.
    AddCollider(c);
  }
  listener_->suppress = true;
  world_->DestroyBody(rb->body);
  listener_->suppress = false;
  rb->body = nullptr;
  std::erase(bodies_, rb);
  topologyDirty_ = true;
}

Rigidbody2D* PhysicsWorld::FindOwnerBody(Collider2D* c) const {
  // The nearest body wins, starting on the collider's own object. A rigid body that is disabled
  // has no Box2D body and is skipped, so its colliders go to the next one above or become static.
  for (GameObject* o = c->gameObject; o; o = o->parent)
    for (auto& comp : o->components())
      if (auto* rb = dynamic_cast<Rigidbody2D*>(comp.get()); rb && rb->body && rb->Alive())
        return rb;
  return nullptr;
}

void PhysicsWorld::ChangeBodyType(Rigidbody2D* rb, int type) {
  // Box2D drops the body's contacts when its type changes; the pairs carry over to the new
  // contacts without events, and those that do not come back end after the next step.
  for (auto* c : colliders_) {
    if (c->owner != rb) continue;
    for (auto& [k, p] : pairs_)
      if (k.a == c || k.b == c) {
        // Zero means waiting for contact. A new contact raises the count without an enter event
        // because the entry still exists, and DeliverEvents ends the pairs that are still at zero.
        p.count = 0;
        p.fresh = false;
      }
    // Each of these keys stood for one count that was just reset. Leaving them would make
    // UpdateKinematicTriggers subtract it a second time.
    std::erase_if(kinematicPairs_, [c](const PairKey& k) { return k.a == c || k.b == c; });
  }
  listener_->suppress = true;
  rb->body->SetType(static_cast<b2BodyType>(type));
  listener_->suppress = false;
}

void PhysicsWorld::RebuildCollider(Collider2D* c) {
  // Contacts of the old shapes carry over to the new ones without events.
  for (auto& [k, p] : pairs_)
    if (k.a == c || k.b == c) {
      p.count = 0;
      p.fresh = false;
      p.points.clear();
    }
  std::erase_if(kinematicPairs_, [c](const PairKey& k) { return k.a == c || k.b == c; });
  listener_->suppress = true;
  for (auto* f : c->fixtures) f->GetBody()->DestroyFixture(f);
  c->fixtures.clear();
  listener_->suppress = false;
  Rigidbody2D* rb = FindOwnerBody(c);
  Transform& t = c->transform();
  Vec3 wp = t.position();
  float wr = t.rotation();
  // Box2D bodies have no scale, so the world scale is baked into the shapes, and a change of scale
  // means a rebuild.
  Vec3 ws = t.lossyScale();
  b2Body* body = nullptr;
  Vec2 relPos{};
  float relRot = 0;
  if (rb) {
    if (c->ownStatic) {
      listener_->suppress = true;
      world_->DestroyBody(c->ownStatic);
      listener_->suppress = false;
      c->ownStatic = nullptr;
    }
    body = rb->body;
    Vec2 bp = FromB2(body->GetPosition());
    float br = body->GetAngle() * kRad2Deg;
    // The world offset is turned back by the body's angle to get body space. For a body at (2,0)
    // turned by 180, a collider at (3,0) has offset (1,0), which becomes (-1,0).
    relPos = ::Rotate(Vec2{wp.x, wp.y} - bp, -br);
    relRot = wr - br;
  } else {
    // A collider without a rigid body gets a static body of its own, placed at its transform.
    // relPos stays zero, so later moves need SetTransform and no new shapes.
    if (!c->ownStatic) {
      b2BodyDef def;
      def.type = b2_staticBody;
      def.position = {wp.x, wp.y};
      def.angle = wr * kDeg2Rad;
      c->ownStatic = world_->CreateBody(&def);
    } else {
      c->ownStatic->SetTransform({wp.x, wp.y}, wr * kDeg2Rad);
    }
    body = c->ownStatic;
  }
  // Remembered before it is overwritten: the body that lost these fixtures has had its mass
  // recomputed and gets its settings again at the end.
  Rigidbody2D* old = c->owner;
  c->owner = rb;
  c->body = body;
  // Runs after c->body is set, because DropPairsWithin recognises colliders of the same body by
  // comparing that field.
  if (rb) DropPairsWithin(c);
  c->BuildShapes(body, relPos, relRot, {ws.x, ws.y});
  // These values are what PushTransforms compares with later, to tell whether the shapes still fit
  // the collider.
  c->builtPos = relPos;
  c->builtRot = relRot;
  c->builtScale = ws;
  c->builtOffset = c->offset;
  c->builtTrigger = c->isTrigger;
  c->RememberShape();
  c->needsRebuild = false;
  if (rb) rb->ApplySettings();
  if (old && old != rb && old->body) old->ApplySettings();
}

// Colliders of one body never touch each other. A collider that joins a body it was touching
// (a star parented to the platform whose trigger holds it) becomes part of it: those contacts
// are over without events, as for a collider that was always there. An exit here would reach
// the body's object from both sides, and a carrier that lets go of what leaves it would let go
// of the collider it just took, or of itself.
void PhysicsWorld::DropPairsWithin(Collider2D* c) {
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    const PairKey& k = it->first;
    Collider2D* other = k.a == c ? k.b : k.b == c ? k.a : nullptr;
    // A collider that has not been rebuilt yet still shows its former body here. Its own rebuild
    // makes this call again and drops the pair then.
    if (other && other->body == c->body)
      it = pairs_.erase(it);
    else
      ++it;
  }
}

// A sleeping body is never tested against a static one, so a ledge or a water surface moved
// by its transform would pass through whatever rests on it: wake what it now overlaps.
void PhysicsWorld::WakeBodiesTouching(b2Body* moved) {
  struct Waker : b2QueryCallback {
    b2Body* self = nullptr;
    bool ReportFixture(b2Fixture* f) override {
      b2Body* other = f->GetBody();
      // The match is by bounding box, so a body that is near but not touching may be woken too; it
      // can fall asleep again by itself.
      if (other != self && other->GetType() == b2_dynamicBody) other->SetAwake(true);
      return true;
    }
  } waker;
  waker.self = moved;
  // Reads the boxes stored in the fixtures, which SetTransform refreshes, so the call has to
  // follow the move.
  for (b2Fixture* f = moved->GetFixtureList(); f; f = f->GetNext())
    for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) world_->QueryAABB(&waker, f->GetAABB(i));
}

void PhysicsWorld::PushTransforms() {
  // Bodies go before colliders, because a collider's relative pose is measured against its body
  // and would look changed if the body still had its old pose.
  for (auto* rb : bodies_) {
    Transform& t = rb->transform();
    if (!t.physicsDirty) continue;
    Vec3 p = t.position();
    float r = t.rotation();
    Vec2 bp = FromB2(rb->body->GetPosition());
    float br = rb->body->GetAngle() * kRad2Deg;
    // The dirty flag says only that something may have changed. Comparing poses avoids waking a
    // resting body when its transform was set to the same place.
    if (!NearlyEqual({p.x, p.y}, bp) || std::fabs(r - br) > 1e-4f) {
      rb->body->SetTransform({p.x, p.y}, r * kDeg2Rad);
      rb->body->SetAwake(true);
      // A deliberate move also moves the frozen position, or WriteBack would pull the body back to
      // the old one.
      rb->frozenPos = {p.x, p.y};
    }
    rb->lastPushedPos = {p.x, p.y};
    rb->lastPushedRot = r;
  }
  for (auto* c : colliders_) {
    Transform& t = c->transform();
    if (!c->needsRebuild && !t.physicsDirty && !c->ShapeDataChanged()) continue;
    if (c->needsRebuild || !c->body || c->ShapeDataChanged()) {
      RebuildCollider(c);
      continue;
    }
    Vec3 wp = t.position();
    float wr = t.rotation();
    Vec3 ws = t.lossyScale();
    if (c->ownStatic) {
      if (!(ws == c->builtScale)) {
        RebuildCollider(c);
        continue;
      }
      Vec2 was = FromB2(c->ownStatic->GetPosition());
      float wasRot = c->ownStatic->GetAngle() * kRad2Deg;
      c->ownStatic->SetTransform({wp.x, wp.y}, wr * kDeg2Rad);
      // Only a real move wakes the neighbours; otherwise setting the same pose again would keep
      // everything resting on it awake.
      if (!NearlyEqual({wp.x, wp.y}, was) || std::fabs(wr - wasRot) > 1e-4f)
        WakeBodiesTouching(c->ownStatic);
      continue;
    }
    Vec2 bp = FromB2(c->body->GetPosition());
    float br = c->body->GetAngle() * kRad2Deg;
    Vec2 relPos = ::Rotate(Vec2{wp.x, wp.y} - bp, -br);
    float relRot = wr - br;
    // When body and collider moved together the relative pose is unchanged and the shapes are
    // kept. The angle gets a wider tolerance than the position, as it comes from subtracting two
    // converted angles.
    if (!NearlyEqual(relPos, c->builtPos) || std::fabs(relRot - c->builtRot) > 1e-3f ||
        !(ws == c->builtScale))
      RebuildCollider(c);
  }
  // Cleared only after both loops, since a body and a collider on one object share the same flag
  // and both have to see it.
  for (auto* rb : bodies_) rb->transform().physicsDirty = false;
  for (auto* c : colliders_) c->transform().physicsDirty = false;
}

void PhysicsWorld::Sync() {
  if (topologyDirty_) {
    topologyDirty_ = false;
    // Bodies came or went, so each collider's owner is looked up again. Only those whose owner
    // differs, or that have no body yet, are rebuilt.
    for (auto* c : colliders_)
      if (FindOwnerBody(c) != c->owner || !c->body) c->needsRebuild = true;
  }
  PushTransforms();
}

void PhysicsWorld::SortBodies() {
  // The order depends on nothing but depth in the tree, so it is kept until the hierarchy version
  // changes or AddBody resets the stamp.
  if (bodiesSortedAt_ == engine.hierarchyVersion()) return;
  bodiesSortedAt_ = engine.hierarchyVersion();
  for (auto* rb : bodies_) {
    // Depth counts the ancestors: 0 for a root object, 2 for a grandchild. AddCarrierVelocities,
    // RemoveCarrierVelocities and WriteBack all rely on this order.
    rb->depth = 0;
    for (GameObject* o = rb->gameObject->parent; o; o = o->parent) ++rb->depth;
  }
  // Shallowest first: a carrier is handled before the bodies riding it.
  std::stable_sort(bodies_.begin(), bodies_.end(),
                   [](Rigidbody2D* a, Rigidbody2D* b) { return a->depth < b->depth; });
}

// Looks no further than the nearest ancestor with a body. If that one is static or disabled there
// is no carrier, even when a moving body sits higher up.
static Rigidbody2D* MovingAncestorBody(const Rigidbody2D* rb) {
  for (GameObject* o = rb->gameObject->parent; o; o = o->parent)
    for (auto& comp : o->components())
      if (auto* c = dynamic_cast<Rigidbody2D*>(comp.get()); c && c->body && c->Alive())
        return c->body->GetType() != b2_staticBody && c->body->IsEnabled() ? c : nullptr;
  return nullptr;
}

// A dynamic body parented to a moving body rides it: during the step its velocity is its own
// plus the carrier's, so it moves along and friction sees the pair at rest; between steps its
// velocity is its own again, relative to the carrier.
void PhysicsWorld::AddCarrierVelocities() {
  for (auto* rb : bodies_) {
    rb->carrier = nullptr;
    b2Body* b = rb->body;
    if (b->GetType() != b2_dynamicBody || !b->IsEnabled()) continue;
    Rigidbody2D* carrier = MovingAncestorBody(rb);
    if (!carrier) continue;
    rb->carrier = carrier;
    // Because carriers come first, the velocity read here already includes their own carrier's. A
    // platform at 2, a cart with 1 of its own and a rider with 0.5 end up at 2, 3 and 3.5. Taking
    // it at the rider's centre of mass adds the effect of a turning carrier.
    b->SetLinearVelocity(b->GetLinearVelocity() +
                         carrier->body->GetLinearVelocityFromWorldPoint(b->GetWorldCenter()));
    if (!b->IsFixedRotation())
      b->SetAngularVelocity(b->GetAngularVelocity() + carrier->body->GetAngularVelocity());
  }
}

void PhysicsWorld::RemoveCarrierVelocities() {
  // Deepest first, so that each carrier's velocity is still its world one when read.
  for (auto it = bodies_.rbegin(); it != bodies_.rend(); ++it) {
    Rigidbody2D* rb = *it;
    // The same carrier that was added is used, not a fresh search, so the addition is undone
    // against the right body. In the example above, 3.5 less 3 gives 0.5, then 3 less 2 gives 1.
    Rigidbody2D* carrier = rb->carrier;
    rb->carrier = nullptr;
    if (!carrier || !carrier->body) continue;
    b2Body* b = rb->body;
    b->SetLinearVelocity(b->GetLinearVelocity() -
                         carrier->body->GetLinearVelocityFromWorldPoint(b->GetWorldCenter()));
    if (!b->IsFixedRotation())
      b->SetAngularVelocity(b->GetAngularVelocity() - carrier->body->GetAngularVelocity());
  }
}

void PhysicsWorld::WriteBack() {
  for (auto* rb : bodies_) {
    b2Body* b = rb->body;
    // The step does not move static or disabled bodies, so their transforms remain the authority
    // for their pose.
    if (b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
    Vec2 p = FromB2(b->GetPosition());
    if (rb->constraints & Constraints::FreezePosition) {
      // Each frozen axis is put back and its velocity cleared, while the other keeps what the
      // solver gave it. With only Y frozen, the body still slides along X.
      b2Vec2 v = b->GetLinearVelocity();
      if (rb->constraints & Constraints::FreezePositionX) {
        p.x = rb->frozenPos.x;
        v.x = 0;
      }
      if (rb->constraints & Constraints::FreezePositionY) {
        p.y = rb->frozenPos.y;
        v.y = 0;
      }
      // Only a body that drifted off its line is moved back: each move re-inserts its shapes.
      if (!NearlyEqual(p, FromB2(b->GetPosition()))) b->SetTransform(ToB2(p), b->GetAngle());
      b->SetLinearVelocity(v);
    }
    float r = b->GetAngle() * kRad2Deg;
    // A parent written back this step moved the transform: put it back on the body.
    bool parentMoved = rb->transform().physicsDirty;
    // Bodies that did not move are skipped, so resting ones cause no transform updates.
    if (!parentMoved && NearlyEqual(p, rb->lastPushedPos) &&
        std::fabs(r - rb->lastPushedRot) < 1e-5f)
      continue;
    rb->transform().SetWorldPoseFromPhysics(p, r);
    rb->lastPushedPos = p;
    rb->lastPushedRot = r;
  }
}

void PhysicsWorld::UpdateKinematicTriggers() {
  // Box2D makes no contacts between two bodies of which none is dynamic, yet a trigger on a
  // kinematic body must still see static and kinematic colliders (and the other way round).
  struct Query : b2QueryCallback {
    b2Fixture* self = nullptr;
    int child = 0;
    std::set<PairKey>* found = nullptr;
    bool ReportFixture(b2Fixture* g) override {
      b2Body* gb = g->GetBody();
      // Overlaps with a dynamic body are left to Box2D's own contacts; counting them here as well
      // would keep the pair alive too long.
      if (gb == self->GetBody() || gb->GetType() == b2_dynamicBody) return true;
      // At least one side has to be a trigger, as two solid shapes without a dynamic body get no
      // events.
      if (!self->IsSensor() && !g->IsSensor()) return true;
      Collider2D* a = ColliderOf(self);
      Collider2D* b = ColliderOf(g);
      if (!a || !b || a == b) return true;
      for (int i = 0; i < g->GetShape()->GetChildCount(); ++i)
        if (b2TestOverlap(self->GetShape(), child, g->GetShape(), i,
                          self->GetBody()->GetTransform(), gb->GetTransform())) {
          found->insert(KeyOf(a, b));
          break;
        }
      return true;
    }
  };
  // A set, so that several overlapping fixtures, or two kinematic colliders that find each other,
  // add a single count for the pair.
  std::set<PairKey> now;
  for (auto* c : colliders_) {
    if (!c->body || c->body->GetType() != b2_kinematicBody || !c->body->IsEnabled()) continue;
    for (auto* f : c->fixtures)
      for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) {
        Query q;
        q.self = f;
        q.child = i;
        q.found = &now;
        b2AABB box;
        f->GetShape()->ComputeAABB(&box, c->body->GetTransform(), i);
        world_->QueryAABB(&q, box);
      }
  }
  // Each overlap found here adds one to its pair's count, as a Box2D contact does.
  for (auto& key : kinematicPairs_) {
    if (now.count(key)) continue;
    auto it = pairs_.find(key);
    // The pair ends only when this was its last count; a Box2D contact may still hold it.
    if (it == pairs_.end() || --it->second.count > 0) continue;
    Pair p = it->second;
    pairs_.erase(it);
    pending_.push_back({key, p.a, p.b, false, true, {}, {}});
  }
  for (auto& key : now) {
    if (kinematicPairs_.count(key)) continue;
    // An entry can already exist, held by a contact or kept at zero through a rebuild. It then
    // gains a count without a second enter event.
    auto [it, inserted] = pairs_.try_emplace(key);
    Pair& p = it->second;
    ++p.count;
    if (!inserted) continue;
    p.a = key.a;
    p.b = key.b;
    p.trigger = true;
    p.fresh = true;
    pending_.push_back({key, key.a, key.b, true, true, {}, {}});
  }
  kinematicPairs_ = std::move(now);
}

void PhysicsWorld::Step(float dt) {
  // Handed over on each step, so a change to the gravity field takes effect from the next one.
  world_->SetGravity({gravity.x, gravity.y});
  // The order matters. Sync gives Box2D the current poses, sorting precedes the carrier pass that
  // depends on it, and carrier velocities are removed before anyone reads them. Hooks come last,
  // so they see final transforms and own velocities.
  Sync();
  SortBodies();
  AddCarrierVelocities();
  world_->Step(dt, velocityIterations, positionIterations);
  RemoveCarrierVelocities();
  WriteBack();
  UpdateKinematicTriggers();
  DeliverEvents();
}

static void ManifoldPoints(b2Contact* c, std::vector<ContactPoint2D>& out, Vec2& relVel) {
  out.clear();
  b2WorldManifold wm;
  c->GetWorldManifold(&wm);
  // Sensor contacts have no manifold points, so the list stays empty for triggers.
  int n = c->GetManifold()->pointCount;
  for (int i = 0; i < n; ++i) out.push_back({FromB2(wm.points[i]), FromB2(wm.normal)});
  // B's velocity minus A's, matching the Box2D normal, which points from A to B. Callers flip both
  // together when the key has the opposite order.
  relVel = FromB2(c->GetFixtureB()->GetBody()->GetLinearVelocity() -
                  c->GetFixtureA()->GetBody()->GetLinearVelocity());
}

void PhysicsWorld::ContactBegan(b2Contact* contact) {
  Collider2D* a = ColliderOf(contact->GetFixtureA());
  Collider2D* b = ColliderOf(contact->GetFixtureB());
  if (!a || !b || a == b) return;
  PairKey key = KeyOf(a, b);
  // Only the first contact of a pair inserts an entry and sends an enter. For a collider made of
  // two touching triangles, the second contact just raises the count to 2.
  auto [it, inserted] = pairs_.try_emplace(key);
  Pair& p = it->second;
  bool wasZero = p.count == 0;
  ++p.count;
  p.trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
  if (!inserted && !wasZero) return;
  if (!inserted) return;  // shapes rebuilt: the contact carries on
  p.a = key.a;
  p.b = key.b;
  p.fresh = true;
  Vec2 rv;
  ManifoldPoints(contact, p.points, rv);
  // Points are stored from a's side: the normal points from key.a towards key.b.
  if (key.a != a) {
    for (auto& cp : p.points) cp.normal = -cp.normal;
    rv = -rv;
  }
  p.relativeVelocity = rv;
  // Queued instead of sent, because Box2D is locked during a step and a hook might create or
  // destroy bodies.
  pending_.push_back({key, key.a, key.b, true, p.trigger, p.points, rv});
}

void PhysicsWorld::ContactEnded(b2Contact* contact) {
  Collider2D* a = ColliderOf(contact->GetFixtureA());
  Collider2D* b = ColliderOf(contact->GetFixtureB());
  if (!a || !b) return;
  PairKey key = KeyOf(a, b);
  auto it = pairs_.find(key);
  // The pair may have been dropped already, for example when one collider joined the other's body,
  // and then there is nothing to end.
  if (it == pairs_.end()) return;
  // Other fixtures of the same two colliders still touch, so there is no exit yet.
  if (--it->second.count > 0) return;
  Pair p = it->second;
  pairs_.erase(it);
  pending_.push_back({key, p.a, p.b, false, p.trigger, p.points, p.relativeVelocity});
}

void PhysicsWorld::ContactPreSolve(b2Contact* contact) {
  Collider2D* a = ColliderOf(contact->GetFixtureA());
  Collider2D* b = ColliderOf(contact->GetFixtureB());
  if (!a || !b) return;
  PairKey key = KeyOf(a, b);
  auto it = pairs_.find(key);
  if (it == pairs_.end()) return;
  Vec2 rv;
  // Refreshes points and velocity during each solve, so that stay events describe the current
  // contact and not the first touch.
  ManifoldPoints(contact, it->second.points, rv);
  if (key.a != a) {
    for (auto& cp : it->second.points) cp.normal = -cp.normal;
    rv = -rv;
  }
  it->second.relativeVelocity = rv;
}

// Calls the hooks of one side. Phase 0 is enter, 1 is stay and 2 is exit. The receivers are the
// collider's own object and, if different, the object of its rigid body, so a script on a parent
// body hears about colliders below it.
void PhysicsWorld::SendTo(Collider2D* self, Collider2D* other, bool trigger, int phase,
                          const std::vector<ContactPoint2D>& points, Vec2 relVel) {
  GameObject* own = self->gameObject;
  GameObject* bodyObj = self->owner ? self->owner->gameObject : nullptr;
  GameObject* targets[2] = {own, bodyObj && bodyObj != own ? bodyObj : nullptr};
  Collision2D col;
  if (!trigger) {
    col.collider = other;
    col.otherCollider = self;
    col.gameObject = other->gameObject;
    col.rigidbody = other->owner;
    col.transform = &other->gameObject->transform;
    col.contacts = points;
    col.relativeVelocity = relVel;
  }
  // Components are freed only at the end of a frame or on a screen change, so raw pointers
  // stay valid through the hooks; a snapshot guards against components added by a hook.
  for (GameObject* target : targets) {
    if (!target || !target->activeInHierarchy()) continue;
    // Up to 16 components fit on the stack, so the common case needs no allocation in a call made
    // for each touching pair on each step.
    Component* small[16];
    std::vector<Component*> large;
    size_t n = target->components().size();
    Component** comps = small;
    if (n > 16) {
      large.resize(n);
      comps = large.data();
    }
    for (size_t i = 0; i < n; ++i) comps[i] = target->components()[i].get();
    for (size_t i = 0; i < n; ++i) {
      Component* c = comps[i];
      // An earlier hook in this loop may have destroyed this component. The memory is still there,
      // but it should get no more calls.
      if (!c->Alive()) continue;
      if (trigger) {
        if (phase == 0)
          c->OnTriggerEnter2D(*other);
        else if (phase == 1)
          c->OnTriggerStay2D(*other);
        else
          c->OnTriggerExit2D(*other);
      } else {
        if (phase == 0)
          c->OnCollisionEnter2D(col);
        else if (phase == 1)
          c->OnCollisionStay2D(col);
        else
          c->OnCollisionExit2D(col);
      }
    }
  }
}

void PhysicsWorld::Deliver(const PendingEvent& e, bool) {
  // The event holds Ptr references, so a collider destroyed since it was queued reads as null and
  // the event is dropped.
  Collider2D* a = e.a.get();
  Collider2D* b = e.b.get();
  if (!a || !b) return;
  if (e.enter && !pairs_.count(e.key)) return;  // ended again before delivery
  std::vector<ContactPoint2D> flipped = e.points;
  for (auto& cp : flipped) cp.normal = -cp.normal;
  int phase = e.enter ? 0 : 2;
  // a receives normals pointing from b towards a; b the other way round.
  SendTo(a, b, e.trigger, phase, flipped, -e.relativeVelocity);
  // Checked again, because the hooks just run for a may have destroyed either collider.
  if (e.b && e.a) SendTo(b, a, e.trigger, phase, e.points, e.relativeVelocity);
}

void PhysicsWorld::DeliverEvents() {
  // Pairs whose shapes were rebuilt and found no contact again have ended.
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (it->second.count == 0) {
      pending_.push_back({it->first, it->second.a, it->second.b, false, it->second.trigger,
                          it->second.points, it->second.relativeVelocity});
      it = pairs_.erase(it);
    } else {
      ++it;
    }
  }
  // Moved out before delivery, because hooks can alter pending_ while this loop runs. What they
  // queue is left for the next delivery.
  auto events = std::move(pending_);
  pending_.clear();
  for (auto& e : events) Deliver(e, false);
  stayKeys_.clear();
  for (auto& [k, p] : pairs_)
    if (!p.fresh) stayKeys_.push_back(k);
  for (size_t i = 0; i < stayKeys_.size(); ++i) {
    PairKey k = stayKeys_[i];
    // Stay hooks can end pairs that are further down the list, so each key from the snapshot is
    // looked up again.
    auto it = pairs_.find(k);
    if (it == pairs_.end()) continue;
    // A pair is erased before either of its colliders goes, so its keys are alive here.
    Collider2D* a = k.a;
    Collider2D* b = k.b;
    bool trigger = it->second.trigger;
    Vec2 rv = it->second.relativeVelocity;
    // Member buffers are reused from pair to pair to save allocations. SendTo copies the points
    // into its collision before it calls a hook.
    pointsA_.clear();
    pointsB_.clear();
    if (!trigger) {
      pointsB_.assign(it->second.points.begin(), it->second.points.end());
      for (auto& cp : pointsB_) pointsA_.push_back({cp.point, -cp.normal});
    }
    SendTo(a, b, trigger, 1, pointsA_, -rv);
    if (pairs_.count(k)) SendTo(b, a, trigger, 1, pointsB_, rv);
  }
  // From here on these pairs count as ongoing and will receive stay events.
  for (auto& [k, p] : pairs_) p.fresh = false;
}

bool PhysicsWorld::IsTouching(const Collider2D* a, const Collider2D* b) const {
  auto it = pairs_.find(KeyOf(const_cast<Collider2D*>(a), const_cast<Collider2D*>(b)));
  // Gives the state as of the last contact update, without a Sync. A pair waiting at count zero
  // after a rebuild does not count as touching.
  return it != pairs_.end() && it->second.count > 0;
}

// ---- queries ---------------------------------------------------------------------------

namespace {

bool Queryable(Collider2D* c, int layerMask) {
  int layer = c ? c->gameObject->layer : -1;
  // The range check comes before the shift, because shifting a 32-bit value by 32 or more is
  // undefined. Layer 3 tests the mask against 8.
  return c && c->Alive() && c->registered && layer >= 0 && layer < 32 &&
         (static_cast<unsigned>(layerMask) & (1u << layer));
}

class RayCollector : public b2RayCastCallback {
 public:
  int mask;
  std::vector<RaycastHit2D> hits;
  float length;
  float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fraction) override {
    Collider2D* c = ColliderOf(f);
    // For Box2D, -1 means ignore this fixture and go on. Returning 1 elsewhere keeps the ray at
    // full length; returning the fraction would shorten it and lose colliders further away.
    if (!Queryable(c, mask)) return -1;
    for (auto& h : hits)
      if (h.collider == c) {
        // Fixtures arrive in no particular order, so one entry is kept per collider and replaced
        // whenever a nearer fixture turns up.
        if (fraction * length < h.distance) {
          h.point = FromB2(p);
          h.normal = FromB2(n);
          h.distance = fraction * length;
          h.fraction = fraction;
        }
        return 1;
      }
    hits.push_back({c, FromB2(p), FromB2(n), fraction * length, fraction});
    return 1;
  }
};

class PointCollector : public b2QueryCallback {
 public:
  b2Vec2 point;
  float radius = 0;
  int mask;
  std::vector<Collider2D*> found;
  bool ReportFixture(b2Fixture* f) override {
    Collider2D* c = ColliderOf(f);
    if (!Queryable(c, mask)) return true;
    // A collider with several fixtures can be offered several times but is listed once.
    if (std::find(found.begin(), found.end(), c) != found.end()) return true;
    bool hit = false;
    // A radius of zero asks for an exact point test; a positive one tests a circle placed at the
    // point.
    if (radius <= 0) {
      hit = f->TestPoint(point);
    } else {
      b2CircleShape circle;
      circle.m_radius = radius;
      b2Transform id;
      id.Set(point, 0);
      for (int i = 0; i < f->GetShape()->GetChildCount() && !hit; ++i)
        hit = b2TestOverlap(&circle, 0, f->GetShape(), i, id, f->GetBody()->GetTransform());
    }
    if (hit) found.push_back(c);
    return true;
  }
};

}  // namespace

std::vector<Collider2D*> PhysicsWorld::OverlapPointAll(Vec2 p, int layerMask) {
  Sync();
  PointCollector q;
  q.point = ToB2(p);
  q.mask = layerMask;
  b2AABB box;
  // A tiny box around the point is enough to fetch candidates from the tree; TestPoint then
  // decides exactly.
  box.lowerBound = {p.x - 1e-4f, p.y - 1e-4f};
  box.upperBound = {p.x + 1e-4f, p.y + 1e-4f};
  world_->QueryAABB(&q, box);
  // Creation order keeps results stable whatever the tree's order.
  std::sort(q.found.begin(), q.found.end(),
            [](Collider2D* a, Collider2D* b) { return a->creationIndex < b->creationIndex; });
  return q.found;
}

Collider2D* PhysicsWorld::OverlapPoint(Vec2 p, int layerMask) {
  auto all = OverlapPointAll(p, layerMask);
  // With several matches this is the collider created first, not the nearest or the topmost one.
  return all.empty() ? nullptr : all[0];
}

std::vector<Collider2D*> PhysicsWorld::OverlapCircleAll(Vec2 p, float radius, int layerMask) {
  Sync();
  PointCollector q;
  q.point = ToB2(p);
  // Raised above zero so that PointCollector takes its circle branch even for a radius of zero.
  q.radius = std::max(radius, 1e-5f);
  q.mask = layerMask;
  b2AABB box;
  box.lowerBound = {p.x - radius, p.y - radius};
  box.upperBound = {p.x + radius, p.y + radius};
  world_->QueryAABB(&q, box);
  std::sort(q.found.begin(), q.found.end(),
            [](Collider2D* a, Collider2D* b) { return a->creationIndex < b->creationIndex; });
  return q.found;
}

Collider2D* PhysicsWorld::OverlapCircle(Vec2 p, float radius, int layerMask) {
  auto all = OverlapCircleAll(p, radius, layerMask);
  return all.empty() ? nullptr : all[0];
}

std::vector<RaycastHit2D> PhysicsWorld::RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                                   int layerMask) {
  Sync();
  std::vector<RaycastHit2D> hits;
  Vec2 dir = direction.Normalized();
  // Colliders that hold the origin are hit at distance 0.
  for (auto* c : OverlapPointAll(origin, layerMask))
    hits.push_back({c, origin, dir.SqrLength() > 0 ? -dir : Vec2{}, 0, 0});
  if (dir.SqrLength() > 0 && distance > 0) {
    // The cap keeps the end point finite when a caller passes an infinite distance.
    float len = std::min(distance, 1e5f);
    RayCollector rc;
    rc.mask = layerMask;
    rc.length = len;
    world_->RayCast(&rc, ToB2(origin), ToB2(origin + dir * len));
    for (auto& h : rc.hits) {
      bool seen = false;
      for (auto& e : hits) seen = seen || e.collider == h.collider;
      // A collider that holds the origin may also be reported by the ray through another of its
      // fixtures; its entry at distance 0 takes precedence.
      if (!seen) hits.push_back(h);
    }
  }
  // Nearest first, with creation order settling ties, so the result does not depend on the order
  // in which Box2D visits fixtures.
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->creationIndex < b.collider->creationIndex;
  });
  return hits;
}

RaycastHit2D PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, int layerMask) {
  auto all = RaycastAll(origin, direction, distance, layerMask);
  return all.empty() ? RaycastHit2D{} : all[0];
}

// ---- facade ----------------------------------------------------------------------------

RaycastHit2D Physics2D::Raycast(Vec2 o, Vec2 d, float dist, int mask) {
  // These static calls forward to the current engine's physics world, so callers need no engine
  // reference but do need a current engine to exist.
  return Engine::Current().physics->Raycast(o, d, dist, mask);
}
std::vector<RaycastHit2D> Physics2D::RaycastAll(Vec2 o, Vec2 d, float dist, int mask) {
  return Engine::Current().physics->RaycastAll(o, d, dist, mask);
}
Collider2D* Physics2D::OverlapPoint(Vec2 p) {
  return Engine::Current().physics->OverlapPoint(p);
}
std::vector<Collider2D*> Physics2D::OverlapPointAll(Vec2 p) {
  return Engine::Current().physics->OverlapPointAll(p);
}
Collider2D* Physics2D::OverlapCircle(Vec2 p, float r) {
  return Engine::Current().physics->OverlapCircle(p, r);
}
std::vector<Collider2D*> Physics2D::OverlapCircleAll(Vec2 p, float r) {
  return Engine::Current().physics->OverlapCircleAll(p, r);
}
