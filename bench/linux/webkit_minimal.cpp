// The yardstick for the launcher's start: the least a GTK 3 program needs to show the launcher's
// page in a WebKitWebView and hear from it. Same page, same binding script and message handler,
// same window size, and the WebKit settings that change the cost: an ephemeral context, the web
// process sandbox on, hardware acceleration never. Nothing else: no settings file, no server
// file, no icons, no navigation policy, no reply to the page.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "layout.h"
#include "page.h"
#include "page_channel.h"

namespace {

void onMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {}

}  // namespace

int main(int argc, char** argv) {
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);

  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const char* name = "qlmCall";
  g_signal_connect(content, "script-message-received::qlmCall", G_CALLBACK(onMessage), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, name);
  // The same script over the same channel as the launcher's WebKitGTK window.
  std::string script = page::bindingScript(
      name, "var hs=window.webkit&&window.webkit.messageHandlers;var wv=hs&&hs[\"qlmCall\"];");
  WebKitUserScript* s =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, s);
  webkit_user_script_unref(s);

  GtkWidget* web = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings",
                                           settings, "user-content-manager", content, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  geometry::pixelSize size = layout::scaledClientSize(96);
  gtk_widget_set_size_request(web, size.width, size.height);
  gtk_container_add(GTK_CONTAINER(window), web);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);

  std::string html = page::pageHTML();
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(web), html.c_str(), nullptr);
  gtk_main();
  return 0;
}
