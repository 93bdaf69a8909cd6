// Small helpers shared by the composer's machinery: integer division that rounds down, the
// tokens of a pattern text and the numbers in them, and the volume column's byte.
#ifndef ZOQ_TOOLS_XM_COMPOSE_NOTATION_H
#define ZOQ_TOOLS_XM_COMPOSE_NOTATION_H

#include "tools/xm/xm_writer.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace songs::notation {

inline int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int floor_mod(int a, int b) { return a - floor_div(a, b) * b; }

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline std::vector<std::string_view> tokens_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) out.push_back(text.substr(i, j - i));
        i = j;
    }
    return out;
}

// The decimal digits at i of token as a number (0 where there are none), i moved past them: the
// rows a token lasts.
inline int leading_number(std::string_view token, std::size_t& i) {
    int n = 0;
    while (i < token.size() && is_digit(token[i])) n = n * 10 + (token[i++] - '0');
    return n;
}

// A hex digit's value (either case), -1 for any other character.
inline int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Patterns repeat over their section, so an empty one has nothing to repeat.
inline void require_pattern(std::string_view pattern) {
    if (pattern.empty()) throw std::invalid_argument("empty pattern");
}

inline std::uint8_t volume_byte(int volume) { return xm::vol::set(std::clamp(volume, 0, 64)); }

}  // namespace songs::notation

#endif
