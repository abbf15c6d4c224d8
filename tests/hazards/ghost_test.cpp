// The ghost box placed from its template on the fire stage (tests/fixtures/fire/stage.json):
// the opening and the 20-frame delay, the chase and the silenced music, the death of the
// turtle, banishment by three stars (ACH_12 only with lastSubTitle) and the flipper-cell
// escape with the mirrored, slower lair.
#include "hazards/ghost.h"

#include <fstream>
#include <memory>

#include "core/app_manager.h"
#include "hazards/hazard_stage.h"
#include "level/gameplay.h"
#include "level/result_panel.h"
#include "level/turtle.h"
#include "platform/events.h"
#include "platform/settings.h"
#include "support/harness.h"

using nlohmann::json;

namespace {

constexpr double kFrame = 1.0 / 60.0;
// Differs from 0, so silenced and restored music can be told apart.
constexpr float kMusic = 0.8f;
constexpr float kTurtleY = 0.42f;

// Runs the ghost box through its states. Open brings the turtle into the trigger, countDown holds
// the ghost back for 20 frames, and from the 21st the chase moves it from ghostPos to the turtle.
// The tests then end the chase by the turtle's death, three stars or a flipper cell, and watch
// ghostTrigger, lerpTime and the music volume.
class Ghosts : public ::testing::Test {
 public:
  void SetUp() override { ResetLevelFlags(); }
  // The ghost and the puffs are made from their templates at run time.
  void TearDown() override {
    for (auto& e : W().Errors()) ADD_FAILURE() << e;
  }

  // The box at x = 4 (its lair at (-2, 3.1)), the turtle standing still at x = -6.
  void Start(json set = json::object()) {
    RegisterGhost(world->engine().registry);
    // Stored before Build, so the level starts with a known music volume.
    PlayerPrefs::SetFloat(AppManager::BG_MUSIC, kMusic);
    json doc = HazardStage("fire", -6, kTurtleY);
    doc["objects"].push_back(
        {{"template", "GhostBox"}, {"name", "GhostBox"}, {"position", {4, 0.6}}, {"set", set}});
    world->Build(doc);
    ASSERT_TRUE(world->Errors().empty()) << world->Errors().front();
    W().Step();
    Turtle()->turtleSpeed = 0;
    // Despite its name ghostSpeed is the number of seconds a chase takes, so a larger value means
    // a slower ghost. Being assigned after the first frame, this 5 also replaces a value passed
    // through set.
    Box()->ghostSpeed = 5;
  }

  TestWorld& W() { return *world; }
  void Fresh() {
    // The old world is destroyed before its successor is constructed, so two engines do not exist
    // side by side.
    world.reset();
    world = std::make_unique<TestWorld>();
    SetUp();
  }
  GameObject* Obj(const std::string& name) { return W().Find(name); }
  GhostBox* Box() { return Obj("GhostBox")->GetComponent<GhostBox>(); }
  TurtleController* Turtle() { return Obj("Turtle")->GetComponent<TurtleController>(); }
  void PlaceTurtle(float x) { Obj("Turtle")->transform.SetPosition({x, kTurtleY, 0}); }
  float Music() { return AppManager::manager->bgAudio->volume; }
  int Claims(PlayerData::AchIDs id) {
    auto& a = AppManager::manager->gameData.achievements;
    return static_cast<int>(std::count(a.begin(), a.end(), id));
  }
  int Lines(const std::string& clip) {
    int n = 0;
    for (auto& e : W().engine().events->events)
      if (e.value("type", "") == "subtitle" && e.value("clip", "") == clip) ++n;
    return n;
  }
  int Puffs(GameObject* on) {
    int n = 0;
    // Looks at direct children only, so a puff counts for the object it was attached to: the box
    // at the opening, the turtle when the ghost is sent away.
    for (GameObject* c : on->children) n += c->name == "GhostPuff(Clone)";
    return n;
  }
  // Walks the turtle into the box's trigger; steps until the box has opened.
  void Open() {
    PlaceTurtle(4);
    // The trigger may need more than one frame to register, hence up to five. The loop stops at
    // the opening, so that few frames of the delay have passed when the caller takes over.
    for (int f = 0; f < 5 && !Box()->ghostTrigger; ++f) W().Step();
    ASSERT_TRUE(Box()->ghostTrigger);
    PlaceTurtle(-6);  // out of the trigger again, so a later test can re-enter it
  }

  std::unique_ptr<TestWorld> world = std::make_unique<TestWorld>();
};

// Follows a whole chase to its deadly end, with frame counts checked on both sides of each
// threshold.
TEST_F(Ghosts, TheGhostComesOutOnThe21stFrameAndReachesTheTurtleAfterGhostSpeed) {
  Start({{"GhostBox.subTitle", true}});
  GhostBox* box = Box();
  GameObject* ghost = box->ghost.get();
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost->name, "Ghost(Clone)");
  EXPECT_FALSE(ghost->activeSelf());
  EXPECT_FALSE(box->bg->activeSelf());
  EXPECT_EQ(box->bg->name, "ChaseLayer");
  EXPECT_EQ(box->bg_rotate->name, "Swirl");
  Vec3 lair = box->ghostPos->transform.position();
  EXPECT_NEAR(ghost->transform.position().x, lair.x, 1e-4);
  float disc = box->g_box_circle->transform.localRotation();
  // Three frames at 5 degrees each turn the disc by 15 even before the box is opened.
  W().Step(3);
  EXPECT_NEAR(box->g_box_circle->transform.localRotation(), disc - 15, 1e-3) << "5 a frame";
  EXPECT_FLOAT_EQ(Music(), kMusic);

  Open();
  EXPECT_EQ(Puffs(Obj("GhostBox")), 1);
  while (box->countDown < 20) {
    EXPECT_FALSE(ghost->activeSelf()) << "frame " << box->countDown;
    W().Step();
  }
  EXPECT_FALSE(ghost->activeSelf());
  EXPECT_FLOAT_EQ(Music(), kMusic);
  // With countDown at 20 the ghost was still hidden, so the threshold is passed in this frame. The
  // same frame silences the music and shows the chase layer.
  W().Step();  // the 21st frame
  EXPECT_TRUE(ghost->activeSelf());
  EXPECT_TRUE(box->bg->activeSelf());
  EXPECT_FLOAT_EQ(Music(), 0);
  EXPECT_TRUE(box->ghostAnim->GetBool("GhostMode"));
  EXPECT_FLOAT_EQ(ghost->transform.localScale().x, -1) << "the turtle is left of the lair";

  // The end follows the turtle: wherever it goes, the progress is frame time / ghostSpeed.
  PlaceTurtle(-8);
  float swirl = box->bg_rotate->transform.localRotation();
  W().StepSeconds(2);
  // Two seconds are 120 frames, so the swirl turns by 600 degrees; the comparison relies on the
  // angle not being wrapped at 360.
  EXPECT_NEAR(box->bg_rotate->transform.localRotation(), swirl - 5 * 120, 0.5);
  float k = box->lerpTime;
  // The 21st frame already counted towards the chase, hence the extra kFrame: (2 + 1/60) / 5 is
  // about 0.403.
  EXPECT_NEAR(k, (2 + kFrame) / 5, 0.01);
  Vec3 turtle = Obj("Turtle")->transform.position();
  // A straight line from the fixed lair to where the turtle is now. From (-2, 3.1) to (-8, 0.42)
  // at 0.403 the ghost is near (-4.4, 2.0).
  Vec3 at = lair + (turtle - lair) * k;
  EXPECT_NEAR(ghost->transform.position().x, at.x, 0.02);
  EXPECT_NEAR(ghost->transform.position().y, at.y, 0.02);
  EXPECT_FLOAT_EQ(Music(), 0) << "silent in every chase frame";
  EXPECT_EQ(Lines("World_5_2"), 1);

  // It reaches the turtle, which dies on its touch; 50 frames later it freezes.
  ASSERT_TRUE([&] {
    // At most 300 frames, the full 5 s of a chase, though about 2 s of it have already passed.
    for (int f = 0; f < 300 && !TurtleController::isTurtleDead; ++f) W().Step();
    return TurtleController::isTurtleDead;
  }());
  EXPECT_GT(box->lerpTime, 0.8f) << "it touched the turtle just before reaching its centre";
  EXPECT_TRUE(box->ghostTrigger);
  while (box->anotherCount < 50) W().Step();
  EXPECT_TRUE(box->ghostTrigger);
  EXPECT_FALSE(box->ghostAnim->GetBool("GhostMode"));
  // At a count of 50 the chase is still on; this next frame ends it, and the ghost stops where it
  // is.
  W().Step();
  EXPECT_FALSE(box->ghostTrigger);
  Vec3 frozen = ghost->transform.position();
  W().Step(5);
  EXPECT_EQ(ghost->transform.position(), frozen);
  EXPECT_FLOAT_EQ(Music(), kMusic) << "the manager restores the music after the chase";
  EXPECT_TRUE(box->bg->activeSelf()) << "a death leaves the chase layer up";
}

TEST_F(Ghosts, ThreeStarsBanishTheGhostOnThe21stFrameAndOnlyTheLastLevelGrantsACH12) {
  for (bool last : {true, false}) {
    SCOPED_TRACE(testing::Message() << "lastSubTitle " << last);
    Fresh();
    Start({{"GhostBox.lastSubTitle", last}});
    // Time for the opening line to be spoken before the box is touched.
    W().StepSeconds(1.6);
    EXPECT_EQ(Lines("World_5_9"), last ? 1 : 0);
    // Set before the opening, but it takes effect only when the delay has run out.
    Turtle()->starCount = 3;
    Open();
    GhostBox* box = Box();
    while (box->countDown < 20) W().Step();
    W().Step();
    EXPECT_FALSE(box->ghostTrigger);
    EXPECT_EQ(box->ghost.get(), nullptr) << "shown and removed in that frame";
    EXPECT_FLOAT_EQ(Music(), 0) << "silenced for that one frame";
    EXPECT_FALSE(box->bg->activeSelf());
    EXPECT_EQ(Puffs(Obj("Turtle")), 1);
    EXPECT_EQ(Claims(PlayerData::AchIDs::ACH_12), last ? 1 : 0);
    W().Step();
    // The chase frame set the volume to 0; with the chase over, the next frame brings it back.
    EXPECT_FLOAT_EQ(Music(), kMusic);
  }
}

// The cell has to be collected during a chase to help. One already held at the opening leaves
// flipCollect set, the state that also follows a used escape, and the chase goes on at its normal
// pace.
TEST_F(Ghosts, ACellHeldBeforeTheOpeningGivesNoEscape) {
  Start();
  Turtle()->flipperCellCollect = true;
  Open();
  W().Step(25);
  GhostBox* box = Box();
  EXPECT_TRUE(box->flipCollect);
  EXPECT_TRUE(box->ghostTrigger);
  EXPECT_FLOAT_EQ(box->ghostSpeed, 5);
  EXPECT_TRUE(box->ghost->activeSelf());
}

TEST_F(Ghosts, TheCellSendsTheGhostAwayOnceAndTheNextChaseIsMirroredAndThreeTimesSlower) {
  Start({{"GhostBox.ghostSpeed", 20}});
  GhostBox* box = Box();
  // Start has forced 5, so the slower value is put back before the box opens.
  box->ghostSpeed = 20;
  Vec3 firstLair = box->ghostPos->transform.position();
  // The negated local offset is later used as a world position, as the check of ghostPos after the
  // escape shows.
  Vec3 mirrored = -box->ghostPos->transform.localPosition();
  EXPECT_EQ(box->secondaryGhostPos, mirrored);
  Open();
  // The 20 frames of delay add nothing to lerpTime; the 60 after them are one second of 20, or
  // 0.05.
  W().Step(20 + 60);  // a second of chase
  float progress = box->lerpTime;
  EXPECT_NEAR(progress, 1.0 / 20, 0.002);

  Turtle()->flipperCellCollect = true;
  W().Step();
  EXPECT_FALSE(box->ghostTrigger);
  EXPECT_FALSE(box->ghost->activeSelf());
  EXPECT_FALSE(box->bg->activeSelf());
  // Three times the 20 seconds set above.
  EXPECT_FLOAT_EQ(box->ghostSpeed, 60);
  EXPECT_EQ(box->ghostPos->transform.position(), mirrored);
  EXPECT_EQ(Puffs(Obj("Turtle")), 1);
  EXPECT_TRUE(box->flipCollect);
  // The escape does not reset the progress, so the next chase continues from this value.
  progress = box->lerpTime;
  W().Step(30);
  EXPECT_FLOAT_EQ(box->lerpTime, progress) << "no chase until the box opens again";

  // A new opening: the chase resumes at once (the delay is spent), from the mirrored lair.
  PlaceTurtle(4);
  W().Step(2);
  ASSERT_TRUE(box->ghostTrigger);
  EXPECT_TRUE(box->ghost->activeSelf());
  float k = box->lerpTime;
  // Two frames of a 60 second chase add about 0.00056, where the old pace would have added about
  // 0.0017.
  EXPECT_NEAR(k - progress, 2 * kFrame / 60, 1e-4) << "three times slower";
  Vec3 turtle = Obj("Turtle")->transform.position();
  Vec3 at = mirrored + (turtle - mirrored) * k;
  EXPECT_NEAR(box->ghost->transform.position().x, at.x, 1e-3);
  EXPECT_NEAR(box->ghost->transform.position().y, at.y, 1e-3);
  EXPECT_FALSE(box->ghost->transform.position().x == firstLair.x);
  // The turtle still has its cell, so a second escape would show within this second.
  W().Step(60);
  EXPECT_TRUE(box->ghostTrigger) << "the escape is used up";
  EXPECT_EQ(Puffs(Obj("Turtle")), 1);
}

TEST_F(Ghosts, WithEffectSoundsOffTheBoxAndGhostAreSilentAndTheMusicIsLeftAlone) {
  // Set before Start, because the box's audio source is already expected to be off after the first
  // frame.
  PlayerPrefs::SetInt(AppManager::FX_SOUND, 1);
  Start();
  EXPECT_FALSE(Obj("GhostBox")->GetComponent<AudioSource>()->enabled());
  Open();
  W().Step(25);
  auto* voice = Box()->ghost->GetComponent<AudioSource>();
  EXPECT_TRUE(Box()->ghost->activeSelf());
  EXPECT_FALSE(voice->enabled());
  EXPECT_FALSE(voice->isPlaying());
  // With sounds on, the volume would be 0 by now, as the chase has passed its 21st frame.
  EXPECT_FLOAT_EQ(Music(), kMusic);
  // Removes the setting so that it does not reach a later test.
  PlayerPrefs::DeleteKey(AppManager::FX_SOUND);
}

}  // namespace
