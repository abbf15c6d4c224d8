// Subtitle lines: a line stays for its clip's length in game time, and every call keeps its own
// close timer.
#include <cstdint>
#include <fstream>

#include "gameplay_support.h"
#include "level/subtitles.h"
#include "platform/events.h"
#include "platform/resources.h"

using namespace gameplay_test;

namespace {

// A silent 8 kHz, 8-bit mono WAV of the given length.
void WriteWav(const std::string& path, double seconds) {
  // WAV numbers are stored low byte first; shifting the bytes out gives that order on any host.
  auto le32 = [](std::ofstream& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto le16 = [](std::ofstream& o, uint16_t v) {
    o.put(static_cast<char>(v & 0xff));
    o.put(static_cast<char>(v >> 8));
  };
  // One byte per sample, so the byte count equals the sample count: 3.2 s x 8000 = 25600.
  uint32_t rate = 8000, size = static_cast<uint32_t>(seconds * rate);
  std::ofstream o(path, std::ios::binary);
  o << "RIFF";
  // The RIFF size leaves out the first 8 bytes of the file: 36 remaining header bytes plus the
  // data, so 25636 for the 3.2 s clip.
  le32(o, 36 + size);
  o << "WAVEfmt ";
  le32(o, 16);
  le16(o, 1);
  le16(o, 1);
  le32(o, rate);
  // Bytes per second, equal to the sample rate because a mono 8-bit frame is one byte.
  le32(o, rate);
  le16(o, 1);
  le16(o, 8);
  o << "data";
  le32(o, size);
  // 8-bit WAV samples are unsigned, so silence is the midpoint 128, not 0.
  for (uint32_t i = 0; i < size; ++i) o.put(static_cast<char>(128));
}

class Subtitles : public testing::Test {
 protected:
  void SetUp() override {
    // The clips must be on disk before the world is built with their folder as extra content.
    std::filesystem::create_directories(clips_.path() + "/audio");
    WriteWav(clips_.path() + "/audio/Line_3_2.wav", 3.2);
    WriteWav(clips_.path() + "/audio/Line_3.wav", 3.0);
    TestWorld::Options o = Fixtures(menus_);
    o.content.push_back(clips_.path());
    w_ = std::make_unique<TestWorld>(o);
    StartManagers(*w_);
    OpenLevel(*w_, 1, 2);
  }
  bool Shown() { return w_->Find("SubtitlePanel") != nullptr; }
  AudioClipPtr Clip(const std::string& name) { return w_->engine().resources->LoadClip(name); }

  StubMenus menus_;
  TempDir clips_;
  // Declared last so that it is destroyed first, while the menus and the clip folder it was built
  // with still exist.
  std::unique_ptr<TestWorld> w_;
};

}  // namespace

TEST_F(Subtitles, ALineStaysForItsClipsLengthOfGameTimeAndAPauseStretchesIt) {
  TestWorld& w = *w_;
  EXPECT_FALSE(Shown());
  SubTitleHandler::CallSubTitle("Hello", Clip("Line_3_2"));
  ASSERT_TRUE(Shown());
  EXPECT_EQ(w.Find("SubtitleText")->GetComponent<Text>()->text, "Hello");
  auto* voice = w.Find("SubtitlePanel")->GetComponent<AudioSource>();
  EXPECT_TRUE(voice->isPlaying());
  EXPECT_EQ(voice->clip->name, "Line_3_2");

  w.StepSeconds(2.0);
  Click(w, "PauseButton");
  w.StepSeconds(1.5);  // paused: no game time passes
  EXPECT_TRUE(Shown());
  Click(w, "PauseButton");
  // 2.0 s before the pause plus 1.1 s after it is 3.1 s of game time, just short of 3.2. The next
  // 0.15 s passes the end.
  w.StepSeconds(1.1);
  EXPECT_TRUE(Shown());
  w.StepSeconds(0.15);
  EXPECT_FALSE(Shown());

  auto& ev = w.engine().events->events;
  auto it = std::find_if(ev.begin(), ev.end(), [](auto& e) { return e["type"] == "subtitle"; });
  ASSERT_NE(it, ev.end());
  EXPECT_EQ((*it)["clip"], "Line_3_2");
}

TEST_F(Subtitles, TheFirstOfTwoOverlappingLinesClosesThePanel) {
  TestWorld& w = *w_;
  SubTitleHandler::CallSubTitle("First", Clip("Line_3"));
  w.StepSeconds(1.0);
  SubTitleHandler::CallSubTitle("Second", Clip("Line_3"));
  EXPECT_EQ(w.Find("SubtitleText")->GetComponent<Text>()->text, "Second");
  // 2.95 s after the first call and 1.95 s after the second, so neither timer has run out.
  w.StepSeconds(1.95);
  EXPECT_TRUE(Shown());
  w.StepSeconds(0.1);  // 3 s after the first call
  EXPECT_FALSE(Shown());
  // The second call's own timer ends at 4 s, inside this wait. It finds the panel already closed
  // and must leave it so.
  w.StepSeconds(1.5);
  EXPECT_FALSE(Shown());
}

TEST_F(Subtitles, ALineByKeyShowsTheLocalizedTextOrTheMissingMarker) {
  PlaySubTitle("sub_rat", "World_4_9");
  EXPECT_EQ(w_->Find("SubtitleText")->GetComponent<Text>()->text, LocalizedValue("sub_rat"));
  // Without this check a missing key would give the marker on both sides of the comparison above,
  // and the test would pass for the wrong reason.
  EXPECT_NE(LocalizedValue("sub_rat"), "string not found");
  PlaySubTitle("sub_no_such_line", "World_4_9");
  EXPECT_EQ(w_->Find("SubtitleText")->GetComponent<Text>()->text, "string not found");
}
