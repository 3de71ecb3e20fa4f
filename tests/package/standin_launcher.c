/* Stands in for the Linux launcher in the package checks until it is built in the same tree: it
 * links what the launcher links (GTK 3, WebKitGTK 4.1, X11 with XRes), so the packages' computed
 * dependencies and their checks see the same libraries. It never opens a window. */
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <webkit2/webkit2.h>

int main(void) {
  /* Referenced, never called: the linker keeps each library even with --as-needed. */
  void* volatile keep[] = {(void*)gtk_init, (void*)webkit_web_view_new, (void*)XOpenDisplay,
                           (void*)XResQueryClientIds};
  (void)keep;
  puts("quellmar stand-in");
  return 0;
}
