// One registration function per device family; src/devices/register.cpp calls them all.
#pragma once

class Registry;

void RegisterGates(Registry& r);
void RegisterBridges(Registry& r);
void RegisterHinges(Registry& r);
void RegisterChains(Registry& r);
void RegisterStones(Registry& r);
