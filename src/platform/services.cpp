/*
 * Implements the service interfaces locally. Requests are appended to the call list of the owning
 * Services, to which each service holds a reference; analytics and achievements also go to the
 * engine's event record and, when a folder is set, to files. Completion callbacks for social and
 * review are held until Services::Poll, so they do not run inside the call that passed them.
 * Achievement identifiers and links come from configuration text that is read once at construction
 * and parsed at each lookup.
 */
#include "platform/services.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine.h"
#include "platform/events.h"
#include "platform/log.h"

namespace {

using nlohmann::json;

const char* StatusName(ProgressionStatus s) {
  switch (s) {
    case ProgressionStatus::Start: return "Start";
    case ProgressionStatus::Complete: return "Complete";
    case ProgressionStatus::Fail: return "Fail";
  }
  return "?";
}

// Appends one compact JSON object per line, such as {"event":"Complete","name":"x","score":120}.
// An empty folder, as in recording mode, writes nothing.
void AppendLine(const std::string& folder, const std::string& file, const json& j) {
  if (folder.empty()) return;
  std::ofstream out(folder + "/" + file, std::ios::app);
  out << j.dump() << "\n";
}

// Without a current engine the event is dropped.
void RecordEvent(const std::string& type, json fields) {
  if (auto* e = Engine::CurrentOrNull()) e->events->Record(type, std::move(fields));
}

class LocalAnalytics : public AnalyticsService {
 public:
  LocalAnalytics(Services& s, std::string folder) : services_(s), folder_(std::move(folder)) {}
  void Initialize() override { services_.calls.push_back({"analytics", "Initialize", "", 0, false}); }
  void ProgressionEvent(ProgressionStatus status, const std::string& name) override {
    Send(status, name, 0, false);
  }
  void ProgressionEvent(ProgressionStatus status, const std::string& name, int score) override {
    Send(status, name, score, true);
  }
  void DesignEvent(const std::string& name) override {
    services_.calls.push_back({"analytics", "Design", name, 0, false});
    json j = {{"event", "Design"}, {"name", name}};
    AppendLine(folder_, "analytics.jsonl", j);
    RecordEvent("analytics", j);
  }

 private:
  // hasScore tells a score of 0 from no score: in the second case the JSON has no "score" field at
  // all.
  void Send(ProgressionStatus status, const std::string& name, int score, bool hasScore) {
    services_.calls.push_back({"analytics", StatusName(status), name, score, hasScore});
    json j = {{"event", StatusName(status)}, {"name", name}};
    if (hasScore) j["score"] = score;
    AppendLine(folder_, "analytics.jsonl", j);
    RecordEvent("analytics", j);
  }
  Services& services_;
  std::string folder_;
};

class LocalAchievements : public AchievementsService {
 public:
  LocalAchievements(Services& s, std::string folder) : services_(s), folder_(std::move(folder)) {}
  // The call and the event are recorded before the folder check, so they happen in recording mode
  // and on repeated unlocks as well. The event carries the caller's name, the call list and the
  // file the configured identifier.
  void Unlock(const std::string& achievement) override {
    std::string id = services_.AchievementId(achievement);
    services_.calls.push_back({"achievements", "Unlock", id, 0, false});
    RecordEvent("achievement", {{"id", achievement}});
    if (folder_.empty()) return;
    std::string path = folder_ + "/achievements.json";
    json list = json::array();
    // A missing file leaves the empty array in place. Text that does not parse, or is not an
    // array, is also replaced by one, so push_back below has an array to work on.
    if (std::ifstream in(path); in) {
      try {
        in >> list;
      } catch (...) {
        list = json::array();
      }
      if (!list.is_array()) list = json::array();
    }
    // An identifier already listed leaves the file untouched, so each is added once.
    for (auto& e : list)
      if (e == id) return;
    list.push_back(id);
    std::string tmp = path + ".tmp";
    {
      // The enclosing block closes the stream, and so flushes it, before the rename puts the new
      // list in place of the old.
      std::ofstream out(tmp, std::ios::trunc);
      out << list.dump(2) << "\n";
    }
    // With an error code the rename reports failure without throwing, and Unlock returns normally.
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
  }

 private:
  Services& services_;
  std::string folder_;
};

class LocalSocial : public SocialService {
 public:
  explicit LocalSocial(Services& s) : services_(s) {}
  bool IsInitialized() const override { return initialized_; }
  // IsInitialized does not change here, only in the next Poll. A second Init before that replaces
  // both callbacks.
  void Init(std::function<void()> done, std::function<void(bool)> visibility) override {
    services_.calls.push_back({"social", "Init", "", 0, false});
    pendingInit_ = std::move(done);
    visibility_ = std::move(visibility);
    initRequested_ = true;
  }
  void ActivateApp() override { services_.calls.push_back({"social", "ActivateApp", "", 0, false}); }
  void Poll() override {
    if (!initRequested_) return;
    initRequested_ = false;
    // Set before the callback runs, so the callback already sees IsInitialized as true.
    initialized_ = true;
    if (pendingInit_) {
      // The member is emptied before the call, so a callback that calls Init again leaves a new
      // request for the next Poll instead of having it wiped.
      auto f = std::move(pendingInit_);
      pendingInit_ = nullptr;
      f();
    }
  }
  // Runs the callback directly, not through Poll; before Init there is none and the change is
  // ignored.
  void VisibilityChanged(bool shown) override {
    if (visibility_) visibility_(shown);
  }

 private:
  Services& services_;
  bool initialized_ = false;
  bool initRequested_ = false;
  std::function<void()> pendingInit_;
  std::function<void(bool)> visibility_;
};

class LocalReview : public StoreReviewService {
 public:
  explicit LocalReview(Services& s) : services_(s) {}
  void RequestReview(std::function<void(bool)> done) override {
    services_.calls.push_back({"review", "Request", "", 0, false});
    pendingRequest_ = std::move(done);
  }
  void LaunchReview(std::function<void()> done) override {
    services_.calls.push_back({"review", "Launch", "", 0, false});
    Log::Info("store review: the review flow was shown");
    pendingLaunch_ = std::move(done);
  }
  // Delivers at most one callback per call, the request first. If the request's callback calls
  // LaunchReview, the launch completes on the following Poll.
  void Poll() override {
    if (pendingRequest_) {
      auto f = std::move(pendingRequest_);
      pendingRequest_ = nullptr;
      // The flag is read at delivery, so setting it after RequestReview but before Poll still
      // makes the request fail.
      f(!services_.reviewFails);
    } else if (pendingLaunch_) {
      auto f = std::move(pendingLaunch_);
      pendingLaunch_ = nullptr;
      f();
    }
  }

 private:
  Services& services_;
  std::function<void(bool)> pendingRequest_;
  std::function<void()> pendingLaunch_;
};

}  // namespace

Services::Services(const std::string& folder, const std::string& configFile, bool recording) {
  // An empty folder is what switches off file output in the services below.
  std::string f = recording ? "" : folder;
  analytics = std::make_unique<LocalAnalytics>(*this, f);
  achievements = std::make_unique<LocalAchievements>(*this, f);
  social = std::make_unique<LocalSocial>(*this);
  review = std::make_unique<LocalReview>(*this);
  if (!configFile.empty()) {
    // A file that cannot be opened leaves the text empty, which ParseConfig treats as an empty
    // configuration.
    std::ifstream in(configFile);
    std::stringstream ss;
    ss << in.rdbuf();
    configText_ = ss.str();
  }
}

void Services::Poll() {
  social->Poll();
  review->Poll();
}

// Falls back to an empty object on empty or malformed text. Valid JSON that is not an object needs
// no case here, as contains is false for it.
static json ParseConfig(const std::string& text) {
  if (text.empty()) return json::object();
  try {
    return json::parse(text);
  } catch (...) {
    return json::object();
  }
}

std::string Services::AchievementId(const std::string& achievement) const {
  json c = ParseConfig(configText_);
  // The order of the tests matters: each level is known to be an object holding the key before it
  // is indexed. An achievement with no string configured keeps its own name, so "ACH_05" unlocks
  // as "ACH_05".
  if (c.contains("achievements") && c["achievements"].is_object() &&
      c["achievements"].contains(achievement) && c["achievements"][achievement].is_string())
    return c["achievements"][achievement].get<std::string>();
  return achievement;
}

// Unlike AchievementId, an unconfigured name gives an empty string, not the name itself.
std::string Services::Link(const std::string& name) const {
  json c = ParseConfig(configText_);
  if (c.contains("links") && c["links"].is_object() && c["links"].contains(name) &&
      c["links"][name].is_string())
    return c["links"][name].get<std::string>();
  return "";
}
