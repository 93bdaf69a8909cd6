// Where the window goes on screens and work areas of every size.
#include <gtest/gtest.h>

#include "ui/toolkit/window.h"

namespace {

struct Placement {
    const char* name;
    ui::Rect workArea;
    int outerWidth;
    int outerHeight;
    ui::Point expected;
};

// The wanted corner puts the far edges at 763 + 282 = 1045 and 448 + 138 = 586, hence the sizes in
// the exact fit. Each axis is settled alone: a window past the far edge is pulled back, as in 1024
// - 282 = 742, and a corner before the near edge moves up to it. The near edge wins when both
// apply: 200 - 282 = -82 becomes 0.
TEST(FitOuterCorner, KeepsThePositionWhereTheWindowFitsAndMovesTheLeastElsewhere) {
    const ui::Point wanted{763, 448};
    const Placement cases[] = {
        {"fits on 1280 x 1024", {0, 0, 1280, 1024}, 282, 138, {763, 448}},
        {"exactly fits", {0, 0, 1045, 586}, 282, 138, {763, 448}},
        {"one pixel too narrow", {0, 0, 1044, 586}, 282, 138, {762, 448}},
        {"1024 x 768: only across", {0, 0, 1024, 768}, 282, 138, {742, 448}},
        {"800 x 600: across and down", {0, 0, 800, 600}, 282, 138, {518, 448}},
        {"640 x 480: across and down", {0, 0, 640, 480}, 282, 138, {358, 342}},
        {"a panel along the bottom", {0, 0, 1024, 560}, 282, 138, {742, 422}},
        {"a panel along the left", {900, 0, 1000, 1000}, 282, 138, {900, 448}},
        {"a panel along the top", {0, 500, 1280, 524}, 282, 138, {763, 500}},
        {"a second screen's work area", {1280, 0, 1920, 1080}, 282, 138, {1280, 448}},
        {"screen smaller than the window", {0, 0, 200, 100}, 282, 138, {0, 0}},
    };
    for (const Placement& c : cases) {
        EXPECT_EQ(ui::FitOuterCorner(wanted, c.outerWidth, c.outerHeight, c.workArea), c.expected) << c.name;
    }
}

}  // namespace
