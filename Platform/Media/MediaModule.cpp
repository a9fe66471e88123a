/*
 * Opens the media module by name and then asks it for its entry object, handing the reason to the
 * caller if either step fails.
 */
#include "Platform/Media/MediaModule.h"

#include "Platform/Core/Module.h"

namespace pf {

MediaModule* MediaModule::shared(std::optional<Error>* error) {
    std::optional<Error> why;
    MediaModule* media = nullptr;
    if (auto module = Module::load(kName, &why))
        media = module->entry<MediaModule>(kEntry, &why);
    if (error)
        *error = why;
    return media;
}

bool MediaModule::isLoaded() {
    return Module::isLoaded(kName);
}

} // namespace pf
