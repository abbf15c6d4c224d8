#include "support/harness.h"

namespace {

// Waits on predicates that own shared state, written the way docs/engine.md asks for
// owning captures: the awaitable is named before it is awaited.
class Waiter : public Component {
 public:
  int resumed = 0;
  std::shared_ptr<int> gate = std::make_shared<int>(0);
  Routine Wait() {
    auto opened = WaitUntil([g = gate] { return *g > 0; });
    co_await opened;
    ++resumed;
    auto held = WaitWhile([g = gate] { return *g < 2; });
    co_await held;
    ++resumed;
  }
};

}  // namespace

TEST(Routines, PredicatesWithOwnedCapturesResumeOnceAndLetGo) {
  TestWorld w(TestWorld::Options{.gameTypes = false});
  w.engine().registry.Add<Waiter>("Waiter");
  GameObject* o =
      w.BuildOne(nlohmann::json::parse(R"({"name": "W", "components": [{"type": "Waiter"}]})"));
  auto* waiter = o->GetComponent<Waiter>();
  w.engine().StartRoutine(waiter, waiter->Wait());
  w.Step(3);
  EXPECT_EQ(waiter->resumed, 0);
  EXPECT_EQ(waiter->gate.use_count(), 2);
  *waiter->gate = 1;
  w.Step(2);
  EXPECT_EQ(waiter->resumed, 1);
  EXPECT_EQ(waiter->gate.use_count(), 2);
  *waiter->gate = 2;
  w.Step(2);
  EXPECT_EQ(waiter->resumed, 2);
  EXPECT_EQ(waiter->gate.use_count(), 1) << "the finished routine let go of its predicates";
}
