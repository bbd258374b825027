// The stand-in host as a C++ harness: load a MEX module as a host does
// (dlopen; LoadLibrary on Windows), build input arrays, call mexFunction and
// catch the error that ends a call. Used by the loader program and by the gateway's tests.
#ifndef PWPOLY_STANDIN_HARNESS_H
#define PWPOLY_STANDIN_HARNESS_H

#include <memory>
#include <string>
#include <vector>

#include "host_api.h"
#include "matrix.h"

namespace pwpoly {
namespace standin {

struct ArrayDeleter {
    void operator()(mxArray *array) const { destroyArray(array); }
};
using ArrayPtr = std::unique_ptr<mxArray, ArrayDeleter>;

// A double array of the given sizes holding values in column-major order
// (values.size() must equal the product of the sizes).
ArrayPtr makeDoubleArray(const std::vector<mwSize> &dims, const std::vector<double> &values);
ArrayPtr makeColumn(const std::vector<double> &values);
ArrayPtr makeRow(const std::vector<double> &values);
ArrayPtr makeScalar(double value);
// An array of any class, all zeros (for the class tests).
ArrayPtr makeArray(ArrayClass arrayClass, bool complex, bool sparse,
                   const std::vector<mwSize> &dims);

// A 1-by-n char array of 8-bit characters (0-by-0 for "").
ArrayPtr makeText(const std::string &text);

std::vector<mwSize> sizesOf(const mxArray *array);
std::string textOf(const mxArray *array);            // a char array's characters
std::vector<double> valuesOf(const mxArray *array);  // a full double array's values

using MexFunction = void (*)(int, mxArray *[], int, const mxArray *[]);
using MexVersion = const char *(*)();

struct Module {
    void *handle = nullptr;
    MexFunction mexFunction = nullptr;
    MexVersion mexVersion = nullptr;  // null when the module has none
};

// Opens the module file; on failure returns false with the loader's reason.
bool loadModule(const std::string &path, Module &module, std::string &error);
void unloadModule(Module &module);

struct CallResult {
    bool failed = false;
    std::string error;              // the message that ended the call
    std::vector<ArrayPtr> outputs;  // one per requested output (at least one slot)
    std::size_t arraysCreated = 0;  // arrays the module created during the call
};

// One call as the host makes it: max(nOutputs, 1) output slots, all null
// before the call. Arrays the module created and left outside its output
// slots, or created in a call that failed, are destroyed as a host does.
CallResult callModule(const Module &module, int nOutputs,
                      const std::vector<const mxArray *> &inputs);

}  // namespace standin
}  // namespace pwpoly

#endif
