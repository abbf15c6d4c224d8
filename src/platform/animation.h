// Animation state machines loaded from data/animations/NAME.json: parameters, states with
// clips (sprite frames and keyframed properties), transitions and events by name.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine.h"

struct AnimKey {
  float t = 0;
  std::vector<float> v;  // 1 to 4 values
};

struct AnimCurve {
  std::string path;      // child path from the animator's object, "" = itself
  std::string property;  // position, rotation, scale, color, alpha, active, sprite, enabled
  std::vector<AnimKey> keys;
  std::vector<std::pair<float, std::string>> sprites;  // for "sprite"
};

struct AnimEvent {
  float t = 0;
  std::string function;
  MessageArg arg;
};

struct AnimClip {
  std::string name;
  float length = 1;
  bool loop = true;
  std::vector<AnimCurve> curves;
  std::vector<AnimEvent> events;
};

struct AnimCondition {
  std::string param;
  std::string mode;  // "true", "false", "greater", "less", "equals", "notEqual", "trigger"
  float threshold = 0;
};

struct AnimTransition {
  std::string from;  // "" or "Any" = any state
  std::string to;
  std::vector<AnimCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;  // normalized time of the source state
};

struct AnimState {
  std::string name;
  AnimClip clip;
  float speed = 1;
  std::string speedParameter;  // a float parameter that multiplies the speed, if set
};

enum class AnimParamType { Bool, Float, Int, Trigger };

struct AnimParam {
  AnimParamType type = AnimParamType::Bool;
  float value = 0;
};

class AnimatorController {
 public:
  std::string name;
  std::string defaultState;
  std::map<std::string, AnimParam> parameters;
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
  const AnimState* FindState(const std::string& n) const;
  // Parses a controller document; errors name the place.
  static std::shared_ptr<AnimatorController> FromJson(const json& j, const std::string& file,
                                                      std::string* error);
};

class Animator : public Component {
 public:
  AnimatorControllerPtr controller;
  float speed = 1;
  bool unscaledTime = false;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void SetBool(const std::string& name, bool v);
  bool GetBool(const std::string& name) const;
  void SetFloat(const std::string& name, float v);
  float GetFloat(const std::string& name) const;
  void SetInteger(const std::string& name, int v);
  int GetInteger(const std::string& name) const;
  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void Play(const std::string& state, float normalizedTime = 0);
  void PlayByName(std::string state) { Play(state); }
  const std::string& currentState() const { return state_; }
  // Counts on past 1 with each loop of a looping clip, so an exit time of 1 is reached.
  float normalizedTime() const;

  void Advance(float dt);  // engine: step 10 of the frame

 private:
  void Enter(const std::string& state, float t);
  void Apply();
  void FireEvents(float from, float to);
  bool ConditionsHold(const AnimTransition& tr) const;
  std::map<std::string, AnimParam> params_;
  std::string state_;
  float time_ = 0;
  int loops_ = 0;  // whole loops of a looping clip since the state was entered
  bool initialised_ = false;
};
