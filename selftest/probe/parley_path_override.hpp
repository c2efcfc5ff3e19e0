#pragma once

#include <string>

namespace selftest {

// Points the probe's parley_path() elsewhere for one scope. Outside every
// scope it names the child tool of the process tests.
class ScopedParleyPath {
 public:
  explicit ScopedParleyPath(std::string path);
  ScopedParleyPath(const ScopedParleyPath&) = delete;
  ScopedParleyPath& operator=(const ScopedParleyPath&) = delete;
  ~ScopedParleyPath();

 private:
  std::string saved_;
};

}  // namespace selftest
