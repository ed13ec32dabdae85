#ifndef TESTS_SUPPORT_SYSTEM_FONT_H
#define TESTS_SUPPORT_SYSTEM_FONT_H

// The TrueType font the toolkit's tests draw with: the system's DejaVu Sans,
// which comes with the build's dependencies.
constexpr const char* SYSTEM_FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

#endif
