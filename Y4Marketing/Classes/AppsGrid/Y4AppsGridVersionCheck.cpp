/*
 * Compares the running bundle version with the noted one and, when they differ, makes the grid and
 * news due, deletes the grid file and prepares the gallery directory.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridVersionCheck.h"

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

std::string Y4AppsGridVersionCheck::versionFilePath() {
    return Y4Utils::documentsPath(kVersionFileName);
}

void Y4AppsGridVersionCheck::pushForceGridNewsRefresh() {
    Y4AppsGrid::invalidateLastCheckDate();
    Y4News::invalidateLastCheckDate();
}

void Y4AppsGridVersionCheck::deleteGridFile() {
    pf::removeAll(Y4AppsGrid::dataFilePath());
}

// The noted version is one short line.
constexpr std::size_t kMaxAppsGridVersionFileBytes = 4096;

bool Y4AppsGridVersionCheck::cleanAppIfAppVersionChanged() {
    const std::string current = pf::Sandbox::bundleVersion();
    const auto noted = pf::readFileText(versionFilePath(), kMaxAppsGridVersionFileBytes);
    // The match is exact, and a missing note counts as a change, so a first start clears too.
    if (noted && *noted == current)
        return false;
    pushForceGridNewsRefresh();
    deleteGridFile();
    Y4MediaGalleryHelper::sharedGalleryHelper()->prepareGalleryDirectory();
    // Noted last: if the process ends earlier, the next call repeats the clearing.
    pf::writeFileAtomically(versionFilePath(), current);
    return true;
}
