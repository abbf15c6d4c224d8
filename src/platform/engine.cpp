/*
 * Owns all objects, the services and the frame loop, and decides when each component hook runs.
 * Frame is the heart: it applies a requested screen, reads input, moves time, runs the starts,
 * fixed steps, updates, timed calls, routines and animators, renders, and destroys what is due.
 * Hooks may create, disable or destroy things while lists are being walked, so the code works on
 * snapshots of Ptr handles, nulls entries instead of erasing them, and puts off screen loads and
 * ordinary destroys. The engine in use is a global that the constructor and Frame set.
 */
#include "platform/engine.h"

#include <algorithm>
#include <cstdlib>

#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/device.h"
#include "platform/events.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/random.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/ui.h"

void RegisterPlatform(Registry& r);

namespace {
Engine* gCurrent = nullptr;
}

Engine& Engine::Current() {
  if (!gCurrent) {
    std::fprintf(stderr, "shellwalk: no engine is running\n");
    std::abort();
  }
  return *gCurrent;
}

Engine* Engine::CurrentOrNull() { return gCurrent; }

Engine::Engine(EngineConfig cfg) : config(std::move(cfg)) {
  // Remembers the engine that was current, so that the destructor can hand back to it. This one
  // becomes current before the services are built, so code they run can already reach it.
  previous_ = gCurrent;
  gCurrent = this;
  std::string logFile = config.userDir.empty() ? "" : config.userDir + "/shellwalk.log";
  log = std::make_unique<Log>(config.logToStderr, logFile);
  random = std::make_unique<RandomGen>(config.seed);
  settings = std::make_unique<SettingsStore>(
      config.userDir.empty() ? "" : config.userDir + "/settings.json");
  // Resources must exist before the services, whose configuration file is looked up through them.
  resources = std::make_unique<Resources>(config.contentDirs, config.dataDir);
  device = std::make_unique<Device>(config.userDir, config.offline, config.recordingServices);
  std::string servicesConfig = resources->FindFile("services.json");
  services = std::make_unique<Services>(config.userDir, servicesConfig, config.recordingServices);
  events = std::make_unique<EventRecorder>();
  physics = std::make_unique<PhysicsWorld>(*this);
  input = std::make_unique<InputSystem>(*this);
  audio = std::make_unique<AudioSystem>(*this);
  ui = std::make_unique<UiSystem>(*this);
  RegisterPlatform(registry);
  registry.MarkEngineTypes();
}

Engine::~Engine() {
  // Tear down every object with its hooks, persistent ones too, while services still exist;
  // the hooks run against this engine even when another one is current.
  Engine* before = gCurrent;
  gCurrent = this;
  buildDepth_ = 0;
  // The roots are collected first because DestroyNow erases from objects_ while it works. Children
  // go with their roots.
  std::vector<GameObject*> roots;
  for (auto& o : objects_)
    if (!o->parent) roots.push_back(o.get());
  for (auto* r : roots) DestroyNow(r);
  objects_.clear();
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
  physics.reset();
  // If this engine was the current one, the engine before it takes over; otherwise the one that
  // was current stays so.
  gCurrent = before == this ? previous_ : before;
}

std::unique_ptr<Component> Engine::CreateComponent(const std::string& typeName) const {
  const TypeInfo* t = registry.Find(typeName);
  if (!t) return nullptr;
  auto c = t->create();
  // The type info has to be set here, since the start step, the phases and timed calls all read it
  // from the component.
  c->typeInfo = t;
  return c;
}

// ---- objects ---------------------------------------------------------------------------

GameObject* Engine::CreateObject(const std::string& name, GameObject* parent) {
  auto obj = std::make_unique<GameObject>(*this, name);
  GameObject* raw = obj.get();
  raw->creationIndex = NextCreationIndex();
  raw->screenId = screenGeneration_;
  // objects_ is the owner; the pointers in parent, in children and in the returned value do not
  // keep the object alive.
  objects_.push_back(std::move(obj));
  if (parent) {
    raw->parent = parent;
    parent->children.push_back(raw);
  }
  HierarchyChanged();
  return raw;
}

// While a scene is being built, or on a template, the component is only queued and no hook runs.
// Otherwise Awake and OnEnable run at once, and Start waits for the next start step.
void Engine::OnComponentAttached(Component* c) {
  c->creationIndex = NextCreationIndex();
  if (auto* r = dynamic_cast<RectTransform*>(c)) c->gameObject->transform.rect = r;
  newBehaviours_.push_back(c);
  behavioursDirty_ = true;
  if (building() || c->gameObject->isTemplate) return;
  if (!c->gameObject->activeInHierarchy()) return;
  // The flag is set before the call, so that an activation caused by Awake itself cannot run Awake
  // a second time.
  c->awoken = true;
  c->Awake();
  // Awake may have disabled or destroyed the component, so both are tested again.
  if (c->enabled() && c->Alive()) {
    c->enabledHooked = true;
    c->OnEnable();
  }
}

// Runs the hooks from the parent down. Awake runs once in a component's life, even if it is
// disabled, while OnEnable needs it enabled. Children that are switched off themselves are left
// with their whole subtree.
void Engine::ActivateTree(GameObject* obj) {
  if (building() || obj->isTemplate) return;
  if (!obj->activeInHierarchy()) return;
  // Hooks may change the tree; work on a snapshot of this level.
  std::vector<Ptr<Component>> comps;
  for (auto& c : obj->components()) comps.emplace_back(c.get());
  for (auto& p : comps) {
    Component* c = p.get();
    if (!c || !obj->activeInHierarchy()) continue;
    if (!c->awoken) {
      c->awoken = true;
      c->Awake();
    }
    if (c->Alive() && c->enabled() && !c->enabledHooked && obj->activeInHierarchy()) {
      c->enabledHooked = true;
      c->OnEnable();
    }
  }
  std::vector<Ptr<GameObject>> kids(obj->children.begin(), obj->children.end());
  for (auto& k : kids)
    if (k && k->activeSelf()) ActivateTree(k.get());
}

// The counterpart of ActivateTree. Timed calls and routines are dropped for good and do not come
// back when the object is activated again. enabledHooked keeps OnEnable and OnDisable in strict
// pairs.
void Engine::DeactivateTree(GameObject* obj) {
  std::vector<Ptr<Component>> comps;
  for (auto& c : obj->components()) comps.emplace_back(c.get());
  for (auto& p : comps) {
    Component* c = p.get();
    if (!c) continue;
    CancelTimedCalls(c, nullptr);
    StopRoutines(c);
    if (c->enabledHooked) {
      c->enabledHooked = false;
      c->OnDisable();
    }
  }
  std::vector<Ptr<GameObject>> kids(obj->children.begin(), obj->children.end());
  for (auto& k : kids)
    if (k && k->activeSelf()) DeactivateTree(k.get());
}

// Disabling a single component leaves its timed calls and routines running, unlike deactivating
// its object.
void Engine::ComponentEnabledChanged(Component* c, bool on) {
  if (building() || c->gameObject->isTemplate || !c->gameObject->activeInHierarchy()) return;
  if (on && !c->enabledHooked) {
    if (!c->awoken) {
      c->awoken = true;
      c->Awake();
    }
    c->enabledHooked = true;
    c->OnEnable();
  } else if (!on && c->enabledHooked) {
    c->enabledHooked = false;
    c->OnDisable();
  }
}

void Engine::Destroy(GameObject* obj, float delay) {
  if (!obj || !obj->Alive()) return;
  // Only queued; EndOfFrame does the work, so the object stays usable for the rest of the frame.
  // The delay counts in game time and stands still while the time scale is 0. A negative delay
  // counts as 0.
  destroyQueue_.push_back({obj, nullptr, time.time + std::max(0.0f, delay)});
}

void Engine::Destroy(Component* c, float delay) {
  if (!c || !c->Alive()) return;
  destroyQueue_.push_back({nullptr, c, time.time + std::max(0.0f, delay)});
}

void Engine::DontDestroyOnLoad(GameObject* obj) {
  if (!obj) return;
  GameObject* root = obj;
  while (root->parent) root = root->parent;
  // The mark goes on the root because unloading a screen looks at roots alone and takes the
  // children along.
  root->persistent = true;
}

void Engine::DestroyNow(GameObject* obj) {
  if (!obj || !obj->Alive()) return;
  // The order below is fixed: children, then OnDisable on all components, then OnDestroy, then the
  // handles go dead, and last the memory is released. All hooks therefore run while their siblings
  // on the same object still exist.
  obj->pendingDestroy = true;
  // Children first, so that a parent's hooks still see itself whole.
  std::vector<GameObject*> kids = obj->children;
  for (auto* k : kids) DestroyNow(k);
  std::vector<Component*> comps;
  for (auto& c : obj->components()) comps.push_back(c.get());
  for (auto* c : comps) {
    CancelTimedCalls(c, nullptr);
    StopRoutines(c);
    if (c->enabledHooked) {
      c->enabledHooked = false;
      c->OnDisable();
    }
  }
  // A component that never had Awake gets no OnDestroy either.
  for (auto* c : comps)
    if (c->awoken) c->OnDestroy();
  for (auto* c : comps) {
    c->MarkDead();
    // Replaced by null, not erased, because RunPhase may be walking the list by index;
    // MergeNewBehaviours clears out the nulls.
    std::replace(behaviours_.begin(), behaviours_.end(), c, static_cast<Component*>(nullptr));
    std::replace(newBehaviours_.begin(), newBehaviours_.end(), c, static_cast<Component*>(nullptr));
  }
  if (obj->parent) {
    auto& sib = obj->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), obj), sib.end());
    obj->parent = nullptr;
  }
  obj->MarkDead();
  auto it = std::find_if(objects_.begin(), objects_.end(), [obj](auto& p) { return p.get() == obj; });
  // This frees the object, so obj must not be used after it.
  if (it != objects_.end()) objects_.erase(it);
  HierarchyChanged();
}

void Engine::DestroyComponentNow(Component* c) {
  if (!c || !c->Alive()) return;
  CancelTimedCalls(c, nullptr);
  StopRoutines(c);
  if (c->enabledHooked) {
    c->enabledHooked = false;
    c->OnDisable();
  }
  if (c->awoken) c->OnDestroy();
  c->MarkDead();
  std::replace(behaviours_.begin(), behaviours_.end(), c, static_cast<Component*>(nullptr));
  std::replace(newBehaviours_.begin(), newBehaviours_.end(), c, static_cast<Component*>(nullptr));
  // Comes last because it takes the component off its object, and the steps above still need it.
  c->gameObject->RemoveComponentNow(c);
}

GameObject* Engine::Find(std::string_view name) const {
  // Objects are kept in order of creation, so the oldest active match is returned. Inactive
  // objects and templates are not found.
  for (auto& o : objects_)
    if (!o->isTemplate && o->name == name && o->activeInHierarchy()) return o.get();
  return nullptr;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (!o->isTemplate && o->tag == tag && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (auto& o : objects_)
    if (!o->isTemplate && o->tag == tag && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

// ---- screens ---------------------------------------------------------------------------

void Engine::LoadScreen(const std::string& name) {
  // Only notes the request; the next Frame carries it out. A second request before then replaces
  // the first, including a document handed over earlier.
  pendingScreen_ = name;
  pendingScreenHasDoc_ = false;
}

void Engine::LoadScreenFromDocument(const std::string& name, json doc) {
  pendingScreen_ = name;
  pendingScreenDoc_ = std::move(doc);
  pendingScreenHasDoc_ = true;
}

void Engine::UnloadScreenObjects() {
  // Handles instead of raw pointers, since the hooks of one root may destroy another before its
  // turn.
  std::vector<Ptr<GameObject>> roots;
  for (auto& o : objects_)
    if (!o->parent && !o->persistent && !o->isTemplate) roots.emplace_back(o.get());
  for (auto& r : roots)
    if (r) DestroyNow(r.get());
}

void Engine::ApplyPendingScreen() {
  if (pendingScreen_.empty()) return;
  std::string name = std::move(pendingScreen_);
  // Cleared before the build, so that a hook of the new screen can ask for yet another one and
  // have it loaded in the next frame.
  pendingScreen_.clear();
  json doc;
  if (pendingScreenHasDoc_) {
    doc = std::move(pendingScreenDoc_);
    pendingScreenHasDoc_ = false;
  } else {
    std::string error;
    auto d = resources->LoadScreen(name, &error);
    if (!d) {
      Log::Error("cannot load screen \"" + name + "\": " + error);
      // Nothing has been unloaded yet, so after a failed load the old screen goes on.
      return;
    }
    doc = *d;
  }
  UnloadScreenObjects();
  // Pending destroys of the old screen are done with; keep those of persistent objects.
  std::erase_if(destroyQueue_, [](const PendingDestroy& p) { return !p.obj && !p.comp; });
  // Raised before the build, because CreateObject stamps the number on the new objects.
  ++screenGeneration_;
  activeScreen_ = name;
  events->Record("screen", {{"name", name}});
  std::vector<std::string> errors;
  BuildScene(doc, "screens/" + name + ".json", nullptr, &errors);
  for (auto& e : errors) Log::Error(e);
}

// ---- timed calls and routines ----------------------------------------------------------

void Engine::AddTimedCall(Component* c, const std::string& method, float delay, float repeat) {
  if (!c || !c->typeInfo || !c->typeInfo->FindMethod(method)) {
    Log::Error("Invoke: " + (c && c->typeInfo ? c->typeInfo->name : std::string("?")) +
               " has no operation \"" + method + "\"");
    return;
  }
  // The current frame is stored so that the call waits at least until the next one, even with a
  // delay of 0. A negative repeat means a single call.
  timedCalls_.push_back({c, method, time.time + std::max(0.0f, delay), repeat, time.frameCount});
}

void Engine::CancelTimedCalls(Component* c, const std::string* method) {
  // Calls are only marked here, since this may happen inside one of them while the list is being
  // walked; the entries are erased after the loop. A null method cancels all calls of the
  // component.
  for (auto& t : timedCalls_)
    if (t.target.get() == c && (!method || t.method == *method)) t.cancelled = true;
}

bool Engine::HasTimedCall(const Component* c, const std::string& method) const {
  for (auto& t : timedCalls_)
    if (!t.cancelled && t.target.get() == c && t.method == method) return true;
  return false;
}

uint64_t Engine::StartRoutine(Component* owner, Routine r) {
  Routine::Handle h = r.Release();
  if (!h) return 0;
  uint64_t id = ++nextRoutineId_;
  // Runs at once up to its first wait, as a started routine does.
  h.promise().state.afterFrame = time.frameCount;
  h.resume();
  // A routine that ends before its first wait is never listed, yet its id is returned, so an id
  // does not prove that it is still running. Only an empty routine gives 0.
  if (h.promise().state.done) {
    h.destroy();
    return id;
  }
  routines_.push_back({owner, h, id});
  return id;
}

void Engine::StopRoutines(Component* owner) {
  for (auto& r : routines_)
    if (r.handle && r.owner.get() == owner) {
      r.handle.destroy();
      // The entry stays with a null handle, so the indexes of a running loop remain right; it is
      // erased after that loop.
      r.handle = nullptr;
    }
}

void Engine::StopRoutine(uint64_t id) {
  for (auto& r : routines_)
    if (r.handle && r.id == id) {
      r.handle.destroy();
      r.handle = nullptr;
    }
}

static bool RoutineDue(const RoutineState& s, const TimeState& t) {
  // Tested first, so a routine goes on at most once per frame, even when its wait is already over.
  if (t.frameCount <= s.afterFrame) return false;
  switch (s.wait) {
    case WaitKind::None:
    case WaitKind::NextFrame: return true;
    case WaitKind::GameSeconds: return t.time >= s.until;
    // Real seconds keep counting while the time scale is 0; game seconds do not.
    case WaitKind::RealSeconds: return t.unscaledTime >= s.until;
    case WaitKind::Until: return s.predicate && s.predicate();
  }
  return true;
}

void Engine::RunTimedCallsAndRoutines() {
  // Timed calls due now; calls added meanwhile wait for a later frame.
  size_t n = timedCalls_.size();
  for (size_t i = 0; i < n; ++i) {
    TimedCall& t = timedCalls_[i];
    if (t.cancelled) continue;
    Component* c = t.target.get();
    if (!c) {
      t.cancelled = true;
      continue;
    }
    if (time.frameCount <= t.afterFrame || time.time < t.due) continue;
    // All changes to the entry come before the call and the name is copied, because the called
    // method may add timed calls and move the vector's memory, which leaves t dangling.
    std::string method = t.method;
    if (t.repeat < 0) {
      t.cancelled = true;
    } else {
      // Counted from the old due time, so late frames do not shift the rhythm. A call due at 1.0
      // with repeat 0.5 that runs at 1.2 is next due at 1.5. After a long gap it catches up with
      // one call per frame.
      t.due += std::max(t.repeat, 0.0001f);
    }
    // On an inactive object the turn is skipped, but the due time has moved on all the same.
    if (c->gameObject->activeInHierarchy()) CallMethod(*c, method, std::monostate{});
  }
  std::erase_if(timedCalls_, [](const TimedCall& t) { return t.cancelled; });

  size_t m = routines_.size();
  for (size_t i = 0; i < m; ++i) {
    RunningRoutine& r = routines_[i];
    if (!r.handle) continue;
    if (!r.owner) {
      // The owner was destroyed, so the suspended routine is freed without running any further.
      r.handle.destroy();
      r.handle = nullptr;
      continue;
    }
    auto& state = r.handle.promise().state;
    if (!RoutineDue(state, time)) continue;
    state.afterFrame = time.frameCount;
    // The handle is copied because the resumed routine may start others, and r may then point into
    // freed memory.
    Routine::Handle h = r.handle;
    h.resume();
    // routines_ may have grown; re-find the entry by handle.
    if (h.promise().state.done) {
      for (auto& rr : routines_)
        if (rr.handle == h) rr.handle = nullptr;
      h.destroy();
    }
  }
  std::erase_if(routines_, [](const RunningRoutine& r) { return !r.handle; });
}

void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& e) {
    Log::Exception(std::string("routine failed: ") + e.what());
  } catch (...) {
    Log::Exception("routine failed");
  }
  // Marking it done lets the caller free the routine as if it had ended, so an exception stops
  // this routine and not the frame.
  state.done = true;
}

void RoutineWait::await_suspend(Routine::Handle h) {
  auto& s = h.promise().state;
  Engine& e = Engine::Current();
  s.wait = kind;
  s.predicate = predicate ? std::move(*predicate) : std::function<bool()>{};
  // The wait owns its predicate by raw pointer; the function has been moved into the routine's
  // state, so the empty shell is freed here and the wait must not be used twice.
  delete predicate;
  // The wait counts from the moment the routine suspends, not from its start.
  if (kind == WaitKind::GameSeconds) s.until = e.time.time + seconds;
  if (kind == WaitKind::RealSeconds) s.until = e.time.unscaledTime + seconds;
  s.afterFrame = e.time.frameCount;
}

// ---- frame -----------------------------------------------------------------------------

void Engine::MergeNewBehaviours() {
  if (!behavioursDirty_) return;
  behavioursDirty_ = false;
  std::erase(behaviours_, nullptr);
  for (auto* c : newBehaviours_)
    if (c) behaviours_.push_back(c);
  newBehaviours_.clear();
  std::stable_sort(behaviours_.begin(), behaviours_.end(), [](Component* a, Component* b) {
    int oa = a->typeInfo ? a->typeInfo->order : 0, ob = b->typeInfo ? b->typeInfo->order : 0;
    if (oa != ob) return oa < ob;
    return a->creationIndex < b->creationIndex;
  });
}

void Engine::RunStarts() {
  MergeNewBehaviours();
  // Components added by a Start wait for the next frame's start step.
  std::vector<Ptr<Component>> list;
  for (auto* c : behaviours_)
    if (c && !c->started && !c->typeInfo->engineType) list.emplace_back(c);
  for (auto& p : list) {
    Component* c = p.get();
    if (!c || c->started || !c->enabled() || !c->gameObject->activeInHierarchy()) continue;
    if (c->gameObject->isTemplate) continue;
    // Set before the call so that Start runs once. RunPhase skips components without this flag, so
    // no update comes before Start.
    c->started = true;
    c->Start();
  }
}

void Engine::RunPhase(void (Component::*hook)()) {
  MergeNewBehaviours();
  size_t n = behaviours_.size();
  // Null entries are components destroyed earlier in this phase or before it. Enabled and active
  // are tested at each turn, because an earlier hook may have changed them.
  for (size_t i = 0; i < n; ++i) {
    Component* c = behaviours_[i];
    if (!c || !c->started || !c->enabled() || c->typeInfo->engineType) continue;
    if (!c->gameObject->activeInHierarchy()) continue;
    (c->*hook)();
  }
}

void Engine::RunFixedSteps() {
  if (time.timeScale <= 0) return;
  int steps = 0;
  // Uses up the collected time in equal steps: 0.05 seconds with a step of 0.02 give two steps and
  // leave 0.01 for the next frame. The tiny margin stops rounding from delaying a step that is
  // due. Eight steps per frame are the limit.
  while (time.fixedAccumulator + 1e-9 >= time.fixedDeltaTime && steps < 8) {
    time.fixedAccumulator -= time.fixedDeltaTime;
    ++steps;
    time.inFixedStep = true;
    // During a step deltaTime reads as the fixed step, so code that uses it works in FixedUpdate
    // too; the frame's value is put back afterwards.
    time.deltaTime = time.fixedDeltaTime;
    RunPhase(&Component::FixedUpdate);
    physics->Step(time.fixedDeltaTime);
    time.fixedTime += time.fixedDeltaTime;
    time.inFixedStep = false;
    time.deltaTime = time.frameDeltaTime;
  }
  if (steps == 8 && time.fixedAccumulator > time.fixedDeltaTime)
    time.fixedAccumulator = 0;  // too far behind: drop the rest
}

void Engine::EndOfFrame() {
  // Destroys due by now (game time); a destroy added during this step waits a frame.
  std::vector<PendingDestroy> due;
  std::vector<PendingDestroy> later;
  for (auto& p : destroyQueue_) {
    // The target is already gone, so the entry is dropped.
    if (!p.obj && !p.comp) continue;
    if (p.due <= time.time) due.push_back(p);
    else later.push_back(p);
  }
  // The queue is replaced before any hook runs, so destroys requested by OnDisable or OnDestroy
  // land in the new one and are not lost.
  destroyQueue_ = std::move(later);
  for (auto& p : due) {
    if (p.obj) DestroyNow(p.obj.get());
    else if (p.comp) DestroyComponentNow(p.comp.get());
  }
  // Written after the destroys, so settings changed in OnDestroy are saved in the same frame.
  if (settings->dirty()) settings->Flush();
}

void Engine::Frame(double realDt) {
  Engine* prev = gCurrent;
  gCurrent = this;
  // 1. screen load requested during the previous frame
  ApplyPendingScreen();
  // 2. input
  if (backend) backend->PollEvents(*this);
  input->BeginFrame();
  services->Poll();
  // 3. time
  ++time.frameCount;
  // A long pause between frames counts as maximumDeltaTime at most, which keeps the game from
  // jumping ahead.
  float unscaled = static_cast<float>(std::min(realDt, static_cast<double>(time.maximumDeltaTime)));
  time.unscaledDeltaTime = unscaled;
  time.unscaledTime += unscaled;
  time.deltaTime = unscaled * time.timeScale;
  // Kept apart because RunFixedSteps overwrites deltaTime and needs this value to restore it.
  time.frameDeltaTime = time.deltaTime;
  time.time += time.deltaTime;
  time.fixedAccumulator += time.deltaTime;
  audio->Advance(unscaled);
  // 4. Start
  RunStarts();
  // 5. fixed steps
  RunFixedSteps();
  // 6. pointer events on world colliders, 7. interface events
  ui->Layout();
  // Worked out before the world gets its pointer events, so that the dispatch knows whether the
  // pointer lies over the interface.
  bool overUi = ui->PointerOverUi(input->mousePosition());
  input->DispatchPointerEvents(overUi);
  ui->ProcessEvents();
  // 8. Update
  RunPhase(&Component::Update);
  for (auto& hook : afterUpdateHooks) hook();
  // 9. timed calls and routines, then LateUpdate
  RunTimedCallsAndRoutines();
  RunPhase(&Component::LateUpdate);
  // 10. animators and particles
  {
    // Animation events can enable, disable or destroy components and so change both lists, hence
    // the snapshot and the test of each entry.
    std::vector<Ptr<Component>> list;
    for (auto* a : animators) list.emplace_back(a);
    for (auto* p : particleSystems) list.emplace_back(p);
    for (auto& p : list) {
      Component* c = p.get();
      if (!c || !c->isActiveAndEnabled()) continue;
      if (auto* a = dynamic_cast<Animator*>(c)) a->Advance(a->unscaledTime ? unscaled : time.deltaTime);
      else static_cast<ParticleSystem*>(c)->Advance(time.deltaTime);
    }
  }
  // 11. render
  if (backend) {
    // Laid out a second time because updates, routines and animators may have moved or changed
    // elements since the first pass.
    ui->Layout();
    backend->Render(*this);
  }
  // 12. end of frame
  EndOfFrame();
  (void)prev;
}
