/*
 * Wraps GIO to list the applications registered for a content type, launch one with a file, and
 * reveal a file in the file manager. Each GObject is held by Owned, so it is unreferenced on every
 * return path. Each GError is turned into its text by message, which also frees it.
 * showInFileManager asks the session bus first and falls back to the folder's default application.
 */
#include "desktop/DesktopApplications.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <filesystem>
#include <memory>

namespace desktop {

namespace {

template <class T> struct ObjectUnref {
    void operator()(T* object) const {
        if (object) g_object_unref(object);
    }
};
template <class T> using Owned = std::unique_ptr<T, ObjectUnref<T>>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using OwnedError = std::unique_ptr<GError, ErrorFree>;

// What a GError says, and frees it.
std::string message(GError* error) {
    // The text is copied into the returned string before owned frees the GError at scope exit; a
    // null error gives "unknown error".
    OwnedError owned(error);
    return error && error->message ? error->message : "unknown error";
}

constexpr int fileManagerTimeoutMs = 10000;

// The file manager's answer to ShowItems, or why there was none.
std::optional<std::string> askFileManager(const std::string& uri) {
    GError* error = nullptr;
    Owned<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
    if (!bus) return message(error);
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    g_variant_builder_add(&uris, "s", uri.c_str());
    // The empty second argument is ShowItems' startup id; the call blocks for up to
    // fileManagerTimeoutMs (10 s), and the reply's content is never read.
    GVariant* reply = g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, fileManagerTimeoutMs, nullptr, &error);
    if (!reply) return message(error);
    g_variant_unref(reply);
    return std::nullopt;
}

std::string fileURI(const std::string& path) {
    Owned<GFile> file(g_file_new_for_path(path.c_str()));
    char* uri = g_file_get_uri(file.get());
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

} // namespace

std::vector<DesktopApplication> applicationsForContentType(const std::string& contentType) {
    std::vector<DesktopApplication> applications;
    Owned<GAppInfo> preferred(g_app_info_get_default_for_type(contentType.c_str(), FALSE));
    GList* all = g_app_info_get_all_for_type(contentType.c_str());
    for (GList* item = all; item; item = item->next) {
        auto* info = static_cast<GAppInfo*>(item->data);
        const char* id = g_app_info_get_id(info);
        const char* name = g_app_info_get_name(info);
        if (!id || !name) continue;
        DesktopApplication application{id, name};
        // Entries without an id or name are skipped; the one equal to the default moves to the
        // front, so A, B (default), C comes out as B, A, C.
        if (preferred && g_app_info_equal(info, preferred.get()))
            applications.insert(applications.begin(), application);
        else
            applications.push_back(application);
    }
    g_list_free_full(all, g_object_unref);
    return applications;
}

std::optional<std::string> openWithApplication(const DesktopApplication& application,
                                               const std::string& path) {
    Owned<GDesktopAppInfo> info(g_desktop_app_info_new(application.id.c_str()));
    if (!info) return "\"" + application.name + "\" is no longer installed";
    Owned<GFile> file(g_file_new_for_path(path.c_str()));
    GList files{file.get(), nullptr, nullptr};
    GError* error = nullptr;
    if (!g_app_info_launch(G_APP_INFO(info.get()), &files, nullptr, &error)) return message(error);
    return std::nullopt;
}

std::optional<std::string> showInFileManager(const std::string& path) {
    // A nullopt from askFileManager means success; its error text is dropped, and only the
    // fallback's failure is reported.
    if (!askFileManager(fileURI(path))) return std::nullopt;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(fileURI(folder).c_str(), nullptr, &error)) return message(error);
    return std::nullopt;
}

} // namespace desktop
