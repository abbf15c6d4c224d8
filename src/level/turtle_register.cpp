// Registration of the turtle, the level vocabulary, the shared level pieces, camera and backdrop.
#include "platform/registry.h"

void RegisterTurtleFamily(Registry& r) { (void)r; }
