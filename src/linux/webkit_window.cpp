#include "webkit_window.h"

#include <cstring>

#include "gobject_ptr.h"
#include "jsonfields.h"
#include "page.h"
#include "secret.h"

namespace lnx {

namespace {

gboolean refuse(gpointer) {
  return TRUE;
}

// Every permission the page could ask for (location, notifications, camera and microphone,
// clipboard, pointer lock, …) is refused: the launcher needs none, and left unhandled some are
// granted (pointer lock is allowed by default).
gboolean denyPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  webkit_permission_request_deny(request);
  return TRUE;
}

GtkWidget* refuseNewView(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  return nullptr;  // window.open gives null and nothing opens
}

// The page's base colour, as GTK takes colours.
GdkRGBA baseColour() {
  return {page::kBaseColour.red / 255.0, page::kBaseColour.green / 255.0,
          page::kBaseColour.blue / 255.0, 1.0};
}

// Until the page paints, the window shows the page's base colour: GTK's own light background, and
// WebKit's white, would flash before a dark page.
void paintBaseColour(GtkWidget* window, WebKitWebView* web) {
  GdkRGBA c = baseColour();
  webkit_web_view_set_background_color(web, &c);
  gchar* colour = gdk_rgba_to_string(&c);
  std::string css = std::string("window { background-color: ") + colour + "; }";
  g_free(colour);
  gobjectPtr<GtkCssProvider> style(gtk_css_provider_new());
  gtk_css_provider_load_from_data(style.get(), css.c_str(), -1, nullptr);
  // This window's only: the boxes it owns keep GTK's look.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                 GTK_STYLE_PROVIDER(style.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The X server fills a newly mapped window with its background, black unless told, before GTK
  // draws; GDK's setter is the one that turns the colour into the visual's pixel.
  gtk_widget_realize(window);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_rgba(gtk_widget_get_window(window), &c);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

gboolean focusPage(GtkWidget*, GdkEvent*, gpointer web) {
  gtk_widget_grab_focus(GTK_WIDGET(web));
  return FALSE;
}

}  // namespace

std::unique_ptr<webkitWindow> webkitWindow::create(const options& o) {
  std::unique_ptr<webkitWindow> w(new webkitWindow());
  // Nothing the page does is kept on disk: it has no origin of its own to keep it for.
  gobjectPtr<WebKitWebContext> context(webkit_web_context_new_ephemeral());
  webkit_web_context_set_sandbox_enabled(context.get(), TRUE);
  gobjectPtr<WebKitSettings> settings(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  // Off already, and meant to stay so: a swipe would go back in the page's history.
  webkit_settings_set_enable_back_forward_navigation_gestures(settings.get(), FALSE);
  w->content_.reset(webkit_user_content_manager_new());
  // A reference of our own: the view outlives its window, whose destruction drops the other.
  w->web_ = newRef(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                                "settings", settings.get(), "user-content-manager",
                                                w->content_.get(), nullptr)));

  w->window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(w->window_);
  gtk_window_set_title(win, o.title.c_str());
  GList* icons = nullptr;
  for (GdkPixbuf* p : o.icons) icons = g_list_append(icons, p);
  gtk_window_set_icon_list(win, icons);
  g_list_free(icons);
  gtk_widget_set_size_request(GTK_WIDGET(w->web_.get()), o.width, o.height);
  gtk_container_add(GTK_CONTAINER(w->window_), GTK_WIDGET(w->web_.get()));
  gtk_window_set_resizable(win, FALSE);
  gtk_window_move(win, o.x, o.y);
  paintBaseColour(w->window_, w->web_.get());
  w->connectSignals();
  gtk_widget_show_all(w->window_);
  gtk_widget_grab_focus(GTK_WIDGET(w->web_.get()));
  return w;
}

webkitWindow::~webkitWindow() {
  close();
  std::lock_guard lock(wakeMu_);
  if (wakeSource_) g_source_remove(wakeSource_);
}

void webkitWindow::connectSignals() {
  g_signal_connect(web_.get(), "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(web_.get(), "create", G_CALLBACK(refuseNewView), nullptr);
  g_signal_connect(web_.get(), "context-menu", G_CALLBACK(refuse), nullptr);
  // window.print() would open GTK's print dialog.
  g_signal_connect(web_.get(), "print", G_CALLBACK(refuse), nullptr);
  g_signal_connect(web_.get(), "event", G_CALLBACK(onViewInput), this);
  g_signal_connect(web_.get(), "permission-request", G_CALLBACK(denyPermission), nullptr);
  g_signal_connect(web_.get(), "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(web_.get(), "load-failed", G_CALLBACK(onLoadFailed), this);
  g_signal_connect(web_.get(), "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(focusPage), web_.get());
  g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
}

gboolean webkitWindow::onViewInput(GtkWidget*, GdkEvent* e, gpointer self) {
  // Some input is taken by WebKit for itself, and no setting turns that off: two fingers zoom the
  // page (a touchpad's pinch, a second finger on a touch screen), and Ctrl+. or Ctrl+; in a text
  // field opens GTK's emoji chooser over the page. The view never gets that input; one finger
  // still taps and scrolls.
  auto* w = static_cast<webkitWindow*>(self);
  switch (e->type) {
    case GDK_TOUCHPAD_PINCH:
      return TRUE;
    case GDK_TOUCH_BEGIN:
      if (w->touch_) return TRUE;
      w->touch_ = e->touch.sequence;
      return FALSE;
    case GDK_TOUCH_UPDATE:
      return e->touch.sequence != w->touch_;
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
      if (e->touch.sequence != w->touch_) return TRUE;
      w->touch_ = nullptr;
      return FALSE;
    case GDK_KEY_PRESS:
      return (e->key.state & GDK_CONTROL_MASK) &&
             (e->key.keyval == GDK_KEY_period || e->key.keyval == GDK_KEY_semicolon);
    default:
      return FALSE;
  }
}

gboolean webkitWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* d,
                                      WebKitPolicyDecisionType type, gpointer self) {
  return static_cast<webkitWindow*>(self)->decidePolicy(d, type);
}

bool webkitWindow::decidePolicy(WebKitPolicyDecision* d, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      // WebKit gives navigations no number: the host numbers them.
      if (events_ && events_->navigationStarting(std::nullopt))
        webkit_policy_decision_use(d);
      else
        webkit_policy_decision_ignore(d);
      return true;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(d);
      return true;
    default:
      return false;  // responses of the navigation let through
  }
}

void webkitWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  static_cast<webkitWindow*>(self)->loadChanged(event);
}

gboolean webkitWindow::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*,
                                    gpointer self) {
  static_cast<webkitWindow*>(self)->loadFailed_ = true;
  return FALSE;
}

void webkitWindow::loadChanged(WebKitLoadEvent event) {
  if (event == WEBKIT_LOAD_STARTED) loadFailed_ = false;
  if (event != WEBKIT_LOAD_FINISHED || !events_) return;
  const char* uri = webkit_web_view_get_uri(web_.get());
  events_->navigationCompleted(std::nullopt, !loadFailed_, uri ? uri : "");
}

void webkitWindow::onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* r,
                                   gpointer self) {
  static_cast<webkitWindow*>(self)->messageReceived(r);
}

void webkitWindow::messageReceived(WebKitJavascriptResult* r) {
  JSCValue* value = webkit_javascript_result_get_js_value(r);
  std::unique_ptr<char, decltype(&g_free)> json(value ? jsc_value_to_json(value, 0) : nullptr,
                                                g_free);
  if (!json) return;
  secret::text text{std::string_view(json.get())};
  // A login's message carries the password: WebKit's copy is ours to clear.
  secret::wipe(json.get(), std::strlen(json.get()));
  // The messages of a document count as the view's current one's: only our navigation ever
  // proceeds, and the page's security policy allows it no frames.
  const char* uri = webkit_web_view_get_uri(web_.get());
  if (events_) events_->messageReceived(uri ? uri : "", std::move(text));
}

void webkitWindow::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer self) {
  static_cast<webkitWindow*>(self)->webProcessTerminated(reason);
}

void webkitWindow::webProcessTerminated(WebKitWebProcessTerminationReason reason) {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || !window_ || !events_) return;
  events_->pageProcessEnded();
}

void webkitWindow::warn(const std::string& text) {
  if (!window_) return;
  GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(window_), GTK_DIALOG_DESTROY_WITH_PARENT,
                                          GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(GTK_WINDOW(window_)));
  g_signal_connect(box, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(box);
}

void webkitWindow::fail(const std::string& text) {
  if (failed_) return;
  failed_ = true;
  events_ = nullptr;
  GtkWindow* parent = window_ ? GTK_WINDOW(window_) : nullptr;
  // Not transient for the hidden window: the box stands alone, centred, with a taskbar entry
  // of its own that carries the launcher's title and icons.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
  if (parent) {
    gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(parent));
    GList* icons = gtk_window_get_icon_list(parent);
    gtk_window_set_icon_list(GTK_WINDOW(box), icons);
    g_list_free(icons);
    gtk_widget_hide(window_);
  }
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  // OK, Escape and the window manager's close button all end in a response.
  g_signal_connect(box, "response", G_CALLBACK(onFailClosed), this);
  failBox_ = box;
  gtk_widget_show(box);
}

void webkitWindow::onFailClosed(GtkDialog* box, gint, gpointer self) {
  auto* w = static_cast<webkitWindow*>(self);
  gtk_widget_destroy(GTK_WIDGET(box));
  w->failBox_ = nullptr;
  w->failClosed_ = true;
  if (w->running_) gtk_main_quit();
}

void webkitWindow::onDestroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<webkitWindow*>(self);
  w->window_ = nullptr;
  // Failing, the loop lasts until the player has closed the box.
  if (w->running_ && !w->failBox_) gtk_main_quit();
}

outcome::of<std::string> webkitWindow::openChannel(const std::string& name) {
  g_signal_connect(content_.get(), ("script-message-received::" + name).c_str(),
                   G_CALLBACK(onScriptMessage), this);
  if (!webkit_user_content_manager_register_script_message_handler(content_.get(), name.c_str()))
    return outcome::error::other("channel " + name + ": the name is taken");
  return outcome::of<std::string>::ok(
      "var hs=window.webkit&&window.webkit.messageHandlers;var wv=hs&&hs[" +
      jsonfields::jsonQuote(name) + "];");
}

outcome::of<void> webkitWindow::addStartScript(const std::string& script) {
  std::unique_ptr<WebKitUserScript, decltype(&webkit_user_script_unref)> s(
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr),
      webkit_user_script_unref);
  webkit_user_content_manager_add_script(content_.get(), s.get());
  return {};
}

void webkitWindow::close() {
  if (failBox_) gtk_widget_destroy(failBox_);
  failBox_ = nullptr;
  if (window_) gtk_widget_destroy(window_);  // clears window_ through the destroy signal
}

gboolean webkitWindow::onWake(gpointer self) {
  auto* w = static_cast<webkitWindow*>(self);
  {
    std::lock_guard lock(w->wakeMu_);
    w->wakeSource_ = 0;
  }
  if (w->events_) w->events_->woken();
  return G_SOURCE_REMOVE;
}

void webkitWindow::wake() {
  std::lock_guard lock(wakeMu_);
  if (wakeSource_) return;  // the run it causes takes everything queued
  // The default context is the GTK main loop's; g_idle_add is safe from any thread.
  wakeSource_ = g_idle_add_full(G_PRIORITY_DEFAULT, onWake, this, nullptr);
}

void webkitWindow::evaluate(const std::string& script) {
  if (web_)
    webkit_web_view_evaluate_javascript(web_.get(), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void webkitWindow::run() {
  if (failClosed_ || (!window_ && !failBox_)) return;
  running_ = true;
  gtk_main();
  running_ = false;
}

bool webkitWindow::loadHtml(const std::string& html) {
  webkit_web_view_load_html(web_.get(), html.c_str(), nullptr);
  return true;
}

void webkitWindow::quit() {
  if (running_) gtk_main_quit();
}

}  // namespace lnx
