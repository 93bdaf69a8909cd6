// Windows-1252 text, as older programs and their data store it, converted for drawing.
#pragma once

#include <string>
#include <string_view>

namespace ui {

// Every byte maps to one character; the five bytes that code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same number, as Windows does.
char32_t Cp1252ToUnicode(unsigned char byte);
std::string Cp1252ToUtf8(std::string_view text);

}  // namespace ui
