/*
 * Adds the image path to the saved data, after the base has handled id and message.
 */
#include "Classes/Sharing/Flows/Y4AbstractImageSharingFlow.h"

void Y4AbstractImageSharingFlow::saveDataToDictionary(pf::PlistDict& dictionary) const {
    Y4AbstractSharingFlow::saveDataToDictionary(dictionary);
    savePropertyForKeyToDictionary(pf::Plist(m_shareFile), "shareFile", dictionary);
}

void Y4AbstractImageSharingFlow::restoreDataFromDictionary(const pf::PlistDict& dictionary) {
    Y4AbstractSharingFlow::restoreDataFromDictionary(dictionary);
    // A missing or non-string entry keeps the current path.
    if (auto file = loadStringForKey("shareFile", dictionary))
        m_shareFile = *file;
}
