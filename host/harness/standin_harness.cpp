#include "standin_harness.h"

#include <algorithm>
#include <stdexcept>

namespace pwpoly {
namespace standin {

ArrayPtr makeDoubleArray(const std::vector<mwSize> &dims, const std::vector<double> &values) {
    ArrayPtr array(
        createArray(ArrayClass::Double, false, false, static_cast<int>(dims.size()), dims.data()));
    if (static_cast<std::size_t>(mxGetNumberOfElements(array.get())) != values.size())
        throw std::invalid_argument("makeDoubleArray: values do not match the sizes");
    std::copy(values.begin(), values.end(), doubleStorage(array.get()));
    return array;
}

ArrayPtr makeColumn(const std::vector<double> &values) {
    return makeDoubleArray({static_cast<mwSize>(values.size()), 1}, values);
}

ArrayPtr makeRow(const std::vector<double> &values) {
    return makeDoubleArray({1, static_cast<mwSize>(values.size())}, values);
}

ArrayPtr makeScalar(double value) { return makeDoubleArray({1, 1}, {value}); }

ArrayPtr makeArray(ArrayClass arrayClass, bool complex, bool sparse,
                   const std::vector<mwSize> &dims) {
    return ArrayPtr(
        createArray(arrayClass, complex, sparse, static_cast<int>(dims.size()), dims.data()));
}

ArrayPtr makeText(const std::string &text) {
    const mwSize length = static_cast<mwSize>(text.size());
    ArrayPtr array = makeArray(ArrayClass::Char, false, false, {length > 0 ? 1 : 0, length});
    std::uint16_t *chars = charStorage(array.get());
    for (std::size_t i = 0; i < text.size(); ++i) chars[i] = static_cast<unsigned char>(text[i]);
    return array;
}

std::string textOf(const mxArray *array) {
    const std::uint16_t *chars = charStorage(array);
    std::string text;
    if (!chars) return text;
    for (mwSize i = 0; i < mxGetNumberOfElements(array); ++i)
        text += static_cast<char>(chars[i] & 0xff);
    return text;
}

std::vector<mwSize> sizesOf(const mxArray *array) {
    const mwSize *dims = mxGetDimensions(array);
    return std::vector<mwSize>(dims, dims + mxGetNumberOfDimensions(array));
}

std::vector<double> valuesOf(const mxArray *array) {
    const double *values = doubleStorage(array);
    if (!values) return {};
    return std::vector<double>(values, values + mxGetNumberOfElements(array));
}

CallResult callModule(const Module &module, int nOutputs,
                      const std::vector<const mxArray *> &inputs) {
    CallResult result;
    std::vector<mxArray *> slots(static_cast<std::size_t>(std::max(nOutputs, 1)), nullptr);
    std::vector<const mxArray *> arguments(inputs);

    beginModuleCall();
    if (!runModuleEntry(module.mexFunction, nOutputs, slots.data(),
                        static_cast<int>(arguments.size()), arguments.data())) {
        result.failed = true;
        result.error = callErrorMessage();
        // The host discards whatever the failed call created, output slots included.
        result.arraysCreated = finishModuleCall(nullptr, 0);
        result.outputs.resize(slots.size());
        return result;
    }
    result.arraysCreated = finishModuleCall(slots.data(), static_cast<int>(slots.size()));
    for (mxArray *slot : slots) result.outputs.emplace_back(slot);
    return result;
}

}  // namespace standin
}  // namespace pwpoly
