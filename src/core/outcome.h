// Errors as values. A user error carries a finished Vietnamese sentence that reaches the player as
// it stands; any other error carries a message for developers, shown after "Lỗi: ".
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace outcome {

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

// A value, or the error that prevented it; built from either without ceremony. Dropping one
// unread is a compile error (the build turns unused results into errors).
template <typename T>
struct [[nodiscard]] of {
  std::optional<T> value;
  std::optional<error> err;

  of(T v) : value(std::move(v)) {}
  of(error e) : err(std::move(e)) {}

  static of ok(T v) { return of(std::move(v)); }
  static of fail(error e) { return of(std::move(e)); }
  explicit operator bool() const { return !err; }
};

// Nothing but success, or the error that prevented it.
template <>
struct [[nodiscard]] of<void> {
  std::optional<error> err;

  of() = default;
  of(error e) : err(std::move(e)) {}

  static of ok() { return {}; }
  static of fail(error e) { return of(std::move(e)); }
  explicit operator bool() const { return !err; }
};

}  // namespace outcome
