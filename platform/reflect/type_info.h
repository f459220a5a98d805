#pragma once
#include <string>
namespace platform {
class TypeInfo {
public:
    const std::string& name() const { return m_name; }
private:
    std::string m_name;
};
}  // namespace platform
