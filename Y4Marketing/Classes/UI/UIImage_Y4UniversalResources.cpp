/*
 * Maps an image name to art suited to the device, checking the bundle before it settles on a
 * tablet variant or the phone's double-size file.
 */
#include "Y4Marketing/Classes/UI/UIImage_Y4UniversalResources.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"

std::shared_ptr<pf::Image> UIImage_Y4UniversalResources::universalImageNamed(const std::string& name) {
    if (!pf::Device::isPad())
        return pf::Image::named(name);
    std::string ext = pf::pathExtension(name);
    const std::string base = ext.empty() ? name : pf::deletingPathExtension(name);
    if (ext.empty())
        ext = "png";
    if (pf::Device::isRetina()) {
        const std::string ipad = base + "_ipad";
        // Either scale in the bundle selects the tablet art; the name passed on leaves out "@2x".
        if (!pf::Sandbox::pathForResource(ipad + "@2x." + ext).empty() ||
            !pf::Sandbox::pathForResource(ipad + "." + ext).empty())
            return pf::Image::named(ipad + "." + ext);
    }
    const std::string path = pf::Sandbox::pathForResource(base + "@2x." + ext);
    if (path.empty())
        return nullptr;
    const auto data = pf::readFileBytes(path);
    if (!data || data->empty())
        return nullptr;
    return pf::Image::fromData(*data, 1.0);
}
