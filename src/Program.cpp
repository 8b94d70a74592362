/*
 * Brings the application up, builds its screens and runs the event loop. ProgramMain owns the
 * TApplication on its stack, and the two setup steps reach the application through the global
 * Application, so it is constructed before them. The screens find one another through the global
 * form pointers that CreateForms passes on.
 */
#include "Program.h"

#include "platform/Accessibility.h"

#include "core/Unit1.h"
#include "results/Unit24.h"
#include "results/Unit25.h"
#include "screens/Unit11.h"
#include "screens/Unit13.h"
#include "screens/Unit16.h"
#include "screens/Unit18.h"
#include "screens/Unit2.h"
#include "screens/Unit21.h"
#include "screens/Unit3.h"
#include "screens/Unit5.h"
#include "screens/Unit7.h"
#include "screens/Unit8.h"
#include "series/Unit10.h"
#include "series/Unit12.h"
#include "series/Unit15.h"
#include "series/Unit17.h"
#include "series/Unit19.h"
#include "series/Unit22.h"
#include "series/Unit4.h"
#include "series/Unit6.h"
#include "statements/Unit14.h"
#include "statements/Unit20.h"
#include "statements/Unit23.h"
#include "statements/Unit9.h"

void InitializeApplication() {
  Application->SetName(EINSTUFUNG_PROGRAM_NAME);
  Application->Initialize();
  accessibility::Install();
  Application->SetTitle(EINSTUFUNG_PROGRAM_TITLE);
}

// Form1's constructor zeroes the score and the clock, and its button handler uses Form2 without a
// null check, so the screens have to exist before Run delivers clicks.
void CreateForms() {
  Application->CreateForm(Form1);
  Application->CreateForm(Form2);
  Application->CreateForm(Form3);
  Application->CreateForm(Form4);
  Application->CreateForm(Form5);
  Application->CreateForm(Form6);
  Application->CreateForm(Form7);
  Application->CreateForm(Form8);
  Application->CreateForm(Form9);
  Application->CreateForm(Form10);
  Application->CreateForm(Form11);
  Application->CreateForm(Form12);
  Application->CreateForm(Form13);
  Application->CreateForm(Form14);
  Application->CreateForm(Form15);
  Application->CreateForm(Form16);
  Application->CreateForm(Form17);
  Application->CreateForm(Form18);
  Application->CreateForm(Form19);
  Application->CreateForm(Form20);
  Application->CreateForm(Form21);
  Application->CreateForm(Form22);
  Application->CreateForm(Form23);
  Application->CreateForm(Form24);
  Application->CreateForm(Form25);
}

int ProgramMain() {
  TApplication application;
  InitializeApplication();
  CreateForms();
  application.Run();
  // Read after Run has returned and before the local application is destroyed.
  return application.ExitCode();
}
