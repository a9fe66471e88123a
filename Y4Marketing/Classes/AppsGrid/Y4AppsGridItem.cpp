#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"

#include "Platform/Core/Sandbox.h"

std::string Y4AppsGridItem::getAppURLScheme() {
    return getBundleID();
}
std::string Y4AppsGridItem::getBundleID() {
    return pf::Sandbox::bundleIdentifier();
}
std::string Y4AppsGridItem::getAppVersion() {
    return pf::Sandbox::bundleVersion();
}
