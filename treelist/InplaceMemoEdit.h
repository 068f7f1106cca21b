// The memo editor: multi-line text inside a cell. Enter breaks the line and the vertical keys move
// between the lines instead of moving the grid to another row.
#pragma once

#include "treelist/InplaceTextEdit.h"

class TqmInplaceMemoEdit : public TqmInplaceTextEdit {
    TL_CLASS(TqmInplaceMemoEdit, TqmInplaceTextEdit)
    explicit TqmInplaceMemoEdit(TComponent* owner);

    // 0 none, 1 horizontal, 2 vertical, 3 both.
    int GetScrollBarsShown() const { return scrollBars_; }
    bool GetWordWrapping() const { return wordWrap_; }
    // The text could not be loaded: the editor shows why, changes nothing and posts nothing.
    bool GetLoadFailed() const { return loadFailed_; }

    virtual int GetScrollBars();
    virtual bool GetWordWrap();

    void InitEditor() override;
    bool GetReadOnly() override;
    bool CanModify() override;
    // The text as loaded while the load failed.
    std::string GetEditText() override;
    void Reset() override;

protected:
    void KeyDown(WORD& key, TShiftState shift) override;

private:
    void SetScrollBarsShown(int value);
    void SetWordWrapping(bool value);

    int scrollBars_ = 0;
    bool wordWrap_ = true;
    bool loadFailed_ = false;
    std::string unloadedText_;
};
