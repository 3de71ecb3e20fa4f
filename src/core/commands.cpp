/*
 * Turns a method name and its JSON parameters into a call of one command function. runCommand
 * looks the name up first, then has decodeParams fill a callParams, and passes that with the
 * launcher to the function found. The command's reply is returned unchanged.
 */
#include "commands.h"

#include <map>

#include "jsonfields.h"

namespace commands {

void decodeParams(std::string_view json, callParams& p) {
  jsonfields::decodeFields(json, {{"server", &p.server},
                                  {"username", &p.username},
                                  {"password", &p.password},
                                  {"remember", &p.remember},
                                  {"fullscreen", &p.fullscreen},
                                  {"quality", &p.quality},
                                  {"display", &p.display},
                                  {"closeOnPlay", &p.closeOnPlay},
                                  {"what", &p.what}});
}

commands::reply runCommand(launcher& l, const std::string& method, std::string_view params) {
  using command = commands::reply (*)(launcher&, callParams&);
  // Built on the first call and only read afterwards, so calls from several threads can share it.
  static const std::map<std::string, command> table = {
      {"init", commands::init}, {"prefs", commands::prefs},   {"logout", commands::logout},
      {"open", commands::open}, {"status", commands::status}, {"login", commands::login},
      {"play", commands::play},
  };
  auto it = table.find(method);
  // An unknown method is refused before its parameters are decoded.
  if (it == table.end()) return outcome::error::user("Lệnh không hợp lệ");
  // Fresh for each call, so no value, such as a password, carries over from an earlier one.
  callParams p;
  decodeParams(params, p);
  return it->second(l, p);
}

}  // namespace commands
