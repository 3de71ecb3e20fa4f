#include "launcher_window.h"

#include <windows.h>
// after windows.h, which it needs
#include <shobjidl.h>

#include "layout.h"
#include "link_open.h"
#include "paths_machine.h"
#include "platform.h"
#include "product.h"
#include "settings.h"
#include "strconv.h"
#include "web_targets.h"
#include "webview2_loader.h"
#include "webview_window.h"

namespace win {

namespace {
constexpr unsigned kOkCancelWarning = MB_OKCANCEL | MB_ICONWARNING;  // 49
constexpr int kAppIcon = 1;
}  // namespace

int messageBox(const std::string& text, unsigned flags) {
  return MessageBoxW(nullptr, widen(text).c_str(), QLM_WIDE(QLM_PRODUCT_NAME), flags);
}

void webview2Missing(const std::string& reason) {
  std::string text =
      reason +
      "\n\nBấm OK để mở trang tải Microsoft Edge WebView2 Runtime (chọn Evergreen Bootstrapper), "
      "cài đặt rồi mở lại Quellmar.exe.";
  if (messageBox(text, kOkCancelWarning) == IDOK) openLink(std::string(web::kWebView2DownloadPage));
}

std::unique_ptr<page::browser> newBrowser(const std::function<void()>& prepare) {
  // The browser is asked for before anything else: a runtime takes hundreds of milliseconds to
  // prepare it, and the taskbar identity and the window are made meanwhile. Whether a runtime is
  // installed at all is asked only when that fails, to tell the player which box applies; with no
  // runtime the call fails at once, before any identity or window.
  std::string dataDir = paths::browserDataDir(platform::envVar("LOCALAPPDATA"), settings::dir());
  auto setIdentity = [] { SetCurrentProcessExplicitAppUserModelID(QLM_WIDE(QLM_TASKBAR_ID)); };
  auto w = webviewWindow::create({QLM_WIDE(QLM_PRODUCT_NAME), layout::kClientUnits, kAppIcon,
                                  widen(dataDir), setIdentity, prepare});
  if (w) return w;
  prepare();
  auto version = webview2Version();
  webview2Missing(
      !version || version->empty()
          ? "Máy tính chưa có Microsoft Edge WebView2 Runtime nên không mở được launcher."
          : "Không khởi tạo được Microsoft Edge WebView2 Runtime.");
  return nullptr;
}

}  // namespace win
