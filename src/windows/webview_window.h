// The launcher's window: a top-level window whose client area is a WebView2 browser, driven
// through the `view` interface.
#pragma once

#include <WebView2.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "com_ptr.h"
#include "page_channel.h"
#include "view.h"

namespace win {

class webviewWindow final : public view {
 public:
  struct options {
    std::wstring title;
    int width;  // outer size at creation
    int height;
    int iconId;  // icon group resource of the executable
    std::wstring userDataFolder;
  };
  enum class sizeHint { none, fixed };

  // Makes the window and its browser, pumping messages until the browser is ready or has failed.
  // None on failure; the window is gone again then.
  static std::unique_ptr<webviewWindow> create(const options& o);
  ~webviewWindow() override;

  // The outer size of a sizable window with a width x height client area; the corner stays put.
  // The fixed hint takes away the sizing border and the maximise box, none gives them back.
  void setSize(int width, int height, sizeHint hint);
  HWND hwnd() const { return hwnd_; }

  std::optional<error> Bind(const std::string& name, hostFunction fn) override;
  void Destroy() override;
  void Dispatch(std::function<void()> fn) override;
  void Eval(const std::string& script) override;
  void Run() override;
  void SetHtml(const std::string& html) override;
  void Terminate() override;

 private:
  webviewWindow() = default;
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT onMessage(UINT msg, WPARAM wp, LPARAM lp);
  bool createBrowser(const std::wstring& userDataFolder);
  void addBrowserHandlers();
  void fitBrowser();
  void drainQueue();
  // Hands a web message to its bound function and wipes the message text.
  void deliver(std::string json);

  HWND hwnd_ = nullptr;
  comPtr<ICoreWebView2Environment> env_;
  comPtr<ICoreWebView2Controller> controller_;
  comPtr<ICoreWebView2> webview_;
  page::pageGuard guard_;
  std::map<std::string, hostFunction> bindings_;

  std::mutex queueMu_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace win
