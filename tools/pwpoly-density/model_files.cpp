#include "model_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>

namespace pwpoly {

namespace {

bool readAll(std::istream &in, std::string &text) {
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        text.append(block, static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

}  // namespace

bool readModel(const char *path, ModelHandle &model, std::string &error) {
    const bool fromStdin = std::strcmp(path, "-") == 0;
    const std::string source = fromStdin ? "standard input" : path;
    std::string text;
    bool read = false;
    errno = 0;
    if (fromStdin) {
        read = readAll(std::cin, text);
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            error = "--model-in: cannot open '" + source + "': " + std::strerror(errno);
            return false;
        }
        read = readAll(file, text);
    }
    if (!read) {
        error = "--model-in: " + source + ": read error";
        if (errno != 0) error += std::string(": ") + std::strerror(errno);
        return false;
    }
    char message[512] = "";
    pwpolyModel *loaded = nullptr;
    const int status =
        pwpolyModelLoadText(text.data(), text.size(), &loaded, message, sizeof message);
    model.reset(loaded);
    if (status == PWPOLY_OUT_OF_MEMORY) throw std::bad_alloc();
    if (status != PWPOLY_OK) {
        error = "--model-in: " + source + ": " + (message[0] ? message : "not a model");
        return false;
    }
    return true;
}

bool writeModel(const pwpolyModel *model, const char *path, std::string &error) {
    char probe[1];
    const std::size_t length = pwpolyModelSaveText(model, probe, 0);
    std::string text(length + 1, '\0');
    pwpolyModelSaveText(model, &text[0], text.size());
    errno = 0;
    std::FILE *file = std::fopen(path, "wb");
    bool written = file && std::fwrite(text.data(), 1, length, file) == length;
    if (file && std::fclose(file) != 0) written = false;
    if (!written) {
        error = std::string("--model-out: cannot write '") + path + "'";
        if (errno != 0) error += std::string(": ") + std::strerror(errno);
    }
    return written;
}

}  // namespace pwpoly
