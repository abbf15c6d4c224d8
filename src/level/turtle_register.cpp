// Registration of the turtle, the level vocabulary, the shared level pieces, camera and backdrop.
#include "level/camera.h"
#include "level/gameplay.h"
#include "level/level_pieces.h"
#include "level/turtle.h"
#include "platform/registry.h"

namespace {

void RegisterTurtle(Registry& r) {
  r.Add<TurtleController>("TurtleController", Order::Default)
      .Field("turtleSpeed", &TurtleController::turtleSpeed)
      .Field("gameplayManager", &TurtleController::gameplayManager)
      .Field("turtleWalk", &TurtleController::turtleWalk)
      .Field("capslColBtm", &TurtleController::capslColBtm)
      .Field("jumpingDistance", &TurtleController::jumpingDistance)
      .Field("jumpAudio", &TurtleController::jumpAudio)
      .Field("turtleClick", &TurtleController::turtleClick)
      .Field("subTitileCall", &TurtleController::subTitileCall)
      .Field("canvasStars", &TurtleController::canvasStars)
      .Field("starCoinAnimator", &TurtleController::starCoinAnimator)
      .Field("levelCompleted", &TurtleController::levelCompleted)
      .Field("soulAnim", &TurtleController::soulAnim)
      .Field("awSound", &TurtleController::awSound)
      .Field("isHealthBarRequired", &TurtleController::isHealthBarRequired)
      .Field("doHealthBarUp", &TurtleController::doHealthBarUp)
      .Field("healthBar", &TurtleController::healthBar)
      .Field("healthImage", &TurtleController::healthImage)
      .Field("healthBarColor", &TurtleController::healthBarColor)
      .Field("healthDownSpeed", &TurtleController::healthDownSpeed)
      .Field("healthDownMultiplier", &TurtleController::healthDownMultiplier)
      .Field("frozenObject", &TurtleController::frozenObject)
      .Method("IdleController", &TurtleController::IdleController)
      .Method("JumpingFunction", &TurtleController::JumpingFunction)
      .Method("LateSubTitleUpdate", &TurtleController::LateSubTitleUpdate)
      .Method("NewSubTitle", &TurtleController::NewSubTitle)
      .Method("ActiveGameOverPanel", &TurtleController::ActiveGameOverPanel)
      .Method("SlowDead", &TurtleController::SlowDead)
      .Method("SlowDead2", &TurtleController::SlowDead2)
      .Doc(
          "The self-walking turtle: pace, facing, jumps, idle, stars, health bar, deaths and "
          "the end of the level.");
}

void RegisterPieces(Registry& r) {
  r.Add<MovingPlatform>("MovingPlatform", Order::Default)
      .Field("posA", &MovingPlatform::posA)
      .Field("posB", &MovingPlatform::posB)
      .Field("speed", &MovingPlatform::speed)
      .Field("subTitileCall", &MovingPlatform::subTitileCall)
      .Doc("Shuttles between posA and posB; every platform of a level shares one phase.");
  r.Add<InfinitePlatformMoves>("InfinitePlatformMoves", Order::Default)
      .Field("speed", &InfinitePlatformMoves::speed)
      .Doc("A conveyor: children travel to the mirror position across x = 0 and start over.");
  r.Add<MakeasChild>("MakeasChild", Order::Default)
      .Doc("Carries the turtle while it is inside the trigger, and a star while touching.");
  r.Add<BoxGrouper>("BoxGrouper", Order::Default)
      .Doc("Boxes of the same name stack and move together; a SpriteMask trigger releases one.");
  r.Add<HingeNormal>("HingeNormal", Order::Default)
      .Doc("The body turns static while the turtle stands in the trigger.");
  r.Add<BlockObjects>("BlockObjects", Order::Default)
      .Doc("Pins every object but the turtle at the position of the last one that entered.");
  r.Add<DestroyItself>("DestroyItself", Order::Default)
      .Field("destroyCollisionTags", &DestroyItself::destroyCollisionTags)
      .Field("subTitle", &DestroyItself::subTitle)
      .Field("starDown", &DestroyItself::starDown)
      .Field("difficultedStar", &DestroyItself::difficultedStar)
      .Doc("A star lost on contact with one of the listed tags (counts StarLoss).");
}

void RegisterBackdrop(Registry& r) {
  r.Add<CameraController>("CameraController", Order::Default)
      .Field("backgroundScale", &CameraController::backgroundScale)
      .Doc("Fits the orthographic camera to the display shape once.");
  r.Add<BackgroundParallaxController>("BackgroundParallaxController", Order::Default)
      .Field("bg_backwd", &BackgroundParallaxController::bg_backwd)
      .Field("bg_back", &BackgroundParallaxController::bg_back)
      .Field("bg_mid", &BackgroundParallaxController::bg_mid)
      .Field("bg_front", &BackgroundParallaxController::bg_front)
      .Field("controller", &BackgroundParallaxController::controller)
      .Doc("Slides the four backdrop layers by the turtle's step.");
  r.Add<World2ClimateController>("World2ClimateController", Order::Default)
      .Field("lightnings", &World2ClimateController::lightnings)
      .Field("rainingSound", &World2ClimateController::rainingSound)
      .Doc("Rain sound and random lightning of world 2.");
}

}  // namespace

void RegisterTurtleFamily(Registry& r) {
  RegisterTurtle(r);
  RegisterPieces(r);
  RegisterBackdrop(r);
}
