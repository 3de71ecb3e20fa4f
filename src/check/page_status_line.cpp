#include "page_status_line.h"

namespace check {

std::string pageStatusLine(const serverInfo& s) {
  // The labels of the page's STATE map.
  std::string label = s.State == "online" ? "Tốt" : s.State == "maintenance" ? "Bảo trì" : s.State;
  std::string name = s.Name.empty() ? "Quellmar" : s.Name;
  return name + " · " + label + " · " + std::to_string(s.Online) + " người đang chơi";
}

}  // namespace check
