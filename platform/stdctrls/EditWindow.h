// The system's "EDIT" window class: a single- or multi-line edit over a native widget, with its
// styles, its text (kept while there is no window) and the default handling of its EM_ and
// clipboard messages. TCustomEdit holds one; so does any control whose window is of that class
// without being an edit (the grids' in-place editors): it names the class in CreateParams with
// AddStyles, makes its native widget with CreateWidget and passes its messages here first.
#pragma once

#include "platform/forms/Controls.h"

#include <functional>
#include <memory>
#include <string>

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TEditWindow {
public:
    explicit TEditWindow(TWinControl* control);
    ~TEditWindow();
    TEditWindow(const TEditWindow&) = delete;
    TEditWindow& operator=(const TEditWindow&) = delete;

    // Styles: kept while there is no widget, applied to it at once. A maximum length of 0 is the
    // system limit.
    int GetMaxLength() const { return maxLength_; }
    void SetMaxLength(int value);
    bool GetReadOnly() const { return readOnly_; }
    void SetReadOnly(bool value);
    char GetPasswordChar() const { return passwordChar_; }
    void SetPasswordChar(char value);
    TEditCharCase GetCharCase() const { return charCase_; }
    // Converts the text to the new case.
    void SetCharCase(TEditCharCase value);
    bool GetBorder() const { return border_; }
    void SetBorder(bool value);
    bool GetMultiLine() const { return multiLine_; }
    void SetMultiLine(bool value) { multiLine_ = value; }
    // Multi-line windows: lines wrap at the window's width unless a horizontal scroll bar shows;
    // scroll bars 0 none, 1 horizontal, 2 vertical, 3 both.
    bool GetWordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    int GetScrollBars() const { return scrollBars_; }
    void SetScrollBars(int value);
    // The class and its styles in creation parameters (ES_ styles, a client edge for the border).
    void AddStyles(TCreateParams& params) const;

    // The native widget, made when the control's window is created; DestroyWidget keeps its text
    // and modified flag before the window goes.
    QWidget* CreateWidget(QWidget* host);
    void DestroyWidget();
    QWidget* GetWidget() const;

    std::string GetText() const;
    void SetText(const std::string& value);
    // Set by typing; a new text clears it.
    bool GetModified() const { return modified_; }
    void SetModified(bool value) { modified_ = value; }
    // Positions count bytes of the UTF-8 text.
    int GetSelStart() const;
    void SetSelStart(int value);
    int GetSelLength() const;
    void SetSelLength(int value);
    std::string GetSelText() const;
    void SetSelText(const std::string& value);
    bool GetCanUndo() const;
    void SelectAll();
    // A typed character in the window's character case.
    char ConvertCase(char key) const;
    // The control's font and colours, applied to the widget.
    void ApplyFont();
    void ApplyColor();

    // The class's own handling of a message (EM_, cut, copy, paste, clear, undo, dialog code);
    // false for the messages it does not know.
    bool DefaultHandler(TMessage& message);

    // Every change of the text, the program's included.
    std::function<void()> OnChange;

private:
    void Apply();
    std::string WithCharCase(const std::string& text) const;

    struct Native;
    std::unique_ptr<Native> native_;
    TWinControl* control_;
    std::string text_;
    int maxLength_ = 0;
    bool readOnly_ = false;
    char passwordChar_ = 0;
    TEditCharCase charCase_ = ecNormal;
    bool border_ = true;
    bool multiLine_ = false;
    bool wordWrap_ = true;
    int scrollBars_ = 0;
    bool modified_ = false;
    bool settingText_ = false;
    int leftMargin_ = 1, rightMargin_ = 1;
};
