// The steps of a check, each in a file of its own; runCheck strings them together.
#pragma once

#include <optional>
#include <string>

#include "check_report.h"
#include "check_run.h"
#include "server_address.h"
#include "server_exchange.h"
#include "session.h"

namespace check {

// Slower than this, an exchange the launcher makes is reported: it gives up at http::kDeadline.
inline constexpr std::chrono::milliseconds kSlow{6000};

step addressStep(const std::string& typed, const outcome::of<server::normalizedServer>& n);
step statusStep(const server::normalizedServer& n, http::client& http,
                std::optional<server::info>& info);
step loginStep(const server::info& info, const std::string& account, const secret::text& password,
               http::client& http, std::optional<server::loginGrant>& grant);
step commandLineStep(const session::login& s);
step gameFilesStep(const session::login& s, http::client& http);
step gamePortStep(const server::info& info, const checkTools& tools);
step policyPortStep(const server::info& info, const checkTools& tools);
step pageStep(const std::string& base, std::string_view what, std::string_view path,
              http::client& http);

// "Trang chủ (/)" and the like.
std::string pageTitle(std::string_view what, std::string_view path);

// A step that could not run, and why.
step skipped(std::string id, std::string title, std::string why);

// Milliseconds since `start`.
long long msSince(std::chrono::steady_clock::time_point start);

}  // namespace check
