#include "platform/HeldFile.h"

#include <system_error>

namespace bildheber {

std::vector<std::string> heldFileLines(const std::string& path) {
    std::string text;
    try {
        text = readHeldFile(path);
    } catch (const std::system_error&) {
        return {};  // gone meanwhile, or unreadable: it names nothing
    }
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r')) {
            line.pop_back();  // written on Windows
        }
        lines.push_back(std::move(line));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

}  // namespace bildheber
