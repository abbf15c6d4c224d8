// The game in a window. Until the desktop frontend draws, this opens the engine headless and
// says so.
#include <SDL2/SDL.h>

#include <iostream>

#include "app/commands.h"
#include "app/options.h"

int PlayCommand(std::vector<std::string> args) {
  CommonOptions o;
  std::string error;
  if (!ParseCommon(args, o, error) || !args.empty()) {
    std::cerr << "shellwalk: " << (error.empty() ? "unknown option " + args[0] : error) << "\n";
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::cerr << "shellwalk: no display available (" << SDL_GetError() << ")\n";
    return 1;
  }
  SDL_Window* w = SDL_CreateWindow("Shellwalk", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   1280, 720, SDL_WINDOW_RESIZABLE);
  if (!w) {
    std::cerr << "shellwalk: cannot open a window (" << SDL_GetError() << ")\n";
    SDL_Quit();
    return 1;
  }
  auto engine = MakeEngine(MakeConfig(o, o.dataDir.empty() ? DefaultPlayerDir() : o.dataDir, false));
  bool running = true;
  while (running) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) running = false;
    engine->Frame(1.0 / 60);
    SDL_Delay(16);
  }
  SDL_DestroyWindow(w);
  SDL_Quit();
  return 0;
}
