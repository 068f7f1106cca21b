// The link launcher over Qt's desktop services.
#include "platform/forms/UrlLauncher.h"

#include "platform/graphics/QtSupport.h"
#include "platform/rtl/Strings.h"

#include <QDesktopServices>
#include <QUrl>
#include <algorithm>
#include <cctype>

namespace {

TUrlLauncher& Launcher() {
    // Holds an empty function until SetUrlLauncher installs one; OpenUrl takes empty to mean the
    // desktop.
    static TUrlLauncher launcher;
    return launcher;
}

bool DesktopOpen(const std::string& url) {
    QtSupport::EnsureApplication();
    return QDesktopServices::openUrl(QUrl(QString::fromStdString(url), QUrl::StrictMode));
}

} // namespace

bool IsOpenableUrl(const std::string& text) {
    const std::string url = Trim(text);
    // No control characters or blanks inside: one link, nothing appended to it.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }))
        return false;
    // Lower case serves the scheme test alone; the link is parsed and opened as written, since a
    // path may depend on case.
    const std::string lower = LowerCase(url);
    const bool mail = lower.rfind("mailto:", 0) == 0;
    const bool web = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    if (!mail && !web) return false;
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!parsed.isValid()) return false;
    // A web link names a host; a mail link an address.
    return web ? !parsed.host().isEmpty() : !parsed.path().isEmpty();
}

bool OpenUrl(const std::string& text) {
    if (!IsOpenableUrl(text)) return false;
    // The launcher gets the same trimmed text that was checked.
    const std::string url = Trim(text);
    return Launcher() ? Launcher()(url) : DesktopOpen(url);
}

TUrlLauncher SetUrlLauncher(TUrlLauncher launcher) {
    TUrlLauncher previous = std::move(Launcher());
    Launcher() = std::move(launcher);
    return previous;
}

TRecordingUrlLauncher::TRecordingUrlLauncher() {
    // The function holds this, so the recorder has to stay at its address while installed.
    previous_ = SetUrlLauncher([this](const std::string& url) {
        opened_.push_back(url);
        return true;
    });
}

// Recorders have to end in reverse order of creation, or an ended one is installed again.
TRecordingUrlLauncher::~TRecordingUrlLauncher() {
    SetUrlLauncher(std::move(previous_));
}
