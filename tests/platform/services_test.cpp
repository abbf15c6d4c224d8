// The settings store, interface controls, pointer picking, animators, sound and headless runs.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/run_harness.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/settings.h"
#include "platform/ui.h"
#include "probe.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened gives
// an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Two worlds in turn share one player folder. Because the folder is passed in, the first world
// does not delete it when the block ends, and the second one reads what was saved.
TEST(Settings, SurviveARestart) {
  TempDir dir;
  {
    ProbeWorld w(TestWorld::Options{.gameTypes = false, .userDir = dir.path()});
    PlayerPrefs::SetInt("AcidDead", 3);
    PlayerPrefs::SetFloat("Volume", 0.25f);
    PlayerPrefs::SetInt("Gone", 1);
    // A frame passes with Gone set and another after it is deleted, so the deletion also has to
    // undo a value that may already be on disk.
    w.Step();
    PlayerPrefs::DeleteKey("Gone");
    w.Step();
  }
  ProbeWorld w(TestWorld::Options{.gameTypes = false, .userDir = dir.path()});
  EXPECT_EQ(PlayerPrefs::GetInt("AcidDead"), 3);
  // 0.25 has an exact binary form, so plain equality holds after the trip through text.
  EXPECT_EQ(PlayerPrefs::GetFloat("Volume"), 0.25f);
  EXPECT_FALSE(PlayerPrefs::HasKey("Gone"));
  EXPECT_EQ(PlayerPrefs::GetFloat("AcidDead", -1), -1);  // one type per key
  // No temporary file may be left beside the settings.
  EXPECT_FALSE(fs::exists(dir.path() + "/settings.json.tmp"));
}

// Three kinds of damage: text that is cut off, valid JSON that is not an object, and an object
// with a string where a number belongs.
TEST(Settings, ADamagedFileIsKeptAsideAndPlayStartsFromDefaults) {
  for (const char* damaged :
       {"{\"ints\": {\"AcidDead\": 1", "[1, 2, 3]", "{\"ints\": {\"A\": \"x\"}, \"floats\": {}}"}) {
    TempDir dir;
    // Written before the world is created, as the checks right after it expect the file to have
    // been read.
    std::ofstream(dir.path() + "/settings.json") << damaged;
    ProbeWorld w(TestWorld::Options{.gameTypes = false, .userDir = dir.path()});
    // The cut-off text does contain AcidDead, so this also shows that nothing is taken over from a
    // file that fails halfway.
    EXPECT_FALSE(PlayerPrefs::HasKey("AcidDead")) << damaged;
    EXPECT_EQ(w.CountLog("settings.json.bad"), 1) << damaged;
    EXPECT_EQ(ReadAll(dir.path() + "/settings.json.bad"), damaged);
    PlayerPrefs::SetInt("AcidDead", 2);
    w.Step();
    // Saving works again after the damage, and the copy set aside keeps its old bytes.
    auto saved = nlohmann::json::parse(ReadAll(dir.path() + "/settings.json"));
    EXPECT_EQ(saved["ints"]["AcidDead"], 2);
    EXPECT_EQ(ReadAll(dir.path() + "/settings.json.bad"), damaged);
  }
}

// Handlers come from two places, the layout and AddListener, and both must see the same changes.
// The layout gives no "arg", so SetFlag and SetLevel receive the control's new value.
TEST(Controls, ToggleAndSliderHandlersFireWhenCodeChangesTheValue) {
  ProbeWorld w;
  auto roots = w.BuildAll(R"([
    {"id": "sink", "name": "Sink", "components": [{"type": "Probe", "label": "sink", "quiet": true}]},
    {"name": "Sound", "components": [{"type": "Toggle", "isOn": true, "onValueChanged": [
       {"target": {"ref": "sink"}, "method": "SetFlag"}]}]},
    {"name": "Music", "components": [{"type": "Slider", "minValue": 0, "maxValue": 10,
       "wholeNumbers": true, "onValueChanged": [{"target": {"ref": "sink"}, "method": "SetLevel"}]}]}
  ])");
  Probe* sink = roots[0]->GetComponent<Probe>();
  auto* toggle = roots[1]->GetComponent<Toggle>();
  auto* slider = roots[2]->GetComponent<Slider>();
  std::vector<bool> toggled;
  toggle->AddListener([&](bool on) { toggled.push_back(on); });
  toggle->SetIsOn(false);
  toggle->SetIsOn(false);  // no change, no call
  // Changes the value silently, so the next SetIsOn(false) is a real change again. That makes two
  // calls with false and none with true.
  toggle->SetIsOnWithoutNotify(true);
  toggle->SetIsOn(false);
  EXPECT_THAT(LinesOf("sink.SetFlag"), ElementsAre("sink.SetFlag false", "sink.SetFlag false"));
  EXPECT_THAT(toggled, ElementsAre(false, false));
  // wholeNumbers rounds 3.4 to 3, and 42 is held to maxValue 10. Each call changes the value, so
  // SetLevel runs twice.
  slider->SetValue(3.4f);
  EXPECT_EQ(sink->level, 3);
  slider->SetValue(42);
  EXPECT_EQ(sink->level, 10);
  EXPECT_EQ(CountLines("sink.SetLevel"), 2);
}

// A camera, a back and a front collider at the centre, and an optional interface element
// over them.
struct PointerCase {
  const char* name;
  // Spliced into a JSON array after the RectTransform, so the text must be component objects
  // without a trailing comma.
  const char* overlay;  // components of an element in a canvas over the centre, or ""
  bool reachesWorld;
};

class PointerEvents : public ::testing::TestWithParam<PointerCase> {};

// Three colliders lie under the pointer. Front has the higher sortingOrder, 5 against 1 for Back,
// and Under has no sprite at all, though its collider is the largest. Only Front may get the press
// and release.
TEST_P(PointerEvents, GoToTheTopmostColliderUnlessAControlIsAbove) {
  ProbeWorld w;
  const PointerCase& c = GetParam();
  w.BuildAll(R"([
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"name": "Back", "components": [{"type": "BoxCollider2D", "size": [2, 2]},
      {"type": "SpriteRenderer", "sortingOrder": 1}, {"type": "Probe", "label": "back", "quiet": true}]},
    {"id": "front", "name": "Front", "components": [{"type": "BoxCollider2D"},
      {"type": "SpriteRenderer", "sortingOrder": 5}, {"type": "Probe", "label": "front", "quiet": true}]},
    {"name": "Under", "components": [{"type": "BoxCollider2D", "size": [3, 3]},
      {"type": "Probe", "label": "under", "quiet": true}]}
  ])");
  // The panel is 300 canvas units wide. At 10 world units to 1080 that is about 2.8, so it covers
  // the tap at 0.1 from the centre.
  if (*c.overlay)
    w.Build(nlohmann::json::parse(std::string(R"([{"name": "Canvas", "components": [{"type":
        "Canvas"}], "children": [{"name": "Panel", "components": [{"type": "RectTransform",
        "sizeDelta": [300, 300]}, )") +
                                  c.overlay + "]}]}]"));
  w.Step();
  w.Tap(Vec2{0.1f, 0.1f});
  std::vector<std::string> expected;
  if (c.reachesWorld) expected = {"front.MouseDown", "front.MouseUp"};
  std::vector<std::string> got;
  // Keeps the mouse lines of all probes, so an event sent to Back or Under would show up. Awake,
  // Start and similar lines are written even by quiet probes and are dropped here.
  for (auto& l : Probe::journal)
    if (l.find(".Mouse") != std::string::npos) got.push_back(l);
  EXPECT_EQ(got, expected);
}

// What blocks the pointer is the kind of element, not whether it reacts: a button with
// interactable off still blocks, while an image does so only with raycastTarget on.
INSTANTIATE_TEST_SUITE_P(
    Overlays, PointerEvents,
    ::testing::Values(PointerCase{"NoInterface", "", true},
                      PointerCase{"Button", R"({"type": "Button"})", false},
                      PointerCase{"DisabledButtonStillBlocks",
                                  R"({"type": "Button", "interactable": false})", false},
                      PointerCase{"ImageThatTakesThePointer",
                                  R"({"type": "Image", "raycastTarget": true})", false},
                      PointerCase{"DecorativeImage", R"({"type": "Image", "raycastTarget": false})",
                                  true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Controls, AClickOnAButtonCallsItsHandlers) {
  ProbeWorld w;
  w.BuildAll(R"([
    {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
     "components": [{"type": "Camera", "orthographicSize": 5}]},
    {"id": "sink", "name": "Sink", "components": [{"type": "Probe", "label": "sink", "quiet": true}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [{"name": "Play",
     "components": [{"type": "RectTransform", "anchoredPosition": [300, 0], "sizeDelta": [200, 100]},
       {"type": "Button", "onClick": [{"target": {"ref": "sink"}, "method": "Say", "arg": "play"}]}]}]}
  ])");
  w.Step();
  // The button spans 200 to 400 canvas units right of the centre, so a tap at the centre misses it
  // and must not call the handler.
  w.Tap(Vec2{0, 0});
  EXPECT_FALSE(Journaled("sink.Say play"));
  // 300 canvas units right of the centre: 300 * 10 / 1080 world units.
  w.Tap(Vec2{300 * 10.0f / 1080, 0});
  // About 2.78 world units is the middle of the button. One tap makes one call, with "arg" passed
  // as the text.
  EXPECT_THAT(LinesOf("sink.Say"), ElementsAre("sink.Say play"));
}

// Drives the controller through its three kinds of parameter: bool, trigger and integer. The test
// never calls the probe itself, so changes to pings, count and said come from the animation.
TEST(Animators, ParametersTransitionsAndEventsByName) {
  ProbeWorld w(TestWorld::Options{.gameTypes = false, .content = {SHELLWALK_TEST_FIXTURES}});
  GameObject* lamp = w.Build1(R"({"name": "Lamp", "components": [
      {"type": "Animator", "controller": "ProbeLamp"}, {"type": "Probe", "label": "lamp", "quiet": true}],
      "children": [{"name": "Bulb"}]})");
  auto* anim = lamp->GetComponent<Animator>();
  Probe* p = lamp->GetComponent<Probe>();
  GameObject* bulb = lamp->transform.Find("Bulb")->gameObject;
  // The initial state is set before the first frame.
  EXPECT_EQ(anim->currentState(), "Off");

  anim->SetBool("on", true);
  w.StepSeconds(1);
  EXPECT_EQ(anim->currentState(), "On");
  EXPECT_EQ(p->pings, 1);
  EXPECT_EQ(p->count, 3);
  // With the scale at 0 a second of frames adds no ping, and after it is put back the next second
  // adds one.
  Time::SetTimeScale(0);
  w.StepSeconds(1);
  EXPECT_EQ(p->pings, 1);  // scaled time
  Time::SetTimeScale(1);
  w.StepSeconds(1);
  EXPECT_EQ(p->pings, 2);

  anim->SetBool("on", false);
  w.Step();
  EXPECT_EQ(anim->currentState(), "Off");
  anim->SetTrigger("blink");
  w.Step();
  EXPECT_EQ(anim->currentState(), "Blink");
  EXPECT_FALSE(anim->GetBool("blink"));  // a trigger is used up by its transition
  // 0.3 s is 18 frames, which ends inside the blink with the bulb switched off. The next 18 frames
  // carry it past the exit.
  w.StepSeconds(0.3);
  EXPECT_FALSE(bulb->activeSelf());
  w.StepSeconds(0.3);  // one loop of the looping clip, then out by its exit time
  EXPECT_EQ(anim->currentState(), "Off");

  anim->SetInteger("mode", 2);
  w.Step();
  EXPECT_EQ(anim->currentState(), "Pop");
  EXPECT_EQ(p->said, "pop");
  // Reset before the wait, so the condition that led to Pop no longer holds when Pop ends.
  anim->SetInteger("mode", 0);
  w.StepSeconds(0.4);
  EXPECT_EQ(anim->currentState(), "Off");
}

// The time scale is 0 throughout, so the sound can only move on by real frame time.
TEST(Sound, PlaybackAdvancesWithRealTimeAndStopsAtTheEndOfTheClip) {
  ProbeWorld w;
  GameObject* o = w.Build1(R"({"name": "Speaker", "components": [{"type": "AudioSource",
      "clip": "click"}, {"type": "AudioSource", "clip": "click", "loop": true}]})");
  auto sources = o->GetComponents<AudioSource>();
  ASSERT_EQ(sources.size(), 2u);
  AudioSource* once = sources[0];
  AudioSource* looped = sources[1];
  float length = once->clip->length;
  // The frame counts below depend on this length: two frames (0.033 s) must end before the clip
  // does and four (0.067 s) after it.
  ASSERT_NEAR(length, 0.06f, 0.005f);
  once->Play();
  looped->Play();
  Time::SetTimeScale(0);
  w.Step(2);
  EXPECT_TRUE(once->isPlaying());
  EXPECT_NEAR(once->time(), 2 / 60.0, 1e-4);
  w.Step(2);
  EXPECT_FALSE(once->isPlaying());
  // A finished source goes back to 0 and does not stay at the clip's end.
  EXPECT_EQ(once->time(), 0);
  EXPECT_TRUE(looped->isPlaying());
  // The looped source has wrapped round, so its time is below the length although more than one
  // length has passed.
  EXPECT_LT(looped->time(), length);
}

// Builds all its inputs afresh on each call, with a fixed seed, so two calls differ only if the
// run itself does. It checks with EXPECT because ASSERT needs a function that returns void.
nlohmann::json RunTestScreen() {
  CommonOptions options;
  options.contentDirs = {SHELLWALK_TEST_FIXTURES};
  options.seed = 7;
  RunRequest req;
  req.screen = "TestScreen";
  std::string error;
  // One tap finds its place by object name, the other by coordinates.
  EXPECT_TRUE(ParseScript(nlohmann::json::parse(R"({"steps": [{"at": 0.5, "tap": "Crate"},
      {"at": 1.0, "tap": [1.5, -2]}]})"),
                          "test script", req, error))
      << error;
  nlohmann::json report = RunOnce(options, req, error);
  EXPECT_EQ(error, "");
  return report;
}

TEST(HeadlessRun, GivesTheSameReportForTheSameInput) {
  nlohmann::json first = RunTestScreen();
  EXPECT_EQ(first["screen"], "TestScreen");
  // The last step is at 1.0 s, so the run lasts 2 s at 60 frames per second.
  EXPECT_EQ(first["frames"], 120);  // one second after the last step
  EXPECT_EQ(first["errors"], nlohmann::json::array());
  // Compares the full text of both reports, so any value that varies between runs, such as a clock
  // time, would fail here.
  EXPECT_EQ(first.dump(), RunTestScreen().dump());
}

}  // namespace
