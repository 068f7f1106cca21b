// Opening a link with the desktop's handler (the shell's "OPEN" verb on a hyperlink). Only web
// and mail links are opened: the text is trimmed and must be an http, https or mailto URL, so a
// cell naming a program or a file starts nothing. Tests install a recording launcher instead, so
// nothing is really opened.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Whether text, trimmed, is a link OpenUrl would open.
bool IsOpenableUrl(const std::string& text);
// Hands the trimmed link to the launcher; false (and nothing started) for any other text or when
// the launcher refuses.
bool OpenUrl(const std::string& text);

// The launcher that opens links (the desktop's handler until one is installed).
using TUrlLauncher = std::function<bool(const std::string& url)>;
// Installs a launcher (nullptr: the desktop's handler again); answers the one it replaces.
TUrlLauncher SetUrlLauncher(TUrlLauncher launcher);

// While it lives, links are recorded instead of opened.
class TRecordingUrlLauncher {
public:
    TRecordingUrlLauncher();
    ~TRecordingUrlLauncher();
    TRecordingUrlLauncher(const TRecordingUrlLauncher&) = delete;
    TRecordingUrlLauncher& operator=(const TRecordingUrlLauncher&) = delete;

    const std::vector<std::string>& Opened() const { return opened_; }

private:
    std::vector<std::string> opened_;
    TUrlLauncher previous_;
};
