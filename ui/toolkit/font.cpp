#include "ui/toolkit/font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <stdexcept>
#include <vector>

namespace ui {

namespace {

struct FontFile {
    std::string path;
    int index = 0;
};

// Windows' own faces that a form may name, each with the face that stands in for it where it is
// missing: of the same height at the same size and of like widths, so that a layout made for the
// one fits the other. "MS Sans Serif" at 8 points (11 pixels) is 13 pixels high; so is Liberation
// Sans, whose letters are as narrow.
struct StandIn {
    const char* family;
    const char* standIn;
};
constexpr StandIn kStandIns[] = {
    {"MS Sans Serif", "Liberation Sans"},
};

bool HasFamily(FcPattern* font, const std::string& family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) {
            return true;
        }
    }
    return false;
}

// A face whose letters take their own widths, drawn from outlines at any size (SDL_ttf reads the
// size of a bitmap face as the number of one of its strikes).
bool Usable(FcPattern* font) {
    FcBool scalable = FcFalse;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) {
        return false;
    }
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
    return spacing == FC_PROPORTIONAL;
}

FontFile FileOf(FcPattern* font) {
    FontFile found;
    FcChar8* file = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        found.path = reinterpret_cast<const char*>(file);
    }
    FcPatternGetInteger(font, FC_INDEX, 0, &found.index);
    return found;
}

// The first face in fontconfig's order for `family` that is usable, and with `exact`, one of that
// family itself: whatever the user's settings put before it (a monospace face, say) is passed over.
FontFile FindFontFile(const std::string& family, int pixels, bool exact) {
    FontFile found;
    // The family as a plain name: parsed as a font name, "sans-serif" would be read as "sans"
    // with a style.
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) {
        return found;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixels);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result)) {
        for (int i = 0; i < fonts->nfont && found.path.empty(); ++i) {
            if (Usable(fonts->fonts[i]) && (!exact || HasFamily(fonts->fonts[i], family))) {
                found = FileOf(fonts->fonts[i]);
            }
        }
        FcFontSetDestroy(fonts);
    }
    if (found.path.empty() && !exact) {
        // Nothing but monospace or bitmap faces: what fontconfig gives is still better than no text.
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            found = FileOf(match);
            FcPatternDestroy(match);
        }
    }
    FcPatternDestroy(pattern);
    return found;
}

class TtfFont final : public TextFont {
public:
    explicit TtfFont(TTF_Font* font) : font_(font) {
        // Ascent plus descent, as Windows measures the height of "0"; not the line skip, which
        // some fonts make a pixel taller. Liberation Sans, the stand-in, gives 13 at 11 pixels.
        height_ = TTF_FontHeight(font_);
        int w = 0;
        int h = 0;
        TTF_SizeUTF8(font_, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", &w, &h);
        averageCharWidth_ = (w / 26 + 1) / 2;
        underlineRow_ = std::min(TTF_FontAscent(font_) + 1, height_ - 1);
    }
    ~TtfFont() override {
        TTF_CloseFont(font_);
        TTF_Quit();
    }
    TtfFont(const TtfFont&) = delete;
    TtfFont& operator=(const TtfFont&) = delete;

    int Height() const override { return height_; }
    int AverageCharWidth() const override { return averageCharWidth_; }
    int UnderlineRow() const override { return underlineRow_; }

    int TextWidth(const std::string& utf8) const override {
        int w = 0;
        int h = 0;
        if (utf8.empty() || TTF_SizeUTF8(font_, utf8.c_str(), &w, &h) != 0) {
            return 0;
        }
        return w;
    }

    void DrawText(Canvas& canvas, Point at, const std::string& utf8, Color color) const override {
        if (utf8.empty()) {
            return;
        }
        // Rendered as coverage in white and mixed in here, so the text keeps its colour over any ground.
        SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font_, utf8.c_str(), SDL_Color{255, 255, 255, 255});
        if (glyphs == nullptr) {
            return;
        }
        if (SDL_LockSurface(glyphs) == 0) {
            const int w = glyphs->w;
            const int h = glyphs->h;
            std::vector<std::uint8_t> coverage(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            for (int y = 0; y < h; ++y) {
                const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(glyphs->pixels) +
                                                                         static_cast<std::ptrdiff_t>(y) * glyphs->pitch);
                for (int x = 0; x < w; ++x) {
                    Uint8 r, g, b, a;
                    SDL_GetRGBA(row[x], glyphs->format, &r, &g, &b, &a);
                    coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = a;
                }
            }
            SDL_UnlockSurface(glyphs);
            canvas.Blend(at, w, h, coverage.data(), w, color);
        }
        SDL_FreeSurface(glyphs);
    }

private:
    TTF_Font* font_;
    int height_ = 0;
    int averageCharWidth_ = 0;
    int underlineRow_ = 0;
};

std::unique_ptr<TextFont> TryOpen(const FontFile& file, int pixels) {
    if (file.path.empty()) {
        return nullptr;
    }
    if (TTF_Init() != 0) {
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFontIndex(file.path.c_str(), pixels, file.index);
    if (font == nullptr) {
        TTF_Quit();
        return nullptr;
    }
    return std::make_unique<TtfFont>(font);
}

}  // namespace

std::unique_ptr<TextFont> OpenFont(const std::string& family, int pixels) {
    if (pixels < 1) {
        pixels = 1;
    }
    std::vector<std::string> names{family};
    for (const StandIn& known : kStandIns) {
        if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(family.c_str()),
                                        reinterpret_cast<const FcChar8*>(known.family)) == 0) {
            names.emplace_back(known.standIn);
        }
    }
    for (const std::string& name : names) {
        if (auto font = TryOpen(FindFontFile(name, pixels, true), pixels)) {
            return font;
        }
    }
    if (auto font = TryOpen(FindFontFile("sans-serif", pixels, false), pixels)) {
        return font;
    }
    throw FontError("No font found for \"" + family + "\" or sans-serif");
}

}  // namespace ui
