/*
 * Turns a JSON document into a shared AnimatorController and plays it on an object. Parsing checks
 * names as it goes, so playback can look up states and parameters by string. Each frame Advance
 * takes at most one transition, moves the playing time, sends the clip events it passed and then
 * writes the sampled curves to the object and its children through Apply. Parameter values live in
 * each Animator, while states, clips and transitions are read from the controller. Awake has to
 * run with a controller set before Advance does anything.
 */
#include "platform/animation.h"

#include "platform/log.h"
#include "platform/render.h"
#include "platform/ui.h"

namespace {

// Fills clip step by step, so after a false return it may be half filled; ParseController then
// drops the whole controller. Values of the wrong type throw from the JSON library instead and are
// caught in FromJson.
bool ParseClip(const json& j, AnimClip& clip, const std::string& where, std::string* error) {
  auto fail = [&](const std::string& m) {
    if (error) *error = where + ": " + m;
    return false;
  };
  if (!j.is_object()) return fail("expected a clip object");
  clip.length = j.value("length", 1.0f);
  clip.loop = j.value("loop", true);
  // Advance subtracts the length until the time fits and normalizedTime divides by it, so a zero
  // length would loop without end.
  if (clip.length <= 0) return fail("clip length must be above 0");
  if (j.contains("sprites")) {
    AnimCurve c;
    c.path = j.value("spritePath", std::string());
    // The frame list becomes an ordinary curve with a reserved property name. "sprite" is not in
    // the known list below, so a "curves" entry cannot use it.
    c.property = "sprite";
    for (auto& k : j["sprites"]) {
      if (!k.is_array() || k.size() != 2 || !k[0].is_number() || !k[1].is_string())
        return fail("sprites: expected [time, \"sprite\"] pairs");
      c.sprites.push_back({k[0].get<float>(), k[1].get<std::string>()});
    }
    clip.curves.push_back(std::move(c));
  }
  if (j.contains("curves")) {
    for (auto& cj : j["curves"]) {
      AnimCurve c;
      c.path = cj.value("path", std::string());
      c.property = cj.value("property", std::string());
      static const char* known[] = {"position", "rotation", "scale", "color", "alpha", "active", "enabled"};
      bool ok = false;
      for (auto* k : known) ok = ok || c.property == k;
      if (!ok) return fail("unknown animated property \"" + c.property + "\"");
      if (!cj.contains("keys") || !cj["keys"].is_array()) return fail("curve needs \"keys\"");
      for (auto& k : cj["keys"]) {
        // At least one value per key is required because Apply reads v[0] without checking for
        // rotation, alpha, active and enabled.
        if (!k.is_array() || k.size() < 2) return fail("keys: expected [time, value...]");
        AnimKey key;
        key.t = k[0].get<float>();
        for (size_t i = 1; i < k.size(); ++i) key.v.push_back(k[i].get<float>());
        c.keys.push_back(std::move(key));
      }
      clip.curves.push_back(std::move(c));
    }
  }
  if (j.contains("events")) {
    for (auto& ej : j["events"]) {
      if (!ej.is_object() || !ej.contains("function") || !ej["function"].is_string())
        return fail("events: each needs \"t\" and \"function\"");
      clip.events.push_back(
          {ej.value("t", 0.0f), ej["function"].get<std::string>(),
           ej.contains("arg") ? ArgFromJson(ej["arg"]) : MessageArg{}});
    }
  }
  return true;
}

// Linear interpolation between the two keys around t, with the end values held outside the range.
// Keys must be in ascending time, which the parser does not check. With keys (0, 10) and (2, 20),
// t = 0.5 gives f = 0.25 and the result 12.5. An empty result means the curve has no keys.
std::vector<float> Sample(const AnimCurve& c, float t) {
  if (c.keys.empty()) return {};
  if (t <= c.keys.front().t) return c.keys.front().v;
  if (t >= c.keys.back().t) return c.keys.back().v;
  for (size_t i = 0; i + 1 < c.keys.size(); ++i) {
    const AnimKey& a = c.keys[i];
    const AnimKey& b = c.keys[i + 1];
    // The first pair that contains t wins. Where two inner keys share a time, that exact time
    // still gives the earlier key's value, and later times start from the second, which makes a
    // hard jump.
    if (t < a.t || t > b.t) continue;
    float f = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0;
    std::vector<float> out(a.v.size());
    // The result has as many values as the earlier key; a value the later key lacks is held
    // constant.
    for (size_t k = 0; k < a.v.size(); ++k) out[k] = a.v[k] + ((k < b.v.size() ? b.v[k] : a.v[k]) - a.v[k]) * f;
    return out;
  }
  return c.keys.back().v;
}

}  // namespace

// Linear search, so the first of two states with the same name wins. The pointer goes into the
// states vector and is good while that vector is unchanged.
const AnimState* AnimatorController::FindState(const std::string& n) const {
  for (auto& s : states)
    if (s.name == n) return &s;
  return nullptr;
}

namespace {

// The order of sections matters: parameters come first because states and conditions refer to
// them, then states, because the default state and the transitions are checked against them.
std::shared_ptr<AnimatorController> ParseController(const json& j, const std::string& file,
                                                    std::string* error) {
  auto ctrl = std::make_shared<AnimatorController>();
  auto fail = [&](const std::string& m) -> std::shared_ptr<AnimatorController> {
    if (error) *error = file + ": " + m;
    return nullptr;
  };
  if (!j.is_object()) return fail("expected an object");
  if (j.contains("parameters")) {
    if (!j["parameters"].is_object()) return fail("parameters: expected {\"name\": \"bool\"}");
    for (auto& [name, type] : j["parameters"].items()) {
      std::string t = type.is_string() ? type.get<std::string>() : "";
      AnimParam p;
      if (t == "bool") p.type = AnimParamType::Bool;
      else if (t == "float") p.type = AnimParamType::Float;
      else if (t == "int") p.type = AnimParamType::Int;
      else if (t == "trigger") p.type = AnimParamType::Trigger;
      else return fail("parameter \"" + name + "\": type must be bool, float, int or trigger");
      ctrl->parameters[name] = p;
    }
  }
  // At least one state is needed, since the fallback for defaultState is the first one in the
  // list.
  if (!j.contains("states") || !j["states"].is_array() || j["states"].empty())
    return fail("expected a non-empty \"states\" array");
  for (auto& sj : j["states"]) {
    AnimState s;
    s.name = sj.value("name", std::string());
    if (s.name.empty()) return fail("a state without a name");
    s.speed = sj.value("speed", 1.0f);
    s.speedParameter = sj.value("speedParameter", std::string());
    if (!s.speedParameter.empty() && !ctrl->parameters.count(s.speedParameter))
      return fail("state " + s.name + ": unknown speed parameter \"" + s.speedParameter + "\"");
    std::string err;
    // A state without a clip keeps the AnimClip defaults: one second, looping, with no curves or
    // events.
    if (sj.contains("clip") && !ParseClip(sj["clip"], s.clip, file + ": state " + s.name, &err)) {
      if (error) *error = err;
      return nullptr;
    }
    s.clip.name = s.name;
    ctrl->states.push_back(std::move(s));
  }
  ctrl->defaultState = j.value("defaultState", ctrl->states.front().name);
  if (!ctrl->FindState(ctrl->defaultState)) return fail("unknown default state " + ctrl->defaultState);
  if (j.contains("transitions")) {
    for (auto& tj : j["transitions"]) {
      AnimTransition t;
      // A transition that names no source applies from any state. A missing target fails below,
      // because no state may have an empty name.
      t.from = tj.value("from", std::string("Any"));
      t.to = tj.value("to", std::string());
      t.hasExitTime = tj.value("hasExitTime", false);
      t.exitTime = tj.value("exitTime", 1.0f);
      if (!ctrl->FindState(t.to)) return fail("transition to unknown state \"" + t.to + "\"");
      if (t.from != "Any" && !ctrl->FindState(t.from))
        return fail("transition from unknown state \"" + t.from + "\"");
      if (tj.contains("conditions"))
        for (auto& cj : tj["conditions"]) {
          AnimCondition c{cj.value("param", std::string()), cj.value("mode", std::string("true")),
                          cj.value("threshold", 0.0f)};
          if (!ctrl->parameters.count(c.param))
            return fail("condition on unknown parameter \"" + c.param + "\"");
          t.conditions.push_back(c);
        }
      ctrl->transitions.push_back(std::move(t));
    }
  }
  return ctrl;
}

}  // namespace

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const json& j,
                                                                 const std::string& file,
                                                                 std::string* error) {
  // A value of the wrong type deep inside (a name that is a number, say) is a load error.
  try {
    return ParseController(j, file, error);
  } catch (const json::exception& e) {
    if (error) *error = file + ": malformed controller: " + e.what();
    return nullptr;
  }
}

// ---- animator --------------------------------------------------------------------------

void Animator::Awake() {
  if (controller && !initialised_) {
    // Each animator gets its own copy of the parameters, so setting a value here does not change
    // other animators that share the controller.
    params_ = controller->parameters;
    initialised_ = true;
    Enter(controller->defaultState, 0);
  }
}

// The engine walks this list in step 10 of the frame, so a disabled animator keeps its state and
// time but does not advance.
void Animator::OnEnable() { gameObject->engine.animators.push_back(this); }
void Animator::OnDisable() { std::erase(gameObject->engine.animators, this); }

void Animator::SetBool(const std::string& n, bool v) {
  // Names the controller does not declare are ignored. All four parameter types share one float,
  // with 1 and 0 for true and false.
  if (auto it = params_.find(n); it != params_.end()) it->second.value = v ? 1 : 0;
}
bool Animator::GetBool(const std::string& n) const {
  auto it = params_.find(n);
  return it != params_.end() && it->second.value != 0;
}
void Animator::SetFloat(const std::string& n, float v) {
  if (auto it = params_.find(n); it != params_.end()) it->second.value = v;
}
float Animator::GetFloat(const std::string& n) const {
  auto it = params_.find(n);
  return it != params_.end() ? it->second.value : 0;
}
void Animator::SetInteger(const std::string& n, int v) { SetFloat(n, static_cast<float>(v)); }
// The cast cuts off the fraction, so 2.9 reads as 2 and -2.9 as -2.
int Animator::GetInteger(const std::string& n) const { return static_cast<int>(GetFloat(n)); }
void Animator::SetTrigger(const std::string& n) { SetFloat(n, 1); }
void Animator::ResetTrigger(const std::string& n) { SetFloat(n, 0); }

// Jumps to a state regardless of transitions, and restarts it if it is already playing. The start
// is a fraction of the clip: 0.5 of a 2 second clip starts at 1 second.
void Animator::Play(const std::string& state, float normalizedTime) {
  if (!controller) return;
  const AnimState* s = controller->FindState(state);
  if (!s) {
    Log::Error("Animator on " + gameObject->name + ": no state \"" + state + "\"");
    return;
  }
  Enter(state, normalizedTime * s->clip.length);
}

float Animator::normalizedTime() const {
  const AnimState* s = controller ? controller->FindState(state_) : nullptr;
  // Whole loops plus the fraction of the current one: two loops and 0.5 seconds into a 2 second
  // clip give 2.25. Advance holds a clip that does not loop at its length, which reads as 1.
  return s && s->clip.length > 0 ? loops_ + time_ / s->clip.length : 0;
}

void Animator::Enter(const std::string& state, float t) {
  state_ = state;
  time_ = t;
  loops_ = 0;
  // The pose is written before the start events go out, so their handlers see the first frame of
  // the new state already in place.
  Apply();
  // Events placed at the very start fire on entering.
  if (const AnimState* s = controller->FindState(state_))
    for (auto& e : s->clip.events)
      if (e.t <= t && e.t >= 0 && t == 0) gameObject->SendMessage(e.function, e.arg);
}

// All conditions must hold. An empty list holds at once, so such a transition waits for its exit
// time alone, or is taken on the next Advance if it has none.
bool Animator::ConditionsHold(const AnimTransition& tr) const {
  for (auto& c : tr.conditions) {
    auto it = params_.find(c.param);
    float v = it == params_.end() ? 0 : it->second.value;
    // An unknown mode makes the condition false, so its transition is not taken.
    bool ok = c.mode == "true" || c.mode == "trigger" ? v != 0
              : c.mode == "false"                     ? v == 0
              : c.mode == "greater"                   ? v > c.threshold
              : c.mode == "less"                      ? v < c.threshold
              : c.mode == "equals"                    ? v == c.threshold
              : c.mode == "notEqual"                  ? v != c.threshold
                                                      : false;
    if (!ok) return false;
  }
  return true;
}

// Sends the events in the half-open range (from, to]. An event at 0.5 fires for the step 0.4 to
// 0.5 and not again for 0.5 to 0.6.
void Animator::FireEvents(float from, float to) {
  const AnimState* s = controller->FindState(state_);
  if (!s) return;
  for (auto& e : s->clip.events) {
    if (e.t > from && e.t <= to) gameObject->SendMessage(e.function, e.arg);
    // A handler may destroy this animator or switch its state; the remaining events belong to the
    // old clip and are dropped.
    if (!Alive() || state_ != s->name) return;
  }
}

void Animator::Advance(float dt) {
  if (!controller || !initialised_) return;
  for (auto& tr : controller->transitions) {
    if (tr.from != "Any" && tr.from != state_) continue;
    // Without this, an "Any" transition would restart its own target on each frame while its
    // conditions hold.
    if (tr.from == "Any" && tr.to == state_) continue;
    if (tr.hasExitTime && normalizedTime() < tr.exitTime) continue;
    if (!ConditionsHold(tr)) continue;
    // A trigger is used up only by the transition that is taken, and before Enter, so a handler of
    // a start event that sets it again is not overwritten.
    for (auto& c : tr.conditions)
      if (params_[c.param].type == AnimParamType::Trigger) params_[c.param].value = 0;
    Enter(tr.to, 0);
    if (!Alive()) return;
    // One transition per call at most; when several are possible, the order in the controller
    // decides.
    break;
  }
  const AnimState* s = controller->FindState(state_);
  if (!s) return;
  float step = dt * speed * s->speed;
  if (!s->speedParameter.empty()) step *= GetFloat(s->speedParameter);
  // Time only moves forward. A zero or negative product of the speeds holds the current pose,
  // although transitions were still tested above.
  if (step <= 0) return;
  float len = s->clip.length;
  float from = time_;
  float to = time_ + step;
  std::string entered = state_;
  if (s->clip.loop) {
    FireEvents(from, std::min(to, len));
    if (!Alive() || state_ != entered) return;
    // One long step can pass several loops. With length 0.5, a step from 0.4 to 1.7 leaves 1.2,
    // 0.7 and then 0.2, counts three loops and fires each pass's events.
    while (to > len) {
      to -= len;
      ++loops_;
      // The start lies just below 0 so that events at time 0 fire again on each loop; Enter has
      // sent them for the first pass.
      FireEvents(-1e-6f, std::min(to, len));
      if (!Alive() || state_ != entered) return;
    }
    time_ = to;
  } else {
    FireEvents(from, std::min(to, len));
    if (!Alive() || state_ != entered) return;
    time_ = std::min(to, len);
  }
  Apply();
}

// Writes the pose for time_ to the targets. Paths are looked up on each call, so children may come
// and go, and a curve whose child is not found is skipped.
void Animator::Apply() {
  const AnimState* s = controller ? controller->FindState(state_) : nullptr;
  if (!s) return;
  for (auto& c : s->clip.curves) {
    Transform* t = c.path.empty() ? &transform() : transform().Find(c.path);
    if (!t) continue;
    GameObject* o = t->gameObject;
    if (c.property == "sprite") {
      std::string name;
      // Sprites do not blend: the last pair in list order whose time has come wins. With frames at
      // 0, 0.1 and 0.2, time 0.15 shows the second. The small margin absorbs rounding in the
      // summed time.
      for (auto& [at, sprite] : c.sprites)
        if (at <= time_ + 1e-6f) name = sprite;
      if (name.empty() && !c.sprites.empty()) name = c.sprites.front().second;
      if (auto* sr = o->GetComponent<SpriteRenderer>()) sr->sprite.name = name;
      else if (auto* im = o->GetComponent<Image>()) im->sprite.name = name;
      continue;
    }
    std::vector<float> v = Sample(c, time_);
    if (v.empty()) continue;
    // A component the key does not give keeps its present value, so a position key with two
    // numbers moves x and y and leaves z alone.
    auto at = [&](size_t i, float d) { return i < v.size() ? v[i] : d; };
    if (c.property == "position") {
      Vec3 p = t->localPosition();
      t->SetLocalPosition({at(0, p.x), at(1, p.y), at(2, p.z)});
    } else if (c.property == "rotation") {
      t->SetLocalRotation(v[0]);
    } else if (c.property == "scale") {
      Vec3 sc = t->localScale();
      t->SetLocalScale({at(0, sc.x), at(1, sc.y), at(2, sc.z)});
    } else if (c.property == "color" || c.property == "alpha") {
      auto set = [&](Color& col) {
        if (c.property == "alpha") col.a = v[0];
        else col = {at(0, col.r), at(1, col.g), at(2, col.b), at(3, col.a)};
      };
      if (auto* sr = o->GetComponent<SpriteRenderer>()) set(sr->color);
      if (auto* g = o->GetComponent<Graphic>()) set(g->color);
      if (auto* tm = o->GetComponent<TextMesh>()) set(tm->color);
    } else if (c.property == "active") {
      // The animator's own object is left out, because an inactive object's animator is not
      // advanced and could not switch it back on.
      if (o != gameObject) o->SetActive(v[0] > 0.5f);
    } else if (c.property == "enabled") {
      // The value is interpolated like any other, so a curve from 0 to 1 switches on just after
      // the midpoint between the two keys.
      if (auto* r = o->GetComponent<Renderer>()) r->SetEnabled(v[0] > 0.5f);
    }
  }
}
