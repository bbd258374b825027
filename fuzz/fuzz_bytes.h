// The two fuzz targets' reading of their input bytes and their double <->
// bit-pattern conversions, in one place. The saved regression inputs depend
// on these decodings: change them only with the inputs.
#ifndef PWPOLY_FUZZ_FUZZ_BYTES_H
#define PWPOLY_FUZZ_FUZZ_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pwpoly::fuzzing {

inline uint64_t bitsOf(double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

inline double fromBits(uint64_t u) {
    double v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

// Reads the input front to back; past its end every read gives 0.
struct ByteReader {
    const uint8_t *p;
    size_t left;
    uint8_t byte() {
        if (!left) return 0;
        --left;
        return *p++;
    }
    // Two bytes, the first the low one.
    uint16_t u16() {
        const unsigned low = byte();  // two statements: the order of reads is fixed
        return static_cast<uint16_t>(low | (byte() << 8u));
    }
    // Eight bytes, the first the lowest (the estimator fuzzer's values).
    uint64_t u64() {
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(byte()) << (8 * i);
        return u;
    }
    // Eight bytes, the first the highest (the gateway fuzzer's values).
    uint64_t u64HighFirst() {
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u = u << 8 | byte();
        return u;
    }
};

}  // namespace pwpoly::fuzzing

#endif
