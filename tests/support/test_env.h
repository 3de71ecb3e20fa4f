// Environment variables and temporary folders for tests, on every platform the tests run on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

void setEnv(const char* key, const std::string& value);
std::optional<std::string> getEnv(const char* key);

// Sets a variable for the life of the object, then restores it.
class scopedEnv {
 public:
  scopedEnv(const char* key, const std::string& value);
  ~scopedEnv();

 private:
  const char* key_;
  std::optional<std::string> old_;
};

// Points the platform's per-user configuration folder at `dir` for the life of the object, so
// that the settings folder is dir/Quellmar: "APPDATA" on Windows, XDG_CONFIG_HOME elsewhere.
class scopedConfigHome {
 public:
  explicit scopedConfigHome(const std::string& dir);

 private:
  scopedEnv env_;
};

// A fresh folder, removed with everything in it at the end of the test.
class tempDir {
 public:
  tempDir();
  ~tempDir();
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

std::string readAll(const std::filesystem::path& p);
void writeAll(const std::filesystem::path& p, const std::string& bytes);
