// The notify module's entry: the desktop session's notification service over D-Bus (GIO). The one
// symbol the module exports answers null when there is no session bus or nothing on it owns
// "org.freedesktop.Notifications".
#include <gio/gio.h>

#include "Platform/Services/NotificationService.h"

namespace pf {
namespace {

constexpr const char* kNotificationsName = "org.freedesktop.Notifications";

class DBusNotificationService final : public NotificationService {
public:
    explicit DBusNotificationService(GDBusConnection* bus) : m_bus(bus) {}

    void show(const std::string& title, const std::string& body, const std::string& soundFile) override {
        GVariantBuilder actions;
        g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        if (!soundFile.empty())
            g_variant_builder_add(&hints, "{sv}", "sound-file", g_variant_new_string(soundFile.c_str()));
        // No callback: the call goes out marked as wanting no reply, so nothing waits for the desktop.
        g_dbus_connection_call(
            m_bus, kNotificationsName, "/org/freedesktop/Notifications", kNotificationsName, "Notify",
            g_variant_new("(susssasa{sv}i)", title.c_str(), 0u, "", title.c_str(), body.c_str(), &actions, &hints, -1),
            nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }

private:
    GDBusConnection* m_bus; // the shared session connection, kept for the process
};

DBusNotificationService* connectToNotificationService() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return nullptr;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", kNotificationsName), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, &error);
    gboolean owned = FALSE;
    if (reply) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_clear_error(&error);
    if (!owned) {
        g_object_unref(bus);
        return nullptr;
    }
    return new DBusNotificationService(bus);
}

} // namespace
} // namespace pf

extern "C" __attribute__((visibility("default"))) pf::NotificationService* corvo_notify_service() {
    static pf::DBusNotificationService* const service = pf::connectToNotificationService();
    return service;
}
