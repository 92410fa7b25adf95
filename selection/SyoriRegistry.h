#pragma once

// The process registry: the screen classes that can be launched by process name,
// each registered with its name when its module is initialised. Two parallel lists,
// not sorted; names are compared without regard to letter case.

#include "selection/TBSDI.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace zeruba::selection {

// A registered screen class: its identity and its constructor.
struct TSyoriClass {
    std::type_index type;
    std::unique_ptr<TBSDI> (*create)();
};

template <class T> TSyoriClass syoriClassOf() {
    static_assert(std::is_base_of_v<TBSDI, T>, "a launchable screen derives from TBSDI");
    return {std::type_index(typeid(T)), []() -> std::unique_ptr<TBSDI> { return std::make_unique<T>(); }};
}

class TSyoriRegistry {
public:
    // Appends the class and its name, unless the class is registered already (then
    // nothing changes, also when the name differs).
    void RegisterSyoriClass(const TSyoriClass& formClass, std::string name);
    // A new instance of the class registered under name (the first one, letter case
    // ignored); nullptr when the name is not registered.
    std::unique_ptr<TBSDI> CreateSyoriByName(std::string_view name) const;

    const std::vector<std::string>& names() const { return m_names; }

private:
    std::vector<TSyoriClass> m_classes;
    std::vector<std::string> m_names;
};

// The application's registry, created before the first registration and freed at the
// end of the process.
TSyoriRegistry& syoriRegistry();

template <class T> void RegisterSyoriClass(std::string name) {
    syoriRegistry().RegisterSyoriClass(syoriClassOf<T>(), std::move(name));
}

inline std::unique_ptr<TBSDI> CreateSyoriByName(std::string_view name) {
    return syoriRegistry().CreateSyoriByName(name);
}

} // namespace zeruba::selection
