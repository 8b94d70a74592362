#pragma once

// Sets the application up as the program starts it: its name, the window
// system (Initialize), then its title.
void InitializeApplication();
// Creates the 25 screens in order; the first is the main screen.
void CreateForms();
// The whole program: set up, create the screens, run until the finish screen
// ends it. Returns the exit code (0, or 1 when the start failed).
int ProgramMain();
