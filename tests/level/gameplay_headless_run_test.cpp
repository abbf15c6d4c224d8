// Fixture levels played headless from start to end through `shellwalk run`: the report's
// outcome, stars, scroll and turtle fields.
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "support/harness.h"

namespace {

// Starts the built program as a separate process, reads its standard output to the end and parses
// it as the JSON report that the table test checks. A failed start or broken output gives a
// discarded value instead of an exception, which the is_object check then catches.
nlohmann::json RunLevel(const std::string& level, const std::string& script = "") {
  std::string cmd = std::string(SHELLWALK_BINARY) + " run --level " + level + " --content " +
                    SHELLWALK_TEST_FIXTURES;
  if (!script.empty()) cmd += " --script " + script;
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return nlohmann::json::parse(out, nullptr, false);
}

}  // namespace

TEST(HeadlessRun, AFixtureLevelIsPlayedFromStartToItsEnd) {
  TempDir dir;
  std::string tapScroll = dir.path() + "/tap_scroll.json";
  // The stream is a temporary, so the file is closed at the end of this statement and complete
  // before the child process reads it.
  std::ofstream(tapScroll) << R"({"steps": [{"at": 1.0, "tap": "Scroll"}]})";
  struct Case {
    const char* level;
    std::string script;
    const char* outcome;
    int stars;
    bool scroll;
    bool dead;
  };
  // The first two rows play the same level and differ only in the tap at 1.0 s, so the scroll must
  // not affect the stars or the outcome.
  const Case cases[] = {
      {"World_1/1", tapScroll, "won", 3, true, false},
      {"World_1/1", "", "won", 3, false, false},
      {"World_1/2", "", "exit-without-stars", 2, false, false},
      {"World_1/3", "", "died", 1, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + (c.script.empty() ? "" : " with a tap on the scroll"));
    nlohmann::json r = RunLevel(c.level, c.script);
    ASSERT_TRUE(r.is_object());
    EXPECT_EQ(r["level"], c.level);
    EXPECT_EQ(r["screen"], "World_1");
    EXPECT_EQ(r["outcome"], c.outcome);
    EXPECT_EQ(r["stars"], c.stars);
    EXPECT_EQ(r["scroll"], c.scroll);
    EXPECT_EQ(r["errors"], nlohmann::json::array());
    const auto& t = r["turtle"];
    ASSERT_TRUE(t.is_object());
    EXPECT_EQ(t["starCount"], c.stars);
    // Reaching the exit counts even with two stars, so only the death row expects false.
    EXPECT_EQ(t["isExit"], !c.dead);
    EXPECT_EQ(t["isTurtleDead"], c.dead);
    EXPECT_EQ(t["turtleSpeed"], 0.0);
    EXPECT_TRUE(t["position"].is_array());
    EXPECT_LT(r["gameTime"].get<double>(), 30) << "the run ends a second after the result panel";
  }
}
