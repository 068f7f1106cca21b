// Reading PDF files back in tests through poppler's command-line tools, and temporary folders.
#pragma once

#include "tests/support/TempFolder.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace pdftools {

inline std::string Run(const std::string& command) {
    std::string output;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return output;
    std::array<char, 4096> chunk{};
    while (std::size_t count = std::fread(chunk.data(), 1, chunk.size(), pipe.get()))
        output.append(chunk.data(), count);
    return output;
}

inline std::string Quote(const std::string& path) {
    return "'" + path + "'";
}

// The page count pdfinfo reports, or -1 when the file is no PDF.
inline int PageCount(const std::string& file) {
    const std::string info = Run("pdfinfo " + Quote(file) + " 2>/dev/null");
    const std::size_t at = info.find("Pages:");
    if (at == std::string::npos) return -1;
    return std::stoi(info.substr(at + 6));
}

// The size of the first page in points ("595.276 x 841.89"), as pdfinfo reports it.
inline std::string PageSize(const std::string& file) {
    const std::string info = Run("pdfinfo " + Quote(file) + " 2>/dev/null");
    const std::size_t at = info.find("Page size:");
    if (at == std::string::npos) return {};
    const std::size_t start = info.find_first_not_of(' ', at + 10);
    const std::size_t end = info.find(" pts", start);
    return info.substr(start, end - start);
}

// The text of one page (from 1), in reading order with its layout.
inline std::string PageText(const std::string& file, int page) {
    const std::string number = std::to_string(page);
    return Run("pdftotext -layout -f " + number + " -l " + number + " " + Quote(file) + " - 2>/dev/null");
}

// Renders one page (from 1) to a PNG file at dpi; returns its path.
inline std::string PageImage(const std::string& file, int page, int dpi, const std::string& stem) {
    const std::string number = std::to_string(page);
    Run("pdftoppm -png -singlefile -r " + std::to_string(dpi) + " -f " + number + " -l " + number + " " +
        Quote(file) + " " + Quote(stem) + " 2>/dev/null");
    return stem + ".png";
}

// The shared temporary folder, with file paths inside it and a count of what it holds.
class TempFolder : public tavrolink::test::TempFolder {
public:
    std::string operator/(const std::string& name) const { return (Path() / name).string(); }
    // The names in the folder.
    std::size_t FileCount() const {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Path()))
            ++count;
        return count;
    }
};

} // namespace pdftools
