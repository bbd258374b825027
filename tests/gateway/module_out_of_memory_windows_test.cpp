// An allocation that fails inside the estimator, reached through the Windows
// module. The module carries its own C++ runtime, whose operator new takes
// its memory from the C runtime's malloc by way of the module's import
// table; this program points the module's imports of malloc, calloc, realloc
// and free at an allocator of its own that fails on request, as a host's
// memory manager can.
#define NOMINMAX
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pwpolydensity.h"
#include "standin_harness.h"

namespace {

// Allocations let through before one fails (then the countdown stops); -1: none fails.
long allowedBeforeFailure = -1;
long liveAllocations = 0;

bool allocationFails() {
    if (allowedBeforeFailure == 0) {
        allowedBeforeFailure = -1;
        return true;
    }
    if (allowedBeforeFailure > 0) --allowedBeforeFailure;
    return false;
}

void *__cdecl countingMalloc(std::size_t size) {
    if (allocationFails()) return nullptr;
    void *block = std::malloc(size);
    if (block) ++liveAllocations;
    return block;
}

void *__cdecl countingCalloc(std::size_t count, std::size_t size) {
    if (allocationFails()) return nullptr;
    void *block = std::calloc(count, size);
    if (block) ++liveAllocations;
    return block;
}

void *__cdecl countingRealloc(void *block, std::size_t size) {
    if (!block) return countingMalloc(size);
    if (size == 0) {
        --liveAllocations;
        std::free(block);
        return nullptr;
    }
    if (allocationFails()) return nullptr;
    return std::realloc(block, size);
}

void __cdecl countingFree(void *block) {
    if (!block) return;
    --liveAllocations;
    std::free(block);
}

bool sameName(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// Points the module's import `function` of `library` at `replacement`;
// returns what it pointed at (null when the module imports no such name).
void *replaceImport(HMODULE module, const char *library, const char *function, void *replacement) {
    auto *base = reinterpret_cast<unsigned char *>(module);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto *descriptor = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
    for (; descriptor->Name; ++descriptor) {
        if (!sameName(reinterpret_cast<const char *>(base + descriptor->Name), library)) continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + descriptor->OriginalFirstThunk);
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto *byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char *>(byName->Name), function) != 0) continue;
            DWORD protection = 0;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                           &protection);
            void *previous = reinterpret_cast<void *>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<decltype(slots->u1.Function)>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return previous;
        }
    }
    return nullptr;
}

using namespace pwpoly::standin;

TEST(ModuleOutOfMemory, EveryFailedAllocationEndsTheCallWithAClearErrorAndLeaksNothing) {
    Module module;
    std::string loadError;
    ASSERT_TRUE(loadModule(PWPOLY_MODULE_FILE, module, loadError)) << loadError;
    HMODULE image = static_cast<HMODULE>(module.handle);

    struct Hook {
        const char *name;
        void *replacement;
        void *original;
    } hooks[] = {{"malloc", reinterpret_cast<void *>(countingMalloc), nullptr},
                 {"calloc", reinterpret_cast<void *>(countingCalloc), nullptr},
                 {"realloc", reinterpret_cast<void *>(countingRealloc), nullptr},
                 {"free", reinterpret_cast<void *>(countingFree), nullptr}};
    for (Hook &hook : hooks)
        hook.original = replaceImport(image, "msvcrt.dll", hook.name, hook.replacement);
    ASSERT_NE(hooks[0].original, nullptr) << "the module takes its memory from msvcrt.dll's malloc";
    ASSERT_NE(hooks[3].original, nullptr) << "and gives it back with msvcrt.dll's free";

    std::vector<double> values;
    for (int i = 0; i < 24; ++i) values.push_back((i + 0.5) / 24 * (i + 0.5) / 24);
    ArrayPtr data = makeColumn(values), nBins = makeScalar(8);
    std::vector<double> expected(8);
    computeDensity(values.data(), 24, expected.data(), 8, 0.5 * std::log(24.0), 24);

    // The module's runtime makes its unwinder's tables and its per-thread
    // exception state on the first exception it throws, and keeps them while
    // it is loaded: one failed call first, so that they are not counted.
    {
        mxArray *slots[1] = {nullptr};
        const mxArray *inputs[2] = {data.get(), nBins.get()};
        beginModuleCall();
        allowedBeforeFailure = 0;
        EXPECT_FALSE(runModuleEntry(module.mexFunction, 1, slots, 2, inputs));
        allowedBeforeFailure = -1;
        finishModuleCall(nullptr, 0);
    }

    int failures = 0;
    bool succeeded = false;
    for (long allowed = 0; allowed < 100000 && !succeeded; ++allowed) {
        mxArray *slots[1] = {nullptr};
        const mxArray *inputs[2] = {data.get(), nBins.get()};
        const long liveBefore = liveAllocations;

        beginModuleCall();
        allowedBeforeFailure = allowed;
        const bool failed = !runModuleEntry(module.mexFunction, 1, slots, 2, inputs);
        allowedBeforeFailure = -1;
        const std::size_t created = finishModuleCall(slots, failed ? 0 : 1);
        ASSERT_EQ(liveAllocations, liveBefore) << "allocation " << allowed << " failed";
        ASSERT_EQ(created, 1u);
        if (failed) {
            ++failures;
            ASSERT_STREQ(callErrorMessage(), "Out of memory while computing the density estimate.")
                << "allocation " << allowed;
        } else {
            succeeded = true;
            ArrayPtr out(slots[0]);
            EXPECT_EQ(valuesOf(out.get()), expected) << "after " << failures << " failed calls";
        }
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GT(failures, 10) << "the estimator's allocations must reach this allocator";

    for (Hook &hook : hooks)
        if (hook.original) replaceImport(image, "msvcrt.dll", hook.name, hook.original);
    unloadModule(module);
}

}  // namespace
