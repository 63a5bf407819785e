#include "core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace engine {

namespace {

std::string Demangle(const char* mangled) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(mangled);
}

}  // namespace

std::string FullTypeName(std::type_index type) {
    // Names are asked for on every log line and dictionary lookup; demangle each type once.
    static std::map<std::type_index, std::string> cache;
    auto it = cache.find(type);
    if (it == cache.end()) it = cache.emplace(type, Demangle(type.name())).first;
    return it->second;
}

std::string ShortTypeName(std::type_index type) {
    const std::string full = FullTypeName(type);
    // Cut after the last "::" that is outside template arguments and "(anonymous namespace)".
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        const char c = full[i];
        if (c == '<' || c == '(') {
            ++depth;
        } else if (c == '>' || c == ')') {
            --depth;
        } else if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') {
            start = i + 2;
            ++i;
        }
    }
    return full.substr(start);
}

}  // namespace engine
