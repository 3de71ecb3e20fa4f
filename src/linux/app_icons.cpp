/*
 * Turns the embedded PNGs into pixbufs, and those into the flat list of numbers a window icon
 * property takes. iconPixbufs decodes each picture and skips failures; netWmIcon calls it and
 * repacks the pixels, holding the references until it has read them.
 */
#include "app_icons.h"

#include "icon_pngs.h"

namespace lnx {

namespace {

gobjectPtr<GdkPixbuf> decode(const iconpngs::png& p) {
  gobjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return nullptr;
  // The result is kept and combined with that of the close, so a failed write still counts when
  // the close succeeds.
  bool ok = gdk_pixbuf_loader_write(loader.get(), p.data, p.size, nullptr);
  // Closed in every case: the loader complains when it is dropped open.
  ok = gdk_pixbuf_loader_close(loader.get(), nullptr) && ok;
  // The picture belongs to the loader: it needs a reference of its own to outlive it.
  return ok ? newRef(gdk_pixbuf_loader_get_pixbuf(loader.get())) : nullptr;
}

}  // namespace

std::vector<gobjectPtr<GdkPixbuf>> iconPixbufs() {
  std::vector<gobjectPtr<GdkPixbuf>> out;
  for (const auto& p : iconpngs::all)
    if (auto pic = decode(p)) out.push_back(std::move(pic));
  return out;
}

std::vector<unsigned long> netWmIcon() {
  std::vector<unsigned long> out;
  for (const auto& owned : iconPixbufs()) {
    GdkPixbuf* pic = owned.get();
    int w = gdk_pixbuf_get_width(pic), h = gdk_pixbuf_get_height(pic);
    int channels = gdk_pixbuf_get_n_channels(pic), stride = gdk_pixbuf_get_rowstride(pic);
    bool alpha = gdk_pixbuf_get_has_alpha(pic);
    const guchar* px = gdk_pixbuf_read_pixels(pic);
    // Checked before the width and height are pushed, so a skipped picture leaves no header
    // without pixels behind it.
    if (gdk_pixbuf_get_bits_per_sample(pic) == 8 && channels >= 3) {
      out.push_back(static_cast<unsigned long>(w));
      out.push_back(static_cast<unsigned long>(h));
      for (int y = 0; y < h; ++y) {
        // Rows are stride bytes apart, which can be more than w * channels because of padding. The
        // offset is computed in the wider type.
        const guchar* row = px + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < w; ++x) {
          const guchar* c = row + x * channels;
          unsigned long a = alpha ? c[3] : 255;
          // Red 0x12, green 0x34 and blue 0x56 without an alpha channel pack to 0xFF123456.
          out.push_back(a << 24 | static_cast<unsigned long>(c[0]) << 16 |
                        static_cast<unsigned long>(c[1]) << 8 | c[2]);
        }
      }
    }
  }
  return out;
}

}  // namespace lnx
