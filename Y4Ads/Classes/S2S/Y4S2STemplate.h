#pragma once
// Fetches the page of a server-to-server ad: the template named by type, provider and version. A
// template downloaded once is kept in the documents folder for good and served from there; otherwise
// the base locations (the server configuration's, then one built-in) are tried in order, each once.
// One template per S2S adapter, owned by it; the delegate (the adapter) is not owned, and is kept
// alive while it is told. Main thread only.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Y4AsyncHttpRequest;

class Y4S2STemplateDelegate {
public:
    virtual ~Y4S2STemplateDelegate() = default;
    // The page text; nothing when the downloaded bytes do not unpack or decode.
    virtual void templateRetrieved(const std::optional<std::string>& page) = 0;
    virtual void noTemplatesFound() = 0;
};

// The S2S parameter string split at its first two colons: provider, version, params.
struct Y4S2SParams {
    std::optional<std::string> provider, version, params;
    static Y4S2SParams split(const std::optional<std::string>& s2sParams);
};

class Y4S2STemplate : public std::enable_shared_from_this<Y4S2STemplate> {
public:
    // A template is one page: what unpacks to more than this is no template.
    static constexpr std::size_t kMaxTemplateBytes = 4u * 1024 * 1024;
    static std::shared_ptr<Y4S2STemplate> initWithTypeProviderVersionParamsDelegate(
        const std::string& type, const std::optional<std::string>& provider, const std::optional<std::string>& version,
        const std::optional<std::string>& params, std::weak_ptr<Y4S2STemplateDelegate> delegate);
    Y4S2STemplate() = default; // for std::make_shared
    ~Y4S2STemplate();
    Y4S2STemplate(const Y4S2STemplate&) = delete;
    Y4S2STemplate& operator=(const Y4S2STemplate&) = delete;

    // Tries the next location not yet tried; the cache answers first.
    void requestTemplate();
    // Stops the download in flight; nothing is told.
    void cancelLoading();
    void updateTemplateLocations();

    // Whether provider and version are template name parts (Y4AppsGrid::isTemplateNamePart): only then
    // is there a URL and a kept file, both empty otherwise, and a request finds no template.
    bool hasTemplateName() const;
    std::string getTemplateURLForTypeBaseURL(const std::string& type, const std::string& base) const;
    // The kept file in the documents folder, made through the checked join.
    std::string getTemplatePath() const;
    std::string formatTemplateFileName() const;
    static bool templateFileExists(const std::string& path);
    std::optional<std::string> getCachedTemplate() const;
    // Unpacks gzip data (data without the gzip magic is used as it is) and decodes it as UTF-8.
    static std::optional<std::string> decodeTemplateData(const std::vector<std::uint8_t>& data);
    // The other way: a page packed as the template server sends it (the demo tool and tests serve
    // their templates so).
    static std::vector<std::uint8_t> encodeTemplateData(const std::string& page);

    // The built-in last location (ends in "/"): development templates in debug mode, else the
    // content-delivery location.
    static std::string defaultTemplateLocation();

    // Type, provider and version name the template of the next fetch and of the cache file.
    const std::string& type() const { return m_type; }
    void setType(const std::string& v) { m_type = v; }
    const std::optional<std::string>& provider() const { return m_provider; }
    void setProvider(const std::optional<std::string>& v) { m_provider = v; }
    const std::optional<std::string>& version() const { return m_version; }
    void setVersion(const std::optional<std::string>& v) { m_version = v; }
    const std::optional<std::string>& params() const { return m_params; }
    void setParams(const std::optional<std::string>& v) { m_params = v; }
    std::shared_ptr<Y4S2STemplateDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4S2STemplateDelegate> d) { m_delegate = std::move(d); }
    // The locations not yet tried, in order.
    const std::deque<std::string>& templateLocations() const { return m_templateLocations; }
    void setTemplateLocations(std::deque<std::string> v) { m_templateLocations = std::move(v); }
    const std::shared_ptr<Y4AsyncHttpRequest>& request() const { return m_request; }
    // The download in flight is cancelled before another takes its place, so cancelLoading always
    // stops the one held and a replaced one never answers.
    void setRequest(std::shared_ptr<Y4AsyncHttpRequest> request);

private:
    void getTemplateFromNextLocation();
    void getTemplate(const std::string& base);
    void getTemplateCompleted(Y4AsyncHttpRequest& request);
    void deliver(const std::optional<std::string>& page);

    std::string m_type;
    std::optional<std::string> m_provider, m_version, m_params;
    std::weak_ptr<Y4S2STemplateDelegate> m_delegate;
    std::deque<std::string> m_templateLocations;
    std::shared_ptr<Y4AsyncHttpRequest> m_request;
};
