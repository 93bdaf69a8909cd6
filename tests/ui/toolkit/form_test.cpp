// The window layer's painting: creation order, clipping to each control and to the damage.
#include <gtest/gtest.h>

#include <memory>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/form.h"

namespace {

// A picture of one colour, `width` x `height`.
class SolidPicture final : public ui::Graphic {
public:
    SolidPicture(int width, int height, ui::Color color) : pixels_(width, height, color) {}
    void Draw(ui::Canvas& canvas, ui::Point at) override {
        ++draws;
        canvas.Draw(at, pixels_);
    }
    // Counts Draw calls, which tells a skipped control from one repainted with identical pixels.
    int draws = 0;

private:
    ui::Bitmap pixels_;
};

constexpr ui::Color kRed = ui::Rgb(200, 0, 0);
constexpr ui::Color kBlue = ui::Rgb(0, 0, 200);
constexpr ui::Color kGreen = ui::Rgb(0, 150, 0);

class FormPaint : public ::testing::Test {
protected:
    // The client area is white, so a pixel that no picture covers reads as white. The lower and
    // upper controls share the square from (10, 10) to (19, 19), which is where creation order
    // shows.
    void SetUp() override {
        ui::FormSettings settings;
        settings.clientWidth = 40;
        settings.clientHeight = 30;
        settings.color = ui::kWhite;
        form.SetSettings(settings);
        // A picture bigger than its control, one smaller, and one on top of both.
        lower = AddPicture("lower", {0, 0, 20, 20}, 30, 30, kRed);
        smaller = AddPicture("smaller", {25, 0, 10, 10}, 5, 5, kGreen);
        upper = AddPicture("upper", {10, 10, 20, 10}, 20, 10, kBlue);
    }

    // Ownership of the picture goes to its control and that of the control to the form. The raw
    // pointer is therefore taken before the move, and stays good only while the form keeps both.
    SolidPicture* AddPicture(const char* name, ui::Rect bounds, int width, int height, ui::Color color) {
        auto control = std::make_unique<ui::PictureControl>(name);
        control->SetBounds(bounds);
        auto picture = std::make_unique<SolidPicture>(width, height, color);
        SolidPicture* raw = picture.get();
        control->SetPicture(std::move(picture));
        form.AddControl(std::move(control));
        return raw;
    }

    ui::Form form;
    SolidPicture* lower = nullptr;
    SolidPicture* smaller = nullptr;
    SolidPicture* upper = nullptr;
};

TEST_F(FormPaint, LaterControlsOverEarlierOnesEachClippedToItsRectangle) {
    form.Paint();
    const ui::Bitmap& frame = form.Framebuffer();
    struct Case {
        int x, y;
        ui::Color expected;
    };
    // The points sit on the rectangles' edges, whose far sides are exclusive: the upper control
    // starts at (10, 10) and measures 20 x 10, so (29, 19) is its last pixel.
    const Case cases[] = {
        {0, 0, kRed},     {19, 9, kRed},   {19, 19, kBlue},  {10, 10, kBlue}, {29, 19, kBlue},
        {20, 5, ui::kWhite},   // the lower picture is wider than its control: cut off
        {5, 20, ui::kWhite},
        {25, 0, kGreen},  {29, 4, kGreen},
        {30, 4, ui::kWhite},   // the smaller picture leaves the rest of its control to what lies beneath
        {34, 9, ui::kWhite},  {39, 29, ui::kWhite},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frame.Pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

TEST_F(FormPaint, OnlyDamagedAreasArePainted) {
    // The first paint uses up the damage from building the form, so the counts read below are a
    // baseline.
    form.Paint();
    EXPECT_TRUE(form.Damage().empty());
    const int lowerDraws = lower->draws;
    const int upperDraws = upper->draws;
    const int smallerDraws = smaller->draws;

    // Cut to the 40 x 30 client area this leaves rows 25 to 29, below the lowest control's bottom
    // edge at 20, so no picture is drawn.
    form.Invalidate({-5, 25, 100, 100});  // clipped to the client area
    const std::vector<ui::Rect> painted = form.Paint();
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0], (ui::Rect{0, 25, 40, 5}));
    EXPECT_EQ(lower->draws, lowerDraws);
    EXPECT_EQ(upper->draws, upperDraws);
    EXPECT_EQ(smaller->draws, smallerDraws);

    // The merged rectangle touches the lower and upper controls and the third one just the
    // smaller, so one paint adds one draw to each picture.
    form.Invalidate({12, 12, 2, 2});
    form.Invalidate({11, 11, 5, 5});  // swallows the first
    form.Invalidate({26, 1, 2, 2});
    const std::vector<ui::Rect> both = form.Paint();
    const std::vector<ui::Rect> expected = {{11, 11, 5, 5}, {26, 1, 2, 2}};
    EXPECT_EQ(both, expected);
    EXPECT_EQ(lower->draws, lowerDraws + 1);
    EXPECT_EQ(upper->draws, upperDraws + 1);
    EXPECT_EQ(smaller->draws, smallerDraws + 1);
}

TEST_F(FormPaint, MovingAControlRepaintsWhereItWas) {
    form.Paint();
    // Index 2 is the upper picture, added third. Moving it damages both its old and its new
    // rectangle; they share the edge at y = 20 but stay two entries, old one first.
    form.Controls()[2]->SetBounds({10, 20, 20, 10});
    const std::vector<ui::Rect> expected = {{10, 10, 20, 10}, {10, 20, 20, 10}};
    EXPECT_EQ(form.Damage(), expected);
    form.Paint();
    EXPECT_EQ(form.Framebuffer().Pixel(15, 15), kRed);
    EXPECT_EQ(form.Framebuffer().Pixel(15, 25), kBlue);
}

}  // namespace
