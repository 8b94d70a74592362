#pragma once

#include <QString>
#include <QWidget>

class QEventLoop;
class QLabel;
class QPixmap;
class QPushButton;

// A modal message box with one OK button and the program's title as caption.
// While it is open, timers and clips go on.
void ShowMessage(const QString& message);

// The platform's message and error box. While the stage is on show, the box is
// drawn on the stage itself: a layer over the whole stage takes every click
// meant for the screens beneath, and the box sits centred on it with a caption
// bar (the program's icon and title), the text and an OK button. No second
// window appears, so no window manager can put anything between the box and the
// test. Before the stage is shown (an error at start) the same box is a small
// window of its own. OK has the focus; Enter, Space and Escape close the box.
class MessageBoxWidget : public QWidget {
 public:
  enum class Kind { Message, Error };
  ~MessageBoxWidget() override;

  // Shows a box and runs its own event loop (timers and clips go on) until it
  // is closed; the box is gone when this returns.
  static void Exec(const QString& title, const QString& text, Kind kind);
  // The innermost open box, or nullptr. The stage holds the open boxes in
  // their order (Stage::OpenBox, Stage::Restack).
  static MessageBoxWidget* Current();

  const QString& Title() const { return title_; }
  QString Text() const;
  Kind BoxKind() const { return kind_; }
  QPushButton* OkButton() const { return ok_; }
  // The box itself (caption, text and button) within this widget.
  QWidget* Panel() const { return panel_; }
  // Closes the box as OK does.
  void Accept();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool focusNextPrevChild(bool next) override;

 private:
  MessageBoxWidget(QWidget* stage, const QString& title, const QString& text, Kind kind);
  void Place();

  QString title_;
  Kind kind_;
  QWidget* panel_;
  QLabel* text_;
  QPushButton* ok_;
  QEventLoop* loop_ = nullptr;
  bool done_ = false;
};
