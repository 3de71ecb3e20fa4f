#include "no_display.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "product.h"

namespace lnx {

namespace {

constexpr const char* kNoXDisplay =
    "Không mở được Quellmar vì không có màn hình X11.\nTrên desktop Wayland, hãy bật Xwayland "
    "(hoặc đăng nhập phiên X11) rồi mở lại Quellmar.";

bool set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

}  // namespace

void tellNoXDisplay(int* argc, char*** argv) {
  std::fprintf(stderr, "quellmar: no X display to open the launcher window on\n%s\n", kNoXDisplay);
  // A desktop notification would need a desktop too: every graphical one here is Wayland.
  if (!set("WAYLAND_DISPLAY") && !set("WAYLAND_SOCKET")) return;
  // GDK opens the first display it is allowed once asked again.
  gdk_set_allowed_backends("wayland");
  if (!gtk_init_check(argc, argv)) return;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_CLOSE, "%s", kNoXDisplay);
  gtk_window_set_title(GTK_WINDOW(box), QLM_PRODUCT_NAME);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

}  // namespace lnx
