/*
 * Carries a fifteen-question series on a form that holds two sets of button and edit box, of which
 * only the second takes part. SeriesOf makes that choice by naming Button2 and Edit2, and the
 * shared series functions work with what it names. The handlers are thin: they describe the form
 * to Start, Advance or Answer and keep nothing themselves. What lasts between two events is the
 * index in namespace Unit17 and the state of the controls.
 */
#include "series/Unit17.h"

#include "core/Unit1.h"
#include "screens/Unit18.h"
#include "series/Series.h"

TForm17* Form17 = nullptr;

namespace Unit17 {
// Zero until the first row goes up, then the row's number counted from 1. At 11 the row is
// Questions[10], "If they ....eat so much", and a scores.
int QuestionIndex = 0;
}  // namespace Unit17

namespace {
using namespace series;

// Row k goes up when QuestionIndex becomes k: the stem, a) to d), and the
// options that score on it.
constexpr Question Questions[] = {
    {"... you have seen, nobody wants to marry your daughter!", "As", "How", "Like", "Likely", a},
    {"They often kiss pretty girls, ...?", "aren´t they", "don´t they", "kissn´t they", "don´t they not kiss", b},
    {"You had breakfast early last Monday, ...?", "hadn´t you", "didn´t you", "had you", "didn´t you have", b},
    {"What ... when I visited an old school-friend last night?", "did he do", "did he", "was he doing", "has he done",
     c},
    {".. you know, his sister wants to become a teacher.", "Like", "How", "As", "Than", c},
    {"They often write letters, ...?", "aren´t they", "writen´t they", "don´t they", "don´t they not", c},
    {"You had an old dog, ...?", "didn´t you", "hadn´t you", "had you", "did you", a},
    {"They .. go by car because you can rent a car there.", "don´t have", "need", "needn´t", "mustn´t", c},
    {"He doesn´t know... about his girl-friend..", "any", "something", "anything", "some", c},
    {"... the night nobody phoned Peter.", "At", "While", "During", "By", c},
    {"If they ....eat so much, they wouldn´t be so fat.", "didn´t eat", "don´t eat", "ate", "wouldn´t eat", a},
    {"If I ... you, I wouldn´t waste my time.", "am", "were", "would be", "are", b},
    {"Is it a good idea to lie in the sun? - No, I don´t think you ...", "would", "ought", "might", "should", d},
    {"I can ... manage to carry the suitcase to the car.", "hard", "hardly", "harder", "hardest", b},
    {"The table is made .. wood. ", "by", "from", "of", "through", c},
};

// This screen in the roles of a series screen.
series::Screen SeriesOf(TForm17& form) {
  // Button2 and Edit2 stand here, not Button1 and Edit1 as the numbering might suggest. Button1
  // has no click handler, so naming it as the advance button would leave the call to Advance
  // unreached; naming Edit1 would put the score above the visible area.
  return {
      .form = &form,
      .questionIndex = &Unit17::QuestionIndex,
      .advanceButton = form.Button2,
      .scoreBox = form.Edit2,
      .stemLabel = form.Label1,
      .optionLabels = {form.Label3, form.Label5, form.Label2, form.Label6},
      .pictureBox = form.Image1,
      .questions = Questions,
      .show = ShowBehaviour::scoreBeforeAdvance,
      .successor = Form18,
  };
}

}  // namespace

TForm17::TForm17(TComponent* Owner) : TForm(Owner) {
  // Shared by the instances of this class, as it is a namespace variable: a new form starts the
  // count again for an older one too.
  Unit17::QuestionIndex = 0;

  SetCaption("Form17");
  SetClientSize(688, 453);
  SetColor(0xC1C1FF);

  Image1 = new TImage(this);
  Image1->SetBounds(426, 138, 289, 313);
  Image1->SetStretch(true);

  // The design captions are replaced by question 1 before the screen is first
  // painted.
  Label1 = new TLabel(this);
  // Stays clear of the picture area, which ends at 138 + 313 = 451. The four answers follow from
  // 521 in steps of 40, so moving the question means moving them as well.
  Label1->SetBounds(422, 473, 332, 22);
  Label1->SetTransparent(true);
  Label1->SetCaption("The house .............. on top of the hill.");
  Label1->Font()->SetName("Arial");
  Label1->Font()->SetHeight(19);
  Label1->Font()->SetStyle(fsBold);
  Label1->Font()->SetColor(clRed);

  // Takes over the font set on Label1 just above, which is why the question label is made first.
  Label3 = series::NewOptionLabel(this, 462, 521, 103, 22, 0xFFAAFF, "a) do stand", *Label1->Font(),
                                  Handler(&TForm17::Label3Click));

  Label5 = series::NewOptionLabel(this, 462, 561, 86, 22, 0xFFAAFF, "b) stands", *Label1->Font(),
                                  Handler(&TForm17::Label5Click));

  Label2 = series::NewOptionLabel(this, 462, 601, 74, 22, 0xFFAAFF, "c) stand", *Label1->Font(),
                                  Handler(&TForm17::Label2Click));

  Label6 = series::NewOptionLabel(this, 462, 641, 125, 22, 0xFFAAFF, "d) is standing", *Label1->Font(),
                                  Handler(&TForm17::Label6Click));

  // Above the top edge of the screen.
  Label4 = new TLabel(this);
  // With a top of -150 and a height of 13 the label ends at -137, wholly outside. Label7 carries
  // the same caption where it can be read.
  Label4->SetBounds(146, -150, 94, 13);
  Label4->SetCaption("erreichte Punktzahl:");

  Label7 = new TLabel(this);
  // Stands at 56 above the score box at 88, so caption and box should be moved together.
  Label7->SetBounds(416, 56, 94, 13);
  Label7->SetCaption("erreichte Punktzahl:");

  // Above the top edge of the screen; Edit1 is visible there and, first in
  // the tab order that can take the focus, takes it when the screen comes up.
  Button1 = new TButton(this);
  Button1->SetBounds(626, -142, 49, 25);
  Button1->SetCaption("Button1");
  Button1->SetVisible(false);
  Button1->SetTabOrder(0);

  Edit1 = new TEdit(this);
  Edit1->SetBounds(202, -134, 33, 21);
  Edit1->SetTabOrder(1);

  Button2 = new TButton(this);
  Button2->SetBounds(832, 104, 49, 33);
  Button2->SetCaption("Button2");
  // Hidden, and thus out of the user's reach, but the bound handler still answers a click made by
  // code.
  Button2->SetVisible(false);
  Button2->SetTabOrder(2);
  Button2->OnClick = Handler(&TForm17::Button2Click);

  Edit2 = new TEdit(this);
  Edit2->SetBounds(424, 88, 73, 21);
  Edit2->SetTabOrder(3);

  // OnShow fires when the form becomes visible, not when it is built, so construction leaves the
  // index at 0 and the design captions in place.
  OnShow = Handler(&TForm17::FormShow);
}

void TForm17::FormShow(TObject* /*Sender*/) { series::Start(SeriesOf(*this)); }
void TForm17::Button2Click(TObject* /*Sender*/) { series::Advance(SeriesOf(*this)); }
void TForm17::Label3Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::a); }
void TForm17::Label5Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::b); }
void TForm17::Label2Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::c); }
// Question 13, about lying in the sun, scores on d: the click arrives here and passes Option::d,
// whatever number the label bears.
void TForm17::Label6Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::d); }
