// The tool's model files: a model's text read into a model, a model written
// as text, through the library's pwpolyModelLoadText and pwpolyModelSaveText.
#ifndef PWPOLY_TOOLS_MODEL_FILES_H
#define PWPOLY_TOOLS_MODEL_FILES_H

#include <memory>
#include <string>

#include "pwpolydensity_model.h"

namespace pwpoly {

struct ModelFree {
    void operator()(pwpolyModel *model) const { pwpolyModelFree(model); }
};
using ModelHandle = std::unique_ptr<pwpolyModel, ModelFree>;

// Reads the model in FILE ("-": standard input). On failure returns false
// with a one-line error that names the file: the library's own message for
// a malformed model. Throws std::bad_alloc when memory runs out.
bool readModel(const char *path, ModelHandle &model, std::string &error);

// Writes the model's text into FILE, replacing it. On failure returns false
// with a one-line error that names the file.
bool writeModel(const pwpolyModel *model, const char *path, std::string &error);

}  // namespace pwpoly

#endif
