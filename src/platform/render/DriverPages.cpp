#include "platform/render/DriverPages.h"

#include <cstdint>
#include <string>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace engine {

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
namespace {
struct Search {
    std::string library;
    std::vector<std::pair<uintptr_t, uintptr_t>>* ranges;
    uintptr_t page;
};

int FindCode(dl_phdr_info* info, size_t, void* data) {
    auto& s = *static_cast<Search*>(data);
    if (!info->dlpi_name || std::string_view(info->dlpi_name).find(s.library) == std::string_view::npos) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        // Only code: a writable segment holds the process's own data, and the read-only one after the
        // relocations holds pages the loader wrote, which are no longer the file's.
        if (h.p_type != PT_LOAD || !(h.p_flags & PF_X) || (h.p_flags & PF_W)) continue;
        const uintptr_t start = info->dlpi_addr + h.p_vaddr;
        s.ranges->emplace_back(start & ~(s.page - 1), (start + h.p_memsz + s.page - 1) & ~(s.page - 1));
    }
    return 0;
}
}  // namespace

LibraryCode::LibraryCode(std::string_view library) {
    Search s{std::string(library), &m_ranges, static_cast<uintptr_t>(sysconf(_SC_PAGESIZE))};
    dl_iterate_phdr(&FindCode, &s);
}

void LibraryCode::Release() const {
    // Private file pages no one writes: dropped, they read back from the file on the next touch.
    for (const auto& [start, end] : m_ranges) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
}
#else
LibraryCode::LibraryCode(std::string_view) {}
void LibraryCode::Release() const {}
#endif

size_t LibraryCode::bytes() const {
    size_t total = 0;
    for (const auto& [start, end] : m_ranges) total += end - start;
    return total;
}

}  // namespace engine
