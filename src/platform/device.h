// The device: player data folder, network reachability, opening web addresses, quitting.
#pragma once

#include <string>
#include <vector>

class Device {
 public:
  Device(std::string dataFolder, bool offline, bool dryRun);
  const std::string& persistentDataPath() const { return dataFolder_; }
  bool IsNetworkReachable() const;
  // Only http, https and mailto addresses; started with xdg-open without a shell.
  bool OpenURL(const std::string& url);
  static bool IsAllowedUrl(const std::string& url);
  void Quit();
  std::vector<std::string> openedUrls;  // what OpenURL accepted, for tests and reports
  bool offline;
  bool dryRun;  // record only, start nothing

 private:
  std::string dataFolder_;
};
