#include "platform/Controls.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "platform/Forms.h"

namespace {
const char kControlProperty[] = "einstufungControl";
}

TControl::TControl(TForm* owner) : TComponent(owner), form_(owner) {
  font_.Assign(*owner->Font());
  font_.OnChange = [this] { FontChanged(); };
}

TControl::~TControl() {
  if (form_) form_->RemoveControl(this);
  delete widget_;
}

void TControl::InitWidget(QWidget* widget, bool windowed) {
  widget_ = widget;
  widget_->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(this)));
  if (!windowed) {
    // Graphic controls lie beneath every windowed control, in creation order.
    for (TControl* other : form_->Controls()) {
      if (dynamic_cast<TWinControl*>(other)) {
        widget_->stackUnder(other->widget_);
        break;
      }
    }
  }
  form_->AddControl(this);
  // Every screen sets its controls' bounds (or a label measures its text):
  // the widget is not to size itself to its contents when shown, which would
  // measure its text in a font not yet its own.
  widget_->setAttribute(Qt::WA_Resized);
  widget_->show();
  FontChanged();
  ColorChanged();
}

TControl* TControl::FromWidget(const QWidget* widget) {
  if (!widget) return nullptr;
  QVariant v = widget->property(kControlProperty);
  return v.isValid() ? static_cast<TControl*>(v.value<void*>()) : nullptr;
}

int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const {
  ApplyPendingSize();
  return widget_->width();
}
int TControl::Height() const {
  ApplyPendingSize();
  return widget_->height();
}
void TControl::SetLeft(int left) { widget_->move(left, Top()); }
void TControl::SetTop(int top) { widget_->move(Left(), top); }
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
void TControl::SetBounds(int left, int top, int width, int height) {
  // The whole geometry is set, so a measurement still pending would be
  // overwritten by it: it is dropped.
  sizePending_ = false;
  widget_->setGeometry(left, top, width, height);
}

bool TControl::Visible() const { return !widget_->isHidden(); }
void TControl::SetVisible(bool visible) { widget_->setVisible(visible); }
bool TControl::Enabled() const { return widget_->isEnabled(); }
void TControl::SetEnabled(bool enabled) { widget_->setEnabled(enabled); }

TColor TControl::Color() const { return parentColor_ ? form_->Color() : color_; }
void TControl::SetColor(TColor color) {
  color_ = color;
  parentColor_ = false;
  ColorChanged();
}
void TControl::ParentColorChanged() {
  if (parentColor_) ColorChanged();
}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  CursorChanged();
}

void TControl::CursorChanged() { widget_->setCursor(ToQtCursor(cursor_)); }

void TControl::FontChanged() {
  if (!widget_) return;
  if (!form_->WasShown()) {
    fontPending_ = true;
    return;
  }
  ApplyFont();
}

void TControl::ApplyFont() {
  fontPending_ = false;
  AwaitFontConfiguration();
  widget_->setFont(font_.ToQFont());
  widget_->update();
}

void TControl::ColorChanged() {
  if (widget_) widget_->update();
}

void TControl::DispatchClick() { Application->Dispatch(OnClick, this); }

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TForm* owner) : TControl(owner), tabOrder_(owner->NextTabOrder()) {}

void TWinControl::SetTabStop(bool stop) {
  tabStop_ = stop;
  widget_->setFocusPolicy(stop ? Qt::StrongFocus : Qt::NoFocus);
}

bool TWinControl::CanFocus() const {
  return form_->Visible() && !widget_->isHidden() && widget_->isEnabled() && tabStop_;
}

void TWinControl::SetFocus() {
  if (!CanFocus())
    throw EInvalidOperation(QStringLiteral("Ein unsichtbares oder deaktiviertes Fenster kann nicht den Fokus erhalten"));
  widget_->setFocus(Qt::OtherFocusReason);
}
