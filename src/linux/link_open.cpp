#include "link_open.h"

#include <gio/gio.h>

namespace lnx {

void openLink(const std::string& url) {
  // The desktop's handler is found through the main loop's context, so the call goes there.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        g_app_info_launch_default_for_uri(static_cast<std::string*>(data)->c_str(), nullptr,
                                          nullptr);
        return G_SOURCE_REMOVE;
      },
      new std::string(url), [](gpointer data) { delete static_cast<std::string*>(data); });
}

}  // namespace lnx
