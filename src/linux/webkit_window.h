// The launcher's window: a GTK top-level window whose only child is a WebKitWebView, driven
// through the `view` interface.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "page_channel.h"
#include "view.h"

namespace lnx {

class webkitWindow final : public view {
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
  WebKitWebView* webView() const { return web_; }

  std::optional<error> Bind(const std::string& name, hostFunction fn) override;
  void Destroy() override;
  void Dispatch(std::function<void()> fn) override;
  void Eval(const std::string& script) override;
  void Run() override;
  void SetHtml(const std::string& html) override;
  void Terminate() override;

  // Dispatched functions waiting to run, shared with the idle callback that runs them.
  struct dispatchQueue {
    std::mutex mu;
    std::deque<std::function<void()>> fns;
    bool scheduled = false;
  };

 private:
  webkitWindow() = default;
  void connectSignals();
  bool decidePolicy(WebKitPolicyDecision* d, WebKitPolicyDecisionType type);
  void loadChanged(WebKitLoadEvent event);
  void messageReceived(WebKitJavascriptResult* r);
  void webProcessTerminated(WebKitWebProcessTerminationReason reason);
  // Hands a message to its bound function and wipes the message text.
  void deliver(std::string json);

  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* d,
                                 WebKitPolicyDecisionType type, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer self);
  static void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer self);
  static void onDestroy(GtkWidget*, gpointer self);

  GtkWidget* window_ = nullptr;
  WebKitWebView* web_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  page::pageGuard guard_;
  uint64_t navigations_ = 0;        // ids given to the navigations that decide-policy sees
  std::optional<uint64_t> ownNav_;  // ours, while it loads
  bool loadFailed_ = false;
  std::map<std::string, hostFunction> bindings_;
  std::string html_;  // loaded again when the web process dies
  int reloads_ = 0;
  bool running_ = false;
  std::shared_ptr<dispatchQueue> queue_ = std::make_shared<dispatchQueue>();
};

}  // namespace lnx
