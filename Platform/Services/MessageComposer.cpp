/*
 * Shows a message body and, on send, stores it as a small MIME file rather than passing it to a
 * phone network. Both send and cancel end in finish, which queues a single result for the
 * delegate. Whether sending is offered and which answers are scripted is process-wide state, and
 * send itself does not check the former.
 */
#include "Platform/Services/MessageComposer.h"

#include <ctime>
#include <deque>

#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Color.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

namespace pf {

namespace {
bool g_canSendMessages = false;
std::deque<MessageComposeResult> g_messageScript;
} // namespace

bool MessageComposeViewController::canSendText() {
    return g_canSendMessages;
}

void MessageComposeViewController::send() {
    const std::string folder = joinPath(Sandbox::home(), "Outbox");
    const std::time_t t = static_cast<std::time_t>(Date::now().timeIntervalSince1970());
    std::string path;
    // The first free name wins: message-1700000000.eml, then message-1700000000-2.eml for a second
    // one in the same second.
    for (int n = 1;; ++n) {
        path = joinPath(folder, "message-" + std::to_string(t) + (n > 1 ? "-" + std::to_string(n) : "") + ".eml");
        if (!fileExists(path))
            break;
    }
    // The body follows the empty line unchanged, without encoding.
    const std::string message = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: 8bit\r\n\r\n" +
                                m_body;
    // The write is tried only if the folder exists or could be made; either failure gives Failed
    // and leaves writtenPath alone.
    if (createDirectories(folder) && writeFileAtomically(path, message)) {
        m_writtenPath = path;
        finish(MessageComposeResult::Sent);
    } else {
        finish(MessageComposeResult::Failed);
    }
}

void MessageComposeViewController::cancel() {
    finish(MessageComposeResult::Cancelled);
}

// Later results are dropped. The posted call holds the controller alive, but not the delegate,
// which may be gone by then.
void MessageComposeViewController::finish(MessageComposeResult result) {
    if (m_finished)
        return;
    m_finished = true;
    auto self = std::static_pointer_cast<MessageComposeViewController>(shared_from_this());
    RunLoop::main().post([self, result] {
        if (auto d = self->m_delegate.lock())
            d->messageComposeViewControllerDidFinishWithResult(*self, result);
    });
}

void MessageComposeViewController::loadView() {
    ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(Color::rgb(246, 246, 246));
    auto label = View::make<Label>(Rect{20, 80, root->bounds().width() - 40, 200});
    label->setText(m_body);
    label->setNumberOfLines(0);
    root->addSubview(label);
}

void MessageComposeViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    if (g_messageScript.empty() || m_finished)
        return;
    const MessageComposeResult next = g_messageScript.front();
    g_messageScript.pop_front();
    // Only Sent does real work and may turn into Failed; the other answers are reported directly,
    // with no file.
    if (next == MessageComposeResult::Sent)
        send();
    else
        finish(next);
}

void MessageComposeViewController::setCanSendTextForTests(bool can) {
    g_canSendMessages = can;
}

void MessageComposeViewController::scriptResult(MessageComposeResult result) {
    g_messageScript.push_back(result);
}

void MessageComposeViewController::resetForTests() {
    g_messageScript.clear();
    g_canSendMessages = false;
}

} // namespace pf
