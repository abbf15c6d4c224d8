/*
 * Plays a scripted run of the game frame by frame and returns a JSON account of it. RunOnce builds
 * an engine and passes it to RunHarness, where Boot, Open and Run must go in that order, each only
 * if the one before succeeded. LoadScriptFile and ParseScript fill the request with steps sorted
 * by time. In each frame Run queues key releases, then gesture moves, then the steps now due, and
 * only then advances the engine. Gestures and keys still down are carried between frames in
 * gestures_ and keysToRelease_.
 */
#include "app/run_harness.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/events.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/run_hooks.h"
#include "platform/ui.h"

using nlohmann::json;

namespace {
constexpr double kFrame = 1.0 / 60.0;
}

// Accepts exactly nine characters, so both numbers are single digits: "World_3/7" gives world 3
// and level 7, while "World_3/10" is refused by its length. The outputs are left untouched on
// failure.
bool ParseLevelName(const std::string& name, int& world, int& level) {
  if (name.size() != 9 || name.rfind("World_", 0) != 0 || name[7] != '/') return false;
  if (name[6] < '1' || name[6] > '8' || name[8] < '1' || name[8] > '9') return false;
  world = name[6] - '0';
  level = name[8] - '0';
  return true;
}

static bool ReadPoint(const json& j, Vec2& out) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
  out = {j[0].get<float>(), j[1].get<float>()};
  return true;
}

// Checks and appends the steps one by one, so a failure part way leaves the earlier ones in req.
// Callers must drop the request when this returns false.
bool ParseScript(const json& doc, const std::string& file, RunRequest& req, std::string& error) {
  if (!doc.is_object() || !doc.contains("steps") || !doc["steps"].is_array()) {
    error = file + ": expected {\"steps\": [...]}";
    return false;
  }
  if (doc.contains("end")) {
    if (!doc["end"].is_number()) {
      error = file + ": \"end\" must be a number of seconds";
      return false;
    }
    req.endAt = doc["end"].get<double>();
  }
  int n = 0;
  for (auto& s : doc["steps"]) {
    ++n;
    std::string where = file + ": step " + std::to_string(n);
    if (!s.is_object() || !s.contains("at") || !s["at"].is_number() || s["at"].get<double>() < 0) {
      error = where + ": needs \"at\" (seconds, 0 or more)";
      return false;
    }
    ScriptStep st;
    st.at = s["at"].get<double>();
    // Without "for" the duration is 0, which the swipe and hold branches below replace by their
    // own defaults.
    st.duration = s.value("for", 0.0);
    // If a step names several kinds, the last one in this list wins, whatever their order in the
    // document.
    for (const char* kind : {"tap", "hold", "swipe", "click", "key"})
      if (s.contains(kind)) st.kind = kind;
    if (st.kind.empty()) {
      error = where + ": needs one of tap, hold, swipe, click, key";
      return false;
    }
    const json& v = s[st.kind];
    if (st.kind == "swipe") {
      if (!v.is_array() || v.size() != 2 || !ReadPoint(v[0], st.point) ||
          !ReadPoint(v[1], st.point2)) {
        error = where + ": swipe needs [[x1, y1], [x2, y2]]";
        return false;
      }
      st.hasPoint = true;
      if (st.duration <= 0) st.duration = 0.3;
    } else if (st.kind == "click" || st.kind == "key") {
      if (!v.is_string()) {
        error = where + ": " + st.kind + " needs a name";
        return false;
      }
      st.target = v.get<std::string>();
    } else {
      if (v.is_string())
        st.target = v.get<std::string>();
      else if (ReadPoint(v, st.point))
        st.hasPoint = true;
      else {
        error = where + ": " + st.kind + " needs an object name or [x, y]";
        return false;
      }
      if (st.kind == "hold" && st.duration <= 0) st.duration = 0.5;
    }
    req.steps.push_back(st);
  }
  // Run takes steps from the front and stops at the first that is not yet due, so they must be in
  // time order. The stable sort keeps steps with equal times in file order.
  std::stable_sort(req.steps.begin(), req.steps.end(),
                   [](const ScriptStep& a, const ScriptStep& b) { return a.at < b.at; });
  return true;
}

bool RunHarness::Boot(std::string& error) {
  auto& hooks = GetRunHooks();
  // Content without this screen has nothing to boot, which counts as success.
  if (engine_.resources->FindFile("screens/Initializer.json").empty()) return true;
  engine_.LoadScreen("Initializer");
  // 60 * 30 is 1800 frames of 1/60 s, so the limit is 30 s of game time, not of real time.
  for (int i = 0; i < 60 * 30; ++i) {
    engine_.Frame(kFrame);
    bool done = hooks.bootDone ? hooks.bootDone(engine_) : engine_.activeScreen() == "MainMenu";
    if (done) return true;
  }
  error = "the first screen did not hand over within 30 s";
  return false;
}

bool RunHarness::Open(const RunRequest& req, std::string& error) {
  // Drops what booting recorded, so that the report lists only events from the opened level or
  // screen.
  engine_.events->events.clear();
  logStart_ = 0;
  if (!req.level.empty()) {
    auto& hooks = GetRunHooks();
    if (!hooks.openLevel) {
      error = "this build cannot open levels yet";
      return false;
    }
    if (!hooks.openLevel(engine_, req.world, req.levelNumber)) {
      error = "cannot open level " + req.level;
      return false;
    }
    return true;
  }
  if (engine_.resources->FindFile("screens/" + req.screen + ".json").empty()) {
    error = "no screen named \"" + req.screen + "\"";
    return false;
  }
  engine_.LoadScreen(req.screen);
  return true;
}

bool LoadScriptFile(const std::string& file, RunRequest& req, std::string& error) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read script " + file;
    return false;
  }
  // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded()) {
    error = file + ": malformed JSON";
    return false;
  }
  return ParseScript(doc, file, req, error);
}

Vec2 RunHarness::ToScreen(Vec2 world) const {
  Camera* cam = Camera::main();
  // With no main camera the point is passed on unchanged.
  if (!cam) return world;
  Vec3 s = cam->WorldToScreenPoint({world.x, world.y, 0});
  return {s.x, s.y};
}

// Starts one step in the given frame. Problems are collected rather than thrown, so the run goes
// on and the report shows them all. The "script at" prefix matters: WinProblem in the verify
// command searches for it.
void RunHarness::ApplyStep(const ScriptStep& s, long frame) {
  auto err = [&](const std::string& m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", s.at);
    scriptErrors_.push_back(std::string("script at ") + buf + " s: " + m);
  };
  if (s.kind == "click") {
    if (!engine_.ui->ClickByName(s.target)) err("no usable control named \"" + s.target + "\"");
    return;
  }
  if (s.kind == "key") {
    engine_.input->Queue({RawInputEvent::KeyDown, {}, 0, 0, s.target});
    // Run queues the matching KeyUp at the start of the next frame, so a key stays down for one
    // engine frame.
    keysToRelease_.push_back(s.target);
    return;
  }
  Vec2 p = s.point;
  bool onInterface = false;
  if (!s.hasPoint) {
    GameObject* o = engine_.Find(s.target);
    if (!o) {
      err("no object named \"" + s.target + "\"");
      return;
    }
    // A named object is pressed at the centre of its collider, its own or a child's, and at its
    // transform position if it has none.
    auto* c = o->GetComponentInChildren<Collider2D>();
    p = c ? c->boundsCenter() : Vec2(o->transform.position());
    // An interface control named by the step (a hold of the fast-walk button) is pressed
    // where it is drawn, on purpose.
    if (auto* rect = o->GetComponent<RectTransform>(); rect && !c) {
      Vec2 lo, hi;
      rect->WorldRect(lo, hi);
      p = (lo + hi) * 0.5f;
      onInterface = true;
    }
  }
  // At least one frame is needed, since FeedGestures divides by this length. A hold of 0.5 s
  // becomes 30 frames and a swipe of 0.3 s becomes 18.
  long frames = std::max(1L, std::lround(s.duration / kFrame));
  if (s.kind == "tap") frames = 1;
  Vec2 to = s.kind == "swipe" ? s.point2 : p;
  // For a tap or hold both ends are the same point, so FeedGestures can treat every gesture as a
  // swipe.
  gestures_.push_back({frame, frame + frames, p, to, true});
  Vec2 sp = ToScreen(p);
  // An interface control above the point takes the press: say so rather than lose it quietly.
  if (!onInterface && engine_.ui->PointerOverUi({sp.x, sp.y, 0}))
    err("the " + s.kind + " at (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
        ") lands on an interface element, not on the level");
  engine_.input->Queue({RawInputEvent::PointerMove, sp, 0});
  engine_.input->Queue({RawInputEvent::PointerDown, sp, 0});
}

void RunHarness::FeedGestures(long frame) {
  for (auto& g : gestures_) {
    // ApplyStep queued the press in startFrame, so the moves cover startFrame + 1 to endFrame. For
    // an 18-frame swipe the ninth of them has f = 0.5, and the last reaches the end point and
    // releases there.
    if (frame <= g.startFrame || frame > g.endFrame) continue;
    double f = static_cast<double>(frame - g.startFrame) / (g.endFrame - g.startFrame);
    Vec2 w = Vec2::Lerp(g.from, g.to, static_cast<float>(f));
    // Converted anew each frame, so the pointer stays on its world point even if the camera moves.
    Vec2 sp = ToScreen(w);
    engine_.input->Queue({RawInputEvent::PointerMove, sp, 0});
    if (frame == g.endFrame) engine_.input->Queue({RawInputEvent::PointerUp, sp, 0});
  }
  // Ended gestures go before Run looks for due steps, so a waiting press can start in the frame of
  // this release.
  std::erase_if(gestures_, [frame](const Gesture& g) { return frame >= g.endFrame; });
}

json RunHarness::Run(const RunRequest& req) {
  auto& hooks = GetRunHooks();
  size_t next = 0;
  long frame = 0;
  double lastStepEnd = 0;
  for (auto& s : req.steps) lastStepEnd = std::max(lastStepEnd, s.at + s.duration);
  long maxFrames = req.frames >= 0 ? req.frames : std::lround(req.seconds / kFrame);
  for (; frame < maxFrames; ++frame) {
    // Computed from the frame number, so rounding errors do not add up. The 1e-9 in the test below
    // lets a step at an exact frame time start in that frame.
    double t = frame * kFrame;
    for (auto& k : keysToRelease_) engine_.input->Queue({RawInputEvent::KeyUp, {}, 0, 0, k});
    keysToRelease_.clear();
    FeedGestures(frame);
    // One pointer gesture at a time: a tap due while another is still down waits for it.
    while (next < req.steps.size() && req.steps[next].at <= t + 1e-9) {
      const ScriptStep& s = req.steps[next];
      bool pointer = s.kind == "tap" || s.kind == "hold" || s.kind == "swipe";
      // Leaving the loop also holds back later clicks and keys, which keeps the steps in order.
      if (pointer && !gestures_.empty()) break;
      ApplyStep(s, frame);
      ++next;
    }
    engine_.Frame(kFrame);
    if (engine_.quitRequested) break;
    // A script with its own end goes on past the result panel (to press Next, say).
    if (req.endAt < 0 && hooks.resultShownFor && hooks.resultShownFor(engine_) >= 1.0) {
      // The break skips the loop's own increment, so the frame just played is counted here.
      ++frame;
      break;
    }
    double now = (frame + 1) * kFrame;
    if (req.endAt >= 0 && now >= req.endAt) {
      ++frame;
      break;
    }
    // Only a screen run ends by itself one second after its last step. A level run goes on until
    // its result has shown or the frame limit is reached.
    if (req.level.empty() && !req.steps.empty() && next >= req.steps.size() && req.endAt < 0 &&
        now >= lastStepEnd + 1.0) {
      ++frame;
      break;
    }
  }
  json report;
  report["level"] = req.level.empty() ? json(nullptr) : json(req.level);
  report["screen"] = engine_.activeScreen();
  // These are defaults for a run without a fillReport hook. The hook is called after them and may
  // overwrite them.
  report["outcome"] = "running";
  report["stars"] = 0;
  report["scroll"] = false;
  report["gameTime"] = std::round(engine_.time.time * 1000.0) / 1000.0;
  report["frames"] = frame;
  report["turtle"] = nullptr;
  if (hooks.fillReport) hooks.fillReport(engine_, report);
  report["events"] = engine_.events->events;
  json errors = json::array();
  for (auto& l : engine_.log->lines)
    if (l.level != LogLevel::Info) errors.push_back(l.text);
  for (auto& e : scriptErrors_) errors.push_back(e);
  report["errors"] = errors;
  return report;
}

// When booting or opening fails, error is set and the report stays null. Callers must test error
// first, because value() on a null report throws.
json RunOnce(const CommonOptions& options, const RunRequest& req, std::string& error) {
  std::string dir = options.dataDir.empty() ? MakeTempDir() : options.dataDir;
  json report;
  {
    // The inner block destroys the harness and the engine before the temporary folder is removed.
    EngineConfig cfg = MakeConfig(options, dir, false);
    cfg.logToStderr = false;
    auto engine = MakeEngine(cfg);
    RunHarness h(*engine);
    if (h.Boot(error) && h.Open(req, error)) report = h.Run(req);
  }
  if (options.dataDir.empty() && !dir.empty()) {
    std::error_code ec;
    // The error_code form does not throw, so a failed clean-up does not lose the report.
    std::filesystem::remove_all(dir, ec);
  }
  return report;
}
