#pragma once
// The reference of what content can say, generated from the reflection registry: every
// loadable class (components and data assets of the registered modules) with its stored
// fields, their types and defaults, the records and enumerations they use, as Markdown for
// authors and as a JSON Schema (draft-07) that editors use to check and complete content.
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

inline constexpr const char* kClassReferenceFile = "content-classes.md";
inline constexpr const char* kSchemaFile = "content.schema.json";

[[nodiscard]] std::string ClassReferenceMarkdown();
[[nodiscard]] nlohmann::json ContentJsonSchema();

// Writes both into `folder` (created if missing). False with `error` set when it cannot.
bool WriteContentReference(const std::string& folder, std::string& error);

}  // namespace platform
