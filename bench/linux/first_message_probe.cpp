// Preloaded into a WebKitGTK program (LD_PRELOAD) to note when its first script message arrives,
// so that the shipped launcher is timed as it is, with no switch or print of its own. It wraps
// every handler connected to "script-message-received"; the first call of one writes the
// CLOCK_MONOTONIC time in nanoseconds to the file named by QLM_PROBE_FILE, then the handler runs.
#include <dlfcn.h>
#include <fcntl.h>
#include <glib-object.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

char probeFile[4096];
std::atomic<bool> noted{false};

using connectFn = gulong (*)(gpointer, const gchar*, GCallback, gpointer, GClosureNotify,
                             GConnectFlags);

connectFn realConnect() {
  static connectFn fn = reinterpret_cast<connectFn>(dlsym(RTLD_NEXT, "g_signal_connect_data"));
  return fn;
}

void noteNow() {
  if (noted.exchange(true) || !probeFile[0]) return;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  char line[64];
  int n = std::snprintf(line, sizeof line, "%lld\n",
                        static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
  // Written whole into a new file, then renamed, so a reader never sees half a number.
  char tmp[sizeof probeFile + 8];
  std::snprintf(tmp, sizeof tmp, "%s.tmp", probeFile);
  int fd = open(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  bool whole = write(fd, line, n) == n;
  close(fd);
  if (whole) rename(tmp, probeFile);
}

struct wrapped {
  GCallback handler;
  gpointer data;
  GClosureNotify destroy;
};

using messageFn = void (*)(gpointer, gpointer, gpointer);

void onMessage(gpointer manager, gpointer result, gpointer self) {
  noteNow();
  auto* w = static_cast<wrapped*>(self);
  reinterpret_cast<messageFn>(w->handler)(manager, result, w->data);
}

void releaseWrapped(gpointer self, GClosure* closure) {
  auto* w = static_cast<wrapped*>(self);
  if (w->destroy) w->destroy(w->data, closure);
  delete w;
}

// The children WebKit starts (web, network process) must not load the probe: they would pay for
// it and, inside the sandbox, not even find it.
__attribute__((constructor)) void setUp() {
  if (const char* f = std::getenv("QLM_PROBE_FILE"))
    std::snprintf(probeFile, sizeof probeFile, "%s", f);
  unsetenv("LD_PRELOAD");
  unsetenv("QLM_PROBE_FILE");
}

}  // namespace

extern "C" gulong g_signal_connect_data(gpointer instance, const gchar* signal, GCallback handler,
                                        gpointer data, GClosureNotify destroy,
                                        GConnectFlags flags) {
  constexpr char kMessage[] = "script-message-received";
  // Swapped handlers take their arguments in another order; neither timed program uses one.
  if (std::strncmp(signal, kMessage, sizeof kMessage - 1) != 0 || (flags & G_CONNECT_SWAPPED))
    return realConnect()(instance, signal, handler, data, destroy, flags);
  auto* w = new wrapped{handler, data, destroy};
  return realConnect()(instance, signal, G_CALLBACK(onMessage), w, releaseWrapped, flags);
}
