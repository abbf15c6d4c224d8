/*
 * Answers questions about the machine and passes requests on to it: whether a network is up,
 * opening an address in the desktop's handler, and quitting. OpenURL checks each address with
 * IsAllowedUrl before it records or starts anything. Quit just raises a flag on the current engine
 * and does nothing when there is none.
 */
#include "platform/device.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <spawn.h>
#include <sys/wait.h>

#include "platform/engine.h"
#include "platform/log.h"

extern char** environ;

Device::Device(std::string folder, bool off, bool dry)
    : offline(off), dryRun(dry), dataFolder_(std::move(folder)) {}

// True when an interface other than loopback is up and running. Nothing is sent, so it does not
// show that a given server can be reached.
bool Device::IsNetworkReachable() const {
  if (offline) return false;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool up = false;
  for (ifaddrs* a = list; a && !up; a = a->ifa_next) {
    if (!a->ifa_addr) continue;
    bool running = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
    up = running && !(a->ifa_flags & IFF_LOOPBACK);
  }
  freeifaddrs(list);
  return up;
}

bool Device::IsAllowedUrl(const std::string& url) {
  auto starts = [&](const char* p) { return url.rfind(p, 0) == 0; };
  if (!(starts("https://") || starts("http://") || starts("mailto:"))) return false;
  // Read as unsigned, because bytes above 0x7f would be negative in a signed char and fail the
  // test for control characters.
  for (unsigned char c : url)
    if (c < 0x21 || c == 0x7f) return false;  // no spaces or control characters
  return url.size() < 2048;
}

bool Device::OpenURL(const std::string& url) {
  if (!IsAllowedUrl(url)) {
    Log::Error("refused to open \"" + url + "\": only http, https and mailto addresses");
    return false;
  }
  // Recorded before the start is tried, so the list also holds addresses of dry runs and of failed
  // starts.
  openedUrls.push_back(url);
  if (dryRun) return true;
  // Started directly, never through a shell, so the address cannot become a command.
  pid_t pid = 0;
  std::string prog = "xdg-open";
  char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
  // The call returns 0 once the program is started and does not wait for it, so true does not mean
  // that a page was shown.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    Log::Error("cannot start xdg-open for " + url);
    return false;
  }
  return true;
}

void Device::Quit() {
  if (auto* e = Engine::CurrentOrNull()) e->quitRequested = true;
}
