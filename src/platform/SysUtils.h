// Number and date texts.
#pragma once

#include <QDate>
#include <QString>

// Plain decimal text, no leading zeros or blanks ("-5", "0", "131").
QString IntToStr(int value);
// Today's local calendar date.
QDate Date();
// A date in the user's short date format (the locale of the session).
QString DateToStr(const QDate& date);
