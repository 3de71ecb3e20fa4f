/*
 * Gives tests environment variables and temporary directories that are undone when their object
 * ends, plus whole-file reads and writes in binary mode, so line endings stay untouched.
 */
#include "test_env.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

void setEnv(const char* key, const std::string& value) {
#ifdef _WIN32
  // Also updates the process environment that GetEnvironmentVariableW reads. An empty value
  // removes the variable, which the launcher treats the same as an empty one.
  _putenv_s(key, value.c_str());
#else
  ::setenv(key, value.c_str(), 1);
#endif
}

std::optional<std::string> getEnv(const char* key) {
  const char* v = std::getenv(key);
  if (!v) return std::nullopt;
  // Copied at once, because a later change to the environment may invalidate the pointer.
  return std::string(v);
}

// old_ is read in the initializer list, before the body overwrites the variable.
scopedEnv::scopedEnv(const char* key, const std::string& value) : key_(key), old_(getEnv(key)) {
  setEnv(key, value);
}

scopedEnv::~scopedEnv() {
  // A variable that was unset before is given an empty value: removed on Windows, present but
  // empty elsewhere.
  setEnv(key_, old_.value_or(""));
}

#ifdef _WIN32
scopedConfigHome::scopedConfigHome(const std::string& dir) : env_("APPDATA", dir) {}
#else
scopedConfigHome::scopedConfigHome(const std::string& dir) : env_("XDG_CONFIG_HOME", dir) {}
#endif

tempDir::tempDir() {
  static std::atomic<int> counter{0};
  auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  // The counter separates directories made by one process within the same clock tick.
  path_ = std::filesystem::temp_directory_path() /
          ("qlm-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(path_);
}

tempDir::~tempDir() {
  // The error_code form reports failure without throwing a filesystem error, which would end the
  // program from a destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeAll(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + p.string());
}
