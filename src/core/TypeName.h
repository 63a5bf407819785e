// Readable C++ type names for log lines and name-keyed lookups, taken from the compiler's type information.
#pragma once

#include <string>
#include <typeindex>
#include <typeinfo>

namespace engine {

// The fully qualified name: "Singleton::ComponentSingletonProvider<GameBackService>".
std::string FullTypeName(std::type_index type);
// The name without the namespaces and enclosing classes of the outermost type:
// "ComponentSingletonProvider<GameBackService>". Game types live in the global namespace, so for them the
// two are the same.
std::string ShortTypeName(std::type_index type);

template <class T>
std::string FullTypeName() {
    return FullTypeName(std::type_index(typeid(T)));
}
template <class T>
std::string ShortTypeName() {
    return ShortTypeName(std::type_index(typeid(T)));
}

}  // namespace engine
