#include "series/Unit10.h"

#include "core/Unit1.h"
#include "screens/Unit11.h"
#include "series/Series.h"

TForm10* Form10 = nullptr;

namespace Unit10 {
int QuestionIndex = 0;
}  // namespace Unit10

namespace {
using namespace series;

// Row k goes up when QuestionIndex becomes k: the stem, a) to d), and the
// options that score on it.
constexpr Question Questions[] = {
    {"She .. to read her weekly magazine", "must", "have", "would prefer", "can", c},
    {"I will not go on holiday this year. I will stay .. home", "by", "in", "at", "to", c},
    {"What ... tea do you like?", "for a", "kind", "sort of", "sort", c},
    {"Has Linda got ... pets?", "an", "a", "every", "any", d},
    {"How ... dogs has Colin got?", "much", "many of", "very", "many", d},
    {"How .. John go to school?", "do", "does", "has", "is", b},
    {"How .. is it to the station?", "far", "near", "next", "wide", a},
    {"Can you tell me where a garage is? - .., I´m not from here", "You´re welcome.", "I´m sorry", "Please not",
     "No, not", b},
    {"Thank you very much - ....... !", "Please", "Excuse me", "You´re welcome", "That´s good", c},
    {"There aren´t ... parks near the hospital.", "a", "a single", "some", "any", d},
    {"You can find dozens ... expensive shops.", "from", "of", "many", "at", b},
    {"Is ... a Chinese restaurant near here?", "it", "gives", "there", "that", c},
    {"His new flat is .. the seventh floor.", "at", "on", "in", "over", b},
    {"Can I help you with your suitcase? - Oh, that´s ... .", "kind of you", "welcome", "not really", "welcome", a},
    {"Can I help you with your bag? - No, thanks, I can ....", "do it", "manage", "alone", "carry", b},
    {"How did you go to school? - ... foot.", "At", "By", "On", "with", c},
};

// This screen in the roles of a series screen.
series::Screen SeriesOf(TForm10& form) {
  return {
      .form = &form,
      .questionIndex = &Unit10::QuestionIndex,
      .advanceButton = form.Button1,
      .scoreBox = form.Edit1,
      .stemLabel = form.Label1,
      .optionLabels = {form.Label3, form.Label4, form.Label5, form.Label6},
      .questions = Questions,
      .show = ShowBehaviour::standard,
      .successor = Form11,
      // The wait of the next screen starts when this series ends.
      .beforeHandOver = [] { Form11->Timer1->SetEnabled(true); },
  };
}

}  // namespace

TForm10::TForm10(TComponent* Owner) : TForm(Owner) {
  Unit10::QuestionIndex = 0;

  SetCaption("Form10");
  SetClientSize(688, 453);
  SetColor(0xFFE2D5);

  Label2 = new TLabel(this);
  Label2->SetBounds(40, 32, 125, 13);
  Label2->SetCaption("bisher erreichte Punktzahl:");

  Button1 = new TButton(this);
  Button1->SetBounds(584, 56, 57, 33);
  Button1->SetCaption("Button1");
  Button1->SetVisible(false);
  Button1->SetTabOrder(0);
  Button1->OnClick = Handler(&TForm10::Button1Click);

  Edit1 = new TEdit(this);
  Edit1->SetBounds(128, 48, 41, 21);
  Edit1->SetTabOrder(1);

  // The question grows to the right with its text, past the design width for
  // long ones; the design captions are replaced by question 1 before the
  // screen is first painted.
  Label1 = new TLabel(this);
  Label1->SetBounds(301, 244, 387, 24);
  Label1->SetTransparent(true);
  Label1->SetCaption("Thank you very much ... the good biscuit!");
  Label1->Font()->SetName("MS Sans Serif");
  Label1->Font()->SetHeight(19);
  Label1->Font()->SetStyle(fsBold);
  Label1->Font()->SetColor(clRed);

  // The answers: coloured boxes that fit their texts.
  Label3 = series::NewOptionLabel(this, 411, 322, 42, 24, 0xFFAAFF, "a) in", *Label1->Font(),
                                  Handler(&TForm10::Label3Click));

  Label4 = series::NewOptionLabel(this, 411, 357, 67, 24, 0xFFAAFF, "b) from", *Label1->Font(),
                                  Handler(&TForm10::Label4Click));

  Label5 = series::NewOptionLabel(this, 411, 394, 49, 24, 0xFFAAFF, "c) for", *Label1->Font(),
                                  Handler(&TForm10::Label5Click));

  Label6 = series::NewOptionLabel(this, 411, 429, 42, 24, 0xFFAAFF, "d) at", *Label1->Font(),
                                  Handler(&TForm10::Label6Click));

  OnShow = Handler(&TForm10::FormShow);
}

void TForm10::FormShow(TObject* /*Sender*/) { series::Start(SeriesOf(*this)); }
void TForm10::Button1Click(TObject* /*Sender*/) { series::Advance(SeriesOf(*this)); }
void TForm10::Label3Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::a); }
void TForm10::Label4Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::b); }
void TForm10::Label5Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::c); }
void TForm10::Label6Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::d); }
