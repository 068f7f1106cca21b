// Runs a test in a C library locale (a program's, as its windowing library takes the user's one at
// start-up) and restores the one before on every path out. unixODBC converts texts by the locale a
// connection handle is made in.
#pragma once

#include <clocale>
#include <string>

namespace tavrolink::test {

class LocaleScope {
public:
    explicit LocaleScope(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        applied_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~LocaleScope() { std::setlocale(LC_ALL, saved_.c_str()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
    bool Applied() const { return applied_; }

private:
    std::string saved_;
    bool applied_ = false;
};

} // namespace tavrolink::test
