#include "page_status_line.h"

namespace check {

std::string pageStatusLine(const server::info& s) {
  // The labels of the page's STATE map.
  std::string label = s.state == "online" ? "Tốt" : s.state == "maintenance" ? "Bảo trì" : s.state;
  std::string name = s.name.empty() ? "Quellmar" : s.name;
  return name + " · " + label + " · " + std::to_string(s.online) + " người đang chơi";
}

}  // namespace check
