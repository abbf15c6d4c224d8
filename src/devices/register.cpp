// Registers every component type of this folder, one function per device family.
#include "devices/register.h"

#include "app/game_register.h"
#include "platform/registry.h"

void RegisterDevices(Registry& r) {
  RegisterGates(r);
  RegisterBridges(r);
  RegisterHinges(r);
  RegisterChains(r);
  RegisterStones(r);
}
