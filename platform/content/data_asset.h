#pragma once
// DataAsset: an authored data object loaded with the game's content (configuration,
// upgrades, sounds, scene definitions). Its name is the file name without extensions.
#include <string>

#include "platform/reflect/type_builder.h"

namespace platform {

class DataAsset : public Object {
    KESTREL_CLASS(DataAsset, Object)
public:
    static void Reflect(TypeBuilder<DataAsset>& t) { t.abstract(); }

    [[nodiscard]] const std::string& name() const { return m_name; }
    void SetName(std::string n) { m_name = std::move(n); }
    // Content path relative to the content root (empty for assets made in code).
    [[nodiscard]] const std::string& path() const { return m_path; }
    void SetPath(std::string p) { m_path = std::move(p); }
    std::string DisplayName() const override { return m_name.empty() ? GetType().name() : m_name; }

    // Around storing and after restoring its stored fields (records may have their own).
    virtual void onBeforeStore() {}
    virtual void onAfterRestore() {}
    // Its stored values were loaded or edited.
    virtual void onValuesEdited() {}

private:
    std::string m_name;
    std::string m_path;
};

}  // namespace platform
