// The product's icons, decoded from the PNGs inside the executable.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <vector>

#include "gobject_ptr.h"

namespace lnx {

// One picture per size, smallest first. Pictures that fail to decode are left out.
std::vector<gobjectPtr<GdkPixbuf>> iconPixbufs();

// _NET_WM_ICON's value: for each size, width, height and the pixels as ARGB, row by row, one
// item per value (a long, as Xlib takes 32-bit items); empty when no picture decodes.
std::vector<unsigned long> netWmIcon();

}  // namespace lnx
