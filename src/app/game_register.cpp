/*
 * Hands one registry to the registration function of each game folder.
 */
#include "app/game_register.h"

#include "platform/registry.h"

void RegisterGame(Registry& r) {
  RegisterCore(r);
  RegisterLevel(r);
  RegisterMenus(r);
  RegisterDevices(r);
  RegisterHazards(r);
}
