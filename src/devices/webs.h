// Spider webs. A spider web is a sheet that holds a star falling into it and carries a solid
// platform; touching or sliding a held finger (or mouse) over it cuts it, and it fades away and
// lets the star go. A web catcher hangs on a thread and holds a platform and a star: the first
// tap moves the platform to its set height, the second cuts the web, drops the star and removes
// the catcher; listed level objects that run into the catcher cut it too.
#pragma once

#include <string>
#include <vector>

#include "devices/interaction.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/physics.h"
#include "platform/render.h"

class Registry;

class SpiderWeb : public Component {
 public:
  Ptr<BoxCollider2D> platform;  // the web's solid part; off once the web is cut

  void Start() override;
  void Update() override;
  void OnMouseEnter() override;
  void OnMouseExit() override;
  void OnTriggerEnter2D(Collider2D& other) override;

  // Cuts the web. Runs on every frame the pointer is held on a web of this web's name.
  void MouseClick();
  // One frame of the fade; releases the caught star.
  void UpdateColor();

  bool cut() const { return gotHit; }
  float opacity() const { return alpha; }
  GameObject* caughtStar() const { return star.get(); }

 private:
  void PointerQuery();

  Ptr<SpriteRenderer> thisSprite;
  Ptr<AudioSource> webSound;
  std::string webName;  // webs are matched by name, so same-named webs are cut together
  bool gotHit = false;
  float alpha = 1;
  Ptr<GameObject> star;
};

class SpiderWebCatcher : public Component {
 public:
  Ptr<GameObject> platform;                // hangs from the web, moved in the catcher's local space
  float endPos = 0;                        // the platform's local y after the first tap
  float speed = 1;                         // progress per physics step length (see Update)
  Ptr<GameObject> star;                    // held by the catcher; falls free when the web is cut
  Ptr<BoxCollider2D> bxCol;                // its offset follows the platform
  std::vector<std::string> collisionName;  // objects that cut the web when they run into it
  bool SubTitleCall = false;               // the remark when such an object runs in
  Ptr<GameObject> bridgeSkip;              // a bypass shown while the moved platform waits
  bool isBridgeSkipReq = false;

  // The progress of the platform's move: one value for every catcher of the level, set to 0
  // whenever a catcher is created.
  static inline float t = 0;

  void Start() override;
  void Update() override;
  void OnMouseEnter() override;
  void OnMouseExit() override;
  void OnMouseDown() override;
  void OnTriggerEnter2D(Collider2D& other) override;

  // Sent by the turtle once it stands on the catcher's platform: the bypass is no longer needed.
  void TurtleOnPlatform();

  int taps() const { return count; }
  bool moving() const { return isTriggered; }
  bool cut() const { return secondClick; }
  float opacity() const { return alpha.opacity; }
  float startHeight() const { return startPos; }

 private:
  void DrawThread();
  void FollowPlatform();
  void MovePlatform();
  void Fade();

  float startPos = 0;
  bool isTriggered = false;
  int count = 0;
  bool secondClick = false;
  Interaction::Fader alpha{1, 0.3f};
  Ptr<AudioSource> webFx;
  Ptr<LineRenderer> thread;
};

void RegisterSpiderWebs(Registry& r);
