/*
 * Joins the settings folder and the log's name in the platform's path style.
 */
#include "launch_ops.h"

#include "config.h"
#include "paths.h"
#include "platform.h"

namespace launch {

std::string playerLogPath() {
  return paths::join(platform::pathStyle(), {settings::configDir(), "ruffle.log"});
}

}  // namespace launch
