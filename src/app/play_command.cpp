// The game in a window: opens the window, boots the first screen and runs the frame loop at
// the display's pace. --screenshot and --bench-frames serve tests and measurements.
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <numeric>

#include "app/commands.h"
#include "app/options.h"
#include "app/run_harness.h"
#include "platform/log.h"
#include "platform/resources.h"
#include "platform/run_hooks.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// Set while the program starts, before main: the start the bench figures count from.
const auto kProgramStart = std::chrono::steady_clock::now();

const char* kPlayUsage =
    "usage: shellwalk [play] [--data-dir D] [--content DIR]... [--window WxH] [--fullscreen]\n"
    "                 [--seed N] [--offline] [--screenshot AFTER_SECONDS FILE]\n"
    "                 [--bench-frames N] [--level World_W/L]\n"
    "Plays the game in a window. F11 switches full screen.\n"
    "  --screenshot S FILE  after S seconds, writes the window as PNG to FILE and quits\n"
    "  --bench-frames N     plays N frames, then prints frame times and memory\n"
    "  --level World_W/L    opens that level as soon as the main menu is up\n";

// Steady time, so a change of the system clock cannot bend the figures.
double MsSinceStart() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProgramStart)
      .count();
}

// User and system time of the whole process, all threads together, so the share of one core in
// PrintBench can go above 100 %.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A "VmHWM:" style line of /proc/self/status, in MB; -1 when unreadable.
double StatusMb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::atof(line.c_str() + field.size() + 1) / 1024.0;
  return -1;
}

// Figures gathered by the loop in PlayCommand and printed once by PrintBench. Times in Ms fields
// count from program start, except for the two lists, which hold durations. cpuStart is in seconds
// and wallStart in milliseconds.
struct BenchFigures {
  std::vector<double> frameMs;  // work of each frame, waiting excluded
  std::vector<double> drawnMs;  // the same, of the frames that were drawn
  // An index into frameMs; 0 means that no level frame has been seen.
  size_t levelFrom = 0;         // with --level: the first frame after the level's loading one
  double windowMappedMs = 0, windowShownMs = 0, firstFrameMs = 0;
  double cpuStart = 0, wallStart = 0;
};

// "mean M p50 P p99 Q max X" of frame times.
std::string FrameStats(std::vector<double> ms) {
  // Takes its own copy, because sorting the caller's list would lose the frame order that
  // levelFrom relies on.
  if (ms.empty()) return "none";
  std::sort(ms.begin(), ms.end());
  auto pct = [&](double p) {
    // With 10 times, p 0.5 gives index 5, the sixth smallest, and p 0.99 gives 9.9, cut to index
    // 9, the largest. The min keeps the index inside the list for a p of 1.
    return ms[std::min(ms.size() - 1, static_cast<size_t>(p * ms.size()))];
  };
  char line[128];
  std::snprintf(line, sizeof line, "mean %.2f p50 %.2f p99 %.2f max %.2f",
                std::accumulate(ms.begin(), ms.end(), 0.0) / ms.size(), pct(0.5), pct(0.99),
                ms.back());
  return line;
}

void PrintBench(const BenchFigures& b, const SdlBackend& backend) {
  if (b.frameMs.empty()) return;
  // Wall time goes from milliseconds to seconds here, to match CpuSeconds. Both cover the frame
  // loop only, not the start of the program.
  double wall = (MsSinceStart() - b.wallStart) / 1000, cpu = CpuSeconds() - b.cpuStart;
  std::printf("renderer: %s\n", backend.rendererName().c_str());
  std::printf("frames: %zu, %d drawn (the others equal the frame on screen)\n", b.frameMs.size(),
              backend.framesPresented());
  std::printf("frame ms: %s\n", FrameStats(b.frameMs).c_str());
  std::printf("drawn frame ms: %s\n", FrameStats(b.drawnMs).c_str());
  if (b.levelFrom > 0) {
    // Starting up, the menu and loading the level are not playing it.
    std::vector<double> level(b.frameMs.begin() + static_cast<long>(b.levelFrom), b.frameMs.end());
    std::printf("level frame ms: %s (%zu frames after the level's loading frame)\n",
                FrameStats(level).c_str(), level.size());
  }
  std::printf("cpu: %.1f %% of one core over %.1f s\n", wall > 0 ? 100 * cpu / wall : 0.0, wall);
  std::printf("start: window mapped %.1f ms, shown %.1f ms, first frame %.1f ms\n",
              b.windowMappedMs, b.windowShownMs, b.firstFrameMs);
  std::printf("memory: peak %.1f MB (VmHWM), resident %.1f MB (VmRSS)\n", StatusMb("VmHWM"),
              StatusMb("VmRSS"));
  struct mallinfo2 heap = mallinfo2();
  // The C library counts blocks mapped directly from the system in hblkhd and not in uordblks, so
  // the first figure adds the two. The third figure is therefore a part of the first.
  std::printf("heap: %.1f MB in use, %.1f MB free in the heap, %.1f MB in large blocks\n",
              (heap.uordblks + heap.hblkhd) / 1048576.0, heap.fordblks / 1048576.0,
              heap.hblkhd / 1048576.0);
}

}  // namespace

int PlayCommand(std::vector<std::string> args) {
  CommonOptions o;
  std::string error;
  if (!ParseCommon(args, o, error)) {
    std::cerr << "shellwalk: " << error << "\n" << kPlayUsage;
    return 2;
  }
  RunRequest level;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      std::cout << kPlayUsage;
      return 0;
    }
    // Once a level is set, a second --level falls through to the unknown option message, as does
    // one without a value.
    if (args[i] == "--level" && i + 1 < args.size() && level.level.empty()) {
      level.level = args[++i];
      if (!ParseLevelName(level.level, level.world, level.levelNumber)) {
        std::cerr << "shellwalk: --level takes World_W/L with W 1..8 and L 1..9\n";
        return 2;
      }
      continue;
    }
    std::cerr << "shellwalk: unknown option " << args[i] << "\n" << kPlayUsage;
    return 2;
  }
  WindowOptions window;
  window.fullscreen = o.fullscreen;
  if (!o.window.empty() && !ParseWindowSize(o.window, window.width, window.height)) {
    std::cerr << "shellwalk: --window takes WxH, e.g. 1280x720\n";
    return 2;
  }
  // screenshotAfter starts at -1, so it is checked only when a file was given. A benchFrames of 0
  // is also the default and means a normal game without figures.
  if (o.benchFrames < 0 || (!o.screenshotFile.empty() && o.screenshotAfter < 0)) {
    std::cerr << "shellwalk: --bench-frames and --screenshot take numbers of 0 or more\n";
    return 2;
  }

  // Pictures are made in large temporary blocks at load time: taken from and given back to
  // the system directly, they leave no free holes in the heap that stay resident.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);

  // The window is opened before MakeConfig runs, so without a display the command ends before a
  // player folder is created.
  auto backend = SdlBackend::Open(window, error);
  if (!backend) {
    std::cerr << "shellwalk: no display: cannot open a window (" << error << ")\n";
    return 1;
  }
  BenchFigures bench;
  bench.windowShownMs = MsSinceStart();
  bench.windowMappedMs =
      std::chrono::duration<double, std::milli>(backend->mappedAt() - kProgramStart).count();

  auto engine =
      MakeEngine(MakeConfig(o, o.dataDir.empty() ? DefaultPlayerDir() : o.dataDir, false));
  // The backend is attached before the first screen loads. If that screen is missing, the error is
  // only logged and the loop below still runs.
  backend->Attach(*engine);
  if (!engine->resources->FindFile("screens/Initializer.json").empty())
    engine->LoadScreen("Initializer");
  else
    Log::Error("no first screen: screens/Initializer.json is missing from the game data");

  const Uint64 freq = SDL_GetPerformanceFrequency();
  // Length of one display frame in counter ticks. The rate becomes a whole number first, so it
  // must be 1 or more, or this divides by zero.
  const Uint64 period = freq / static_cast<Uint64>(backend->refreshRate());
  const Uint64 loopStart = SDL_GetPerformanceCounter();
  Uint64 last = loopStart - period, next = loopStart;  // the first frame counts as one period
  bench.cpuStart = CpuSeconds();
  bench.wallStart = MsSinceStart();
  bool screenshotRequested = false;
  // Without --level there is nothing to open, and starting at true skips that step for the whole
  // loop.
  bool levelOpened = level.level.empty();
  int status = 0;
  long frames = 0;
  while (!engine->quitRequested && !backend->closeRequested()) {
    Uint64 start = SDL_GetPerformanceCounter();
    int drawnBefore = backend->framesPresented();
    // Requested before the frame is run and looked for after it, so the loop goes on until the
    // backend reports the picture as taken. The flag keeps it to one request.
    if (!screenshotRequested && !o.screenshotFile.empty() &&
        static_cast<double>(start - loopStart) / freq >= o.screenshotAfter) {
      backend->RequestScreenshot(o.screenshotFile);
      screenshotRequested = true;
    }
    // The level can open only after the boot screens are done. The bootDone hook decides that if
    // it is set; otherwise the active screen has to be MainMenu.
    if (!levelOpened && (GetRunHooks().bootDone ? GetRunHooks().bootDone(*engine)
                                                : engine->activeScreen() == "MainMenu")) {
      // Set before the attempt, so the level is tried once. A missing hook or a refusal ends the
      // game with status 1.
      levelOpened = true;
      if (!GetRunHooks().openLevel ||
          !GetRunHooks().openLevel(*engine, level.world, level.levelNumber)) {
        std::cerr << "shellwalk: cannot open level " << level.level << "\n";
        status = 1;
        break;
      }
    }
    // The engine gets the seconds between the starts of two frames, which include the wait, while
    // the bench figures stop at end, before WaitUntil.
    engine->Frame(static_cast<double>(start - last) / freq);
    last = start;
    Uint64 end = SDL_GetPerformanceCounter();
    ++frames;
    if (frames == 1) bench.firstFrameMs = MsSinceStart();
    if (o.benchFrames > 0) {
      bench.frameMs.push_back(static_cast<double>(end - start) * 1000 / freq);
      // A changed count of presented frames shows that this pass really drew something.
      if (backend->framesPresented() != drawnBefore) bench.drawnMs.push_back(bench.frameMs.back());
      // This frame's time is already in the list, so the size is the index of the next one. If the
      // level first shows in the 41st frame, levelFrom becomes 41 and the loading frame at index
      // 40 stays out.
      if (!level.level.empty() && levelOpened && bench.levelFrom == 0 &&
          engine->activeScreen().starts_with("World_"))
        bench.levelFrom = bench.frameMs.size();
    }
    if (screenshotRequested && backend->screenshotTaken()) {
      if (!backend->screenshotError().empty()) {
        std::cerr << "shellwalk: cannot write " << o.screenshotFile << ": "
                  << backend->screenshotError() << "\n";
        status = 1;
      }
      break;
    }
    if (o.benchFrames > 0 && frames >= o.benchFrames) break;
    next += period;
    // With a period of 16 and next at 100, an end of 110 keeps the deadline, so the small delay is
    // caught up. An end of 120 is past 116 and moves the deadline to 120.
    if (end > next + period) next = end;  // far behind: skip the missed frames, don't race
    backend->WaitUntil(next);
  }
  if (o.benchFrames > 0) PrintBench(bench, *backend);
  // The backend lets go of the engine while both still exist. Then the engine goes, then the
  // backend, and SDL is shut down only when neither is left to use it.
  backend->Detach();
  engine.reset();
  backend.reset();
  SDL_Quit();  // SDL's own connections (the session bus) close too
  return status;
}
