/*
 * Resolves a bundle image name to a file that suits the device, trying candidates in order and
 * returning the first that loads.
 */
#include "PlumoSdk/Common/Images/UIImage_PlumoUniversalResources.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "PlumoSdk/Common/Utils/PlumoUtilsUI.h"

std::shared_ptr<pf::Image> UIImage_PlumoUniversalResources::plumoUniversalImageNamed(const std::string& path) {
    return plumoUniversalImageNamedSkipRetinaCheck(path, false);
}

std::shared_ptr<pf::Image>
UIImage_PlumoUniversalResources::plumoUniversalImageNamedSkipRetinaCheck(const std::string& path,
                                                                         bool skipRetinaCheck) {
    if (!pf::Device::isPad())
        return pf::Image::named(path);
    const std::string ext = pf::pathExtension(path);
    const std::string base = pf::deletingPathExtension(path);
    // A name without an extension cannot take the variant suffixes: the plain image then.
    if (ext.empty())
        return pf::Image::named(path);
    const bool retina = PlumoUtilsUI::isRetinaDisplay();
    if (skipRetinaCheck || retina)
        if (auto image = pf::Image::named(base + "_ipad." + ext))
            return image;
    // The bytes are read directly so that the scale can be given as 1; the plain name is not tried
    // after this.
    const auto bytes = pf::readFileBytes(pf::joinPath(pf::Sandbox::bundlePath(), base + "@2x." + ext));
    if (!bytes)
        return nullptr;
    return pf::Image::fromData(*bytes, 1.0);
}
