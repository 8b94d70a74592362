// The placement test. It reads its clips and pictures from the current
// directory. One option changes the test: --accessible starts it in the
// accessible mode (answers by keyboard, for a screen reader), which is
// otherwise on while a screen reader runs. --help and --version answer an
// admin at a terminal and end at once, before any window system is asked;
// anything else on the command line is refused, so that a mistyped option
// never drops the admin into a full-screen test that no key ends.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "Program.h"
#include "platform/Accessibility.h"

namespace {

constexpr int kBadCommandLine = 2;

// The program's own path, as `ps` shows it and `pkill -f` matches it.
std::string OwnPath(const char* argv0) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(argv0) : path.string();
}

void PrintUsage(const char* argv0) {
  std::printf(
      "Aufruf: %1$s [--accessible]\n"
      "        %1$s --help | --version\n"
      "\n"
      "Startet den Einstufungstest Englisch. Er füllt den ganzen Bildschirm und\n"
      "endet auf seinem letzten Bildschirm; keine Taste beendet ihn.\n"
      "\n"
      "Optionen:\n"
      "  --accessible  der Test mit der Tastatur oder einem Bildschirmleser (Orca);\n"
      "                von selbst an, solange ein Bildschirmleser eingeschaltet ist\n"
      "  --help        zeigt diese Hilfe und endet\n"
      "  --version     zeigt die Version und endet\n"
      "\n"
      "Einen Test vorzeitig beenden: von außen, aus einer Textkonsole (Strg+Alt+F3)\n"
      "oder über SSH, als derselbe Benutzer oder als Administrator:\n"
      "  pkill -f %2$s\n"
      "In der Kiosk-Sitzung gibt es keine Textkonsole, dort geht es nur über SSH.\n"
      "Das Ergebnis des Laufs geht dabei verloren.\n"
      "\n"
      "Große Bildschirme: QT_SCALE_FACTOR=1.25 für 1920×1080 (siehe man %1$s).\n",
      EINSTUFUNG_PROGRAM_NAME, OwnPath(argv0).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--accessible") == 0) {
      accessibility::RequestAccessibleMode(true);
    } else if (std::strcmp(arg, "--help") == 0) {
      PrintUsage(argv[0]);
      return 0;
    } else if (std::strcmp(arg, "--version") == 0) {
      std::printf("%s %s\n", EINSTUFUNG_PROGRAM_NAME, EINSTUFUNG_VERSION);
      return 0;
    } else {
      std::fprintf(stderr, "%s: %s „%s“ – die Optionen zeigt „%s --help“.\n", EINSTUFUNG_PROGRAM_NAME,
                   arg[0] == '-' ? "unbekannte Option" : "unerwartetes Argument", arg, EINSTUFUNG_PROGRAM_NAME);
      return kBadCommandLine;
    }
  }
  return ProgramMain();
}
