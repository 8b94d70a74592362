#include "platform/SysUtils.h"

#include <QLocale>

QString IntToStr(int value) { return QString::number(value); }

QDate Date() { return QDate::currentDate(); }

QString DateToStr(const QDate& date) {
  return QLocale().toString(date, QLocale::ShortFormat);
}
