#pragma once

#include <filesystem>
#include <mutex>
#include <set>

// What a teardown on termination works from, shared by each platform's own
// teardown and by RemovedOnTermination.
namespace platform::detail {

struct RegisteredFolders {
  std::mutex lock;
  std::multiset<std::filesystem::path::string_type> paths;
};

// Never destroyed: a teardown may come while the process exits.
RegisteredFolders& registered_folders();

// Taken for good by the teardown or by the process's exit, whichever is first.
std::mutex& teardown_decided();

// An exit's hold on teardown_decided(), for std::atexit.
void hold_off_teardown();

}  // namespace platform::detail
