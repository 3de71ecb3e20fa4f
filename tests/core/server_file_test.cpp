/*
 * Checks how a server address is taken from a small text file beside the program and ends up in
 * the settings. serverFileCandidates gives the paths to look at, parseServerFile picks the address
 * line, serverFromFiles goes through paths until one yields a valid address, and applyServerFile
 * stores that address or keeps the stored one. The first two are tested on plain strings, the
 * others on temporary folders, with the configuration folder redirected so that saves land there.
 */
#include "server_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings.h"
#include "test_env.h"

using namespace server;
using namespace settings;

namespace {

namespace fs = std::filesystem;

TEST(ServerFile, CandidateBesideTheExecutable) {
  using list = std::vector<std::string>;
  struct candCase {
    paths::style st;
    const char* exe;
    list want;
  };
  // The folder part is also simplified: in the drive-relative row x and the following .. cancel
  // out, and no separator is put after the drive. An empty program path gives no candidate.
  const candCase cases[] = {
      {paths::style::windows, "C:\\Games\\Quellmar.exe", {"C:\\Games\\server.txt"}},
      {paths::style::windows, "C:\\launcher.exe", {"C:\\server.txt"}},
      {paths::style::windows, "\\\\host\\share\\launcher.exe", {"\\\\host\\share\\server.txt"}},
      {paths::style::windows, "C:/Games/launcher.exe", {"C:\\Games\\server.txt"}},
      {paths::style::windows, "launcher.exe", {"server.txt"}},
      {paths::style::windows, "C:x\\..\\launcher.exe", {"C:server.txt"}},  // drive-relative
      {paths::style::windows, "", {}},
      {paths::style::posix, "/opt/quellmar/quellmar", {"/opt/quellmar/server.txt"}},
      {paths::style::posix, "/quellmar", {"/server.txt"}},
  };
  for (const candCase& c : cases) {
    SCOPED_TRACE(c.exe);
    EXPECT_EQ(server::serverFileCandidates(c.st, c.exe), c.want);
  }
}

TEST(ServerFile, Parse) {
  struct parseCase {
    std::string bytes;
    std::string want;
  };
  // The line is picked but not checked: "bad host" is returned as it stands. The byte order mark
  // is dropped only if all three bytes are there, and # begins a comment only as the first
  // character after blanks.
  const parseCase cases[] = {
      {"# main server\n\n   192.168.1.10:9000  \nother\n", "192.168.1.10:9000"},
      {"\xEF\xBB\xBFgamehost", "gamehost"},
      {"\xEF\xBB\xBF# c\r\n\r\ngamehost\r\n", "gamehost"},
      {"# comment\rgamehost\r", ""},  // carriage returns alone do not end lines
      {"gamehost\rsecond", "gamehost\rsecond"},
      {"   # indented comment\ngamehost # note\n", "gamehost # note"},
      {"bad host\ngamehost\n", "bad host"},  // the first address line only
      {"", ""},
      {"\xEF\xBB\xBF", ""},
      {"\xEF\xBB", "\xEF\xBB"},
      {"\n\n# a\n  \t\n#b", ""},
      {"\u00a0gamehost\u3000\n", "gamehost"},
  };
  for (const parseCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(server::parseServerFile(c.bytes), c.want);
  }
}

class ServerFileOnDisk : public ::testing::Test {
 protected:
  tempDir dir;
  tempDir appData;
  // Members are built in order and destroyed in reverse, so appData must be declared before env,
  // which takes its path.
  scopedConfigHome env{appData.str()};

  std::string file(const std::string& name, const std::string& bytes) {
    fs::path p = dir.path() / name;
    writeAll(p, bytes);
    return p.string();
  }
  std::string missing() const { return (dir.path() / "missing.txt").string(); }
  fs::path settingsFile() const { return appData.path() / "Quellmar" / "config.json"; }
};

TEST_F(ServerFileOnDisk, FirstCandidateThatYieldsWins) {
  std::string good = file("good.txt", "# x\n10.0.0.2\n");
  std::string invalidFirstLine = file("bad.txt", "bad host\n10.0.0.3\n");
  std::string onlyComments = file("comments.txt", "# a\n\n");
  std::string empty = file("empty.txt", "");

  // Files that are missing, empty, hold only comments or begin with an invalid address are passed
  // over. The valid second line of the invalid file is not tried.
  EXPECT_EQ(server::serverFromFiles({missing(), invalidFirstLine, onlyComments, empty, good}),
            "10.0.0.2:8080");
  EXPECT_EQ(server::serverFromFiles({invalidFirstLine}), "");
  EXPECT_EQ(server::serverFromFiles({}), "");
  EXPECT_EQ(server::serverFromFiles({dir.str()}), "");  // a folder is not a file
}

TEST_F(ServerFileOnDisk, SizeLimit) {
  const std::string line = "http://10.0.0.9:9000\n";
  // The address line has 21 bytes, so with one # and 4096 - 21 - 1 = 4074 fillers the file lands
  // exactly on the limit. With one byte more it is skipped as a whole, though its first line is
  // still valid.
  std::string exact = line + "#" + std::string(server::kServerFileMaxBytes - line.size() - 1, 'x');
  ASSERT_EQ(exact.size(), 4096u);
  EXPECT_EQ(server::serverFromFiles({file("exact.txt", exact)}), "10.0.0.9:9000");
  EXPECT_EQ(server::serverFromFiles({file("over.txt", exact + "x")}), "");
  EXPECT_EQ(
      server::serverFromFiles({file("over2.txt", exact + "x"), file("small.txt", "gamehost")}),
      "gamehost:8080");
}

TEST_F(ServerFileOnDisk, ApplySourcesAndSaves) {
  std::string f = file("server.txt", "\xEF\xBB\xBF  http://10.0.0.2  \r\n");

  // A different address replaces the stored one and is saved through the store, the rest of the
  // stored record with it.
  settings::record cfg;
  cfg.server = "old:1";
  cfg.quality = "medium";
  settings::store store(cfg);
  EXPECT_EQ(server::applyServerFile(store, {f}), "file");
  cfg.server = "10.0.0.2:8080";
  EXPECT_EQ(store.read(), cfg);
  ASSERT_TRUE(fs::exists(settingsFile()));
  EXPECT_EQ(settings::load(), cfg);

  // The same address writes nothing.
  fs::remove(settingsFile());
  // The result names the source of the address, not whether anything was written. The file's line
  // has a scheme and no port, so it equals the stored address only once normalized.
  EXPECT_EQ(server::applyServerFile(store, {f}), "file");
  EXPECT_EQ(store.read(), cfg);
  EXPECT_FALSE(fs::exists(settingsFile()));

  // Without a usable file the stored address decides, valid or not, and nothing changes.
  for (const char* stored : {"", "gamehost:80", "no address at all"}) {
    SCOPED_TRACE(stored);
    settings::record c;
    c.server = stored;
    settings::store st(c);
    EXPECT_EQ(server::applyServerFile(st, {missing()}), *stored ? "config" : "");
    EXPECT_EQ(st.read().server, stored);
  }
  EXPECT_FALSE(fs::exists(settingsFile()));
}

}  // namespace
