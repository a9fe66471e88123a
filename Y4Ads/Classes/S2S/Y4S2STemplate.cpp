#include "Y4Ads/Classes/S2S/Y4S2STemplate.h"

#include <zlib.h>

#include <new>

#include <nlohmann/json.hpp>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/TextCoding.h"
#include "Platform/Net/ServiceUrl.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"

namespace {

bool hasGzipMagic(const std::vector<std::uint8_t>& data) {
    return data.size() >= 2 && data[0] == 0x1f && data[1] == 0x8b;
}

// Nothing past the bound: a few kilobytes of gzip can unpack to gigabytes.
std::optional<std::vector<std::uint8_t>> gunzip(const std::vector<std::uint8_t>& data) {
    z_stream zs{};
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[16384];
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        const std::size_t got = sizeof chunk - zs.avail_out;
        if (out.size() + got > Y4S2STemplate::kMaxTemplateBytes) {
            rc = Z_DATA_ERROR;
            break;
        }
        out.insert(out.end(), chunk, chunk + got);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            break; // truncated
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace

Y4S2SParams Y4S2SParams::split(const std::optional<std::string>& s2sParams) {
    Y4S2SParams p;
    if (!s2sParams)
        return p;
    const std::string& s = *s2sParams;
    const auto first = s.find(':');
    if (first == std::string::npos) {
        p.provider = s;
        p.version = s;
        return p;
    }
    p.provider = s.substr(0, first);
    const std::string rest = s.substr(first + 1);
    const auto second = rest.find(':');
    if (second == std::string::npos) {
        p.version = rest;
        return p;
    }
    p.version = rest.substr(0, second);
    p.params = rest.substr(second + 1);
    return p;
}

std::shared_ptr<Y4S2STemplate> Y4S2STemplate::initWithTypeProviderVersionParamsDelegate(
    const std::string& type, const std::optional<std::string>& provider, const std::optional<std::string>& version,
    const std::optional<std::string>& params, std::weak_ptr<Y4S2STemplateDelegate> delegate) {
    auto t = std::make_shared<Y4S2STemplate>();
    t->m_type = type;
    t->m_provider = provider;
    t->m_version = version;
    t->m_params = params;
    t->m_delegate = std::move(delegate);
    t->updateTemplateLocations();
    return t;
}

Y4S2STemplate::~Y4S2STemplate() {
    cancelLoading();
}

std::string Y4S2STemplate::defaultTemplateLocation() {
    auto news = Y4News::sharedNews();
    if (news && news->debugMode())
        return pf::serviceUrlSetting("CORVO_S2S_DEV_TEMPLATES_URL", "http://templates-dev.y4vontal.net") +
               "/templates/gz/ios/";
    return pf::serviceUrlSetting("CORVO_S2S_TEMPLATES_URL", "http://cdn.y4vontal.net") + "/s2s/templates/ios/";
}

void Y4S2STemplate::updateTemplateLocations() {
    m_templateLocations.clear();
    if (auto grid = Y4AppsGrid::sharedAppsGrid())
        if (auto ad = grid->adAttributes(); ad && ad->is_object())
            if (auto urls = ad->find("s2sTemplateURLs"); urls != ad->end() && urls->is_array())
                for (const auto& url : *urls)
                    if (url.is_string())
                        m_templateLocations.push_back(url.get<std::string>());
    m_templateLocations.push_back(defaultTemplateLocation());
}

bool Y4S2STemplate::hasTemplateName() const {
    return m_provider && m_version && Y4AppsGrid::isTemplateNamePart(*m_provider) &&
           Y4AppsGrid::isTemplateNamePart(*m_version);
}

std::string Y4S2STemplate::getTemplateURLForTypeBaseURL(const std::string& type, const std::string& base) const {
    // Provider and version are one URL path segment's letters, digits, "_", "-" and "." (no ".."), so
    // they can neither leave the base's folder nor end its path.
    if (!hasTemplateName())
        return "";
    return base + "setup." + type + "-" + *m_provider + "." + *m_version + ".html.gz";
}

std::string Y4S2STemplate::formatTemplateFileName() const {
    return m_type + "_" + m_provider.value_or("(null)") + "_" + m_version.value_or("(null)") + ".html.gz";
}

std::string Y4S2STemplate::getTemplatePath() const {
    if (!hasTemplateName())
        return "";
    return pf::joinName(pf::Sandbox::documentsPath(), formatTemplateFileName()).value_or("");
}

bool Y4S2STemplate::templateFileExists(const std::string& path) {
    return pf::fileExists(path) && !pf::isDirectory(path);
}

std::vector<std::uint8_t> Y4S2STemplate::encodeTemplateData(const std::string& page) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    std::vector<std::uint8_t> out(deflateBound(&zs, page.size()) + 32);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(page.data()));
    zs.avail_in = static_cast<uInt>(page.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

std::optional<std::string> Y4S2STemplate::decodeTemplateData(const std::vector<std::uint8_t>& data) {
    std::optional<std::vector<std::uint8_t>> plain;
    if (hasGzipMagic(data))
        plain = gunzip(data);
    else
        plain = data;
    if (!plain)
        return std::nullopt;
    std::string text(plain->begin(), plain->end());
    if (!pf::isValidUtf8(text))
        return std::nullopt;
    return text;
}

std::optional<std::string> Y4S2STemplate::getCachedTemplate() const {
    const std::string path = getTemplatePath();
    if (path.empty() || !templateFileExists(path))
        return std::nullopt;
    // The name is the app's own: a link planted under it is never read through.
    auto bytes = pf::readFileBytes(path, kMaxTemplateBytes, nullptr, pf::Links::Refuse);
    auto page = bytes ? decodeTemplateData(*bytes) : std::nullopt;
    // A kept file that does not give a page never will: it goes, and the template is fetched again.
    // Only a regular file of the documents folder goes, never what a link or a folder stands for.
    if (!page)
        pf::removeFileIn(pf::Sandbox::documentsPath(), formatTemplateFileName());
    return page;
}

void Y4S2STemplate::requestTemplate() {
    // The cache answers before the locations are counted, so a template kept on the device stays
    // reachable however many locations earlier requests used up.
    if (auto cached = getCachedTemplate()) {
        deliver(cached);
        return;
    }
    getTemplateFromNextLocation();
}

void Y4S2STemplate::getTemplateFromNextLocation() {
    // A provider or version that is not a name finds no template, kept or downloaded.
    if (!hasTemplateName()) {
        pf::Log::warningOnce("s2s-template-name", "A server-to-server template without a valid provider and "
                                                  "version was asked for: none is fetched");
        m_templateLocations.clear();
    }
    if (m_templateLocations.empty()) {
        if (auto d = m_delegate.lock())
            d->noTemplatesFound();
        return;
    }
    const std::string base = m_templateLocations.front();
    m_templateLocations.pop_front();
    getTemplate(base);
}

void Y4S2STemplate::getTemplate(const std::string& base) {
    const std::string url = getTemplateURLForTypeBaseURL(m_type, base);
    if (auto cached = getCachedTemplate()) {
        deliver(cached);
        return;
    }
    setRequest(Y4AsyncHttpRequest::initWithStringURL(url));
    std::weak_ptr<Y4S2STemplate> weak = weak_from_this();
    m_request->setCallbackSelector([weak](Y4AsyncHttpRequest& r) {
        if (auto self = weak.lock())
            self->getTemplateCompleted(r);
    });
    m_request->setUserParams(nlohmann::json{{"caller", url}});
    m_request->sendRequest();
}

void Y4S2STemplate::getTemplateCompleted(Y4AsyncHttpRequest& request) {
    auto keep = shared_from_this();
    if (m_request.get() == &request)
        m_request.reset();
    if (!request.isHTTPSuccess() || request.httpError()) {
        getTemplateFromNextLocation();
        return;
    }
    static const std::vector<std::uint8_t> kEmpty;
    const auto& data = request.receivedData() ? *request.receivedData() : kEmpty;
    // Only gzip bodies that give a page are kept: a plain body is most likely an error page of a
    // proxy or host, and one that does not unpack, or unpacks past the bound, would stand in for the
    // template for good.
    auto page = decodeTemplateData(data);
    if (const std::string path = getTemplatePath(); page && hasGzipMagic(data) && !path.empty())
        pf::writeFileAtomically(path, data);
    deliver(page);
}

void Y4S2STemplate::deliver(const std::optional<std::string>& page) {
    if (auto d = m_delegate.lock())
        d->templateRetrieved(page);
}

void Y4S2STemplate::setRequest(std::shared_ptr<Y4AsyncHttpRequest> request) {
    if (request == m_request)
        return;
    cancelLoading();
    m_request = std::move(request);
}

void Y4S2STemplate::cancelLoading() {
    if (m_request) {
        m_request->cancelRequest();
        m_request.reset();
    }
}
