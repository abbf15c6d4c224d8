/*
 * Runs a yeti, its snowballs and a falling block of snow. The yeti has two phases split by isIdle:
 * first a loop of throw animation, release and pause, then, after the turtle's first arrival, a
 * chase that ends in beating. Animations feed back into the code, through a marker object that
 * releases the ball and through methods that report a finished animation. The end of the yeti's
 * tiredness travels through the class-wide YetiSnowBall::tiredAnim, set by one component and
 * consumed by another. The snow block waits for a trigger, then probes for ground in each frame
 * until it breaks.
 */
#include "hazards/snow.h"

#include <string_view>

#include "hazards/hazard_common.h"
#include "level/tags.h"
#include "level/turtle.h"
#include "platform/registry.h"

namespace {

// Raises the aim point so the ball is thrown in an arc instead of straight at the turtle's
// position.
constexpr float kAimAboveTurtle = 2;
constexpr float kBallRemoveDelay = 0.1f;
constexpr float kFootstepDelay = 1.5f;
constexpr float kFreezeLineDelay = 1.5f;
constexpr float kProbeRadius = 0.2f;
// Has to stay shorter than kSnowFallRemoveDelay, or the block would be gone before its collider is
// switched off.
constexpr float kColliderOffDelay = 0.2f;
constexpr float kSnowFallRemoveDelay = 0.4f;

// The turtle counts as ground, so the block breaks on it as well. A collider of the block itself
// must not carry one of these tags within the probe's reach, or the block would break while still
// hanging.
bool IsGround(const GameObject& obj) {
  for (std::string_view tag : {Tags::Platform, Tags::Player, Tags::OutBox, Tags::MovingPlatform})
    if (obj.CompareTag(tag)) return true;
  return false;
}

}  // namespace

// ---- snowman --------------------------------------------------------------------------------

void SnowMan::Start() {
  animator = GetComponentInChildren<Animator>();
  isIdle = true;
  turtleOnPlatform = false;
  player = gameObject->engine.FindWithTag(Tags::Player);
  // Hidden first because GetTrigger takes a visible marker as the moment of release; left visible,
  // a ball would fly in the first idle frame.
  if (trigger) trigger->SetActive(false);
  snowThrough = false;
  time = 0;
  // Keeps the avatar's own scale as the base for mirroring, so turning swaps a sign and never
  // accumulates.
  if (avatar) {
    Vec3 s = avatar->transform.localScale();
    localScale = {s.x, s.y};
  }
  audSource = GetComponent<AudioSource>();
  tiredCheck = false;
  subTitleForOnce = true;
  // Starts just the first throw; the later ones come from the timer in Update.
  Invoke("InitialSnowBallAttack", initialSnowBallThroughTime);
}

bool SnowMan::CanThrow() const {
  return player && !turtleOnPlatform;
}

// Starts the animation without creating a ball. The ball follows in GetTrigger once the animation
// shows the marker.
void SnowMan::InitialSnowBallAttack() {
  if (CanThrow() && animator) animator->SetTrigger("snowBallThrough");
}

// Falls back to 0 without an avatar, as TurtleX does without a player, so code that moves by these
// values must check both objects first, as Chase does.
float SnowMan::FigureX() const {
  return avatar ? avatar->transform.position().x : 0;
}

float SnowMan::TurtleX() const {
  return player ? player->transform.position().x : 0;
}

// A positive x faces left and a negative one right. The z scale becomes 0.
void SnowMan::SetFigureScale(float x) {
  if (avatar) avatar->transform.SetLocalScale({x, localScale.y, 0});
}

void SnowMan::SetAnim(const char* name, bool on) {
  if (animator) animator->SetBool(name, on);
}

// While idle, snowThrough splits the cycle: false waits for the marker, true counts the pause
// after a release. MoveToAttack runs in both phases, so obstacles are noticed before the chase
// too.
void SnowMan::Update() {
  if (isIdle) {
    if (snowThrough) {
      time += Time::deltaTime();
      // The pause must be exceeded, not just met: with a gap of 2 and frames of 0.5 s, the fourth
      // frame gives 2.0 and waits, the fifth gives 2.5 and throws.
      if (time > gabBetweenSnowBalls) {
        if (CanThrow()) {
          if (animator) animator->SetTrigger("snowBallThrough");
          if (flipMonsterRequired)
            SetFigureScale(TurtleX() < FigureX() ? localScale.x : -localScale.x);
        }
        snowThrough = false;
        time = 0;
      }
    } else {
      GetTrigger();
    }
  }
  MoveToAttack();
}

// Releases a snowball while the throw animation shows the marker.
void SnowMan::GetTrigger() {
  if (!trigger || !trigger->activeSelf() || !player) return;
  // Set before the prefab check, so the rhythm continues without a snowBall. It also limits a
  // marker shown for many frames to one ball, provided the marker is hidden again before the pause
  // ends.
  snowThrough = true;
  Vec3 turtle = player->transform.position();
  lastPlayerPosition = {turtle.x, turtle.y + kAimAboveTurtle, 0};
  if (snowBall.empty()) return;
  Vec3 hand = snowBallHand ? snowBallHand->transform.position() : transform().position();
  GameObject* ball = gameObject->engine.Instantiate(snowBall, hand, 0);
  if (!ball) return;
  Vec3 from = ball->transform.position();
  // Aimed above the turtle, with a force that grows with the distance.
  Vec2 force{(lastPlayerPosition.x - from.x) * snowBallThroughSpeed,
             (lastPlayerPosition.y - from.y) * snowBallThroughSpeed};
  if (auto* body = ball->GetComponent<Rigidbody2D>()) body->AddForce(force);
}

void SnowMan::MoveToAttack() {
  std::vector<Collider2D*> near;
  // The circle is read before Chase moves the avatar, so it describes the position at the start of
  // this frame.
  if (avatar) {
    Vec3 p = avatar->transform.position();
    near = Physics2D::OverlapCircleAll({p.x, p.y}, OverlabCircleRadius);
  }
  if (!isIdle) {
    Chase();
    // Consumes the shared flag, so one finished animation gives one turn and one roar. This and
    // OnTriggerEnter2D are the places where the direction is chosen; in between the yeti keeps its
    // heading even if the turtle runs past.
    if (YetiSnowBall::tiredAnim) {
      leftDirection = TurtleX() < FigureX();
      SetAnim("handHits", false);
      Hazard::PlayClip(audSource.get(), monsterRoar, Hazard::Play::UnlessPlaying);
      YetiSnowBall::tiredAnim = false;
      tiredCheck = false;
    }
  }
  // Comes after the reset above, so an obstacle still in reach makes the yeti tired again in the
  // same frame.
  for (Collider2D* c : near) {
    if (!c->gameObject->CompareTag(Tags::Obstacle)) continue;
    if (animator) animator->SetTrigger("isTired");
    tiredCheck = true;
  }
}

// Stands still with both animations off while time is stopped, after the turtle has exited or
// died, or when an object is absent.
void SnowMan::Chase() {
  auto* turtle = player ? player->GetComponent<TurtleController>() : nullptr;
  bool exited = turtle && turtle->isExit;
  if (Time::timeScale() == 0 || exited || Hazard::TurtleDead() || !player || !avatar) {
    SetAnim("isWalking", false);
    SetAnim("handHits", false);
    return;
  }
  Vec3 p = avatar->transform.position();
  float step = movmentSpeed * Time::deltaTime();
  if (leftDirection) {
    // With stoppingDistance 1 and the turtle at 3, the yeti walks left until its x is 4 or less,
    // then beats. If the turtle slips past to 10, the test 4 > 11 fails and it goes on beating in
    // place.
    if (p.x > TurtleX() + stoppingDistance) {
      avatar->transform.SetPosition({p.x - step, p.y, 0});
      SetAnim("isWalking", true);
    } else {
      BeatingStep();
    }
    SetFigureScale(localScale.x);
    return;
  }
  if (p.x < TurtleX() - stoppingDistance) {
    avatar->transform.SetPosition({p.x + step, p.y, 0});
    SetAnim("isWalking", true);
  } else {
    BeatingStep();
  }
  SetFigureScale(-localScale.x);
}

void SnowMan::BeatingStep() {
  SetAnim("isWalking", false);
  SetAnim("handHits", true);
  if (!audSource) return;
  // The source is shared with the roar, so the clip is assigned anew before each attempt to play.
  // A tired yeti keeps its beating silent.
  audSource->clip = attackAud;
  if (!tiredCheck) Hazard::PlaySound(audSource.get(), Hazard::Play::UnlessPlaying);
}

void SnowMan::OnTriggerEnter2D(Collider2D& other) {
  if (!other.gameObject->CompareTag(Tags::Player)) return;
  // Nothing but Start sets this back to true. Leaving the platform clears turtleOnPlatform alone,
  // so the chase carries on.
  isIdle = false;
  turtleOnPlatform = true;
  if (subTitle && subTitleForOnce) Invoke("SubTitleCalls", kFootstepDelay);
  Hazard::PlayClip(audSource.get(), monsterRoar);
  leftDirection = other.gameObject->transform.position().x < FigureX();
}

void SnowMan::OnTriggerExit2D(Collider2D& other) {
  if (other.gameObject->CompareTag(Tags::Player)) turtleOnPlatform = false;
}

// Clears the flag when the line is spoken, so later arrivals no longer schedule it.
void SnowMan::SubTitleCalls() {
  Hazard::PlayLine("sub_footstep", "World_8_3");
  subTitleForOnce = false;
}

// ---- snowball -------------------------------------------------------------------------------

void YetiSnowBall::Start() {
  // The flag is class-wide and outlives its objects, so a value left by earlier ones is dropped
  // here. Each newly thrown ball clears it as well.
  tiredAnim = false;
}

// The copy on the yeti's figure ignores contacts, otherwise it would remove the object it sits on.
// A contact without a gameObject still bursts the ball.
void YetiSnowBall::OnCollisionEnter2D(const Collision2D& c) {
  if (forAnimator) return;
  if (c.gameObject && c.gameObject->CompareTag(Tags::FireObject)) return;
  // The burst is heard even with effect sounds off.
  Hazard::PlayAlways(GetComponent<AudioSource>(), breakHit);
  Hazard::RemoveAfter(gameObject, kBallRemoveDelay);
}

// Raises the flag that SnowMan::MoveToAttack reads and clears during a chase.
void YetiSnowBall::TiredAnimationCompleted() {
  tiredAnim = true;
}

// ---- snowfall -------------------------------------------------------------------------------

void SnowFall::Start() {
  // Kinematic keeps gravity from pulling the block down until AnimationCompleteTrigger makes it
  // dynamic.
  Hazard::SetBody(snowFall.get(), BodyType::Kinematic);
  turtleTrigger = false;
  anim = GetComponent<Animator>();
  if (subTitleWorld) Invoke("LatSubtitleCall", kFreezeLineDelay);
}

void SnowFall::OnTriggerEnter2D(Collider2D& other) {
  if (!other.gameObject->CompareTag(Tags::PlayerCol)) return;
  Hazard::PlayClip(aud.get(), shakeAud);
  // Stays set, so from now on Update calls SnowBrake in each frame, already during the shake and
  // not just during the fall.
  turtleTrigger = true;
}

void SnowFall::Update() {
  if (turtleTrigger) SnowBrake();
}

// Repeats each frame while the probe touches ground, until the snowfall is gone.
void SnowFall::SnowBrake() {
  if (anim) anim->SetTrigger("snowFall");
  // Without a probe the block can still shake and fall, but it never breaks and is not removed
  // here.
  if (!gizmo) return;
  Vec3 p = gizmo->transform.position();
  for (Collider2D* c : Physics2D::OverlapCircleAll({p.x, p.y}, kProbeRadius)) {
    if (!IsGround(*c->gameObject)) continue;
    if (anim) anim->SetTrigger("snowBreak");
    // Reached again for each matching collider and in each frame of contact, which is why the
    // sound is requested with UnlessPlaying.
    Hazard::PlayClip(aud.get(), breakAud, Hazard::Play::UnlessPlaying);
    Invoke("DesableCollider", kColliderOffDelay);
    Hazard::RemoveAfter(gameObject, kSnowFallRemoveDelay);
  }
}

void SnowFall::AnimationCompleteTrigger() {
  Hazard::SetBody(snowFall.get(), BodyType::Dynamic);
}

void SnowFall::LatSubtitleCall() {
  Hazard::PlayLine("sub_freeze", "World_8_1");
}

// Looks at the first child alone, so the order of the children matters; without a child or a
// polygon collider there, nothing changes.
void SnowFall::DesableCollider() {
  if (gameObject->children.empty()) return;
  if (auto* poly = gameObject->children.front()->GetComponent<PolygonCollider2D>())
    poly->SetEnabled(false);
}

// ---- registration ---------------------------------------------------------------------------

void RegisterSnow(Registry& r) {
  // InitialSnowBallAttack and SubTitleCalls are started by name through Invoke, so their strings
  // must match the ones used there.
  r.Add<SnowMan>("SnowMan", Order::Default)
      .Field("monsterRoar", &SnowMan::monsterRoar)
      .Field("attackAud", &SnowMan::attackAud)
      .Field("flipMonsterRequired", &SnowMan::flipMonsterRequired)
      .Field("trigger", &SnowMan::trigger)
      .Field("snowBallHand", &SnowMan::snowBallHand)
      .Field("initialSnowBallThroughTime", &SnowMan::initialSnowBallThroughTime)
      .Field("gabBetweenSnowBalls", &SnowMan::gabBetweenSnowBalls)
      .Field("snowBall", &SnowMan::snowBall)
      .Field("snowBallThroughSpeed", &SnowMan::snowBallThroughSpeed)
      .Field("movmentSpeed", &SnowMan::movmentSpeed)
      .Field("stoppingDistance", &SnowMan::stoppingDistance)
      .Field("avatar", &SnowMan::avatar)
      .Field("OverlabCircleRadius", &SnowMan::OverlabCircleRadius)
      .Field("subTitle", &SnowMan::subTitle)
      .Method("InitialSnowBallAttack", &SnowMan::InitialSnowBallAttack)
      .Method("SubTitleCalls", &SnowMan::SubTitleCalls)
      .Method("GetTrigger", &SnowMan::GetTrigger)
      .Method("MoveToAttack", &SnowMan::MoveToAttack)
      .Doc(
          "A yeti on its own platform (the trigger on its object). Until the turtle enters "
          "that trigger it throws a snowBall from snowBallHand whenever the throw animation "
          "shows the trigger marker: the first throw starts after initialSnowBallThroughTime, "
          "then gabBetweenSnowBalls after each release, aimed 2 above the turtle with a force "
          "of snowBallThroughSpeed per unit of distance. From then on the avatar walks at "
          "movmentSpeed until stoppingDistance from the turtle and beats it. An \"Obstacle\" "
          "within OverlabCircleRadius of the avatar tires it. Animator parameters: "
          "snowBallThrough, isTired (triggers), isWalking, handHits. subTitle speaks the "
          "footstep line 1.5 s after the turtle first arrives.");
  r.Add<YetiSnowBall>("YetiSnowBall", Order::Default)
      .Field("forAnimator", &YetiSnowBall::forAnimator)
      .Field("breakHit", &YetiSnowBall::breakHit)
      .Method("TiredAnimationCompleted", &YetiSnowBall::TiredAnimationCompleted)
      .Doc(
          "A snowball: its first body contact with anything but a \"FireObject\" plays "
          "breakHit on its own sound source (even with effect sounds off) and removes it "
          "0.1 s later. With forAnimator it sits on the yeti's figure and only reports the "
          "end of the tired animation (animation event TiredAnimationCompleted).");
  // LatSubtitleCall and DesableCollider are reached by name through Invoke; renaming one means
  // changing both strings.
  r.Add<SnowFall>("SnowFall", Order::Default)
      .Field("snowFall", &SnowFall::snowFall)
      .Field("gizmo", &SnowFall::gizmo)
      .Field("aud", &SnowFall::aud)
      .Field("shakeAud", &SnowFall::shakeAud)
      .Field("breakAud", &SnowFall::breakAud)
      .Field("subTitleWorld", &SnowFall::subTitleWorld)
      .Method("SnowBrake", &SnowFall::SnowBrake)
      .Method("AnimationCompleteTrigger", &SnowFall::AnimationCompleteTrigger)
      .Method("LatSubtitleCall", &SnowFall::LatSubtitleCall)
      .Method("DesableCollider", &SnowFall::DesableCollider)
      .Doc(
          "A hanging block of snow. The turtle's \"PlayerCol\" entering its trigger plays "
          "shakeAud and starts the shake (trigger snowFall); the shake animation's event "
          "AnimationCompleteTrigger drops the snowFall block. When a \"Platform\", "
          "\"Player\", \"OutBox\" or \"MovingPlatform\" collider is within 0.2 of gizmo it "
          "breaks (trigger snowBreak, breakAud), its first child's polygon collider goes off "
          "0.2 s later and it is removed after 0.4 s. subTitleWorld speaks the freeze line "
          "1.5 s after the start.");
}
