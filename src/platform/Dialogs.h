#pragma once

#include <QString>

// A modal message box with one OK button and the program's title as caption.
// While it is open, timers and clips go on.
void ShowMessage(const QString& message);
