// The test hook of message windows: each message the program shows (the message dialogs, the
// application's exception message, the application's own error dialog) calls LogShownMessage as it
// shows. When $TAVROLINK_MESSAGE_LOG names a file, the caption and text are appended to it as one
// line: the caption, a tab, and the text with backslash, tab and newline written as \\, \t and \n
// (carriage returns left out).
// Tests that drive the real program read there what each message said.
#pragma once

#include <string>

void LogShownMessage(const std::string& caption, const std::string& text);

// The test hook of painted windows: when $TAVROLINK_PAINT_LOG names a file, a top-level window that
// paints under a caption other than the last one logged appends that caption to it as one line.
// Benches that start the real program wait there for its first painted window.
void LogPaintedWindow(const std::string& caption);
