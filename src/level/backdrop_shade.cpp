#include "level/backdrop_shade.h"

#include <algorithm>

#include "level/tags.h"
#include "platform/registry.h"

namespace {

constexpr int kLayerCount = 4;  // Sky, Far, Middle, Near: the Background's first children

Color Times(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// The Background this shade belongs to (its object's grandparent), or null when it is not
// placed under a backdrop's chase layer.
GameObject* BackdropOf(const GameObject& shade) {
  GameObject* chaseLayer = shade.parent;
  GameObject* backdrop = chaseLayer ? chaseLayer->parent : nullptr;
  return backdrop && backdrop->name == Names::Background ? backdrop : nullptr;
}

}  // namespace

void BackdropShade::OnEnable() {
  GameObject* backdrop = BackdropOf(*gameObject);
  if (!backdrop) return;
  int count = std::min(kLayerCount, static_cast<int>(backdrop->children.size()));
  for (int i = 0; i < count; ++i) {
    GameObject* layer = backdrop->children[i];
    if (layer == gameObject->parent) break;  // a backdrop without all four layers
    auto* sprite = layer->GetComponent<SpriteRenderer>();
    if (!sprite) continue;
    Tinted t{sprite, sprite->color, Times(sprite->color, color)};
    sprite->color = t.shaded;
    tinted_.push_back(t);
  }
}

void BackdropShade::OnDisable() {
  Restore();
}

void BackdropShade::Restore() {
  for (auto& t : tinted_) {
    // A layer recoloured by someone else while shaded keeps that newer colour.
    if (t.layer && t.layer->color == t.shaded) t.layer->color = t.own;
  }
  tinted_.clear();
}

void RegisterBackdropShade(Registry& r) {
  r.Add<BackdropShade>("BackdropShade", Order::Default)
      .Field("color", &BackdropShade::color)
      .Doc(
          "Dims the backdrop: while enabled and active, the SpriteRenderer colours of the first "
          "four children (Sky, Far, Middle, Near) of the \"Background\" two levels above it are "
          "multiplied by color; disabling, hiding or destroying it gives them their own colours "
          "back. Placed anywhere else it does nothing.");
}
