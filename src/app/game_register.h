// One registration function per game folder; the app calls them all at start.
#pragma once

class Registry;

void RegisterCore(Registry& r);
void RegisterLevel(Registry& r);
void RegisterMenus(Registry& r);
void RegisterDevices(Registry& r);
void RegisterHazards(Registry& r);
void RegisterGame(Registry& r);
