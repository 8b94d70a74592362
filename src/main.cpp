// The placement test. Takes no command line: it reads its clips and pictures
// from the current directory.
#include "Program.h"

int main() { return ProgramMain(); }
