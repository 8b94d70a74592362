#include "platform/Classes.h"

#include <QApplication>
#include <QPalette>

TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  if (owner_) owner_->owned_.emplace_back(this);
}

TComponent::~TComponent() {
  DestroyOwned();
  // A component whose constructor raised is destroyed by the language, not by
  // its owner: take it off the owner's list without deleting it again.
  if (owner_) {
    auto& list = owner_->owned_;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->get() == this) {
        it->release();
        list.erase(it);
        break;
      }
    }
  }
}

void TComponent::DestroyOwned() {
  // Take each child off the list before deleting it, so its own destructor
  // does not find itself there.
  while (!owned_.empty()) {
    std::unique_ptr<TComponent> last = std::move(owned_.back());
    owned_.pop_back();
    last.reset();
  }
}

QColor ToQColor(TColor color) {
  if ((color & clSystemColor) == clSystemColor) {
    switch (color) {
      case clWindow: return QColor(0xFF, 0xFF, 0xFF);
      case clWindowText: return QColor(0x00, 0x00, 0x00);
      case clBtnFace: return QColor(0xF0, 0xF0, 0xF0);
      case clBtnText: return QColor(0x00, 0x00, 0x00);
      default: return QColor(0, 0, 0);
    }
  }
  return QColor((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
}

Qt::CursorShape ToQtCursor(TCursor cursor) {
  switch (cursor) {
    case crNo: return Qt::ForbiddenCursor;
    case crHandPoint: return Qt::PointingHandCursor;
    case crIBeam: return Qt::IBeamCursor;
    case crDefault:
    case crArrow: break;
  }
  return Qt::ArrowCursor;
}
