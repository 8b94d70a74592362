#include "platform/Dialogs.h"

#include <QMessageBox>

#include "platform/Forms.h"

void ShowMessage(const QString& message) {
  QMessageBox box(QMessageBox::NoIcon, Application->Title(), message, QMessageBox::Ok,
                  Application->Stage());
  box.exec();
}
