#include "settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "address_space_cap.h"
#include "ascii.h"
#include "platform.h"
#include "test_env.h"

using namespace settings;

namespace {

namespace fs = std::filesystem;

// Settings live in a fresh configuration folder for each test.
class ConfigStore : public ::testing::Test {
 protected:
  tempDir dir;
  scopedConfigHome home{dir.str()};
  fs::path file() const { return dir.path() / "Quellmar" / "config.json"; }
  void store(const std::string& bytes) {
    fs::create_directories(file().parent_path());
    writeAll(file(), bytes);
  }
  // The names in the settings folder besides config.json: temporary files left behind.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(file().parent_path()))
      if (e.path().filename() != "config.json") names.push_back(e.path().filename().string());
    return names;
  }
};

const config kDefault{};

}  // namespace

void PrintTo(const config& c, std::ostream* os) {
  *os << settings::encodeConfig(c);
}

namespace {

TEST(ConfigFormat, DefaultRecordIsWrittenExactly) {
  EXPECT_EQ(settings::encodeConfig(kDefault),
            "{\n"
            "  \"server\": \"\",\n"
            "  \"remember\": false,\n"
            "  \"fullscreen\": false,\n"
            "  \"quality\": \"best\",\n"
            "  \"display\": \"fit\",\n"
            "  \"closeOnPlay\": true\n"
            "}");
}

TEST(ConfigFormat, UsernameOnlyWhenRememberedAndTextsEscaped) {
  settings::config c;
  c.Server = "a&b<c>d\xE2\x80\xA8\xE2\x80\xA9\"\\";
  c.Remember = true;
  c.Username = "Đạt\xFF";
  c.Fullscreen = true;
  c.Quality = "high8x8";
  c.Display = "sharp";
  c.CloseOnPlay = false;
  EXPECT_EQ(settings::encodeConfig(c),
            "{\n"
            "  \"server\": \"a\\u0026b\\u003cc\\u003ed\\u2028\\u2029\\\"\\\\\",\n"
            "  \"remember\": true,\n"
            "  \"username\": \"Đạt\xEF\xBF\xBD\",\n"
            "  \"fullscreen\": true,\n"
            "  \"quality\": \"high8x8\",\n"
            "  \"display\": \"sharp\",\n"
            "  \"closeOnPlay\": false\n"
            "}");
  c.Username = "";
  EXPECT_EQ(settings::encodeConfig(c).find("username"), std::string::npos);
}

TEST(ConfigFormat, ReaderRulesAndInvariants) {
  struct loadCase {
    std::string bytes;
    config want;
  };
  auto with = [](auto fill) {
    settings::config c;
    fill(c);
    return c;
  };
  const loadCase cases[] = {
      {"", kDefault},
      {"{}", kDefault},
      {R"({"closeOnPlay":false})", with([](config& c) { c.CloseOnPlay = false; })},
      {R"({"quality":"High","display":""})", kDefault},
      {R"({"quality":"high","display":"auto"})",
       with([](config& c) { c.Quality = "high", c.Display = "auto"; })},
      {R"({"remember":false,"username":"an"})", kDefault},
      {R"({"REMEMBER":true,"UserName":"an"})",
       with([](config& c) { c.Remember = true, c.Username = "an"; })},
      {"{\"server\":\"  10.0.0.5:8080\\r\\n\"}",
       with([](config& c) { c.Server = "10.0.0.5:8080"; })},
      {R"({"server":"a few words"})", with([](config& c) { c.Server = "a few words"; })},
      {R"({"server":"a\u0026b"})", with([](config& c) { c.Server = "a&b"; })},
      {R"({"server":"x","fullscreen":true,})", kDefault},
      {R"({"server":5,"fullscreen":"yes","closeOnPlay":null,"display":"stretch"})",
       with([](config& c) { c.Display = "stretch"; })},
      {R"([{"server":"x"}])", kDefault},
      {"null", kDefault},
      // a file saved by an editor that adds a byte order mark keeps its settings
      {"\xEF\xBB\xBF{\"server\":\"x\"}", with([](config& c) { c.Server = "x"; })},
  };
  for (const loadCase& c : cases) EXPECT_EQ(settings::decodeConfig(c.bytes), c.want) << c.bytes;
}

TEST_F(ConfigStore, MissingFileGivesDefaults) {
  EXPECT_EQ(settings::loadConfig(), kDefault);
}

TEST_F(ConfigStore, SaveThenLoadRoundTripsAndLeavesNoTemporaryFile) {
  settings::config c;
  c.Server = "[::1]:9000";
  c.Remember = true;
  c.Username = "người chơi";
  c.Quality = "medium";
  settings::saveConfig(c);
  EXPECT_EQ(settings::loadConfig(), c);
  EXPECT_EQ(readAll(file()), settings::encodeConfig(c));
  EXPECT_TRUE(leftovers().empty());

  c.Remember = false;  // the name goes with the flag
  saveConfig(c);
  EXPECT_EQ(readAll(file()).find("người"), std::string::npos);
}

TEST_F(ConfigStore, HostileFilesLoadWithoutCrashing) {
  const std::string cases[] = {
      std::string(300'000, '{'),
      "{\"x\":" + std::string(300'000, '[') + std::string(300'000, ']') + ",\"server\":\"ok\"}",
      "{\"server\":\"" + std::string(1'000'000, 'x') + "\"}",
      std::string("\0\0\0\0", 4),
      "\"just a text\"",
  };
  for (const std::string& bytes : cases) {
    store(bytes);
    settings::config c = settings::loadConfig();
    EXPECT_EQ(c.Quality, "best");
    EXPECT_TRUE(c.CloseOnPlay);
  }
  store(cases[1]);
  EXPECT_EQ(settings::loadConfig().Server, "ok");
}

TEST_F(ConfigStore, UnreadableFileGivesDefaults) {
  fs::create_directories(file());  // a folder where the file belongs
  EXPECT_EQ(settings::loadConfig(), kDefault);
}

TEST_F(ConfigStore, FilesOverOneMebibyteGiveDefaults) {
  // Spaces after the record keep it valid at any length.
  const std::string record = R"({"server":"x"})";
  struct sizeCase {
    size_t size;
    std::string server;
  };
  for (const sizeCase& c :
       {sizeCase{settings::kConfigMaxBytes, "x"}, sizeCase{settings::kConfigMaxBytes + 1, ""}}) {
    store(record + std::string(c.size - record.size(), ' '));
    EXPECT_EQ(settings::loadConfig().Server, c.server) << c.size;
  }
}

TEST_F(ConfigStore, HugeFileGivesDefaultsQuicklyWithoutReadingItAll) {
  store(R"({"server":"x"})");
  fs::resize_file(file(), 6ull << 30);  // sparse: no disk space
  addressSpaceCap cap(256u << 20);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(settings::loadConfig(), kDefault);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(ConfigStore, FailedSavesLeaveTheOldFile) {
  settings::config old;
  old.Server = "old:1";
  settings::saveConfig(old);
  fs::remove(file());
  fs::create_directories(file());  // the rename cannot replace a folder
  settings::config next;
  next.Server = "new:2";
  settings::saveConfig(next);
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_TRUE(leftovers().empty());  // the save took its temporary file with it
  fs::remove_all(file());

  // The settings folder cannot be made: a file stands in its place.
  fs::remove_all(dir.path() / "Quellmar");
  writeAll(dir.path() / "Quellmar", "not a folder");
  saveConfig(next);
  EXPECT_EQ(readAll(dir.path() / "Quellmar"), "not a folder");
}

TEST_F(ConfigStore, LeftoversOfCrashedSavesAreSkippedAndKept) {
  // Temporary files of crashed launchers: the old shared name, and the names this process's first
  // saves take (a process of a test case of its own), as a crashed launcher with the same process
  // id would have left them.
  fs::create_directories(file().parent_path());
  std::vector<fs::path> stale = {file().string() + ".tmp"};
  for (int n = 0; n < 3; ++n)
    stale.push_back(file().string() + "." + std::to_string(platform::processId()) + "." +
                    std::to_string(n) + ".tmp");
  for (const fs::path& p : stale) writeAll(p, "{\"server\":\"half");
  settings::config c;
  c.Server = "new:1";
  settings::saveConfig(c);
  EXPECT_EQ(settings::loadConfig(), c);
  for (const fs::path& p : stale) EXPECT_EQ(readAll(p), "{\"server\":\"half") << p;
  EXPECT_EQ(leftovers().size(), stale.size());
}

// The three variables any platform's rule might read, set for the life of the object.
struct configEnv {
  scopedEnv appData, xdg, home;
  configEnv(const char* a, const char* x, const char* h)
      : appData("APPDATA", a), xdg("XDG_CONFIG_HOME", x), home("HOME", h) {}
};

TEST(ConfigFolder, FollowsThePlatformsRule) {
  struct folderCase {
    const char *appData, *xdg, *home;
    const char* want;  // the settings folder; empty when there is none
  };
#ifdef _WIN32
  // Only "APPDATA" counts; without an absolute one the system's roaming folder is asked.
  const char* const kRoaming = "?";
  const folderCase cases[] = {
      {"C:\\Users\\an\\AppData\\Roaming", "", "", "C:\\Users\\an\\AppData\\Roaming\\Quellmar"},
      {"C:/Users/an/Roaming/", "C:\\x", "C:\\h", "C:\\Users\\an\\Roaming\\Quellmar"},
      {"\\\\host\\share\\an", "", "", "\\\\host\\share\\an\\Quellmar"},
      {"", "", "", kRoaming},
      {"", "C:\\xdg", "C:\\home", kRoaming},
      {"Roaming", "", "", kRoaming},
      {"C:Roaming", "", "", kRoaming},
      {"\\Roaming", "", "", kRoaming},
  };
#else
  // XDG Base Directory: a relative value is ignored, as if unset; "APPDATA" means nothing here.
  const char* const kRoaming = nullptr;
  const folderCase cases[] = {
      {"", "/cfg", "/home/an", "/cfg/Quellmar"},
      {"", "/cfg/", "", "/cfg/Quellmar"},
      {"", "", "/home/an", "/home/an/.config/Quellmar"},
      {"", "cfg", "/home/an/", "/home/an/.config/Quellmar"},
      {"/appdata", "", "/", "/.config/Quellmar"},
      {"/appdata", "", "", ""},
      {"", "cfg", "home/an", ""},
      {"", "./cfg", "~", ""},
  };
#endif
  for (const folderCase& c : cases) {
    SCOPED_TRACE(std::string("APPDATA=") + c.appData + " XDG_CONFIG_HOME=" + c.xdg +
                 " HOME=" + c.home);
    configEnv env(c.appData, c.xdg, c.home);
    const outcome<std::string> found = settings::findConfigDir();
    const std::string dir = settings::configDir();
    if (kRoaming && c.want == kRoaming) {
      // Wherever the system keeps it, an absolute folder of the usual shape.
      EXPECT_TRUE(paths::isAbsolute(paths::style::windows, dir)) << dir;
      const std::string tail = "\\AppData\\Roaming\\Quellmar";
      EXPECT_TRUE(dir.size() > tail.size() &&
                  ascii::equalFold(dir.substr(dir.size() - tail.size()), tail))
          << dir;
    } else {
      EXPECT_EQ(dir, c.want);
    }
    EXPECT_EQ(found.value.value_or(""), dir);
    if (dir.empty()) {
      ASSERT_TRUE(found.err);
      EXPECT_EQ(found.err->isUser(), false);
      EXPECT_NE(found.err->text().find("XDG_CONFIG_HOME"), std::string::npos) << found.err->text();
      EXPECT_NE(found.err->text().find(" and HOME "), std::string::npos) << found.err->text();
      EXPECT_EQ(settings::configPath(), "");
      EXPECT_EQ(settings::playerLogPath(), "");
    } else {
      EXPECT_EQ(settings::configPath(), paths::join(platform::pathStyle(), {dir, "config.json"}));
      EXPECT_EQ(settings::playerLogPath(), paths::join(platform::pathStyle(), {dir, "ruffle.log"}));
    }
  }
}

#ifndef _WIN32
// Without a home the launcher keeps no settings, and above all writes none into the folder it was
// started from, nor reads a file from there.
TEST(ConfigFolder, WithoutAHomeNothingIsReadOrWrittenHere) {
  tempDir dir;
  configEnv env("", "", "");
  fs::create_directories(dir.path() / "Quellmar");
  settings::config here;
  here.Server = "here:1";
  writeAll(dir.path() / "Quellmar" / "config.json", settings::encodeConfig(here));
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  const settings::config loaded = settings::loadConfig();
  settings::config c;
  c.Server = "new:1";
  settings::saveConfig(c);
  fs::current_path(before);
  EXPECT_EQ(loaded, kDefault);
  EXPECT_EQ(readAll(dir.path() / "Quellmar" / "config.json"), settings::encodeConfig(here));
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"Quellmar", "config.json"}));
}
#endif

TEST_F(ConfigStore, ConcurrencySavesNeverInterleave) {
  std::vector<settings::config> records;
  for (int i = 0; i < 4; ++i) {
    settings::config c;
    c.Server = std::string(static_cast<size_t>(1000 * (i + 1)), static_cast<char>('a' + i));
    c.Remember = i % 2 == 0;
    c.Username = c.Remember ? "user" + std::to_string(i) : "";
    records.push_back(c);
  }
  settings::saveConfig(records[0]);
  std::atomic<bool> done{false};
  std::atomic<int> broken{0};
  std::thread reader([&] {
    while (!done) {
      // Every read sees one whole record: never an empty, truncated or mixed file.
      settings::config got = settings::loadConfig();
      bool whole = false;
      for (const config& r : records) whole = whole || got == r;
      if (!whole) ++broken;
    }
  });
  std::vector<std::thread> writers;
  for (const config& r : records)
    writers.emplace_back([&r] {
      for (int i = 0; i < 50; ++i) saveConfig(r);
    });
  for (auto& t : writers) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(broken, 0);
  std::string last = readAll(file());
  bool whole = false;
  for (const config& r : records) whole = whole || last == encodeConfig(r);
  EXPECT_TRUE(whole);
}

}  // namespace
