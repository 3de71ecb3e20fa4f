/*
 * Writes text and reads the password, for a console or a redirected stream. GetConsoleMode tells
 * them apart, as it fails on a pipe or file: a console is handled in UTF-16, anything else as raw
 * bytes.
 */
#include <windows.h>

#include "console.h"
#include "strconv.h"

namespace console {

namespace {

constexpr std::size_t kMaxPassword = 1024;

void writeTo(DWORD which, std::string_view text) {
  HANDLE h = GetStdHandle(which);
  DWORD mode, done;
  if (GetConsoleMode(h, &mode)) {
    std::wstring wide = win::widen(text);
    WriteConsoleW(h, wide.data(), DWORD(wide.size()), &done, nullptr);
    return;
  }
  // WriteFile may take only part of the bytes, so the rest is offered again until an error or no
  // progress.
  while (!text.empty() && WriteFile(h, text.data(), DWORD(text.size()), &done, nullptr) && done)
    text.remove_prefix(done);
}

// One line of bytes from a pipe or a file, without its line end.
std::string readLine(HANDLE in) {
  std::string line;
  // With the full size reserved, the string never moves while growing and leaves no partial
  // password in a freed buffer.
  line.reserve(kMaxPassword);
  char c;
  DWORD got;
  while (line.size() < kMaxPassword && ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n')
    line += c;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

void writeOut(std::string_view text) {
  writeTo(STD_OUTPUT_HANDLE, text);
}

void writeErr(std::string_view text) {
  writeTo(STD_ERROR_HANDLE, text);
}

secret::text readPassword(const std::string& prompt) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode;
  if (!GetConsoleMode(in, &mode)) return secret::text(readLine(in));
  writeErr(prompt);
  SetConsoleMode(in, (mode & ~DWORD(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  wchar_t buf[kMaxPassword];
  DWORD got = 0;
  if (!ReadConsoleW(in, buf, DWORD(kMaxPassword), &got, nullptr)) got = 0;
  SetConsoleMode(in, mode);
  writeErr("\n");
  std::wstring_view typed(buf, got);
  while (!typed.empty() && (typed.back() == L'\n' || typed.back() == L'\r')) typed.remove_suffix(1);
  secret::text password(win::narrow(typed));
  // Must follow narrow, since typed is only a view of buf.
  secret::wipe(buf, sizeof buf);
  return password;
}

}  // namespace console

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.push_back(win::narrow(argv[i]));
  return checkMain(args);
}
