#include "platform/SysUtils.h"

#include <clocale>
#include <ctime>

QString IntToStr(int value) { return QString::number(value); }

QDate Date() { return QDate::currentDate(); }

// The user's short date format is the locale's date representation (LC_TIME,
// as "%x" gives it): 31.12.2026 on a German desktop, 12/31/26 in the C locale.
// The Qt application has taken the locale from the environment at start.
QString DateToStr(const QDate& date) {
  std::tm tm{};
  tm.tm_year = date.year() - 1900;
  tm.tm_mon = date.month() - 1;
  tm.tm_mday = date.day();
  tm.tm_wday = date.dayOfWeek() % 7;
  tm.tm_yday = date.dayOfYear() - 1;
  char buffer[128];
  std::size_t n = std::strftime(buffer, sizeof buffer, "%x", &tm);
  return QString::fromLocal8Bit(buffer, static_cast<int>(n));
}
