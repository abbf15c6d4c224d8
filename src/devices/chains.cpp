#include "devices/chains.h"

#include "devices/interaction.h"
#include "devices/register.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/registry.h"

void RailChainHolder::Start() {
  chainBroked = false;
  chainAudio = GetComponent<AudioSource>();
  alpha = {};
  if (worldStartSubTitle) Invoke("NewSubTitle", 1);
}

void RailChainHolder::NewSubTitle() {
  Interaction::PlayLine("sub_set", "World_3_1");
}

// Hover goes on after the chain is broken, until the holder is gone.
void RailChainHolder::OnMouseEnter() {
  Interaction::HoverEnter();
}

void RailChainHolder::OnMouseExit() {
  Interaction::HoverExit();
}

void RailChainHolder::OnMouseDown() {
  if (chainBroked || !Interaction::GameRunning()) return;
  Interaction::PlayFx(chainAudio.get());
  chainBroked = true;
}

void RailChainHolder::Update() {
  if (chainBroked) ChainBrake();
}

void RailChainHolder::ChainBrake() {
  alpha.Step();
  // The release and the end hang on the list of links: with no link nothing falls and the
  // holder stays.
  for (auto& link : childChains) {
    Interaction::SetSpriteColor(link.get(), alpha.Tint());
    // Every released part gets a fresh mass for each link, every frame of the fade.
    for (auto& part : chainWithRigidBody) {
      if (!part) continue;
      if (auto* body = part->GetComponent<Rigidbody2D>()) {
        body->SetBodyType(BodyType::Dynamic);
        body->SetMass(Random::Range(0.0f, 2.0f));
      }
    }
    if (alpha.Gone()) {
      Interaction::ResetCursor();
      gameObject->engine.Destroy(gameObject);
    }
  }
}

void RegisterChains(Registry& r) {
  r.Add<RailChainHolder>("RailChainHolder", Order::Default)
      .Field("childChains", &RailChainHolder::childChains)
      .Field("chainWithRigidBody", &RailChainHolder::chainWithRigidBody)
      .Field("worldStartSubTitle", &RailChainHolder::worldStartSubTitle)
      .Method("NewSubTitle", &RailChainHolder::NewSubTitle)
      .Method("ChainBrake", &RailChainHolder::ChainBrake)
      .Doc(
          "A chain holder. Tapped once, the links of childChains fade (about 0.9 s) while "
          "every object of chainWithRigidBody becomes a dynamic body with a random mass "
          "between 0 and 2 each frame; then the holder removes itself with its children. "
          "Keep released parts outside the holder. Needs at least one link.");
}
