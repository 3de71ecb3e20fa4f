// The steps of a check, each in a file of its own; runCheck strings them together.
#pragma once

#include <optional>
#include <string>

#include "check_report.h"
#include "check_run.h"
#include "game_server.h"
#include "server_address.h"
#include "session.h"

namespace check {

// Slower than this, an exchange the launcher makes is reported: it gives up at http::kDeadline.
inline constexpr std::chrono::milliseconds kSlow{6000};

step addressStep(const std::string& typed, const server::normalizedServer& n);
step statusStep(const server::normalizedServer& n, http::client& http,
                std::optional<serverInfo>& info);
step loginStep(const serverInfo& info, const std::string& account, const secret::text& password,
               http::client& http, std::optional<server::loginGrant>& grant);
step commandLineStep(const session& s);
step gameFilesStep(const session& s, http::client& http);
step gamePortStep(const serverInfo& info, const checkTools& tools);
step policyPortStep(const serverInfo& info, const checkTools& tools);
step pageStep(const std::string& base, std::string_view what, std::string_view path,
              http::client& http);

// "Trang chủ (/)" and the like.
std::string pageTitle(std::string_view what, std::string_view path);

// A step that could not run, and why.
step skipped(std::string id, std::string title, std::string why);

// Milliseconds since `start`.
long long msSince(std::chrono::steady_clock::time_point start);

}  // namespace check
