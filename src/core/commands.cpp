#include "commands.h"

#include <map>

command findCommand(const std::string& method) {
  static const std::map<std::string, command> table = {
      {"init", commands::init},     {"prefs", commands::prefs}, {"logout", commands::logout},
      {"open", commands::open},     {"status", commands::status}, {"login", commands::login},
      {"play", commands::play},
  };
  auto it = table.find(method);
  return it == table.end() ? nullptr : it->second;
}

response unknownCommand() { return {std::nullopt, userError("Lệnh không hợp lệ")}; }
