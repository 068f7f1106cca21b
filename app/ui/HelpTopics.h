// The help routines through which every window opens the help pages: topic pages, contents and index
// in the platform's help viewer, from the folder named by the application's help file.
#pragma once

#include <functional>
#include <string>

class TCustomForm;

// True when the help folder exists; otherwise a warning that names it, and false.
bool CheckHelpFile();
// Whether the help viewer was called for the page.
bool ShowHelpTopic(const std::string& topicPage);
void ShowHelpContents();
void ShowHelpIndex();
// F1 on form runs help instead of the platform's own handling; the form's other shortcuts stay.
void SetHelpKey(TCustomForm* form, std::function<void()> help);
