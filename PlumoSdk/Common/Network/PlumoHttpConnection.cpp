/*
 * Runs one blocking HTTP exchange through libcurl and takes URLs apart for the code that builds
 * and follows them. send() sets up a handle, and libcurl then calls onHeader() and onBody() on the
 * same thread, which fill the response through a shared Transfer. Either callback can stop the
 * transfer by returning a short count, and send() afterwards decides from the result code, the
 * status and the Transfer's flag whether that was a failure. A redirect comes back as an ordinary
 * answer for the caller to act on.
 */
#include "PlumoSdk/Common/Network/PlumoHttpConnection.h"

#include <cctype>
#include <curl/curl.h>
#include <mutex>

#include "Platform/Net/BlockingTransfers.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Net/ServiceUrl.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"

namespace {

// What the two callbacks share with send() for one transfer. It lives on send()'s stack and only
// points at the response and the handle, so it must not outlive curl_easy_perform().
struct Transfer {
    PlumoHttpResponse* response;
    bool skipRedirectBodies;
    CURL* curl = nullptr;
    std::int64_t maxBytes = 0;
    bool tooLarge = false;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    // One transfer can bring several header blocks, for example an interim 100 answer before the
    // final one. Clearing at each status line leaves only the last block's headers.
    if (line.rfind("HTTP/", 0) == 0) {
        t->response->headers.clear();
        return size * count;
    }
    const size_t colon = line.find(':');
    if (colon != std::string::npos)
        t->response->headers.emplace_back(line.substr(0, colon), NSString_PlumoUtils::trim(line.substr(colon + 1)));
    // libcurl takes a count other than the one it passed in as a failure and ends the transfer, so
    // lines without a colon are also reported as consumed.
    return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    if (t->skipRedirectBodies) {
        long status = 0;
        // The status line precedes the body, so the handle already knows the code here. Returning
        // 0 makes curl_easy_perform() end with CURLE_WRITE_ERROR, which send() accepts for a 3xx.
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 300 && status < 400)
            return 0; // the hop's page is never loaded
    }
    // Tested before appending, so the body never exceeds the limit. With a limit of 1000 and 900
    // bytes held, a chunk of 100 is accepted and one of 101 is refused. The bytes counted are the
    // decoded ones, because libcurl unpacks gzip before calling here.
    if (static_cast<std::int64_t>(t->response->body.size() + size * count) > t->maxBytes) {
        t->tooLarge = true;
        return 0; // stops the transfer before the body grows any further
    }
    t->response->body.append(data, size * count);
    return size * count;
}

constexpr const char* kPlumoHttpCancelledMessage = "cancelled: the process is ending";

// Names compare without regard to case, and the first match wins when a header is repeated.
std::optional<std::string> findHeader(const std::vector<std::pair<std::string, std::string>>& headers,
                                      const std::string& name) {
    for (const auto& [k, v] : headers)
        if (NSString_PlumoUtils::isEqualToStringIgnoreCase(k, name))
            return v;
    return std::nullopt;
}

} // namespace

std::optional<std::string> PlumoHttpRequest::header(const std::string& name) const {
    return findHeader(headers, name);
}

void PlumoHttpRequest::setHeader(const std::string& name, const std::string& value) {
    // A header already present is overwritten in place and keeps its first spelling, so setting
    // "accept" after "Accept" does not send two.
    for (auto& [k, v] : headers)
        if (NSString_PlumoUtils::isEqualToStringIgnoreCase(k, name)) {
            v = value;
            return;
        }
    headers.emplace_back(name, value);
}

std::optional<std::string> PlumoHttpResponse::header(const std::string& name) const {
    return findHeader(headers, name);
}

PlumoHttpResponse PlumoHttpConnection::send(const PlumoHttpRequest& request, bool skipRedirectBodies) {
    PlumoHttpResponse response;
    // Checked before libcurl sees the URL, because libcurl guesses a protocol when the scheme is
    // missing. parse() keeps the scheme's case, hence the lowering.
    const std::string scheme = NSString_PlumoUtils::toLower(PlumoUrlParts::parse(request.url).scheme);
    if (scheme != "http" && scheme != "https") {
        response.error = pf::HttpClient::makeError(pf::HttpErrorCode::UnsupportedURL, "unsupported URL " + request.url);
        return response;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        response.error = pf::HttpClient::makeError(pf::HttpErrorCode::TransferFailed, "no transfer handle");
        return response;
    }
    // A refusal means transfers are being cancelled, and that path only frees the handle. Once
    // this succeeds, endBlockingTransfer() has to run, so the code below has a single exit and no
    // early return.
    if (!pf::beginBlockingTransfer(curl)) {
        curl_easy_cleanup(curl);
        response.error = pf::HttpClient::makeError(pf::HttpErrorCode::TransferFailed, kPlumoHttpCancelledMessage);
        return response;
    }
    Transfer transfer{&response, skipRedirectBodies, curl, request.maxBytes};
    curl_slist* headers = nullptr;
    bool gzip = false;
    for (const auto& [k, v] : request.headers) {
        // Passed as an option instead of a raw header, since libcurl decodes the answer only when
        // it asked for the encoding itself. The caller's value is not used: the header's presence
        // asks for gzip.
        if (NSString_PlumoUtils::isEqualToStringIgnoreCase(k, "Accept-Encoding")) {
            gzip = true;
            continue;
        }
        headers = curl_slist_append(headers, (k + ": " + v).c_str());
    }
    // An empty value removes the Expect: 100-continue header that libcurl may add to larger posts,
    // which would hold the body back while waiting for the server's consent.
    headers = curl_slist_append(headers, "Expect:");
    const std::string method = request.method.value_or("GET");
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // Keeps libcurl from using signals for its time-outs, which is needed when transfers run on
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout * 1000));
    // No progress for the time-out ends the transfer, as the platform's requests do.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // This option takes whole seconds, so a timeout of 2.5 counts as 2 here, while the connection
    // limit above keeps 2500 milliseconds.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.timeout));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.deadline * 1000));
    // A declared length past the limit is refused before any of the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBytes));
    // With no trust file, libcurl's own certificate store stays in force.
    if (const std::string trust = pf::tlsTrustFile(); !trust.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, trust.c_str());
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    if (gzip)
        curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    // A body set on a GET is not sent: only the other branch looks at request.body.
    if (method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
        if (method == "POST" || request.body) {
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once.
            // Without it libcurl would measure the text up to the first zero byte. A POST without
            // a body sends a length of 0.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body ? request.body->size() : 0));
            curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, request.body ? request.body->c_str() : "");
        }
    }
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    // A write error on a 3xx is how onBody() skips a redirect's page, so the status and headers
    // are kept and no error is set.
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && status >= 300 && status < 400)) {
        pf::HttpErrorCode code = pf::HttpErrorCode::TransferFailed;
        std::string message = curl_easy_strerror(rc);
        // Order matters. A body refused by onBody() arrives as a plain write error, so the flag is
        // asked first. Cancellation comes before the result codes, because an interrupted transfer
        // may end with any of them. It keeps the TransferFailed code and changes only the message.
        if (transfer.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
            code = pf::HttpErrorCode::TooLarge;
            message = "the answer of " + PlumoUrlParts::parse(request.url).host + " is larger than " +
                      std::to_string(request.maxBytes) + " bytes";
        } else if (pf::blockingTransfersCancelled())
            message = kPlumoHttpCancelledMessage;
        else if (rc == CURLE_OPERATION_TIMEDOUT)
            code = pf::HttpErrorCode::TimedOut;
        else if (rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST)
            code = pf::HttpErrorCode::CannotConnect;
        else if (rc == CURLE_URL_MALFORMAT)
            code = pf::HttpErrorCode::BadURL;
        response.error = pf::HttpClient::makeError(code, message);
        // An error thus always goes with status 0 and an empty body, so a partly read answer
        // cannot pass for a whole one. Headers already received stay.
        response.status = 0;
        response.body.clear();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    pf::endBlockingTransfer();
    return response;
}

std::string PlumoHttpConnection::reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "no error";
    case 201:
        return "created";
    case 204:
        return "no content";
    case 301:
        return "moved permanently";
    case 302:
        return "found";
    case 304:
        return "not modified";
    case 400:
        return "bad request";
    case 401:
        return "unauthorized";
    case 403:
        return "forbidden";
    case 404:
        return "not found";
    case 500:
        return "internal server error";
    case 502:
        return "bad gateway";
    case 503:
        return "service unavailable";
    default:
        // Codes not listed fall back to their class: 504 gives "server error", 418 gives "client
        // error", and 206 or 307 gives an empty string.
        return status >= 500 ? "server error" : status >= 400 ? "client error" : "";
    }
}

PlumoUrlParts PlumoUrlParts::parse(const std::string& url) {
    PlumoUrlParts p;
    size_t pos = 0;
    const size_t colon = url.find(':');
    if (colon != std::string::npos && colon > 0) {
        bool ok = std::isalpha(static_cast<unsigned char>(url[0]));
        for (size_t i = 1; i < colon && ok; ++i)
            ok = std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' || url[i] == '.';
        if (ok) {
            p.scheme = url.substr(0, colon);
            pos = colon + 1;
        }
    }
    if (url.compare(pos, 2, "//") == 0) {
        pos += 2;
        size_t end = url.find_first_of("/?#", pos);
        if (end == std::string::npos)
            end = url.size();
        std::string authority = url.substr(pos, end - pos);
        if (const size_t at = authority.rfind('@'); at != std::string::npos)
            authority = authority.substr(at + 1);
        // An IPv6 address contains colons itself, so it is cut at the bracket: "[::1]:80" gives
        // "[::1]".
        if (!authority.empty() && authority[0] == '[') {
            p.host = authority.substr(0, authority.find(']') + 1);
        } else {
            p.host = authority.substr(0, authority.find(':'));
        }
        p.host = NSString_PlumoUtils::toLower(p.host);
        pos = end;
    }
    const size_t hash = url.find('#', pos);
    const std::string rest = url.substr(pos, hash == std::string::npos ? std::string::npos : hash - pos);
    const size_t q = rest.find('?');
    p.path = rest.substr(0, q);
    if (q != std::string::npos)
        p.query = rest.substr(q + 1);
    return p;
}

std::string PlumoUrlParts::resolve(const std::string& base, const std::string& reference) {
    const auto ref = parse(reference);
    if (!ref.scheme.empty())
        return reference;
    const auto b = parse(base);
    const size_t authorityStart = base.find("//");
    size_t authorityEnd = authorityStart == std::string::npos ? 0 : base.find_first_of("/?#", authorityStart + 2);
    if (authorityEnd == std::string::npos)
        authorityEnd = base.size();
    // Cut from the base text instead of being rebuilt from the parsed parts, so a port or user
    // info survives, which parse() leaves out of the host.
    const std::string origin = base.substr(0, authorityEnd);
    if (reference.rfind("//", 0) == 0)
        return b.scheme + ":" + reference;
    if (!reference.empty() && reference[0] == '/')
        return origin + reference;
    std::string dir = b.path.substr(0, b.path.rfind('/') + 1);
    if (dir.empty())
        dir = "/";
    return origin + dir + reference;
}
