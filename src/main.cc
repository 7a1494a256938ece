// The lumo executable: everything lives in the library, so tests and fuzzers
// can run the whole tool in-process.
#include "shell/run.h"

int main(int argc, char** argv) { return lumo::lumo_main(argc, argv); }
