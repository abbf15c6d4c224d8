/*
 * Drops a box for two seconds and checks that it settles: the ground's top is at -0.5, and the
 * box's centre ends near 0.
 */
#include "platform/physics.h"
#include "support/harness.h"

TEST(EngineSmoke, BodyFallsOntoGround) {
  TestWorld w;
  w.Build(nlohmann::json::parse(R"([
    {"name": "Ground", "position": [0, -1], "components": [{"type": "BoxCollider2D", "size": [10, 1]}]},
    {"name": "Box", "position": [0, 2], "components": [{"type": "Rigidbody2D"}, {"type": "BoxCollider2D"}]}
  ])"));
  w.StepSeconds(2);
  float y = w.Find("Box")->transform.position().y;
  EXPECT_NEAR(y, 0.0f, 0.05f);
}
