// The quellmar-check program itself: where the password comes from (standard input, or the
// terminal without echo, never the command line), its exit codes and its JSON.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "check_server.h"

namespace {

struct finished {
  int code = -1;
  std::string out, err;
};

// Runs the program with `input` as its standard input; its output and exit code.
finished runCheck(const std::vector<std::string>& args, const std::string& input) {
  int in[2], out[2], err[2];
  EXPECT_EQ(pipe(in), 0);
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  // All three pipes exist before the fork, so both processes inherit every end and each must close
  // the ones it does not use.
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The originals go once they are copied to 0, 1 and 2. If the child kept in[1], it would hold
    // its own standard input open and wait for an end that never comes.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    std::vector<char*> argv = {const_cast<char*>(QLM_CHECK_EXE)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached when execv fails. _exit skips the exit handlers and buffered output that the child
    // copied from the test process.
    _exit(127);
  }
  // The parent drops the child's ends; while it held out[1] or err[1], the reads below could not
  // see the end of the output.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  (void)!write(in[1], input.data(), input.size());
  // Closing the write end is the end of input for the program, so an empty `input` means a
  // password line that never comes.
  close(in[1]);
  finished f;
  pollfd fds[] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  // Both streams are drained together, because a program blocked on a full error pipe would never
  // finish its output. Each poll waits at most 30 seconds.
  while (open > 0 && poll(fds, 2, 30000) > 0) {
    for (int i = 0; i < 2; ++i) {
      // A closed pipe reports POLLHUP without being asked for, so the last wake-up also reaches
      // the read, which then returns 0.
      if (!fds[i].revents) continue;
      char buf[4096];
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        (i == 0 ? f.out : f.err).append(buf, n);
      } else {
        // poll skips an entry with a negative descriptor, so the other stream keeps its index.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal has no exit code and is reported as -1.
  f.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return f;
}

TEST(CheckProgram, PasswordFromStandardInput) {
  devServerOptions o = serverOptions();
  o.gameSockets = true;
  runningServer s(o);
  // The login succeeds although the input ends in CR LF, so neither character may become part of
  // the password.
  finished f = runCheck({s.address(), "Đức"}, "mật khẩu\r\n");
  EXPECT_EQ(f.code, 0) << f.out << f.err;
  EXPECT_NE(f.out.find("KẾT QUẢ: người chơi đăng nhập và vào game được."), std::string::npos);
  EXPECT_EQ(f.err, "");  // no prompt when the input is not a terminal

  f = runCheck({s.address(), "Đức"}, "mật khẩu sai\n");
  EXPECT_EQ(f.code, 1);
  EXPECT_NE(f.out.find("FAIL  Đăng nhập (POST /api/login): người chơi thấy “Sai tài khoản"),
            std::string::npos)
      << f.out;
  EXPECT_EQ(f.out.find("mật khẩu sai"), std::string::npos);

  f = runCheck({s.address(), "Đức"}, "");
  EXPECT_EQ(f.code, 1);
  EXPECT_NE(f.out.find("“Hãy nhập mật khẩu.”"), std::string::npos) << f.out;
}

TEST(CheckProgram, PasswordAtTheTerminalIsNotEchoed) {
  devServerOptions o = serverOptions();
  o.gameSockets = true;
  // A password unlike any message of the program, so that finding it on the screen can only mean
  // it was echoed.
  o.accounts["Đức"] = "bí-mật-9876";
  runningServer s(o);
  int master = -1;
  // The child gets a new pseudo-terminal as its input, output and error, so the prompt and the
  // result both arrive at `master`.
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string address = s.address();
    execl(QLM_CHECK_EXE, QLM_CHECK_EXE, address.c_str(), "Đức", nullptr);
    _exit(127);
  }
  std::string screen;
  auto readFor = [&](std::chrono::milliseconds limit, const std::string& until) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (screen.find(until) == std::string::npos && std::chrono::steady_clock::now() < end) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      // On Linux the read fails, instead of returning 0, once the child's side of the terminal has
      // closed.
      if (n <= 0) break;
      screen.append(buf, n);
    }
  };
  // The password is typed after the prompt appears; sent earlier, it could be echoed by a terminal
  // whose echo is still on.
  readFor(std::chrono::seconds(10), "Mật khẩu của “Đức”: ");
  ASSERT_NE(screen.find("Mật khẩu của “Đức”: "), std::string::npos) << screen;
  (void)!write(master, "bí-mật-9876\n", std::string_view("bí-mật-9876\n").size());
  // To the end of its output: the terminal closes when the program ends.
  readFor(std::chrono::seconds(30), std::string("\0", 1));
  int status = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // If the loop above has already reaped the child, this call returns -1 and leaves `status`
  // alone, so a finished program is not killed.
  if (waitpid(pid, &status, WNOHANG) == 0) {
    // Still waiting for a password it never got: a failure, not a hang.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // Closed after the child has ended, since closing the master side hangs up the terminal under a
  // running program.
  close(master);
  EXPECT_EQ(screen.find("bí-mật-9876"), std::string::npos) << screen;
  EXPECT_NE(screen.find("KẾT QUẢ: người chơi đăng nhập và vào game được."), std::string::npos)
      << screen;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(CheckProgram, CommandLineMistakes) {
  struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{}, "thiếu địa chỉ máy chủ"},
      {{"127.0.0.1", "Đức", "mật khẩu"}, "mật khẩu không bao giờ nhận từ dòng lệnh"},
      {{"--password", "x", "127.0.0.1"}, "không có tùy chọn “--password”"},
  };
  for (auto& c : cases) {
    finished f = runCheck(c.args, "");
    // Mistakes in the arguments have their own code, apart from 1 for a failed login.
    EXPECT_EQ(f.code, 2);
    EXPECT_NE(f.err.find(c.says), std::string::npos) << f.err;
    EXPECT_NE(f.err.find("Cách dùng: quellmar-check"), std::string::npos);
    EXPECT_EQ(f.out, "");
  }
}

TEST(CheckProgram, JsonForTools) {
  devServerOptions o = serverOptions();
  o.gameSockets = true;
  runningServer s(o);
  finished f = runCheck({"--json", s.address()}, "");
  EXPECT_EQ(f.code, 3);
  // parse throws on anything around the JSON, so this also proves that standard output holds one
  // document and nothing else.
  nlohmann::json j = nlohmann::json::parse(f.out);
  EXPECT_EQ(j["playable"], false);
  EXPECT_EQ(j["exitCode"], 3);
  // ASSERT, because the lines below index into the steps.
  ASSERT_EQ(j["steps"].size(), 10u);
  EXPECT_EQ(j["steps"][1]["id"], "status");
  EXPECT_EQ(j["steps"][1]["verdict"], "OK");
  const nlohmann::json& port = j["steps"][1]["facts"]["fields"]["gamePort"];
  EXPECT_TRUE(port["sent"].is_number_integer());
  EXPECT_EQ(port["sent"], port["used"]);
  EXPECT_EQ(j["steps"][2]["verdict"], "SKIP");
}

}  // namespace
