// The outside services behind small interfaces. The local implementations keep their records
// in the player data folder; tests use the recording doubles.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class ProgressionStatus { Start, Complete, Fail };

class AnalyticsService {
 public:
  virtual ~AnalyticsService() = default;
  virtual void Initialize() = 0;
  virtual void ProgressionEvent(ProgressionStatus status, const std::string& name) = 0;
  virtual void ProgressionEvent(ProgressionStatus status, const std::string& name, int score) = 0;
  virtual void DesignEvent(const std::string& name) = 0;
};

class AchievementsService {
 public:
  virtual ~AchievementsService() = default;
  // Unlocks the configured identifier of an achievement ("ACH_05"); nothing is returned.
  virtual void Unlock(const std::string& achievement) = 0;
};

class SocialService {
 public:
  virtual ~SocialService() = default;
  virtual bool IsInitialized() const = 0;
  // The completion callback runs on the next frame; the visibility callback whenever the
  // window gains (true) or loses (false) focus.
  virtual void Init(std::function<void()> onInitialized, std::function<void(bool)> onVisibility) = 0;
  virtual void ActivateApp() = 0;
  virtual void Poll() = 0;                        // delivers due callbacks (each frame)
  virtual void VisibilityChanged(bool shown) = 0;  // from the window
};

class StoreReviewService {
 public:
  virtual ~StoreReviewService() = default;
  // Asks for a review ticket; the callback gets false on failure. Delivered on a later frame.
  virtual void RequestReview(std::function<void(bool ok)> done) = 0;
  virtual void LaunchReview(std::function<void()> done) = 0;
  virtual void Poll() = 0;
};

struct ServiceCall {
  std::string service;
  std::string what;
  std::string name;
  int score = 0;
  bool hasScore = false;
};

class Services {
 public:
  // recording: keep calls in memory only; otherwise write to files in dataFolder.
  Services(const std::string& dataFolder, const std::string& servicesConfig, bool recording);
  std::unique_ptr<AnalyticsService> analytics;
  std::unique_ptr<AchievementsService> achievements;
  std::unique_ptr<SocialService> social;
  std::unique_ptr<StoreReviewService> review;
  std::vector<ServiceCall> calls;  // every call, in order
  void Poll();
  // Configuration read from data/services.json.
  std::string AchievementId(const std::string& achievement) const;
  std::string Link(const std::string& name) const;
  bool reviewFails = false;  // tests: the review request completes with an error

 private:
  std::string configText_;
};
