/*
 * Gives flows their default behaviour and stores their id and message in a dictionary. Operations
 * that a flow may leave out throw the unsupported exception, so callers are to ask the matching
 * should or can method first; its default is false. Share type and publishing have no usable
 * default and throw a logic error until a derived class supplies them. Derived classes extend
 * saving and restoring by calling these versions and using the same keyed helpers.
 */
#include "Classes/Sharing/Flows/Y4AbstractSharingFlow.h"

void Y4AbstractSharingFlow::saveDataToDictionary(pf::PlistDict& dictionary) const {
    savePropertyForKeyToDictionary(pf::Plist(m_id), "id", dictionary);
    savePropertyForKeyToDictionary(pf::Plist(m_message), "message", dictionary);
}

void Y4AbstractSharingFlow::restoreDataFromDictionary(const pf::PlistDict& dictionary) {
    // A key the file lacks (an older or damaged file) keeps what the flow was made with: a blank id
    // would leave the flow without its button or logo.
    if (auto id = loadStringForKey("id", dictionary))
        m_id = *id;
    if (auto message = loadStringForKey("message", dictionary))
        m_message = *message;
}

unsigned Y4AbstractSharingFlow::shareType() const {
    throw std::logic_error("Not implemented");
}

// A class that answers true from shouldConvert must override this as well.
void Y4AbstractSharingFlow::convertWithFeedback(const std::shared_ptr<Y4TaskFeedback>& /*feedback*/) {
    throw Y4SharingFlowUnsupportedOperationException();
}

void Y4AbstractSharingFlow::authorizeWithFeedbackAndViewController(
    const std::shared_ptr<Y4TaskFeedback>& /*feedback*/, const std::shared_ptr<Y4ViewController>& /*controller*/) {
    throw Y4SharingFlowUnsupportedOperationException();
}

// Unlike cancelConverting, which quietly does nothing, this throws, so canCancelAuthorization has
// to be asked first.
void Y4AbstractSharingFlow::cancelAuthorizing() {
    throw Y4SharingFlowUnsupportedOperationException();
}

void Y4AbstractSharingFlow::setShareFile(const std::string& /*path*/) {
    throw Y4SharingFlowUnsupportedOperationException();
}

void Y4AbstractSharingFlow::publishWithFeedbackAndViewController(
    const std::shared_ptr<Y4TaskFeedback>& /*feedback*/, const std::shared_ptr<Y4ViewController>& /*controller*/) {
    throw std::logic_error("Not implemented");
}

void Y4AbstractSharingFlow::cancelPublishing() {
    throw Y4SharingFlowUnsupportedOperationException();
}

// Throws where an absent link might be expected; only flows that open link sharing need to
// override it.
std::optional<std::string> Y4AbstractSharingFlow::shareLink() const {
    throw Y4SharingFlowUnsupportedOperationException();
}

void Y4AbstractSharingFlow::uploadWithFeedback(const std::shared_ptr<Y4TaskFeedback>& /*feedback*/) {
    throw Y4SharingFlowUnsupportedOperationException();
}

void Y4AbstractSharingFlow::setComment(const std::string& /*comment*/) {
    throw Y4SharingFlowUnsupportedOperationException();
}

std::string Y4AbstractSharingFlow::createTemplateComment() {
    throw Y4SharingFlowUnsupportedOperationException();
}

void Y4AbstractSharingFlow::savePropertyForKeyToDictionary(const std::optional<pf::Plist>& value,
                                                           const std::string& key, pf::PlistDict& dictionary) const {
    const std::string full = className() + "." + key;
    // Saving no value erases the entry, so an old value left in a reused dictionary cannot come
    // back on restoring.
    if (value && !value->isNull())
        dictionary[full] = *value;
    else
        dictionary.erase(full);
}

std::optional<pf::Plist>
Y4AbstractSharingFlow::loadPropertyForKeyFromDictionary(const std::string& key, const pf::PlistDict& dictionary) const {
    const auto it = dictionary.find(className() + "." + key);
    if (it == dictionary.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> Y4AbstractSharingFlow::loadStringForKey(const std::string& key,
                                                                   const pf::PlistDict& dictionary) const {
    auto value = loadPropertyForKeyFromDictionary(key, dictionary);
    // A value of another type is treated as absent, so restoring keeps the current value.
    if (!value || !value->isString())
        return std::nullopt;
    return value->asString();
}
