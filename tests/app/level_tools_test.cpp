// The level designer's tools run as the program: `verify` with its tolerance window and the
// achievement scripts, and `render` drawing a level without a window.
#include <SDL2/SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/harness.h"

namespace fs = std::filesystem;

namespace {

// What one run of the program left behind. The code stays -1 when it could not be started or did
// not exit normally, a value that no test here expects.
struct Result {
  int code = -1;
  std::string out;
};

Result Shellwalk(const std::string& args) {
  Result r;
  // Standard error is joined to standard output, so a test can search for a message without
  // knowing which stream carries it. The shell splits args at spaces, so paths in it must contain
  // none.
  std::string cmd = std::string(SHELLWALK_BINARY) + " " + args + " 2>&1";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    // pclose returns a wait status, not the exit code; a run ended by a signal has no exit code to
    // unpack.
    int status = pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return r;
}

void Write(const std::string& file, const std::string& text) {
  fs::create_directories(fs::path(file).parent_path());
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // program reads it.
  std::ofstream(file) << text;
}

}  // namespace

// World_1/5's bridge must be down before about 7.9 s: a tap at 7.85 s wins, but only just.
TEST(VerifyTolerance, ReportsTheWindowAndTheStepThatBreaksIt) {
  TempDir content;
  Write(content.path() + "/solutions/World_1/5.json",
        R"({"steps": [{"at": 7.85, "tap": "WoodenBridge"}, {"at": 9.0, "tap": "Scroll"},
                      {"at": 22.5, "tap": "GateLever"}]})");
  std::string base = "verify --content " + content.path() + " --level World_1/5";

  // The same script is judged three times: it passes as written and when moved by one frame, but
  // not by six, so only the tolerance decides the outcome.
  Result plain = Shellwalk(base);
  EXPECT_EQ(plain.code, 0) << plain.out;

  Result tight = Shellwalk(base + " --tolerance 6");
  EXPECT_EQ(tight.code, 1) << tight.out;
  // The searched texts stop before the measured frame counts, so the test fixes the failing step
  // and its direction, later rather than earlier, but not the exact limit.
  EXPECT_NE(tight.out.find("World_1/5: FAILED (tolerance ±"), std::string::npos) << tight.out;
  EXPECT_NE(tight.out.find("step 1 (tap WoodenBridge at 7.85 s) fails when moved by +"),
            std::string::npos)
      << tight.out;

  Result loose = Shellwalk(base + " --tolerance 1");
  EXPECT_EQ(loose.code, 0) << loose.out;
  EXPECT_NE(loose.out.find("World_1/5: ok (±1 frames)"), std::string::npos) << loose.out;
}

TEST(VerifyTolerance, ASolutionTappingNothingOrTheInterfaceFails) {
  struct Case {
    const char* level;
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      {"World_1/5",
       R"({"steps": [{"at": 2.5, "tap": "WoodenBridge"}, {"at": 5.0, "tap": "Scroll"},
                     {"at": 22.5, "tap": "GateLever"}, {"at": 23, "tap": "NoSuchThing"}]})",
       "no object named \"NoSuchThing\""},
      // World_1/3 won with a hold given as a world point that is really the fast-walk button.
      {"World_1/3",
       R"({"steps": [{"at": 0.8, "tap": "StoneFall"}, {"at": 1.8, "tap": "StoneFall"},
                     {"at": 3.0, "tap": "Scroll"}, {"at": 16.0, "tap": "GateLever"},
                     {"at": 18.5, "click": "OkButton"},
                     {"at": 19.5, "hold": [1.727, 4.364], "for": 3.0}]})",
       "lands on an interface element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // Each case gets its own content directory, so no solution from an earlier case can be picked
    // up.
    TempDir content;
    Write(content.path() + "/solutions/" + c.level + ".json", c.script);
    Result r = Shellwalk("verify --content " + content.path() + " --level " + std::string(c.level));
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
  }
}

TEST(AchievementScripts, PassOnlyWhenARunUnlocksTheAchievement) {
  struct Case {
    const char* name;
    const char* script;
    int code;
    const char* expected;
  };
  // The common tail of the scripts below: a bare "runs" member, without the outer braces. The part
  // before it must therefore end in a comma.
  const char* losesAStar =
      R"("runs": [{"level": "World_1/4", "steps": [{"at": 0.8, "tap": "WebDropper"}],
                   "seconds": 12}])";
  // The first two cases play the same run and differ only in the starting StarLoss, so the saved
  // count decides whether the achievement unlocks. The last two have a wrongly shaped member and
  // must fail with a message that names it.
  const Case cases[] = {
      {"ACH_08", R"("settings": {"ints": {"StarLoss": 19}}, )", 0, "ACH_08: ok"},
      {"ACH_08", R"("settings": {"ints": {"StarLoss": 3}}, )", 1,
       "ACH_08: FAILED (no run unlocked ACH_08)"},
      {"ACH_08", R"("settings": {"ints": 19}, )", 1, "\"settings\" must be"},
      {"ACH_08", R"("save": {"names": 3}, )", 1, "\"save\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TempDir content;
    // Joins the pieces into one object; the first case becomes {"settings": {"ints": {"StarLoss":
    // 19}}, "runs": [...]}.
    Write(content.path() + "/solutions/achievements/" + c.name + ".json",
          std::string("{") + c.script + losesAStar + "}");
    Result r = Shellwalk("verify --content " + content.path() + " --achievement " + c.name);
    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
  }
}

TEST(Render, DrawsALevelIntoAPictureWithoutAWindow) {
  TempDir dir;
  std::string png = dir.path() + "/level.png";
  Result r = Shellwalk("render --level World_1/5 --size 320x180 " + png);
  // Stops here on failure, since the checks below need the picture.
  ASSERT_EQ(r.code, 0) << r.out;
  SDL_Surface* loaded = IMG_Load(png.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  // The loaded format depends on the picture file. Converting to a format of four bytes per pixel
  // lets the loop read each pixel as one Uint32.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 320);
  EXPECT_EQ(s->h, 180);
  // Rows are reached through pitch because they may be padded beyond width times four. The mask
  // drops the unused top byte, so that it cannot make equal colours count as different.
  std::set<Uint32> colours;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      colours.insert(
          *reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4) &
          0xFFFFFF);
  SDL_FreeSurface(s);
  EXPECT_GT(colours.size(), 50u);  // backdrop, ground, turtle, interface: not a blank picture

  // An unknown level gives 2, distinct from the 1 that a failed verify returns.
  Result bad = Shellwalk("render --level World_9/1 " + png);
  EXPECT_EQ(bad.code, 2) << bad.out;
}

TEST(AchievementScripts, CheckNamesTheRunThatIsWrong) {
  TempDir content;
  std::string dir = content.path() + "/solutions/achievements/";
  Write(dir + "ACH_08.json", R"({"settings": {"ints": {"StarLoss": 19}},
      "runs": [{"level": "World_1/4", "steps": [{"at": 0.8, "tap": "WebDropper"}]}]})");
  // Run 1 is valid, while runs 2 and 3 are each wrong in their own way. Expecting both messages
  // shows that runs are counted from 1 and that the check goes on after the first error.
  Write(dir + "ACH_09.json", R"({"runs": [{"level": "World_1/4"}, {"level": "World_9/1"},
      {"screen": "MainMenu", "script": "solutions/World_8/10.json"}]})");
  // The valid script also shows that "seconds" may be left out of a run.
  Result good = Shellwalk("check " + dir + "ACH_08.json");
  EXPECT_EQ(good.code, 0) << good.out;
  Result bad = Shellwalk("check " + dir + "ACH_09.json");
  EXPECT_EQ(bad.code, 1) << bad.out;
  EXPECT_NE(bad.out.find("ACH_09.json: run 2: \"level\" takes World_W/L"), std::string::npos)
      << bad.out;
  EXPECT_NE(bad.out.find("run 3: no script solutions/World_8/10.json"), std::string::npos)
      << bad.out;
}
