// The frame loop, time, timed calls, routines, messages, destruction, copies, lookups and
// re-parenting: the semantics the game rules are written against.
#include <gmock/gmock.h>

#include "platform/log.h"
#include "probe.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Step without a length runs 1/60 s frames, shorter than the 0.02 s fixed step, so the first such
// frame holds no FixedUpdate and the second, at 0.033 s, holds the first one. Tests that need a
// FixedUpdate in a given frame pass kStep.
constexpr double kStep = 0.02;  // one frame holds exactly one fixed step

TEST(FrameLoop, HooksRunInTheFixedOrder) {
  ProbeWorld w;
  GameObject* o = w.Build1(R"({"name": "A", "components": [{"type": "Probe", "label": "a"}]})");
  EXPECT_THAT(Probe::journal, ElementsAre("a.Awake", "a.OnEnable"));
  Probe::journal.clear();
  // A delay of 0 still waits for the frame: Ping lands after Update, not here.
  o->GetComponent<Probe>()->Invoke("Ping", 0);
  w.Step(1, kStep);
  EXPECT_THAT(Probe::journal,
              ElementsAre("a.Start", "a.FixedUpdate", "a.Update", "a.Ping", "a.LateUpdate"));
  Probe::journal.clear();
  // The routine runs up to its first wait inside this call, so its opening line comes ahead of
  // FixedUpdate; the rest resumes in the frame, after Update.
  o->GetComponent<Probe>()->StartWaiting();
  w.Step(1, kStep);
  EXPECT_THAT(Probe::journal, ElementsAre("a.routine begins", "a.FixedUpdate", "a.Update",
                                          "a.routine next frame", "a.LateUpdate"));
  EXPECT_FLOAT_EQ(o->GetComponent<Probe>()->fixedDt, 0.02f);
  EXPECT_FLOAT_EQ(o->GetComponent<Probe>()->updateDt, 0.02f);
}

// ManagerProbe is built second yet updates first, so execution order outranks creation order; the
// two plain probes tie and fall back to their order in the JSON.
TEST(FrameLoop, ExecutionOrderThenCreationOrder) {
  ProbeWorld w;
  w.BuildAll(R"([
    {"name": "A", "components": [{"type": "Probe", "label": "a"}]},
    {"name": "M", "components": [{"type": "ManagerProbe", "label": "m"}]},
    {"name": "B", "components": [{"type": "Probe", "label": "b"}]}
  ])");
  w.Step();
  Probe::journal.clear();
  w.Step();
  EXPECT_THAT(LinesOf("a.Update").size(), 1u);
  std::vector<std::string> updates;
  // The leading dot keeps out FixedUpdate and LateUpdate lines, which also end in Update.
  for (auto& l : Probe::journal)
    if (l.ends_with(".Update")) updates.push_back(l);
  EXPECT_THAT(updates, ElementsAre("m.Update", "a.Update", "b.Update"));
}

TEST(FrameLoop, StartComesBeforeTheFirstUpdateOfObjectsMadeDuringAFrame) {
  ProbeWorld w(TestWorld::Options{.gameTypes = false, .content = {SHELLWALK_TEST_FIXTURES}});
  w.Build1(R"({"name": "Spawner", "components": [{"type": "Probe", "label": "s", "quiet": true,
              "spawn": "ProbeCrate"}]})");
  w.Step();
  // The copy wakes at once inside the spawner's Update, and starts on the next frame.
  EXPECT_THAT(LinesOf("crate."), ElementsAre("crate.Awake", "crate.OnEnable"));
  w.Step();  // 2/60 s: the first fixed step
  EXPECT_THAT(LinesOf("crate."),
              ElementsAre("crate.Awake", "crate.OnEnable", "crate.Start", "crate.FixedUpdate",
                          "crate.Update", "crate.LateUpdate"));
}

// A zero scale holds back what runs on game time (fixed steps, timed calls, timed waits, falling
// bodies) while Update and unscaledTime carry on. With the scale back at 1, the pending call and
// wait go on.
TEST(FrameLoop, TimeScaleZeroFreezesGameTimeButFramesGoOn) {
  ProbeWorld w;
  w.BuildAll(R"([
    {"name": "Clock", "components": [{"type": "Probe", "label": "c"}]},
    {"name": "Ball", "position": [0, 5], "components": [{"type": "Rigidbody2D"},
                                                       {"type": "CircleCollider2D"}]}
  ])");
  Probe* c = w.ProbeOf("Clock");
  w.Step();
  c->InvokeRepeating("Ping", 0.1f, 0.1f);
  c->StartWaiting();
  Time::SetTimeScale(0);
  Probe::journal.clear();
  double t0 = w.engine().time.time, u0 = w.engine().time.unscaledTime;
  uint64_t f0 = w.engine().time.frameCount;
  float y0 = w.Find("Ball")->transform.position().y;
  w.Step(60);
  EXPECT_EQ(w.engine().time.frameCount, f0 + 60);
  EXPECT_EQ(w.engine().time.time, t0);
  EXPECT_NEAR(w.engine().time.unscaledTime - u0, 1.0, 1e-4);
  EXPECT_EQ(CountLines("c.Update"), 60);
  EXPECT_EQ(CountLines("c.FixedUpdate"), 0);
  EXPECT_EQ(CountLines("c.Ping"), 0);
  EXPECT_EQ(CountLines("c.routine next frame"), 1);  // a frame wait needs no game time
  EXPECT_EQ(CountLines("c.routine waited"), 0);
  EXPECT_EQ(c->updateDt, 0.0f);
  EXPECT_EQ(w.Find("Ball")->transform.position().y, y0);

  Time::SetTimeScale(1);
  w.StepSeconds(1);
  // At 0.1 s intervals ten calls fall within the second, the tenth right on its end, where
  // rounding may push it into the next frame; nine is the sure number.
  EXPECT_GE(CountLines("c.Ping"), 9);
  EXPECT_EQ(CountLines("c.routine waited"), 1);
  EXPECT_LT(w.Find("Ball")->transform.position().y, y0 - 1);
}

// A one-shot call is no longer pending once it has fired, so IsInvoking turns false without a
// cancel; a repeating one goes on until CancelInvoke.
TEST(TimedCalls, ByNameOnceAfterTheDelay) {
  ProbeWorld w;
  Probe* p = w.Build1(R"({"name": "A", "components": [{"type": "Probe", "quiet": true}]})")
                 ->GetComponent<Probe>();
  p->Invoke("Ping", 0.5f);
  EXPECT_TRUE(p->IsInvoking("Ping"));
  w.StepSeconds(0.45);
  EXPECT_EQ(p->pings, 0);
  w.StepSeconds(0.1);
  EXPECT_EQ(p->pings, 1);
  EXPECT_FALSE(p->IsInvoking("Ping"));
  w.StepSeconds(1);
  EXPECT_EQ(p->pings, 1);

  p->InvokeRepeating("Ping", 0.1f, 0.1f);
  // Calls fall due at 0.1, 0.2, 0.3, 0.4 and 0.5 s; stopping at 0.55 s, midway between two of
  // them, keeps rounding out of the count of 5. The leading 1 is the earlier one-shot call.
  w.StepSeconds(0.55);
  EXPECT_EQ(p->pings, 1 + 5);
  p->CancelInvoke("Ping");
  EXPECT_FALSE(p->IsInvoking("Ping"));
  w.StepSeconds(0.5);
  EXPECT_EQ(p->pings, 6);

  // The unknown name is reported when the call is made, not when the delay runs out: the log is
  // checked without stepping a frame.
  p->Invoke("NoSuchOperation", 0.1f);
  EXPECT_EQ(w.CountLog("no operation \"NoSuchOperation\""), 1);
}

// Both objects are hit well before the 0.2 s delay is up, one by destruction and one by
// deactivation. The further second takes the clock past the due time, so a call that survived
// would show in the journal.
TEST(TimedCalls, EndWithTheirObject) {
  ProbeWorld w;
  auto roots = w.BuildAll(R"([
    {"name": "Doomed", "components": [{"type": "Probe", "label": "d", "quiet": true}]},
    {"name": "Sleeper", "components": [{"type": "Probe", "label": "s", "quiet": true}]}
  ])");
  Probe* d = roots[0]->GetComponent<Probe>();
  Probe* s = roots[1]->GetComponent<Probe>();
  d->Invoke("Ping", 0.2f);
  d->StartWaiting();
  s->Invoke("Ping", 0.2f);
  w.Step();
  w.engine().Destroy(roots[0]);
  roots[1]->SetActive(false);
  w.Step();
  // Active again before the call falls due, so a call that was merely paused would still run in
  // the second that follows.
  roots[1]->SetActive(true);
  w.StepSeconds(1);
  EXPECT_EQ(CountLines("d.Ping"), 0);
  EXPECT_EQ(CountLines("d.routine waited"), 0);
  EXPECT_EQ(CountLines("s.Ping"), 0);  // deactivation drops it too
}

TEST(Messages, SendMessageReachesEveryComponentThatHasTheOperation) {
  ProbeWorld w;
  GameObject* o = w.Build1(R"({"name": "A", "components": [
      {"type": "Probe", "label": "one", "quiet": true},
      {"type": "Probe", "label": "two", "quiet": true},
      {"type": "BoxCollider2D"}]})");
  GameObject* bare = w.Build1(R"({"name": "Bare", "components": [{"type": "BoxCollider2D"}]})");
  EXPECT_TRUE(o->SendMessage("Ping"));
  EXPECT_THAT(LinesOf("one.Ping"), ElementsAre("one.Ping"));
  EXPECT_THAT(LinesOf("two.Ping"), ElementsAre("two.Ping"));
  // The fraction is cut off, not rounded: 2.9 arrives as 2.
  EXPECT_TRUE(o->SendMessage("SetCount", 2.9f));  // numbers convert
  EXPECT_EQ(o->GetComponent<Probe>()->count, 2);
  EXPECT_TRUE(o->SendMessage("Say", "hello"));
  EXPECT_EQ(o->GetComponent<Probe>()->said, "hello");

  Probe::journal.clear();
  EXPECT_FALSE(bare->SendMessage("Ping"));
  EXPECT_FALSE(o->SendMessage("NoSuchOperation", 1));
  EXPECT_TRUE(Probe::journal.empty());
  EXPECT_TRUE(w.Errors().empty());
}

TEST(Destroy, TakesEffectAtTheEndOfTheFrameWithChildren) {
  ProbeWorld w;
  GameObject* o = w.Build1(R"({"name": "Box", "components": [{"type": "Probe", "label": "box",
      "quiet": true}], "children": [{"name": "Lid", "components": [{"type": "Probe",
      "label": "lid", "quiet": true}]}]})");
  // Ptr tests false once its object is gone, which a raw pointer can't tell, so o is not used
  // after the second Step.
  Ptr<GameObject> box = o, lid = o->children[0];
  w.Step();
  w.engine().Destroy(o);
  EXPECT_TRUE(box);
  EXPECT_EQ(w.Find("Box"), o);
  w.Step();
  EXPECT_FALSE(box);
  EXPECT_FALSE(lid);
  EXPECT_EQ(w.Find("Lid"), nullptr);
  EXPECT_TRUE(Journaled("box.OnDestroy"));
  EXPECT_TRUE(Journaled("lid.OnDestroy"));
}

// Game time counts 0.9 s, then nothing for the frozen second, then 0.15 s: 1.05 s in all, past the
// 1 s delay. If the delay ran on real time, the object would be gone at the middle check.
TEST(Destroy, AfterADelayOfGameTime) {
  ProbeWorld w;
  Ptr<GameObject> o = w.Build1(R"({"name": "Box"})");
  w.engine().Destroy(o.get(), 1.0f);
  w.StepSeconds(0.9);
  EXPECT_TRUE(o);
  Time::SetTimeScale(0);
  w.StepSeconds(1);
  EXPECT_TRUE(o);  // the delay is game time
  Time::SetTimeScale(1);
  w.StepSeconds(0.15);
  EXPECT_FALSE(o);

  Ptr<GameObject> c = w.Build1(R"({"name": "Crate", "components": [{"type": "Probe"}]})");
  Ptr<Component> probe = c->GetComponent<Probe>();
  w.engine().Destroy(probe.get(), 0.2f);
  w.StepSeconds(0.25);
  EXPECT_FALSE(probe);
  EXPECT_TRUE(c);
  EXPECT_EQ(c->GetComponent<Probe>(), nullptr);
}

// With two copies a shared reference would show: the target of each root probe must be the Lid of
// its own copy, not that of the other.
TEST(Copies, OfATemplateAreNamedCloneAndKeepTheirInnerReferences) {
  ProbeWorld w(TestWorld::Options{.gameTypes = false, .content = {SHELLWALK_TEST_FIXTURES}});
  GameObject* a = w.engine().InstantiateTemplate("ProbeCrate", {2, 0, 0}, 0);
  GameObject* b = w.engine().InstantiateTemplate("ProbeCrate", {5, 0, 0}, 0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->name, "ProbeCrate(Clone)");
  EXPECT_EQ(a->transform.position(), (Vec3{2, 0, 0}));
  GameObject* lidA = a->transform.Find("Lid")->gameObject;
  GameObject* lidB = b->transform.Find("Lid")->gameObject;
  EXPECT_EQ(a->GetComponent<Probe>()->target.get(), lidA);
  EXPECT_EQ(b->GetComponent<Probe>()->target.get(), lidB);
  EXPECT_EQ(a->GetComponent<Probe>()->peer.get(), lidA->GetComponent<Probe>());
  EXPECT_EQ(w.engine().InstantiateTemplate("NoSuchTemplate", {}, 0), nullptr);
  EXPECT_EQ(w.CountLog("NoSuchTemplate"), 1);
}

// A reference into the copied tree is redirected to the matching part of the copy: Box's target to
// the new Handle, and Handle's peer back to the new Box. Box's peer leads out of the tree, to
// Outside, and still points at the original.
TEST(Copies, OfALiveObjectRemapInnerReferencesAndKeepOuterOnes) {
  ProbeWorld w;
  auto roots = w.BuildAll(R"([
    {"id": "out", "name": "Outside", "components": [{"type": "Probe", "label": "out"}]},
    {"id": "box", "name": "Box", "position": [1, 1], "tag": "Crate", "layer": 3,
     "components": [{"type": "Probe", "label": "box", "count": 4,
                     "target": {"ref": "handle"}, "peer": {"ref": "out"}},
                    {"type": "BoxCollider2D", "size": [2, 1], "enabled": false}],
     "children": [{"id": "handle", "name": "Handle", "position": [0, 0.5],
                   "components": [{"type": "Probe", "label": "handle", "peer": {"ref": "box"}}]}]}
  ])");
  GameObject* box = roots[1];
  box->GetComponent<Probe>()->pings = 9;  // state, not data: not copied
  GameObject* copy = w.engine().Instantiate(box, {4, 0, 0}, 90);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "Box(Clone)");
  EXPECT_EQ(copy->tag, "Crate");
  EXPECT_EQ(copy->layer, 3);
  EXPECT_EQ(copy->transform.rotation(), 90);
  Probe* p = copy->GetComponent<Probe>();
  GameObject* handle = copy->transform.Find("Handle")->gameObject;
  EXPECT_EQ(p->count, 4);
  EXPECT_EQ(p->pings, 0);
  EXPECT_EQ(p->target.get(), handle);
  EXPECT_EQ(p->peer.get(), roots[0]->GetComponent<Probe>());
  EXPECT_EQ(handle->GetComponent<Probe>()->peer.get(), p);
  EXPECT_FALSE(copy->GetComponent<BoxCollider2D>()->enabled());
  EXPECT_EQ(copy->GetComponent<BoxCollider2D>()->size, (Vec2{2, 1}));
  EXPECT_TRUE(w.Errors().empty());
}

TEST(Lookups, FindSeesOnlyActiveObjects) {
  ProbeWorld w;
  auto roots = w.BuildAll(R"([
    {"name": "Star", "tag": "Stars"},
    {"name": "Shelf", "active": false, "children": [{"name": "Hidden", "tag": "Stars"}]},
    {"name": "Star2", "tag": "Stars", "active": false},
    {"name": "Star3", "tag": "Stars"}
  ])");
  EXPECT_EQ(w.Find("Star"), roots[0]);
  EXPECT_EQ(w.Find("Hidden"), nullptr);
  EXPECT_EQ(w.Find("Star2"), nullptr);
  EXPECT_EQ(w.engine().FindWithTag("Stars"), roots[0]);
  // Star and Star3 count; Star2 is off and Hidden lies under the inactive Shelf. Activating Shelf
  // adds Hidden, which makes 3, while Star2 stays out.
  EXPECT_EQ(w.engine().FindGameObjectsWithTag("Stars").size(), 2u);
  roots[1]->SetActive(true);
  EXPECT_NE(w.Find("Hidden"), nullptr);
  EXPECT_EQ(w.engine().FindGameObjectsWithTag("Stars").size(), 3u);
}

TEST(Transforms, ReparentingKeepsTheWorldPose) {
  ProbeWorld w;
  auto roots = w.BuildAll(R"([
    {"name": "Carrier", "position": [2, 1], "rotation": 90, "scale": [2, 2]},
    {"name": "Rider", "position": [3, 3], "rotation": 10}
  ])");
  Transform& carrier = roots[0]->transform;
  Transform& rider = roots[1]->transform;
  // The offset from carrier to rider is (1, 2). Turned back by 90 degrees it is (2, -1), and
  // divided by the scale of 2 it gives the local position (1, -0.5). The local scale becomes 0.5,
  // so the world scale stays 1.
  rider.SetParent(&carrier);
  EXPECT_NEAR(rider.position().x, 3, 1e-5);
  EXPECT_NEAR(rider.position().y, 3, 1e-5);
  EXPECT_NEAR(rider.rotation(), 10, 1e-4);
  EXPECT_NEAR(rider.lossyScale().x, 1, 1e-5);
  // The local pose stays, so the rider remains (1, 2) away from the carrier, which is now at the
  // origin.
  carrier.SetPosition({0, 0, 0});
  EXPECT_NEAR(rider.position().x, 1, 1e-5);
  EXPECT_NEAR(rider.position().y, 2, 1e-5);
  rider.SetParent(nullptr);
  EXPECT_NEAR(rider.position().x, 1, 1e-5);
  EXPECT_NEAR(rider.position().y, 2, 1e-5);
  // (1, 2) is now read as a local position: scaled by 2 it is (2, 4), and turned by 90 degrees
  // (-4, 2).
  rider.SetParent(&carrier, false);  // keeps the local pose instead
  EXPECT_NEAR(rider.position().x, -4, 1e-4);
  EXPECT_NEAR(rider.position().y, 2, 1e-4);
}

}  // namespace
