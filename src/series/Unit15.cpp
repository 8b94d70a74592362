/*
 * Presents fifteen grammar questions with four clickable answers each and hands the events to the
 * shared series functions. The constructor builds the controls and hooks up the handlers; SeriesOf
 * then tells the shared code which control plays which part. Showing the form leads to
 * series::Start, a click on an answer to series::Answer, and the hidden button to series::Advance.
 * These calls meet in one piece of lasting state, Unit15::QuestionIndex, while the question table
 * itself is constant.
 */
#include "series/Unit15.h"

#include "core/Unit1.h"
#include "screens/Unit16.h"
#include "series/Series.h"

// Null at first, and the constructor does not fill it in: creating a TForm15 is not enough to make
// this pointer usable.
TForm15* Form15 = nullptr;

namespace Unit15 {
// Row k of the table is Questions[k - 1]. At 7 the question about George is on show, Questions[6],
// where a scores; 16 would lie past the fifteen rows and marks the end.
int QuestionIndex = 0;
}  // namespace Unit15

namespace {
using namespace series;

// Row k goes up when QuestionIndex becomes k: the stem, a) to d), and the
// options that score on it.
constexpr Question Questions[] = {
    {"The farmer ... clean the stable before 6 in 1960", "has", "can", "used to", "has to", c},
    {"I´d like ... information, please.", "any", "an", "some", "a little bit", c},
    {"How long ... in France last September?", "stayed you", "did you stay", "stay you", "do you stay", b},
    {"He´s never been .. holiday.", "in", "for", "by", "on", d},
    {"... I had a hammer, I would hammer in the morning.", "When", "If", "As", "Where", b},
    {"I´d like to be all right again - Why don´t you take .. cycling?", "in", "start", "on", "up", d},
    {"Can we speak to George? - Sorry, he .. to his parents at the moment.", "´s talking", "has talked", "talks",
     "talked", a},
    {"Listen, what .....?", "does he sing", "sings she", "does she", "is she singing", d},
    {"My teeth are all right, so I ... see the dentist again.", "need not to", "don´t have to", "mustn´t",
     "don´t need ", b},
    {"I think, Peter .. go to University. He´s such a good pupil.", "need", "should", "ought", "need to", b},
    {"I´d like a girl-friend .. has 4 large bungalows.", "what", "who", "which", "whose", b},
    {"If there is no wind, we won´t .. go sailing.", "be able to", "can", "cannot", "can´t", a},
    {"This car is not hers, it is ....", "my", "mine", "mines", "me", b},
    {"If the sun ... we will go swimming.", "shines", "would be shining", "will shine", "would shine", a},
    {"I´ve got a problem. My car is out of order. -- ....? ", "What does it look like", "Is it the right size",
     "What´s the matter", "What do you mind", c},
};

// This screen in the roles of a series screen.
series::Screen SeriesOf(TForm15& form) {
  // Form16 is read each time an event builds this description, not when TForm15 is constructed, so
  // the two forms may be created in either order as long as Form16 is set before the series needs
  // its successor.
  return {
      .form = &form,
      .questionIndex = &Unit15::QuestionIndex,
      .advanceButton = form.Button1,
      .scoreBox = form.Edit1,
      .stemLabel = form.Label1,
      .optionLabels = {form.Label3, form.Label5, form.Label2, form.Label6},
      .pictureBox = form.Image1,
      .questions = Questions,
      .show = ShowBehaviour::scoreAfterAdvance,
      .successor = Form16,
  };
}

}  // namespace

TForm15::TForm15(TComponent* Owner) : TForm(Owner) {
  Unit15::QuestionIndex = 0;

  SetCaption("Form15");
  SetClientSize(688, 453);
  SetColor(0xFFDFFF);

  Image1 = new TImage(this);
  Image1->SetBounds(330, 130, 289, 313);
  Image1->SetStretch(true);

  // Empty at design; question 1 fills it before the screen is first painted,
  // and replaces the design captions of the answers.
  Label1 = new TLabel(this);
  // The width of 5 belongs to an empty caption. A TLabel sizes itself to its text by default, so
  // the label grows once a question is put in.
  Label1->SetBounds(334, 463, 5, 22);
  Label1->SetTransparent(true);
  Label1->Font()->SetName("Arial");
  Label1->Font()->SetHeight(19);
  Label1->Font()->SetStyle(fsBold);
  Label1->Font()->SetColor(clRed);

  // The answers start 40 to the right of the question and follow at steps of 32: 527, 559, 591,
  // 623. A new height for the font passed in here would call for a new step.
  Label3 = series::NewOptionLabel(this, 374, 527, 103, 22, 0xFFAAFF, "a) do stand", *Label1->Font(),
                                  Handler(&TForm15::Label3Click));

  Label5 = series::NewOptionLabel(this, 374, 559, 86, 22, 0xFFAAFF, "b) stands", *Label1->Font(),
                                  Handler(&TForm15::Label5Click));

  Label2 = series::NewOptionLabel(this, 374, 591, 74, 22, 0xFFAAFF, "c) stand", *Label1->Font(),
                                  Handler(&TForm15::Label2Click));

  Label6 = series::NewOptionLabel(this, 374, 623, 125, 22, 0xFFAAFF, "d) is standing", *Label1->Font(),
                                  Handler(&TForm15::Label6Click));

  Label4 = new TLabel(this);
  Label4->SetBounds(322, 74, 94, 13);
  Label4->SetCaption("erreichte Punktzahl:");

  Button1 = new TButton(this);
  Button1->SetBounds(618, 66, 49, 25);
  Button1->SetCaption("Button1");
  // The user cannot press a hidden button, but its handler stays bound, so a click raised by code
  // still arrives at Button1Click.
  Button1->SetVisible(false);
  Button1->SetTabOrder(0);
  Button1->OnClick = Handler(&TForm15::Button1Click);

  Edit1 = new TEdit(this);
  Edit1->SetBounds(378, 90, 33, 21);
  // Labels take no focus and the hidden button cannot, which leaves the score box as the control
  // that gets it.
  Edit1->SetTabOrder(1);

  OnShow = Handler(&TForm15::FormShow);
}

void TForm15::FormShow(TObject* /*Sender*/) { series::Start(SeriesOf(*this)); }
void TForm15::Button1Click(TObject* /*Sender*/) { series::Advance(SeriesOf(*this)); }
void TForm15::Label3Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::a); }
void TForm15::Label5Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::b); }
// Label2 is the third answer although its number is the lowest of the four. On question 1 a click
// here passes Option::c, which scores for "used to".
void TForm15::Label2Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::c); }
void TForm15::Label6Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::d); }
