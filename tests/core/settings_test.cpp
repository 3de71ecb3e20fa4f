#include "settings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "address_space_cap.h"
#include "ascii.h"
#include "launch_player_log.h"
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

const record kDefault{};

}  // namespace

void PrintTo(const record& c, std::ostream* os) {
  *os << settings::encode(c);
}

namespace {

TEST(ConfigFormat, DefaultRecordIsWrittenExactly) {
  EXPECT_EQ(settings::encode(kDefault),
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
  settings::record c;
  c.server = "a&b<c>d\xE2\x80\xA8\xE2\x80\xA9\"\\";
  c.remember = true;
  c.username = "Đạt\xFF";
  c.fullscreen = true;
  c.quality = "high8x8";
  c.display = "sharp";
  c.closeOnPlay = false;
  EXPECT_EQ(settings::encode(c),
            "{\n"
            "  \"server\": \"a\\u0026b\\u003cc\\u003ed\\u2028\\u2029\\\"\\\\\",\n"
            "  \"remember\": true,\n"
            "  \"username\": \"Đạt\xEF\xBF\xBD\",\n"
            "  \"fullscreen\": true,\n"
            "  \"quality\": \"high8x8\",\n"
            "  \"display\": \"sharp\",\n"
            "  \"closeOnPlay\": false\n"
            "}");
  c.username = "";
  EXPECT_EQ(settings::encode(c).find("username"), std::string::npos);
}

TEST(ConfigFormat, ReaderRulesAndInvariants) {
  struct loadCase {
    std::string bytes;
    record want;
  };
  auto with = [](auto fill) {
    settings::record c;
    fill(c);
    return c;
  };
  const loadCase cases[] = {
      {"", kDefault},
      {"{}", kDefault},
      {R"({"closeOnPlay":false})", with([](record& c) { c.closeOnPlay = false; })},
      {R"({"quality":"High","display":""})", kDefault},
      {R"({"quality":"high","display":"auto"})",
       with([](record& c) { c.quality = "high", c.display = "auto"; })},
      {R"({"remember":false,"username":"an"})", kDefault},
      {R"({"REMEMBER":true,"UserName":"an"})",
       with([](record& c) { c.remember = true, c.username = "an"; })},
      {"{\"server\":\"  10.0.0.5:8080\\r\\n\"}",
       with([](record& c) { c.server = "10.0.0.5:8080"; })},
      {R"({"server":"a few words"})", with([](record& c) { c.server = "a few words"; })},
      {R"({"server":"a\u0026b"})", with([](record& c) { c.server = "a&b"; })},
      {R"({"server":"x","fullscreen":true,})", kDefault},
      {R"({"server":5,"fullscreen":"yes","closeOnPlay":null,"display":"stretch"})",
       with([](record& c) { c.display = "stretch"; })},
      {R"([{"server":"x"}])", kDefault},
      {"null", kDefault},
      // a file saved by an editor that adds a byte order mark keeps its settings
      {"\xEF\xBB\xBF{\"server\":\"x\"}", with([](record& c) { c.server = "x"; })},
  };
  for (const loadCase& c : cases) EXPECT_EQ(settings::decode(c.bytes), c.want) << c.bytes;
}

TEST_F(ConfigStore, MissingFileGivesDefaults) {
  EXPECT_EQ(settings::load(), kDefault);
}

TEST_F(ConfigStore, SaveThenLoadRoundTripsAndLeavesNoTemporaryFile) {
  settings::record c;
  c.server = "[::1]:9000";
  c.remember = true;
  c.username = "người chơi";
  c.quality = "medium";
  settings::save(c);
  EXPECT_EQ(settings::load(), c);
  EXPECT_EQ(readAll(file()), settings::encode(c));
  EXPECT_TRUE(leftovers().empty());

  c.remember = false;  // the name goes with the flag
  save(c);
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
    settings::record c = settings::load();
    EXPECT_EQ(c.quality, "best");
    EXPECT_TRUE(c.closeOnPlay);
  }
  store(cases[1]);
  EXPECT_EQ(settings::load().server, "ok");
}

TEST_F(ConfigStore, UnreadableFileGivesDefaults) {
  fs::create_directories(file());  // a folder where the file belongs
  EXPECT_EQ(settings::load(), kDefault);
}

TEST_F(ConfigStore, FilesOverOneMebibyteGiveDefaults) {
  // Spaces after the record keep it valid at any length.
  const std::string record = R"({"server":"x"})";
  struct sizeCase {
    size_t size;
    std::string server;
  };
  for (const sizeCase& c :
       {sizeCase{settings::kFileMaxBytes, "x"}, sizeCase{settings::kFileMaxBytes + 1, ""}}) {
    store(record + std::string(c.size - record.size(), ' '));
    EXPECT_EQ(settings::load().server, c.server) << c.size;
  }
}

TEST_F(ConfigStore, HugeFileGivesDefaultsQuicklyWithoutReadingItAll) {
  store(R"({"server":"x"})");
  fs::resize_file(file(), 6ull << 30);  // sparse: no disk space
  addressSpaceCap cap(256u << 20);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(settings::load(), kDefault);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(ConfigStore, FailedSavesLeaveTheOldFile) {
  settings::record old;
  old.server = "old:1";
  settings::save(old);
  fs::remove(file());
  fs::create_directories(file());  // the rename cannot replace a folder
  settings::record next;
  next.server = "new:2";
  settings::save(next);
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_TRUE(leftovers().empty());  // the save took its temporary file with it
  fs::remove_all(file());

  // The settings folder cannot be made: a file stands in its place.
  fs::remove_all(dir.path() / "Quellmar");
  writeAll(dir.path() / "Quellmar", "not a folder");
  save(next);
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
  settings::record c;
  c.server = "new:1";
  settings::save(c);
  EXPECT_EQ(settings::load(), c);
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
    const outcome::of<std::string> found = settings::findDir();
    const std::string dir = settings::dir();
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
      EXPECT_EQ(settings::filePath(), "");
      EXPECT_EQ(launch::playerLogPath(), "");
    } else {
      EXPECT_EQ(settings::filePath(), paths::join(platform::pathStyle(), {dir, "config.json"}));
      EXPECT_EQ(launch::playerLogPath(), paths::join(platform::pathStyle(), {dir, "ruffle.log"}));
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
  settings::record here;
  here.server = "here:1";
  writeAll(dir.path() / "Quellmar" / "config.json", settings::encode(here));
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  const settings::record loaded = settings::load();
  settings::record c;
  c.server = "new:1";
  settings::save(c);
  fs::current_path(before);
  EXPECT_EQ(loaded, kDefault);
  EXPECT_EQ(readAll(dir.path() / "Quellmar" / "config.json"), settings::encode(here));
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"Quellmar", "config.json"}));
}
#endif

TEST_F(ConfigStore, ConcurrencySavesNeverInterleave) {
  std::vector<settings::record> records;
  for (int i = 0; i < 4; ++i) {
    settings::record c;
    c.server = std::string(static_cast<size_t>(1000 * (i + 1)), static_cast<char>('a' + i));
    c.remember = i % 2 == 0;
    c.username = c.remember ? "user" + std::to_string(i) : "";
    records.push_back(c);
  }
  settings::save(records[0]);
  std::atomic<bool> done{false};
  std::atomic<int> broken{0};
  std::thread reader([&] {
    while (!done) {
      // Every read sees one whole record: never an empty, truncated or mixed file.
      settings::record got = settings::load();
      bool whole = false;
      for (const record& r : records) whole = whole || got == r;
      if (!whole) ++broken;
    }
  });
  std::vector<std::thread> writers;
  for (const record& r : records)
    writers.emplace_back([&r] {
      for (int i = 0; i < 50; ++i) save(r);
    });
  for (auto& t : writers) t.join();
  done = true;
  reader.join();
  EXPECT_EQ(broken, 0);
  std::string last = readAll(file());
  bool whole = false;
  for (const record& r : records) whole = whole || last == encode(r);
  EXPECT_TRUE(whole);
}

}  // namespace
