// Registration of the gameplay controller, scroll, hint, exit, result panel and subtitles.
#include "platform/registry.h"

void RegisterGameplayFamily(Registry& r) { (void)r; }
