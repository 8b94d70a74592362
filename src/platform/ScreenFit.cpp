/*
 * Measures the primary screen against kDesignScreen, where an empty message is the sign that the
 * design fits.
 */
#include "platform/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/Dialogs.h"

QString ScreenTooSmallMessage(QSize pixels) {
  // One short side is enough: 1366 x 600 passes on width but fails on height and gets the message.
  if (pixels.width() >= kDesignScreen.width() && pixels.height() >= kDesignScreen.height()) return {};
  return QStringLiteral(
             "Der Bildschirm ist zu klein für den Test: er zeigt %1 × %2 Bildpunkte, der Test braucht "
             "mindestens %3 × %4. Bitte stellen Sie eine Bildschirmauflösung von mindestens %3 × %4 ein "
             "und starten Sie den Test dann neu.")
      .arg(pixels.width())
      .arg(pixels.height())
      .arg(kDesignScreen.width())
      .arg(kDesignScreen.height());
}

bool ScreenHoldsTheDesign(const QString& title) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen there is nothing to measure, and the answer is yes.
  if (!screen) return true;
  const QString message = ScreenTooSmallMessage(screen->geometry().size());
  if (message.isEmpty()) return true;
  MessageBoxWidget::Exec(title, message, MessageBoxWidget::Kind::Error);
  return false;
}
