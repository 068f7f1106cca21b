// The exception hierarchy's shared behaviour.
#include "platform/rtl/Exceptions.h"

Exception::Exception(std::string message, int helpContext)
    : message_(std::move(message)), helpContext_(helpContext) {}

namespace {
// Bytes of a text an error message quotes before it cuts the rest.
constexpr std::size_t quotedHeadBytes = 60;
// Bytes of a message a window lays out.
constexpr std::size_t shownMessageBytes = 10000;
} // namespace

std::string TextHead(std::string_view text, std::size_t bytes, std::string_view ellipsis) {
    if (text.size() <= bytes) return std::string(text);
    std::size_t end = bytes;
    // Back to the start of a UTF-8 sequence: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + std::string(ellipsis);
}

std::string ErrorTextHead(std::string_view text) {
    return TextHead(text, quotedHeadBytes, "...");
}

std::string ShownMessageHead(std::string_view text) {
    return TextHead(text, shownMessageBytes, "\u2026");
}

void RaiseInvalidText(std::string_view text, std::string_view what) {
    throw EConvertError("'" + ErrorTextHead(text) + "' is not a valid " + std::string(what));
}

void Abort() {
    throw EAbort("Operation aborted");
}
