// The hand-over a running window reads from any local program of its user: any bytes must be
// read without crashing; what is read whole must encode back to exactly the bytes it came from,
// and every part of it must wait for the rest.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "ui/form/HandOver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::optional<bildheber::HandOver> handOver;
    try {
        handOver = bildheber::decodeHandOver(bytes);
    } catch (const bildheber::HandOverError&) {
        return 0;
    }
    if (handOver && bildheber::encodeHandOver(*handOver) != bytes) {
        std::abort();
    }
    if (handOver && size > 0 && bildheber::decodeHandOver(bytes.substr(0, size - 1))) {
        std::abort();
    }
    return 0;
}
