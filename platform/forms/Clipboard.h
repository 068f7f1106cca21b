// The clipboard: text and pictures, and the clipboard-viewer chain through which windows hear
// of every change (WM_DRAWCLIPBOARD, passed on along the chain; WM_CHANGECBCHAIN when a
// viewer leaves).
#pragma once

#include "platform/classes/Component.h"
#include "platform/forms/Messages.h"

#include <string>

enum : UINT { CF_TEXT = 1, CF_BITMAP = 2, CF_UNICODETEXT = 13, CF_PICTURE = 0xC100 };
enum : UINT { WM_CHANGECBCHAIN = 0x030D };

class TClipboard : public TPersistent {
    TL_CLASS(TClipboard, TPersistent)
    // Text as UTF-8; reading gives "" when the clipboard holds no text.
    std::string GetAsText() const;
    void SetAsText(const std::string& text);
    // CF_TEXT/CF_UNICODETEXT for text, CF_BITMAP/CF_PICTURE for an image.
    bool HasFormat(UINT format) const;
    void Clear();
    // Puts a picture (TBitmap, TIcon, TPicture) on the clipboard; other sources go to TPersistent.
    void Assign(TPersistent* source) override;

protected:
    // Gives the clipboard's image to a TBitmap or TPicture (picture->Assign(Clipboard())).
    void AssignTo(TPersistent* destination) override;
};

TClipboard* Clipboard();

// Changes with every change of the clipboard, ours or another program's: a reader may keep
// what it concluded from the clipboard until the number changes.
DWORD GetClipboardSequenceNumber();

// Joins window at the head of the viewer chain; answers the next viewer, to which the window
// passes WM_DRAWCLIPBOARD and WM_CHANGECBCHAIN on.
HWND SetClipboardViewer(HWND window);
// Takes window out of the chain (next is what SetClipboardViewer answered it).
bool ChangeClipboardChain(HWND window, HWND next);
