// The arithmetic of window frames and work areas over values read from X properties, which any
// client can set to anything: each result is checked, never overflowed.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geometry.h"

namespace lnx {

// _NET_FRAME_EXTENTS: left, right, top, bottom, each a 32-bit CARDINAL.
struct frameExtents {
  std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
};

// The extents in a property's items; all zero unless there are exactly four.
frameExtents extentsFrom(const std::vector<unsigned long>& items);

// The outer rectangle of a client area at (x, y) of w x h inside its frame; none when it leaves
// the 32-bit range.
std::optional<geometry::rect> framedRect(std::int32_t x, std::int32_t y, std::int32_t w,
                                         std::int32_t h, const frameExtents& e);

// Where to place the client itself so that its frame's corner lands on (x, y); none when that
// leaves the 32-bit range.
std::optional<std::pair<std::int32_t, std::int32_t>> clientCorner(std::int32_t x, std::int32_t y,
                                                                  const frameExtents& e);

// The current desktop's work area from _NET_WORKAREA's items (x, y, width, height per desktop;
// x and y as 32-bit signed values, width and height unsigned), within the screen; the screen when
// there is none for that desktop or it covers nothing of the screen.
geometry::rect workAreaWithin(const geometry::rect& screen, const std::vector<unsigned long>& areas,
                              unsigned long desktop);

}  // namespace lnx
