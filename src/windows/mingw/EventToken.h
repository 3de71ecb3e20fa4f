// WebView2.h includes "EventToken.h"; MinGW-w64 ships the same header as eventtoken.h, and the
// build runs on a file system where case matters.
#pragma once
#include <eventtoken.h>
