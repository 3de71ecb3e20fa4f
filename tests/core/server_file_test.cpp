#include "server_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

TEST(ServerFile, PathFunctions) {
  struct pathCase {
    const char* platform;
    const char* path;
    const char* parent;
    const char* base;
  };
  const pathCase cases[] = {
      {"windows", "C:\\Games\\launcher.exe", "C:\\Games", "launcher.exe"},
      {"windows", "C:\\launcher.exe", "C:\\", "launcher.exe"},
      {"windows", "C:\\", "C:\\", "C:"},
      {"windows", "C:", "C:", "C:"},
      {"windows", "C:/Games//", "C:/", "Games"},  // trailing separators ignored
      {"windows", "C:\\Games\\\\", "C:\\", "Games"},
      {"windows", "\\\\host\\share\\launcher.exe", "\\\\host\\share", "launcher.exe"},
      {"windows", "C:/Games/launcher.exe", "C:/Games", "launcher.exe"},
      {"windows", "a\\b/c", "a\\b", "c"},
      {"windows", "launcher.exe", "", "launcher.exe"},
      {"windows", "", "", ""},
      {"linux", "/opt/launcher", "/opt", "launcher"},
      {"linux", "/launcher", "/", "launcher"},
      {"linux", "/", "/", ""},
      {"linux", "//", "//", ""},
      {"linux", "a\\b/c", "a\\b", "c"},  // "\" is an ordinary character
      {"linux", "C:/x", "C:", "x"},      // and there are no drive roots
      {"darwin", "/usr/local/bin/launcher", "/usr/local/bin", "launcher"},
      {"linux", "launcher", "", "launcher"},
  };
  for (const pathCase& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + c.path);
    EXPECT_EQ(pathParent(c.platform, c.path), c.parent);
    EXPECT_EQ(pathBase(c.platform, c.path), c.base);
  }
  EXPECT_EQ(pathSplit("windows", "C:\\a/b"),
            std::make_pair(std::string("C:\\a/"), std::string("b")));
  EXPECT_EQ(pathSplit("linux", "C:\\a"), std::make_pair(std::string(), std::string("C:\\a")));

  EXPECT_EQ(pathJoin("windows", "C:\\Games\\/", {"a", "b"}), "C:\\Games\\a\\b");
  EXPECT_EQ(pathJoin("windows", "C:/Games", {"x/y"}), "C:/Games\\x/y");  // elements as given
  EXPECT_EQ(pathJoin("linux", "/", {"server.txt"}), "/server.txt");
  EXPECT_EQ(pathJoin("linux", "/opt", {}), "/opt");
  // An empty folder is the current one: the file there, not at the root.
  EXPECT_EQ(pathJoin("windows", "", {"server.txt"}), "server.txt");
  EXPECT_EQ(pathJoin("linux", "", {"a", "b"}), "a/b");
}

TEST(ServerFile, Candidates) {
  using list = std::vector<std::string>;
  struct candCase {
    const char* platform;
    const char* exe;
    list want;
  };
  const candCase cases[] = {
      {"windows", "C:\\Games\\Quellmar.exe", {"C:\\Games\\server.txt"}},
      {"windows", "C:\\launcher.exe", {"C:\\server.txt"}},
      {"windows", "\\\\host\\share\\launcher.exe", {"\\\\host\\share\\server.txt"}},
      {"windows", "C:/Games/launcher.exe", {"C:/Games\\server.txt"}},
      {"windows", "launcher.exe", {"server.txt"}},
      {"windows", "", {}},
      {"darwin",
       "/Applications/Launcher.app/Contents/MacOS/launcher",
       {"/Applications/server.txt", "/Applications/Launcher.app/Contents/Resources/server.txt"}},
      {"darwin",
       "/Applications/Launcher.APP/Contents/MacOS/launcher",
       {"/Applications/server.txt", "/Applications/Launcher.APP/Contents/Resources/server.txt"}},
      {"darwin",
       "Launcher.app/Contents/MacOS/launcher",
       {"server.txt", "Launcher.app/Contents/Resources/server.txt"}},
      {"darwin",
       "/Applications/Launcher.app/Contents/macos/launcher",
       {"/Applications/Launcher.app/Contents/macos/server.txt"}},
      {"darwin",
       "/Applications/Launcher/Contents/MacOS/launcher",
       {"/Applications/Launcher/Contents/MacOS/server.txt"}},
      {"darwin", "/usr/local/bin/launcher", {"/usr/local/bin/server.txt"}},
      // The bundle rule is only for "darwin".
      {"linux",
       "/Applications/Launcher.app/Contents/MacOS/launcher",
       {"/Applications/Launcher.app/Contents/MacOS/server.txt"}},
  };
  for (const candCase& c : cases) {
    SCOPED_TRACE(std::string(c.platform) + " " + c.exe);
    EXPECT_EQ(serverFileCandidates(c.platform, c.exe), c.want);
  }
}

TEST(ServerFile, Parse) {
  struct parseCase {
    std::string bytes;
    std::string want;
  };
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
    EXPECT_EQ(parseServerFile(c.bytes), c.want);
  }
}

class ServerFileOnDisk : public ::testing::Test {
 protected:
  tempDir dir;
  tempDir appData;
  scopedEnv env{"APPDATA", appData.str()};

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

  EXPECT_EQ(serverFromFiles({missing(), invalidFirstLine, onlyComments, empty, good}),
            "10.0.0.2:8080");
  EXPECT_EQ(serverFromFiles({invalidFirstLine}), "");
  EXPECT_EQ(serverFromFiles({}), "");
  EXPECT_EQ(serverFromFiles({dir.str()}), "");  // a folder is not a file
}

TEST_F(ServerFileOnDisk, SizeLimit) {
  const std::string line = "http://10.0.0.9:9000\n";
  std::string exact = line + "#" + std::string(kServerFileMaxBytes - line.size() - 1, 'x');
  ASSERT_EQ(exact.size(), 4096u);
  EXPECT_EQ(serverFromFiles({file("exact.txt", exact)}), "10.0.0.9:9000");
  EXPECT_EQ(serverFromFiles({file("over.txt", exact + "x")}), "");
  EXPECT_EQ(serverFromFiles({file("over2.txt", exact + "x"), file("small.txt", "gamehost")}),
            "gamehost:8080");
}

TEST_F(ServerFileOnDisk, ApplySourcesAndSaves) {
  std::string f = file("server.txt", "\xEF\xBB\xBF  http://10.0.0.2  \r\n");

  // A different address replaces the stored one and is saved.
  config cfg;
  cfg.Server = "old:1";
  EXPECT_EQ(applyServerFile(cfg, {f}), "file");
  EXPECT_EQ(cfg.Server, "10.0.0.2:8080");
  ASSERT_TRUE(fs::exists(settingsFile()));
  EXPECT_EQ(loadConfig().Server, "10.0.0.2:8080");

  // The same address writes nothing.
  fs::remove(settingsFile());
  EXPECT_EQ(applyServerFile(cfg, {f}), "file");
  EXPECT_EQ(cfg.Server, "10.0.0.2:8080");
  EXPECT_FALSE(fs::exists(settingsFile()));

  // Without a usable file the stored text decides, valid or not, and nothing changes.
  for (const char* stored : {"", "gamehost:80", "no address at all"}) {
    SCOPED_TRACE(stored);
    config c;
    c.Server = stored;
    EXPECT_EQ(applyServerFile(c, {missing()}), *stored ? "config" : "");
    EXPECT_EQ(c.Server, stored);
  }
  EXPECT_FALSE(fs::exists(settingsFile()));
}

}  // namespace
