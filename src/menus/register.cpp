// Registers every component type of this folder.
#include "app/game_register.h"
#include "platform/registry.h"

void RegisterMenus(Registry& r) { (void)r; }
