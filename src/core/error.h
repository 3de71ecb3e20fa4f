// Errors as values. A user error carries a finished Vietnamese sentence that reaches the player as
// it stands; any other error carries a message for developers, shown after "Lỗi: ".
#pragma once

#include <optional>
#include <string>
#include <utility>

class error {
 public:
  static error user(std::string msg) { return error(true, std::move(msg)); }
  static error other(std::string text) { return error(false, std::move(text)); }

  bool isUser() const { return user_; }
  // The message, for the player or for developers.
  const std::string& text() const { return text_; }

  bool operator==(const error&) const = default;

 private:
  error(bool user, std::string text) : user_(user), text_(std::move(text)) {}
  bool user_;
  std::string text_;
};

inline error userError(std::string msg) {
  return error::user(std::move(msg));
}

// A value, or the error that prevented it.
template <typename T>
struct outcome {
  std::optional<T> value;
  std::optional<error> err;

  static outcome ok(T v) { return {std::move(v), std::nullopt}; }
  static outcome fail(error e) { return {std::nullopt, std::move(e)}; }
  explicit operator bool() const { return !err; }
};
