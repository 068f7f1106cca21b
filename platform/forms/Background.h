// Work the program waits for, run on a thread of its own so that the program's windows keep painting.
#pragma once

#include <functional>

// Runs work on a thread of its own and returns when it has ended, raising its exception here. Meanwhile
// this thread paints the windows and does nothing else: input waits in the queue until the work has
// ended, since the work may hold what the program's handlers use. When the work has not ended delay
// milliseconds after it began, on the program's clock, onSlow runs once on this thread (to show a window
// that names the work, say).
void RunInBackground(const std::function<void()>& work, unsigned delay, const std::function<void()>& onSlow);
