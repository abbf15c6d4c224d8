// A test component that writes its hooks, contacts and messages to one shared journal, and a
// test world that registers it on a bare engine (no game types).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine.h"
#include "platform/physics.h"
#include "support/harness.h"

// Each line has the form label.what, and tests compare whole lines, so changing any wording here
// breaks expectations elsewhere. Hooks write even when quiet is set, except the three per-frame
// ones.
class Probe : public Component {
 public:
  // Static, so the lines outlive their objects and their world. Two worlds alive at once would
  // write into the same list.
  static inline std::vector<std::string> journal;

  // Data fields.
  std::string label = "p";
  int count = 0;
  Ptr<GameObject> target;
  Ptr<Probe> peer;
  std::vector<Ptr<GameObject>> links;
  Prefab spawn;        // copied once during the first Update
  bool quiet = false;  // no per-frame lines

  // State.
  int pings = 0;
  // The members of this group are not registered as fields, so a layout cannot set them; they
  // change only through the hooks and operations below.
  bool flag = true;
  float level = 0;
  std::string said;
  // -1 means that the hook has not run yet.
  float fixedDt = -1, updateDt = -1;
  Ptr<GameObject> spawned;

  // With label "sink", Note("Say play") adds "sink.Say play".
  void Note(const std::string& what) { journal.push_back(label + "." + what); }

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override {
    // Recorded before the quiet check, so a quiet probe still shows its step length.
    fixedDt = Time::deltaTime();
    if (!quiet) Note("FixedUpdate");
  }
  void Update() override {
    updateDt = Time::deltaTime();
    if (!quiet) Note("Update");
    // Once spawned is set, later frames skip the copy.
    if (!spawn.empty() && !spawned) spawned = gameObject->engine.Instantiate(spawn, {}, 0);
  }
  void LateUpdate() override {
    if (!quiet) Note("LateUpdate");
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void OnTriggerEnter2D(Collider2D& o) override { Note("TriggerEnter " + o.gameObject->name); }
  void OnTriggerStay2D(Collider2D& o) override { Note("TriggerStay " + o.gameObject->name); }
  void OnTriggerExit2D(Collider2D& o) override { Note("TriggerExit " + o.gameObject->name); }
  void OnCollisionEnter2D(const Collision2D& c) override {
    Note("CollisionEnter " + c.gameObject->name);
  }
  void OnCollisionExit2D(const Collision2D& c) override {
    Note("CollisionExit " + c.gameObject->name);
  }
  void OnMouseDown() override { Note("MouseDown"); }
  void OnMouseUp() override { Note("MouseUp"); }

  // Operations, reachable by name.
  void Ping() {
    ++pings;
    Note("Ping");
  }
  void SetCount(int v) {
    count = v;
    Note("SetCount " + std::to_string(v));
  }
  void SetFlag(bool on) {
    flag = on;
    Note(std::string("SetFlag ") + (on ? "true" : "false"));
  }
  // The line leaves the value out, so tests read level for it and count lines for the number of
  // calls.
  void SetLevel(float v) {
    level = v;
    Note("SetLevel");
  }
  void Say(std::string s) {
    said = s;
    Note("Say " + s);
  }
  void StartWaiting() { gameObject->engine.StartRoutine(this, Wait()); }

  // Writes one line at the start, one a frame later and one after a further 0.5 s, so a test can
  // tell how far the routine got.
  Routine Wait() {
    Note("routine begins");
    co_await NextFrame();
    Note("routine next frame");
    co_await WaitSeconds(0.5);
    Note("routine waited");
  }
};

// Runs before the default order, as managers do.
class ManagerProbe : public Probe {};

inline void RegisterProbes(Registry& r) {
  r.Add<Probe>("Probe")
      .Field("label", &Probe::label)
      .Field("count", &Probe::count)
      .Field("target", &Probe::target)
      .Field("peer", &Probe::peer)
      .Field("links", &Probe::links)
      .Field("spawn", &Probe::spawn)
      .Field("quiet", &Probe::quiet)
      .Method("Ping", &Probe::Ping)
      .Method("SetCount", &Probe::SetCount)
      .Method("SetFlag", &Probe::SetFlag)
      .Method("SetLevel", &Probe::SetLevel)
      .Method("Say", &Probe::Say)
      .Method("StartWaiting", &Probe::StartWaiting);
  // Probe has to be added first, because its entry is looked up and dereferenced here.
  r.Add<ManagerProbe>("ManagerProbe", Order::Manager).Inherit(*r.Find("Probe"));
}

// Only the game's component types are left out; useGameData keeps its default of true.
inline TestWorld::Options EngineOnly() {
  TestWorld::Options o;
  o.gameTypes = false;
  return o;
}

// A bare engine with the probe types registered and an empty journal.
class ProbeWorld : public TestWorld {
 public:
  // The base class creates the engine first, so the registry exists here. Clearing drops lines
  // left by an earlier test.
  explicit ProbeWorld(const Options& o = EngineOnly()) : TestWorld(o) {
    Probe::journal.clear();
    RegisterProbes(engine().registry);
  }
  GameObject* Build1(const std::string& jsonText) {
    return BuildOne(nlohmann::json::parse(jsonText));
  }
  std::vector<GameObject*> BuildAll(const std::string& jsonText) {
    return Build(nlohmann::json::parse(jsonText));
  }
  Probe* ProbeOf(const std::string& name) {
    GameObject* o = Find(name);
    return o ? o->GetComponent<Probe>() : nullptr;
  }
};

// Matches whole lines: "sink.Say" does not count "sink.Say play". Use LinesOf for prefixes.
inline int CountLines(const std::string& line) {
  return static_cast<int>(std::count(Probe::journal.begin(), Probe::journal.end(), line));
}

inline bool Journaled(const std::string& line) {
  return CountLines(line) > 0;
}

// The journal lines starting with a prefix, in order.
inline std::vector<std::string> LinesOf(const std::string& prefix) {
  std::vector<std::string> out;
  // rfind with position 0 can match only at the start of the line, so a prefix found further in is
  // ignored.
  for (auto& l : Probe::journal)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}
