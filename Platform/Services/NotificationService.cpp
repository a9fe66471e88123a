/*
 * Loads the desktop's notification module and returns its service through a pointer that shares
 * ownership of the module.
 */
#include "Platform/Services/NotificationService.h"

#include "Platform/Core/Module.h"

namespace pf {

std::shared_ptr<NotificationService> NotificationService::desktop(std::optional<Error>* error) {
    std::optional<Error> why;
    std::shared_ptr<NotificationService> service;
    if (const auto module = Module::load(kModuleName, &why))
        if (NotificationService* found = module->entry<NotificationService>(kModuleEntry, &why))
            service = std::shared_ptr<NotificationService>(module, found); // lives as long as the module
    // Passing null is allowed; otherwise any earlier error is overwritten, on success too.
    if (error)
        *error = why;
    return service;
}

} // namespace pf
