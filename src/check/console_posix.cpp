#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "console.h"

namespace console {

namespace {

// At most this many bytes of a password are read; the buffer is never moved, so no copy is left.
constexpr std::size_t kMaxPassword = 1024;

termios savedTerminal;

// An interrupt while echo is off must not leave the terminal silent.
void restoreAndRaise(int sig) {
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  signal(sig, SIG_DFL);
  raise(sig);
}

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(std::size_t(n));
  }
}

std::string readLine() {
  std::string line;
  line.reserve(kMaxPassword);
  char c;
  while (line.size() < kMaxPassword && read(STDIN_FILENO, &c, 1) == 1 && c != '\n') line += c;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

void writeOut(std::string_view text) {
  writeAll(STDOUT_FILENO, text);
}

void writeErr(std::string_view text) {
  writeAll(STDERR_FILENO, text);
}

secret::text readPassword(const std::string& prompt) {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTerminal) != 0)
    return secret::text(readLine());
  termios quiet = savedTerminal;
  quiet.c_lflag &= ~tcflag_t(ECHO);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, restoreAndRaise);
  // Echo goes off before the prompt shows, so that nothing typed after it is echoed or lost;
  // what was typed before it is dropped.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  writeErr(prompt);
  secret::text password(readLine());
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, SIG_DFL);
  writeErr("\n");
  return password;
}

}  // namespace console

int main(int argc, char** argv) {
  return checkMain(std::vector<std::string>(argv, argv + argc));
}
