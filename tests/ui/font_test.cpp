// The main window's font as the system's fontconfig gives it, or as a private one made here gives
// it: the stand-in for "MS Sans Serif" keeps every title of the disk short of the Back button; a
// user's settings never make the label monospace; where only a face of other metrics is left, the
// layout follows its measured height.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "player/song_table.h"
#include "tests/ui/recording_player.h"
#include "ui/frm_main.h"
#include "ui/toolkit/form_description.h"
#include "ui/toolkit/geometry.h"
#include "ui/toolkit/jpeg_picture.h"

namespace {

namespace fs = std::filesystem;
using recording_player::Calls;

// The file of `family`'s regular face under the system's own settings; empty where it is missing.
std::string SystemFontFile(const char* family) {
    std::string path;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>("Regular"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
        FcChar8* name = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch &&
            FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family)) == 0 &&
            FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            path = reinterpret_cast<const char*>(file);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

struct FontCase {
    const char* name;
    // The faces the private configuration offers, by family; none: the system's configuration.
    std::vector<const char*> faces;
    // Every face in the folder of the first one, as a font package installs them.
    bool wholeFolder = false;
    // A family the user's settings put before every other, as a user's fonts.conf may.
    const char* userFirst = nullptr;
    // The stand-in's metrics are expected: 13 pixels high, every title short of column 158.
    bool standIn = false;
};

void PrintTo(const FontCase& row, std::ostream* out) { *out << row.name; }

class StandInFont : public ::testing::TestWithParam<FontCase> {
protected:
    void SetUp() override {
        const FontCase& row = GetParam();
        if (row.faces.empty() && row.userFirst == nullptr) {
            return;  // the system's own settings
        }
        const fs::path fonts = dir / "fonts";
        fs::create_directories(fonts);
        std::string dirs;
        if (row.faces.empty()) {
            dirs = "<include>/etc/fonts/fonts.conf</include>\n";
        } else {
            for (const char* family : row.faces) {
                const std::string file = SystemFontFile(family);
                if (file.empty()) {
                    GTEST_SKIP() << family << " is not installed";
                }
                if (row.wholeFolder) {
                    dirs = "<dir>" + fs::path(file).parent_path().string() + "</dir>\n";
                    break;
                }
                fs::create_symlink(file, fonts / fs::path(file).filename());
            }
            if (dirs.empty()) {
                dirs = "<dir>" + fonts.string() + "</dir>\n";
            }
            dirs += "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n";
        }
        std::string user;
        if (row.userFirst != nullptr) {
            user = std::string("<match target=\"pattern\"><edit name=\"family\" mode=\"prepend\" binding=\"strong\">"
                               "<string>") + row.userFirst + "</string></edit></match>\n";
        }
        const fs::path config = dir / "fonts.conf";
        std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                              << "<fontconfig>\n" << dirs << user << "<cachedir>" << (dir / "cache").string()
                              << "</cachedir>\n</fontconfig>\n";
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        ASSERT_TRUE(FcInitReinitialize());
    }
    void TearDown() override {
        form.reset();
        if (std::getenv("FONTCONFIG_FILE") != nullptr) {
            unsetenv("FONTCONFIG_FILE");
            FcInitReinitialize();
        }
        fs::remove_all(dir);
    }

    void Build() {
        Calls().clear();
        form = std::make_unique<TfrmMain>();
        ui::BuildForm(*form, TfrmMain::Description(), {});
        form->DoCreate();
    }

    const fs::path dir = fs::temp_directory_path() / ("zoq-font-" + std::to_string(::getpid()));
    ui::JpegPictureFormat jpegFormat;
    std::unique_ptr<TfrmMain> form;
};

TEST_P(StandInFont, TheLabelIsProportionalAndTheLayoutFollowsItsHeight) {
    const FontCase& row = GetParam();
    Build();
    const ui::TextFont& font = *form->Font();
    EXPECT_LT(font.TextWidth("iiiiiiii"), font.TextWidth("WWWWWWWW")) << "a monospace face";

    const int height = font.Height();
    EXPECT_EQ(form->ClientRect(), (ui::Rect{0, 0, ui::MulDiv(280, height, 13), ui::MulDiv(117, height, 13)}));
    EXPECT_EQ(form->lblTitle->Bounds().height, height);
    if (!row.standIn) {
        return;
    }
    EXPECT_EQ(height, 13);
    for (const disk::SongRow& song : disk::kSongs) {
        form->lblTitle->SetCaption(song.title);
        const ui::Rect label = form->lblTitle->Bounds();
        EXPECT_LT(label.left + label.width, 158) << song.title << " reaches the Back button";
        // A click on Back's first column, on the label's rows, reaches Back.
        Calls().clear();
        form->MouseDown({158, 100}, ui::MouseButton::Left, 1);
        form->MouseUp({158, 100}, ui::MouseButton::Left);
        EXPECT_EQ(Calls(), std::vector<std::string>{"imgBwdClick"}) << song.title;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StandInFont,
    ::testing::Values(
        FontCase{.name = "TheSystemsOwnFonts", .faces = {}, .standIn = true},
        FontCase{.name = "OnlyTheFontsThePackageDependsOn", .faces = {"Liberation Sans"}, .wholeFolder = true,
                 .standIn = true},
        FontCase{.name = "TheUserPutsAMonospaceFaceFirst", .faces = {}, .userFirst = "DejaVu Sans Mono", .standIn = true},
        FontCase{.name = "AMonospaceFamilyBesideASansSerifOne", .faces = {"DejaVu Sans Mono", "DejaVu Sans"},
                 .userFirst = "DejaVu Sans Mono"},
        FontCase{.name = "OnlyUrw", .faces = {"Nimbus Sans"}, .wholeFolder = true},
        FontCase{.name = "OnlyUrwAndTheUserPutsItsMonospaceFirst", .faces = {"Nimbus Sans"}, .wholeFolder = true,
                 .userFirst = "Nimbus Mono PS"}),
    [](const ::testing::TestParamInfo<FontCase>& info) { return info.param.name; });

}  // namespace
