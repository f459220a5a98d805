#pragma once
// Component-wise closeness of vectors, each component reported on its own when it fails.
#include <gtest/gtest.h>

#include <glm/vec3.hpp>

namespace testsupport {

inline void ExpectNear(const glm::vec3& got, const glm::vec3& want, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace testsupport
