// The exception hierarchy of the class library. Messages are the system's own texts;
// EAbort is the silent exception that unwinds without being shown.
#pragma once

#include "platform/rtl/Object.h"

#include <exception>
#include <string>
#include <string_view>

class Exception : public TObject, public std::exception {
    TL_CLASS(Exception, TObject)
    explicit Exception(std::string message, int helpContext = 0);

    const std::string& GetMessage() const { return message_; }
    void SetMessage(std::string message) { message_ = std::move(message); }
    int GetHelpContext() const { return helpContext_; }
    void SetHelpContext(int helpContext) { helpContext_ = helpContext; }

    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    int helpContext_ = 0;
};

// Declares an exception class that adds nothing but its name to its parent.
#define TL_EXCEPTION(Class, ParentClass)                                                                     \
    class Class : public ParentClass {                                                                       \
        TL_CLASS(Class, ParentClass)                                                                         \
        using ParentClass::ParentClass;                                                                      \
    }

TL_EXCEPTION(EAbort, Exception);
TL_EXCEPTION(EConvertError, Exception);
TL_EXCEPTION(EVariantError, Exception);
TL_EXCEPTION(EListError, Exception);
TL_EXCEPTION(EStringListError, Exception);
TL_EXCEPTION(EInvalidOperation, Exception);
TL_EXCEPTION(EInvalidCast, Exception);
TL_EXCEPTION(EOutOfMemory, Exception);
TL_EXCEPTION(EInOutError, Exception);
TL_EXCEPTION(EMathError, Exception);
TL_EXCEPTION(EInvalidOp, EMathError);
TL_EXCEPTION(EStreamError, Exception);
TL_EXCEPTION(EFilerError, EStreamError);
TL_EXCEPTION(EReadError, EFilerError);
TL_EXCEPTION(EWriteError, EFilerError);
TL_EXCEPTION(EFCreateError, EStreamError);
TL_EXCEPTION(EFOpenError, EStreamError);
TL_EXCEPTION(EComponentError, Exception);
TL_EXCEPTION(EDatabaseError, Exception);

// The text whole when it has at most bytes bytes, else its first characters within them (never part
// of one) followed by ellipsis.
std::string TextHead(std::string_view text, std::size_t bytes, std::string_view ellipsis);

// A text as an error message quotes it: whole when short, else its first characters (never part of
// one) and "...", so that a message about megabytes of bad input stays a short line.
std::string ErrorTextHead(std::string_view text);

// A message as a window shows it: whole up to 10,000 bytes (pages of text), else its first
// characters within them and "\u2026", as laying out megabytes would stall the program.
std::string ShownMessageHead(std::string_view text);

// Raises EConvertError "'<text>' is not a valid <what>" with the text's quoted head.
[[noreturn]] void RaiseInvalidText(std::string_view text, std::string_view what);

// Unwinds to the message loop without a message, as the class library's Abort.
[[noreturn]] void Abort();
