# The icon PNGs of assets/icons as constant data, for the Linux launcher's windows and the game's
# _NET_WM_ICON: run as a script at build time, it writes one generated source of byte arrays.
#   cmake -DICON_DIR=<assets/icons> -DOUT=<generated .cpp> -P icon_pngs.cmake
# 256 px is left out: X11 window managers draw at most 128 px, and _NET_WM_ICON is sent whole.
set(sizes 16 20 24 32 40 48 64 96 128)

set(body "")
set(table "")
foreach(px ${sizes})
  file(READ "${ICON_DIR}/icon-${px}.png" hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR size "${len} / 2")
  string(REPEAT "." 48 line)
  string(REGEX REPLACE "(${line})" "\\1\n" hex "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND body "// icon-${px}.png\nconst unsigned char icon${px}[${size}] = {\n${hex}\n};\n\n")
  string(APPEND table "    {icon${px}, ${size}, ${px}},\n")
endforeach()
list(LENGTH sizes count)
string(CONCAT text
  "// Generated from assets/icons by cmake/icon_pngs.cmake. Do not edit.\n"
  "#include \"icon_pngs.h\"\n\nnamespace iconpngs {\nnamespace {\n\n${body}}  // namespace\n\n"
  "const std::array<png, ${count}> all = {{\n${table}}};\n\n}  // namespace iconpngs\n")
file(WRITE "${OUT}.tmp" "${text}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
