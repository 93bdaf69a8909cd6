#include "desktop/mpris_root.h"

#include <string_view>

#include "zoq_product.h"

namespace desktop {

namespace {

int OnRaise(sd_bus_message* m, void* userdata, sd_bus_error* /*error*/) {
    static_cast<ui::Application*>(userdata)->RaiseMainWindow();
    return sd_bus_reply_method_return(m, "");
}

int OnQuit(sd_bus_message* m, void* userdata, sd_bus_error* /*error*/) {
    static_cast<ui::Application*>(userdata)->Quit();
    return sd_bus_reply_method_return(m, "");
}

int GetProperty(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/, const char* property,
                sd_bus_message* reply, void* /*userdata*/, sd_bus_error* /*error*/) {
    const std::string_view name = property;
    if (name == "CanQuit" || name == "CanRaise") {
        return sd_bus_message_append(reply, "b", 1);
    }
    if (name == "HasTrackList") {
        return sd_bus_message_append(reply, "b", 0);
    }
    if (name == "Identity") {
        return sd_bus_message_append(reply, "s", product::kName);
    }
    if (name == "DesktopEntry") {
        return sd_bus_message_append(reply, "s", ZOQ_APP_ID);
    }
    return sd_bus_message_append(reply, "as", 0);  // no URI schemes, no MIME types
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", OnRaise, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", OnQuit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("CanRaise", "b", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("HasTrackList", "b", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Identity", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("DesktopEntry", "s", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", GetProperty, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END,
};

}  // namespace

bool AddRootInterface(BusConnection& connection, ui::Application& application) {
    return connection.AddObject(kObjectPath, "org.mpris.MediaPlayer2", kVtable, &application);
}

}  // namespace desktop
