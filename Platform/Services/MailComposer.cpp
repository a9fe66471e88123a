#include "Platform/Services/MailComposer.h"

#include <atomic>
#include <cstdio>
#include <ctime>

#include "Platform/Core/Base64.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"

namespace pf {

namespace {

bool s_canSendMail = true;
MailComposeResult s_scriptedResult = MailComposeResult::Sent;
std::atomic<unsigned> s_messageCounter{0};

// A header value never carries a line break: a caller's text could otherwise add headers.
std::string headerSafe(const std::string& text) {
    std::string out;
    for (char c : text)
        out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

bool isAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// RFC 2047 encoded word for a header text that is not plain ASCII.
std::string encodedHeaderText(const std::string& text) {
    const std::string safe = headerSafe(text);
    if (isAscii(safe))
        return safe;
    return "=?UTF-8?B?" + base64Encode(safe) + "?=";
}

std::string addressList(const std::vector<std::string>& addresses) {
    std::string out;
    for (const auto& a : addresses) {
        const std::string safe = headerSafe(a);
        if (safe.empty())
            continue;
        if (!out.empty())
            out += ", ";
        out += safe;
    }
    return out;
}

// Base64 in lines of 76 characters, as MIME asks.
std::string wrappedBase64(const std::vector<std::uint8_t>& data) {
    const std::string flat = base64Encode(data);
    std::string out;
    for (std::size_t i = 0; i < flat.size(); i += 76)
        out += flat.substr(i, 76) + "\r\n";
    return out;
}

// Quoted file names keep their quotes and backslashes escaped and lose line breaks.
std::string quotedFileName(const std::string& name) {
    std::string out = "\"";
    for (char c : headerSafe(name)) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string rfc5322Date(const Date& date) {
    const std::time_t t = static_cast<std::time_t>(date.timeIntervalSince1970());
    std::tm tm{};
    gmtime_r(&t, &tm);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday], tm.tm_mday,
                  months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// A folder of the sandbox; the name is new for every message.
std::string uniqueMessagePath(const std::string& folder) {
    const long long ms = static_cast<long long>(Date::now().timeIntervalSince1970() * 1000.0);
    for (;;) {
        const std::string name =
            "mail-" + std::to_string(ms) + "-" + std::to_string(s_messageCounter.fetch_add(1)) + ".eml";
        const std::string path = joinPath(folder, name);
        if (!fileExists(path))
            return path;
    }
}

} // namespace

bool MailComposer::canSendMail() {
    return s_canSendMail;
}

void MailComposer::addAttachmentDataMimeTypeFileName(std::vector<std::uint8_t> data, std::string mimeType,
                                                     std::string fileName) {
    m_attachments.push_back({std::move(data), std::move(mimeType), std::move(fileName)});
}

std::string MailComposer::mimeMessage() const {
    const long long ms = static_cast<long long>(Date::now().timeIntervalSince1970() * 1000.0);
    const std::string boundary = "corvo-part-" + std::to_string(ms) + "-" + std::to_string(s_messageCounter.load());
    std::string m;
    m += "Date: " + rfc5322Date(Date::now()) + "\r\n";
    m += "Message-ID: <" + std::to_string(ms) + "." + std::to_string(s_messageCounter.load()) + "@" +
         headerSafe(Sandbox::bundleIdentifier()) + ">\r\n";
    if (const auto to = addressList(m_to); !to.empty())
        m += "To: " + to + "\r\n";
    if (const auto cc = addressList(m_cc); !cc.empty())
        m += "Cc: " + cc + "\r\n";
    if (const auto bcc = addressList(m_bcc); !bcc.empty())
        m += "Bcc: " + bcc + "\r\n";
    m += "Subject: " + encodedHeaderText(m_subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    const std::string bodyType = std::string(m_bodyIsHTML ? "text/html" : "text/plain") + "; charset=UTF-8";
    const std::vector<std::uint8_t> bodyBytes(m_body.begin(), m_body.end());
    auto bodyPart = [&] {
        return "Content-Type: " + bodyType + "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + wrappedBase64(bodyBytes);
    };
    if (m_attachments.empty()) {
        m += bodyPart();
        return m;
    }
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "--" + boundary + "\r\n" + bodyPart();
    for (const auto& a : m_attachments) {
        const std::string type = a.mimeType.empty() ? "application/octet-stream" : headerSafe(a.mimeType);
        m += "--" + boundary + "\r\n";
        m += "Content-Type: " + type + "; name=" + quotedFileName(a.fileName) + "\r\n";
        m += "Content-Disposition: attachment; filename=" + quotedFileName(a.fileName) + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += wrappedBase64(a.data);
    }
    m += "--" + boundary + "--\r\n";
    return m;
}

std::string MailComposer::outboxPath() {
    return joinPath(Sandbox::home(), "Outbox");
}

std::string MailComposer::draftsPath() {
    return joinPath(Sandbox::home(), "Drafts");
}

void MailComposer::setCanSendMail(bool can) {
    s_canSendMail = can;
}

void MailComposer::setScriptedResult(MailComposeResult result) {
    s_scriptedResult = result;
}

void MailComposer::resetForTests() {
    s_canSendMail = true;
    s_scriptedResult = MailComposeResult::Sent;
}

void MailComposer::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (m_finishScheduled)
        return;
    m_finishScheduled = true;
    // The user "acts" on the sheet after it is shown, never inside the presentation.
    std::weak_ptr<ViewController> weak = weak_from_this();
    RunLoop::main().schedule(0, [weak] {
        if (auto self = std::static_pointer_cast<MailComposer>(weak.lock()))
            self->finish();
    });
}

void MailComposer::finish() {
    MailComposeResult result = s_scriptedResult;
    std::optional<Error> error;
    if (result == MailComposeResult::Sent || result == MailComposeResult::Saved) {
        const std::string folder = result == MailComposeResult::Sent ? outboxPath() : draftsPath();
        const std::string path = uniqueMessagePath(folder);
        if (createDirectories(folder) && writeFileAtomically(path, mimeMessage())) {
            m_writtenPath = path;
        } else {
            result = MailComposeResult::Failed;
            error = Error{kErrorDomain, 1, "Could not write the message into " + folder};
        }
    } else if (result == MailComposeResult::Failed) {
        error = Error{kErrorDomain, 2, "The message could not be sent"};
    }
    if (auto d = m_delegate.lock())
        d->mailComposeControllerDidFinishWithResult(*this, result, error);
}

} // namespace pf
