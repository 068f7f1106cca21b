// The exception hierarchy's shared behaviour.
#include "platform/rtl/Exceptions.h"

Exception::Exception(std::string message, int helpContext)
    : message_(std::move(message)), helpContext_(helpContext) {}

void Abort() { throw EAbort("Operation aborted"); }
