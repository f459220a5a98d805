#pragma once
// Checks of the references an interface component needs from its content.
#include <initializer_list>
#include <string>
#include <utility>

#include "framework/core/engine.h"

// Where a component sits, for messages: "<scene file>: \"<object path>\" <class>".
[[nodiscard]] std::string DescribePlace(const GameComponent& component);

// Logs one error naming the file, the object and every field of `fields` (name, is set)
// that is not set; answers whether all are set.
bool CheckRequiredFields(const GameComponent& component,
                         std::initializer_list<std::pair<const char*, bool>> fields);
