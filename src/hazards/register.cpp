// Registers every component type of this folder, one function per hazard family.
#include "app/game_register.h"
#include "hazards/blades.h"
#include "hazards/cactus.h"
#include "hazards/fire.h"
#include "hazards/ghost.h"
#include "hazards/projectiles.h"
#include "hazards/rats.h"
#include "hazards/snow.h"
#include "platform/registry.h"

void RegisterHazards(Registry& r) {
  RegisterRats(r);
  RegisterSnow(r);
  RegisterCactus(r);
  RegisterFire(r);
  RegisterGhost(r);
  RegisterBlades(r);
  RegisterProjectiles(r);
}
