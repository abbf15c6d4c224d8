// `shellwalk render`: draws a level's (or a screen's) first frame into a PNG without a window,
// with SDL's software renderer on a plain surface.
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <filesystem>
#include <iostream>
#include <memory>

#include "app/commands.h"
#include "app/run_harness.h"
#include "platform/resources.h"
#include "platform/sdl/draw.h"
#include "platform/sdl/sdl_backend.h"

namespace {

constexpr const char* kUsage =
    "usage: shellwalk render [--content DIR]... [--size WxH] [--seconds S] [--script FILE]\n"
    "                        (--level World_W/L | --screen NAME) FILE.png\n"
    "Draws the first frame of a level or screen (or the frame after S seconds, with the\n"
    "script's steps played until then) into FILE.png without opening a window. The default\n"
    "size is 1280x720.\n";

// Lets unique_ptr release SDL objects with SDL's own functions, so each early return in DrawTo
// frees what was made so far.
struct SurfaceDeleter {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
};

// Draws the engine's current frame into `file`.
bool DrawTo(Engine& engine, int w, int h, const std::string& file, std::string& error) {
  // The renderer draws into this surface, so the surface is declared first and is destroyed last.
  std::unique_ptr<SDL_Surface, SurfaceDeleter> surface(
      SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
  if (!surface) {
    error = SDL_GetError();
    return false;
  }
  std::unique_ptr<SDL_Renderer, RendererDeleter> renderer(
      SDL_CreateSoftwareRenderer(surface.get()));
  if (!renderer) {
    error = SDL_GetError();
    return false;
  }
  {
    // The drawer lives in its own block, so it is gone before the renderer it was given.
    SceneDrawer drawer(renderer.get(), *engine.resources);
    SDL_SetRenderDrawColor(renderer.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer.get());
    drawer.Draw(engine, true, false);
    // SDL may hold drawing commands back in a batch. Presenting carries them out, so the surface
    // has its full picture before it is saved.
    SDL_RenderPresent(renderer.get());
  }
  if (IMG_SavePNG(surface.get(), file.c_str()) != 0) {
    error = file + ": " + IMG_GetError();
    return false;
  }
  return true;
}

}  // namespace

int RenderCommand(std::vector<std::string> args) {
  CommonOptions o;
  std::string error;
  if (!ParseCommon(args, o, error)) {
    std::cerr << "shellwalk render: " << error << "\n" << kUsage;
    return 2;
  }
  RunRequest req;
  std::string file;
  int w = 1280, h = 720;
  double seconds = 0;
  std::string script;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A flag that needs a value but comes last matches no branch below and ends in the error at
    // the bottom.
    bool hasValue = i + 1 < args.size();
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (a == "--level" && hasValue) {
      req.level = args[++i];
      if (!ParseLevelName(req.level, req.world, req.levelNumber)) {
        std::cerr << "shellwalk render: --level takes World_W/L with W 1..8 and L 1..9\n";
        return 2;
      }
    } else if (a == "--screen" && hasValue) {
      req.screen = args[++i];
    } else if (a == "--size" && hasValue) {
      if (!ParseWindowSize(args[++i], w, h)) {
        std::cerr << "shellwalk render: --size takes WxH, each 64..16384\n";
        return 2;
      }
    } else if (a == "--seconds" && hasValue) {
      // Becomes a count of frames at 60 per second, rounded to the nearest: 0.51 gives 30.6, plus
      // 0.5 is 31.1, cut to 31 frames. With 0 seconds the lower limit of one frame applies.
      seconds = std::atof(args[++i].c_str());
    } else if (a == "--script" && hasValue) {
      script = args[++i];
    } else if (a.rfind("--", 0) != 0 && file.empty()) {
      file = a;
    } else {
      std::cerr << "shellwalk render: unknown or incomplete option " << a << "\n" << kUsage;
      return 2;
    }
  }
  // The two empty() results are equal when both or neither of --level and --screen were given, and
  // both cases are refused.
  if (file.empty() || (req.level.empty() == req.screen.empty())) {
    std::cerr << kUsage;
    return 2;
  }
  if (!script.empty() && !LoadScriptFile(script, req, error)) {
    std::cerr << "shellwalk render: " << error << "\n";
    return 1;
  }
  // The first frame at least; the script's own end does not cut the picture's time short.
  req.frames = std::max(1L, static_cast<long>(seconds * 60 + 0.5));
  req.endAt = -1;
  // Looks for the level file before a temporary folder or an engine is made, so a wrong name gets
  // a plain message and leaves nothing to clean up. A screen name is not checked here.
  if (!req.level.empty()) {
    Resources res(o.contentDirs, GameDataDir());
    if (res.FindFile("levels/" + req.level + ".json").empty()) {
      std::cerr << "shellwalk render: no level " << req.level << " in the data\n";
      return 1;
    }
  }
  // The picture is made with a fresh player folder, not the user's own. The block below ends the
  // harness and the engine before the folder is removed, so neither can still be using it.
  std::string dir = MakeTempDir();
  int code = 0;
  {
    EngineConfig cfg = MakeConfig(o, dir, false);
    cfg.logToStderr = false;
    auto engine = MakeEngine(cfg);
    // Set before Boot, and the same size as the surface in DrawTo, so the engine works with the
    // picture's dimensions from its first screen on.
    engine->renderState.screenWidth = w;
    engine->renderState.screenHeight = h;
    RunHarness harness(*engine);
    // Open is tried only after Boot has succeeded. Whichever step fails, here or in DrawTo, leaves
    // its reason in error for the one message below.
    bool opened = harness.Boot(error) && harness.Open(req, error);
    if (opened) harness.Run(req);
    if (!opened || !DrawTo(*engine, w, h, file, error)) {
      std::cerr << "shellwalk render: " << error << "\n";
      code = 1;
    }
  }
  std::error_code ec;
  // With an error code remove_all reports a failure instead of throwing, and a folder left behind
  // does not change the exit code.
  std::filesystem::remove_all(dir, ec);
  return code;
}
