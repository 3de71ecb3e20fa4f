/*
 * Covers the commands that deal with settings and links: init, prefs, logout and open. Each test
 * sets up the two places they draw on, the settings record in l.settings and the session in
 * l.sess, then compares the reply and what is left in both. Saving is checked on the file in a
 * temporary directory. Links go to a recording function in place of the system, so open can be
 * judged by the exact address it would have handed over.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "server_address.h"
#include "server_file.h"
#include "settings.h"
#include "test_env.h"
#include "web_targets.h"

using namespace commands;
using namespace settings;
using namespace server;
using namespace web;

namespace {

namespace fs = std::filesystem;

// Open gives this one text for a missing server and also for a target it does not know.
const std::string kNoServer = "Hãy nhập địa chỉ máy chủ trước.";

// The platform's name as the page is told it, by the build these tests run in.
#ifdef _WIN32
const char* const kOsName = "windows";
#else
const char* const kOsName = "linux";
#endif

class SettingsCommands : public ::testing::Test {
 protected:
  tempDir appData;
  scopedConfigHome env{appData.str()};
  launcher l;
  std::vector<std::string> opened;

  SettingsCommands() {
    // Keeps the addresses instead of opening them; an empty list means that nothing would have
    // been opened.
    l.sys.openLink = [this](const std::string& address) { opened.push_back(address); };
  }

  // Stores a session with the address in normalized form, since sessions hold that and not what
  // was typed. ASSERT_TRUE returns from this helper only, so with a malformed address the test
  // would go on without a session.
  void login(const std::string& server) {
    auto typed = server::normalizeServer(server);
    ASSERT_TRUE(typed);
    const server::normalizedServer& n = *typed.value;
    auto s = std::make_shared<session::login>();
    s->info.server = n.address;
    s->info.base = "http://" + n.address;
    s->info.host = n.host;
    l.sess.set(s);
  }
  fs::path settingsFile() const { return appData.path() / "Quellmar" / "config.json"; }
  settings::record stored() { return l.settings.read(); }
};

TEST_F(SettingsCommands, InitReportsTheTenStartValues) {
  commands::reply r = commands::runCommand(l, "init", "{}");
  ASSERT_FALSE(r.err());
  ASSERT_FALSE(r.err());
  // The whole map is compared, so an added or missing member fails as well. The version is written
  // out and has to change together with the launcher's.
  const commands::result want = {
      {"server", std::string()},
      {"serverSource", std::string()},
      {"username", std::string()},
      {"remember", false},
      {"fullscreen", false},
      {"quality", std::string("best")},
      {"display", std::string("fit")},
      {"closeOnPlay", true},
      {"version", std::string("1.0.2")},
      {"os", std::string(kOsName)},
  };
  EXPECT_EQ(r.members(), want);
}

TEST_F(SettingsCommands, InitAfterTheServerFile) {
  tempDir dir;
  writeAll(dir.path() / "server.txt", "# main\nhttp://10.0.0.2/\n");
  l.serverSource = server::applyServerFile(l.settings, {(dir.path() / "server.txt").string()});
  // Changes a copy of the current record and puts it back, so the server taken from the file stays
  // in it.
  settings::record c = l.settings.read();
  c.remember = true;
  c.username = "Nguyễn";
  c.display = "sharp";
  l.settings.reset(c);
  commands::callParams p;
  commands::reply r = commands::init(l, p);
  ASSERT_FALSE(r.err());
  EXPECT_EQ(std::get<std::string>(r.members().at("server")), "10.0.0.2:8080");
  EXPECT_EQ(std::get<std::string>(r.members().at("serverSource")), "file");
  EXPECT_EQ(std::get<std::string>(r.members().at("username")), "Nguyễn");
  EXPECT_EQ(std::get<bool>(r.members().at("remember")), true);
  EXPECT_EQ(std::get<std::string>(r.members().at("display")), "sharp");
  EXPECT_EQ(r.members().size(), 10u);
}

TEST_F(SettingsCommands, PrefsStoresAndSaves) {
  struct prefsCase {
    std::string params;
    bool fullscreen;
    std::string quality;
    std::string display;
    bool closeOnPlay;
  };
  // A preference that is missing or not usable falls back to its default and does not keep the
  // stored value: "{}" turns "medium" into "best" and "stretch" into "fit". Names match by exact
  // case, so "High" is outside the set. Text that is not JSON acts like "{}".
  const prefsCase cases[] = {
      {R"({"fullscreen":true,"quality":"ultra","display":"sharp","closeOnPlay":true})", true,
       "best", "sharp", true},
      {R"({"quality":"high8x8","display":""})", false, "high8x8", "fit", false},
      {R"({"quality":"High","display":"Stretch"})", false, "best", "fit", false},
      {R"({"quality":"medium","display":"auto","fullscreen":"yes"})", false, "medium", "auto",
       false},
      {"{}", false, "best", "fit", false},
      {"not json at all", false, "best", "fit", false},
  };
  for (const prefsCase& c : cases) {
    SCOPED_TRACE(c.params);
    // The two flags start as the opposite of what the case expects, so a command that left them
    // alone would fail.
    settings::record before;
    before.server = "gamehost:80";
    before.remember = true;
    before.username = "An";
    before.fullscreen = !c.fullscreen;
    before.quality = "medium";
    before.display = "stretch";
    before.closeOnPlay = !c.closeOnPlay;
    l.settings.reset(before);
    // Removed so that the file found after the call can only come from this call.
    fs::remove(settingsFile());
    commands::reply r = commands::runCommand(l, "prefs", c.params);
    EXPECT_FALSE(r.err());
    ASSERT_FALSE(r.err());
    EXPECT_TRUE(r.members().empty());

    // Server, remember and username are not preferences and must come through unchanged, both in
    // memory and on disk.
    settings::record want;
    want.server = "gamehost:80";
    want.remember = true;
    want.username = "An";
    want.fullscreen = c.fullscreen;
    want.quality = c.quality;
    want.display = c.display;
    want.closeOnPlay = c.closeOnPlay;
    EXPECT_EQ(stored(), want);
    ASSERT_TRUE(fs::exists(settingsFile()));
    EXPECT_EQ(settings::load(), want);
  }
}

TEST_F(SettingsCommands, StorePreferencesGivesTheRecordAsStored) {
  commands::callParams p;
  p.quality = "ultra";
  p.display = "sharp";
  p.fullscreen = true;
  // The local record hides the fixture's function of the same name, so the held settings are read
  // from l.settings directly below.
  settings::record stored = storePreferences(l, p);
  EXPECT_EQ(stored.quality, "best");  // a name outside the set became the default
  EXPECT_EQ(stored.display, "sharp");
  EXPECT_TRUE(stored.fullscreen);
  EXPECT_EQ(stored, l.settings.read());
}

TEST_F(SettingsCommands, LogoutDropsOnlyTheSession) {
  commands::reply r = commands::runCommand(l, "logout", "{}");  // without a session as well
  EXPECT_FALSE(r.err());
  ASSERT_FALSE(r.err());
  EXPECT_TRUE(r.members().empty());

  login("10.0.0.5:8080");
  settings::record c;
  c.server = "10.0.0.5:8080";
  // Sets the held record without saving it, so the check for the file at the end shows that logout
  // writes nothing.
  l.settings.reset(c);
  r = commands::runCommand(l, "logout", "{}");
  EXPECT_FALSE(r.err());
  EXPECT_EQ(l.sess.get(), nullptr);
  EXPECT_EQ(l.settings.read().server, "10.0.0.5:8080");
  EXPECT_FALSE(fs::exists(settingsFile()));
}

TEST_F(SettingsCommands, OpenChoosesTheServer) {
  struct openCase {
    const char* name;
    std::string stored;   // cfg's Server
    std::string session;  // the logged-in server, or empty
    std::string params;
    std::string want;  // the address opened, or empty for the error
  };
  const openCase cases[] = {
      {"stored", "10.0.0.5:8080", "", R"({"what":"home"})", "http://10.0.0.5:8080/"},
      {"stored loose form", " HTTP://Game-Host ", "", R"({"what":"home"})",
       "http://Game-Host:8080/"},
      {"parameter wins", "10.0.0.5:8080", "10.0.0.6:80",
       R"({"what":"account","server":"10.0.0.7"})", "http://10.0.0.7:8080/tai-khoan"},
      {"invalid parameter ignored", "10.0.0.9:1", "10.0.0.5:8080",
       R"({"what":"password","server":"bad host"})",
       "http://10.0.0.5:8080/tai-khoan?tab=doi-mat-khau"},
      {"session over stored", "10.0.0.9:1", "10.0.0.5:8080", R"({"what":"home"})",
       "http://10.0.0.5:8080/"},
      {"session without stored fallback", "", "[::1]:9000", R"({"what":"account"})",
       "http://[::1]:9000/tai-khoan"},
      {"IPv6 parameter", "", "", R"({"what":"home","server":"::1"})", "http://[::1]:8080/"},
      {"nothing valid", "no address", "", R"({"what":"home","server":""})", ""},
      {"nothing at all", "", "", R"({"what":"account"})", ""},
      {"webview2 without server", "", "", R"({"what":"webview2"})",
       std::string(web::kWebView2DownloadPage)},
      {"webview2 ignores the server", "", "", R"({"what":"webview2","server":"10.0.0.7"})",
       std::string(web::kWebView2DownloadPage)},
      {"capitals", "10.0.0.5:8080", "", R"({"what":"HOME","server":"10.0.0.7"})", ""},
      {"unknown target", "10.0.0.5:8080", "", R"({"what":"news"})", ""},
      {"no target", "10.0.0.5:8080", "", "{}", ""},
  };
  for (const openCase& c : cases) {
    SCOPED_TRACE(c.name);
    opened.clear();
    settings::record stored;
    stored.server = c.stored;
    l.settings.reset(stored);
    // A session left from an earlier row would win over the stored server, so it is dropped before
    // the row sets its own.
    l.sess.clear();
    if (!c.session.empty()) login(c.session);
    commands::reply r = commands::runCommand(l, "open", c.params);
    if (c.want.empty()) {
      EXPECT_TRUE(r.err());
      ASSERT_TRUE(r.err());
      EXPECT_TRUE(r.err()->isUser());
      EXPECT_EQ(r.err()->text(), kNoServer);
      EXPECT_TRUE(opened.empty());
    } else {
      EXPECT_FALSE(r.err());
      ASSERT_FALSE(r.err());
      EXPECT_TRUE(r.members().empty());
      // One address, exactly as expected: a second call to openLink would fail too.
      EXPECT_EQ(opened, std::vector<std::string>{c.want});
    }
  }
  // open changes neither the settings nor the session.
  EXPECT_FALSE(fs::exists(settingsFile()));
}

// Nothing but a web-target address over a canonical server may reach the shell, whatever the
// page, the settings file or a session holds.
TEST_F(SettingsCommands, OpenNeverPassesHostileText) {
  const std::string hostile[] = {
      "javascript:alert(1)",
      "file:///C:/Windows/System32/calc.exe",
      "file://server/share",
      "\"gamehost\" --flag",
      "game host",
      "gamehost\r\n:80",
      "gamehost\x01",
      "cmd.exe&calc",
      "http://gamehost:80@evil",
      "\\\\evil\\share",
      "%WINDIR%",
  };
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    opened.clear();
    settings::record stored;
    stored.server = text;
    // The same text goes into the settings here and into the parameter below, with no session, so
    // no source offers a usable server.
    l.settings.reset(stored);
    l.sess.clear();
    // Filled in directly and not through JSON, so quotes and line breaks reach the command as they
    // are.
    commands::callParams p;
    p.what = "home";
    p.server = text;
    commands::reply r = commands::open(l, p);
    ASSERT_TRUE(r.err());
    EXPECT_EQ(r.err()->text(), kNoServer);
    EXPECT_TRUE(opened.empty());

    // A session whose record was tampered with is not trusted either.
    auto s = std::make_shared<session::login>();
    // Written past the normalizing step that the login helper uses. From here on all three sources
    // hold the text, and base holds it too, so building the link from that field would show.
    s->info.server = text;
    s->info.base = text;
    l.sess.set(s);
    r = commands::open(l, p);
    EXPECT_TRUE(r.err());
    EXPECT_TRUE(opened.empty());
  }
}

}  // namespace
