// 2D rigid bodies and colliders on Box2D, contact events and queries.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/engine.h"

class b2World;
class b2Body;
class b2Fixture;
class b2Contact;
class Rigidbody2D;

enum class BodyType { Dynamic, Kinematic, Static };
enum class ForceMode2D { Force, Impulse };
enum class SleepMode { NeverSleep, StartAwake, StartAsleep };
enum class CapsuleDirection { Vertical, Horizontal };

namespace Constraints {
constexpr int None = 0;
constexpr int FreezePositionX = 1;
constexpr int FreezePositionY = 2;
constexpr int FreezeRotation = 4;
constexpr int FreezePosition = 3;
constexpr int FreezeAll = 7;
}  // namespace Constraints

class Collider2D : public Component {
 public:
  Vec2 offset{};
  bool isTrigger = false;
  float friction = 0.4f;
  float bounciness = 0;
  float density = 1;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  Rigidbody2D* attachedRigidbody() const;
  bool OverlapPoint(Vec2 p) const;
  // World-space centre of the shape's bounds.
  Vec2 boundsCenter() const;
  Vec2 boundsSize() const;

  // Physics bookkeeping.
  b2Body* body = nullptr;       // the body the fixtures hang on
  b2Body* ownStatic = nullptr;  // a static body of its own when no Rigidbody2D is above it
  Rigidbody2D* owner = nullptr;
  std::vector<b2Fixture*> fixtures;
  Vec2 builtPos{};
  float builtRot = 0;
  Vec3 builtScale{};
  Vec2 builtOffset{};
  bool builtTrigger = false;
  bool needsRebuild = true;
  // True when the shape's own data changed since its fixtures were built.
  bool ShapeDataChanged() const {
    return !(offset == builtOffset) || isTrigger != builtTrigger || OwnShapeChanged();
  }
  virtual bool OwnShapeChanged() const { return false; }
  virtual void RememberShape() {}
  bool registered = false;

  // Adds the Box2D shapes for this collider, in body space.
  virtual void BuildShapes(b2Body* body, Vec2 relPos, float relRot, Vec2 scale) = 0;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
  float edgeRadius = 0;
  Vec2 built_size{};
  float built_edgeRadius{};
  bool OwnShapeChanged() const override {
    return !(built_size == size) || !(built_edgeRadius == edgeRadius);
  }
  void RememberShape() override {
    built_size = size;
    built_edgeRadius = edgeRadius;
  }
  void BuildShapes(b2Body* body, Vec2 relPos, float relRot, Vec2 scale) override;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  float built_radius{};
  bool OwnShapeChanged() const override { return !(built_radius == radius); }
  void RememberShape() override { built_radius = radius; }
  void BuildShapes(b2Body* body, Vec2 relPos, float relRot, Vec2 scale) override;
};

class CapsuleCollider2D : public Collider2D {
 public:
  Vec2 size{0.5f, 1};
  CapsuleDirection direction = CapsuleDirection::Vertical;
  Vec2 built_size{};
  bool OwnShapeChanged() const override { return !(built_size == size); }
  void RememberShape() override { built_size = size; }
  void BuildShapes(b2Body* body, Vec2 relPos, float relRot, Vec2 scale) override;
};

class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points;  // one simple polygon, any winding, convex or not
  std::vector<Vec2> built_points{};
  bool OwnShapeChanged() const override { return !(built_points == points); }
  void RememberShape() override { built_points = points; }
  void BuildShapes(b2Body* body, Vec2 relPos, float relRot, Vec2 scale) override;
};

class EdgeCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points{{-0.5f, 0}, {0.5f, 0}};
  std::vector<Vec2> built_points{};
  bool OwnShapeChanged() const override { return !(built_points == points); }
  void RememberShape() override { built_points = points; }
  void BuildShapes(b2Body* body, Vec2 relPos, float relRot, Vec2 scale) override;
};

class Rigidbody2D : public Component {
 public:
  BodyType bodyType = BodyType::Dynamic;
  float mass = 1;
  float gravityScale = 1;
  float drag = 0;
  float angularDrag = 0.05f;
  bool simulated = true;
  int constraints = Constraints::None;
  SleepMode sleepMode = SleepMode::StartAwake;
  bool continuous = false;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  Vec2 velocity() const;  // of a body riding a moving parent body: relative to that carrier
  void SetVelocity(Vec2 v);
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  void AddForce(Vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);
  void MovePosition(Vec2 p);
  Vec2 position() const;
  float rotation() const;
  bool isKinematic() const { return bodyType == BodyType::Kinematic; }
  void SetKinematic(bool k) { SetBodyType(k ? BodyType::Kinematic : BodyType::Dynamic); }
  void SetBodyType(BodyType t);
  void SetSimulated(bool on);
  void SetMass(float m);
  void SetGravityScale(float g);
  void SetConstraints(int c);
  bool freezeRotation() const { return constraints & Constraints::FreezeRotation; }
  void SetFreezeRotation(bool f);
  void Sleep();
  void WakeUp();
  bool IsSleeping() const;
  bool IsAwake() const { return !IsSleeping(); }

  b2Body* body = nullptr;
  Rigidbody2D* carrier = nullptr;  // during a step: the moving body it rides, if any
  Vec2 frozenPos{};
  Vec2 lastPushedPos{};
  float lastPushedRot = 0;
  int depth = 0;
  void ApplySettings();
};

struct ContactPoint2D {
  Vec2 point;
  Vec2 normal;
};

struct Collision2D {
  Collider2D* collider = nullptr;       // the other collider
  Collider2D* otherCollider = nullptr;  // this side's collider
  GameObject* gameObject = nullptr;     // the other collider's object
  Rigidbody2D* rigidbody = nullptr;     // the other side's body, if any
  Transform* transform = nullptr;
  std::span<const ContactPoint2D> contacts;  // valid during the call
  Vec2 relativeVelocity{};
  int contactCount() const { return static_cast<int>(contacts.size()); }
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vec2 point{};
  Vec2 normal{};
  float distance = 0;
  float fraction = 0;
  explicit operator bool() const { return collider != nullptr; }
  Transform* transform() const { return collider ? &collider->transform() : nullptr; }
  Rigidbody2D* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
};

constexpr int kIgnoreRaycastLayer = 2;
constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  Engine& engine;
  Vec2 gravity{0, -9.81f};
  int velocityIterations = 8;
  int positionIterations = 3;

  void AddCollider(Collider2D* c);
  void RemoveCollider(Collider2D* c);  // ends its contacts with exit events, now
  void AddBody(Rigidbody2D* rb);
  void RemoveBody(Rigidbody2D* rb);
  void ReattachAll() { topologyDirty_ = true; }
  void ChangeBodyType(Rigidbody2D* rb, int box2dType);

  // One fixed step: push transforms, step, write back, deliver contact events.
  void Step(float dt);
  // Brings bodies and shapes up to date with the transforms (before steps and queries).
  void Sync();

  RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = 1e30f,
                       int layerMask = kDefaultRaycastLayers);
  std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance = 1e30f,
                                       int layerMask = kDefaultRaycastLayers);
  Collider2D* OverlapPoint(Vec2 p, int layerMask = kDefaultRaycastLayers);
  std::vector<Collider2D*> OverlapPointAll(Vec2 p, int layerMask = kDefaultRaycastLayers);
  Collider2D* OverlapCircle(Vec2 p, float radius, int layerMask = kDefaultRaycastLayers);
  std::vector<Collider2D*> OverlapCircleAll(Vec2 p, float radius,
                                            int layerMask = kDefaultRaycastLayers);
  bool IsTouching(const Collider2D* a, const Collider2D* b) const;

  b2World* world() { return world_.get(); }
  size_t bodyCount() const { return bodies_.size(); }
  size_t contactPairCount() const { return pairs_.size(); }

  // Contact bookkeeping (used by the Box2D listener).
  struct PairKey {
    Collider2D* a;
    Collider2D* b;
    uint64_t ia = 0, ib = 0;  // creation indices of a and b, kept here for cheap comparisons
    // Ordered by creation, never by address, so that event order is the same every run.
    bool operator<(const PairKey& o) const { return ia != o.ia ? ia < o.ia : ib < o.ib; }
  };
  struct Pair {
    Ptr<Collider2D> a, b;
    int count = 0;
    bool trigger = false;
    bool fresh = true;  // entered during this step: no stay yet
    std::vector<ContactPoint2D> points;
    Vec2 relativeVelocity{};
  };
  struct PendingEvent {
    PairKey key;
    Ptr<Collider2D> a, b;
    bool enter;
    bool trigger;
    std::vector<ContactPoint2D> points;
    Vec2 relativeVelocity{};
  };
  void ContactBegan(b2Contact* c);
  void ContactEnded(b2Contact* c);
  void ContactPreSolve(b2Contact* c);

 private:
  void RebuildCollider(Collider2D* c);
  void DropPairsWithin(Collider2D* c);
  void DestroyFixtures(Collider2D* c);
  Rigidbody2D* FindOwnerBody(Collider2D* c) const;
  void PushTransforms();
  void WakeBodiesTouching(b2Body* moved);
  void SortBodies();
  void AddCarrierVelocities();
  void RemoveCarrierVelocities();
  void UpdateKinematicTriggers();
  void WriteBack();
  void DeliverEvents();
  void Deliver(const PendingEvent& e, bool stay);
  static void SendTo(Collider2D* self, Collider2D* other, bool trigger, int phase,
                     const std::vector<ContactPoint2D>& points, Vec2 relVel);

  std::unique_ptr<b2World> world_;
  std::unique_ptr<class ContactRecorder> listener_;
  std::vector<Collider2D*> colliders_;
  std::vector<Rigidbody2D*> bodies_;
  std::map<PairKey, Pair> pairs_;
  std::vector<PendingEvent> pending_;
  std::set<PairKey> kinematicPairs_;  // trigger overlaps found by UpdateKinematicTriggers
  // Reused by the stay delivery, which runs for every touching pair at every step.
  std::vector<PairKey> stayKeys_;
  std::vector<ContactPoint2D> pointsA_, pointsB_;
  bool topologyDirty_ = true;
  bool suppressListener_ = false;
  uint64_t bodiesSortedAt_ = ~0ull;
};

// Facade over the current engine's physics world.
class Physics2D {
 public:
  static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance = 1e30f,
                              int layerMask = kDefaultRaycastLayers);
  static std::vector<RaycastHit2D> RaycastAll(Vec2 origin, Vec2 direction, float distance = 1e30f,
                                              int layerMask = kDefaultRaycastLayers);
  static Collider2D* OverlapPoint(Vec2 p);
  static std::vector<Collider2D*> OverlapPointAll(Vec2 p);
  static Collider2D* OverlapCircle(Vec2 p, float radius);
  static std::vector<Collider2D*> OverlapCircleAll(Vec2 p, float radius);
};
