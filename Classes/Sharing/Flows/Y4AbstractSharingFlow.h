#pragma once
// The common base of the flows: the interface's defaults (available, no conversion, no sign-in,
// no editor, a publishing page, nothing to cancel, no link sharing afterwards) and the keyed
// saving of data under "<class name>.<key>", so flows of different classes never share an entry.
// Shared object; main thread.
#include "Classes/Sharing/Flows/Y4SharingFlow.h"

class Y4AbstractSharingFlow : public Y4SharingFlow {
public:
    Y4_SHARING_FLOW_CLASS(Y4AbstractSharingFlow, Y4SharingFlow)
    void saveDataToDictionary(pf::PlistDict& dictionary) const override;
    void restoreDataFromDictionary(const pf::PlistDict& dictionary) override;
    std::vector<std::string> requiredDataKeys() const override { return {"id"}; }
    const std::string& id() const override { return m_id; }
    void setId(const std::string& id) override { m_id = id; }
    unsigned shareType() const override;
    bool isAvailable() const override { return true; }
    bool shouldConvert() const override { return false; }
    void convertWithFeedback(const std::shared_ptr<Y4TaskFeedback>& feedback) override;
    void cancelConverting() override {}
    bool shouldAuthorize() const override { return false; }
    bool shouldSaveData() const override { return false; }
    bool shouldShowAuthorizingView() const override { return false; }
    void authorizeWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                const std::shared_ptr<Y4ViewController>& controller) override;
    bool canCancelAuthorization() const override { return false; }
    void cancelAuthorizing() override;
    void setShareFile(const std::string& path) override;
    bool shouldEditMessage() const override { return false; }
    const std::string& message() const override { return m_message; }
    void setMessage(const std::string& message) override { m_message = message; }
    bool shouldShowPublishingView() const override { return true; }
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override;
    bool canCancelPublishing() const override { return false; }
    void cancelPublishing() override;
    bool shouldOpenLinkSharing() const override { return false; }
    std::optional<std::string> shareLink() const override;

    // A separate upload with a comment, for flows that offer one; no flow here does, and the
    // sharing screen never asks: no upload, the upload and the comment unsupported.
    virtual bool shouldUpload() const { return false; }
    virtual void uploadWithFeedback(const std::shared_ptr<Y4TaskFeedback>& feedback);
    virtual void cancelUploading() {} // nothing is ever under way
    virtual void setComment(const std::string& comment);
    virtual std::string createTemplateComment();

    // "<class name>.<key>"; an empty value removes the key.
    void savePropertyForKeyToDictionary(const std::optional<pf::Plist>& value, const std::string& key,
                                        pf::PlistDict& dictionary) const;
    std::optional<pf::Plist> loadPropertyForKeyFromDictionary(const std::string& key,
                                                              const pf::PlistDict& dictionary) const;
    // A saved string, or none when absent or of another type.
    std::optional<std::string> loadStringForKey(const std::string& key, const pf::PlistDict& dictionary) const;

private:
    std::string m_id;
    std::string m_message;
};
