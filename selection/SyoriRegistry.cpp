/*
 * Keeps the launchable screen classes and their names in two lists of the same order, so an index
 * in one matches the other.
 */
#include "selection/SyoriRegistry.h"

#include "platform/AsciiText.h"

#include <algorithm>

namespace zeruba::selection {

void TSyoriRegistry::RegisterSyoriClass(const TSyoriClass& formClass, std::string name) {
    // A class is identified by its type, not by its name. Two classes may share a name, and lookup
    // then finds the one registered first.
    const bool known =
        std::any_of(m_classes.begin(), m_classes.end(), [&](const TSyoriClass& c) { return c.type == formClass.type; });
    if (known) {
        return;
    }
    m_classes.push_back(formClass);
    m_names.push_back(std::move(name));
}

std::unique_ptr<TBSDI> TSyoriRegistry::CreateSyoriByName(std::string_view name) const {
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        // A linear search in registration order.
        if (platform::equalsIgnoringCase(m_names[i], name)) {
            return m_classes[i].create();
        }
    }
    return nullptr;
}

TSyoriRegistry& syoriRegistry() {
    // A function-local static, created on the first call.
    static TSyoriRegistry registry;
    return registry;
}

} // namespace zeruba::selection
