#include "tree_dump.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace pwpoly {
namespace {

// Writes the printf conversion of format to stream, so that the text is
// exactly what the C formatter makes of it. A %f of a large double runs to
// over 300 characters, so a conversion that does not fit the small buffer is
// redone into one of the exact size. Output errors are not checked: the dump
// has no error path.
__attribute__((format(printf, 2, 3))) void writeFormatted(std::ostream &stream, const char *format,
                                                          ...) {
    char small[128];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) return;
    if (static_cast<size_t>(length) < sizeof small) {
        stream.write(small, length);
        return;
    }
    std::vector<char> large(static_cast<size_t>(length) + 1);
    va_start(args, format);
    std::vsnprintf(large.data(), large.size(), format, args);
    va_end(args);
    stream.write(large.data(), length);
}

}  // namespace

void printTree(const IntervalNode *node, std::ostream &stream) {
    if (!node) return;
    if (node->optPolyOrder < 0) {
        printTree(node->leftChild, stream);
        printTree(node->rightChild, stream);
    } else {
        printTreeNode(node, stream);
    }
}

void printTreeNode(const IntervalNode *node, std::ostream &stream) {
    writeFormatted(stream, "Interval [%f,%f], polynomial order = %d\n", node->leftInterval,
                   node->rightInterval, node->optPolyOrder);
    static const char label[] = "\tChebyshev polynomial coefficients:\t";
    stream.write(label, sizeof label - 1);
    const int order = node->optPolyOrder;
    for (int i = 0; i < order; ++i) writeFormatted(stream, "%lf\t", node->coeffs[order - 1][i]);
    stream.put('\n');
}

}  // namespace pwpoly
