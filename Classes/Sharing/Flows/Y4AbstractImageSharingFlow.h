#pragma once
// The base of the image flows: the image file to share. Shared object; main thread.
#include "Classes/Sharing/Flows/Y4AbstractSharingFlow.h"

class Y4AbstractImageSharingFlow : public Y4AbstractSharingFlow {
public:
    Y4_SHARING_FLOW_CLASS(Y4AbstractImageSharingFlow, Y4AbstractSharingFlow)
    unsigned shareType() const override { return Y4ShareTypeImage; }
    void setShareFile(const std::string& path) override { m_shareFile = path; }
    const std::string& shareFile() const { return m_shareFile; }
    void saveDataToDictionary(pf::PlistDict& dictionary) const override;
    void restoreDataFromDictionary(const pf::PlistDict& dictionary) override;

private:
    std::string m_shareFile;
};
