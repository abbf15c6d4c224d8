// The engine context: objects, screens, the frame loop, timed calls and routines, and the
// services every rule reaches (time, input, physics, settings, resources, ...).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fields.h"
#include "platform/object.h"
#include "platform/registry.h"
#include "platform/routine.h"

class PhysicsWorld;
class InputSystem;
class SettingsStore;
class Resources;
class Device;
class Services;
class Log;
class RandomGen;
class AudioSystem;
class Backend;
class EventRecorder;
class UiSystem;
class Camera;
class Animator;
class Canvas;
class ParticleSystem;

struct TimeState {
  double time = 0;            // game time (scaled)
  double unscaledTime = 0;
  double fixedTime = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  float maximumDeltaTime = 1.0f / 3.0f;
  double fixedAccumulator = 0;
  uint64_t frameCount = 0;
  bool inFixedStep = false;
  float frameDeltaTime = 0;  // deltaTime of the frame, restored after fixed steps
};

struct RenderState {
  int screenWidth = 1920;
  int screenHeight = 1080;
  bool neverSleep = false;
  std::string cursor;
  float cursorHotspotX = 0, cursorHotspotY = 0;
  int cursorChanges = 0;
};

struct EngineConfig {
  std::vector<std::string> contentDirs;  // overlays searched before dataDir
  std::string dataDir;                   // the built-in game data
  std::string userDir;                   // player data folder
  uint32_t seed = 1;
  bool offline = false;
  bool recordingServices = false;        // tests: services record calls in memory
  bool logToStderr = true;
};

struct TimedCall {
  Ptr<Component> target;
  std::string method;
  double due = 0;
  float repeat = -1;  // < 0: once
  uint64_t afterFrame = 0;
  bool cancelled = false;
};

struct RunningRoutine {
  Ptr<Component> owner;
  Routine::Handle handle;
  uint64_t id = 0;
};

class Engine {
 public:
  explicit Engine(EngineConfig config);
  ~Engine();
  Engine(const Engine&) = delete;
  static Engine& Current();
  static Engine* CurrentOrNull();

  EngineConfig config;
  Registry registry;
  TimeState time;
  std::unique_ptr<Log> log;
  std::unique_ptr<RandomGen> random;
  std::unique_ptr<SettingsStore> settings;
  std::unique_ptr<Resources> resources;
  std::unique_ptr<Device> device;
  std::unique_ptr<Services> services;
  std::unique_ptr<EventRecorder> events;
  std::unique_ptr<PhysicsWorld> physics;
  std::unique_ptr<InputSystem> input;
  std::unique_ptr<AudioSystem> audio;
  std::unique_ptr<UiSystem> ui;
  Backend* backend = nullptr;  // drawing and sound; null when headless
  RenderState renderState;

  // Objects.
  GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
  void Destroy(GameObject* obj, float delay = 0);
  void Destroy(Component* c, float delay = 0);
  void DontDestroyOnLoad(GameObject* obj);
  GameObject* Find(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType() const;
  template <class T>
  std::vector<T*> FindObjectsOfType() const;
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // Copies: of a template by name, of a live object, or of either through a Prefab.
  GameObject* Instantiate(const Prefab& p, Vec3 pos, float rot, Transform* parent = nullptr);
  GameObject* Instantiate(const Prefab& p, Transform* parent = nullptr);
  GameObject* Instantiate(GameObject* source, Vec3 pos, float rot, Transform* parent = nullptr);
  GameObject* InstantiateTemplate(const std::string& name, Vec3 pos, float rot,
                                  Transform* parent = nullptr);
  // Builds the objects of a scene document under parent (null: screen roots).
  std::vector<GameObject*> BuildScene(const json& doc, const std::string& file,
                                      GameObject* parent, std::vector<std::string>* errors);

  // Screens.
  void LoadScreen(const std::string& name);  // applied at the start of the next frame
  void LoadScreenFromDocument(const std::string& name, json doc);
  const std::string& activeScreen() const { return activeScreen_; }
  int screenGeneration() const { return screenGeneration_; }

  // Frame loop.
  void Frame(double realDeltaSeconds);
  bool quitRequested = false;

  // Timed calls and routines.
  void AddTimedCall(Component* c, const std::string& method, float delay, float repeat);
  void CancelTimedCalls(Component* c, const std::string* method);
  bool HasTimedCall(const Component* c, const std::string& method) const;
  uint64_t StartRoutine(Component* owner, Routine r);
  void StopRoutines(Component* owner);
  void StopRoutine(uint64_t id);

  // Hooks for the object model.
  void OnComponentAttached(Component* c);
  void ActivateTree(GameObject* obj);    // Awake/OnEnable on the newly active subtree
  void DeactivateTree(GameObject* obj);  // OnDisable on the newly inactive subtree
  void ComponentEnabledChanged(Component* c, bool on);
  bool building() const { return buildDepth_ > 0; }
  uint64_t NextCreationIndex() { return ++creationCounter_; }
  void HierarchyChanged() { ++hierarchyVersion_; }
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }

  // Builds a document without waking anything and removes it again; returns the errors.
  using SceneInspector =
      std::function<void(const std::vector<GameObject*>& roots, std::vector<std::string>& errors)>;
  std::vector<std::string> CheckScene(const json& doc, const std::string& file,
                                      const SceneInspector& inspect = {});
  // A fresh object of a registered type, for tools that validate data.
  std::unique_ptr<Component> CreateComponent(const std::string& typeName) const;

  // Components the animation step advances (registered while enabled).
  std::vector<Animator*> animators;
  std::vector<ParticleSystem*> particleSystems;
  std::vector<Canvas*> canvases;  // enabled canvases, for the interface step
  std::vector<Camera*> cameras;   // enabled cameras, in the order they were enabled

  // Observers called once per frame after the UI step (the run harness uses it).
  std::vector<std::function<void()>> afterUpdateHooks;

 private:
  void ApplyPendingScreen();
  void RunStarts();
  void RunFixedSteps();
  void RunPhase(void (Component::*hook)());
  void RunTimedCallsAndRoutines();
  void EndOfFrame();
  void DestroyNow(GameObject* obj);
  void DestroyComponentNow(Component* c);
  void UnloadScreenObjects();
  void MergeNewBehaviours();
  GameObject* CloneTree(GameObject* source, Transform* parent);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> behaviours_;  // sorted by (order, creation)
  std::vector<Component*> newBehaviours_;
  struct PendingDestroy {
    Ptr<GameObject> obj;
    Ptr<Component> comp;
    double due;
  };
  std::vector<PendingDestroy> destroyQueue_;
  std::vector<TimedCall> timedCalls_;
  std::vector<RunningRoutine> routines_;
  uint64_t nextRoutineId_ = 0;
  std::string activeScreen_;
  std::string pendingScreen_;
  json pendingScreenDoc_;
  bool pendingScreenHasDoc_ = false;
  int screenGeneration_ = 0;
  int buildDepth_ = 0;
  uint64_t creationCounter_ = 0;
  uint64_t hierarchyVersion_ = 0;
  bool behavioursDirty_ = false;
  Engine* previous_ = nullptr;
};

// Static facades that read the current engine, for terse game code.
class Time {
 public:
  static float deltaTime() { return Engine::Current().time.deltaTime; }
  static float unscaledDeltaTime() { return Engine::Current().time.unscaledDeltaTime; }
  static float fixedDeltaTime() { return Engine::Current().time.fixedDeltaTime; }
  static float timeScale() { return Engine::Current().time.timeScale; }
  static void SetTimeScale(float s) { Engine::Current().time.timeScale = s < 0 ? 0 : s; }
  static float time() { return static_cast<float>(Engine::Current().time.time); }
  static double timeAsDouble() { return Engine::Current().time.time; }
  static float unscaledTime() { return static_cast<float>(Engine::Current().time.unscaledTime); }
  static uint64_t frameCount() { return Engine::Current().time.frameCount; }
};

template <class T>
T* Engine::FindObjectOfType() const {
  for (auto& o : objects_)
    if (!o->isTemplate && o->activeInHierarchy())
      if (auto* t = o->GetComponent<T>()) return t;
  return nullptr;
}
template <class T>
std::vector<T*> Engine::FindObjectsOfType() const {
  std::vector<T*> out;
  for (auto& o : objects_)
    if (!o->isTemplate && o->activeInHierarchy())
      for (auto* t : o->GetComponents<T>()) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::AddComponent() {
  auto c = std::make_unique<T>();
  return static_cast<T*>(AttachComponent(std::move(c)));
}

template <class A>
bool GameObject::SendMessage(const std::string& method, A arg) {
  MessageArg a;
  if constexpr (std::is_same_v<A, const char*>) a = std::string(arg);
  else a = arg;
  bool any = false;
  std::vector<Ptr<Component>> targets;
  for (auto& c : components_) targets.emplace_back(c.get());
  for (auto& t : targets)
    if (t && CallMethod(*t, method, a)) any = true;
  return any;
}
