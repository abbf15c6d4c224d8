// Registers every component type of this folder, one function per device family.
#include "devices/register.h"

#include "devices/fans.h"
#include "devices/frog.h"
#include "devices/gloves.h"
#include "devices/mag_glass.h"
#include "devices/pipes.h"
#include "devices/flippers.h"
#include "devices/webs.h"

#include "app/game_register.h"
#include "platform/registry.h"

void RegisterDevices(Registry& r) {
  RegisterGates(r);
  RegisterBridges(r);
  RegisterHinges(r);
  RegisterChains(r);
  RegisterStones(r);
  RegisterFans(r);
  RegisterPipes(r);
  RegisterGloves(r);
  RegisterFrogs(r);
  RegisterMagGlass(r);
  RegisterSpiderWebs(r);
  RegisterFlippers(r);
}
