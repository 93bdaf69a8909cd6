// The main window built headless from its description: layout, pixels, title label and mouse rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/toolkit/fixed_font.h"
#include "tests/ui/recording_player.h"
#include "tools/art/button_art.h"
#include "ui/toolkit/cp1252.h"
#include "ui/toolkit/form_description.h"
#include "ui/frm_main.h"
#include "ui/toolkit/jpeg_picture.h"
#include "ui/toolkit/png_image.h"

namespace {

using button_art::Button;
using recording_player::Calls;

// JPEG keeps the buttons' hard edges only to within a few levels.
constexpr int kJpegTolerance = 12;

// Each colour channel must lie within the tolerance by itself; errors are not summed.
bool Near(ui::Color c, button_art::Rgb expected, int tolerance) {
    return std::abs(ui::Red(c) - expected.r) <= tolerance && std::abs(ui::Green(c) - expected.g) <= tolerance &&
           std::abs(ui::Blue(c) - expected.b) <= tolerance;
}

// Fixture for the form tests. form is null until Build() is called, and Calls() is a record shared
// with the handlers, so it outlives any one form.
class MainWindow : public ::testing::Test {
protected:
    // May be called repeatedly; each call replaces the form. DoCreate() comes last because it runs
    // FormCreate, which needs the controls that BuildForm() makes. Default metrics mean the
    // ordinary font; layout tests pass their own.
    void Build(const ui::DisplayMetrics& metrics = {}) {
        Calls().clear();
        form = std::make_unique<TfrmMain>();
        ui::BuildForm(*form, TfrmMain::Description(), metrics);
        form->DoCreate();
    }

    ui::Color Pixel(int x, int y) const { return form->Framebuffer().Pixel(x, y); }
    // The reference points into the form's picture, so it must not be kept across another Build().
    const ui::Bitmap& BackgroundPicture() const {
        return static_cast<ui::JpegImage*>(form->imgBack->Picture())->Pixels();
    }
    const ui::TextFont& Font() const { return *form->Font(); }
    // Takes the caption's code page bytes and converts them first, since the font measures UTF-8.
    // An ampersand counts as an ordinary character here.
    int TextWidth(const std::string& cp1252) const { return Font().TextWidth(ui::Cp1252ToUtf8(cp1252)); }

    // Declared before form so that it is constructed first and destroyed last: "jpg" pictures can
    // be read only while this object is alive.
    ui::JpegPictureFormat jpegFormat;
    std::unique_ptr<TfrmMain> form;
};

TEST_F(MainWindow, BuiltFromItsDescription) {
    Build();
    const ui::FormSettings& settings = form->Settings();
    EXPECT_EQ(settings.caption, "ZOQ Sonavell #1");
    EXPECT_EQ(settings.clientWidth, 280);
    EXPECT_EQ(settings.clientHeight, 117);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(settings.position, (ui::Point{763, 448}));
    EXPECT_EQ(settings.color, ui::kWhite);
    EXPECT_FALSE(settings.sizeable);
    EXPECT_TRUE(settings.minimizeBox);
    EXPECT_FALSE(settings.maximizeBox);
    EXPECT_EQ(settings.iconPngs.size(), 8u);

    // The order matters: controls are stacked from back to front, so the background comes first
    // and the label, which can cover buttons, comes last.
    const std::vector<ui::Control*> fields = {form->imgBack, form->imgPlay, form->imgStop,
                                              form->imgFwd,  form->imgBwd,  form->lblTitle};
    const char* const names[] = {"imgBack", "imgPlay", "imgStop", "imgFwd", "imgBwd", "lblTitle"};
    const ui::Rect bounds[] = {{0, 0, 275, 116}, {218, 88, 25, 25}, {188, 88, 25, 25}, {248, 88, 25, 25},
                               {158, 88, 25, 25}};
    ASSERT_EQ(form->Controls().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(form->Controls()[i].get(), fields[i]) << names[i];
        EXPECT_EQ(form->Controls()[i]->Name(), names[i]);
        // The label, index 5, has no entry in bounds because its width depends on the font and
        // caption.
        if (i < 5) {
            EXPECT_EQ(fields[i]->Bounds(), bounds[i]) << names[i];
        }
    }
    EXPECT_EQ(Calls(), std::vector<std::string>{"FormCreate"});
}

TEST_F(MainWindow, PicturesDecodedAtFirstPaintAndKept) {
    Build();
    std::vector<ui::JpegImage*> pictures;
    for (ui::PictureControl* control : {form->imgBack, form->imgPlay, form->imgStop, form->imgFwd, form->imgBwd}) {
        pictures.push_back(static_cast<ui::JpegImage*>(control->Picture()));
        // The control already holds its picture object, but the JPEG data is still undecoded
        // before the first paint.
        EXPECT_FALSE(pictures.back()->Decoded()) << control->Name();
    }
    form->Paint();
    for (ui::JpegImage* picture : pictures) {
        EXPECT_TRUE(picture->Decoded());
    }
    // The address of the first row stands for the pixel buffer: if it is unchanged after a second
    // full paint, the picture was kept and not decoded again.
    const ui::Color* before = BackgroundPicture().Row(0);
    form->InvalidateAll();
    form->Paint();
    EXPECT_EQ(BackgroundPicture().Row(0), before);
    EXPECT_EQ(BackgroundPicture().Width(), 275);
    EXPECT_EQ(BackgroundPicture().Height(), 116);
}

TEST_F(MainWindow, ButtonsDrawnAtTheirPlaces) {
    Build();
    form->Paint();
    struct Case {
        Button button;
        int left;
    };
    // Buttons are 25 pixels wide and start 30 apart, which leaves gaps of 5.
    const Case cases[] = {{Button::Back, 158}, {Button::Stop, 188}, {Button::Play, 218}, {Button::Forward, 248}};
    for (const Case& c : cases) {
        int worst = 0;
        for (int y = 0; y < 25; ++y) {
            for (int x = 0; x < 25; ++x) {
                const ui::Color got = Pixel(c.left + x, 88 + y);
                const button_art::Rgb want = button_art::PixelColour(c.button, x, y);
                // Keeps the largest error over the 625 pixels and three channels, so a bad button
                // gives one failure with its size.
                worst = std::max({worst, std::abs(ui::Red(got) - want.r), std::abs(ui::Green(got) - want.g),
                                  std::abs(ui::Blue(got) - want.b)});
            }
        }
        EXPECT_LE(worst, kJpegTolerance) << "button at column " << c.left;
    }
}

TEST_F(MainWindow, WhiteStripsRightAndBottom) {
    Build();
    form->Paint();
    // The client area is 280 by 117 and the background 275 by 116, so columns 275 to 279 and row
    // 116 stay uncovered.
    for (int y = 0; y < 117; ++y) {
        for (int x = 275; x < 280; ++x) {
            ASSERT_EQ(Pixel(x, y), ui::kWhite) << x << "," << y;
        }
    }
    for (int x = 0; x < 280; ++x) {
        ASSERT_EQ(Pixel(x, 116), ui::kWhite) << x;
    }
    // The background reaches its edges: column 274 and row 115 are the picture's.
    EXPECT_EQ(Pixel(100, 115), BackgroundPicture().Pixel(100, 115));
    EXPECT_EQ(Pixel(274, 10), BackgroundPicture().Pixel(274, 10));
}

TEST_F(MainWindow, TitleLabelIsAWhiteBoxTheSizeOfItsText) {
    Build();
    form->Paint();
    const ui::Rect label = form->lblTitle->Bounds();
    EXPECT_EQ(form->lblTitle->Caption(), recording_player::kFirstTitle);
    // The label starts at 9, 96 and takes its width from the text; it is not fixed in the
    // description.
    EXPECT_EQ(label, (ui::Rect{9, 96, TextWidth(recording_player::kFirstTitle), 13}));
    int dark = 0;
    for (int y = label.top; y < label.Bottom(); ++y) {
        for (int x = label.left; x < label.Right(); ++x) {
            const ui::Color c = Pixel(x, y);
            // Black text mixed into white only: grey, never the background's tints.
            ASSERT_TRUE(ui::Red(c) == ui::Green(c) && ui::Green(c) == ui::Blue(c)) << x << "," << y;
            dark += ui::Red(c) < 64;
        }
    }
    // An entirely white box would pass the grey test above, so some dark pixels must prove that
    // text was drawn.
    EXPECT_GT(dark, 20);
    // Around the box, the background.
    for (int x = label.left; x < label.Right(); ++x) {
        EXPECT_EQ(Pixel(x, label.Bottom()), BackgroundPicture().Pixel(x, label.Bottom()));
        EXPECT_EQ(Pixel(x, label.top - 1), BackgroundPicture().Pixel(x, label.top - 1));
    }
    // Right() is the first column past the box, and column 8 is the last one before it.
    EXPECT_EQ(Pixel(label.Right(), 100), BackgroundPicture().Pixel(label.Right(), 100));
    EXPECT_EQ(Pixel(8, 100), BackgroundPicture().Pixel(8, 100));
}

TEST_F(MainWindow, LetterOutsideAsciiDrawnFromItsCodePage) {
    Build();
    // The byte 0xE4 is drawn as "ä": as the font draws that letter, not as "a" or a stray byte.
    const auto drawnLabel = [&](const std::string& caption) {
        form->lblTitle->SetCaption(caption);
        form->Paint();
        const ui::Rect box = form->lblTitle->Bounds();
        ui::Bitmap copy(box.width, box.height);
        // The negative offset moves the label's corner to the origin: with the label at 9, 96,
        // framebuffer pixel 9, 96 lands on 0, 0.
        ui::Canvas(copy, copy.Bounds()).Draw({-box.left, -box.top}, form->Framebuffer());
        return copy;
    };
    // The reference picture: the font draws the UTF-8 text directly, without the label or its code
    // page conversion.
    const auto drawnText = [&](const std::string& utf8) {
        ui::Bitmap text(Font().TextWidth(utf8), Font().Height(), ui::kWhite);
        ui::Canvas canvas(text, text.Bounds());
        Font().DrawText(canvas, {0, 0}, utf8, ui::kBlack);
        return text;
    };
    const auto same = [](const ui::Bitmap& a, const ui::Bitmap& b) {
        // Sizes are compared first, so the loops read both bitmaps within their bounds.
        if (a.Width() != b.Width() || a.Height() != b.Height()) {
            return false;
        }
        for (int y = 0; y < a.Height(); ++y) {
            for (int x = 0; x < a.Width(); ++x) {
                if (a.Pixel(x, y) != b.Pixel(x, y)) {
                    return false;
                }
            }
        }
        return true;
    };
    // Byte 0xE4 in code page 1252 is U+00E4, which UTF-8 writes as C3 A4.
    const ui::Bitmap umlaut = drawnLabel("r\xE4");
    EXPECT_TRUE(same(umlaut, drawnText("r\xC3\xA4")));
    EXPECT_FALSE(same(umlaut, drawnText("ra")));
    EXPECT_FALSE(same(umlaut, drawnLabel("ra")));
}

TEST_F(MainWindow, EmptyTitleLeavesOneSpace) {
    Build();
    form->lblTitle->SetCaption("");
    // An empty caption is measured as one space, so the box keeps its height and a little width.
    EXPECT_EQ(form->lblTitle->Bounds(), (ui::Rect{9, 96, Font().TextWidth(" "), 13}));
    form->Paint();
    for (int x = 9; x < 9 + Font().TextWidth(" "); ++x) {
        EXPECT_EQ(Pixel(x, 100), ui::kWhite);
    }
}

TEST_F(MainWindow, AmpersandHiddenAndNextLetterUnderlined) {
    Build();
    form->lblTitle->SetCaption("drm&qef");
    // One ampersand is a mark and takes no width, while a doubled one shows as a single ampersand.
    // The expected widths are therefore those of the plain texts.
    EXPECT_EQ(form->lblTitle->Bounds().width, TextWidth("drmqef"));
    form->lblTitle->SetCaption("drm&&qef");
    EXPECT_EQ(form->lblTitle->Bounds().width, TextWidth("drm&qef"));

    form->lblTitle->SetCaption("&m");
    form->Paint();
    // UnderlineRow() counts from the top of the text, and the label's top is row 96.
    const int row = 96 + Font().UnderlineRow();
    for (int x = 9; x < 9 + TextWidth("m"); ++x) {
        EXPECT_EQ(Pixel(x, row), ui::kBlack) << x;
    }
    // The counter-check: without the mark the same row holds no black, so the line seen before was
    // not part of the letter.
    form->lblTitle->SetCaption("m");
    form->Paint();
    int black = 0;
    for (int x = 9; x < 9 + TextWidth("m"); ++x) {
        black += Pixel(x, row) == ui::kBlack;
    }
    EXPECT_EQ(black, 0);
}

TEST_F(MainWindow, SameTitleRepaintsNothingOtherTitleOnlyOldAndNewBoxes) {
    Build();
    form->Paint();
    form->lblTitle->SetCaption(recording_player::kFirstTitle);
    // The paint before it emptied the damage list, so anything here would come from setting an
    // equal caption.
    EXPECT_TRUE(form->Damage().empty());

    // Copied before the caption changes, because the label resizes itself at once.
    const ui::Rect longer = form->lblTitle->Bounds();
    form->lblTitle->SetCaption("dorrum - fjord");
    const ui::Rect shorter = form->lblTitle->Bounds();
    ASSERT_LT(shorter.width, longer.width);
    // The new box lies inside the old one, which is all that is repainted.
    EXPECT_EQ(form->Damage(), std::vector<ui::Rect>{longer});
    form->Paint();
    for (int y = longer.top; y < longer.Bottom(); ++y) {
        // The columns the shorter title gave up must show the background again, not remains of the
        // old text.
        for (int x = shorter.Right(); x < longer.Right(); ++x) {
            ASSERT_EQ(Pixel(x, y), BackgroundPicture().Pixel(x, y)) << x << "," << y;
        }
    }

    form->lblTitle->SetCaption("vtu/qef - frostige tannen");
    const ui::Rect grown = form->lblTitle->Bounds();
    // Both boxes share their top left corner, so the grown one contains the old one and a single
    // rectangle is enough.
    EXPECT_EQ(form->Damage(), (std::vector<ui::Rect>{grown}));
}

TEST_F(MainWindow, LongTitleCoversButtonsAndIsCutAtTheEdge) {
    Build();
    const std::string title(60, 'W');
    form->lblTitle->SetCaption(title);
    const ui::Rect label = form->lblTitle->Bounds();
    // Fatal, because a title that ended inside the window would make the checks below meaningless.
    ASSERT_GT(label.Right(), 280);
    EXPECT_EQ(form->Settings().clientWidth, 280);
    EXPECT_EQ(label.height, 13);
    form->Paint();
    // Over the buttons, rows 96-108 are the label's: white and black only, no button ink.
    for (int y = 96; y < 109; ++y) {
        for (int x = 158; x < 280; ++x) {
            const ui::Color c = Pixel(x, y);
            ASSERT_TRUE(ui::Red(c) == ui::Green(c) && ui::Green(c) == ui::Blue(c)) << x << "," << y;
        }
    }
    // Above and below it the buttons still show.
    EXPECT_TRUE(Near(Pixel(158, 88), button_art::kInk, kJpegTolerance));
    // 182, 112 is the button's last pixel, below the label's last row 108.
    EXPECT_TRUE(Near(Pixel(158 + 24, 88 + 24), button_art::kInk, kJpegTolerance));
    // Hit testing follows the stacking: row 100 belongs to the label over the button, while row 90
    // is above the label and still reaches the button.
    EXPECT_EQ(form->ControlAt({170, 100}), form->lblTitle);
    EXPECT_EQ(form->ControlAt({170, 90}), form->imgBwd);
    EXPECT_EQ(form->ControlAt({279, 100}), form->lblTitle);
}

// One step of mouse input.
struct Step {
    enum Kind { Down, Up } kind;
    ui::Point at;
    ui::MouseButton button = ui::MouseButton::Left;
    int clicks = 1;
};

// clicks is the press's number in a quick series, 2 for the second press of a double-click.
Step Press(ui::Point at, int clicks = 1) { return {Step::Down, at, ui::MouseButton::Left, clicks}; }
Step Release(ui::Point at) { return {Step::Up, at}; }

// One input sequence with the handler names it must cause, in order; an empty list means that no
// handler may run.
struct MouseCase {
    const char* name;
    std::string title;  // empty: song 1's
    std::vector<Step> steps;
    std::vector<std::string> handlers;
};

constexpr ui::Point kPlay{230, 100};
constexpr ui::Point kStop{200, 100};
constexpr ui::Point kFwd{260, 100};
constexpr ui::Point kBwd{170, 100};
constexpr ui::Point kBackground{50, 50};
constexpr ui::Point kLabel{12, 100};
// Right of the 275-pixel background but inside the 280-pixel client area, so no control lies
// there.
constexpr ui::Point kRightStrip{277, 50};
constexpr ui::Point kBottomRow{200, 116};
constexpr ui::Point kGap{185, 100};  // between Back and Stop
constexpr ui::Point kOutside{320, 140};

TEST_F(MainWindow, MouseRules) {
    using B = ui::MouseButton;
    // A click needs a left press and a release on the same control. In a quick series the second
    // and fourth presses cause no click and the first and third do, so three or four presses both
    // give two calls. Button edges are inclusive of left + 24: Play covers 218 to 242, and a
    // release at 243 misses. A right press in between does not cancel a held left one.
    const MouseCase cases[] = {
        {"click Play", "", {Press(kPlay), Release(kPlay)}, {"imgPlayClick"}},
        {"click Stop", "", {Press(kStop), Release(kStop)}, {"imgStopClick"}},
        {"click Forward", "", {Press(kFwd), Release(kFwd)}, {"imgFwdClick"}},
        {"click Back", "", {Press(kBwd), Release(kBwd)}, {"imgBwdClick"}},
        {"corners of Play", "", {Press({218, 88}), Release({242, 112})}, {"imgPlayClick"}},
        {"released one past Play's edge", "", {Press({242, 100}), Release({243, 100})}, {}},
        {"double-click", "", {Press(kFwd, 1), Release(kFwd), Press(kFwd, 2), Release(kFwd)}, {"imgFwdClick"}},
        {"triple click",
         "",
         {Press(kFwd, 1), Release(kFwd), Press(kFwd, 2), Release(kFwd), Press(kFwd, 3), Release(kFwd)},
         {"imgFwdClick", "imgFwdClick"}},
        {"four quick presses",
         "",
         {Press(kFwd, 1), Release(kFwd), Press(kFwd, 2), Release(kFwd), Press(kFwd, 3), Release(kFwd),
          Press(kFwd, 4), Release(kFwd)},
         {"imgFwdClick", "imgFwdClick"}},
        {"right button", "", {{Step::Down, kPlay, B::Right}, {Step::Up, kPlay, B::Right}}, {}},
        {"middle button", "", {{Step::Down, kPlay, B::Middle}, {Step::Up, kPlay, B::Middle}}, {}},
        {"right press while left held",
         "",
         {Press(kPlay), {Step::Down, kStop, B::Right}, {Step::Up, kStop, B::Right}, Release(kPlay)},
         {"imgPlayClick"}},
        {"press Play release Stop", "", {Press(kPlay), Release(kStop)}, {}},
        {"press Play release outside the window", "", {Press(kPlay), Release(kOutside)}, {}},
        {"press on the background release on Play", "", {Press(kBackground), Release(kPlay)}, {}},
        {"press on the strip release on Forward", "", {Press(kRightStrip), Release(kFwd)}, {}},
        {"press in the gap release on Back", "", {Press(kGap), Release(kBwd)}, {}},
        {"release without a press", "", {Release(kPlay)}, {}},
        {"background", "", {Press(kBackground), Release(kBackground)}, {}},
        {"label", "", {Press(kLabel), Release(kLabel)}, {}},
        {"right strip", "", {Press(kRightStrip), Release(kRightStrip)}, {}},
        {"bottom row", "", {Press(kBottomRow), Release(kBottomRow)}, {}},
        {"label covering Back", std::string(40, 'W'), {Press(kBwd), Release(kBwd)}, {}},
        {"Back above the covering label", std::string(40, 'W'), {Press({170, 90}), Release({170, 95})}, {"imgBwdClick"}},
    };
    for (const MouseCase& c : cases) {
        // A new form for each case, so no pressed state or caption carries over.
        Build();
        if (!c.title.empty()) {
            form->lblTitle->SetCaption(c.title);
        }
        // Drops the FormCreate entry that Build() caused, leaving the mouse handlers alone.
        Calls().clear();
        for (const Step& step : c.steps) {
            if (step.kind == Step::Down) {
                form->MouseDown(step.at, step.button, step.clicks);
            } else {
                form->MouseUp(step.at, step.button);
            }
        }
        EXPECT_EQ(Calls(), c.handlers) << c.name;
    }
}

TEST_F(MainWindow, ClickHandlerReceivesTheControl) {
    Build();
    TObject* sender = nullptr;
    // Replaces the handler taken from the description, so this click is not recorded in Calls().
    form->imgPlay->OnClick = [&](TObject* s) { sender = s; };
    form->MouseDown(kPlay, ui::MouseButton::Left, 1);
    form->MouseUp(kPlay, ui::MouseButton::Left);
    EXPECT_EQ(sender, form->imgPlay);
}

TEST_F(MainWindow, DestroyHandlerRunsOnceAndOnlyAfterCreate) {
    Build();
    form->DoDestroy();
    // The second call must do nothing, as the list below holds one FormDestroy.
    form->DoDestroy();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"FormCreate", "FormDestroy"}));

    Calls().clear();
    TfrmMain unbuilt;
    ui::BuildForm(unbuilt, TfrmMain::Description(), {});
    // BuildForm() ran but DoCreate() did not, so there is no creation to undo and the destroy
    // handler stays silent.
    unbuilt.DoDestroy();
    EXPECT_TRUE(Calls().empty());
}

// The layout arithmetic with a font whose text height is `height`.
ui::DisplayMetrics FontOfHeight(int height, int* requestedPixels = nullptr, int pixelsPerInch = 96) {
    ui::DisplayMetrics metrics;
    metrics.pixelsPerInch = pixelsPerInch;
    metrics.openFont = [height, requestedPixels](const std::string&, int pixels) {
        if (requestedPixels != nullptr) {
            *requestedPixels = pixels;
        }
        // Each letter is 6 pixels wide whatever the height, which makes label widths easy to
        // predict.
        return std::make_unique<ui_test::FixedFont>(height, 6);
    };
    return metrics;
}

TEST_F(MainWindow, LayoutAtTheDesignedTextHeight) {
    Build(FontOfHeight(13));
    EXPECT_EQ(form->ClientRect(), (ui::Rect{0, 0, 280, 117}));
    EXPECT_EQ(form->imgBack->Bounds(), (ui::Rect{0, 0, 275, 116}));
    EXPECT_EQ(form->imgBwd->Bounds(), (ui::Rect{158, 88, 25, 25}));
    EXPECT_EQ(form->imgStop->Bounds(), (ui::Rect{188, 88, 25, 25}));
    EXPECT_EQ(form->imgPlay->Bounds(), (ui::Rect{218, 88, 25, 25}));
    EXPECT_EQ(form->imgFwd->Bounds(), (ui::Rect{248, 88, 25, 25}));
    // size() counts letters here because the title holds one byte per letter.
    const int width = 6 * static_cast<int>(recording_player::kFirstTitle.size());
    EXPECT_EQ(form->lblTitle->Bounds(), (ui::Rect{9, 96, width, 13}));
}

TEST_F(MainWindow, LayoutWhereTheFontMeasuresSixteen) {
    // Sizes and positions are scaled by 16/13 and rounded to the nearest pixel: 280 becomes 344.6,
    // so 345; 275 becomes 338.5, so 338; 25 becomes 30.8, so 31.
    Build(FontOfHeight(16));
    EXPECT_EQ(form->ClientRect(), (ui::Rect{0, 0, 345, 144}));
    EXPECT_EQ(form->imgBack->Bounds(), (ui::Rect{0, 0, 338, 143}));
    EXPECT_EQ(form->imgBwd->Bounds(), (ui::Rect{194, 108, 31, 31}));
    EXPECT_EQ(form->imgStop->Bounds(), (ui::Rect{231, 108, 31, 31}));
    EXPECT_EQ(form->imgPlay->Bounds(), (ui::Rect{268, 108, 31, 31}));
    EXPECT_EQ(form->imgFwd->Bounds(), (ui::Rect{305, 108, 31, 31}));
    const ui::Rect label = form->lblTitle->Bounds();
    EXPECT_EQ((ui::Point{label.left, label.top}), (ui::Point{11, 118}));
    EXPECT_EQ(label.height, 16);
    // The window's position on the screen is not scaled with the font.
    EXPECT_EQ(form->Settings().position, (ui::Point{763, 448}));

    form->Paint();
    // Pictures keep their size at their controls' corners; the rest of a control shows what lies beneath.
    for (const ui::Point p : {ui::Point{24, 24}, ui::Point{2, 12}, ui::Point{5, 12}, ui::Point{12, 12}}) {
        EXPECT_TRUE(Near(Pixel(194 + p.x, 108 + p.y), button_art::PixelColour(Button::Back, p.x, p.y), kJpegTolerance))
            << p.x << "," << p.y;
    }
    // Column 27 is past the 25-pixel picture but inside the 31-pixel control. At row 110 the
    // background picture still lies beneath; at row 135, below, its 116 rows have ended and white
    // shows.
    EXPECT_EQ(Pixel(194 + 27, 108 + 2), BackgroundPicture().Pixel(194 + 27, 108 + 2));
    EXPECT_EQ(Pixel(194 + 27, 108 + 27), ui::kWhite);
    // Inside the enlarged background control, 338 by 143, but outside its 275 by 116 picture.
    EXPECT_EQ(Pixel(300, 50), ui::kWhite);
    EXPECT_EQ(Pixel(100, 120), ui::kWhite);

    // The whole enlarged control takes the mouse.
    Calls().clear();
    form->MouseDown({194 + 29, 108 + 29}, ui::MouseButton::Left, 1);
    // Offset 30 is the last row and column of the 31-pixel control, well outside the picture
    // itself.
    form->MouseUp({194 + 30, 108 + 30}, ui::MouseButton::Left);
    EXPECT_EQ(Calls(), std::vector<std::string>{"imgBwdClick"});
}

TEST_F(MainWindow, FontScaledByPixelsPerInch) {
    struct Case {
        int pixelsPerInch;
        int pixels;
    };
    // The size is 11 * pixelsPerInch / 96, rounded with halves going up: 120 gives 13.75, so 14;
    // 144 gives 16.5, so 17; 72 gives 8.25, so 8.
    for (const Case c : {Case{96, 11}, Case{120, 14}, Case{112, 13}, Case{144, 17}, Case{72, 8}}) {
        // Starts at 0, so a font that was not opened shows up as a failure.
        int requested = 0;
        Build(FontOfHeight(13, &requested, c.pixelsPerInch));
        EXPECT_EQ(requested, c.pixels) << c.pixelsPerInch << " dpi";
    }
}

TEST_F(MainWindow, EightBitDisplayDecodesToAtMost236Colours) {
    // Entry 0 of the description is the background, the first control built.
    const ui::PictureData data = TfrmMain::Description().controls[0].pictureData();
    const ui::Bitmap full = ui::DecodeJpeg(data, ui::JpegOutput::Rgb24);
    const ui::Bitmap palette = ui::DecodeJpeg(data, ui::JpegOutput::Palette8);
    ASSERT_EQ(palette.Width(), 275);
    ASSERT_EQ(palette.Height(), 116);
    std::vector<ui::Color> colours;
    long long difference = 0;
    for (int y = 0; y < palette.Height(); ++y) {
        for (int x = 0; x < palette.Width(); ++x) {
            colours.push_back(palette.Pixel(x, y));
            difference += std::abs(ui::Green(palette.Pixel(x, y)) - ui::Green(full.Pixel(x, y)));
        }
    }
    // Sorting comes first because std::unique drops just neighbouring duplicates.
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    EXPECT_LE(colours.size(), 236u);
    // The lower bound rules out a picture that meets the limit by losing nearly all its colours.
    EXPECT_GT(colours.size(), 16u);
    // The mean error in green over 31900 pixels. Integer division rounds down, so the mean itself
    // must be below 8.
    EXPECT_LT(difference / (275 * 116), 8);
}

TEST(JpegDecoding, BadDataGivesAnEmptyPicture) {
    const unsigned char notJpeg[] = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
    EXPECT_TRUE(ui::DecodeJpeg(notJpeg, ui::JpegOutput::Rgb24).Empty());
    EXPECT_TRUE(ui::DecodeJpeg({}, ui::JpegOutput::Rgb24).Empty());
    const ui::PictureData background = TfrmMain::Description().controls[0].pictureData();
    // Cut off in its header.
    EXPECT_TRUE(ui::DecodeJpeg(background.first(40), ui::JpegOutput::Rgb24).Empty());
}

TEST(IconDecoding, EverySizeAsArgbAndBadDataAsNothing) {
    const auto icons = TfrmMain::Description().iconPngs();
    ASSERT_EQ(icons.size(), 8u);
    for (const ui::PictureData& png : icons) {
        const ui::ArgbImage icon = ui::DecodePng(png);
        // Fatal, since front() and the index into the middle need pixels to exist.
        ASSERT_GT(icon.width, 0);
        EXPECT_EQ(icon.width, icon.height);
        ASSERT_EQ(icon.pixels.size(), static_cast<std::size_t>(icon.width) * icon.height);
        // Alpha is the top byte of each pixel.
        EXPECT_EQ(icon.pixels.front() >> 24, 0u) << "transparent corner at " << icon.width;
        // For an even width this is the centre: at 16 the index is 128 + 8 = 136, which is row 8,
        // column 8.
        EXPECT_GT(icon.pixels[icon.pixels.size() / 2 + icon.width / 2] >> 24, 128u) << "opaque middle at " << icon.width;
    }
    const unsigned char notPng[] = {0x89, 'P', 'N', 'G', 0, 0};
    EXPECT_EQ(ui::DecodePng(notPng).width, 0);
    // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so at 40 the size is known but
    // the pixels are missing; the result must still be empty.
    EXPECT_EQ(ui::DecodePng(icons[0].first(40)).width, 0);
}

TEST(PictureFormats, JpegReadableOnlyWhileRegistered) {
    const ui::PictureData data = TfrmMain::Description().controls[1].pictureData();
    // This test uses no fixture, so no JPEG format object exists yet and even good data is
    // refused.
    EXPECT_THROW(ui::ReadPicture("jpg", data), ui::UnknownPictureFormat);
    {
        // Registered for this block alone; its destructor removes the format before the last
        // check.
        ui::JpegPictureFormat jpeg;
        EXPECT_NE(ui::ReadPicture("jpg", data), nullptr);
        // Both spellings of the name are accepted, in either case.
        EXPECT_NE(ui::ReadPicture("JPEG", data), nullptr);
    }
    EXPECT_THROW(ui::ReadPicture("jpeg", data), ui::UnknownPictureFormat);
}

}  // namespace
