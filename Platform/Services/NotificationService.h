#pragma once
// Where a local notification is shown while the app's window is not in front: the desktop session's
// notification service (org.freedesktop.Notifications over D-Bus), or one a test installs. The
// desktop's is reached through a module of ours, "corvo_notify" (GIO), opened on the first ask, so
// runs that show no window never load it. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Error.h"

namespace pf {

class NotificationService {
public:
    static constexpr const char* kModuleName = "corvo_notify";
    static constexpr const char* kModuleEntry = "corvo_notify_service";

    virtual ~NotificationService() = default;
    // Shows a notification of the app; soundFile names a sound file to play with it ("" for none).
    virtual void show(const std::string& title, const std::string& body, const std::string& soundFile) = 0;

    // The desktop session's service; null when the module cannot be opened (reason in *error) or the
    // session runs no notification service.
    static std::shared_ptr<NotificationService> desktop(std::optional<Error>* error = nullptr);
};

} // namespace pf
