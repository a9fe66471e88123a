/*
 * Saves and restores the link along with the base flow's data. An unset link goes out as an empty
 * optional, and a restore replaces the current link even when the load yields nothing.
 */
#include "Classes/Sharing/Flows/Y4AbstractTextSharingFlow.h"

void Y4AbstractTextSharingFlow::saveDataToDictionary(pf::PlistDict& dictionary) const {
    Y4AbstractSharingFlow::saveDataToDictionary(dictionary);
    savePropertyForKeyToDictionary(m_shareLink ? std::optional<pf::Plist>(pf::Plist(*m_shareLink)) : std::nullopt,
                                   "shareLink", dictionary);
}

void Y4AbstractTextSharingFlow::restoreDataFromDictionary(const pf::PlistDict& dictionary) {
    Y4AbstractSharingFlow::restoreDataFromDictionary(dictionary);
    m_shareLink = loadStringForKey("shareLink", dictionary);
}
