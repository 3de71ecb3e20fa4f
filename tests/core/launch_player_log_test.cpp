/*
 * Checks how the player's log is turned into something to show or act on. One group of tests
 * covers the text quoted to the user: the last lines, or the command-line parser's error, without
 * colours and control characters. The other covers the scan that recognises a failed movie or
 * renderer, fed in arbitrary pieces, and the follower that feeds such a scan from a growing file.
 * Both have to cope with colour sequences, which the player writes by default.
 */
#include "launch_player_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "test_env.h"

using namespace launch;
using namespace std::string_literals;

namespace {

// What the player writes for a movie it could not fetch, coloured as it does by default.
const std::string kColouredFailure =
    "\x1b[2m2026-12-17T14:41:14.123456Z\x1b[0m \x1b[31mERROR\x1b[0m "
    "\x1b[2mruffle_desktop::player\x1b[0m\x1b[2m:\x1b[0m Async error: HTTP Status is not OK: Got "
    "404 Not Found status: 404 redirected: false length: 0\n";

TEST(Tail, LastLinesTrimmedAndPlain) {
  struct row {
    // Trailing blank lines go before the last three lines are counted, but a blank line in between
    // counts as one: "x\n\ny\n" keeps all three. Only the outer ends of the result are trimmed, so
    // "   d  " loses its trailing spaces and keeps its indent. A tab becomes a space, while escape
    // sequences vanish whole, even one cut off at the end of the text.
    std::string text, want;
  } rows[] = {
      {"", ""},
      {" \n\t\n", ""},
      {"one", "one"},
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "8\n9\n10"},
      {"a\nb\nc\n\n\n  \n", "a\nb\nc"},  // blank lines at the end go first
      {"x\n\ny\n", "x\n\ny"},
      {"a\nb\nc\n   d  \n", "b\nc\n   d"},
      {"a\nb\n\u00a0\u3000\n", "a\nb"},  // Unicode white space is trimmed too
      // never a control character on the player's screen
      {"a\r\nb\r\nc\r\n", "a\nb\nc"},
      {"\x1b[2m2026-12-17T14:41:14Z\x1b[0m \x1b[33m WARN\x1b[0m x", "2026-12-17T14:41:14Z  WARN x"},
      {"bell\a nul\x00 del\x7f c1\xc2\x9b end"s, "bell nul del c1 end"},
      {"tab\there", "tab here"},
      {"\x1b]0;title\x07"
       "after \x1b(Bdone \x1b[",
       "after done"},
      {"Lỗi ở đây \xc2\xa0ok", "Lỗi ở đây \xc2\xa0ok"},  // U+00A0 is no control
  };
  for (const row& r : rows) EXPECT_EQ(tailText(r.text, 3), r.want) << r.text;
}

TEST(Tail, ReadsTheFileAndGivesNothingWhenItCannot) {
  tempDir dir;
  writeAll(dir.path() / "ruffle.log", "l1\nl2\nl3\nl4\n");
  EXPECT_EQ(tail((dir.path() / "ruffle.log").string(), 3), "l2\nl3\nl4");
  EXPECT_EQ(tail((dir.path() / "missing.log").string(), 3), "");
  // A folder exists but has no text to read, and must give the same empty result as a missing
  // file.
  EXPECT_EQ(tail(dir.str(), 3), "");
}

TEST(ExitReason, KeepsTheLineThatSaysWhatWentWrong) {
  struct row {
    // A line starting with "error:" switches from the last lines to the lines from there on, at
    // most three. Blank lines are skipped, indents removed, and "Usage:" ends the quote early: the
    // first row keeps two lines, the second fills all three. Colour has to go first, or the third
    // row's "error:" would not be at the start of its line.
    std::string log, want;
  } rows[] = {
      // a player too old for an argument: its command-line parser's report
      {"error: unexpected argument '--no-gui' found\n\n"
       "  tip: to pass '--no-gui' as a value, use '-- --no-gui'\n\n"
       "Usage: ruffle.exe [OPTIONS] [FILE]\n\nFor more information, try '--help'.\n",
       "error: unexpected argument '--no-gui' found\n"
       "tip: to pass '--no-gui' as a value, use '-- --no-gui'"},
      {"error: invalid value 'best8x8' for '--quality <QUALITY>'\n  [possible values: low, "
       "medium, high, best, high8x8, high8x8-linear, high16x16, high16x16-linear]\n\n"
       "For more information, try '--help'.\n",
       "error: invalid value 'best8x8' for '--quality <QUALITY>'\n[possible values: low, medium, "
       "high, best, high8x8, high8x8-linear, high16x16, high16x16-linear]\n"
       "For more information, try '--help'."},
      {"\x1b[1m\x1b[31merror:\x1b[0m the argument '--width' cannot be used multiple times\n\n"
       "\x1b[1m\x1b[4mUsage:\x1b[0m ruffle [OPTIONS]\n",
       "error: the argument '--width' cannot be used multiple times"},
      // anything else: the last lines, as they stand
      {"l1\nl2\nthread 'main' panicked at desktop/src/app.rs:88:\nno graphics\nnote: run with "
       "`RUST_BACKTRACE=1`\n",
       "thread 'main' panicked at desktop/src/app.rs:88:\nno graphics\nnote: run with "
       "`RUST_BACKTRACE=1`"},
      {"INFO error: is not at the start\nb\nc\nd\n", "b\nc\nd"},
  };
  for (const row& r : rows) EXPECT_EQ(exitReason(r.log, 3), r.want) << r.log;
}

TEST(MovieFailure, FoundInTheLogWhateverTheChunks) {
  struct row {
    std::string log;
    bool failed;
    // Empty when the report names no HTTP status, as when the host name could not be resolved; the
    // movie still counts as failed.
    std::optional<int> status;
  } rows[] = {
      {kColouredFailure, true, 404},
      {"2026-12-17T14:41:14.123456Z ERROR ruffle_frontend_utils::backends::executor: Async error: "
       "Domain resolution failure: http://127.0.0.1:9/assets/k/T/Game/Client.swf\n",
       true, std::nullopt},
      {"x ERROR ruffle_desktop::executor: Async error: HTTP Status is not OK: Got 503 Service "
       "Unavailable status: 503 redirected: false length: 0\n",
       true, 503},
      {" INFO ruffle_desktop: Loading movie\n WARN ruffle_core: avm2 trace\n", false, {}},
      // a line still being written does not count yet
      {"ERROR ruffle_desktop::player: Async error: Invalid SWF", false, {}},
  };
  for (const row& r : rows) {
    // Pieces of 1 and 7 bytes cut through words and colour sequences, so the scan must carry an
    // unfinished line from one call to the next. Each size gets a fresh scan so that nothing is
    // carried over between runs.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, r.log.size()}) {
      playerLogScan scan;
      bool failed = false;
      for (std::size_t at = 0; at < r.log.size(); at += chunk)
        failed = scan.feed(std::string_view(r.log).substr(at, chunk));
      // This is the answer of the last call. In the failing rows that call brings the closing
      // newline, which is what completes the report.
      EXPECT_EQ(failed, r.failed) << r.log << " in chunks of " << chunk;
      if (r.failed) {
        EXPECT_EQ(scan.failure()->httpStatus, r.status) << r.log;
      }
    }
  }
}

// Only the player's report of a renderer it could not create counts, in each form its versions
// write it; other panics and lines that merely mention graphics do not.
TEST(RendererFailure, TheReportsOfEachPlayerVersionAndNothingElse) {
  struct row {
    // The wording about graphics backends is not enough by itself: after "Async error:" the same
    // sentence must not count. "GUI controller should be created:" counts with differing reasons
    // after it, while "Window should be created:" does not.
    const char* line;
    bool failure;
  } rows[] = {
      {"GUI controller should be created: No compatible graphics backends of any kind were "
       "available",
       true},
      {"GUI controller should be created: Parent device is lost", true},
      {"GUI controller should be created: Invalid surface", true},
      {"thread 'main' panicked at 'GUI controller should be created: Invalid surface', "
       "desktop/src/app.rs:502:14",
       true},
      {"No compatible graphics backends of any kind were available", true},
      {"Error: No compatible graphics backends of any kind were available", true},
      {"Ruffle requires hardware acceleration, but no compatible graphics device was found "
       "supporting Vulkan or DirectX 12",
       true},
      {"Window should be created: OsError", false},
      {" WARN ruffle_desktop::gui::controller: Preferred backend(s) of Vulkan not available; "
       "falling back to any",
       false},
      {" INFO ruffle_desktop: Using graphics API Vulkan on llvmpipe (type: Cpu)", false},
      {"Async error: No compatible graphics backends of any kind were available", false},
  };
  for (const row& r : rows) EXPECT_EQ(isRendererFailure(r.line), r.failure) << r.line;
  // In the scan, coloured and fed in pieces, as the movie's failure is.
  playerLogScan scan;
  // The panic line only gives a place in the source; the line after it is the one that counts.
  std::string log =
      "\x1b[31mthread 'main' (77) panicked at desktop\\src\\app.rs:502:14:\x1b[0m\n"
      "GUI controller should be created: Invalid surface\nnote: run with ...\n";
  // Each view points at the loop's own copy of one character, which is gone on the next pass, so
  // the scan has to copy whatever it keeps of an unfinished line.
  for (char c : log) scan.feed(std::string_view(&c, 1));
  EXPECT_TRUE(scan.rendererFailed());
  // The two results stay apart: a renderer failure must not be reported as a movie that could not
  // be loaded.
  EXPECT_FALSE(scan.failure());
}

TEST(MovieFailure, FollowerReadsOnlyWhatTheLogGained) {
  tempDir dir;
  auto path = dir.path() / "ruffle.log";
  // Made before the file exists, as the follower must take a missing log for one with nothing in
  // it yet and pick it up later.
  logFollower follower(path.string());
  EXPECT_FALSE(follower.movieFailed());  // no log yet
  writeAll(path, " INFO ruffle_desktop: start\n");
  EXPECT_FALSE(follower.movieFailed());
  // An overlong line without an end is let go rather than held without bound.
  std::string noise(200000, 'x');
  {
    // Appending keeps the bytes already read in place, so the follower can go on from where it
    // stopped. The inner block closes the stream, which puts the text in the file before the next
    // look.
    std::ofstream out(path, std::ios::app | std::ios::binary);
    // The first 40 characters of the report end inside the colour sequence before "ERROR", so this
    // leaves a half-written line behind the noise.
    out << noise << kColouredFailure.substr(0, 40);
  }
  EXPECT_FALSE(follower.movieFailed());
  {
    std::ofstream out(path, std::ios::app | std::ios::binary);
    // The newline ends the overlong line first, so the full report starts a line of its own.
    // Finding it shows that letting the long line go did not stop the follower from reading later
    // ones.
    out << "\n" << kColouredFailure;
  }
  EXPECT_TRUE(follower.movieFailed());
  EXPECT_EQ(follower.failure()->httpStatus, 404);
}

}  // namespace
