// The page-to-host message channel inside the browser: what the launcher's document may send, from
// where, and which navigations the window lets through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "secret.h"

namespace page {

// One call of a bound function: its name, then call number, method, parameters as JSON.
struct call {
  std::string fn;
  int64_t n;
  std::string method;
  std::string params;
  bool operator==(const call&) const = default;
};

// The script added before every document: defines `name` as a global function that posts its
// name and its arguments, as one JSON array, to the host. `channel` is the browser's statement
// that sets `wv` to the object whose postMessage reaches the host.
std::string bindingScript(const std::string& name, const std::string& channel);

// A web message as JSON; a call only when it is an array of the function's name followed by
// exactly three arguments: an integer (within the signed 64-bit range), a string and a string.
std::optional<call> decodeCall(std::string_view json);

// Which navigations to allow and which messages to accept. Only the navigation that the host's
// show starts may proceed; messages count only when they come from the document it loaded, whose
// source is taken from the browser when that navigation completes rather than assumed (a
// document loaded from a string reports about:blank today, and that is not ours to promise).
class guard {
 public:
  // The host is about to load its document: the next navigation that starts is ours.
  void ownNavigationRequested();
  // That navigation could not be started after all.
  void ownNavigationFailed();
  // A navigation starts; true when it may proceed.
  bool navigationStarting(uint64_t navigationId);
  // A navigation ended. For ours, `source` is the document's address as the browser reports it.
  // Returns the messages held while it loaded that came from that source, in arrival order.
  std::deque<secret::text> navigationCompleted(uint64_t navigationId, bool success,
                                               const std::string& source);
  // A web message arrives from `source`. Returns it when it may be handled now; a message that
  // arrives while our document is still loading (its script runs before the load completes) is
  // held until the source is known, anything else is dropped.
  std::optional<secret::text> message(const std::string& source, secret::text json);

  static constexpr std::size_t kMaxHeld = 256;

 private:
  int requested_ = 0;                  // our loads not yet seen starting
  std::optional<uint64_t> loading_;    // our navigation in progress
  std::optional<std::string> source_;  // our document's source once loaded
  std::deque<std::pair<std::string, secret::text>> held_;
};

}  // namespace page
