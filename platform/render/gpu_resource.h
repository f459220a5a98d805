#pragma once
// The graphics-side copy of a CPU resource (mesh buffers, texture object, shader program).
// A CPU object owns at most one, made by the device that first drew it and re-made when the
// CPU data changed. Destroying the CPU object destroys its graphics copy (RAII).
#include <cstdint>
#include <memory>

namespace platform {

class GpuResource {
public:
    virtual ~GpuResource() = default;
    // The device that made this copy; another device makes its own.
    [[nodiscard]] virtual const void* Owner() const = 0;
};

// Slot held by a CPU resource: the graphics copy and the CPU version it was made from.
struct GpuSlot {
    std::unique_ptr<GpuResource> resource;
    std::uint64_t version = 0;

    [[nodiscard]] bool IsCurrent(const void* owner, std::uint64_t cpuVersion) const {
        return resource && resource->Owner() == owner && version == cpuVersion;
    }
};

}  // namespace platform
