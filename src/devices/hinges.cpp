#include "devices/hinges.h"

#include "devices/interaction.h"
#include "devices/register.h"
#include "platform/physics.h"
#include "platform/registry.h"

namespace {

// Places a leaf at local x (keeping its y, z = 0) and switches its box collider.
void PlaceLeaf(GameObject* leaf, float x, bool solid) {
  if (!leaf) return;
  Vec3 p = leaf->transform.localPosition();
  leaf->transform.SetLocalPosition({x, p.y, 0});
  if (auto* box = leaf->GetComponent<BoxCollider2D>()) box->SetEnabled(solid);
}

}  // namespace

void WoodenHinge2Side::Start() {
  t = 0;
}

void WoodenHinge2Side::Update() {
  HingeHolderHandler();
}

void WoodenHinge2Side::HingeHolderHandler() {
  t += Time::deltaTime() * speed;
  float s = Mathf::Clamp01(t);
  float out = endV + (startV - endV) * s;   // slides from endV to startV
  float in = startV + (endV - startV) * s;  // slides from startV to endV
  // The colliders follow the state at once; only the pictures slide.
  PlaceLeaf(topOne.get(), topOrbtm ? out : in, topOrbtm);
  PlaceLeaf(btmOne.get(), topOrbtm ? in : out, !topOrbtm);
}

void WoodenHinge2Side::OnMouseEnter() {
  Interaction::HoverEnter();
}

void WoodenHinge2Side::OnMouseExit() {
  Interaction::HoverExit();
}

void WoodenHinge2Side::OnMouseDown() {
  if (!Interaction::GameRunning()) return;
  // A tap during a slide starts the other slide from its beginning: the leaves jump.
  t = 0;
  topOrbtm = !topOrbtm;
  Interaction::PlayFx(audClick.get());
}

void RegisterHinges(Registry& r) {
  r.Add<WoodenHinge2Side>("WoodenHinge2Side", Order::Default)
      .Field("topOne", &WoodenHinge2Side::topOne)
      .Field("btmOne", &WoodenHinge2Side::btmOne)
      .Field("startV", &WoodenHinge2Side::startV)
      .Field("endV", &WoodenHinge2Side::endV)
      .Field("topOrbtm", &WoodenHinge2Side::topOrbtm)
      .Field("speed", &WoodenHinge2Side::speed)
      .Field("audClick", &WoodenHinge2Side::audClick)
      .Method("HingeHolderHandler", &WoodenHinge2Side::HingeHolderHandler)
      .Doc(
          "Two leaves sliding between local x startV and endV in opposite directions. The "
          "active leaf (top while topOrbtm) slides to startV and its box collider is on; the "
          "other slides to endV with its collider off. Each tap swaps them; a slide takes "
          "1 / speed s.");
}
