/*
 * Offers a series that begins with a question outside its table. The design captions set in the
 * constructor are that question, so the form is complete without a show handler, and SeriesOf says
 * so with ShowBehaviour::none. From then on the click handlers pass the chosen option to
 * series::Answer and the hidden button leads to series::Advance. The number of questions reported
 * by the constructor is therefore the seventeen rows plus one, 18.
 */
#include "series/Unit19.h"

#include "core/Unit1.h"
#include "series/Series.h"
#include "statements/Unit20.h"

TForm19* Form19 = nullptr;

namespace Unit19 {
// The 0 is a real state here, with a question on show but no row behind it: row k is Questions[k -
// 1], and for 0 that would be -1, outside the table. At 1 the row is Questions[0], where a scores.
int QuestionIndex = 0;
}  // namespace Unit19

namespace {
using namespace series;

// Row k goes up when QuestionIndex becomes k: the stem, a) to d), and the
// options that score on it. The opening question before row 1 is the screen's
// design captions, and no answer to it scores.
constexpr Question Questions[] = {
    {"That´s the car .. he bought the day before.", "that", "who", "what", "whom", a},
    {"Did you and Peter enjoy ... at the festival?", "you", "yourselves", "both", "themselves", b},
    {"You can use this instrument ... opening bottles. ", "to", "in", "by", "for", d},
    {"I don´t mind .. in the bathroom.", "to sleep", "sleep", "sleeping", "for sleeping", c},
    {"He has got some questions ... the teacher.", "ask", "to ask", "asking", "asked", b},
    {"I have my hair ... every month.", "cut", "cuts", "to cut", "let cut", a},
    {"We´re looking forward to ... a nice holiday.", "have", "has", "having", "had", c},
    {"Oh, that colour .. you!", "is", "wears", "suits", "fits", c},
    {"Peter hasn´t got his Englishbook with ....", "his", "he", "himself", "him", d},
    {"You walk ... the church and then you turn right.", "far", "till", "until", "as far as", d},
    {"Mary doesn´t like cakes. - ........ !", "Nor do I.", "I, too", "So do I", "So am I", a},
    {"Look, it´s ... 10 o´clock..", "already", "although", "altogether", "at all", a},
    {"What a sneeze? - .....! I hope you haven´t got a cold.", "Bless you", "Cheers", "God save the Queen", "healthy",
     a},
    {"Late again! When the teacher arrived, the student .....", "had already left", "have already left", "already left",
     "have been left", a},
    {"Peter wrote a letter. -  What did you say? What ...? ", "did Peter write", "wrote Peter", "Peter wrote",
     "wrote he", a},
    {"He can´t stand ... to her guitar.", "listen", "listening", "to listen", "listened", b},
    {"You can´t come to my party? Oh, ....!", "unlucky you!", "luck to you", "what a pity", "not any luck at all", c},
};

// This screen in the roles of a series screen.
series::Screen SeriesOf(TForm19& form) {
  // The row texts go to the labels in the order a) to d), so Label2, the third entry, belongs to
  // c). The successor Form20 is looked up when an event occurs, which lets it be created after
  // this form.
  return {
      .form = &form,
      .questionIndex = &Unit19::QuestionIndex,
      .advanceButton = form.Button1,
      .scoreBox = form.Edit1,
      .stemLabel = form.Label1,
      .optionLabels = {form.Label3, form.Label5, form.Label2, form.Label6},
      .pictureBox = form.Image1,
      .questions = Questions,
      .show = ShowBehaviour::none,
      .successor = Form20,
  };
}

}  // namespace

TForm19::TForm19(TComponent* Owner) : TForm(Owner) {
  // Must agree with the captions set below: 0 stands for the opening question they spell out.
  // Another start value would pair that text with the answers of a table row.
  Unit19::QuestionIndex = 0;

  SetCaption("Form19");
  SetClientSize(688, 453);
  SetColor(0xDEBCBC);

  Image1 = new TImage(this);
  Image1->SetBounds(424, 122, 289, 313);
  Image1->SetStretch(true);

  // The design captions are the opening question, on show with their letters
  // until the first answer.
  Label1 = new TLabel(this);
  Label1->SetBounds(420, 447, 332, 22);
  Label1->SetTransparent(true);
  // Unlike the rows of the table, this text has no scoring option beside it. Editing it changes
  // what the user reads first and has no effect on Questions.
  Label1->SetCaption("The house .............. on top of the hill.");
  Label1->Font()->SetName("Arial");
  Label1->Font()->SetHeight(19);
  Label1->Font()->SetStyle(fsBold);
  Label1->Font()->SetColor(clRed);

  // The captions carry their letters in the text itself, "a) " to "d) ", as the user sees them as
  // they are. The table rows hold the answers without letters.
  Label3 = series::NewOptionLabel(this, 468, 495, 103, 22, 0xFFAAFF, "a) do stand", *Label1->Font(),
                                  Handler(&TForm19::Label3Click));

  Label5 = series::NewOptionLabel(this, 468, 527, 86, 22, 0xFFAAFF, "b) stands", *Label1->Font(),
                                  Handler(&TForm19::Label5Click));

  Label2 = series::NewOptionLabel(this, 468, 559, 74, 22, 0xFFAAFF, "c) stand", *Label1->Font(),
                                  Handler(&TForm19::Label2Click));

  Label6 = series::NewOptionLabel(this, 468, 591, 125, 22, 0xFFAAFF, "d) is standing", *Label1->Font(),
                                  Handler(&TForm19::Label6Click));

  Label4 = new TLabel(this);
  Label4->SetBounds(424, 66, 94, 13);
  Label4->SetCaption("erreichte Punktzahl:");

  Button1 = new TButton(this);
  Button1->SetBounds(791, 130, 49, 25);
  Button1->SetCaption("Button1");
  // Takes the button away from the user only. Its click handler remains the way to
  // series::Advance.
  Button1->SetVisible(false);
  Button1->SetTabOrder(0);
  Button1->OnClick = Handler(&TForm19::Button1Click);

  // Second in the tab order, but the first control able to take the focus, since the button before
  // it is hidden.
  Edit1 = new TEdit(this);
  Edit1->SetBounds(424, 90, 33, 21);
  Edit1->SetTabOrder(1);

  // The opening question is the first of the screen's.
  SetQuestionPosition(1, int(std::size(Questions)) + 1);
}

void TForm19::Button1Click(TObject* /*Sender*/) { series::Advance(SeriesOf(*this)); }
void TForm19::Label3Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::a); }
// While the index is 0 this click is an answer to the opening question. At 2 the same click
// answers "Did you and Peter enjoy", where Option::b scores.
void TForm19::Label5Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::b); }
void TForm19::Label2Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::c); }
void TForm19::Label6Click(TObject* /*Sender*/) { series::Answer(SeriesOf(*this), Option::d); }
