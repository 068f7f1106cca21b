#include "platform/forms/MessageLog.h"

#include <cstdlib>
#include <fstream>

void LogShownMessage(const std::string& caption, const std::string& text) {
    const char* path = std::getenv("TAVROLINK_MESSAGE_LOG");
    if (!path || !*path) return;
    std::string line = caption + '\t';
    for (char c : text) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\t')
            line += "\\t";
        else if (c == '\n')
            line += "\\n";
        else if (c != '\r')
            line += c;
    }
    // Opened for each message, so that the line is on disk before the window waits for the user.
    std::ofstream(path, std::ios::app) << line << '\n';
}

void LogPaintedWindow(const std::string& caption) {
    static const char* const path = std::getenv("TAVROLINK_PAINT_LOG");
    static std::string last;
    if (!path || !*path || caption == last) return;
    last = caption;
    std::ofstream(path, std::ios::app) << caption << '\n';
}
