/*
 * Turns a bundle name into a folder of the main bundle and makes an object only when that folder
 * exists; text lookups then use its path.
 */
#include "PlumoSdk/Common/Utils/PlumoResourceBundle.h"

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Sandbox.h"

std::shared_ptr<const PlumoResourceBundle> PlumoResourceBundle::named(const std::string& name) {
    const std::string suffix = ".bundle";
    std::string base = name;
    // The strict ">" leaves a name that is just ".bundle" whole instead of making it empty.
    if (base.size() > suffix.size() && base.compare(base.size() - suffix.size(), suffix.size(), suffix) == 0)
        base.resize(base.size() - suffix.size());
    // Accepts plain names only, not paths into subfolders.
    if (base.find('/') != std::string::npos)
        return nullptr;
    const std::string path = pf::Sandbox::pathForResource(base, "bundle");
    if (path.empty() || !pf::isDirectory(path))
        return nullptr;
    return std::shared_ptr<const PlumoResourceBundle>(new PlumoResourceBundle(path));
}

std::optional<std::string> PlumoResourceBundle::localizedString(const std::string& key) const {
    return pf::LocalizedStrings::lookup(m_path, key);
}
