// The placement test. It reads its clips and pictures from the current
// directory. One option: --accessible starts it in the accessible mode
// (answers by keyboard, for a screen reader), which is otherwise on while a
// screen reader runs. Other arguments are ignored.
#include <cstring>

#include "Program.h"
#include "platform/Accessibility.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--accessible") == 0) accessibility::RequestAccessibleMode(true);
  return ProgramMain();
}
