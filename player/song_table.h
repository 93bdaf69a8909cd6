// The music disk's thirteen songs in their order: the file each is read from, as the playback
// library is handed it, and its title in Windows-1252. The player's song table, the composer
// that writes the files, the build's list of them and the songs test are all made from this one
// table. The build reads the file names from the rows below, so each row stays on one line.
#pragma once

namespace disk {

struct SongRow {
    const char* path;  // '\' separates folders, as the playback library reads it
    const char* title;  // Windows-1252
};

inline constexpr SongRow kSongs[] = {
    {"data\\vintu-rost.xm", "vintu - rostiga r\xE4" "cken"},
    {"data\\vintu-kraka.xm", "vintu - vita stenen"},
    {"data\\drm&qef_-_late_train.xm", "dorrum/kessifon - late train"},
    {"data\\vintu-snigel.xm", "vintu - snigeln somnade..."},
    {"data\\dorrum-echo.xm", "dorrum - miss echo"},
    {"data\\vintu-lada.xm", "vintu - bruna ladan"},
    {"data\\dorrum-harbour.xm", "dorrum - harbour gate"},
    {"data\\vintu-vinter1.xm", "vintu - pepparrot"},
    {"data\\vtu&qef_-_frostige_tannen.xm", "vtu/qef - frostige tannen"},
    {"data\\dorrum-fjord.xm", "dorrum - fjord"},
    {"data\\vintu-karusell.xm", "vintu - karusell"},
    {"data\\dorrum-nightrun.xm", "dorrum - nightrun"},
    {"data\\vintu-brasa.xm", "vintu - tomtar vid brasan"},
};

}  // namespace disk
