// The launcher's window: a GTK top-level window whose only child is a WebKitWebView, given to the
// page host as its browser.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "gobject_ptr.h"
#include "page_browser.h"

namespace lnx {

class webkitWindow final : public page::browser {
 public:
  struct options {
    std::string title;
    int width;  // client area
    int height;
    int x;  // top-left corner of the frame
    int y;
    std::vector<GdkPixbuf*> icons;  // borrowed
  };

  // Makes the window and its view and shows them.
  static std::unique_ptr<webkitWindow> create(const options& o);
  ~webkitWindow() override;

  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* webView() const { return web_.get(); }

  // After fail() nothing is reported, whoever attaches.
  void attach(page::browserEvents* events) override { events_ = failed_ ? nullptr : events; }
  outcome::of<std::string> openChannel(const std::string& name) override;
  outcome::of<void> addStartScript(const std::string& script) override;
  bool loadHtml(const std::string& html) override;
  void evaluate(const std::string& script) override;
  void wake() override;
  void warn(const std::string& text) override;
  void fail(const std::string& text) override;
  void run() override;
  void quit() override;
  void close() override;

 private:
  webkitWindow() = default;
  void connectSignals();
  bool decidePolicy(WebKitPolicyDecision* d, WebKitPolicyDecisionType type);
  void loadChanged(WebKitLoadEvent event);
  void messageReceived(WebKitJavascriptResult* r);
  void webProcessTerminated(WebKitWebProcessTerminationReason reason);

  static gboolean onViewInput(GtkWidget*, GdkEvent* e, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* d,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer self);
  static void onDestroy(GtkWidget*, gpointer self);
  static void onFailClosed(GtkDialog* box, gint, gpointer self);
  static gboolean onWake(gpointer self);

  GtkWidget* window_ = nullptr;  // GTK's own, until its destroy signal
  gobjectPtr<WebKitWebView> web_;
  gobjectPtr<WebKitUserContentManager> content_;
  page::browserEvents* events_ = nullptr;
  bool loadFailed_ = false;
  GdkEventSequence* touch_ = nullptr;  // the one touch the view is given, while it lasts
  bool running_ = false;
  bool failed_ = false;
  GtkWidget* failBox_ = nullptr;  // fail()'s box while it shows
  bool failClosed_ = false;       // the player has closed it: the loop is over
  std::mutex wakeMu_;
  guint wakeSource_ = 0;  // the idle source a wake added, until it runs
};

}  // namespace lnx
