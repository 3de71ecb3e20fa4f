// The address as the launcher normalises it.
#include "shown_text.h"
#include "steps.h"

namespace check {

step addressStep(const std::string& typed, const outcome::of<server::normalizedServer>& typedAs) {
  step s;
  s.id = "address";
  s.title = "Địa chỉ máy chủ";
  s.facts["typed"] = typed;
  // Returns before the address and host facts are set, so typedAs.value is read only after
  // success.
  if (!typedAs) {
    s.result = verdict::fail;
    s.message = "người chơi thấy " + shown(typedAs.err->text());
    return s;
  }
  const server::normalizedServer& n = *typedAs.value;
  s.facts["address"] = n.address;
  s.facts["host"] = n.host;
  s.message = "launcher dùng " + n.address;
  // The typed text is repeated only when normalising changed it, so the player can see what was
  // rewritten.
  if (n.address != typed) s.message += " (từ " + shown(typed) + ")";
  return s;
}

}  // namespace check
