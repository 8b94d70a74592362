// Whether a screen reader runs in the desktop session: the accessibility
// bus's org.a11y.Status.ScreenReaderEnabled, which a desktop sets while its
// user has the screen reader on, or a client of the accessibility bus that
// has its registry send it the caret's moves, as a screen reader does however
// it was started (Orca started by hand sets no switch).
#pragma once

#include <functional>

class QObject;

namespace screenreader {

// The value now, as last read or told; false where no session bus or no
// accessibility bus runs. The first call reads it from the bus (a short,
// bounded wait); later calls return what the bus last told.
bool Enabled();

// Calls `changed` on the GUI thread with the new value whenever a screen
// reader starts or ends, for as long as `context` lives.
void Follow(QObject* context, std::function<void(bool enabled)> changed);

}  // namespace screenreader
