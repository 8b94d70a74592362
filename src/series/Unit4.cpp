/*
 * Puts one multiple-choice question at a time on the screen from a fixed table of eleven and sends
 * each event on to the shared series code. The handlers hold no logic: each wraps the form's
 * controls, the question counter and the table in a series::Screen and passes it to Start, Advance
 * or Answer. QuestionIndex carries the state from one event to the next, since the Screen itself
 * is built anew each time.
 */
#include "series/Unit4.h"

#include "core/Unit1.h"
#include "screens/Unit5.h"
#include "series/Series.h"

TForm4* Form4 = nullptr;

namespace Unit4 {
// Handed to the series code by address, so a change made there is what the next event sees.
int QuestionIndex = 0;
}  // namespace Unit4

namespace {
using namespace series;

// Row k goes up when QuestionIndex becomes k: the stem, a) to d), and the
// options that score on it.
constexpr Question Questions[] = {
    {"Thank you very much .... the good biscuit", "in", "from", "for", "at", c},
    {".... is your pretty daughter? - She is in America", "What", "Whose", "Where", "Who", c},
    {"Welcome ... San Francisco", "of", "to", "from", "in", b},
    {"Has Elizabeth got a bike? - Yes, she ...", "is", "got", "has", "have", c},
    {"I have not got my sunglasses her - Oh, ...!", "I have", "I have got", "have I", "yes", a},
    {".... go fishing this afternoon - Yes, a splendid idea", "We are", "Let´s", "We", "You and me", b},
    {".. is this computer? - 800 pounds.", "How many", "How much money", "How much", "What", c},
    {"... boys in England often kiss girls?", "Are", "Does", "Have", "Do", d},
    {"The house .... on top of the hill.", "do stand", "stand", "stands", "is standing", c},
    {"Does your husband often look at girls? - No, he ..!", "do", "does", "doesn´t", "don´t", c},
    {"I always go to work .. car.", "by", "with the", "by the", "with", a},
};

// This screen in the roles of a series screen.
series::Screen SeriesOf(TForm4& form) {
  // The option labels stand in the order a) to d), which must match the Option each click handler
  // passes. Form5 is read at the moment of the event, so this form may be constructed before Form5
  // is set.
  return {
      .form = &form,
      .questionIndex = &Unit4::QuestionIndex,
      .advanceButton = form.Button1,
      .scoreBox = form.Edit1,
      .stemLabel = form.Label1,
      .optionLabels = {form.Label3, form.Label4, form.Label5, form.Label6},
      .questions = Questions,
      .show = ShowBehaviour::standard,
      .successor = Form5,
  };
}

}  // namespace

TForm4::TForm4(TComponent* Owner) : TForm(Owner) {
  Unit4::QuestionIndex = 0;

  SetCaption("Form4");
  SetClientSize(729, 453);
  SetColor(0xFFE8FF);

  // Hidden from the start, yet wired: its OnClick is this screen's route to Advance.
  Button1 = new TButton(this);
  Button1->SetBounds(584, 56, 57, 33);
  Button1->SetCaption("Button1");
  Button1->SetVisible(false);
  Button1->SetTabOrder(0);
  Button1->OnClick = Handler(&TForm4::Button1Click);

  Edit1 = new TEdit(this);
  Edit1->SetBounds(128, 48, 41, 21);
  Edit1->SetTabOrder(1);

  Label2 = new TLabel(this);
  Label2->SetBounds(40, 32, 125, 13);
  Label2->SetCaption("bisher erreichte Punktzahl:");

  // The question grows to the right with its text; the design captions are
  // replaced by question 1 before the screen is first painted.
  Label1 = new TLabel(this);
  Label1->SetBounds(325, 244, 387, 24);
  Label1->SetTransparent(true);
  Label1->SetCaption("Thank you very much ... the good biscuit!");
  // Label1 and its font have to exist before the NewOptionLabel calls below, since each of them
  // dereferences Label1->Font().
  Label1->Font()->SetName("MS Sans Serif");
  Label1->Font()->SetHeight(19);
  Label1->Font()->SetStyle(fsBold);
  Label1->Font()->SetColor(clRed);

  // The answers: coloured boxes that fit their texts.
  Label3 =
      series::NewOptionLabel(this, 411, 322, 42, 24, 0xFFAAFF, "a) in", *Label1->Font(), Handler(&TForm4::Label3Click));

  Label4 = series::NewOptionLabel(this, 411, 357, 67, 24, 0xFFAAFF, "b) from", *Label1->Font(),
                                  Handler(&TForm4::Label4Click));

  Label5 = series::NewOptionLabel(this, 411, 394, 49, 24, 0xFFAAFF, "c) for", *Label1->Font(),
                                  Handler(&TForm4::Label5Click));

  // Top 429 plus height 24 gives 453, so at design size this last box ends exactly at the client
  // height.
  Label6 =
      series::NewOptionLabel(this, 411, 429, 42, 24, 0xFFAAFF, "d) at", *Label1->Font(), Handler(&TForm4::Label6Click));

  OnShow = Handler(&TForm4::FormShow);
}

void TForm4::FormShow(TObject* /*Sender*/) { series::Start(SeriesOf(*this)); }
void TForm4::Button1Click(TObject* /*Sender*/) { series::Advance(SeriesOf(*this)); }
void TForm4::Label3Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::a); }
// Question 3, "Welcome ... San Francisco", scores on b, so there this is the scoring click.
void TForm4::Label4Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::b); }
void TForm4::Label5Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::c); }
void TForm4::Label6Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::d); }
