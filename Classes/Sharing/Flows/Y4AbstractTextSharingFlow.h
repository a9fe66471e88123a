#pragma once
// The base of the link flows: the link to share, saved as its absolute text. Shared object; main
// thread.
#include "Classes/Sharing/Flows/Y4AbstractSharingFlow.h"

class Y4AbstractTextSharingFlow : public Y4AbstractSharingFlow {
public:
    Y4_SHARING_FLOW_CLASS(Y4AbstractTextSharingFlow, Y4AbstractSharingFlow)
    unsigned shareType() const override { return Y4ShareTypeLink; }
    std::optional<std::string> shareLink() const override { return m_shareLink; }
    void setShareLink(std::optional<std::string> link) { m_shareLink = std::move(link); }
    void saveDataToDictionary(pf::PlistDict& dictionary) const override;
    void restoreDataFromDictionary(const pf::PlistDict& dictionary) override;
    std::vector<std::string> requiredDataKeys() const override {
        auto keys = Y4AbstractSharingFlow::requiredDataKeys();
        keys.push_back("shareLink");
        return keys;
    }

private:
    std::optional<std::string> m_shareLink;
};
