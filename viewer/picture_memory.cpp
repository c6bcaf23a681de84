#include "picture_memory.h"

#include <cstddef>
#include <new>

bool allocatePictureBytes(std::vector<uint8_t>& pixels, uint64_t bytes, uint64_t limit) {
    pixels.clear();
    pixels.shrink_to_fit();
    if (bytes > limit || bytes > pixels.max_size()) {
        return false;
    }
    // The standard allocator reports exhaustion by throwing; turn that back into a result here.
    try {
        pixels.resize(static_cast<size_t>(bytes));
    } catch (const std::bad_alloc&) {
        pixels.clear();
        pixels.shrink_to_fit();
        return false;
    }
    return true;
}
