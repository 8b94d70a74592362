// The window of the floor programs: borderless, covering the display, filled
// with a screen's colour, as the least a Qt Widgets program shows.
#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

inline void SetUpFloorWindow(QWidget& window, const QColor& colour) {
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, colour);
  window.setPalette(palette);
  window.setGeometry(QGuiApplication::primaryScreen()->geometry());
}
