/*
 * Builds the player's arguments in a fixed order: options, then the -P parameters, then the
 * movie's address. The address must stay last, because withBackend inserts its option just before
 * the final argument.
 */
#include "launch_args.h"

namespace launch {

// "a/b c" becomes "a%2Fb%20c", so a slash cannot split the segment; "%" is itself escaped, as
// "%25". The unsigned char keeps c >> 4 within the table for bytes above 0x7F.
std::string escapePathSegment(std::string_view token) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : token) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                std::string_view("-._~$&+:=@").find(static_cast<char>(c)) != std::string_view::npos;
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::vector<std::string> ruffleArgs(const session::login& s, bool fullscreen,
                                    const std::string& quality, const gameWindowSize& size) {
  const server::info& i = s.info;
  // Nothing is put between the parts, so assetsPath has to end in a slash. Only the path uses the
  // escaped token; -Ptoken carries it raw.
  std::string gamePath = i.base + i.assetsPath + "k/" + escapePathSegment(s.token) + "/";
  // Sixteen entries; the fourteen parameters and the movie make 31. "no-scale" is used only for a
  // shrunk window, never in full screen.
  std::vector<std::string> args = {
      "--tcp-connections",
      "allow",
      "--load-behavior",
      "streaming",
      "--quality",
      quality,
      "--no-gui",
      "--width",
      std::to_string(size.width),
      "--height",
      std::to_string(size.height),
      "--scale",
      fullscreen || !size.shrunk ? "show-all" : "no-scale",
      "--force-scale",
      "--letterbox",
      "on",
  };
  if (fullscreen) args.push_back("--fullscreen");
  for (std::string p : {
           "-Pserverip=" + i.host,
           "-Pserverport=" + std::to_string(i.gamePort),
           "-Ppolicyfileport=" + std::to_string(i.policyPort),
           "-Pgamepath=" + gamePath,
           "-Prespath=" + gamePath + "Resource/",
           "-Pusername=" + s.username,
           std::string("-Ptime=0"),
           std::string("-Pfcm=0"),
           "-Ptoken=" + s.token,
           std::string("-Psource=NULL"),
           std::string("-Pregdate=0"),
           std::string("-Pservername=Quellmar"),
           std::string("-Pphoneprize=2"),
           std::string("-Pusertype=infinity"),
       })
    args.push_back(std::move(p));
  args.push_back(gamePath + "Game/Client.swf");
  return args;
}

}  // namespace launch
