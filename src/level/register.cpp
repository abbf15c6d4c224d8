// Registers every component type of this folder.
#include "app/game_register.h"
#include "platform/registry.h"

void RegisterLevel(Registry& r) { (void)r; }
