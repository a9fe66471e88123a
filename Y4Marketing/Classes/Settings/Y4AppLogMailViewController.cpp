#include "Y4Marketing/Classes/Settings/Y4AppLogMailViewController.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/Utils/Y4LogSystem.h"

void Y4AppLogMailViewController::sendMailWithLogs() {
    if (!pf::MailComposeViewController::canSendMail()) {
        pf::AlertView::make(pf::localizedString("Error"),
                            pf::localizedString("Cannot send email, your email client is not configured."),
                            weak_from_this(), {pf::localizedString("OK")})
            ->show();
        return;
    }
    auto composer = std::make_shared<pf::MailComposeViewController>();
    composer->setMailComposeDelegate(weak_from_this());
    composer->setSubject("App logs");
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(Y4LogSystem::logStorePath(), ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // A stable order: the listing's own order is the file system's.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        auto data = pf::readFileBytes(pf::joinPath(Y4LogSystem::logStorePath(), name));
        if (data)
            composer->addAttachmentDataMimeTypeFileName(std::move(*data), "text/plain", name);
    }
    if (auto p = parent())
        p->presentViewController(composer, true);
}

void Y4AppLogMailViewController::mailComposeControllerDidFinishWithResultError(pf::MailComposeViewController& composer,
                                                                          pf::MailComposeResult result,
                                                                          const std::optional<pf::Error>& error) {
    composer.dismissViewControllerAnimated(false);
    m_parent.reset();
    if (result == pf::MailComposeResult::Failed) {
        pf::AlertView::make(pf::localizedString("Error"),
                            pf::localizedString("Mail was not sent. Error:") + " " + (error ? error->message : ""), {},
                            {pf::localizedString("OK")})
            ->show();
    }
}
