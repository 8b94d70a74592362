// How screens are shown, closed and clicked, and how the program starts and
// ends, on the real application with all its screens.
#include <QPushButton>
#include <QScreen>

#include "results/Unit25.h"
#include "screens/Unit2.h"
#include "support/AppFixture.h"

namespace {

// A screen of the tests' own, created after the program's 25, to watch the
// order of show work, painting and handler nesting.
class TProbeForm : public TForm {
 public:
  TButton* Button1;
  TLabel* Label1;
  std::vector<std::string> log;
  bool raiseInShow = false;
  // Starts as true, so a false can only come from the show handler having run.
  bool visibleDuringShow = true;
  int paintsDuringShow = 0;

  explicit TProbeForm(TComponent* Owner) : TForm(Owner) {
    Button1 = new TButton(this);
    Button1->SetBounds(10, 10, 60, 30);
    // Hidden, so that tests can tell a click made by the program from one made with the mouse.
    Button1->SetVisible(false);
    Button1->OnClick = [this](TObject*) { log.push_back("click"); };
    Label1 = new TLabel(this);
    Label1->SetCaption("design");
    OnShow = [this](TObject*) {
      log.push_back("show");
      visibleDuringShow = Visible();
      Label1->SetCaption("filled");
      // Thrown last, when the log and the caption are already set, so a failing handler still
      // leaves the screen filled.
      if (raiseInShow) throw Exception("Fehler beim Anzeigen");
    };
  }
};

// CreateForm sets this variable; the fixture makes a new probe for each test, after the base SetUp
// has created the program's own screens.
TProbeForm* Probe = nullptr;

class ScreenFrame : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    app_->CreateForm(Probe);
  }
};

TEST_F(ScreenFrame, AtStartOnlyTheTitleScreenIsShownOnABorderlessFullScreenStage) {
  // The program's 25 screens and the probe.
  ASSERT_EQ(app_->Forms().size(), 26u);
  EXPECT_EQ(app_->MainForm(), Form1);
  EXPECT_EQ(Top(), Form1);
  for (TForm* form : app_->Forms()) EXPECT_EQ(form->Visible(), form == Form1) << form->Caption().toStdString();
  QWidget* stage = app_->Stage();
  EXPECT_TRUE(stage->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(stage->geometry(), QGuiApplication::primaryScreen()->geometry());
  EXPECT_EQ(Form1->Page()->geometry(), stage->rect());
}

TEST_F(ScreenFrame, ShowRunsTheShowHandlerFirstThenShowsTheFilledScreenOnTop) {
  Probe->Show();
  ASSERT_EQ(Probe->log, std::vector<std::string>{"show"});
  EXPECT_FALSE(Probe->visibleDuringShow);
  EXPECT_TRUE(Probe->Visible());
  EXPECT_EQ(Top(), Probe);
  EXPECT_EQ(Probe->Label1->Caption(), "filled");
  EXPECT_TRUE(Form1->Visible()) << "the title screen stays beneath";
}

TEST_F(ScreenFrame, ShowOfAVisibleScreenOnlyRaisesIt) {
  Probe->Show();
  // Form2 is put on top first, so that the second Show() has something to raise the probe above.
  Form2->Show();
  EXPECT_EQ(Top(), Form2);
  Probe->Show();
  EXPECT_EQ(Top(), Probe);
  EXPECT_EQ(Probe->log.size(), 1u) << "no second show handler";
}

TEST_F(ScreenFrame, AnErrorInTheShowHandlerIsReportedAndTheScreenIsShownAllTheSame) {
  // Must exist before Show(), because the box opens and closes within that call.
  MessageBoxWatcher boxes;
  Probe->raiseInShow = true;
  Probe->Show();
  EXPECT_EQ(boxes.Texts(), QStringList{"Fehler beim Anzeigen"});
  EXPECT_EQ(boxes.Titles(), QStringList{"Englisch Einstufung"});
  EXPECT_TRUE(Probe->Visible());
  EXPECT_EQ(Top(), Probe);
}

TEST_F(ScreenFrame, CloseHidesAndKeepsStateAndTheTitleScreenShowsBeneath) {
  Probe->Show();
  // Neither "design" nor "filled", so the caption can come neither from the constructor nor from
  // another run of the show handler.
  Probe->Label1->SetCaption("kept");
  Probe->Close();
  EXPECT_FALSE(Probe->Visible());
  EXPECT_EQ(Top(), Form1);
  EXPECT_FALSE(app_->Terminated());
  EXPECT_EQ(Probe->Label1->Caption(), "kept");
}

TEST_F(ScreenFrame, AProgramMadeClickRunsNestedAlsoOnAnInvisibleButton) {
  bool insideCaller = false;
  Probe->Button1->OnClick = [&](TObject*) { insideCaller = true; };
  Probe->Button1->Click();
  // No events are pumped in between, so the handler must have run before Click() returned.
  EXPECT_TRUE(insideCaller);
}

TEST_F(ScreenFrame, AnErrorInAProgramMadeClickUnwindsTheCaller) {
  Probe->Button1->OnClick = [](TObject*) { throw Exception("x"); };
  // Click() lets the exception through to its caller, whereas the same error after a user's click,
  // tested next, ends in a box.
  EXPECT_THROW(Probe->Button1->Click(), Exception);
}

TEST_F(ScreenFrame, AnErrorInAClickHandlerIsShownAndTheLoopGoesOn) {
  MessageBoxWatcher boxes;
  Form2->Show();
  TButton* weiter = Form2->Button1;
  weiter->OnClick = [](TObject*) { throw EFOpenError("Datei x.wmf kann nicht geöffnet werden"); };
  ClickOn(weiter);
  EXPECT_EQ(boxes.Texts(), QStringList{"Datei x.wmf kann nicht geöffnet werden"});
  EXPECT_EQ(Top(), Form2);
}

TEST_F(ScreenFrame, AnInvisibleButtonTakesNoFocusAndNoMouseClick) {
  Probe->Show();
  EXPECT_EQ(Probe->ActiveControl(), nullptr);
  // The hidden button covers x 10 to 69 and y 10 to 39, so this point would hit it if it were
  // visible.
  ClickAtScreenPoint(QPoint(20, 20));
  EXPECT_TRUE(Probe->log.size() == 1) << "only the show, no click";
}

TEST_F(ScreenFrame, ShowGivesTheFocusToTheFirstControlInTabOrderThatCanTakeIt) {
  Form2->Show();
  EXPECT_EQ(Form2->ActiveControl(), Form2->Button1);
}

TEST_F(ScreenFrame, ClosingTheMainScreenEndsTheLoopAfterTheHandlerEvenWithAnotherScreenOnTop) {
  bool handlerFinished = false;
  // Queued because Run() blocks until the program ends; the lambda plays the part of a handler
  // called from the loop.
  QTimer::singleShot(0, [&] {
    Form2->Show();
    Form1->Close();
    // Reached only if Close() returns normally: it asks the loop to end but does not cut the
    // running handler short.
    handlerFinished = true;
    EXPECT_TRUE(Form2->Visible());
  });
  app_->Run();
  EXPECT_TRUE(handlerFinished);
  EXPECT_TRUE(app_->Terminated());
  EXPECT_EQ(app_->ExitCode(), 0);
}

TEST_F(ScreenFrame, TheFinishScreenEndsTheProgramWithExitCodeZero) {
  QTimer::singleShot(0, [&] {
    Form25->Show();
    ClickOn(Form25->Button3);
  });
  // Returns only if the button ends the loop, so a button that did nothing would hang here.
  app_->Run();
  EXPECT_EQ(app_->ExitCode(), 0);
}

TEST_F(ScreenFrame, AWindowManagerCannotCloseTheStage) {
  app_->Stage()->close();
  EXPECT_FALSE(app_->Terminated());
  EXPECT_TRUE(Form1->Visible());
}

// ---------------------------------------------------------------- start failure

class TFailingForm : public TForm {
 public:
  explicit TFailingForm(TComponent* Owner) : TForm(Owner) {
    // A child already exists when the constructor throws, so the failure hits a half-built screen;
    // unwinding then runs the TForm destructor.
    new TLabel(this);
    throw Exception("AVI kann nicht geöffnet werden");
  }
};
TFailingForm* Failing = nullptr;
TProbeForm* After = nullptr;

// Uses no fixture, since it needs an application of its own in which creating the second of three
// screens fails.
TEST(StartFailure, AScreenThatCannotBeCreatedShowsTheErrorAndEndsWithExitCodeOne) {
  MessageBoxWatcher boxes;
  TApplication app;
  app.Initialize();
  app.CreateForm(Probe);
  app.CreateForm(Failing);
  app.CreateForm(After);
  EXPECT_EQ(Failing, nullptr);
  EXPECT_EQ(After, nullptr) << "no screen is created after the failure";
  // Stops the test here if there is no box, since the next line reads the first text.
  ASSERT_EQ(boxes.Texts().size(), 1);
  // Only the beginning is compared, so the box may add more after the exception's message.
  EXPECT_TRUE(boxes.Texts()[0].startsWith("AVI kann nicht geöffnet werden"));
  // Run() is still called after the failure, as a program's main would do, and has to return
  // without showing a screen.
  app.Run();
  EXPECT_EQ(app.ExitCode(), 1);
  EXPECT_FALSE(Probe->Visible()) << "no screen is seen";
  EXPECT_FALSE(app.Stage()->isVisible());
}

}  // namespace
