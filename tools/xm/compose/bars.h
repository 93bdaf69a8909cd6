// Pattern texts put together bar by bar, as a tracker copies a bar or a pattern it has typed once.
#ifndef ZOQ_TOOLS_XM_COMPOSE_BARS_H
#define ZOQ_TOOLS_XM_COMPOSE_BARS_H

#include <initializer_list>
#include <string>

namespace songs::written {

// The bars in turn, with bar lines between them.
inline std::string bars(std::initializer_list<std::string> list) {
    std::string out;
    for (const std::string& bar : list) out += (out.empty() ? "" : " | ") + bar;
    return out;
}

// One bar n times over.
inline std::string times(int n, const std::string& bar) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (out.empty() ? "" : " | ") + bar;
    return out;
}

}  // namespace songs::written

#endif
