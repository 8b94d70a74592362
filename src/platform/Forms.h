// The application object and the screens. All screens are pages of one
// borderless window that covers the whole display (the stage); the page on top
// is the one the student sees.
#pragma once

#include "platform/Classes.h"
#include "platform/Stage.h"

#include <memory>
#include <vector>

class QApplication;
class QWidget;
class TControl;
class TWinControl;
class TForm;

// A control as its screen sees it; every control is one (TControl,
// Controls.h). The screen lists its controls, tells them when its colour
// changes, has their widgets made and gives the focus in tab order, knowing
// nothing else of them.
class TFormControl {
 public:
  virtual void FormColorChanged() = 0;
  // The control's widget, made now if it was not yet.
  virtual QWidget* FormWidget() = 0;
  // The widget if it is made, else nullptr.
  virtual QWidget* FormWidgetIfMade() const = 0;
  // Of a control that can take the focus (a windowed control): itself as
  // such, else nullptr; and its tab order, tab stop, whether it can take the
  // focus now, and the focus given to it.
  virtual TWinControl* AsWinControl() = 0;
  virtual int FormTabOrder() const = 0;
  virtual bool FormTabStop() const = 0;
  virtual bool FormCanFocus() const = 0;
  virtual void FormSetFocus() = 0;

 protected:
  ~TFormControl() = default;
};

class TForm : public TComponent, public StagePage {
 public:
  explicit TForm(TComponent* Owner);
  ~TForm() override;

  // Runs OnShow to completion (an error in it is shown in the error box and the
  // screen is shown all the same), then shows the screen on top of all others
  // and gives the focus to the first control in tab order that can take it.
  // Of a screen already shown, only brings it to the front.
  void Show();
  // Hides the screen; it keeps its state. Of the main screen: ends the event
  // loop once the running handler has returned.
  void Close();
  bool Visible() const { return visible_; }

  const QString& Caption() const { return caption_; }
  void SetCaption(const QString& caption) { caption_ = caption; }
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  TFont* Font() { return &font_; }
  // The design size of the client area; the screen itself always covers the
  // display.
  void SetClientSize(int width, int height);
  int ClientWidth() const { return clientWidth_; }
  int ClientHeight() const { return clientHeight_; }

  TNotifyEvent OnShow;
  TNotifyEvent OnCreate;

  // Which question of how many the screen shows now (a series screen), as
  // assistive technology tells it ("Frage 2 von 11"); 0 of 0 where the
  // screen does not say.
  void SetQuestionPosition(int number, int count) {
    questionNumber_ = number;
    questionCount_ = count;
  }
  int QuestionNumber() const { return questionNumber_; }
  int QuestionCount() const { return questionCount_; }

  // The control that has the keyboard focus on this screen, or nullptr.
  TWinControl* ActiveControl() const;
  const std::vector<TControl*>& Controls() const { return controls_; }
  // Windowed controls in tab order.
  std::vector<TWinControl*> TabOrderList() const;

  QWidget* Page() const override { return page_; }
  // Whether the screen has been on show (its page shown) at least once.
  bool WasShown() const { return wasShown_; }

 private:
  friend class TControl;
  friend class TWinControl;
  friend class TApplication;
  void AddControl(TControl* control, TFormControl* asSeen);
  void RemoveControl(TControl* control);
  // The stage brings the page to the top: the widgets are made.
  void ComingUp() override;
  int NextTabOrder() { return nextTabOrder_++; }
  void FocusFirst();
  // Makes every control's widget that is not made yet.
  void MakeWidgets();

  QWidget* page_;
  QString caption_;
  TColor color_ = clBtnFace;
  TFont font_;
  int clientWidth_ = 688;
  int clientHeight_ = 453;
  bool visible_ = false;
  bool wasShown_ = false;
  int questionNumber_ = 0;
  int questionCount_ = 0;
  int nextTabOrder_ = 0;
  std::vector<TControl*> controls_;
  std::vector<TFormControl*> seen_;  // the same controls, as seen here
};

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // The program's name: the command that starts it, which the window system
  // also takes as the class of its window. Set before Initialize; left empty,
  // the name of the running executable.
  const QString& Name() const { return name_; }
  void SetName(const QString& name) { name_ = name; }

  // Sets up the window system: the Qt application (unless one exists), the
  // widget style, fonts and the stage.
  void Initialize();

  // Creates a screen hidden and runs its OnCreate. The first screen created is
  // the main screen. If creating a screen raises, the error is shown, no
  // further screen is created and Run ends at once with exit code 1.
  template <class F>
  void CreateForm(F*& reference) {
    if (startFailed_) return;
    try {
      F* form = new F(this);
      reference = form;
      Register(form, reinterpret_cast<TForm**>(&reference));
    } catch (const std::exception& e) {
      reference = nullptr;
      StartFailed(e);
    }
  }

  // Shows the main screen and runs the event loop until it is closed.
  void Run();
  // Ends the event loop after the running handler returns.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Shows an error in the platform's error box (modal, one OK button).
  void HandleException(const std::exception& error);
  // Runs an event handler from the window system: errors are shown in the
  // error box and the loop goes on.
  void Dispatch(const TNotifyEvent& handler, TObject* sender);

  // Whether a data file is being read while the screen goes on painting;
  // clicks and presses are not taken meanwhile.
  bool ReadingFile() const;

  TForm* MainForm() const { return mainForm_; }
  int ExitCode() const { return exitCode_; }
  // The program's title: the window's, every message box's and the printed
  // job's. It may be set before or after Initialize.
  const QString& Title() const { return title_; }
  void SetTitle(const QString& title);
  // The stage window.
  QWidget* Stage() const { return stage_ ? stage_->Window() : nullptr; }
  const std::vector<TForm*>& Forms() const { return forms_; }
  // The screen on top, or nullptr.
  TForm* TopForm() const;

 private:
  friend class TForm;
  void Register(TForm* form, TForm** reference);
  void Unregister(TForm* form);
  void StartFailed(const std::exception& error);
  void MakeWidgetsAfterFirstPaint();
  void MakeWidgetsOf(std::size_t index);  // screens from `index` on

  // The command line of the Qt application this one makes: the name alone.
  QByteArray qtArgv0_;
  char* qtArgv_[4] = {nullptr, nullptr, nullptr, nullptr};  // name, and a platform choice
  int qtArgc_ = 1;
  std::unique_ptr<QApplication> ownQApp_;
  std::unique_ptr<::Stage> stage_;
  TForm* mainForm_ = nullptr;
  std::vector<TForm*> forms_;
  std::vector<TForm**> references_;
  QString name_;
  QString title_;
  bool startFailed_ = false;
  bool terminated_ = false;
  bool running_ = false;
  int exitCode_ = 0;
};

extern TApplication* Application;

// The detail of an error box for a data file that was not read within its
// bound: `subject` ("Die Datei X", "Sie") "antwortet nicht", and why that
// may be.
QString NoAnswerDetail(const QString& subject);
