#pragma once

#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace selftest {

// Gives the process exactly these environment entries for one scope, then
// puts the previous block back. Nothing may call setenv meanwhile.
class ScopedEnviron {
 public:
  explicit ScopedEnviron(std::vector<std::string> entries) : entries_(std::move(entries)), saved_(environ) {
    for (auto& entry : entries_) pointers_.push_back(entry.data());
    pointers_.push_back(nullptr);
    environ = pointers_.data();
  }
  ScopedEnviron(const ScopedEnviron&) = delete;
  ScopedEnviron& operator=(const ScopedEnviron&) = delete;
  ~ScopedEnviron() { environ = saved_; }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
  char** saved_;
};

}  // namespace selftest
