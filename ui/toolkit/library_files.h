// Files the environment names for the libraries beneath the window layer, checked before they
// are read: the X authority file (XAUTHORITY, else ~/.Xauthority) and fontconfig's configuration
// (FONTCONFIG_FILE). Those libraries read such a file to its end, and a device, a FIFO or a file
// of gigabytes would keep them reading for ever.
#pragma once

namespace ui {

// Main thread, before the first connection to the X server and the first font, while no other
// thread reads the environment. A file that is not a regular, readable file of a sane size is set
// aside, as if it were not there, and said once on stderr.
void SetAsideUnreadableLibraryFiles();

}  // namespace ui
