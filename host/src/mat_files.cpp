// libmat.so of the stand-in host. The module links the MAT-file library as it
// does on a real host but calls nothing in it; the stand-in reads and writes
// no files, so opening one always fails.
#include <cstdio>

extern "C" {

typedef struct MATFile_tag MATFile;

MATFile *matOpen(const char *, const char *) { return nullptr; }

int matClose(MATFile *) { return EOF; }

}  // extern "C"
