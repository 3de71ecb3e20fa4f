#include "commands.h"

#include <map>

#include "json_fields.h"

namespace commands {

void decodeParams(std::string_view json, callParams& p) {
  jsonfields::decodeFields(json, {{"server", &p.Server},
                                  {"username", &p.Username},
                                  {"password", &p.Password},
                                  {"remember", &p.Remember},
                                  {"fullscreen", &p.Fullscreen},
                                  {"quality", &p.Quality},
                                  {"display", &p.Display},
                                  {"closeOnPlay", &p.CloseOnPlay},
                                  {"what", &p.What}});
}

commandReply runCommand(launcher& l, const std::string& method, std::string_view params) {
  using command = commandReply (*)(launcher&, callParams&);
  static const std::map<std::string, command> table = {
      {"init", commands::init}, {"prefs", commands::prefs},   {"logout", commands::logout},
      {"open", commands::open}, {"status", commands::status}, {"login", commands::login},
      {"play", commands::play},
  };
  auto it = table.find(method);
  if (it == table.end()) return {std::nullopt, userError("Lệnh không hợp lệ")};
  callParams p;
  decodeParams(params, p);
  return it->second(l, p);
}

}  // namespace commands
