/*
 * Runs a fifteen-question multiple-choice series on a form, leaving the course of the series to
 * the functions in series. The table holds the texts and the scoring options, the constructor lays
 * out the controls, and SeriesOf joins both in a series::Screen. The event handlers build that
 * description afresh and pass it to Start, Advance or Answer. Progress outlives these short-lived
 * descriptions because they hold the address of Unit12::QuestionIndex rather than a count of their
 * own.
 */
#include "series/Unit12.h"

#include "core/Unit1.h"
#include "screens/Unit13.h"
#include "series/Series.h"

TForm12* Form12 = nullptr;

namespace Unit12 {
// Counts from 1, with 0 for the time before the first row goes up. At 3 the weekend reply is on
// show, which is Questions[2] in the array's own count, and c scores.
int QuestionIndex = 0;
}  // namespace Unit12

namespace {
using namespace series;

// Row k goes up when QuestionIndex becomes k: the stem, a) to d), and the
// options that score on it.
constexpr Question Questions[] = {
    {"Would you mind ... me the sugar, please?", "pass", "to pass", "passing", "to passing", c},
    {"He´s ill. He´s ... bed.", "in the", "into", "on", "in", d},
    {"Have a nice weekend. - Bye, and ... !", "that´s all right", "here you are", "the same to you", "you´re welcome",
     c},
    {"I´d like to learn a language. - Why .. you go to the vhs?", "are", "don´t", "won´t", "wouldn´t", b},
    {"I phoned my brother. - Sorry ... did you phone??", "what", "where", "whose", "who", d},
    {"Lemon juice or orange juice? - I .. orange juice, please.", "would have", "have", "´ll have", "´ve got", c},
    {"Will you be in Birmingham next week? - No, I .... .", "wouldn´t", "won´t", "want", "thought not", b},
    {"Waiter, could I have the ..., please?", "bill", "card", "receipt", "prescription", a},
    {"He is looking forward to .. his friend again.", "meet", "met", "meeting", "see ", c},
    {"Barnaby Quist is taller ... P. Wendrock", "as", "how", "to", "than", d},
    {"He´s never been .. Australia.", "to", "by", "at", "on", a},
    {"She has decided ... the golden watch.", "to steal", "stealing", "stole", "steals", a},
    {"... come to school before eleven o´clock in the morning.", "Can´t", "Wouldn´t", "Don´t", "Doesn´t", c},
    {"When I arrive in London, ... you at once.", "I call", "I´ll call", "I would call", "I have called", b},
    {"Do you like skinheads? - Sorry, I can´t ... them. ", "hate", "want", "stand", "terrible", c},
};

// This screen in the roles of a series screen.
series::Screen SeriesOf(TForm12& form) {
  // The labels stand in the order a) to d), which is Label3, Label5, Label2, Label6 and not that
  // of their numbers. The click handlers keep the same pairing; a change on one side alone would
  // part the text clicked from the option judged.
  return {
      .form = &form,
      .questionIndex = &Unit12::QuestionIndex,
      .advanceButton = form.Button1,
      .scoreBox = form.Edit1,
      .stemLabel = form.Label1,
      .optionLabels = {form.Label3, form.Label5, form.Label2, form.Label6},
      .pictureBox = form.Image1,
      .questions = Questions,
      .show = ShowBehaviour::scoreBeforeAdvance,
      .successor = Form13,
  };
}

}  // namespace

TForm12::TForm12(TComponent* Owner) : TForm(Owner) {
  // The index belongs to the namespace, not to the object, so building a second TForm12 would set
  // back a series already under way.
  Unit12::QuestionIndex = 0;

  SetCaption("Form12");
  SetClientSize(688, 453);
  SetColor(0xFFFFCC);

  Image1 = new TImage(this);
  Image1->SetBounds(384, 130, 289, 313);
  Image1->SetStretch(true);

  // The design captions are replaced by question 1 before the screen is first
  // painted.
  Label1 = new TLabel(this);
  // The picture area ends at 130 + 313 = 443 and the question starts at 457, past the client
  // height of 453, so it needs a taller view than the size set above.
  Label1->SetBounds(388, 457, 332, 22);
  Label1->SetTransparent(true);
  Label1->SetCaption("The house .............. on top of the hill.");
  Label1->Font()->SetName("Arial");
  Label1->Font()->SetHeight(19);
  Label1->Font()->SetStyle(fsBold);
  Label1->Font()->SetColor(clRed);

  // Label1's font is passed on here, so its name, height, style and colour have to be set before
  // the four option labels are made.
  Label3 = series::NewOptionLabel(this, 428, 505, 103, 22, 0xFFAAFF, "a) do stand", *Label1->Font(),
                                  Handler(&TForm12::Label3Click));

  Label5 = series::NewOptionLabel(this, 428, 545, 86, 22, 0xFFAAFF, "b) stands", *Label1->Font(),
                                  Handler(&TForm12::Label5Click));

  Label2 = series::NewOptionLabel(this, 428, 585, 74, 22, 0xFFAAFF, "c) stand", *Label1->Font(),
                                  Handler(&TForm12::Label2Click));

  Label6 = series::NewOptionLabel(this, 428, 625, 125, 22, 0xFFAAFF, "d) is standing", *Label1->Font(),
                                  Handler(&TForm12::Label6Click));

  Label4 = new TLabel(this);
  Label4->SetBounds(192, 58, 94, 13);
  Label4->SetCaption("erreichte Punktzahl:");

  Button1 = new TButton(this);
  Button1->SetBounds(672, 66, 49, 25);
  Button1->SetCaption("Button1");
  Button1->SetVisible(false);
  Button1->SetTabOrder(0);
  Button1->OnClick = Handler(&TForm12::Button1Click);

  Edit1 = new TEdit(this);
  Edit1->SetBounds(248, 74, 33, 21);
  Edit1->SetTabOrder(1);

  // FormShow reads the controls through SeriesOf, so they must exist before the form can be shown.
  OnShow = Handler(&TForm12::FormShow);
}

void TForm12::FormShow(TObject* /*Sender*/) { series::Start(SeriesOf(*this)); }
void TForm12::Button1Click(TObject* /*Sender*/) { series::Advance(SeriesOf(*this)); }
void TForm12::Label3Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::a); }
void TForm12::Label5Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::b); }
void TForm12::Label2Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::c); }
void TForm12::Label6Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::d); }
