// The software GL driver's shader compiler (libLLVM) is a large library whose code pages stay resident once
// it has run, though it runs only while a look is being built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// The code of a loaded library: its executable, never writable segments.
class LibraryCode {
public:
    // Empty when no loaded library's path contains `library` ("libLLVM"), or where there is no such lookup.
    explicit LibraryCode(std::string_view library);
    bool empty() const { return m_ranges.empty(); }
    size_t bytes() const;
    // Lets go of this process's resident pages of that code. They stay in the system's file cache, and
    // running the code again reads them back from there.
    void Release() const;

private:
    std::vector<std::pair<uintptr_t, uintptr_t>> m_ranges;  // [start, end), page-aligned
};

}  // namespace engine
