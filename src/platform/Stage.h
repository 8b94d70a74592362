// The stage: the one borderless window that covers the display, on which
// every screen is a page and every message box is drawn above the pages.
//
// It holds the order of what is on it: the pages shown, bottom to top, of
// which only the top one is on show (the pages cover the whole stage, so the
// ones beneath could not be seen anyway, and a page not shown costs no
// painting); above them the open message boxes, the innermost on top with
// the focus. While a box is open the stage is covered: the clips' own windows
// stand aside, as they would lie above the box. Restack is the one place
// that puts all of this in order.
//
// The stage knows pages, not screens: a screen (TForm) is a StagePage.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

#include <vector>

#include "platform/FullScreen.h"

class QWidget;

// A page of the stage, as the stage sees it.
class StagePage {
 public:
  // The page's widget, a child of the stage window.
  virtual QWidget* Page() const = 0;
  // The page is coming to the top, before it is shown: what is on it makes
  // its widgets.
  virtual void ComingUp() = 0;

 protected:
  ~StagePage() = default;
};

class Stage final : public FullScreenHost {
 public:
  // Makes the stage window, hidden, with the program's icon, covering the
  // primary screen. The stage of the process until it goes.
  Stage();
  ~Stage() override;
  static Stage* Instance();

  QWidget* Window() const override { return window_; }
  // The window's and every message box's title (and the application's
  // display name, once set).
  const QString& Title() const { return title_; }
  void SetTitle(const QString& title);

  // The program is ending: the stage and its curtains may close now, and a
  // page change no longer shows the stage.
  void SetEnding() { ending_ = true; }
  bool Ending() const override { return ending_; }
  // The colour of the page on top (the curtains take it).
  QColor Colour() const override;

  // Shows the stage full-screen, in front and active, kept so by the
  // full-screen keeper (installed at the first show).
  void Show();

  // Pages: every page of the stage, in the order made.
  void AddPage(StagePage* page);
  void RemovePage(StagePage* page);
  // Puts a page on top and shows it now.
  void Raise(StagePage* page);
  // Takes a page off the order and hides it now. In a hand-over the next
  // screen is shown in the same handler: the page beneath comes up only if
  // none has been raised when the handler returns, so that it does not flash
  // up in between (neither on the display nor to assistive technology).
  void Lower(StagePage* page);
  // The page on top, or nullptr.
  StagePage* Top() const { return order_.empty() ? nullptr : order_.back(); }

  // Message boxes: a box opened on the stage (or standing on its own while
  // the stage is not on show) and the widget that takes its focus; the box is
  // put in its place at the next Restack (once shown).
  void OpenBox(QWidget* box, QWidget* focus);
  void CloseBox(QWidget* box);
  // The innermost open box, or nullptr.
  QWidget* TopBox() const { return boxes_.empty() ? nullptr : boxes_.back().box; }
  // Whether a box is open (the clips' windows stand aside).
  bool Covered() const { return !boxes_.empty(); }

  // Puts what is on the stage in order: only the top page shown, on top of
  // the pages, the boxes above it, the innermost on top and with the focus.
  void Restack();

 private:
  // After a change of the page order: restacks, shows the stage where it is
  // not on show, and tells the observer.
  void PagesChanged();

  struct Box {
    QWidget* box;
    QWidget* focus;
  };
  QWidget* window_;
  QString title_;
  bool ending_ = false;
  bool kept_ = false;
  std::vector<StagePage*> pages_;
  std::vector<StagePage*> order_;  // shown pages, bottom to top
  std::vector<Box> boxes_;         // open boxes, outermost first
};

// The program's icon (a speech bubble saying "EN" with a check mark), drawn at
// the given size.
QPixmap ProgramIcon(int size);
