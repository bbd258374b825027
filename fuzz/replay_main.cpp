// A plain driver for the fuzz target, for builds without libFuzzer: runs it
// on every file named (directories are walked, one input per file) and on
// --generated N inputs made from a fixed seed. The target aborts on the first
// difference; reaching the end means every input agreed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size);

namespace {

bool runFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pwpoly_fuzz_replay: cannot read %s\n", path.string().c_str());
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    long generated = 0, files = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--generated") == 0 && i + 1 < argc) {
            const long count = std::strtol(argv[++i], nullptr, 10);
            std::mt19937_64 rng(20261222);
            for (long c = 0; c < count; ++c) {
                // Mostly short inputs: small samples keep the straightforward form fast.
                std::vector<uint8_t> bytes(8 + rng() % (c % 4 == 0 ? 900 : 120));
                for (auto &b : bytes) b = static_cast<uint8_t>(rng());
                LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
                ++generated;
            }
            continue;
        }
        const std::filesystem::path path(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto &entry : std::filesystem::directory_iterator(path)) {
                if (!entry.is_regular_file() || entry.path().filename().string()[0] == '.')
                    continue;
                ok = runFile(entry.path()) && ok;
                ++files;
            }
        } else {
            ok = runFile(path) && ok;
            ++files;
        }
    }
    std::printf("pwpoly_fuzz_replay: %ld saved and %ld generated inputs, no difference\n", files,
                generated);
    return ok ? 0 : 1;
}
