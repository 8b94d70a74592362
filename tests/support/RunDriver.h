// One complete run of the placement test, in-process, as a student who
// answers everything right: every "weiter", the scoring option of every
// question and the scoring box of every statement, clicked with real mouse
// events on the real screens, up to the finish screen.
//
// Usable from tests and benchmarks alike: nothing here asserts; a run that
// goes astray throws RunDriverError naming the step and the screen on top.
//
//   auto app = run::StartApplication();   // the title screen is on show
//   int score = run::CompleteRun();       // 131, the finish screen on top
//   run::EndOnFinishScreen();             // "beenden ohne zu drucken"
//   run::StopApplication(app);            // screens and application destroyed
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QTest>

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "Program.h"
#include "core/Unit1.h"
#include "platform/Vcl.h"
#include "results/Unit24.h"
#include "results/Unit25.h"
#include "screens/Unit11.h"
#include "screens/Unit13.h"
#include "screens/Unit16.h"
#include "screens/Unit18.h"
#include "screens/Unit2.h"
#include "screens/Unit21.h"
#include "screens/Unit3.h"
#include "screens/Unit5.h"
#include "screens/Unit7.h"
#include "screens/Unit8.h"
#include "series/Unit10.h"
#include "series/Unit12.h"
#include "series/Unit15.h"
#include "series/Unit17.h"
#include "series/Unit19.h"
#include "series/Unit22.h"
#include "series/Unit4.h"
#include "series/Unit6.h"
#include "statements/Unit14.h"
#include "statements/Unit20.h"
#include "statements/Unit23.h"
#include "statements/Unit9.h"

namespace run {

// ------------------------------------------------------------ answer keys

// The answers of a series that score every time, in order, as option letters
// a) to d); '-' for an opening question that nothing scores on (it is answered
// with a). The length is the number of clicks that end the series.
inline constexpr const char* kForm4Key = "ccbcabcdcca";
inline constexpr const char* kForm6Key = "aabbabcbcdcac";
inline constexpr const char* kForm10Key = "cccddbabcdbcbabc";
inline constexpr const char* kForm12Key = "cdcbdcbacdaacbc";
inline constexpr const char* kForm15Key = "ccbdbdadbbbabac";
inline constexpr const char* kForm17Key = "abbcccacccabdbc";
inline constexpr const char* kForm19Key = "-abdcbaccddaaaaabc";
inline constexpr const char* kForm22Key = "acbabcdbb";

// Per statement of a reading screen: true where the "right" box scores, false
// where the "false" ("wrong") box does.
inline constexpr std::array<bool, 5> kForm9RightScores{true, false, false, false, false};
inline constexpr std::array<bool, 5> kForm14RightScores{false, true, false, false, false};
inline constexpr std::array<bool, 5> kForm20RightScores{true, false, true, false, true};
inline constexpr std::array<bool, 5> kForm23RightScores{false, false, false, true, false};

// The score of a run with every answer right: one point per scoring answer of
// the eight series and one per statement of the four reading screens.
inline constexpr int kFullScore = 131;

// ------------------------------------------------------------ the driver

class RunDriverError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A single left click at the centre of the control, through the window
// system's mouse events.
inline void Click(TControl* control);

// How a run treats the screen between clicks.
enum class Paint {
  // Clicks follow each other without the event loop running in between: no
  // screen is drawn, no clip frame decoded. The fastest run.
  none,
  // After every click the event loop runs once, as between a student's
  // clicks: the screen on show is drawn, its clips decode the frame due and
  // its picture is played.
  eachClick,
};

namespace detail {

inline Paint& PaintMode() {
  static Paint mode = Paint::none;
  return mode;
}

inline QString Name(TForm* form) { return form ? form->Caption() : QStringLiteral("no screen"); }

inline void ExpectTop(TForm* expected, const char* step) {
  TForm* top = Application ? Application->TopForm() : nullptr;
  if (top != expected)
    throw RunDriverError(std::string(step) + ": expected " + Name(expected).toStdString() + " on top, found " +
                         Name(top).toStdString());
}

inline void Weiter(TForm* form, TButton* button, const char* step) {
  ExpectTop(form, step);
  Click(button);
}

// Answers a series: options are a) to d) in the screen's order.
inline void Series(TForm* form, const std::array<TLabel*, 4>& options, const char* key, const char* step) {
  ExpectTop(form, step);
  const std::size_t n = std::strlen(key);
  for (std::size_t k = 0; k < n; ++k) {
    const char letter = key[k];
    Click(options[letter == '-' ? 0 : letter - 'a']);
    if (k + 1 < n) ExpectTop(form, step);
  }
}

// Answers a reading screen: for each statement its scoring box.
inline void Statements(TForm* form, const std::array<TLabel*, 5>& right, const std::array<TLabel*, 5>& wrong,
                       const std::array<bool, 5>& rightScores, const char* step) {
  ExpectTop(form, step);
  for (int i = 0; i < 5; ++i) Click(rightScores[i] ? right[i] : wrong[i]);
}

}  // namespace detail

inline void Click(TControl* control) {
  QWidget* w = control->Widget();
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  if (detail::PaintMode() == Paint::eachClick) QApplication::processEvents();
}

// Drives a run from the title screen to the finish screen with every answer
// right. Starts from a freshly built application with the title screen on
// show (Score 0); returns Score and leaves the finish screen on top. The wait
// of Form11 is not sat out: its timer's handler is run at once.
inline int CompleteRun(Paint paint = Paint::none) {
  detail::PaintMode() = paint;
  using detail::Series;
  using detail::Statements;
  using detail::Weiter;

  Weiter(Form1, Form1->Button1, "title screen");
  Weiter(Form2, Form2->Button1, "instructions");
  Weiter(Form3, Form3->Button1, "warm-up");

  Series(Form4, {Form4->Label3, Form4->Label4, Form4->Label5, Form4->Label6}, kForm4Key, "Form4");
  Weiter(Form5, Form5->Button1, "after Form4");
  Series(Form6, {Form6->Label3, Form6->Label5, Form6->Label2, Form6->Label6}, kForm6Key, "Form6");
  Weiter(Form7, Form7->Button1, "after Form6");
  Weiter(Form8, Form8->Button1, "reading instructions");
  Statements(Form9, {Form9->Label3, Form9->Label10, Form9->Label11, Form9->Label12, Form9->Label15},
             {Form9->Label9, Form9->Label14, Form9->Label2, Form9->Label8, Form9->Label7}, kForm9RightScores, "Form9");

  Series(Form10, {Form10->Label3, Form10->Label4, Form10->Label5, Form10->Label6}, kForm10Key, "Form10");
  detail::ExpectTop(Form11, "after Form10");
  Form11->Timer1Timer(Form11->Timer1);
  Weiter(Form11, Form11->Button1, "after Form10");
  Series(Form12, {Form12->Label3, Form12->Label5, Form12->Label2, Form12->Label6}, kForm12Key, "Form12");
  Weiter(Form13, Form13->Button1, "after Form12");
  Statements(Form14, {Form14->Label6, Form14->Label7, Form14->Label8, Form14->Label9, Form14->Label10},
             {Form14->Label11, Form14->Label12, Form14->Label13, Form14->Label14, Form14->Label15}, kForm14RightScores,
             "Form14");

  Series(Form15, {Form15->Label3, Form15->Label5, Form15->Label2, Form15->Label6}, kForm15Key, "Form15");
  Weiter(Form16, Form16->Button1, "after Form15");
  Series(Form17, {Form17->Label3, Form17->Label5, Form17->Label2, Form17->Label6}, kForm17Key, "Form17");
  Weiter(Form18, Form18->Button1, "after Form17");
  Series(Form19, {Form19->Label3, Form19->Label5, Form19->Label2, Form19->Label6}, kForm19Key, "Form19");
  Statements(Form20, {Form20->Label6, Form20->Label7, Form20->Label8, Form20->Label9, Form20->Label10},
             {Form20->Label11, Form20->Label12, Form20->Label13, Form20->Label14, Form20->Label15}, kForm20RightScores,
             "Form20");
  Weiter(Form21, Form21->Button1, "after Form20");

  Series(Form22, {Form22->Label3, Form22->Label5, Form22->Label2, Form22->Label6}, kForm22Key, "Form22");
  Statements(Form23, {Form23->Label6, Form23->Label7, Form23->Label8, Form23->Label9, Form23->Label10},
             {Form23->Label11, Form23->Label12, Form23->Label13, Form23->Label14, Form23->Label15}, kForm23RightScores,
             "Form23");
  Weiter(Form24, Form24->Button1, "result screen");
  detail::ExpectTop(Form25, "finish screen");
  return Score;
}

// "beenden ohne zu drucken" on the finish screen: the program's end.
inline void EndOnFinishScreen() {
  detail::ExpectTop(Form25, "end");
  Click(Form25->Button3);
  if (!Application->Terminated()) throw RunDriverError("end: the finish screen's Button3 did not end the program");
}

// Builds the application with its 25 screens and shows the title screen, as
// the event loop does at start. The current directory must hold the clips and
// pictures.
inline std::unique_ptr<TApplication> StartApplication() {
  auto app = std::make_unique<TApplication>();
  InitializeApplication();
  CreateForms();
  if (app->MainForm()) {
    app->Stage()->showFullScreen();
    app->MainForm()->Show();
  }
  return app;
}

// Destroys the application and everything it made, and lets Qt finish the
// deletions it has deferred, so that nothing of the run stays behind.
inline void StopApplication(std::unique_ptr<TApplication>& app) {
  app.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// Start, complete run, end, teardown: returns the run's Score.
inline int OneFullRun(Paint paint = Paint::none) {
  auto app = StartApplication();
  const int score = CompleteRun(paint);
  EndOnFinishScreen();
  StopApplication(app);
  return score;
}

}  // namespace run
