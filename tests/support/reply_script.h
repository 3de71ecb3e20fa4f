// Reading back the scripts that hand replies to the page, for tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

// Splits "window.__qlm(<n>,<object>)" into its number and object.
inline std::pair<int64_t, nlohmann::json> parseReply(const std::string& script) {
  const std::string head = "window.__qlm(";
  EXPECT_EQ(script.rfind(head, 0), 0u) << script;
  EXPECT_EQ(script.back(), ')') << script;
  size_t comma = script.find(',');
  int64_t n = std::stoll(script.substr(head.size(), comma - head.size()));
  return {n, nlohmann::json::parse(script.substr(comma + 1, script.size() - comma - 2))};
}
