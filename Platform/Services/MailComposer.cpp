/*
 * Builds a mail as MIME text and stores it as a file instead of handing it to a mail server,
 * behind a simple screen with three buttons. A button tap or a scripted answer ends in the same
 * calls: send and saveDraft go through writeInto, which stores what mimeMessage builds, and then
 * finish queues the outcome for the delegate. The script queue and the can-send flag are shared by
 * all composers in the process, so a test has to reset them. Subject, recipients, body and
 * attachments must be set before the call that writes the mail.
 */
#include "Platform/Services/MailComposer.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "Platform/Core/Base64.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Font.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"

namespace pf {

namespace {
// One prepared answer; the error is used only when the result is Failed.
struct ScriptedMail {
    MailComposeResult result;
    std::optional<Error> error;
};
// Answers are taken from the front, one for each composer that appears unfinished.
std::deque<ScriptedMail> g_mailScript;
bool g_canSendMail = true;

// Header text cannot carry line breaks (they would start new headers).
std::string oneLine(const std::string& s) {
    // Each break character becomes its own space, so "a\r\nb" comes out with two spaces between
    // the letters.
    std::string out;
    for (char c : s)
        out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

// The loop variable is unsigned because plain char may be signed, and then bytes from 0x80 up
// would be negative and pass as ASCII.
bool isAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// RFC 2047 encoded word for text that is not plain ASCII.
std::string headerText(const std::string& s) {
    // Breaks are replaced before the encoding, so they are not carried inside the Base64 either.
    // "Été" becomes "=?UTF-8?B?w4l0w6k=?=", while "Report" stays as it is.
    const std::string line = oneLine(s);
    return isAscii(line) ? line : "=?UTF-8?B?" + base64Encode(line) + "?=";
}

// Drops quotes and backslashes, which would end the quoted string early or escape the next
// character: a"b\c.pdf gives "abc.pdf" in quotes.
std::string quotedFileName(const std::string& name) {
    std::string out;
    for (char c : oneLine(name))
        if (c != '"' && c != '\\')
            out += c;
    return "\"" + headerText(out) + "\"";
}

// Base64 in lines of 76 characters.
std::string wrapped(const std::string& b64) {
    // Every line, the last one too, ends in CRLF: 100 characters give lines of 76 and 24.
    // mimeMessage relies on this to start each boundary on a line of its own. Empty input gives no
    // line at all.
    std::string out;
    for (std::size_t i = 0; i < b64.size(); i += 76)
        out += b64.substr(i, 76) + "\r\n";
    return out;
}

// The sender is the desktop's user at this host, as a local mail program would put it; a mail
// without one is refused by many readers and servers.
std::string defaultFromAddress() {
    // Sources in order: the CORVO_MAIL_FROM variable taken whole, then the account database, then
    // USER, then "corvo". An empty variable counts as unset.
    if (const char* from = std::getenv("CORVO_MAIL_FROM"); from && *from)
        return from;
    std::string user;
    passwd pw{};
    passwd* found = nullptr;
    char buf[4096];
    // getpwuid_r also returns 0 when the user has no entry, and only the null found tells that
    // case. The name points into buf, so it is copied out here.
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        user = found->pw_name;
    if (user.empty())
        if (const char* u = std::getenv("USER"); u && *u)
            user = u;
    char host[256] = {};
    // One byte less is offered than the buffer holds, so the zero at its end survives even when a
    // long host name is cut without a terminator.
    if (gethostname(host, sizeof host - 1) != 0 || !*host)
        std::strcpy(host, "localhost");
    return (user.empty() ? "corvo" : user) + "@" + host;
}

// The time is broken down in UTC, which is what makes the fixed +0000 correct.
std::string dateHeader() {
    const std::time_t t = static_cast<std::time_t>(Date::now().timeIntervalSince1970());
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    return buf;
}
} // namespace

bool MailComposeViewController::canSendMail() {
    return g_canSendMail;
}

std::string MailComposeViewController::outboxPath() {
    return joinPath(Sandbox::home(), "Outbox");
}

std::string MailComposeViewController::draftsPath() {
    return joinPath(Sandbox::home(), "Drafts");
}

void MailComposeViewController::addAttachmentDataMimeTypeFileName(std::vector<std::uint8_t> data,
                                                                  const std::string& mimeType,
                                                                  const std::string& fileName) {
    m_attachments.push_back({std::move(data), mimeType, fileName});
}

// Names are collected and sorted first, then read. The error_code forms keep a missing folder from
// throwing: the loop simply does not run. A file that cannot be read is left out of both the
// attachments and the returned paths.
std::vector<std::string> MailComposeViewController::addFolderFilesAsAttachments(const std::string& folder,
                                                                                const std::string& mimeType) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec))
            names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> attached;
    for (const auto& name : names) {
        const std::string path = joinPath(folder, name);
        if (auto data = readFileBytes(path)) {
            addAttachmentDataMimeTypeFileName(std::move(*data), mimeType, name);
            attached.push_back(path);
        }
    }
    return attached;
}

std::string MailComposeViewController::mimeMessage() const {
    std::string to;
    // Recipients are joined with ", " in the order given; with none, the To header is left out
    // altogether.
    for (const auto& r : m_to)
        to += (to.empty() ? "" : ", ") + oneLine(r);
    std::string m = "Date: " + dateHeader() + "\r\nFrom: " + oneLine(defaultFromAddress()) + "\r\n";
    if (!to.empty())
        m += "To: " + to + "\r\n";
    m += "Subject: " + headerText(m_subject) + "\r\nMIME-Version: 1.0\r\n";
    const std::string bodyType = std::string(m_isHtml ? "text/html" : "text/plain") + "; charset=UTF-8";
    // Base64 lets the body hold any bytes and lines of any length. The empty line after this
    // header ends the headers, so nothing may be added between it and the text.
    const std::string body = "Content-Transfer-Encoding: base64\r\n\r\n" + wrapped(base64Encode(m_body));
    if (m_attachments.empty())
        return m + "Content-Type: " + bodyType + "\r\n" + body;
    // A fixed boundary is enough because standard Base64 has no hyphen, so no encoded part can
    // contain it.
    const std::string boundary = "corvo-part-boundary-7f3a9c";
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "--" + boundary + "\r\nContent-Type: " + bodyType + "\r\n" + body;
    for (const auto& a : m_attachments) {
        m += "--" + boundary + "\r\nContent-Type: " + oneLine(a.mimeType) + "\r\n";
        m += "Content-Disposition: attachment; filename=" + quotedFileName(a.fileName) + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n" + wrapped(base64Encode(a.data));
    }
    // The two extra hyphens after the boundary mark the end of the last part.
    return m + "--" + boundary + "--\r\n";
}

bool MailComposeViewController::writeInto(const std::string& folder, std::optional<Error>& error) {
    if (!createDirectories(folder)) {
        // errno is saved at once, since the calls that build the message below may change it.
        const int code = errno;
        error = Error{kErrorDomain, code, "cannot make the folder " + folder + ": " + folderProblem(folder, code)};
        Log::error("The mail was not written: " + error->message);
        return false;
    }
    removeStaleTemporaries(folder);
    const std::time_t t = static_cast<std::time_t>(Date::now().timeIntervalSince1970());
    std::string path;
    // Mails written within the same second get a counter: with mail-1700000000.eml and
    // mail-1700000000-2.eml present, the next is mail-1700000000-3.eml. An existing mail is thus
    // not chosen as the target.
    for (int n = 1;; ++n) {
        path = joinPath(folder, "mail-" + std::to_string(t) + (n > 1 ? "-" + std::to_string(n) : "") + ".eml");
        if (!fileExists(path))
            break;
    }
    if (!writeFileAtomically(path, mimeMessage())) {
        error = Error{kErrorDomain, errno, "cannot write " + path + ": " + std::strerror(errno)};
        Log::error("The mail was not written: " + error->message);
        return false;
    }
    // Set only after a successful write, so a failure leaves the path of the previous one.
    m_writtenPath = path;
    return true;
}

// Sent is reported only once the file is written; otherwise the delegate gets Failed with the
// reason from writeInto.
void MailComposeViewController::send() {
    std::optional<Error> error;
    if (writeInto(outboxPath(), error))
        finish(MailComposeResult::Sent, std::nullopt);
    else
        finish(MailComposeResult::Failed, error);
}

void MailComposeViewController::saveDraft() {
    std::optional<Error> error;
    if (writeInto(draftsPath(), error))
        finish(MailComposeResult::Saved, std::nullopt);
    else
        finish(MailComposeResult::Failed, error);
}

void MailComposeViewController::cancel() {
    finish(MailComposeResult::Cancelled, std::nullopt);
}

// Only the first result reaches the delegate. It is posted rather than called directly, so the
// delegate never runs inside the button's handler or viewDidAppear. The captured self keeps the
// controller alive until then, and the weak delegate is looked up at that moment, so one that has
// gone is skipped.
void MailComposeViewController::finish(MailComposeResult result, std::optional<Error> error) {
    if (m_finished)
        return;
    m_finished = true;
    auto self = std::static_pointer_cast<MailComposeViewController>(shared_from_this());
    RunLoop::main().post([self, result, error] {
        if (auto d = self->m_delegate.lock())
            d->mailComposeControllerDidFinishWithResultError(*self, result, error);
    });
}

void MailComposeViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(Color::rgb(246, 246, 246));
    m_titleLabel = View::make<Label>();
    m_titleLabel->setText("New Message");
    m_titleLabel->setFont(Font::boldSystemFont(22));
    m_titleLabel->setTextAlignment(TextAlignment::Center);
    root->addSubview(m_titleLabel);
    // The text is put together once, here, so a subject or attachment set after loading is not
    // shown. Sizes are rounded down: 1500 bytes read as 1 KB and 500 bytes as 0 KB.
    std::string details = "Subject: " + oneLine(m_subject);
    for (const auto& a : m_attachments)
        details += "\nAttachment: " + a.fileName + " (" + std::to_string(a.data.size() / 1024) + " KB)";
    m_infoLabel = View::make<Label>();
    m_infoLabel->setText(details);
    m_infoLabel->setNumberOfLines(0);
    m_infoLabel->setFont(Font::systemFont(18));
    root->addSubview(m_infoLabel);
    m_bodyLabel = View::make<Label>();
    m_bodyLabel->setText(m_body);
    m_bodyLabel->setNumberOfLines(0);
    m_bodyLabel->setFont(Font::systemFont(16));
    m_bodyLabel->setTextColor(Color::rgb(60, 60, 60));
    root->addSubview(m_bodyLabel);
    const struct {
        const char* text;
        void (MailComposeViewController::*action)();
    } buttons[] = {{"Cancel", &MailComposeViewController::cancel},
                   {"Save Draft", &MailComposeViewController::saveDraft},
                   {"Send", &MailComposeViewController::send}};
    for (const auto& b : buttons) {
        auto button = View::make<Button>();
        button->setTitle(b.text);
        button->setTitleColor(Color::rgb(20, 110, 230));
        // The pointer is copied because the buttons array is gone when loadView returns, long
        // before a tap runs the handler.
        auto action = b.action;
        m_buttonActions += button->addAction(ControlEvent::TouchUpInside, [this, action] { (this->*action)(); });
        m_buttons.push_back(button);
        root->addSubview(button);
    }
    viewWillLayoutSubviews();
}

// The parts follow the page's width: full screen or a form sheet alike.
void MailComposeViewController::viewWillLayoutSubviews() {
    // Without the labels, which loadView creates, there is nothing to place yet.
    if (!m_titleLabel)
        return;
    const double w = view()->bounds().width();
    m_titleLabel->setFrame({0, 20, w, 40});
    m_infoLabel->setFrame({20, 70, w - 40, 90});
    // For a width of 320 the column is floor(280 / 3) = 93, the buttons start at 20, 113 and 206,
    // and the last ends at 299, inside the right margin of 20.
    m_bodyLabel->setFrame({20, 170, w - 40, 200});
    // Three equal columns, so the buttons never overlap on a phone's narrow page.
    const double column = std::floor((w - 40) / 3);
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->titleLabel()->setFont(Font::boldSystemFont(w < 400 ? 14 : 20));
        m_buttons[i]->setFrame({20 + column * double(i), 380, column, 50});
    }
}

void MailComposeViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // A composer that already has a result takes no answer, so the answer stays for the next one.
    if (g_mailScript.empty() || m_finished)
        return;
    const ScriptedMail next = g_mailScript.front();
    g_mailScript.pop_front();
    // Sent and Saved take the same path as the buttons and really write a file, so they can still
    // end as Failed. A scripted Failed writes nothing and gets a default error if none was given.
    switch (next.result) {
    case MailComposeResult::Sent:
        send();
        break;
    case MailComposeResult::Saved:
        saveDraft();
        break;
    case MailComposeResult::Cancelled:
        cancel();
        break;
    case MailComposeResult::Failed:
        finish(MailComposeResult::Failed, next.error ? next.error : Error{kErrorDomain, 1, "The mail failed."});
        break;
    }
}

void MailComposeViewController::scriptResult(MailComposeResult result, std::optional<Error> error) {
    g_mailScript.push_back({result, std::move(error)});
}

void MailComposeViewController::setCanSendMailForTests(bool can) {
    g_canSendMail = can;
}

// Clears only the shared test state; files already in Outbox and Drafts stay.
void MailComposeViewController::resetForTests() {
    g_mailScript.clear();
    g_canSendMail = true;
}

} // namespace pf
