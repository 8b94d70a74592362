/*
 * Keeps the place, size, colour, font and cursor of a form's controls apart from their Qt widgets,
 * which are made only once the form has been shown or a caller asks for one. Setters store the
 * value and touch the widget only if it exists; MakeWidget later applies what was stored. A size
 * still to be measured is settled before it is read or given to a new widget. Windowed controls
 * add tab stops and focus.
 */
#include "platform/Controls.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "platform/Observer.h"
#include "platform/Startup.h"

namespace {
const char kControlProperty[] = "einstufungControl";
}

TControl::TControl(TForm* owner, bool windowed) : TComponent(owner), form_(owner), windowed_(windowed) {
  font_.Assign(*owner->Font());
  font_.OnChange = [this] { FontChanged(); };
  form_->AddControl(this, this);
}

TControl::~TControl() {
  if (form_) form_->RemoveControl(this);
  delete widget_;
}

// Called at the end of a derived constructor, as in TAnimate: MakeWidget calls the virtual
// CreateWidget, which would not reach the derived class from this base's constructor. Before the
// form is shown, nothing is made here.
void TControl::Created() {
  if (form_->WasShown()) MakeWidget();
}

QWidget* TControl::Widget() const {
  if (!widget_) const_cast<TControl*>(this)->MakeWidget();
  ApplyPendingSize();
  return widget_;
}

void TControl::MakeWidget() {
  if (widget_) return;
  startup::AwaitFonts();
  ApplyPendingSize();
  // CreateWidget has to set widget_ through Adopt, because the steps after it use the pointer
  // unchecked.
  CreateWidget();
  Stack();
  // The widget is not to size itself to its contents when shown, which would
  // measure its text in a font not yet its own.
  widget_->setAttribute(Qt::WA_Resized);
  widget_->setGeometry(left_, top_, width_, height_);
  ApplyFont();
  ColorChanged();
  if (cursorSet_) CursorChanged();
  if (windowed_) static_cast<TWinControl*>(this)->ApplyTabStop();
  if (!enabled_) widget_->setEnabled(false);
  WidgetMade();
  // Last: a widget shown on a screen on show paints (and a clip starts).
  widget_->setVisible(visible_);
}

void TControl::MeasurePendingSize() const {
  startup::AwaitFonts();
  // Cleared before measuring, so that a size read during MeasureSize does not start the
  // measurement again.
  sizePending_ = false;
  const_cast<TControl*>(this)->MeasureSize();
}

void TControl::Adopt(QWidget* widget) {
  widget_ = widget;
  widget_->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(this)));
}

void TControl::Stack() {
  // The widgets made so far are in their final order, bottom to top: graphic
  // controls, then windowed ones, each in creation order. The new one goes
  // beneath the lowest of them that is to lie above it (a new widget starts
  // on top).
  const std::vector<TControl*>& controls = form_->Controls();
  // Pairs compare windowed_ first, false below true, then the creation index. A label made fifth,
  // (false, 4), thus ranks below a button made second, (true, 1), and is put under it.
  auto rank = [&](std::size_t i) { return std::pair(controls[i]->windowed_, i); };
  const std::size_t self = std::find(controls.begin(), controls.end(), this) - controls.begin();
  const TControl* next = nullptr;
  std::pair<bool, std::size_t> nextRank;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    // Controls without a widget are passed over; they find their own place when theirs is made.
    if (i == self || !controls[i]->widget_ || rank(i) < rank(self)) continue;
    if (!next || rank(i) < nextRank) {
      next = controls[i];
      nextRank = rank(i);
    }
  }
  if (next) widget_->stackUnder(next->widget_);
}

// Matches only the very widget given to Adopt: for a plain child inside it the result is nullptr,
// as parents are not searched.
TControl* TControl::FromWidget(const QWidget* widget) {
  if (!widget) return nullptr;
  QVariant v = widget->property(kControlProperty);
  return v.isValid() ? static_cast<TControl*>(v.value<void*>()) : nullptr;
}

int TControl::Width() const {
  ApplyPendingSize();
  return width_;
}
int TControl::Height() const {
  ApplyPendingSize();
  return height_;
}
void TControl::SetLeft(int left) {
  left_ = left;
  if (widget_) widget_->move(left_, top_);
}
void TControl::SetTop(int top) {
  top_ = top;
  if (widget_) widget_->move(left_, top_);
}
// Height() settles a pending measurement first, so the measured height is kept while SetBounds
// replaces the width.
void TControl::SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
void TControl::SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
void TControl::SetBounds(int left, int top, int width, int height) {
  // The whole geometry is set, so a measurement still pending would be
  // overwritten by it: it is dropped.
  sizePending_ = false;
  left_ = left;
  top_ = top;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (widget_) widget_->setGeometry(left_, top_, width_, height_);
  BoundsSet();
}

void TControl::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  if (widget_) widget_->resize(width_, height_);
}

void TControl::SetVisible(bool visible) {
  // True only on the change from hidden to visible, so a repeated SetVisible(true) is not reported
  // to the observer.
  const bool shown = visible && !visible_;
  visible_ = visible;
  if (widget_) widget_->setVisible(visible);
  if (shown) observe::ControlShown(this);
}
void TControl::SetEnabled(bool enabled) {
  enabled_ = enabled;
  if (widget_) widget_->setEnabled(enabled);
}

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
  cursorSet_ = true;
  if (widget_) CursorChanged();
}

void TControl::CursorChanged() { widget_->setCursor(ToQtCursor(cursor_)); }

void TControl::FontChanged() {
  if (widget_) ApplyFont();
}

void TControl::ApplyFont() {
  widget_->setFont(font_.ToQFont());
  widget_->update();
}

void TControl::ColorChanged() {
  if (widget_) widget_->update();
}

void TControl::DispatchClick() {
  if (Application->ReadingFile()) return;  // the handler that reads is still under way
  Application->Dispatch(OnClick, this);
}

// The casts from here on rely on windowed_ being true for TWinControl objects alone; another class
// passing true to the constructor would make them undefined.
TWinControl* TControl::AsWinControl() { return windowed_ ? static_cast<TWinControl*>(this) : nullptr; }
int TControl::FormTabOrder() const { return windowed_ ? static_cast<const TWinControl*>(this)->TabOrder() : -1; }
bool TControl::FormTabStop() const { return windowed_ && static_cast<const TWinControl*>(this)->TabStop(); }
bool TControl::FormCanFocus() const { return windowed_ && static_cast<const TWinControl*>(this)->CanFocus(); }
void TControl::FormSetFocus() {
  if (windowed_) static_cast<TWinControl*>(this)->SetFocus();
}

// ---------------------------------------------------------------- TWinControl

TWinControl::TWinControl(TForm* owner) : TControl(owner, true), tabOrder_(owner->NextTabOrder()) {}

void TWinControl::SetTabStop(bool stop) {
  tabStop_ = stop;
  tabStopSet_ = true;
  if (widget_) ApplyTabStop();
}

void TWinControl::ApplyTabStop() {
  // Until SetTabStop is called, the widget keeps the focus policy it was made with.
  if (tabStopSet_) widget_->setFocusPolicy(tabStop_ ? Qt::StrongFocus : Qt::NoFocus);
}

// The tab stop counts here too, so SetFocus throws for a control without one even if it is visible
// and enabled.
bool TWinControl::CanFocus() const { return form_->Visible() && Visible() && Enabled() && tabStop_; }

void TWinControl::SetFocus() {
  if (!CanFocus())
    throw EInvalidOperation(
        QStringLiteral("Ein unsichtbares oder deaktiviertes Fenster kann nicht den Fokus erhalten"));
  Widget()->setFocus(Qt::OtherFocusReason);
}
