// Registers every component type of this folder, one function per family.
#include "app/game_register.h"
#include "platform/registry.h"

void RegisterTurtleFamily(Registry& r);
void RegisterGameplayFamily(Registry& r);
void RegisterBackdropShade(Registry& r);

void RegisterLevel(Registry& r) {
  RegisterTurtleFamily(r);
  RegisterGameplayFamily(r);
  RegisterBackdropShade(r);
}
