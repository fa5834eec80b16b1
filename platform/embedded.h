// The resources built into the executable (Linux build): one entry per file
// of data/, generated at build time. Only the platform back ends read it.
#pragma once

#include <cstddef>
#include <cstdint>

struct EmbeddedResource {
    uint16_t id;
    const uint8_t* begin;
    const uint8_t* end;
};

const EmbeddedResource* EmbeddedResources(size_t* count);
